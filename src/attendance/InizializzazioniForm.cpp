/*
 * A settings window for six codes and two minute values kept in the TabX settings. The first tab
 * holds the generic vehicle code; the second holds the minute spins and five justification codes.
 * Each code row pairs a search button, an edit and a description label; typing restarts a
 * single-shot timer whose timeout looks the code up and shows its description. The first
 * non-spontaneous show loads every value. Ok first checks that each non-empty code exists, then
 * writes the settings one by one, stops at the first failed write, and closes only when all writes
 * succeed.
 */
#include "attendance/InizializzazioniForm.h"

#include "attendance/TabXHelper.h"
#include "attendance/ZemDipGiustData.h"
#include "context/TabXForm.h"
#include "dbutil/DbError.h"
#include "dbutil/Statement.h"
#include "grid/KVTRicerca.h"
#include "grid/Ricerche.h"
#include "platform/Messages.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <limits>

namespace melvorn::attendance {

namespace {

// The settings key of the generic vehicle code, read and written by leggiCodVeicGen and
// scriviCodVeicGen.
const QString kCodVeicGen = QStringLiteral("MelvornCodVeicGen");

// The description follows the typing after this pause.
constexpr int kPausaDescrizioneMs = 200;

// The grid and window numbers under which the company-registry library keeps
// the layout of each search.
constexpr int kCodiceProgettoRicerche = 534;

// Chooses both the table a code is looked up in and the search window that the row's button opens.
enum class Tabella { Veicoli, Giustificativi };

// One code setting: its key, how the window shows it, and its reader and writer.
struct Impostazione
{
    const char *nome; // of the widgets: Edit<nome>, Static<nome>, Btn<nome>
    Tabella tabella;
    // The button caption, read as UTF-8 because the captions hold accented letters.
    const char *pulsante;
    const char *nonTrovato; // "... \"%1\" non trovato"
    // Reads the stored code; it may throw db::DbError, which showEvent catches.
    QString (*leggi)(TTabXForm &);
    // Returns false when the write fails; Ok then shows TabX().ErroreTabX() together with chiave.
    bool (*scrivi)(TTabXForm &, const QString &);
    // Used only in the message after a failed write.
    QLatin1String chiave;
};

QString leggiCodVeicGen(TTabXForm &TabX) { return TabX.ValoreTabX(kCodVeicGen); }
bool scriviCodVeicGen(TTabXForm &TabX, const QString &Codice) { return TabX.SettaValoreTabX(kCodVeicGen, Codice); }

// In the order in which Ok checks and stores them.
const std::array<Impostazione, 6> kImpostazioni{{
    {"CodVeicGen", Tabella::Veicoli, "Codice veicolo generico", "Codice veicolo generico \"%1\" non trovato",
     &leggiCodVeicGen, &scriviCodVeicGen, QLatin1String("MelvornCodVeicGen")},
    {"CodGiustStraordinari", Tabella::Giustificativi, "Giustificativo straordinari",
     "Codice giustificativo straordinari \"%1\" non trovato", &TTabXHelper::ValoreCodGiustStraordinari,
     &TTabXHelper::SettaCodGiustStraordinari, TTabXHelper::ChiaveCodGiustStraordinari},
    {"CodGiustRitardo", Tabella::Giustificativi, "Giustificativo ritardo",
     "Codice giustificativo ritardo \"%1\" non trovato", &TTabXHelper::ValoreCodGiustRitardo,
     &TTabXHelper::SettaCodGiustRitardo, TTabXHelper::ChiaveCodGiustRitardo},
    {"CodGiustAssenza", Tabella::Giustificativi, "Giustificativo assenza",
     "Codice giustificativo assenza \"%1\" non trovato", &TTabXHelper::ValoreCodGiustAssenza,
     &TTabXHelper::SettaCodGiustAssenza, TTabXHelper::ChiaveCodGiustAssenza},
    {"CodGiustFestivitaGoduta", Tabella::Giustificativi, "Giustificativo festività goduta",
     "Codice giustificativo festività goduta \"%1\" non trovato", &TTabXHelper::ValoreCodGiustFestivitaGoduta,
     &TTabXHelper::SettaCodGiustFestivitaGoduta, TTabXHelper::ChiaveCodGiustFestivitaGoduta},
    {"CodGiustFestivitaNonGoduta", Tabella::Giustificativi, "Giustificativo festività non goduta",
     "Codice giustificativo festività non goduta \"%1\" non trovato",
     &TTabXHelper::ValoreCodGiustFestivitaNonGoduta, &TTabXHelper::SettaCodGiustFestivitaNonGoduta,
     TTabXHelper::ChiaveCodGiustFestivitaNonGoduta},
}};

// The widgets of one code row; they are children of the form, so these pointers do not own them.
struct RigaCodice
{
    const Impostazione *impostazione = nullptr;
    QPushButton *pulsante = nullptr;
    QLineEdit *edit = nullptr;
    QLabel *descrizione = nullptr;
    QTimer *timer = nullptr;

