/*
 * The QR-code window loads its inputs from TabX when it opens and saves them when it closes, turns
 * them into a TZemGenQr, and runs the generation either alone or with printing. Genera disables
 * the controls under a modal progress frame for the whole loop, and while that frame exists the
 * window refuses to close. GeneraEStampa checks the inputs and prepares a print component, asks
 * the user, generates between the component's Inizia and Conferma, then opens the report preview
 * or the editor.
 */
#include "labels/ZemGenQrForm.h"

#include "context/TabXForm.h"
#include "dbutil/DbError.h"
#include "dialogs/FrameDialog.h"
#include "dialogs/SelectDirectoryForm.h"
#include "labels/LabelsError.h"
#include "labels/ZemGenQr.h"
#include "labels/ZemGenQrStampa.h"
#include "platform/Messages.h"
#include "platform/Paths.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace melvorn::labels {

namespace {

// Modules per side of the smallest symbol with its quiet zone.
constexpr qint64 kModuliMinimi = 29;
// Wide enough for every code a file name can hold, and for the check of
// negative values.
constexpr int kCifreMassime = 999;

// Scale 10 gives "(290 x 290 pixels)"; the product is 64-bit, so a large scale does not wrap.
QString dimensione(qint64 scala)
{
    return QStringLiteral("(%1 x %2 pixels)").arg(scala * kModuliMinimi).arg(scala * kModuliMinimi);
}

} // namespace

struct TZemGenQrForm::Dati
{
    QWidget *panelClient = nullptr;
    QSpinBox *numeroInizio = nullptr;
    QSpinBox *numeroFine = nullptr;
    QSpinBox *formattazione = nullptr;
    QLineEdit *prefisso = nullptr;
    QLineEdit *cartella = nullptr;
    QPushButton *buttonCartella = nullptr;
    QSpinBox *scala = nullptr;
    QLabel *labelDimensione = nullptr;
    QCheckBox *editaReport = nullptr;
    QPushButton *genera = nullptr;
    QPushButton *generaEStampa = nullptr;
    QPushButton *chiudi = nullptr;
    std::unique_ptr<dialogs::TFrameDialog> overlay;

    // What the generation loop disables.
    QList<QWidget *> controlli() const
    {
        // The prefix field and the check box are not in the list, so they stay enabled during a
        // run.
        return {numeroInizio, numeroFine, formattazione, cartella, scala, buttonCartella, genera, generaEStampa, chiudi};
    }
    // The question before a run; false unless the user says Yes.
    bool chiediAvvio(const TZemGenQr &qr, const QString &domanda, QWidget *finestra) const;
};

bool TZemGenQrForm::Dati::chiediAvvio(const TZemGenQr &qr, const QString &domanda, QWidget *finestra) const
{
    // domanda holds "%1" for the count of numbers. When files of the range already exist, the
    // question becomes a warning that says how many will be overwritten; finding that out may list
    // the folder or probe it once per number.
    const QString testo = domanda.arg(qr.Conta());
    const qint64 presenti = qr.ContaFilePresenti();
    if (presenti == 0)
        return messages::confirm(testo, {}, finestra);
    return messages::confirmWarning(
        testo + QStringLiteral("\r\nAttenzione verranno sovrascritti %1 files già presenti").arg(presenti), {}, finestra);
}

