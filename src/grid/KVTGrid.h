#pragma once

#include "grid/AspettoGriglia.h"
#include "grid/RicercaGriglia.h"
#include "platform/Colori.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTableView>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QTimer;

namespace melvorn {

class TIBQuery;
class TKVTGridModel;
class TPKVTGridForm;
class TRKVTGridForm;
class TTabXForm;

namespace db {
class Database;
class Value;
} // namespace db

// The project number every window of the library gives its grids.
inline constexpr int kCodiceProgetto = 534;

// The data grid of every list: shows a TIBQuery and keeps, per project,
// situation and user, a stored column layout and sort order (STOASP1) and
// per-user settings (SETGRID). Rows are read in pages; the order comes from
// SQL (the stored sort keys, else the primary key of TabellaPrincipale).
// A double click on a title sorts on that column (with Ctrl, on several);
// the popup menu and its keys (F5-F9, while the grid has the focus) give
// the search dialog, the query window, column halving, the layout dialog
// and printing (the last two through ComandiGriglia.h).
// The window gives the grid its objectName.
class TKVTGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TKVTGrid(QWidget *parent = nullptr);
    ~TKVTGrid() override;

    // What every feature window does for each grid: settings database and
    // tables, project 534, user, situation, main table, the dataset, and the
    // window's dataset handlers. Before opening, unless a search is running,
    // the query's SQL := CostruisciSQL(), which also becomes SQLIniziale,
    // and CaricaAspetto runs. Before closing, unless a search or a reset
    // runs, SalvaAspetto (a failure is shown and the closing goes on). Then
    // the search and folder settings. Throws db::DbError when the settings
    // tables cannot be read or made.
    void ImpostaGriglia(TTabXForm &TabX, int Situazione, const QString &TabellaPrincipale, TIBQuery &Query,
                        std::function<QStringList()> CostruisciSQL);

    // ---- properties
    QStringList SQLIniziale;       // the statement before any search
    bool TabellaPiccola = false;   // search and sorting allowed on every column
    QString TabellaAspettoGriglia; // "STOASP1" when left empty
    QString TabellaPosizioneFinestre; // "STOPOS1" when left empty
    QString TabellaAspettoGriglie; // "SETGRID" when left empty
    db::Database *DatabaseImpostazioni = nullptr; // not owned
    int Utente = 0;
    int CodiceProgetto = 0;
    QString CampiIndicizzati; // ';'-separated
    bool OrderBy = true;
    QStringList CampiPersonalizzati;
    QStringList CampiPersonalizzatiDecodifica;

    // The grid's number in the project; always the positive number, also
    // after the switch to the negative one (SituazioneMemorizzata).
    int Situazione() const;
    void SetSituazione(int Valore) { m_Situazione = Valore; }
    // The signed number the layout rows are read and written under.
    int SituazioneMemorizzata() const { return m_Situazione; }

    // 0: a query. Table and memory-table sources are not bound by any window.
    int TipoTabella() const { return 0; }

    TIBQuery *SorgenteDati() const;
    // Binds the query (nullptr rebinds the current one) and reads the grid
    // settings of the user. Throws db::DbError when they cannot be read.
    void SetSorgenteDati(TIBQuery *Query);

    // ---- public fields
    QString TabellaPrincipale;
    QString DirectoryBin;
    QString Ditta;
    QString FileIni;
    QString DirectoryLavoro;
    bool RicercaAbilitata = true;
    bool RicercaInCorso = false;
    bool AzzeramentoInCorso = false;

    // The grid's own colour, which a column without a colour of its own has.
    static constexpr std::uint32_t Colore() { return colori::clWindow; }

