#pragma once

#include <QAbstractTableModel>
#include <QPointer>

namespace melvorn::query {

class TRispostaQuery;

// The answer as the answer grid shows it: one column per answer column in
// the statement's order (the grid places them on screen), rows read in
// pages as the grid scrolls.
class TRispostaModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    // vista: the widget over which a failure of the engine is shown.
    TRispostaModel(TRispostaQuery &Risposta, QWidget *vista);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    // A failure of the engine is shown; the rows read so far stay.
    void fetchMore(const QModelIndex &parent) override;

private:
    TRispostaQuery &m_risposta;
    QWidget *m_vista;
};

} // namespace melvorn::query
