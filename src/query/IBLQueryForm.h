#pragma once

#include "dbutil/MemTable.h"
#include "output/DescrizioneRisposta.h"
#include "output/ProgettoLst3.h"
#include "query/MotoreQuery.h"

#include <QDialog>
#include <QFont>

#include <memory>
#include <vector>

class QAbstractButton;
class QAbstractItemModel;
class QFontDialog;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;

namespace melvorn {
class TTabXForm;
namespace db {
class Database;
class TSemaforiSituazioni;
class Transaction;
} // namespace db
} // namespace melvorn

namespace melvorn::output {
class TTitStForm;
}

namespace melvorn::query {

class TIBFQuerForm;
class TListaCampi;
struct RigaAspetto;
class TRispostaModel;
class TRispostaQuery;

// The query window over one table: the field list, in which the user picks
// the fields to show and types a condition per field, and the answer of the
// query built from it. Shown modally by the opening routines (ApriQuery.h);
// it reads the table and runs the query on the database connection and
// transaction it is given, which the opening routine made for it.
class TIBLQueryForm final : public QDialog
{
    Q_OBJECT
public:
    // Database and Transazione must outlive the window. A user number other
    // than 0 gives the window a call context of its own for that user.
    // Throws ReportedError when that context cannot be opened (shown) and
    // db::DbError when the user cannot be read.
    static std::unique_ptr<TIBLQueryForm> CreaConParametri(QWidget *AOwner, qint32 NumeroUtente,
                                                           db::Database &Database, db::Transaction &Transazione,
                                                           const QString &Ditta, const QString &DirectoryLavoro,
                                                           const QString &DirectoryBin, const TabellaQuery &Tabella,
                                                           const ArchivioQuery &Archivio = {});
    ~TIBLQueryForm() override;

    // Set by the opening routine.
    bool EseguiSubito = false;
    QString FileIni;
    QString NomeRitornoRecord;

    // Print state of the answer: the report project written last still
    // matches the answer's layout and the print options; cleared by every
    // change of the answer's look (hiding, moving, grouping, sorting and
    // totals, the font, the one-record view).
    bool FileLSTValido = false;
    // Kind of the report project chosen or written last: 0 advanced, 1 standard.
    int TipoFileLST = 0;
    // The print options last confirmed, which the advanced project follows.
    bool NumeraPagineLST = true;
    bool MemoEstesiLST = false;
    output::CarattereStampa FontStampa;
    // Width of the value column of the one-record view when printed.
    int LarghezzaStampa = 100;

    TListaCampi &TabIntTmp() const { return *m_lista; }
    TRispostaQuery &TabRispTmp() const { return *m_risposta; }
    // The one-record view (NomeCampo, Dato) while it is shown, and the
    // length of its longest Dato.
    bool VistaRecordSingolo() const { return m_vistaRecord; }
    // The level of the successive chain shown (0 = the stored query), and
    // the flags of the list shown.
    int Livello() const { return LivelloSuccessiva; }
    bool QueryBloccata() const { return Bloccata; }
    bool QueryAffiancata() const { return Affiancata; }
    bool QuerySuccessiva() const { return Successiva; }
    const db::MemTable &TabellaRecord() const { return TabRecTmp; }
    int LunghezzaMassimaDato() const { return m_lunghezzaDato; }
    // The answer's layout as "&Ord./Tot." saves it: NCampo, NomeCampo, Dim,
    // Vis, Pos, Raggruppa.
    const db::MemTable &AspettoRisposta() const { return TabAspRTmp; }
    // The engine; none once the window has closed.
    TIBFQuerForm *Motore() const { return m_motore.get(); }
    // The call context the window made for its user; none without user.
    TTabXForm *ContestoProprio() const { return m_contesto.get(); }
    const QString &Ditta() const { return m_ditta; }
    const QString &NomeTabella() const { return m_nomeTabella; }
    const QString &DirectoryLavoro() const { return m_directoryLavoro; }
    const QString &DirectoryBin() const { return m_directoryBin; }

    // The answer as printing, export and charts see it. The statement's
    // local table (running sums, integer parts) is left to the caller.
    output::DescrizioneRisposta Descrizione() const;

