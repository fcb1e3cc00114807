/*
 * Prints one thermal label per row of a table of the main database, chosen from the relations
 * whose names contain no '$'. The user sets the table, a text template and a printer; Stampa
 * checks all three, asks for confirmation with the row count, then reads the table in a read
 * transaction. For each row it fills the template's placeholders, named after the table's columns,
 * with the row's display texts and sends one copy to the printer. The StampaInCorso flag, the
 * disabled buttons and closeEvent keep a second print or a close from starting while the loop
 * runs. The "?" button shows the row count and the placeholder names.
 */
#include "labels/ZemLabelTermForm.h"

#include "context/TabXForm.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "dialogs/FrameDialog.h"
#include "labels/LabelsError.h"
#include "labels/ModelloEtichetta.h"
#include "labels/StampaTermica2024.h"
#include "platform/Messages.h"
#include "platform/Paths.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>
#include <optional>
#include <vector>

namespace melvorn::labels {

namespace {

// The longest name of a table.
constexpr qsizetype kLunghezzaNomi = 31;

// kNonConsentita prefixes checks that stop before anything is done; kFallita prefixes failures
// during an operation.
const QString kNonConsentita = QStringLiteral("Operazione non consentita\r\n");
const QString kFallita = QStringLiteral("Operazione fallita\r\n");

// Names of a one-column answer, in a read transaction rolled back afterwards.
QStringList nomi(db::Database &database, const QStringList &sql, const QString &tabella = {})
{
    // Nothing is written, so the transaction is only rolled back once the rows are read.
    const auto tr = db::CreaTransazioneLettura(database);
    tr->start();
    QStringList out;
    {
        db::Statement st(*tr, sql);
        // A null tabella means the query has no :TABELLA parameter; an empty but non-null string
        // is still bound.
        if (!tabella.isNull())
            st.param(QStringLiteral("TABELLA")) = tabella;
        st.execute();
        while (st.fetch())
            out << st.field(0).asString();
    }
    tr->rollback();
    return out;
}

} // namespace

struct TZemLabelTermForm::Dati
{
    // Holds the window's widgets and print state; the TabX context is taken once from the window.
    explicit Dati(TZemLabelTermForm &Finestra) : finestra(Finestra), tabX(Finestra.TabX()) {}

    void stampa();
    // Prints every row of the table under the overlay; the text of a failure.
    std::optional<QString> stampaRighe(const QString &Tabella, std::int64_t Righe);
    void aiuto();
    void scegliReport();
    void abilitaPulsanti(bool Abilitati);

    TZemLabelTermForm &finestra;
    TTabXForm &tabX;
    // True only while stampaRighe runs; stampa and closeEvent read it.
    bool StampaInCorso = false;

