#pragma once

#include "xlstemplates/AccessoTabella.h"
#include "xlstemplates/ListaRecord.h"
#include "xlstemplates/RecordZemXls.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace melvorn::xlstemplates {

// One spreadsheet import template (a ZEMXLSTEMPLATE row): which file, which
// target table and key, where the data starts and ends. Texts are cut to
// their column's length when assigned. Created with every field 0 or empty.
class TZemXlsTemplateData : public TRecordZemXls<TZemXlsTemplateData>
{
public:
    // The columns, in record order.
    static const QStringList &Colonne();
    // The caption of each column, as the edit dialog shows it.
    static const QHash<QString, QString> &Titoli();

    std::int32_t ID = 0;                         // 0 = not yet assigned
    db::Timestamp DataOraCreazione;              // no date = none
    std::int32_t Attivo = 0;                     // 1 = active
    std::int32_t TabellaConIdChiavePrimaria = 0; // used as a flag
    std::int32_t RigaInizioDati = 0;             // first data row

    const QString &NomeTemplate() const { return m_nomeTemplate; }
    void SetNomeTemplate(const QString &Valore) { m_nomeTemplate = Valore.left(64); }
    const QString &PercorsoENomeFile() const { return m_percorsoENomeFile; }
    void SetPercorsoENomeFile(const QString &Valore) { m_percorsoENomeFile = Valore.left(256); }
    const QString &Tipo() const { return m_tipo; }
    void SetTipo(const QString &Valore) { m_tipo = Valore.left(1); }
    const QString &NomeTabellaFB() const { return m_nomeTabellaFB; }
    void SetNomeTabellaFB(const QString &Valore) { m_nomeTabellaFB = Valore.left(32); }
    const QString &NomeCampoIdChiavePrimaria() const { return m_nomeCampoIdChiavePrimaria; }
    void SetNomeCampoIdChiavePrimaria(const QString &Valore) { m_nomeCampoIdChiavePrimaria = Valore.left(32); }
    const QString &NomeGeneratoreAppoggio() const { return m_nomeGeneratoreAppoggio; }
    void SetNomeGeneratoreAppoggio(const QString &Valore) { m_nomeGeneratoreAppoggio = Valore.left(32); }
    const QString &ColonnaControlloFineDati() const { return m_colonnaControlloFineDati; }
    void SetColonnaControlloFineDati(const QString &Valore) { m_colonnaControlloFineDati = Valore.left(3); }
    const QString &CampoConNomeFile() const { return m_campoConNomeFile; }
    void SetCampoConNomeFile(const QString &Valore) { m_campoConNomeFile = Valore.left(32); }
    const QString &CampoConNomeSheet() const { return m_campoConNomeSheet; }
    void SetCampoConNomeSheet(const QString &Valore) { m_campoConNomeSheet = Valore.left(32); }

    bool IsAttivo() const { return Attivo == 1; }
    void ImpostaAttivo() { Attivo = 1; }
    void ImpostaDisattivo() { Attivo = 0; }

    // Throws XlsTemplateError "Percorso e nome file non impostato", or when
    // the path holds characters the database cannot store.
    void Verifica() const;

    // One column as written, and assigning one column as read. Reading: a
    // NULL integer gives 0, a NULL text empty, a NULL DATAORACREAZIONE none.
    // Writing: ID 0, RIGAINIZIODATI 0, no creation time and empty texts as
    // NULL; the flags always as integers.
    db::Value ValoreColonna(int Colonna) const;
    void ImpostaColonna(int Colonna, const db::Value &Valore);

private:
    QString m_nomeTemplate;
    QString m_percorsoENomeFile;
    QString m_tipo;
    QString m_nomeTabellaFB;
    QString m_nomeCampoIdChiavePrimaria;
    QString m_nomeGeneratoreAppoggio;
    QString m_colonnaControlloFineDati;
    QString m_campoConNomeFile;
    QString m_campoConNomeSheet;
};

class TZemXlsTemplateDataList : public TListaRecord<TZemXlsTemplateData>
{
};

// ZEMXLSTEMPLATE through the transaction its owner gives.
class TZemXlsTemplateDataAccess final : public TAccessoTabella<TZemXlsTemplateData>
{
public:
    explicit TZemXlsTemplateDataAccess(db::Transaction &Transaction);

    // A record with the next ID of IDZEMXLSTEMPLATECOUNTER (LeggiGenID) and
    // the creation time now.
    TZemXlsTemplateData NuovoRecord();
    // Appends every template of the file to Lista; true when any.
    bool CaricaPerFile(const QString &PercorsoENomeFile, TZemXlsTemplateDataList &Lista);
};

} // namespace melvorn::xlstemplates