TZemGenQrForm::TZemGenQrForm(TDataModuleMelvorn &DataModule, QWidget *parent)
    : TFinestraFunzione(DataModule, parent), d(std::make_unique<Dati>())
{
    setObjectName(QStringLiteral("ZemGenQrForm"));
    setWindowTitle(Didascalia(QStringLiteral("Generazione Qr Codes")));
    resize(560, 330);

    d->panelClient = new QWidget(this);
    d->panelClient->setObjectName(QStringLiteral("PanelClient"));
    auto spin = [this](const char *nome, int minimo, int massimo) {
        auto *s = new QSpinBox(d->panelClient);
        s->setObjectName(QString::fromLatin1(nome));
        s->setRange(minimo, massimo);
        s->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        return s;
    };
    auto pulsante = [this](const char *nome, const QString &testo) {
        auto *p = new QPushButton(testo, d->panelClient);
        p->setObjectName(QString::fromLatin1(nome));
        p->setAutoDefault(false);
        return p;
    };
    // The spin boxes accept any int, so out-of-range values reach Verifica and get its messages
    // rather than being clamped by the widget.
    constexpr int minimo = std::numeric_limits<int>::min();
    constexpr int massimo = std::numeric_limits<int>::max();
    d->numeroInizio = spin("SpinEditNumeroInizio", minimo, massimo);
    d->numeroFine = spin("SpinEditNumeroFine", minimo, massimo);
    d->formattazione = spin("SpinEditFormattazione", -kCifreMassime, kCifreMassime);
    d->prefisso = new QLineEdit(d->panelClient);
    d->prefisso->setObjectName(QStringLiteral("EditPrefisso"));
    d->cartella = new QLineEdit(d->panelClient);
    d->cartella->setObjectName(QStringLiteral("EditCartella"));
    d->buttonCartella = pulsante("ButtonCartella", QStringLiteral("..."));
    d->scala = spin("SpinEditScala", minimo, massimo);
    // Shows the text for the default scale of 10; the valueChanged connection below keeps it in
    // step once the loaded settings set the spin box.
    d->labelDimensione = new QLabel(dimensione(10), d->panelClient);
    d->labelDimensione->setObjectName(QStringLiteral("LabelDimensione"));
    d->editaReport = new QCheckBox(QStringLiteral("Edita report"), d->panelClient);
    d->editaReport->setObjectName(QStringLiteral("CheckBoxEditaReport"));
    d->genera = pulsante("ButtonGenera", QStringLiteral("Genera"));
    d->generaEStampa = pulsante("ButtonGeneraEStampa", QStringLiteral("Genera e stampa"));
    d->chiudi = pulsante("ButtonChiudi", QStringLiteral("Chiudi"));

    auto *cartella = new QHBoxLayout;
    cartella->addWidget(d->cartella, 1);
    cartella->addWidget(d->buttonCartella);
    auto *scala = new QHBoxLayout;
    scala->addWidget(d->scala);
    scala->addWidget(d->labelDimensione);
    scala->addStretch();
    auto *campi = new QFormLayout;
    campi->addRow(QStringLiteral("N° Inizio"), d->numeroInizio);
    campi->addRow(QStringLiteral("N° Fine"), d->numeroFine);
    campi->addRow(QStringLiteral("Cifre formattazione zeri:"), d->formattazione);
    campi->addRow(QStringLiteral("Prefisso:"), d->prefisso);
    campi->addRow(QStringLiteral("Cartella destinazione:"), cartella);
    campi->addRow(QStringLiteral("Scala:"), scala);
    campi->addRow(QString(), d->editaReport);
    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(d->genera);
    pulsanti->addWidget(d->generaEStampa);
    pulsanti->addWidget(d->chiudi);
    auto *pannello = new QVBoxLayout(d->panelClient);
    pannello->addLayout(campi);
    pannello->addStretch();
    pannello->addLayout(pulsanti);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->panelClient);

    connect(d->scala, &QSpinBox::valueChanged, this,
            [this](int valore) { d->labelDimensione->setText(dimensione(valore)); });
    connect(d->buttonCartella, &QPushButton::clicked, this, [this] {
        // The dialog starts at the typed folder when it exists, else at the current directory; the
        // field changes only when the dialog reports a choice.
        QString scelta = d->cartella->text();
        if (scelta.isEmpty() || !QFileInfo(paths::toLocalPath(scelta)).isDir())
            scelta = QDir::currentPath();
        else
            scelta = paths::toLocalPath(scelta);
        if (dialogs::SelezionaDirectory(scelta))
            d->cartella->setText(scelta);
    });
    connect(d->chiudi, &QPushButton::clicked, this, &TZemGenQrForm::close);

    connect(d->genera, &QPushButton::clicked, this, [this] {
        const TZemGenQr qr = Impostazioni();
        try {
            // A refused input gives a warning, and nothing runs.
            qr.Verifica();
        } catch (const LabelsError &e) {
            messages::warning(e.message(), {}, this);
            return;
        }
        if (!d->chiediAvvio(qr, QStringLiteral("Avviare la generazione di %1 files?"), this))
            return;
        try {
            // No print component is given, so only files are made. Any std::exception shows as an
            // error through MotivoErrore, and the files written before it stay.
            Genera(nullptr);
        } catch (const std::exception &e) {
            messages::error(MotivoErrore(e), {}, this);
            return;
        }
        messages::information(QStringLiteral("Elaborazione completata"), {}, this);
    });
    connect(d->generaEStampa, &QPushButton::clicked, this, [this] { GeneraEStampa(d->editaReport->isChecked()); });

    CaricaImpostazioni();
}

TZemGenQrForm::~TZemGenQrForm() = default;

void TZemGenQrForm::CaricaImpostazioni()
{
    // A missing or non-numeric value falls back to the same default that TZemGenQr uses.
    auto numero = [](const QString &testo, int predefinito) {
        bool ok = false;
        const int n = testo.toInt(&ok);
        return ok ? n : predefinito;
    };
    try {
        TTabXForm &tabX = TabX();
        auto valore = [&tabX](const char *chiave) { return tabX.ValoreTabX(QString::fromLatin1(chiave)); };
        d->numeroInizio->setValue(numero(valore(ChiaveNumeroInizio), 1));
        d->numeroFine->setValue(numero(valore(ChiaveNumeroFine), 1));
        d->formattazione->setValue(numero(valore(ChiaveFormattazione), 0));
        d->prefisso->setText(valore(ChiavePrefisso));
        d->cartella->setText(valore(ChiaveCartella));
        d->scala->setValue(numero(valore(ChiaveScala), 10));
    } catch (const db::DbError &e) {
        messages::error(QStringLiteral("Operazione fallita\r\n\r\n") + MotivoErrore(e), {}, this);
    }
}

