// Every place where a text typed by a user (or handed over by the calling
// program) reaches a statement, walked with hostile values on a real engine:
// the value is taken for what it is (a literal that matches only itself, a
// name that names only itself, a parameter) and no table changes.
//
// The label window's typed table and the search library's request names
// have their own walks with the window and the library (test_labels,
// test_siblings); the README's security note lists every place.

#include "ContextFixture.h"
#include "context/TabXForm.h"
#include "dbutil/Database.h"
#include "dbutil/DbError.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "grid/KVTGrid.h"
#include "grid/RicercaGriglia.h"
#include "labels/LabelsError.h"
#include "labels/ZemGenQr.h"
#include "query/CalcSommaForm.h"
#include "query/CostruttoreSql.h"
#include "query/ModificaLista.h"
#include "query/MotoreQuery.h"
#include "support/SelectRows.h"
#include "support/TempDatabase.h"

#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace melvorn::test {
namespace {

// Each ends a literal or a quoted name if it is put in unquoted, and then
// changes what the statement does. None holds "%" or "_", which a LIKE
// reads as patterns by design; all fit a name of 31 bytes.
const char *const kOstili[] = {
    "' OR '1'='1",
    "x'); DELETE FROM BERSAGLIO; --",
    "' UNION SELECT 2 FROM BERSAGLIO",
    ":CODICE' OR ''='",
    "CLIENTI\" --",
    "\" OR \"\"=\"",
    "a/*'*/b\r\n'--",
    "\\'; DROP TABLE BERSAGLIO",
    // Slashes between apostrophes: a date rewriting that does not know where
    // literals begin and end would take them for a date.
    "x'/12/2024' OR '1'='1",
    "'/1/'",
    "a'b/c'd",
};

class SecurityTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        tmp.exec({QStringLiteral("CREATE TABLE CLIENTI (CODICE INTEGER NOT NULL, NOME VARCHAR(80),"
                                 " NOTE BLOB SUB_TYPE TEXT)"),
                  QStringLiteral("CREATE TABLE BERSAGLIO (X INTEGER)"),
                  QStringLiteral("INSERT INTO BERSAGLIO VALUES (42)"),
                  QStringLiteral("INSERT INTO CLIENTI VALUES (1, 'Rossi', 'nota')"),
                  QStringLiteral("INSERT INTO CLIENTI VALUES (2, 'Dell''Orto', NULL)")});
        TKVTGrid::CreaTabelle(db());
    }

    // The hostile value as a customer's name (100), and as the grid's search
    // stores it, apostrophes turned into "´" (101): each place must find
    // exactly the row that holds what it looks for.
    void aggiungiClienti(const QString &v)
    {
        db::Transaction tr(db());
        db::TransactionGuard guard(tr);
        db::Statement st(tr, QStringLiteral("DELETE FROM CLIENTI WHERE CODICE >= 100"));
        st.execute();
        db::Statement ins(tr, QStringLiteral("INSERT INTO CLIENTI (CODICE, NOME, NOTE) VALUES (:C, :N, :N)"));
        for (const auto &[codice, nome] : {std::pair{100, v}, std::pair{101, grid::ValoreRicerca(v)}}) {
            ins.param(QStringLiteral("C")) = codice;
            ins.param(QStringLiteral("N")) = nome;
            ins.execute();
        }
        guard.commit();
    }

    // Every user table's rows, and the tables there are.
    QStringList stato()
    {
        QStringList out = selectRows(db(),
                                     QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS"
                                                    " WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 1"),
                                     QStringLiteral("NULL"));
        for (const char *t : {"CLIENTI", "BERSAGLIO", "TABX"})
            out << selectRows(db(), QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(t)),
                              QStringLiteral("NULL"));
        return out;
    }

    // The codes of the customers a condition selects; the query window
    // calls the table XX.
    QStringList codici(const QString &condizione, const QString &alias = {})
    {
        return selectRows(db(),
                          QStringLiteral("SELECT CODICE FROM CLIENTI ") + alias + QLatin1Char(' ') + condizione
                              + QStringLiteral(" ORDER BY 1"),
                          QStringLiteral("NULL"));
    }
    // The codes of the customers whose name passes the test, among 1, 2, 100, 101.
    QStringList attesi(const QString &v, const std::function<bool(const QString &nome)> &prende)
    {
        QStringList out;
        const std::pair<int, QString> righe[] = {{1, QStringLiteral("Rossi")},
                                                 {2, QStringLiteral("Dell'Orto")},
                                                 {100, v},
                                                 {101, grid::ValoreRicerca(v)}};
        for (const auto &[codice, nome] : righe)
            if (prende(nome))
                out << QString::number(codice);
        return out;
    }
};

