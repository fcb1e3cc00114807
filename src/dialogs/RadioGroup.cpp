/*
 * Holds the item texts and builds one radio button per item, using the item's index as the button
 * id, so ItemIndex and SetItemIndex work only through ids. Changing the items or the column count
 * rebuilds every button. Each rebuild reads the chosen index first and restores it afterwards,
 * because deleting the buttons loses the check.
 */
#include "dialogs/RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

#include <algorithm>

namespace melvorn::dialogs {

TRadioGroup::TRadioGroup(const QString &Titolo, QWidget *parent)
    : QGroupBox(Titolo, parent), m_gruppo(new QButtonGroup(this)), m_griglia(new QGridLayout(this))
{
    m_gruppo->setExclusive(true);
    // idClicked comes only from user clicks, never from setChecked, so a choice made with
    // SetItemIndex does not emit ItemScelto.
    connect(m_gruppo, &QButtonGroup::idClicked, this, &TRadioGroup::ItemScelto);
}

void TRadioGroup::SetItems(const QStringList &Voci)
{
    const int scelto = ItemIndex();
    m_voci = Voci;
    Ricostruisci();
    // An index past the end of the new list becomes -1, which clears the choice: index 4 with
    // three new items gives -1.
    SetItemIndex(scelto < m_voci.size() ? scelto : -1);
}

void TRadioGroup::SetColumns(int Colonne)
{
    const int scelto = ItemIndex();
    // A count below one is taken as one. This also stops the row count in Ricostruisci from
    // dividing by zero.
    m_colonne = std::max(1, Colonne);
    Ricostruisci();
    SetItemIndex(scelto);
}

int TRadioGroup::ItemIndex() const { return m_gruppo->checkedId(); }

void TRadioGroup::SetItemIndex(int Indice)
{
    if (QAbstractButton *b = m_gruppo->button(Indice)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked: lift it to clear all.
    if (QAbstractButton *b = m_gruppo->checkedButton()) {
        m_gruppo->setExclusive(false);
        b->setChecked(false);
        m_gruppo->setExclusive(true);
    }
}

void TRadioGroup::Ricostruisci()
{
    for (QAbstractButton *b : m_gruppo->buttons()) {
        m_gruppo->removeButton(b);
        delete b;
    }
    // Rows come from ceiling division. For example, 7 items in 3 columns give 3 rows, so item 4
    // goes to row 1, column 1, and items fill each column downward. With no items the row count is
    // 0, which the ternaries below handle.
    const int righe = (int(m_voci.size()) + m_colonne - 1) / m_colonne;
    for (int i = 0; i < m_voci.size(); ++i) {
        auto *b = new QRadioButton(m_voci[i], this);
        m_gruppo->addButton(b, i);
        m_griglia->addWidget(b, righe > 0 ? i % righe : 0, righe > 0 ? i / righe : 0);
    }
}

} // namespace melvorn::dialogs