    QWidget *PanelClient = nullptr;
    QComboBox *ComboBoxTabella = nullptr;
    QLineEdit *EditReport = nullptr;
    QComboBox *ComboBoxStampante = nullptr;
    // Every button made by the constructor's lambda, Chiudi included, so all of them are disabled
    // during a print.
    std::vector<QPushButton *> Pulsanti;
};

void TZemLabelTermForm::Dati::abilitaPulsanti(bool Abilitati)
{
    for (QPushButton *b : Pulsanti)
        b->setEnabled(Abilitati);
}

void TZemLabelTermForm::Dati::stampa()
{
    // A click that reaches stampa while a print is running is ignored.
    if (StampaInCorso)
        return;
    QString tabella;
    std::int64_t righe = 0;
    // Checked in order (table, report, printer); the first failure is shown as a warning and
    // nothing is printed.
    try {
        righe = finestra.VerificaTabella(tabella);
        const QString report = EditReport->text();
        if (report.isEmpty())
            throw LabelsError(QStringLiteral("Report non impostato"));
        if (!QFileInfo(paths::toLocalPath(report)).isFile())
            throw LabelsError(QStringLiteral("Report %1 non trovato").arg(report));
        if (ComboBoxStampante->currentText().isEmpty())
            throw LabelsError(QStringLiteral("Stampante non impostata"));
    } catch (const std::exception &e) {
        messages::warning(kNonConsentita + MotivoErrore(e), {}, &finestra);
        return;
    }
    // righe is the count taken by VerificaTabella; the loop itself reads until fetch ends.
    if (!messages::confirm(QStringLiteral("Avviare la stampa di %1 etichette?").arg(righe), {}, &finestra))
        return;
    // An empty optional means every row was printed.
    if (const std::optional<QString> errore = stampaRighe(tabella, righe))
        messages::error(kFallita + *errore, {}, &finestra);
    else
        messages::information(QStringLiteral("Operazione completata"), {}, &finestra);
}

std::optional<QString> TZemLabelTermForm::Dati::stampaRighe(const QString &Tabella, std::int64_t Righe)
{
    StampaInCorso = true;
    abilitaPulsanti(false);
    // Owned by the unique_ptr and reset explicitly further down, before the buttons come back.
    std::unique_ptr<dialogs::TFrameDialog> overlay(dialogs::MostraFrameDialog(&finestra, QStringLiteral("Stampa"), true));
    // QProgressBar takes int, so the range is capped: 5,000,000,000 rows give a maximum of
    // 2147483647.
    overlay->BarraProgresso->setRange(0, int(qMin<std::int64_t>(Righe, std::numeric_limits<int>::max())));
    overlay->BarraProgresso->setValue(0);
    std::optional<QString> errore;
    try {
        const auto tr = db::CreaTransazioneLettura(tabX.IBDatabase1);
        tr->start();
        // Tabella is the name as stored, returned by VerificaTabella, not the text typed.
        db::Statement st(*tr, QStringLiteral("SELECT * FROM ") + db::NomeSQL(Tabella));
        // Prepared before execute so the result's column names can be matched against the fields
        // below.
        st.prepare();
        const QString modello = TestoModello(CaricaRigheModello(EditReport->text()));
        QStringList campi;
        finestra.CaricaCampi(Tabella, campi);
        TStampaTermica2024 stampante;
        stampante.ApriStampante(ComboBoxStampante->currentText());

        // Each column by its exact name: names may differ in letter case only.
        std::vector<Segnaposto> valori;
        std::vector<int> colonne;
        // Placeholders follow the order of CaricaCampi; the first exact match wins, and a field
        // with no matching column gets no placeholder.
        for (const QString &campo : campi) {
            int colonna = -1;
            for (int i = 0; i < st.columnCount() && colonna < 0; ++i)
                if (st.column(i).name == campo)
                    colonna = i;
            if (colonna >= 0) {
                valori.push_back({campo, {}});
                colonne.push_back(colonna);
            }
        }
        st.execute();
        int posizione = 0;
        while (st.fetch()) {
            // Progress moves before the row is printed, so the bar shows the row in hand.
            overlay->AggiornaProgresso(++posizione);
            for (size_t i = 0; i < valori.size(); ++i)
                valori[i].Valore = st.field(colonne[i]).displayText();
            stampante.StampaCopie(RiempiModello(modello, valori), 1);
        }
        st.close();
        // Nothing was written, so the rollback only ends the read.
        tr->rollback();
    } catch (const std::exception &e) {
        // Any std::exception (database, template or printer) stops the loop at that row and
        // becomes the text shown; labels already sent stay printed.
        errore = MotivoErrore(e);
    }
    // Reached on both paths, since the catch does not rethrow: overlay closed, buttons enabled,
    // flag cleared.
    overlay.reset();
    abilitaPulsanti(true);
    StampaInCorso = false;
    return errore;
}

void TZemLabelTermForm::Dati::aiuto()
{
    QString tabella;
    std::int64_t righe = 0;
    try {
        righe = finestra.VerificaTabella(tabella);
    } catch (const std::exception &e) {
        messages::warning(kNonConsentita + MotivoErrore(e), {}, &finestra);
        return;
    }
    QStringList campi;
    // A bad table is a warning (nothing was tried); a failure reading its fields is an error.
    try {
        finestra.CaricaCampi(tabella, campi);
    } catch (const std::exception &e) {
        messages::error(kFallita + MotivoErrore(e), {}, &finestra);
        return;
    }
    QStringList righeTesto{QString::number(righe) + QStringLiteral(" records presenti"),
                           QStringLiteral("Al report di stampa verranno passate le seguenti variabili:")};
    // Numbered from 1, e.g. "1\t<CODICE>" for the first column.
    for (qsizetype i = 0; i < campi.size(); ++i)
        righeTesto << QString::number(i + 1) + QLatin1Char('\t') + QLatin1Char('<') + campi[i] + QLatin1Char('>');
    messages::information(righeTesto.join(QStringLiteral("\r\n")), {}, &finestra);
}

void TZemLabelTermForm::Dati::scegliReport()
{
    QString cartella;
    try {
        cartella = finestra.CartellaReport();
    } catch (const std::exception &e) {
        messages::error(kFallita + MotivoErrore(e), {}, &finestra);
        return;
    }
    // No title and no filter, starting in the report folder; an empty answer means the dialog was
    // cancelled.
    const QString scelto = QFileDialog::getOpenFileName(&finestra, {}, cartella);
    if (scelto.isEmpty())
        return;
    // The absolute path is stored so the print does not depend on the current directory.
    EditReport->setText(QFileInfo(scelto).absoluteFilePath());
    EditReport->setFocus();
}

TZemLabelTermForm::TZemLabelTermForm(TDataModuleMelvorn &DataModule, QWidget *parent)
    : TFinestraFunzione(DataModule, parent), d(std::make_unique<Dati>(*this))
{
    setObjectName(QStringLiteral("ZemLabelTermForm"));
    setWindowTitle(Didascalia(QStringLiteral("Stampa etichette da una tabella")));
    resize(640, 200);

    d->PanelClient = new QWidget(this);
    d->PanelClient->setObjectName(QStringLiteral("PanelClient"));
    // Each button is parented to PanelClient and recorded in Pulsanti so abilitaPulsanti reaches
    // it.
    auto pulsante = [this](const char *nome, const QString &testo) {
        auto *b = new QPushButton(testo, d->PanelClient);
        b->setObjectName(QString::fromLatin1(nome));
        d->Pulsanti.push_back(b);
        return b;
    };
    auto *buttonTabella = pulsante("ButtonTabella", QStringLiteral("Tabella"));
    d->ComboBoxTabella = new QComboBox(d->PanelClient);
    d->ComboBoxTabella->setObjectName(QStringLiteral("ComboBoxTabella"));
    d->ComboBoxTabella->setEditable(true);
    d->ComboBoxTabella->setInsertPolicy(QComboBox::NoInsert);
    auto *buttonReport = pulsante("ButtonReport", QStringLiteral("Report"));
    d->EditReport = new QLineEdit(d->PanelClient);
    d->EditReport->setObjectName(QStringLiteral("EditReport"));
    auto *buttonStampante = pulsante("ButtonStampante", QStringLiteral("Stampante"));
    d->ComboBoxStampante = new QComboBox(d->PanelClient);
    d->ComboBoxStampante->setObjectName(QStringLiteral("ComboBoxStampante"));
    d->ComboBoxStampante->setEditable(true);
    d->ComboBoxStampante->setInsertPolicy(QComboBox::NoInsert);
    auto *buttonHelp = pulsante("ButtonHelp", QStringLiteral("?"));
    // Makes the "?" button square: its width is set to its own hint height.
    buttonHelp->setFixedWidth(buttonHelp->sizeHint().height());
    auto *buttonStampa = pulsante("ButtonStampa", QStringLiteral("Stampa"));
    auto *buttonChiudi = pulsante("ButtonChiudi", QStringLiteral("Chiudi"));

    auto *campi = new QGridLayout;
    campi->addWidget(buttonTabella, 0, 0);
    campi->addWidget(d->ComboBoxTabella, 0, 1);
    campi->addWidget(buttonReport, 1, 0);
    campi->addWidget(d->EditReport, 1, 1);
    campi->addWidget(buttonStampante, 2, 0);
    campi->addWidget(d->ComboBoxStampante, 2, 1);
    campi->setColumnStretch(1, 1);
    auto *comandi = new QHBoxLayout;
    comandi->addWidget(buttonHelp);
    comandi->addStretch(1);
    comandi->addWidget(buttonStampa);
    comandi->addWidget(buttonChiudi);
    auto *layoutClient = new QVBoxLayout(d->PanelClient);
    layoutClient->addLayout(campi);
    layoutClient->addStretch(1);
    layoutClient->addLayout(comandi);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->PanelClient);

