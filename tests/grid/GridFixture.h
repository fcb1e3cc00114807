/*
 * Provides what every grid test shares: Finestra hosts a TKVTGrid on its own transaction and query
 * inside a shown widget, and free helpers read titles, cells and colours back out of the grid.
 * GridTest prepares the database, the host directory and the context objects that a window takes
 * its database from. A test builds windows through finestra() or aperta() only after SetUp, and
 * stages stored layouts with memorizza() before opening. After a close it reads what the grid
 * wrote through memorizzate(), larghezza() and scritture().
 */
#pragma once

// The grid tests' fixture: a feature window with one grid on one query,
// set up as every window does it, over a database with the ARTICOLI table,
// the grid's settings tables and the demo user.
#include "context/DataModuleMelvorn.h"
#include "context/TabXForm.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/Rows.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "grid/IBQuery.h"
#include "grid/KVTGrid.h"
#include "host/DemoData.h"
#include "platform/Colori.h"
#include "platform/MessageRecorder.h"
#include "support/TempDatabase.h"

#include <QBrush>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>

// Lets gtest print a QString that fails a comparison as quoted text rather than as raw bytes.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace melvorn::test {

// The statement a default window builds; tests compare query.SQL with it plus the ORDER BY lines
// the grid adds.
inline const QStringList kSqlArticoli{QStringLiteral("SELECT * FROM ARTICOLI")};

// A feature window with one grid on one query, set up as every window does it.
class Finestra
{
public:
    // Members are built in declaration order, not in this list's order: widget exists before the
    // grid is parented to it, and tr exists before query takes it.
    Finestra(TTabXForm &tabX, int situazione, const QString &tabella, QStringList sql)
        : m_sql(std::move(sql)), tr(tabX.IBDatabase1, db::kConcurrencyNowait), query(tabX.IBDatabase1, tr),
          griglia(new TKVTGrid(&widget))
    {
        griglia->setObjectName(QStringLiteral("KVTGrid"));
        (new QVBoxLayout(&widget))->addWidget(griglia);
        widget.resize(900, 400);
        // The statement is passed as a callback reading m_sql, so a later impostaSql is seen the
        // next time the grid asks for it.
        griglia->ImpostaGriglia(tabX, situazione, tabella, query, [this] { return m_sql; });
        widget.show();
    }
    // The destructor body runs before any member is destroyed, so this close still has the grid,
    // query and transaction alive; widget then deletes the grid with it.
    ~Finestra() { query.Close(); } // the window stores its layout when it closes

    // Close then Open on the same query, the pair the tests use to count layout writes and to see
    // how the statement is rebuilt.
    void riapri()
    {
        query.Close();
        query.Open();
    }
    // The statement the window builds from now on (another month, say).
    void impostaSql(QStringList sql) { m_sql = std::move(sql); }

private:
    QStringList m_sql;

public:
    QWidget widget;
    db::Transaction tr;
    TIBQuery query;
    TKVTGrid *griglia;
};

inline QString titolo(const TKVTGrid &g, int campo)
{
    return g.model()->headerData(campo, Qt::Horizontal, Qt::DisplayRole).toString();
}

// The titles in column order, a hidden column's between brackets.
inline QStringList titoli(const TKVTGrid &g)
{
    QStringList out;
    const QHeaderView *h = g.horizontalHeader();
    for (int i = 0; i < h->count(); ++i) {
        // Walks visual positions and maps each to its model column, so the list follows columns
        // the user has moved.
        const int c = h->logicalIndex(i);
        out << (g.isColumnHidden(c) ? QLatin1Char('[') + titolo(g, c) + QLatin1Char(']') : titolo(g, c));
    }
    return out;
}

// The cells of one column, by field name, for the rows read so far.
inline QStringList colonna(const TKVTGrid &g, const QString &campo)
{
    // The field's index in the query is taken as the model column, the same mapping campo() uses.
    const int c = g.SorgenteDati()->FieldIndex(campo);
    QStringList out;
    for (int r = 0; r < g.model()->rowCount(); ++r)
        out << g.model()->index(r, c).data().toString();
    return out;
}

inline int campo(const TKVTGrid &g, const QString &nome) { return g.SorgenteDati()->FieldIndex(nome); }

// An empty result means the role gave nothing convertible to a brush, which tests use to tell no
// colour apart from a colour.
inline std::optional<QColor> sfondo(const QVariant &v)
{
    if (!v.canConvert<QBrush>())
        return std::nullopt;
    return v.value<QBrush>().color();
}

// Turns a stored colour number into a QColor through the colour conversion of the platform layer,
// with a default palette for values that name palette colours.
inline QColor rgb(std::uint32_t valore) { return colori::toQColor(valore, QPalette()); }

// One stored layout row; NULL where a value is empty.
struct Riga
{
    // The fields follow memorizza's parameters in order, so tests fill a row positionally; an
    // empty optional is stored as NULL.
    int situazione;
    QString campo;
    std::optional<double> larghezza;
    std::optional<int> posizione;
    std::optional<QString> titolo;
    std::optional<int> ordinamento;
    std::optional<int> visibile;
    std::optional<int> colore;
    QString origine;
};

template <typename T>
inline db::Value valore(const std::optional<T> &v)
{
    return v ? db::Value(*v) : db::Value();
}

class GridTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        // The users database below is created under this directory, and TearDown unsets the
        // variable.
        qputenv("MELVORN_HOST_DIR", QFile::encodeName(m_host.path()));
        tmp.exec({QStringLiteral("CREATE TABLE ARTICOLI (ID Integer NOT NULL, CODICE Varchar(10), "
                                 "DESCRIZIONE Varchar(40), PREZZO Double precision, CONSTRAINT ARTICOLI_PK PRIMARY KEY (ID))"),
                  // Stored out of key order, so that only an ORDER BY gives 1, 2, 3.
                  QStringLiteral("INSERT INTO ARTICOLI VALUES (3, 'C03', 'Dado', 0.75)"),
                  QStringLiteral("INSERT INTO ARTICOLI VALUES (1, 'A01', 'Vite', 1234.5)"),
                  QStringLiteral("INSERT INTO ARTICOLI VALUES (2, 'B02', 'Bullone', 1.5)")});
        TKVTGrid::CreaTabelle(db());
        // Every row written to STOASP1 counts one.
        tmp.exec({QStringLiteral("CREATE GENERATOR SCRITTURE"),
                  QStringLiteral("CREATE TRIGGER STOASP1_SCRITTURE FOR STOASP1 AFTER INSERT OR UPDATE OR DELETE AS "
                                 "DECLARE X BIGINT; BEGIN X = GEN_ID(SCRITTURE, 1); END")});
        demo::createUsersDatabase(m_host.path() + QStringLiteral("/user/user.fdb"), tmp.path(),
                                  m_host.path() + QStringLiteral("/bin"), m_host.path() + QStringLiteral("/tmp"));
        tabX = std::make_unique<TTabXForm>();
        tabX->SetUserPerNum(demo::kDemoUser);
        dataModule = std::make_unique<TDataModuleMelvorn>(nullptr, *tabX);
    }
    void TearDown() override { qunsetenv("MELVORN_HOST_DIR"); }

    // Returns the window with its query still closed, so a test can set display formats before the
    // first open.
    std::unique_ptr<Finestra> finestra(int situazione = 0, const QStringList &sql = kSqlArticoli,
                                       const QString &tabella = QStringLiteral("ARTICOLI"))
    {
        return std::make_unique<Finestra>(*tabX, situazione, tabella, sql);
    }
    std::unique_ptr<Finestra> aperta(int situazione = 0, const QStringList &sql = kSqlArticoli,
                                     const QString &tabella = QStringLiteral("ARTICOLI"))
    {
        auto f = finestra(situazione, sql, tabella);
        f->query.Open();
        return f;
    }

    // LARGHEZZA of a field's stored row.
    std::string larghezza(const char *nome)
    {
        // Matches on field name alone, across situations and users, so it suits tests that hold a
        // single stored layout.
        return rows(db(), QStringLiteral("SELECT LARGHEZZA FROM STOASP1 WHERE NOMECAMPO = '%1'").arg(QLatin1String(nome)))
            .at(0);
    }
    std::int64_t scritture() { return db::LeggiGeneratore(QStringLiteral("SCRITTURE"), db(), 0); }
    Rows memorizzate()
    {
        return rows(db(), QStringLiteral("SELECT CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, NOMECAMPO, LARGHEZZA, "
                                         "POSIZIONE, NOMECOLONNA, ORDINAMENTO, VISIBILE, COLORECOLONNA, ORIGINE "
                                         "FROM STOASP1 ORDER BY CODICESITUAZIONE, POSIZIONE, NOMECAMPO"));
    }
    void memorizza(const std::vector<Riga> &righe)
    {
        // All rows go in one transaction committed after the loop; project 534 and user 1 are
        // fixed, the values the first-open test expects of the grid.
        db::Transaction t(db());
        db::TransactionGuard guard(t);
        db::Statement st(t, QStringLiteral(
            "INSERT INTO STOASP1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, NOMECAMPO, LARGHEZZA, POSIZIONE, "
            "NOMECOLONNA, ORDINAMENTO, VISIBILE, COLORECOLONNA, ORIGINE) VALUES (534, :SIT, 1, :CAMPO, :LARGH, :POS, "
            ":TITOLO, :ORD, :VIS, :COL, :ORIG)"));
        for (const Riga &r : righe) {
            st.param(QStringLiteral("SIT")) = r.situazione;
            st.param(QStringLiteral("CAMPO")) = r.campo;
            st.param(QStringLiteral("LARGH")) = valore(r.larghezza);
            st.param(QStringLiteral("POS")) = valore(r.posizione);
            st.param(QStringLiteral("TITOLO")) = valore(r.titolo);
            st.param(QStringLiteral("ORD")) = valore(r.ordinamento);
            st.param(QStringLiteral("VIS")) = valore(r.visibile);
            st.param(QStringLiteral("COL")) = valore(r.colore);
            st.param(QStringLiteral("ORIG")) = r.origine;
            st.execute();
        }
        guard.commit();
    }
    // NUMERI: IDs 1..1000, named "N<id>".
    void riempiNumeri()
    {
        // Inserted from 1000 down to 1, so, as with ARTICOLI, ascending IDs come only from an
        // ORDER BY.
        tmp.exec({QStringLiteral("CREATE TABLE NUMERI (ID Integer NOT NULL PRIMARY KEY, NOME Varchar(20))"),
                  QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1000; BEGIN WHILE (I > 0) DO BEGIN "
                                 "INSERT INTO NUMERI VALUES (:I, 'N' || :I); I = I - 1; END END")});
    }

    // Captures the messages the grid would show, so tests compare the exact list or expect it to
    // be empty.
    messages::ScopedMessageRecorder recorder;
    std::unique_ptr<TTabXForm> tabX;
    std::unique_ptr<TDataModuleMelvorn> dataModule;

private:
    QTemporaryDir m_host;
};

} // namespace melvorn::test
