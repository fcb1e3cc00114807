// Copies of a query answer into a new table of its database ("IB") and into
// a local table ("Paradox"), on a real database.
#include "TestoFixture.h"

#include "dbutil/LocalTable.h"
#include "dbutil/MemTable.h"
#include "output/CopiaTabella.h"
#include "support/SelectRows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest show QString values in failure output as quoted text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace melvorn::test {
namespace {

using messages::Kind;
using messages::RecordedMessage;

// The error text expected whenever a copy into the database fails partway.
const QString kErrore = QStringLiteral("E' avvenuto un errore durante l'esportazione");

class CopiaTabellaTest : public TestoFixture
{
protected:
    // ARTICOLI has a full row, a row with nulls and a row with only ID. CLIENTI is an existing
    // name that may not be overwritten, and TMPX is one that starts with "TMP". The fixture's
    // transaction is started only after the answer is built, so the first test can check that a
    // copy leaves it active.
    CopiaTabellaTest()
    {
        tmp.exec({QStringLiteral("CREATE TABLE ARTICOLI (ID INTEGER NOT NULL, NOME VARCHAR(12), NOTE BLOB SUB_TYPE TEXT, "
                                 "IMPORTO NUMERIC(12,2), MOMENTO TIMESTAMP)"),
                  QStringLiteral("INSERT INTO ARTICOLI VALUES (1, 'Caffè', 'nota', 12.5, '2024-03-05 08:30:15')"),
                  QStringLiteral("INSERT INTO ARTICOLI VALUES (2, 'Tè', NULL, -3, NULL)"),
                  QStringLiteral("INSERT INTO ARTICOLI (ID) VALUES (3)"),
                  QStringLiteral("CREATE TABLE CLIENTI (ID INTEGER)"), QStringLiteral("INSERT INTO CLIENTI VALUES (7)"),
                  QStringLiteral("CREATE TABLE TMPX (ID INTEGER)"), QStringLiteral("INSERT INTO TMPX VALUES (7)")});
        sorgente = risposta(QStringLiteral("SELECT ID, NOME, NOTE, IMPORTO, MOMENTO FROM ARTICOLI ORDER BY ID"), {})
                       .Sorgente;
        tr->start();
    }

    // Returns one entry per column in position order, as name|type|subtype|length|scale read from
    // the system tables, with "-" for a null.
    QStringList colonne(const QString &tabella)
    {
        return selectRows(db(),
                          QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, "
                                         "F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_SCALE FROM RDB$RELATION_FIELDS RF "
                                         "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                                         "WHERE RF.RDB$RELATION_NAME = '%1' ORDER BY RF.RDB$FIELD_POSITION")
                              .arg(tabella),
                          QStringLiteral("-"));
    }
    // Lists the user tables (system flag 0) in name order, used to show that a refused or failed
    // copy creates or drops none.
    QStringList tabelle()
    {
        return selectRows(db(),
                          QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
                                         "ORDER BY 1"),
                          QStringLiteral("-"));
    }

    // The warning form of a recorded message, as the copy shows for refused names.
    static RecordedMessage avviso(const QString &testo) { return {Kind::Warning, QStringLiteral("Attenzione"), testo}; }

    output::SorgenteRisposta sorgente;
};

// Expected rows joined by "|" with "-" for null: IMPORTO keeps two decimals from NUMERIC(12,2), so
// 12.5 reads 12.50 and -3 reads -3.00, and timestamps gain milliseconds.
const QStringList kRighe = {QStringLiteral("1|Caffè|nota|12.50|2024-03-05 08:30:15.000"), QStringLiteral("2|Tè|-|-3.00|-"),
                            QStringLiteral("3|-|-|-|-")};

TEST_F(CopiaTabellaTest, IbCreatesTheTableWithTheAnswersColumnsAndRows)
{
    // The name is passed as "copia_1", and the table is then read back as COPIA_1.
    ASSERT_TRUE(output::CreaCopiaTabellaExportFDB(sorgente, QStringLiteral("copia_1")));
    EXPECT_EQ(colonne(QStringLiteral("COPIA_1")),
              (QStringList{QStringLiteral("ID|8|0|-|0"), QStringLiteral("NOME|37|0|12|0"), QStringLiteral("NOTE|261|1|-|0"),
                           QStringLiteral("IMPORTO|16|1|-|-2"), QStringLiteral("MOMENTO|35|-|-|0")}));
    EXPECT_EQ(selectRows(db(), QStringLiteral("SELECT * FROM COPIA_1 ORDER BY ID"), QStringLiteral("-")), kRighe);
    EXPECT_TRUE(recorder.messages().empty());
    // The answer's own transaction goes on.
    EXPECT_TRUE(tr->isActive());
}

