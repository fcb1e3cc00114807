// Running sums and integer parts on a real database: the local tables they
// fill, read back, and the answer that shows them.
#include "dbutil/LocalTable.h"
#include "dbutil/OtherProgramLock.h"
#include "dbutil/Transaction.h"
#include "platform/MessageRecorder.h"
#include "query/ListaCampi.h"
#include "query/MotoreQuery.h"
#include "query/QueryFixture.h"
#include "query/RispostaQuery.h"
#include "support/SelectRows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace melvorn::test {
namespace {

using namespace query;
using messages::Kind;
using messages::RecordedMessage;

// The warning box expected from the query, titled "Attenzione".
RecordedMessage avviso(const QString &testo) { return {Kind::Warning, QStringLiteral("Attenzione"), testo}; }

class SommaProgTest : public DatabaseTest
{
protected:
    SommaProgTest()
    {
        tmp.exec(QStringLiteral(
            "CREATE TABLE MOV (ID Integer NOT NULL PRIMARY KEY, DATA Date, NUMERO Integer, IMPORTO Numeric(12,2), "
            "PREZZO Double precision, CAUSALE Varchar(20), DESCR Varchar(300), NOTE Blob sub_type text, QTA Bigint)"));
        // Rows inserted out of their DATA, NUMERO order, some amounts NULL.
        tmp.exec(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 40) DO BEGIN "
            "INSERT INTO MOV VALUES (:I, DATEADD(MOD(:I * 7, 10) DAY TO DATE '2024-01-01'), MOD(:I * 3, 4), "
            "IIF(MOD(:I, 9) = 0, NULL, (MOD(:I * 37, 1000) - 300) / 10.0), :I * 1.1 - 20, 'C' || MOD(:I, 3), "
            "IIF(MOD(:I, 10) = 0, LPAD('', 300, 'x'), 'descrizione ' || :I), 'nota ' || :I, "
            "CAST(:I AS BIGINT) * 1000000000); I = I + 1; END END"));
        tmp.exec(QStringLiteral("CREATE TABLE PREZZI (ID Integer NOT NULL PRIMARY KEY, PREZZO Double precision)"));
        tmp.exec({QStringLiteral("INSERT INTO PREZZI VALUES (1, 7.9)"), QStringLiteral("INSERT INTO PREZZI VALUES (2, -7.9)"),
                  QStringLiteral("INSERT INTO PREZZI VALUES (3, 0.5)"), QStringLiteral("INSERT INTO PREZZI VALUES (4, NULL)")});
    }

    // Runs the list on the table; the rows of the answer, cells joined by '|'.
    bool esegui(const std::vector<RigaCampo> &righe, const QString &tabella = QStringLiteral("MOV"))
    {
        {
            // The list is emptied and refilled inside the load block, so each run starts from only
            // the given rows.
            TListaCampi::Caricamento caricamento(lista);
            lista.Svuota();
            for (const RigaCampo &r : righe)
                EXPECT_TRUE(lista.Appendi(r));
        }
        // Runs the query on the given table. The answer lands in risposta, and the result is
        // whether the run succeeded.
        return motore.EseguiInterrogazione(0, lista, tabella, risposta, false);
    }
    QString cartella(const char *sotto) const { return QDir(lavoro.path()).filePath(QString::fromLatin1(sotto)); }

    // Members start in the order they are declared: motore needs lavoro's path, and risposta and
    // motore need tr. Reordering these lines would hand them objects not yet built.
    QTemporaryDir lavoro;
    db::Transaction tr{db(), db::kConcurrencyNowait};
    TListaCampi lista;
    TRispostaQuery risposta{db(), tr};
    TMotoreQuery motore{0, tr, lista, QStringLiteral("MOV"), 0, QStringLiteral("Ditta"), lavoro.path(), {}};
    messages::ScopedMessageRecorder recorder;
};

// Column c of every answer row.
QStringList colonna(TRispostaQuery &r, int c)
{
    QStringList out;
    for (int i = 0; i < r.RecordCount(); ++i)
        out << r.Valore(i, c).toString();
    return out;
}

// Whether column `somma` holds the running sum of column `campo` in the
// answer's order (NULL adding 0).
void verificaSomme(TRispostaQuery &r, int campo, int somma)
{
    double totale = 0;
    for (int i = 0; i < r.RecordCount(); ++i) {
        totale += r.Valore(i, campo).isNull() ? 0.0 : r.Valore(i, campo).toDouble();
        EXPECT_NEAR(r.Valore(i, somma).toDouble(), totale, 1e-6) << "row " << i;
    }
}