TEST_F(SecurityTest, OurQuotingRoutinesGiveTheValueBackFromTheEngine)
{
    for (const char *o : kOstili) {
        const QString v = QString::fromUtf8(o);
        SCOPED_TRACE(o);
        const QStringList letto = selectRows(
            db(), QStringLiteral("SELECT ") + db::TestoSQL(v) + QStringLiteral(" AS ") + db::NomeSQL(v)
                      + QStringLiteral(" FROM RDB$DATABASE"),
            QStringLiteral("NULL"));
        EXPECT_EQ(letto, QStringList{v});
        db::Transaction tr(db());
        db::TransactionGuard guard(tr);
        db::Statement st(tr, QStringLiteral("SELECT 1 AS ") + db::NomeSQL(v) + QStringLiteral(" FROM RDB$DATABASE"));
        st.prepare();
        ASSERT_EQ(st.columns().size(), 1u);
        EXPECT_EQ(st.columns()[0].alias, v);
        // A ":NAME" inside a literal or a quoted name is no parameter.
        EXPECT_EQ(st.paramCount(), 0);
    }
}

// The grid's search dialog: the text typed, in each of its three ways, and
// the search on every field.
TEST_F(SecurityTest, GridSearchTakesTheTypedTextAsALiteral)
{
    for (const char *o : kOstili) {
        const QString v = QString::fromUtf8(o);
        SCOPED_TRACE(o);
        aggiungiClienti(v);
        const QStringList prima = stato();
        const QString cercato = grid::ValoreRicerca(v);

        grid::ParametriRicerca p;
        p.Espressione = QStringLiteral("NOME");
        p.Testo = v;
        p.TipoRicerca = 1;
        EXPECT_EQ(codici(*grid::RigaCondizione(QStringLiteral("WHERE"), p)),
                  attesi(v, [&](const QString &n) { return n.contains(cercato); }));
        p.TipoRicerca = 2;
        EXPECT_EQ(codici(*grid::RigaCondizione(QStringLiteral("WHERE"), p)),
                  attesi(v, [&](const QString &n) { return n.startsWith(cercato); }));
        p.TipoRicerca = 0;
        p.Upper = true;
        const QString condizione = *grid::RigaCondizione(QStringLiteral("WHERE"), p);
        EXPECT_EQ(condizione, QStringLiteral("WHERE(UPPER(NOME) >= ") + db::TestoSQL(cercato.toUpper()) + QLatin1Char(')'));
        EXPECT_NO_THROW(codici(condizione));

        const QStringList generica = grid::RigheRicercaGenerica({QStringLiteral("SELECT * FROM CLIENTI")},
                                                                {{QStringLiteral("CLIENTI.NOME"), true}}, v);
        EXPECT_EQ(codici(generica.join(QLatin1Char('\n'))),
                  attesi(v, [&](const QString &n) { return n.toUpper().contains(cercato.toUpper()); }));
        EXPECT_EQ(stato(), prima);
    }
}

