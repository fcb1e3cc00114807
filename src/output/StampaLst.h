#pragma once

#include "output/DescrizioneRisposta.h"
#include "output/L6_.h"

#include <QString>

#include <memory>
#include <vector>

class QWidget;

namespace melvorn::db {
struct LocalField;
}

namespace melvorn::output {

class TCopiaRisposta;

// The list engine's print loops of a query answer: report kind 0 prints the
// answer itself (its fields, "TipoRiga" and the "Totale." running sums),
// kind 1 the text pages (pages as variables, lines as fields); and the
// designer on a project of either kind. The query window keeps one for a
// print and hands it the answer and the print options.
class TStampaLst final
{
public:
    TStampaLst(const DescrizioneRisposta &Risposta, QWidget *Finestra);
    ~TStampaLst();
    TStampaLst(const TStampaLst &) = delete;
    TStampaLst &operator=(const TStampaLst &) = delete;

    // The options of the print.
    QString Titolo;
    QString Note;
    bool NumeraPagine = true;
    // The kind of the project the designer is opened on (1: the text pages').
    int TipoFileLST = 0;

    // Kind 0 to the destination (512 the preview) with the project file. A
    // project missing or unusable shows its message and the options dialog
    // decides; afterwards the work folder's "Stampe\KVTTemp.lst" is removed.
    // Throws db::DbError when the answer cannot be read.
    void StampaReportLstAvanzato(int Destinazione, const QString &File);
    // Kind 1: the page table (folder\file) and the line table, as written
    // by TGenTabStForm. Throws db::LocalTableError when they cannot be read.
    void StampaReportLSTStandard(int Destinazione, const QString &File, const QString &TabellaPagine,
                                 const QString &TabellaRighe);
    // The designer on the project of kind Tipo (0 or 1), the window Finestra
    // its parent: fields of the answer's first record as samples.
    void EditaReport(int Tipo, const QString &File, QWidget *Finestra);

    // The define events of kind 0 (DesignMode 1 in the designer).
    void ReportDefineVariablesLSTAvanzata(QObject *Sender, TL6_::LlParam UserData, int DesignMode, int &Value1,
                                          int &Value2, int &Value3);
    void ReportDefineFieldsLSTAvanzata(QObject *Sender, TL6_::LlParam UserData, int DesignMode, int &Value1,
                                       int &Value2, int &Value3);

private:
    std::unique_ptr<TL6_> PreparaMotore();
    void DefineVars1(const std::vector<db::LocalField> &Campi, const std::vector<db::Value> &Riga);
    void DefineFields1(const std::vector<db::LocalField> &Campi, const std::vector<db::Value> &Riga);
    bool Avvia(const QString &File, int Destinazione);
    // Ends the print: its pages to the destination chosen, the preview
    // shown; a print that fails is told and ends there.
    void Anteprima(int Destinazione, const QString &File);
    QString TestoStampaFallita(int Codice);
    bool Totale(int Campo) const;
    void AzzeraSomme();

    DescrizioneRisposta m_risposta;
    QWidget *m_finestra;
    TL6_ *m_l6 = nullptr;
    std::unique_ptr<TCopiaRisposta> m_copia;
    bool m_corrente = false; // the source has a current record
    bool m_totali = false;
    std::vector<long double> m_somme; // one per answer field
};

} // namespace melvorn::output