TEST_F(SommaProgTest, RunningSumsAsTheDatabaseAddsThem)
{
    // The order fields come after the summed field, as in SOMMAPROG(IMPORTO, DATA, NUMERO, ID).
    ASSERT_TRUE(esegui({{1, "ID", 1, ""},
                        {2, "DATA", 1, ""},
                        {3, "NUMERO", 1, ""},
                        {4, "IMPORTO", 1, "(CALC (SOMMAPROG(IMPORTO, DATA, NUMERO, ID)) AS PROG)"},
                        {5, "DESCR", 1, ""}}))
        << motore.UltimoErrore().toStdString();
    EXPECT_TRUE(recorder.messages().empty());
    ASSERT_TRUE(risposta.TabellaLocale());
    EXPECT_EQ(risposta.SQL(), (QStringList{"SELECT *", "FROM \"SUMPROG.DB\""}));
    QStringList nomi;
    for (int c = 0; c < risposta.FieldCount(); ++c)
        nomi << risposta.FieldName(c);
    EXPECT_EQ(nomi, (QStringList{"ID", "DATA", "NUMERO", "IMPORTO", "DESCR", "PROG"}));
    // The summed column keeps its decimal kind, and the running sum is a float.
    EXPECT_EQ(risposta.FieldKind(3), db::FieldKind::Bcd);
    EXPECT_EQ(risposta.FieldKind(5), db::FieldKind::Float);
    EXPECT_EQ(motore.Raggruppa, std::vector<int>(6, 0));

    // The database's own running sum over the same order.
    const QStringList attese = selectRows(
        db(),
        QStringLiteral("SELECT ID, SUM(COALESCE(IMPORTO, 0)) OVER (ORDER BY DATA, NUMERO, ID) FROM MOV "
                       "ORDER BY DATA, NUMERO, ID"),
        QStringLiteral("NULL"));
    ASSERT_EQ(risposta.RecordCount(), 40);
    QStringList lette;
    for (int i = 0; i < risposta.RecordCount(); ++i)
        lette << risposta.Valore(i, 0).toString() + QLatin1Char('|')
                + db::Value(db::Decimal{std::llround(risposta.Valore(i, 5).toDouble() * 100), 2}).toString();
    EXPECT_EQ(lette, attese);
    // Exactly the decimal sum, as the nearest double.
    EXPECT_EQ(risposta.Valore(39, 5).toDouble(), attese.last().section(QLatin1Char('|'), 1).toDouble());

    // The local table holds the same rows; a text over 255 characters became a memo, whole.
    db::LocalTable t(cartella("QUERY/RISPTMP/SUMPROG"), QStringLiteral("SUMPROG.DB"));
    t.open();
    EXPECT_EQ(t.fields(), (std::vector<db::LocalField>{{"ID", db::FieldKind::Integer, 0},
                                                       {"DATA", db::FieldKind::Date, 0},
                                                       {"NUMERO", db::FieldKind::Integer, 0},
                                                       {"IMPORTO", db::FieldKind::Bcd, 2},
                                                       {"DESCR", db::FieldKind::Memo, 10},
                                                       {"PROG", db::FieldKind::Float, 0}}));
    const auto righe = t.rows();
    ASSERT_EQ(righe.size(), 40u);
    for (int i = 0; i < 40; ++i)
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(righe[size_t(i)][size_t(c)], risposta.Valore(i, c)) << i << " " << c;
    int lunghi = 0;
    for (const auto &r : righe)
        lunghi += r[4] == db::Value(QString(300, QLatin1Char('x'))) ? 1 : 0;
    // The four rows with ID a multiple of 10 hold 300 x's, stored whole as a memo.
    EXPECT_EQ(lunghi, 4);
}

