#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QGridLayout;

namespace melvorn::dialogs {

// A framed group of radio buttons chosen by index, laid out in columns
// (items run down each column, as a radio group of the forms does).
class TRadioGroup : public QGroupBox
{
    Q_OBJECT

public:
    explicit TRadioGroup(const QString &Titolo, QWidget *parent = nullptr);

    // Replacing the items keeps the chosen index when it is still offered.
    void SetItems(const QStringList &Voci);
    QStringList Items() const { return m_voci; }
    void SetColumns(int Colonne);
    int Columns() const { return m_colonne; }

    // -1 when no item is chosen.
    int ItemIndex() const;
    void SetItemIndex(int Indice);

signals:
    // The user chose an item.
    void ItemScelto(int Indice);

private:
    void Ricostruisci();

    QStringList m_voci;
    int m_colonne = 1;
    QButtonGroup *m_gruppo;
    QGridLayout *m_griglia;
};

} // namespace melvorn::dialogs