    // ---- settings read by SetSorgenteDati
    std::uint32_t ColoreRecordSelezionato() const { return m_Impostazioni.ColoreRecordSelezionato; }
    std::uint32_t ColoreCampiIndicizzati() const { return m_Impostazioni.ColoreCampiIndicizzati; }
    std::uint32_t ColoreCampoOrdinamento() const { return m_Impostazioni.ColoreCampoOrdinamento; }
    bool TimerRicerca() const { return m_Impostazioni.TimerRicerca; }
    bool RicercaF5Sempre() const { return m_Impostazioni.RicercaF5Sempre; }
    bool MemPosDisabilitata() const { return m_MemPosDisabilitata; }

    const grid::StatoOrdinamento &Ordinamento() const { return m_Ordinamento; }

    // ---- search
    // F5: the search dialog on the current column, modal; nothing while the
    // query is closed. The dialog's searches reopen the query on
    // SQLIniziale plus a condition line and an ORDER BY line. Esc reopens
    // the full list; Enter and the title bar keep what the last search
    // found. RicercaInCorso is True only while the dialog is up.
    void RicercaCampoCorrente();
    // F6: the full list again, in the stored order.
    void AnnullaRicerca();
    // The search of the open dialog (also the timer's tick). False when the
    // engine refused the statement: its message was shown and the full list
    // is back.
    bool EseguiRicerca();
    // "Esegui" in "Generica" mode: every field with an origin CONTAINING
    // the text.
    bool RicercaGenerica();
    void CambiaModoGenerica();
    // The text changed, or "+": the search runs at once, or 1000 ms after
    // the last change when the user's SETGRID row asks for the timer.
    void TestoCambiato();
    QString CampoRicerca() const { return m_CampoRicerca; }
    QString EspressioneRicerca() const { return m_EspressioneRicerca; }
    QString CondizioneRicerca() const { return m_CondizioneRicerca; }
    TRKVTGridForm *FormRicerca() const; // while the dialog is up

    // ---- sorting
    // A double click on the title of a column (logical index): sorts on
    // it alone, or with Ctrl adds it to a sort on several columns; the
    // same title again turns the direction.
    void ClickTitolo(int Colonna, bool Ctrl);
    // Moves the single key into the key list (mode 2) or key 0 back.
    void ScambiaOrdinamento();

    // ---- popup menu
    QMenu *MenuPopup() const { return m_Menu; }
    // Enables and shows the items as the grid stands; runs before every
    // command, by menu or by key.
    void PopupAperto();
    // "Query" (F8): the query window through its command.
    void ApriStrumentoQuery();
    // F9: the current column half as wide.
    void DimezzaLarghezza();
    // "Stampa": the layout is stored, then the print job's command runs.
    void StampaGriglia();
    // The table named between double quotes after the first "FROM" of
    // SQLIniziale; empty when there is none.
    QString NomeTabellaDaSQL() const;

    // ---- layout dialogs
    // "Personalizza Griglia": the layout rows to edit, modal.
    void PersonalizzaGriglia();
    // "Aspetto Base": after a warning, the stored layout and the search
    // dialog's options go and the default layout comes back.
    void AzzeraAspetto();
    // "Acq. aspetto da": the layout of another user of the grid replaces
    // the own, in one transaction; a user without one changes nothing.
    void AcquisisciAspettoDa();

signals:
    void OnInizioRicerca();
    void OnFineRicerca();

public:

    // ---- operations
    // Creates STOASP1, STOPOS1, SETGRID and TABX where missing, in one
    // committed transaction.
    static void CreaTabelle(db::Database &Database);
    void CreaTabelle(); // on DatabaseTabelle
    // DatabaseImpostazioni, else the query's database.
    db::Database *DatabaseTabelle() const;
    // Dataset open: applies the stored layout (order, widths, titles,
    // colours, visibility). Dataset closed: adds the search condition.
    void CaricaAspetto();
    // Dataset open: stores the layout and sort codes when they differ.
    void SalvaAspetto();
    // Titles of the indexed fields and of the sort keys in their colours.
    void ColoraTitoli();

    // The field's SQL expression: custom decoding, origin, or name.
    QString EspressioneCampo(int Campo) const;
    // A column's width, also while it is hidden.
    int LarghezzaColonna(int Campo) const;