TEST_F(SommaProgTest, TwoSumsWithoutAsInTheAnswersOwnOrder)
{
    // Neither sum has an order, so they follow the answer's own order. The one without AS gets the
    // name XXXXXX.
    ASSERT_TRUE(esegui({{1, "ID", 1, ""},
                        {2, "IMPORTO", 1, "(CALC (SOMMAPROG(IMPORTO)) AS P1)"},
                        {3, "QTA", 1, "(CALC (SOMMAPROG(QTA)))"}}))
        << motore.UltimoErrore().toStdString();
    EXPECT_TRUE(recorder.messages().empty());
    ASSERT_EQ(risposta.FieldCount(), 5);
    EXPECT_EQ(risposta.FieldName(3), QStringLiteral("P1"));
    EXPECT_EQ(risposta.FieldName(4), QStringLiteral("XXXXXX"));
    EXPECT_EQ(colonna(risposta, 0), selectRows(db(), QStringLiteral("SELECT XX.ID FROM \"MOV\" XX"), {}));
    verificaSomme(risposta, 1, 3);
    verificaSomme(risposta, 2, 4);
    // QTA is ID times a billion, so its total is (1 + ... + 40) × 1e9 = 820 × 1e9, held exactly.
    EXPECT_EQ(risposta.Valore(39, 4).toDouble(), 820e9);
}

TEST_F(SommaProgTest, ABadSortListIsSaidAndTheSumsFollowTheAnswer)
{
    // MANCANTE isn't a field of MOV. The run still succeeds with a warning, and the sum follows
    // the answer's order.
    ASSERT_TRUE(esegui({{1, "ID", 1, ""}, {2, "IMPORTO", 1, "(CALC (SOMMAPROG(IMPORTO, DATA, MANCANTE)) AS P)"}}))
        << motore.UltimoErrore().toStdString();
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{
                  avviso(QStringLiteral("Errore impostazioni campi ordinamento! Verificare e correggere"))}));
    EXPECT_EQ(colonna(risposta, 0), selectRows(db(), QStringLiteral("SELECT XX.ID FROM \"MOV\" XX"), {}));
    verificaSomme(risposta, 1, 2);
}

TEST_F(SommaProgTest, IntegerPartsTowardZero)
{
    // The keyword is accepted in any case.
    ASSERT_TRUE(esegui({{1, "ID", 1, ""}, {2, "PREZZO", 1, "(Calc (InteroKvt(PREZZO)) as PARTE)"}},
                       QStringLiteral("PREZZI")))
        << motore.UltimoErrore().toStdString();
    EXPECT_EQ(risposta.SQL(), (QStringList{"SELECT *", "FROM \"INTERO.DB\""}));
    // Truncation toward zero: 7.9 gives 7, -7.9 gives -7 and 0.5 gives 0. A NULL stays NULL.
    EXPECT_EQ(RigheRisposta(risposta), (QStringList{"1|7,9|7", "2|-7,9|-7", "3|0,5|0", "4||"}));
    db::LocalTable t(cartella("QUERY/RISPTMP/INTERO"), QStringLiteral("INTERO.DB"));
    t.open();
    EXPECT_EQ(t.rows(), (std::vector<std::vector<db::Value>>{
                            {1, 7.9, 7.0}, {2, -7.9, -7.0}, {3, 0.5, 0.0}, {4, db::Value(), db::Value()}}));
}

TEST_F(SommaProgTest, IntegerPartsOfTheRunningSums)
{
    // Row 1 takes the integer part of P, the running sum that row 2 defines. The answer reads from
    // the integer-part table, while the sums table is still made.
    ASSERT_TRUE(esegui({{1, "ID", 1, "(CALC (INTEROKVT(P)) AS I)"},
                        {2, "PREZZO", 1, "(CALC (SOMMAPROG(PREZZO, PREZZO)) AS P)"}},
                       QStringLiteral("PREZZI")))
        << motore.UltimoErrore().toStdString();
    EXPECT_TRUE(recorder.messages().empty());
    EXPECT_EQ(risposta.SQL(), (QStringList{"SELECT *", "FROM \"INTERO.DB\""}));
    // In PREZZO order with the NULL first, P is 0, -7.9, -7.4, 0.5, and the integer parts are 0,
    // -7, -7, 0.
    EXPECT_EQ(RigheRisposta(risposta), (QStringList{"4||0|0", "2|-7,9|-7,9|-7", "3|0,5|-7,4|-7", "1|7,9|0,5|0"}));
    EXPECT_TRUE(QFileInfo::exists(cartella("QUERY/RISPTMP/SUMPROG/SUMPROG.DB")));
}

