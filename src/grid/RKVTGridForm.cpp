/*
 * Builds the grid's search dialog and makes its three edit boxes act as the search's keyboard. The
 * constructor creates every widget with the dialog as parent, fills the two radio groups and lays
 * them out with the date widgets hidden; MostraDate later swaps the text box for the date pair. An
 * event filter on the edits turns Enter and Esc into the Invio and Esc signals and types "´" for
 * an apostrophe, while keyPressEvent swallows Enter and Esc arriving from any other widget, so
 * QDialog never accepts or rejects on them.
 */
#include "grid/RKVTGridForm.h"

#include "dialogs/EditData.h"
#include "dialogs/RadioGroup.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace melvorn {

namespace {

// Sets the object name and hands back the same pointer, so a widget can be created and named
// inside the constructor's initializer list.
template <typename W>
W *nominato(W *w, const char *nome)
{
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}

QPushButton *pulsante(const QString &testo, const char *nome, QWidget *parent)
{
    auto *p = nominato(new QPushButton(testo, parent), nome);
    // Enter belongs to the text box: no button takes it.
    p->setAutoDefault(false);
    return p;
}

} // namespace

TRKVTGridForm::TRKVTGridForm(QWidget *parent)
    : QDialog(parent),
      Label1(nominato(new QLabel(QStringLiteral("Stringa di ricerca"), this), "Label1")),
      EditStringa(nominato(new QLineEdit(this), "EditStringa")),
      ButtonAggRete(pulsante(QStringLiteral("&+"), "ButtonAggRete", this)),
      ButtonEsegui(pulsante(QStringLiteral("Esegui"), "ButtonEsegui", this)),
      Label2(nominato(new QLabel(QStringLiteral("e (facoltativo):"), this), "Label2")),
      EditData1(nominato(new dialogs::TEditData(this), "EditData1")),
      EditData2(nominato(new dialogs::TEditData(this), "EditData2")),
      EditTipoRicerca(nominato(new dialogs::TRadioGroup(QStringLiteral(" Tipo ricerca "), this), "EditTipoRicerca")),
      EditUpper(nominato(new QCheckBox(QStringLiteral("Upper"), this), "EditUpper")),
      EditOrdinamento(nominato(new dialogs::TRadioGroup(QStringLiteral(" Tipo ordinamento "), this), "EditOrdinamento")),
      EditGenerica(nominato(new QCheckBox(QStringLiteral("Generica"), this), "EditGenerica"))
{
    setObjectName(QStringLiteral("RKVTGridForm"));
    // The item order gives the indexes 0, 1 and 2 that RigaCondizione reads as TipoRicerca and
    // RigheOrdineRicerca reads as the order; index 0 (">=" and "No") is the starting choice.
    EditTipoRicerca->SetColumns(3);
    EditTipoRicerca->SetItems({QStringLiteral(">="), QStringLiteral("LIKE %%"), QStringLiteral("LIKE %")});
    EditTipoRicerca->SetItemIndex(0);
    EditOrdinamento->SetColumns(3);
    EditOrdinamento->SetItems({QStringLiteral("No"), QStringLiteral("Cresc."), QStringLiteral("Decres.")});
    EditOrdinamento->SetItemIndex(0);
    // Both start disabled; nothing in this file enables them.
    ButtonEsegui->setEnabled(false);
    EditGenerica->setEnabled(false);
    // Ten characters is exactly the dd/mm/yyyy length DataRicerca demands, so a longer entry
    // cannot be typed.
    EditData1->setMaxLength(10);
    EditData2->setMaxLength(10);
    // The date widgets stay hidden until MostraDate.
    Label2->hide();
    EditData1->hide();
    EditData2->hide();

    auto *ricerca = new QGridLayout;
    ricerca->addWidget(Label1, 0, 0, 1, 3);
    // EditData1 stands where the text box stands; one of the two shows.
    ricerca->addWidget(EditStringa, 1, 0);
    ricerca->addWidget(EditData1, 1, 0);
    ricerca->addWidget(ButtonAggRete, 1, 1);
    ricerca->addWidget(ButtonEsegui, 1, 2);
    ricerca->addWidget(Label2, 2, 0, 1, 3);
    ricerca->addWidget(EditData2, 3, 0);
    ricerca->setColumnStretch(0, 1);

    auto *opzioni = new QHBoxLayout;
    opzioni->addWidget(EditUpper);
    opzioni->addWidget(EditGenerica);
    opzioni->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(ricerca);
    layout->addWidget(EditTipoRicerca);
    layout->addLayout(opzioni);
    layout->addWidget(EditOrdinamento);
    // With a fixed size the dialog always takes the layout's size hint, so it shrinks or grows
    // when MostraDate hides and shows widgets.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The casts give the braced list a single element type; every watched object is therefore a
    // QLineEdit, which the cast in eventFilter relies on.
    for (QLineEdit *e : {EditStringa, static_cast<QLineEdit *>(EditData1), static_cast<QLineEdit *>(EditData2)})
        e->installEventFilter(this);
    EditStringa->setFocus();
}

// Sets the flag Date() reports, then shows the date pair in place of the text box; calling it
// twice leaves the same state.
void TRKVTGridForm::MostraDate()
{
    m_date = true;
    EditStringa->hide();
    EditData1->show();
    EditData2->show();
    Label2->show();
    Label1->setText(QStringLiteral("Inserisci una data compresa tra:"));
    EditTipoRicerca->hide();
    EditData1->setFocus();
}

bool TRKVTGridForm::Generica() const { return EditGenerica->isChecked(); }

// Non-key events, and every key in the text box while "Generica" is checked, pass through
// untouched; the date edits are filtered even then. Enter, Return and Esc are consumed after their
// signal. An apostrophe is replaced at the cursor, so typing D'Angelo leaves D´Angelo in the box.
bool TRKVTGridForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || (watched == EditStringa && Generica()))
        return QDialog::eventFilter(watched, event);
    auto *tasto = static_cast<QKeyEvent *>(event);
    switch (tasto->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: emit Invio(); return true;
    case Qt::Key_Escape: emit Esc(); return true;
    default: break;
    }
    if (tasto->text() == QLatin1String("'")) {
        static_cast<QLineEdit *>(watched)->insert(QString(QChar(0x00B4)));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Enter and Esc reaching the dialog from a checkbox or radio button are accepted here instead of
// going to QDialog, which would press a default button or reject.
void TRKVTGridForm::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: event->accept(); return;
    default: QDialog::keyPressEvent(event);
    }
}

} // namespace melvorn
