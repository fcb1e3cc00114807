#pragma once

#include "dbutil/Statement.h"
#include "dbutil/Value.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace melvorn {

class TKVTGrid;

namespace db {
class Database;
class Transaction;
} // namespace db

// The dataset of a grid: a select run in the window's transaction, opened
// and closed as a whole. Open reads only the first page of rows; further
// rows come in pages as the grid asks for them (or all at once). The
// window's handlers run around open and close; the work of the grid bound
// to the query runs after the window's own BeforeOpen and AfterOpen.
// Open throws db::DbError when the statement fails, leaving the query closed.
class TIBQuery final : public QObject
{
    Q_OBJECT
public:
    using Gestore = std::function<void(TIBQuery &)>;

    static constexpr int RighePerPagina = 256;

    TIBQuery(db::Database &Database, db::Transaction &Transaction, QObject *parent = nullptr);
    ~TIBQuery() override; // closes without running the handlers

    db::Database &Database() const { return *m_db; }
    db::Transaction &Transaction() const { return *m_tr; }

    // The statement text, one piece per line; used at the next Open.
    QStringList SQL;

    Gestore BeforeOpen;
    Gestore AfterOpen;
    Gestore BeforeClose; // runs only while the query is open
    Gestore AfterClose;
    Gestore AfterScroll; // the current row changed

    void Open();
    void Close();
    bool Active() const { return m_attiva; }

    // Fields of the open answer, in statement order.
    int FieldCount() const { return int(m_campi.size()); }
    const db::ColumnInfo &Field(int campo) const { return m_campi.at(size_t(campo)); }
    QString FieldName(int campo) const;
    int FieldIndex(const QString &nome) const; // without regard to case; -1 when absent

    // The display format of a field (",0.00" for numbers, "dd/MM/yyyy" for
    // dates, the system's format tokens); kept by name across openings.
    // An empty format shows the value's plain display text.
    void SetDisplayFormat(const QString &campo, const QString &formato);
    QString DisplayFormat(const QString &campo) const;

    // Rows read so far, and whether the answer has no more.
    int RecordCount() const { return m_righe; }
    bool TuttoLetto() const { return !m_attiva || m_fine; }
    // Reads up to massimo further rows; returns how many came. A failure of
    // the engine ends the reading: the rows read so far stay, the error
    // passes to the caller.
    int CaricaRighe(int massimo);
    void CaricaTutto();

    const db::Value &Valore(int riga, int campo) const;
    // The value as the grid shows it, with the field's display format.
    QString TestoCampo(int riga, int campo) const;

    // The current row, -1 when there is none.
    int RecNo() const { return m_riga; }
    void SetRecNo(int riga);
    // A field of the current row; throws std::out_of_range when the field
    // or the row is missing.
    const db::Value &FieldByName(const QString &nome) const;
    // Makes the first row whose field equals the value the current one,
    // reading further pages until it comes or the answer ends; false when
    // no row has it (the current row stays). A failure of the engine passes
    // to the caller.
    bool Locate(const QString &campo, const db::Value &valore);

signals:
    // Fields and rows are about to change as a whole (open, close), and have.
    void StrutturaInCambio();
    void StrutturaCambiata();
    // Rows prima..ultima are about to be added at the end, and have been.
    void RigheInArrivo(int prima, int ultima);
    void RigheArrivate();
    void RigaCorrenteCambiata(int riga);
    // The field shows differently (its display format changed).
    void CampoCambiato(int campo);

private:
    friend class TKVTGrid;
    void SetGriglia(TKVTGrid *griglia);
    void Svuota();

    db::Database *m_db;
    db::Transaction *m_tr;
    QPointer<TKVTGrid> m_griglia;
    std::unique_ptr<db::Statement> m_cursore;
    std::vector<db::ColumnInfo> m_campi;
    std::vector<QString> m_formatiCampi; // by field index, for the open answer
    QHash<QString, QString> m_formati;   // by upper-case field name
    // Rows in pages of RighePerPagina rows, each page one run of values.
    std::vector<std::vector<db::Value>> m_pagine;
    int m_righe = 0;
    int m_riga = -1;
    bool m_attiva = false;
    bool m_fine = true;
};

} // namespace melvorn