TEST_F(SommaProgTest, ATableHeldByAnotherProgramLeavesItForTheNextName)
{
    const std::vector<RigaCampo> righe = {{1, "ID", 1, ""}, {2, "IMPORTO", 1, "(CALC (SOMMAPROG(IMPORTO, ID)) AS P)"}};
    ASSERT_TRUE(esegui(righe));
    const QString occupata = cartella("QUERY/RISPTMP/SUMPROG/SUMPROG.DB");
    const QByteArray prima = [&] {
        QFile f(occupata);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // While another process holds SUMPROG.DB, the next run writes SUMPR01.DB and leaves the held
    // file's bytes as they were.
    LockInOtherProcess altro(occupata, false);
    ASSERT_TRUE(altro.locked());
    ASSERT_TRUE(esegui(righe)) << motore.UltimoErrore().toStdString();
    EXPECT_EQ(risposta.SQL(), (QStringList{"SELECT *", "FROM \"SUMPR01.DB\""}));
    EXPECT_EQ(risposta.RecordCount(), 40);
    db::LocalTable t(cartella("QUERY/RISPTMP/SUMPROG"), QStringLiteral("SUMPR01.DB"));
    t.open();
    EXPECT_EQ(t.rowCount(), 40);
    QFile f(occupata);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == prima);
}

TEST_F(SommaProgTest, BadInputIsSaidAndNothingIsMade)
{
    const struct
    {
        const char *nome;
        std::vector<RigaCampo> righe;
        QString messaggio;
    } casi[] = {
        {"unknown field to sum", {{1, "ID", 1, "(CALC (SOMMAPROG(IMPORTI)) AS P)"}}, "Campo 'IMPORTI' non trovato"},
        {"unknown field", {{1, "ID", 1, "(CALC (INTEROKVT(PREZZI)) AS P)"}}, "Campo 'PREZZI' non trovato"},
        {"no brackets",
         {{1, "IMPORTO", 1, "(CALC (SOMMAPROG IMPORTO) AS P)"}},
         "Manca il campo tra parentesi nell'espressione:\r\n(SOMMAPROG IMPORTO) AS P"},
        {"a text to sum", {{1, "CAUSALE", 1, "(CALC (SOMMAPROG(CAUSALE)) AS P)"}}, "Il campo 'CAUSALE' non è numerico"},
        {"name of an answer column",
         {{1, "DATA", 1, ""}, {2, "IMPORTO", 1, "(CALC (SOMMAPROG(IMPORTO)) AS data)"}},
         "Il campo 'data' è già presente nella risposta"},
        {"two without AS",
         {{1, "ID", 1, "(CALC (SOMMAPROG(ID)))"}, {2, "IMPORTO", 1, "(CALC (SOMMAPROG(IMPORTO)))"}},
         "Il campo 'XXXXXX' è già presente nella risposta"},
    };
    for (const auto &c : casi) {
        recorder.clear();
        EXPECT_FALSE(esegui(c.righe)) << c.nome;
        EXPECT_EQ(recorder.messages(), (std::vector<RecordedMessage>{avviso(c.messaggio)})) << c.nome;
        EXPECT_EQ(lista.TutteLeRighe(), c.righe) << c.nome;
        EXPECT_FALSE(risposta.Active()) << c.nome;
        EXPECT_FALSE(QDir(cartella("QUERY")).exists()) << c.nome;
    }
    // A statement the database refuses: the run's own message.
    recorder.clear();
    // The CALC is valid, but the database refuses the other condition. The message is the run's
    // own, and nothing is created either.
    EXPECT_FALSE(esegui({{1, "ID", 1, "(ID = )"}, {2, "IMPORTO", 1, "(CALC (SOMMAPROG(IMPORTO)) AS P)"}}));
    EXPECT_EQ(recorder.messages(), (std::vector<RecordedMessage>{avviso(MessaggioSintassi)}));
    EXPECT_FALSE(QDir(cartella("QUERY")).exists());
}

TEST_F(SommaProgTest, CopyingTheStatementRunsNothing)
{
    // Only builds the statement. The CALC columns aren't in it, and PREZZO, whose row has 0 where
    // the others have 1, doesn't appear.
    motore.SoloCostruzione = true;
    ASSERT_TRUE(esegui({{1, "ID", 1, ""}, {2, "IMPORTO", 1, "(CALC (SOMMAPROG(IMPORTO, ID)) AS P)"},
                        {3, "PREZZO", 0, "(CALC (INTEROKVT(PREZZO)) AS I)"}}));
    EXPECT_EQ(motore.Memo(), (QStringList{"SELECT", "XX.ID,", "XX.IMPORTO", "FROM ", "\"MOV\" XX "}));
    EXPECT_FALSE(risposta.Active());
    EXPECT_FALSE(QDir(cartella("QUERY")).exists());
    EXPECT_TRUE(recorder.messages().empty());
}

} // namespace
} // namespace melvorn::test