    // Whole-row colours: every cell of a row for which the function gives a
    // colour is drawn on it with black text, the current cell too.
    void SetColoreRiga(std::function<std::optional<std::uint32_t>(const TIBQuery &Query, int Riga)> Colore);
    // TIBQuery::Locate, then the found row becomes the grid's current one
    // (in the current column). Throws db::DbError when a page cannot be read.
    bool Locate(const QString &Campo, const db::Value &Valore);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class TIBQuery;
    void PrimaDiAprire();
    void DopoAperto();
    void StrutturaCambiata();
    void ImpostaLarghezza(int Campo, int Larghezza);
    void ImpostaVisibile(int Campo, bool Visibile);
    grid::ChiaveAspetto Chiave() const;
    grid::CampiPersonalizzati Personalizzati() const;
    int CampoDaNome(const QString &Nome) const;
    void MostraErrore(const QString &Testo);

    // The popup's items, in menu order.
    enum class Comando { RicercaCampoCorrente, AnnullaRicerca, RicercaSuChiave, Query, DimezzaLarghezza,
                         PersonalizzaGriglia, Stampa };
    // The titles' double click, the search timer, the popup and its keys.
    void PreparaComandi();
    void EseguiComando(Comando c);
    QAction *Azione(Comando c) const { return m_Azioni[size_t(c)]; }
    // The current column (logical index), -1 when the grid has none.
    int CampoCorrente() const;
    void TastoInvio();
    void TastoEsc();
    void RiapriSenzaRicerca();
    void RiapriDatiAspetto();
    void RiapriDopoErrore(const QString &Testo);
    grid::ParametriRicerca Parametri() const;
    // True when the grid had a stored place for the dialog.
    bool CaricaPosizioneRicerca();
    void SalvaPosizioneRicerca();
    bool Permessa(int Campo);
    // SalvaAspetto and CaricaAspetto for a command: a failure is shown.
    bool SalvaAspettoOMostra();
    void CaricaAspettoOMostra();
    // The own layout := the user Da's, in one transaction: nothing changes
    // when Da has no layout of the grid, or (shown) when the database
    // refused a step.
    enum class EsitoCopia { Copiata, NessunAspetto, Fallita };
    EsitoCopia CopiaAspetto(db::Database &Database, int Da);
    void RicaricaPersonalizza();

    TKVTGridModel *m_Modello;
    QPointer<TIBQuery> m_Query;
    int m_Situazione = 0;
    // Zero colours and both switches off until the settings are read.
    grid::ImpostazioniGriglia m_Impostazioni{0, 0, 0, false, false};
    bool m_MemPosDisabilitata = false;
    bool m_AspettoSalvato = false; // while a close follows a store of the layout
    grid::StatoOrdinamento m_Ordinamento;
    // The ORDER BY lines the grid added and the statement it left, so that a
    // reopening of the same statement replaces them instead of adding more.
    QStringList m_RigheOrdine;
    QStringList m_SqlOrdinato;
    std::vector<int> m_LarghezzeNascoste; // by field, -1 while shown
    // Search state, set by the grid's search: the searched field, the last
    // condition line and the search dialog while it is open.
    QString m_CampoRicerca;
    QString m_EspressioneRicerca;
    QString m_CondizioneRicerca;
    grid::TipoCampoRicerca m_TipoRicerca = grid::TipoCampoRicerca::Testo;
    bool m_DataOra = false;
    QString m_Didascalia; // the dialog's caption outside "Generica" mode
    QPointer<TRKVTGridForm> m_FormRicerca;
    std::optional<std::vector<grid::RigaAspetto>> m_AspettoInRicerca; // read once while the dialog is up
    QTimer *m_Timer = nullptr;
    QPointer<TPKVTGridForm> m_FormPersonalizza;
    QMenu *m_Menu = nullptr;
    std::array<QAction *, 7> m_Azioni{};
    int m_UltimoCampo = -1; // the last current column, for a grid with no rows
};

} // namespace melvorn
