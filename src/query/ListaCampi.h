#pragma once

#include "dbutil/MemTable.h"
#include "query/CostruttoreSql.h"

#include <QAbstractTableModel>

#include <vector>

namespace melvorn::query {

// The query window's field list TabIntTmp: an in-memory table of rows
// (Numero, Nome, Mostra, Condizione) kept in Numero order, and the model its
// grid shows. The user types only into Condizione. Rows are added only while
// the loading flag is set; rows of kinds 9, 3, 8, 7 and 4 are changed only
// while it is set. Either refusal is silent: the call answers false.
class TListaCampi final : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Colonna { ColNumero, ColNome, ColMostra, ColCondizione };
    static constexpr int LunghezzaNome = 40;
    static constexpr int LunghezzaCondizione = 1024;

    explicit TListaCampi(QObject *parent = nullptr);

    int Righe() const { return m_tabella.rowCount(); }
    RigaCampo Riga(int riga) const;
    std::vector<RigaCampo> TutteLeRighe() const;
    // The Numero a new row takes: the last row's + 1 (1 for an empty list).
    int ProssimoNumero() const;
    // Grows by one at every change of the rows: readers that keep something
    // worked out from the list know when to work it out again.
    quint64 Versione() const { return m_versione; }

    // The loading flag, set by the window around every routine that writes rows.
    bool InCaricamento() const { return m_caricamento; }
    class Caricamento
    {
    public:
        explicit Caricamento(TListaCampi &lista) : m_lista(lista), m_prima(lista.m_caricamento) { lista.m_caricamento = true; }
        ~Caricamento() { m_lista.m_caricamento = m_prima; }
        Caricamento(const Caricamento &) = delete;
        Caricamento &operator=(const Caricamento &) = delete;

    private:
        TListaCampi &m_lista;
        bool m_prima;
    };

    // The window's own writes (they may change any column).
    bool Appendi(const RigaCampo &riga);
    bool ScriviCondizione(int riga, const QString &condizione);
    bool ScriviMostra(int riga, int mostra);
    void Elimina(int riga);
    void Svuota();
    // Empties the list and appends the rows, in one change of the model.
    bool Sostituisci(const std::vector<RigaCampo> &righe);
    void OrdinaPerNumero();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The user's edit: Condizione only.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    bool Modificabile(int riga) const;
    bool Scrivi(int riga, Colonna colonna, const db::Value &valore);

    void AppendiRiga(const RigaCampo &riga);

    db::MemTable m_tabella;
    bool m_caricamento = false;
    quint64 m_versione = 0;
};

} // namespace melvorn::query