    // The report projects for the list engine, written to NomeFile (its
    // folder created when missing, one level). Each sets FileLSTValido and
    // TipoFileLST to its kind (1 standard, 0 advanced). A failure throws
    // dbutil::FileError and leaves the file and the flags as they were.
    void CreaFileLSTStandard(const QString &NomeFile);
    void CreaFileLSTAvanzato(const QString &NomeFile, output::OrientamentoPagina Orientamento);
    // The expression of a cell of the advanced project for the source's
    // field Campo (0 = first, in the statement's order; in the one-record
    // view NomeCampo and Dato); Tipo "DETTAGLI" or "TOTALI".
    QString FormattazioneCampoReportLSTAvanzato(int Campo, const QString &Tipo) const;
    // The print options' handlers: a change makes the project stale.
    // The long-memo and page-numbering check boxes.
    void EditMemoEstesiClick();
    // The orientation choice.
    void CambiamentoOpzioni();
    // The "Font" button: shows the options' font dialog; on OK its font
    // becomes the print font and the project is stale.
    void ButtonFontStampaClick(QFontDialog &FontDialog1);

    // "&Stampa": the print options, then the answer (or its one-record
    // view) through the list engine (kinds 0 and 1) or as text pages
    // through our second engine (kind 2).
    void ButtonStampaClick();
    // "&Esporta": the export of the answer; when it fails, its failure is
    // shown and the older export (the text file from the rows on screen)
    // is offered instead.
    void ButtonEsportaClick();

    // A parameter of the user (through the window's own call context; empty
    // when missing), or without user the company's key of the shared INI file.
    QString CaricaParametro(const QString &Nome, const QString &Default);

    // "&Esegui Query": runs the query and shows its answer.
    void ButtonEseguiInterrogazioneClick();
    // The run without the switch to the answer: true when the answer is open.
    bool EseguiQuery();
    void SettaFormRisposta();
    void ButtonRitornaQueryClick();
    void ButtonChiudiClick();

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    // The field list's keys act when released.
    void keyReleaseEvent(QKeyEvent *e) override;
    // Closing by any road frees the engine and the window's own call context.
    void done(int r) override;

private:
    using Comando = void (TIBLQueryForm::*)();

    TIBLQueryForm(QWidget *AOwner, db::Database &Database, db::Transaction &Transazione);
    void CostruisciFinestra();
    void FormActivate();
    void SettaggioControlli();
    void Panel5Resize();
    // Posts the field list's pending edit.
    void PostaModifica();

    // Field-list editing. The keys act on the current row when it is a
    // field's (and F3, F7 and F9 not on a locked query); a refused key does
    // nothing and shows nothing.
    // The current row after posting the pending edit; -1 when there is none
    // or it is no field's.
    int RigaDiCampoCorrente();
    // Acts on a key of the field list; false when it is none.
    bool TastoLista(QKeyEvent *e);
    // The field's type, its table described afresh.
    int TipoCampo(const QString &Nome);
    // Refuses a command of a locked query, saying so.
    bool Sbloccata();
    void SelezionaRigaInt();
    void MettiParentesi();
    void InserisciNomeCampo();
    void InserisciRange();
    void InserisciFormule();
    void EditorCondizione();
    void InserisciValore();
    void ButtonSelezionaTuttoClick();
    void ButtonDeselezionaTuttoClick();
    void ButtonCountClick();
    void ButtonSumClick();
    void Conteggio(const QString &Funzione, const QString &Nome);
    void ButtonAggiungiTClick();
    void ButtonEliminaTClick();
    void ButtonElabAvanzateClick();
    // What the advanced actions dialog answered.
    void AzioneAvanzata(const QString &Azione);
    void CampiVisibili();
    void BloccaQuery();
    void AggiungiUnioneQuery();
    void EliminaUltimaQueryAffiancata();
    // The words of the stored-query archive.
    void AzioneArchivio(const QString &Azione);
    void RaggruppaMesi();
    void InserisciSommaRaggruppata();
    void CopiaSqlClipboard();
    void PopupPrecedenteClick();
    void PopupSuccessivaClick();

    // The stored-query archive, archive on only.
    // The codes the list of the level shown is stored under.
    qint32 CodiceLivello1() const;
    double CodiceLivello2() const;
    void CheckArchiviStorico();
    // Replaces the list with the stored one (none stored: left as it is),
    // with its flags, marks and labels.
    void RecuperaInterrogazionedaStorico(qint32 Codice1, double Codice2);
    // False when the archive refused the list (shown).
    bool SalvaInterrogazioneSuStorico(qint32 Codice1, double Codice2);
    void SalvaAspettoSuStorico(qint32 Codice1, double Codice2);
    bool ControllaInterrogazioneSalvata(qint32 Codice1, double Codice2);
    bool ControllaAspettoSalvato(qint32 Codice1, double Codice2);
    std::vector<RigaAspetto> AspettoCorrente();
    // The layout question when the answer's layout differs from the stored one.
    void ChiediAspetto();
    // The questions of closing at level 0; false when the window must stay open.
    bool ChiusuraStorico();
    void PassaAQuerySuccessiva();
    // False when the list could not be stored (the level stays).
    bool PassaAQueryPrecedente();
    void EliminaUltimaQuerySuccessiva();
    // Back to the level below, its list loaded; the lock released at level 0.
    void TornaAlLivelloPrecedente();
    bool OccupaSemaforo();
    void LiberaSemaforo();