    // Trimmed, so codes are checked, looked up and stored without surrounding spaces.
    QString codice() const { return edit->text().trimmed(); }
};

// Thrown by the checks of Ok; its text follows "Operazione non consentita".
struct NonConsentita
{
    QString messaggio;
};

// Builds the text of every database or write failure shown by the form.
QString fallita(const QString &motivo) { return QStringLiteral("Operazione fallita\r\n\r\n") + motivo; }

} // namespace

struct TInizializzazioniForm::Dati
{
    explicit Dati(TTabXForm &TabX) : tabX(TabX) {}

    // The description of a code: empty for an empty code or one not found.
    // True when found. Throws db::DbError.
    bool cerca(const RigaCodice &riga, const QString &codice, QString &descrizione);
    // A failed look-up leaves the description empty; Ok reports the failure.
    void aggiornaDescrizione(RigaCodice &riga);

    TTabXForm &tabX;
    // righe[i] belongs to kImpostazioni[i]: index 0 is the vehicle row on the first tab, and the
    // rest are on the second tab.
    std::array<RigaCodice, kImpostazioni.size()> righe;
    QSpinBox *spinMinutiStep = nullptr;
    QSpinBox *spinMinutiTolleranza = nullptr;
    // Created on the first justification look-up and reused by every later one.
    std::unique_ptr<TZemDipGiustDataAccess> giustificativi;
    // Prepared once and reused, with only its parameter rebound for each code.
    std::unique_ptr<db::Statement> veicolo;
    // Makes the load in showEvent happen once, even when the window is shown again.
    bool caricato = false;
};

// Returns false with an empty description both for an empty code and for a code not found; only
// database errors throw.
bool TInizializzazioniForm::Dati::cerca(const RigaCodice &riga, const QString &codice, QString &descrizione)
{
    descrizione.clear();
    if (codice.isEmpty())
        return false;
    if (riga.impostazione->tabella == Tabella::Giustificativi) {
        if (!giustificativi)
            giustificativi = std::make_unique<TZemDipGiustDataAccess>(tabX.IBTransaction1);
        TZemDipGiustData giustificativo;
        if (!giustificativi->CaricaPerCodice(codice, giustificativo))
            return false;
        descrizione = giustificativo.Descrizione;
        return true;
    }
    // Started before the statement is prepared or run on the transaction.
    tabX.IBTransaction1.ensureStarted();
    if (!veicolo)
        veicolo = std::make_unique<db::Statement>(
            tabX.IBTransaction1, QStringLiteral("SELECT DESCRIZIONE FROM RET_VEICOLI WHERE CODICE=:CODICE"));
    veicolo->param(QStringLiteral("CODICE")) = codice;
    veicolo->execute();
    const bool trovato = veicolo->fetch();
    if (trovato)
        descrizione = veicolo->field(0).asString();
    // Closed after each look-up so the same statement can run again with the next code.
    veicolo->close();
    return trovato;
}

// Used by the timer, the search and showEvent; a database error is only logged and leaves the
// label empty, because Ok runs the same look-up again and reports it.
void TInizializzazioniForm::Dati::aggiornaDescrizione(RigaCodice &riga)
{
    QString descrizione;
    try {
        cerca(riga, riga.codice(), descrizione);
    } catch (const db::DbError &e) {
        qWarning("melvorn: description of %s not found: %s", riga.impostazione->nome, e.what());
    }
    riga.descrizione->setText(descrizione);
}

// TabX() is available here because the base class is built before d.
TInizializzazioniForm::TInizializzazioniForm(TDataModuleMelvorn &DataModule, QWidget *parent)
    : TFinestraFunzione(DataModule, parent), d(std::make_unique<Dati>(TabX()))
{
    setObjectName(QStringLiteral("InizializzazioniForm"));
    setWindowTitle(Didascalia(QStringLiteral("Inizializzazioni")));

    // The table, the search-window numbers and the returned field depend on the row's Tabella; the
    // code is set and described only when the search returns a non-empty code.
    auto ricerca = [this](RigaCodice &riga) {
        const bool veicoli = riga.impostazione->tabella == Tabella::Veicoli;
        grid::TKVTRicerca r;
        r.NomeTabella = veicoli ? QStringLiteral("RET_VEICOLI") : QStringLiteral("ZEMDIP_GIUST");
        r.CodiceProgetto = kCodiceProgettoRicerche;
        r.SituazioneForm = veicoli ? 10 : 19;
        r.SituazioneKVTGrid = veicoli ? 11 : 20;
        r.CampiRic.AggiungiCampo(QStringLiteral("CODICE"), QStringLiteral("Codice"));
        r.CampiRic.AggiungiCampo(QStringLiteral("DESCRIZIONE"), QStringLiteral("Descrizione"));
        r.CampiRitorno << QStringLiteral("CODICE");
        QString codice;
        // Nothing chosen leaves the code as it was.
        if (grid::AvviaRicerca(r, TabX().GetNumUser(), codice) && !codice.isEmpty()) {
            riga.edit->setText(codice);
            d->aggiornaDescrizione(riga);
        }
    };

    // Builds one row's widgets and wires them. The slots capture riga by reference, which holds
    // because righe lives in d for as long as the form.
    auto nuovaRiga = [&](RigaCodice &riga, const Impostazione &impostazione, QGridLayout *griglia) {
        const QString nome = QString::fromLatin1(impostazione.nome);
        riga.impostazione = &impostazione;
        riga.pulsante = new QPushButton(QString::fromUtf8(impostazione.pulsante), this);
        riga.pulsante->setObjectName(QStringLiteral("Btn") + nome);
        riga.edit = new QLineEdit(this);
        riga.edit->setObjectName(QStringLiteral("Edit") + nome);
        riga.edit->setMinimumWidth(120);
        riga.descrizione = new QLabel(this);
        riga.descrizione->setObjectName(QStringLiteral("Static") + nome);
        riga.descrizione->setFrameShape(QFrame::StyledPanel);
        riga.descrizione->setMinimumWidth(240);
        riga.timer = new QTimer(this);
        riga.timer->setObjectName(QStringLiteral("Timer") + nome);
        riga.timer->setSingleShot(true);
        riga.timer->setInterval(kPausaDescrizioneMs);
        // textEdited fires only on user edits, not on setText, and restarts the timer: typing "AB"
        // quickly leads to one look-up, 200 ms after the last key.
        connect(riga.edit, &QLineEdit::textEdited, riga.timer, qOverload<>(&QTimer::start));
        connect(riga.timer, &QTimer::timeout, this, [this, &riga] { d->aggiornaDescrizione(riga); });
        // ricerca is captured by copy, since the constructor's lambda ends when the constructor
        // returns.
        connect(riga.pulsante, &QPushButton::clicked, this, [&riga, ricerca] { ricerca(riga); });
        const int r = griglia->rowCount();
        griglia->addWidget(riga.pulsante, r, 0);
        griglia->addWidget(riga.edit, r, 1);
        griglia->addWidget(riga.descrizione, r, 2);
        // Only the description column takes the extra width.
        griglia->setColumnStretch(2, 1);
    };

    auto *pagine = new QTabWidget(this);
    pagine->setObjectName(QStringLiteral("PageControl"));

    auto *rettifiche = new QWidget;
    auto *grigliaRettifiche = new QGridLayout(rettifiche);
    nuovaRiga(d->righe[0], kImpostazioni[0], grigliaRettifiche);
    // An empty stretching row below keeps the single row at the top of the tab.
    grigliaRettifiche->setRowStretch(grigliaRettifiche->rowCount(), 1);
    pagine->addTab(rettifiche, QStringLiteral("Custom rettifiche"));

    auto *presenze = new QWidget;
    auto *minuti = new QFormLayout;
    auto spin = [this](const char *nome, int valore) {
        auto *s = new QSpinBox(this);
        s->setObjectName(QString::fromLatin1(nome));
        s->setRange(0, std::numeric_limits<quint16>::max()); // the calculator keeps them in 16 bits
        s->setValue(valore);
        return s;
    };
    // The helper's defaults show until showEvent loads the stored values.
    d->spinMinutiStep = spin("SpinMinutiStep", TTabXHelper::DefaultMinutiStep);
    d->spinMinutiTolleranza = spin("SpinMinutiTolleranza", TTabXHelper::DefaultMinutiTolleranza);
    minuti->addRow(QStringLiteral("Blocco minuti calcolo paga:"), d->spinMinutiStep);
    minuti->addRow(QStringLiteral("Tolleranza minuti inizio-fine:"), d->spinMinutiTolleranza);
    auto *grigliaPresenze = new QGridLayout;
    for (size_t i = 1; i < kImpostazioni.size(); ++i)
        nuovaRiga(d->righe[i], kImpostazioni[i], grigliaPresenze);
    auto *layoutPresenze = new QVBoxLayout(presenze);
    layoutPresenze->addLayout(minuti);
    layoutPresenze->addLayout(grigliaPresenze);
    layoutPresenze->addStretch();
    pagine->addTab(presenze, QStringLiteral("Rilevazione presenze"));

    auto *ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("ButtonOk"));
    auto *annulla = new QPushButton(QStringLiteral("Cancel"), this);
    annulla->setObjectName(QStringLiteral("ButtonCancel"));
    // Cancel closes without writing anything.
    connect(annulla, &QPushButton::clicked, this, &QWidget::close);
    connect(ok, &QPushButton::clicked, this, [this] {
        try {
            for (const RigaCodice &riga : d->righe) {
                QString descrizione;
                // An empty code passes and is stored as empty; the first code not found stops the
                // check, and nothing is written.
                if (!riga.codice().isEmpty() && !d->cerca(riga, riga.codice(), descrizione))
                    throw NonConsentita{QString::fromUtf8(riga.impostazione->nonTrovato).arg(riga.codice())};
            }
        } catch (const NonConsentita &e) {
            messages::warning(QStringLiteral("Operazione non consentita\r\n") + e.messaggio, {}, this);
            return;
        } catch (const db::DbError &e) {
            messages::error(fallita(e.message()), {}, this);
            return;
        }

        // Each setting is committed as it is written: on a failure the
        // window stays open with what the user typed, and Ok writes again.
        auto scritto = [this](bool ok, QLatin1String chiave) {
            if (!ok)
                messages::error(fallita(QStringLiteral("Impostazione \"%1\" non salvata:\r\n%2")
                                            .arg(chiave, TabX().ErroreTabX())),
                                {}, this);
            return ok;
        };
        // Write order: the vehicle code, the step, the tolerance, then the justification codes in
        // table order. The || chain stops at the first failure, and the writes before it stay
        // committed.
        const RigaCodice &veicolo = d->righe[0];
        if (!scritto(veicolo.impostazione->scrivi(TabX(), veicolo.codice()), veicolo.impostazione->chiave)
            || !scritto(TTabXHelper::SettaMinutiStep(TabX(), d->spinMinutiStep->value()),
                        TTabXHelper::ChiaveMinutiStep)
            || !scritto(TTabXHelper::SettaMinutiTolleranza(TabX(), d->spinMinutiTolleranza->value()),
                        TTabXHelper::ChiaveMinutiTolleranza))
            return;
        for (size_t i = 1; i < d->righe.size(); ++i) {
            const RigaCodice &riga = d->righe[i];
            if (!scritto(riga.impostazione->scrivi(TabX(), riga.codice()), riga.impostazione->chiave))
                return;
        }
        // The window closes only when every write has succeeded.
        close();
    });

    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(ok);
    pulsanti->addWidget(annulla);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pagine);
    layout->addLayout(pulsanti);

    d->righe[0].timer->start(); // the vehicle's description is looked up once the window is up
}

TInizializzazioniForm::~TInizializzazioniForm() = default;

// Spontaneous shows, such as a restore by the window system, never reload; the first show that the
// application asks for loads the stored values.
void TInizializzazioniForm::showEvent(QShowEvent *event)
{
    TFinestraFunzione::showEvent(event);
    if (d->caricato || event->spontaneous())
        return;
    // Set before loading, so a failed load is not tried again on a later show.
    d->caricato = true;
    try {
        // A DbError stops the loading, and rows filled before it keep their values.
        for (RigaCodice &riga : d->righe)
            riga.edit->setText(riga.impostazione->leggi(TabX()));
        d->spinMinutiStep->setValue(TTabXHelper::ValoreMinutiStep(TabX()));
        d->spinMinutiTolleranza->setValue(TTabXHelper::ValoreMinutiTolleranza(TabX()));
    } catch (const db::DbError &e) {
        messages::error(fallita(e.message()), {}, this);
    }
    // Every row is described, even after a failed load, and each row catches its own look-up
    // errors.
    for (RigaCodice &riga : d->righe)
        d->aggiornaDescrizione(riga);
}

} // namespace melvorn::attendance