    // CaricaTabelle and CartellaReport run outside any try, so their exceptions leave the
    // constructor.
    CaricaTabelle();
    // CartellaReport ends with '/', so this is e.g. "<bin>/Report/ZemLabelTerm.txt" or "<current
    // dir>/ZemLabelTerm.txt".
    d->EditReport->setText(CartellaReport() + QStringLiteral("ZemLabelTerm.txt"));
    QStringList stampanti;
    ElencaStampanti(stampanti);
    d->ComboBoxStampante->addItems(stampanti);

    // The Tabella and Stampante buttons only move focus to their combo boxes.
    connect(buttonTabella, &QPushButton::clicked, this, [this] { d->ComboBoxTabella->setFocus(); });
    connect(buttonReport, &QPushButton::clicked, this, [this] { d->scegliReport(); });
    connect(buttonStampante, &QPushButton::clicked, this, [this] { d->ComboBoxStampante->setFocus(); });
    connect(buttonHelp, &QPushButton::clicked, this, [this] { d->aiuto(); });
    connect(buttonStampa, &QPushButton::clicked, this, [this] { d->stampa(); });
    connect(buttonChiudi, &QPushButton::clicked, this, &QWidget::close);
}

TZemLabelTermForm::~TZemLabelTermForm() = default;

QString TZemLabelTermForm::CartellaReport()
{
    const QString bin = TabX().CaricaParametro(QStringLiteral("Directory bin"));
    // An empty "Directory bin", or one that is not an existing folder, falls back to the current
    // working directory.
    if (!bin.isEmpty() && QFileInfo(paths::toLocalPath(bin)).isDir())
        return paths::toLocalPath(paths::joinPath(bin, QStringLiteral("Report"))) + QLatin1Char('/');
    return QDir::currentPath() + QLatin1Char('/');
}