    // The answer view.
    // Acts on a key of the answer; false when it is none.
    bool TastoRisposta(QKeyEvent *e);
    // The answer column the grid's current cell is in; -1 when none.
    int CampoCorrente() const;
    void NascondiCampo();
    void AspettoBase();
    void CambiaRaggruppamento();
    void ButtonNumeroRecordClick();
    void ButtonSommaClick();
    void ButtonOrdTotClick();
    void ButtonFontClick();
    void ButtonCappottaClick();
    void ButtonGraficoClick();
    void MostraVistaRecord();
    void NascondiVistaRecord();
    void MostraCampoMemo(int Campo);
    // The columns' widths as their display widths give them.
    void LarghezzeColonne();
    void SalvaAspetto();
    void RipristinaAspetto();
    // Printing (IBLQueryFormStampa.cpp): the designer from the print
    // options, and the roads of each report kind.
    void ButtonEditReportClick(output::TTitStForm &TitSt, const QString &DirectoryBin);
    // The answer to print; a local table's rows (running sums, integer
    // parts) are copied, in the order shown, into Locale.
    output::DescrizioneRisposta DescrizioneStampa(db::MemTable &Locale) const;
    void StampaTesto(output::TTitStForm &TitSt, const QString &DirectoryBin, const QString &Titolo,
                     const QString &Note, bool NumeraPagine);
    void StampaAvanzata(output::TTitStForm &TitSt, const QString &DirectoryBin, const QString &Titolo,
                        const QString &Note, bool NumeraPagine);

    db::Database &m_database;
    db::Transaction &m_tr;
    TabellaQuery m_tabella;
    QString m_nomeTabella;
    QString m_ditta;
    QString m_directoryLavoro;
    QString m_directoryBin;
    qint32 m_utente = 0;
    std::unique_ptr<TTabXForm> m_contesto;

    // Field list, answer layout, one-record view, answer.
    TListaCampi *m_lista = nullptr;
    db::MemTable TabAspRTmp;
    db::MemTable TabRecTmp;
    TRispostaQuery *m_risposta = nullptr;
    std::unique_ptr<TIBFQuerForm> m_motore;

    // State of the query.
    bool Bloccata = false;
    bool Affiancata = false;
    int LivelloSuccessiva = 0;
    bool Successiva = false;
    ArchivioQuery Archivio;
    bool m_storicoControllato = false;
    bool MarcaF11 = false;
    bool MarcaF12 = false;
    // The Codice2 of each level above 0, its Codice1 being 2000.
    std::vector<double> m_livelli;
    std::unique_ptr<db::TSemaforiSituazioni> m_semaforo;
    bool MostraRecordSubito = false;
    bool EsportazioneInCorso = false;
    bool m_vistaRecord = false;
    int m_lunghezzaDato = 0;
    QByteArray m_intestazioneRisposta; // the answer grid's header while the one-record view is shown
    QFont FontQuery;
    QFont FontDialogo;
    int LarghezzaCondizione = 0; // display widths in characters
    int LarghezzaDato = 0;
    bool PopupListaAttivo = true;

    QWidget *Panel1 = nullptr;
    QWidget *Panel2 = nullptr;
    QWidget *Panel4 = nullptr;
    QWidget *Panel5 = nullptr;
    QTableView *DBGrid1 = nullptr;
    QTableView *DBGrid2 = nullptr;
    TRispostaModel *m_modelloRisposta = nullptr;
    QAbstractItemModel *m_modelloRecord = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QMenu *PopupMenu2 = nullptr;
    std::vector<QLabel *> m_tastiRisposta;
    // The commands that act, by panel; the others stay disabled.
    std::vector<QAbstractButton *> m_comandiLista;
    std::vector<QAbstractButton *> m_comandiRisposta;
    // Hidden while the one-record view is shown.
    std::vector<QAbstractButton *> m_comandiElenco;
    QAbstractButton *ButtonChiudi2 = nullptr;
};

} // namespace melvorn::query