void TZemGenQrForm::SalvaImpostazioni()
{
    const struct
    {
        const char *chiave;
        QString testo;
        const char *campo; // the input as the window names it
    } impostazioni[] = {
        {ChiaveNumeroInizio, d->numeroInizio->text(), "N° Inizio"},
        {ChiaveNumeroFine, d->numeroFine->text(), "N° Fine"},
        {ChiaveFormattazione, d->formattazione->text(), "Cifre formattazione zeri"},
        {ChiavePrefisso, d->prefisso->text(), TZemGenQr::CampoPrefisso},
        {ChiaveCartella, d->cartella->text(), TZemGenQr::CampoCartella},
        {ChiaveScala, d->scala->text(), "Scala"},
    };
    // Each setting is saved on its own. A refused one gives a warning naming the key, the text and
    // TabX's error, and the loop goes on with the next.
    for (const auto &[chiave, testo, campo] : impostazioni) {
        const QString nome = QString::fromLatin1(chiave);
        if (TabX().SettaValoreTabX(nome, testo, false, QString::fromUtf8(campo)))
            continue;
        messages::warning(QStringLiteral("L'impostazione \"%1\" (%2) non è stata memorizzata:\r\n%3")
                              .arg(nome, testo, TabX().ErroreTabX()),
                          {}, this);
    }
}

TZemGenQr TZemGenQrForm::Impostazioni() const
{
    // Every caller takes a fresh snapshot, so a run uses the values shown when it starts.
    TZemGenQr qr;
    qr.NumeroInizio = d->numeroInizio->value();
    qr.NumeroFine = d->numeroFine->value();
    qr.Formattazione = d->formattazione->value();
    qr.Prefisso = d->prefisso->text();
    qr.Cartella = d->cartella->text();
    qr.Scala = d->scala->value();
    return qr;
}

void TZemGenQrForm::Genera(TZemGenQrStampa *Stampa)
{
    const TZemGenQr qr = Impostazioni();
    // closeEvent checks whether the overlay exists, so resetting it in fine both removes the frame
    // and lets the window close again.
    d->overlay.reset(dialogs::MostraFrameDialog(d->panelClient, QStringLiteral("Elaborazione"), true));
    const int massimo = int(qr.NumeroFine - qint64(qr.NumeroInizio));
    d->overlay->BarraProgresso->setRange(0, massimo);
    d->overlay->BarraProgresso->setValue(0);
    const QList<QWidget *> controlli = d->controlli();
    for (QWidget *w : controlli)
        w->setEnabled(false);
    auto fine = [&] {
        d->overlay.reset();
        for (QWidget *w : controlli)
            w->setEnabled(true);
    };
    // fine runs on both ways out. After a failure it restores the window, and the exception then
    // goes on to the caller for its message.
    try {
        // Each report is clamped to the bar's maximum before it is shown.
        qr.Genera(Stampa, [this, massimo](qint64 fatti) { d->overlay->AggiornaProgresso(int(qMin<qint64>(fatti, massimo))); });
    } catch (...) {
        fine();
        throw;
    }
    fine();
}

void TZemGenQrForm::GeneraEStampa(bool EditaReport)
{
    const TZemGenQr qr = Impostazioni();
    std::unique_ptr<TZemGenQrStampa> stampa;
    try {
        qr.Verifica();
        // A failure while building or preparing the print component is handled like a bad input: a
        // warning, with nothing asked and nothing generated.
        stampa = std::make_unique<TZemGenQrStampa>(TabX(), 4);
        stampa->Prepara();
    } catch (const std::exception &e) {
        messages::warning(MotivoErrore(e), {}, this);
        return;
    }
    try {
        // Answering No returns before Inizia, so Annulla is not called.
        if (!d->chiediAvvio(qr, QStringLiteral("Avviare la generazione e la stampa di %1 files?"), this))
            return;
        stampa->Inizia();
        Genera(stampa.get());
        stampa->Conferma();
    } catch (const std::exception &e) {
        // A failure in Inizia, in the loop or in Conferma calls Annulla; the image files already
        // written stay in the folder.
        stampa->Annulla();
        messages::error(MotivoErrore(e), {}, this);
        return;
    }
    // This step comes after Conferma, so a failure here is shown but does not call Annulla.
    try {
        if (EditaReport)
            stampa->EditaReport();
        else
            stampa->Anteprima();
    } catch (const std::exception &e) {
        messages::error(MotivoErrore(e), {}, this);
    }
}

void TZemGenQrForm::closeEvent(QCloseEvent *event)
{
    // While a run's progress frame is up, closing is ignored: nothing is saved and the window
    // stays open.
    if (d->overlay) {
        event->ignore();
        return;
    }
    // The settings are saved on every accepted close, even when nothing was generated.
    SalvaImpostazioni();
    event->accept();
}

} // namespace melvorn::labels