// The query window: a contains-match typed in a condition (text and memo),
// the value of F10 and the range of F6 on a text field, each built into the
// statement as the engine runs it: in WHERE, and in the ON of a join that
// takes its conditions first.
TEST_F(SecurityTest, QueryValuesAreLiterals)
{
    const query::TCostruttoreSql costruttore(QStringLiteral("CLIENTI"), [](const QString &nome) {
        return nome.endsWith(QLatin1String("NOTE")) ? query::InfoCampo{query::tipo::Memo, 0}
                                                     : query::InfoCampo{query::tipo::Stringa, 80};
    });
    const auto esegui = [&](const std::vector<query::RigaCampo> &righe) {
        QStringList codici = selectRows(db(), costruttore.Costruisci(righe).Righe.join(QLatin1Char('\n')) + QStringLiteral("\nORDER BY 1"),
                                        QStringLiteral("NULL"));
        codici.removeAll(QStringLiteral("NULL"));
        return codici;
    };
    // The codes of the customers the condition on the field selects; the
    // join of the table with itself must join the same ones.
    const auto trovati = [&](const QString &campo, const std::function<QString(const QString &nome)> &condizione) {
        const QStringList where = esegui({{1, QStringLiteral("CODICE"), 1, {}}, {2, campo, 0, condizione(campo)}});
        const QString a = QStringLiteral("A.") + campo;
        const QStringList on = esegui({{1, QStringLiteral("CODICE"), 0, {}},
                                       {2, QStringLiteral("CLIENTI = A"), query::mostra::TestataLeft, QStringLiteral("P")},
                                       {3, QStringLiteral("A.CODICE"), query::mostra::Collegamento, QStringLiteral("CODICE")},
                                       {4, QStringLiteral("A.CODICE"), 1, {}},
                                       {5, a, 0, condizione(a)}});
        EXPECT_EQ(on, where) << campo.toStdString() << " in ON";
        return where;
    };
    for (const char *o : kOstili) {
        const QString v = QString::fromUtf8(o);
        SCOPED_TRACE(o);
        aggiungiClienti(v);
        const QStringList prima = stato();
        const QStringList uguali = attesi(v, [&](const QString &n) { return n == v; });
        const QStringList contengono = attesi(v, [&](const QString &n) { return n.toUpper().contains(v.toUpper()); });

        const auto digitato = [&](const QString &) { return v; };
        EXPECT_EQ(trovati(QStringLiteral("NOME"), digitato), contengono);
        EXPECT_EQ(trovati(QStringLiteral("NOTE"), digitato), contengono);
        EXPECT_EQ(trovati(QStringLiteral("NOME"),
                          [&](const QString &n) { return query::CondizioneValore(n, query::tipo::Stringa, v); }),
                  uguali);
        query::ValoriRange range;
        range.DaValore = v;
        range.AValore = v;
        EXPECT_EQ(trovati(QStringLiteral("NOME"),
                          [&](const QString &n) { return *query::CondizioneRange(n, query::tipo::Stringa, range); }),
                  uguali);
        EXPECT_EQ(stato(), prima);
    }
}

// The query window's table, as the calling program names it: the name
// opens that table or none, in the field list, the built statement and the
// sum dialog alike.
TEST_F(SecurityTest, QueryTableNamesNameOnlyThemselves)
{
    tmp.exec(QStringLiteral("CREATE TABLE \"A\"\"B\" (IMPORTO INTEGER)"));
    const QStringList prima = stato();
    {
        db::Transaction tr(db());
        db::TransactionGuard guard(tr); // rolled back
        for (const char *o : kOstili) {
            const QString v = QString::fromUtf8(o);
            SCOPED_TRACE(o);
            EXPECT_THROW(query::ApriTabella(tr, v), db::DbError);
            EXPECT_THROW(query::CampiTabella(tr, v), db::DbError);
            const query::TCostruttoreSql costruttore(v, [](const QString &) { return query::InfoCampo{}; });
            const QStringList righe = costruttore.Costruisci({{1, QStringLiteral("CODICE"), 1, {}}}).Righe;
            EXPECT_EQ(righe, (QStringList{QStringLiteral("SELECT"), QStringLiteral("XX.CODICE"), QStringLiteral("FROM "),
                                          db::NomeSQL(v) + QStringLiteral(" XX ")}));
            db::Statement costruito(tr, righe);
            EXPECT_THROW(costruito.prepare(), db::DbError);
            EXPECT_THROW(query::TCalcSommaForm(nullptr, v, tr), db::DbError);
        }
        // A name with a double quote in it is still the table's own.
        const QString ab = QStringLiteral("A\"B");
        EXPECT_EQ(query::CampiTabella(tr, ab), QStringList{QStringLiteral("IMPORTO")});
        query::TCalcSommaForm somma(nullptr, ab, tr);
        db::Statement costruito(tr, query::TCostruttoreSql(ab, [](const QString &) { return query::InfoCampo{}; })
                                        .Costruisci({{1, QStringLiteral("IMPORTO"), 1, {}}})
                                        .Righe);
        EXPECT_NO_THROW(costruito.prepare());
    }
    EXPECT_EQ(stato(), prima);
}

