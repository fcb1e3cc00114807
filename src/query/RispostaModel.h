#pragma once

#include <QAbstractTableModel>
#include <QPointer>

#include <functional>
#include <vector>

namespace melvorn::query {

class TRispostaQuery;

// The text of an answer cell as the answer grid, the one-record view and
// the print show it: float and BCD columns with grouping type 1 as "%.2n",
// 2 as "%.0n", a zero then empty; any other cell its display text.
QString TestoCella(const TRispostaQuery &Risposta, int Riga, int Campo, int TipoRaggruppamento);

// The answer as the answer grid shows it: one column per answer column in
// the statement's order (the grid places them on screen), rows read in
// pages as the grid scrolls. Each column keeps a display label and width
// (characters) until the answer's fields change.
class TRispostaModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    // vista: the widget over which a failure of the engine is shown.
    TRispostaModel(TRispostaQuery &Risposta, QWidget *vista);

    // The grouping type of a column, asked while drawing; none: 0.
    void SetTipoRaggruppamento(std::function<int(int)> Tipo) { m_tipo = std::move(Tipo); }

    QString Etichetta(int campo) const;
    void SetEtichetta(int campo, const QString &etichetta);
    int Larghezza(int campo) const;
    void SetLarghezza(int campo, int larghezza);
    // The label, cut to the width when the field's name is longer than it.
    QString Titolo(int campo) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    // A failure of the engine is shown; the rows read so far stay.
    void fetchMore(const QModelIndex &parent) override;

private:
    struct Aspetto
    {
        QString Etichetta;
        int Larghezza = 0;
    };
    void RiprendiAspetto();

    TRispostaQuery &m_risposta;
    QWidget *m_vista;
    std::function<int(int)> m_tipo;
    std::vector<Aspetto> m_aspetto;
};

} // namespace melvorn::query
