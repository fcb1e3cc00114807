/*
 * Builds a range dialog that shows either two plain edits or two date edits, as Tipo chooses, and
 * checks the pair on OK. Date edits are rewritten to dd/mm/yyyy when editing finishes and again on
 * OK. Plain values must not run from high to low. OK closes with done(Risultato) in either case,
 * and Risultato becomes 1 only for a valid range.
 */
#include "query/RangeForm.h"

#include "dialogs/DesktopCenter.h"
#include "query/CostruzioneDialoghi.h"
#include "dialogs/EditData.h"
#include "platform/Format.h"
#include "platform/Messages.h"
#include "query/ModificaLista.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace melvorn::query {

namespace {

// A date as typed rewritten dd/mm/yyyy; false when it is no date.
bool RiscriviData(QLineEdit *edit)
{
    // An empty edit counts as valid, so either end may be left blank.
    if (edit->text().isEmpty())
        return true;
    // A date that parses is replaced by its formatted text; anything else is left as typed.
    const std::optional<QDate> data = format::parseDate(edit->text());
    if (data)
        edit->setText(format::dateToText(*data));
    return data.has_value();
}

// From after to: as numbers when both are plain numbers, else as texts.
bool RangeRovesciato(const QString &da, const QString &a)
{
    // Example: "9" and "10" compare as numbers, 9 < 10, so they are not reversed; compared as
    // texts, "9" > "10" would be.
    const std::optional<double> nda = NumeroSemplice(da), na = NumeroSemplice(a);
    if (nda && na)
        return *nda > *na;
    // The text comparison is case-sensitive by character code, so "a" to "B" counts as reversed.
    return da.compare(a) > 0;
}

} // namespace

TRangeForm::TRangeForm(QWidget *Owner, const QString &Tipo) : QDialog(Owner)
{
    setObjectName(QStringLiteral("RangeForm"));
    setWindowTitle(QStringLiteral("Range Valori"));

    auto *titolo = new QLabel(QStringLiteral("Inserisci i valori dell' intervallo"), this);
    titolo->setObjectName(QStringLiteral("Label1"));
    auto *iniziale = new QLabel(QStringLiteral("iniziale:"), this);
    iniziale->setObjectName(QStringLiteral("Label2"));
    auto *finale = new QLabel(QStringLiteral("finale  :"), this);
    finale->setObjectName(QStringLiteral("Label3"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    EditData1 = new dialogs::TEditData(this);
    EditData1->setObjectName(QStringLiteral("EditData1"));
    EditData2 = new dialogs::TEditData(this);
    EditData2->setObjectName(QStringLiteral("EditData2"));
    auto *campi = new QGridLayout;
    campi->addWidget(iniziale, 0, 0);
    campi->addWidget(Edit1, 0, 1);
    campi->addWidget(EditData1, 0, 2);
    campi->addWidget(finale, 1, 0);
    campi->addWidget(Edit2, 1, 1);
    campi->addWidget(EditData2, 1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(titolo);
    layout->addLayout(campi);
    layout->addLayout(PulsantiOkAnnulla(this, "OKBtn", "CancelBtn", &Risultato, [this] { OKBtnClick(); }));

    // Only the exact Tipo "Data" selects the date edits; any other value shows the plain edits.
    const bool date = Tipo == QLatin1String("Data");
    Edit1->setVisible(!date);
    Edit2->setVisible(!date);
    EditData1->setVisible(date);
    EditData2->setVisible(date);
    (date ? static_cast<QLineEdit *>(EditData1) : Edit1)->setFocus();

    // Each date edit is rewritten as soon as editing finishes there; the validity result is
    // dropped here and checked again on OK.
    for (dialogs::TEditData *data : {EditData1, EditData2})
        connect(data, &QLineEdit::editingFinished, this, [data] { RiscriviData(data); });
    resize(360, 150);
    dialogs::CentraSulDesktop(this);
}

void TRangeForm::OKBtnClick()
{
    bool valido = true;
    // The order check runs only when both plain edits are filled; in date mode they are hidden and
    // empty, so the dates are checked for form, never for order.
    if (!Edit1->text().isEmpty() && !Edit2->text().isEmpty() && RangeRovesciato(Edit1->text(), Edit2->text()))
        valido = false;
    // Each filled date is rewritten, even after a bad one.
    const bool data1 = RiscriviData(EditData1);
    const bool data2 = RiscriviData(EditData2);
    valido = valido && data1 && data2;
    if (valido)
        Risultato = 1;
    else
        messages::warning(QStringLiteral("Impostare correttamente i valori del range"), {}, this);
    done(Risultato);
}

} // namespace melvorn::query