// The QR window's prefix is typed into file names and codes: one that
// would name a file beside the chosen folder, carry a control character into
// a name and a code, or be stored as another code than the image holds is
// refused before any file is made; an ordinary one names only the images of
// the folder.
TEST(SecurityQr, APrefixNamesOnlyImagesOfTheChosenFolder)
{
    QTemporaryDir base;
    const QString cartella = base.filePath(QStringLiteral("Immagini"));
    ASSERT_TRUE(QDir().mkdir(cartella));
    auto file = [&] {
        QStringList out;
        QDirIterator it(base.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(base.path()).relativeFilePath(it.next());
        out.sort();
        return out;
    };
    const QString separatori = QStringLiteral("Il campo \"Prefisso\" non pu\u00f2 contenere \"/\", \"\\\" n\u00e9 "
                                              "caratteri di controllo");
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    auto fuori = [](const QString &c) {
        return QStringLiteral("Il campo \"Prefisso\" contiene caratteri che il database non pu\u00f2 memorizzare: ") + c;
    };
    const struct
    {
        QString prefisso, atteso;
    } casi[] = {
        {QStringLiteral("../ESC"), separatori},
        {QStringLiteral("..\\ESC"), separatori},
        {base.path() + QStringLiteral("/ESC"), separatori},
        {QStringLiteral("A\tB"), separatori},
        {QStringLiteral("A\r\n"), separatori},
        {QString(QChar(0)) + QStringLiteral("A"), separatori},
        {QStringLiteral("A\x7f"), separatori},
        {QStringLiteral("A\x1f"), separatori},
        {QStringLiteral("\u0416\u20ac"), fuori(QStringLiteral("\u0416"))},
        {emoji + QStringLiteral("-"), fuori(emoji)},
        {QStringLiteral(".. \u20ac\u00e8\u0081"), QString()},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.prefisso.toStdString());
        labels::TZemGenQr qr;
        qr.NumeroFine = 2;
        qr.Prefisso = c.prefisso;
        qr.Cartella = cartella;
        qr.Scala = 1;
        QString esito;
        try {
            qr.Verifica();
            qr.Genera(nullptr, {});
        } catch (const labels::LabelsError &e) {
            esito = e.message();
        }
        EXPECT_EQ(esito, c.atteso);
        QStringList attesi;
        if (c.atteso.isEmpty())
            for (const char *n : {"1", "2"})
                attesi << QStringLiteral("Immagini/") + c.prefisso + QLatin1String(n) + QStringLiteral(".jpg");
        EXPECT_EQ(file(), attesi);
    }
}

// Settings names and texts (TABX) go as parameters; the text's apostrophe
// is stored as "´", as the other programs reading the table expect.
class SecurityTabX : public HostFolderTest
{
protected:
    void SetUp() override
    {
        createUsersDatabase();
        TKVTGrid::CreaTabelle(main.db());
    }
    TempDatabase main;
};

TEST_F(SecurityTabX, SettingsAreParameters)
{
    TTabXForm tabX;
    tabX.SetUserPerNum(3);
    tabX.IBDatabase1.attach(main.path(), kUser, kPassword);
    const QString tutto = QStringLiteral("SELECT * FROM TABX ORDER BY 1");
    const QStringList prima = selectRows(main.db(), tutto, QStringLiteral("NULL"));
    int n = 0;
    for (const char *o : kOstili) {
        const QString v = QString::fromUtf8(o);
        SCOPED_TRACE(o);
        ASSERT_TRUE(tabX.SettaValoreTabX(v, v, true));
        EXPECT_EQ(tabX.ValoreTabX(v, true), QString(v).replace(QLatin1Char('\''), QChar(0x00B4)));
        ++n;
    }
    const QStringList dopo = selectRows(main.db(), tutto, QStringLiteral("NULL"));
    EXPECT_EQ(dopo.size(), prima.size() + n);
    for (const QString &riga : prima)
        EXPECT_TRUE(dopo.contains(riga)) << riga.toStdString();
    EXPECT_TRUE(messages().empty());
}

} // namespace
} // namespace melvorn::test