TEST_F(CopiaTabellaTest, IbExistingNamesAndBadNames)
{
    const QString refuso = QStringLiteral("La tabella esiste già: impossibile procedere.\r\rAssegnare un altro nome (si "
                                          "consigliano nomi che iniziano con \"TMP\"");
    const RecordedMessage domanda{Kind::Confirmation, QStringLiteral("Conferma"),
                                  QStringLiteral("La tabella esiste già.\rEssendo che il nome inizia con \"TMP\", può "
                                                 "essere sovrascritta: procedo con sovrascrittura?")};
    // CLIENTI exists and does not start with "TMP": the copy is refused with the `refuso` warning
    // and no question is asked.
    EXPECT_FALSE(output::CreaCopiaTabellaExportFDB(sorgente, QStringLiteral("Clienti")));
    // The recorder gives this answer to the next question, so the overwrite of tmpX is declined
    // and TMPX keeps its single row.
    recorder.answer(false);
    EXPECT_FALSE(output::CreaCopiaTabellaExportFDB(sorgente, QStringLiteral("tmpX")));
    EXPECT_EQ(selectRows(db(), QStringLiteral("SELECT * FROM CLIENTI"), {}), QStringList{QStringLiteral("7")});
    EXPECT_EQ(selectRows(db(), QStringLiteral("SELECT * FROM TMPX"), {}), QStringList{QStringLiteral("7")});
    recorder.answer(true);
    EXPECT_TRUE(output::CreaCopiaTabellaExportFDB(sorgente, QStringLiteral("tmpX")));
    EXPECT_EQ(selectRows(db(), QStringLiteral("SELECT * FROM TMPX ORDER BY ID"), QStringLiteral("-")), kRighe);
    // One warning, then the question once for each of the two tmpX attempts, whether the answer
    // was no or yes.
    EXPECT_EQ(recorder.messages(), (std::vector<RecordedMessage>{avviso(refuso), domanda, domanda}));

    recorder.clear();
    const QStringList prima = tabelle();
    // The names break the rule one by one: a leading digit, a space, a semicolon, a quote, the
    // empty name, and 32 characters, one more than the 31 allowed.
    const char *cattivi[] = {"1ABC", "A B", "X;DROP TABLE CLIENTI", "A\"B", "", "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456"};
    for (const char *nome : cattivi) {
        EXPECT_FALSE(output::CreaCopiaTabellaExportFDB(sorgente, QString::fromUtf8(nome))) << nome;
        EXPECT_EQ(recorder.messages(),
                  std::vector<RecordedMessage>{avviso(QStringLiteral("Nome tabella \"%1\" non valido: sono ammessi al "
                                                                     "più 31 caratteri, una lettera seguita da lettere, "
                                                                     "cifre, \"_\" o \"$\"")
                                                          .arg(QString::fromUtf8(nome)))});
        recorder.clear();
    }
    // No bad name created or dropped a table, including the one that carries DROP TABLE CLIENTI.
    EXPECT_EQ(tabelle(), prima);
    // Exactly 31 characters (26 letters and 5 digits) is the longest name accepted.
    EXPECT_TRUE(output::NomeTabellaValido(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ12345")));
    EXPECT_TRUE(output::NomeTabellaValido(QStringLiteral("T$_9")));
}

TEST_F(CopiaTabellaTest, IbACopyFailingAtItsThirdRowLeavesNoTable)
{
    QTemporaryDir corrente;
    const QString prima = QDir::currentPath();
    // The copy writes queryib.sql into the current directory, so the test moves to an empty
    // temporary folder to read it back.
    ASSERT_TRUE(QDir::setCurrent(corrente.path()));
    // 10 / (ID - 3) divides by zero only for ID 3, so rows 1 and 2 go in and the statement fails
    // on the third row.
    sorgente.Sql = QStringList{QStringLiteral("SELECT ID, 10 / (ID - 3) AS QUOTA"), QStringLiteral("FROM ARTICOLI ORDER BY ID")};
    EXPECT_FALSE(output::CreaCopiaTabellaExportFDB(sorgente, QStringLiteral("COPIA")));
    QFile sql(corrente.filePath(QStringLiteral("queryib.sql")));
    const bool letto = sql.open(QIODevice::ReadOnly);
    const QByteArray testo = sql.readAll();
    // The old directory is restored before the ASSERT, which would otherwise return with the
    // working directory still changed.
    QDir::setCurrent(prima);
    ASSERT_TRUE(letto);
    // The written statement is INSERT INTO plus the answer's lines joined by "\n".
    EXPECT_EQ(testo, "INSERT INTO COPIA SELECT ID, 10 / (ID - 3) AS QUOTA\nFROM ARTICOLI ORDER BY ID");
    // The half-done copy leaves no table: the created table goes along with the failed insert.
    EXPECT_FALSE(tabelle().contains(QStringLiteral("COPIA")));
    EXPECT_EQ(recorder.messages(), (std::vector<RecordedMessage>{{Kind::Error, QStringLiteral("Errore"), kErrore}}));
}

TEST_F(CopiaTabellaTest, ALocalTableAnswerIsCopiedFromItsRows)
{
    db::MemTable locale;
    locale.addField(QStringLiteral("ID"), db::FieldKind::Integer);
    locale.addField(QStringLiteral("NOME"), db::FieldKind::String, 10);
    locale.addField(QStringLiteral("PROG"), db::FieldKind::Float);
    locale.addField(QStringLiteral("MOMENTO"), db::FieldKind::DateTime);
    for (int i = 1; i <= 2; ++i) {
        locale.append();
        locale.setValue(0, i);
        locale.setValue(1, QStringLiteral("riga %1").arg(i));
        locale.setValue(2, i * 1.5);
        locale.setValue(3, QDateTime(QDate(2024, 3, i), QTime(8, 30, 15)));
        locale.post();
    }
    // `righe` carries neither SQL nor a transaction, only the rows of `locale`; `ib` adds the
    // fixture's transaction, which the copy into the database works with.
    const output::SorgenteRisposta righe{{}, nullptr, &locale};
    output::SorgenteRisposta ib = righe;
    ib.Transazione = tr.get();
    ASSERT_TRUE(output::CreaCopiaTabellaExportFDB(ib, QStringLiteral("SOMME")));
    // PROG was set to i * 1.5, so the values read back as 1.5 and 3.
    EXPECT_EQ(selectRows(db(), QStringLiteral("SELECT * FROM SOMME ORDER BY ID"), QStringLiteral("-")),
              (QStringList{QStringLiteral("1|riga 1|1.5|2024-03-01 08:30:15.000"),
                           QStringLiteral("2|riga 2|3|2024-03-02 08:30:15.000")}));

    // Paradox: date-times become dates, in a folder made with its parents.
    QTemporaryDir cartella;
    // The folder a/b does not exist yet; the Paradox copy has to create it along with its parent.
    const QString sotto = cartella.filePath(QStringLiteral("a/b"));
    ASSERT_TRUE(output::CreaCopiaTabellaExport(righe, QStringLiteral("Paradox"), QStringLiteral("COPIA"), sotto));
    db::LocalTable t(sotto, QStringLiteral("COPIA.DB"));
    t.open();
    // The kinds and sizes carry over except MOMENTO, which was DateTime in `locale` and is stored
    // as Date.
    EXPECT_EQ(t.fields(), (std::vector<db::LocalField>{{QStringLiteral("ID"), db::FieldKind::Integer, 0},
                                                         {QStringLiteral("NOME"), db::FieldKind::String, 10},
                                                         {QStringLiteral("PROG"), db::FieldKind::Float, 0},
                                                         {QStringLiteral("MOMENTO"), db::FieldKind::Date, 0}}));
    const auto r = t.rows();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1][1].toString(), QStringLiteral("riga 2"));
    EXPECT_EQ(r[1][2].toDouble(), 3.0);
    EXPECT_EQ(r[1][3].toDate(), QDate(2024, 3, 2));

    // The answer's statement over Paradox too: memos of 20, date-times as dates.
    ASSERT_TRUE(output::CreaCopiaTabellaExport(sorgente, QStringLiteral("Paradox"), QStringLiteral("ARTICOLI"), sotto));
    db::LocalTable a(sotto, QStringLiteral("ARTICOLI.DB"));
    a.open();
    // The BLOB text column becomes a Memo of size 20 while keeping its text, and MOMENTO's
    // timestamp becomes only its date, 2024-03-05.
    EXPECT_EQ(a.fields()[2], (db::LocalField{QStringLiteral("NOTE"), db::FieldKind::Memo, 20}));
    EXPECT_EQ(a.rows()[0][2].toString(), QStringLiteral("nota"));
    EXPECT_EQ(a.rows()[0][4].toDate(), QDate(2024, 3, 5));

    // Any format other than Paradox is refused with an error, and no .DBF file is written.
    EXPECT_FALSE(output::CreaCopiaTabellaExport(righe, QStringLiteral("DBF"), QStringLiteral("COPIA"), sotto));
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{{Kind::Error, QStringLiteral("Errore"),
                                             QStringLiteral("Esportazione in tabelle dBASE non disponibile: le tabelle "
                                                            "locali si scrivono solo in formato Paradox")}}));
    EXPECT_FALSE(QFile::exists(sotto + QStringLiteral("/COPIA.DBF")));
}

} // namespace
} // namespace melvorn::test
