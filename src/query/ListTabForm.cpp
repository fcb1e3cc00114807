/*
 * Builds the table picker. The list is filled once, at construction, from the database's user
 * tables, read through a read transaction of its own. Two buttons or a double click close the
 * picker with Risultato set, and NomeTabella then reads the choice.
 */
#include "query/ListTabForm.h"

#include "dbutil/DbRoutines.h"
#include "dialogs/DesktopCenter.h"
#include "query/MotoreQuery.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace melvorn::query {

TListTabForm::TListTabForm(QWidget *Owner, db::Database &Database) : QDialog(Owner)
{
    setObjectName(QStringLiteral("ListTabForm"));
    setWindowTitle(QStringLiteral("Scelta tabella"));

    ListBoxTabelle = new QListWidget(this);
    ListBoxTabelle->setObjectName(QStringLiteral("ListBoxTabelle"));
    ListBoxTabelle->setUniformItemSizes(true);
    {
        // What is in the database now, not in the window's snapshot.
        const auto lettura = db::CreaTransazioneLettura(Database);
        // The names are copied inside the block, so the read transaction is released as soon as
        // they are in the list.
        ListBoxTabelle->addItems(TabelleUtente(*lettura));
    }
    auto *apri = new QPushButton(QStringLiteral("Apri"), this);
    apri->setObjectName(QStringLiteral("ButtonApri"));
    apri->setDefault(true);
    auto *annulla = new QPushButton(QStringLiteral("Annulla"), this);
    annulla->setObjectName(QStringLiteral("ButtonAnnulla"));
    annulla->setAutoDefault(false);

    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    pulsanti->addWidget(apri);
    pulsanti->addWidget(annulla);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ListBoxTabelle, 1);
    layout->addLayout(pulsanti);

    // Risultato and the dialog's result code are the same, so exec returns 1 here.
    auto prendi = [this] {
        Risultato = 1;
        done(Risultato);
    };
    connect(apri, &QPushButton::clicked, this, prendi);
    connect(ListBoxTabelle, &QListWidget::itemDoubleClicked, this, prendi);
    // Closing with Escape or the window's close button ends the dialog without passing through
    // these handlers, so Risultato stays 0.
    connect(annulla, &QPushButton::clicked, this, [this] {
        Risultato = 2;
        done(Risultato);
    });
    resize(320, 420);
    dialogs::CentraSulDesktop(this);
}

QString TListTabForm::NomeTabella() const
{
    const QListWidgetItem *scelta = ListBoxTabelle->currentItem();
    // A current item that is not selected counts as no choice, so Apri with nothing selected gives
    // an empty name.
    return scelta && scelta->isSelected() ? scelta->text() : QString();
}

} // namespace melvorn::query
