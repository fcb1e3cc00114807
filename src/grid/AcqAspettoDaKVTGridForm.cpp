/*
 * Dialog that asks for the user number whose grid layout will be copied. The widgets are created
 * in the initializer list without a parent and are reparented to this dialog when they are placed
 * in its layouts. "Conferma" first checks the typed text through NumeroUtente. It then asks the
 * Conferma callback, if one is set, and calls accept only when both agree.
 */
#include "grid/AcqAspettoDaKVTGridForm.h"

#include "dialogs/DesktopCenter.h"
#include "platform/Messages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdint>
#include <limits>

namespace melvorn {

TAcqAspettoDaKVTGridForm::TAcqAspettoDaKVTGridForm(QWidget *parent)
    : QDialog(parent), Label1(new QLabel(QStringLiteral("Inserire id utente da cui acquisire aspetto griglia:"))),
      ComboUtente(new QComboBox), ButtonConferma(new QPushButton(QStringLiteral("Conferma"))),
      ButtonAnnulla(new QPushButton(QStringLiteral("Annulla")))
{
    setObjectName(QStringLiteral("AcqAspettoDaKVTGridForm"));
    setWindowTitle(QStringLiteral("Informazione richiesta"));
    Label1->setObjectName(QStringLiteral("Label1"));
    ComboUtente->setObjectName(QStringLiteral("ComboUtente"));
    ComboUtente->setEditable(true);
    // NoInsert keeps a typed number as the edit text only, without adding it to the list.
    ComboUtente->setInsertPolicy(QComboBox::NoInsert);
    ButtonConferma->setObjectName(QStringLiteral("ButtonConferma"));
    ButtonConferma->setDefault(true);
    ButtonAnnulla->setObjectName(QStringLiteral("ButtonAnnulla"));
    // Stops Annulla from taking Enter, which then goes to Conferma, the default button.
    ButtonAnnulla->setAutoDefault(false);

    auto *Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *campi = new QVBoxLayout(Panel1);
    campi->addWidget(Label1);
    campi->addWidget(ComboUtente);
    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    pulsanti->addWidget(ButtonConferma);
    pulsanti->addWidget(ButtonAnnulla);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Panel1);
    layout->addLayout(pulsanti);

    connect(ButtonConferma, &QPushButton::clicked, this, [this] {
        const std::optional<int> utente = NumeroUtente();
        if (!utente) {
            messages::warning(QStringLiteral("E' necessario inserire l'id utente"), {}, this);
            return;
        }
        // With no callback the dialog closes as soon as the number is valid. A callback that
        // returns false keeps the dialog open, so it can report a problem and let the user try
        // again.
        if (Conferma && !Conferma(*utente))
            return;
        accept();
    });
    connect(ButtonAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    // Sizes the dialog to its content before centring it.
    adjustSize();
    dialogs::CentraSulDesktop(this);
}

QString TAcqAspettoDaKVTGridForm::UtenteScelto() const { return ComboUtente->currentText(); }

std::optional<int> TAcqAspettoDaKVTGridForm::NumeroUtente() const
{
    const QString testo = UtenteScelto().trimmed();
    // Digits only, with an optional sign: no blanks, points or words inside.
    for (qsizetype i = 0; i < testo.size(); ++i)
        if (!testo[i].isDigit() && !(i == 0 && (testo[i] == QLatin1Char('-') || testo[i] == QLatin1Char('+'))))
            return std::nullopt;
    bool ok = false;
    const int n = testo.toInt(&ok);
    // Only values that fit a signed 16-bit integer are accepted: "-32768" passes and "40000" is
    // rejected.
    if (!ok || n < std::numeric_limits<std::int16_t>::min() || n > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return n;
}

} // namespace melvorn
