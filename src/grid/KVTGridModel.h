#pragma once

#include <QAbstractTableModel>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace melvorn {

class TIBQuery;

// The rows of a grid's query as a table model: one column per field in
// statement order (the grid orders them on screen), rows read in pages as
// the view scrolls. Keeps per field the title, the column colour and the
// title colour, which every opening resets.
class TKVTGridModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    // vista: the widget whose palette draws system colours.
    explicit TKVTGridModel(QWidget *vista);

    void SetQuery(TIBQuery *query);
    TIBQuery *Query() const { return m_query.data(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    // A failure of the engine is shown; the rows read so far stay.
    void fetchMore(const QModelIndex &parent) override;

    // The grid's own colour: a column of this colour is drawn as the grid.
    void SetColoreGriglia(std::uint32_t colore) { m_coloreGriglia = colore; }

    QString Titolo(int campo) const;
    void SetTitolo(int campo, const QString &titolo);
    std::uint32_t Colore(int campo) const;
    void SetColore(int campo, std::uint32_t colore);
    std::optional<std::uint32_t> ColoreTitolo(int campo) const;
    void SetColoreTitolo(int campo, std::optional<std::uint32_t> colore);

    // Whole-row colours: the background of every cell of a row for which
    // the function gives one, over any column colour, with black text.
    // RuoloColoreRiga tells the grid such a cell, which keeps its colour
    // also when selected.
    using ColoreRiga = std::function<std::optional<std::uint32_t>(const TIBQuery &query, int riga)>;
    static constexpr int RuoloColoreRiga = Qt::UserRole + 1;
    void SetColoreRiga(ColoreRiga colore);

private:
    void Riazzera();
    bool Valido(int campo) const { return campo >= 0 && size_t(campo) < m_titoli.size(); }
    std::optional<std::uint32_t> ColoreDellaRiga(int riga) const;

    QWidget *m_vista;
    QPointer<TIBQuery> m_query;
    std::uint32_t m_coloreGriglia = 0;
    std::vector<std::optional<QString>> m_titoli;
    std::vector<std::uint32_t> m_colori;
    std::vector<std::optional<std::uint32_t>> m_coloriTitoli;
    int m_rigaCorrente = -1;
    ColoreRiga m_coloreRiga;
};

} // namespace melvorn