void TZemLabelTermForm::CaricaTabelle()
{
    // Filters out every relation whose name contains '$', which drops the system tables.
    const QStringList tabelle = nomi(TabX().IBDatabase1,
                                     {QStringLiteral("SELECT"), QStringLiteral("  TRIM(RDB$RELATION_NAME)"),
                                      QStringLiteral("FROM"), QStringLiteral("  RDB$RELATIONS"), QStringLiteral("WHERE"),
                                      QStringLiteral("  RDB$RELATION_NAME NOT CONTAINING '$'"),
                                      QStringLiteral("ORDER BY"), QStringLiteral("  1")});
    d->ComboBoxTabella->clear();
    d->ComboBoxTabella->addItems(tabelle);
    d->ComboBoxTabella->setCurrentIndex(-1); // each opening starts with no table
}

void TZemLabelTermForm::CaricaCampi(const QString &Tabella, QStringList &Lista)
{
    // Appends to Lista rather than replacing its content.
    Lista << nomi(TabX().IBDatabase1,
                  {QStringLiteral("SELECT"), QStringLiteral("  TRIM(RDB$FIELD_NAME)"), QStringLiteral("FROM"),
                   QStringLiteral("  RDB$RELATION_FIELDS"), QStringLiteral("WHERE"),
                   QStringLiteral("  RDB$RELATION_NAME=:TABELLA"), QStringLiteral("ORDER BY"),
                   QStringLiteral("  RDB$FIELD_POSITION")},
                  Tabella);
}

std::int64_t TZemLabelTermForm::VerificaTabella(QString &Tabella)
{
    const QString scritta = d->ComboBoxTabella->currentText();
    if (scritta.isEmpty())
        throw LabelsError(QStringLiteral("Impostare la tabella"));
    // The stored names are blank-padded: trailing blanks do not count, and
    // a longer name than an identifier can hold names no table.
    QString nome = scritta;
    // "ARTICOLI   " becomes "ARTICOLI"; leading blanks stay, so such a name matches no table.
    while (nome.endsWith(QLatin1Char(' ')))
        nome.chop(1);
    const QStringList trovata =
        nome.size() > kLunghezzaNomi
        ? QStringList()
        : nomi(TabX().IBDatabase1,
               {QStringLiteral("SELECT"), QStringLiteral("  TRIM(RDB$RELATION_NAME)"), QStringLiteral("FROM"),
                QStringLiteral("  RDB$RELATIONS"), QStringLiteral("WHERE"), QStringLiteral("  RDB$RELATION_NAME=:TABELLA")},
               nome);
    // The error text shows the name as typed, blanks included.
    if (trovata.isEmpty())
        throw LabelsError(QStringLiteral("Tabella %1 non trovata").arg(scritta));
    // The stored, trimmed name is what the count, the fields and the print use from here on.
    Tabella = trovata.first();
    // The count is taken now; stampa shows it in the confirmation and uses it for the progress
    // range.
    return db::ContaRecord(TabX().IBDatabase1, db::NomeSQL(Tabella));
}

void TZemLabelTermForm::closeEvent(QCloseEvent *event)
{
    // The print loop keeps the window drawn, and so open to a close request.
    if (d->StampaInCorso) {
        // The close is refused with a warning; otherwise the base class handles it.
        event->ignore();
        messages::warning(QStringLiteral("Elaborazione in corso"), {}, this);
        return;
    }
    TFinestraFunzione::closeEvent(event);
}

} // namespace melvorn::labels
