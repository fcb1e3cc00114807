// The template tables' records, lists and access components on a real
// database: cuts, NULL rules both ways, save by ID or by generator, the
// loads, counts and deletes, and the converters on an in-memory row.

#include "dbutil/DbError.h"
#include "dbutil/MemTable.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "support/SelectRows.h"
#include "support/TempDatabase.h"
#include "xlstemplates/XlsTemplateError.h"
#include "xlstemplates/ZemXlsFieldData.h"
#include "xlstemplates/ZemXlsTemplateData.h"
#include "xlstemplates/ZemXlsWorkSheetsData.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <ostream>

// Tests the template, worksheet and field records against a temporary database. Most tests save or
// load through an access component inside a transaction and then compare the stored rows, read
// back as text, with the expected values. The fixture applies the external tables before each
// test. It also offers three helpers: one that reads rows as text, one that runs a step in a
// transaction of its own and commits it, and one that builds a minimal template with a name and a
// file. The PrintTo overload makes gtest show QString values as quoted text in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace melvorn::test {
namespace {

using namespace xlstemplates;

// Each test works on the temporary database that DatabaseTest provides, with the external tables
// applied in SetUp, so the template tables start empty.
class XlsTemplateRecords : public DatabaseTest
{
protected:
    void SetUp() override { tmp.applyExternalTables(); }

    // Returns one string per row. As the expectations below show, the columns are joined by '|'
    // and a NULL column appears as the text NULL.
    QStringList righe(const QString &select) { return selectRows(db(), select, QStringLiteral("NULL")); }

    // Runs f in a transaction of its own and commits.
    template <class F>
    void inTransazione(F f)
    {
        db::Transaction tr(db());
        db::TransactionGuard guardia(tr);
        // An ASSERT inside f returns only from f, so the commit below still runs after a failed
        // assertion. An exception from f leaves before guardia.commit().
        f(tr);
        guardia.commit();
    }

    // The file path is set because Verifica rejects a template without one, as ChecksOfTheRecords
    // shows.
    TZemXlsTemplateData modello(const QString &nome, const QString &file)
    {
        TZemXlsTemplateData t;
        t.SetNomeTemplate(nome);
        t.SetPercorsoENomeFile(file);
        return t;
    }
};

TEST_F(XlsTemplateRecords, TextsAreCutToTheirColumnsWhenAssigned)
{
    TZemXlsTemplateData t;
    t.SetNomeTemplate(QString(70, QLatin1Char('N')));
    t.SetColonnaControlloFineDati(QStringLiteral("ABCD"));
    t.SetPercorsoENomeFile(QString(300, QLatin1Char('p')));
    t.SetTipo(QStringLiteral("XY"));
    // The same 40-character text goes through five setters by member-function pointer. The checks
    // below show the first and the last of them keeping 32 characters.
    for (auto set : {&TZemXlsTemplateData::SetNomeTabellaFB, &TZemXlsTemplateData::SetNomeCampoIdChiavePrimaria,
                     &TZemXlsTemplateData::SetNomeGeneratoreAppoggio, &TZemXlsTemplateData::SetCampoConNomeFile,
                     &TZemXlsTemplateData::SetCampoConNomeSheet})
        (t.*set)(QString(40, QLatin1Char('c')));
    // Each setter cuts to its own width: 70 'N' become 64, "ABCD" becomes "ABC", 300 characters
    // become 256 and "XY" becomes "X".
    EXPECT_EQ(t.NomeTemplate(), QString(64, QLatin1Char('N')));
    EXPECT_EQ(t.ColonnaControlloFineDati(), QStringLiteral("ABC"));
    EXPECT_EQ(t.PercorsoENomeFile().size(), 256);
    EXPECT_EQ(t.Tipo(), QStringLiteral("X"));
    EXPECT_EQ(t.NomeTabellaFB().size(), 32);
    EXPECT_EQ(t.CampoConNomeSheet().size(), 32);

    // With ID set, Salva writes under that ID instead of taking a generator value, so the empty
    // table gets row 7.
    t.ID = 7;
    inTransazione([&](db::Transaction &tr) { TZemXlsTemplateDataAccess(tr).Salva(t); });
    // CHAR_LENGTH keeps the long texts out of the compared string, so only their stored lengths
    // are checked.
    EXPECT_EQ(righe(QStringLiteral("SELECT CHAR_LENGTH(NOMETEMPLATE), COLONNACONTROLLOFINEDATI, TIPO,"
                                   " CHAR_LENGTH(PERCORSOENOMEFILE) FROM ZEMXLSTEMPLATE")),
              QStringList{QStringLiteral("64|ABC|X|256")});

    // Read back through a record, the cut applies again.
    TZemXlsTemplateData letto;
    inTransazione([&](db::Transaction &tr) { ASSERT_TRUE(TZemXlsTemplateDataAccess(tr).CaricaPerID(7, letto)); });
    EXPECT_EQ(letto.NomeTemplate(), QString(64, QLatin1Char('N')));
}

// Only the IDs are set, so every other member keeps its default of zero or empty text.
TEST_F(XlsTemplateRecords, ZeroesAndEmptyTextsAreWrittenAsNullAndReadBackAsZeroes)
{
    TZemXlsTemplateData t;
    t.ID = 3;
    TZemXlsWorkSheetsData w;
    w.ID = 4;
    TZemXlsFieldData f;
    f.ID = 5;
    inTransazione([&](db::Transaction &tr) {
        TZemXlsTemplateDataAccess(tr).Salva(t);
        TZemXlsWorkSheetsDataAccess(tr).Salva(w);
        TZemXlsFieldDataAccess(tr).Salva(f);
    });
    // The flags are written as integers, everything else empty as NULL.
    EXPECT_EQ(righe(QStringLiteral("SELECT * FROM ZEMXLSTEMPLATE")),
              QStringList{QStringLiteral("3|NULL|NULL|NULL|NULL|0|NULL|0|NULL|NULL|NULL|NULL|NULL|NULL")});
    EXPECT_EQ(righe(QStringLiteral("SELECT * FROM ZEMXLSWORKSHEETS")), QStringList{QStringLiteral("4|NULL|NULL")});
    EXPECT_EQ(righe(QStringLiteral("SELECT * FROM ZEMXLSFIELD")),
              QStringList{QStringLiteral("5|NULL|NULL|NULL|NULL|NULL|NULL|0")});

    // Both flag columns are forced to NULL in the database, to check the reverse rule that a NULL
    // flag loads as 0.
    tmp.exec(QStringLiteral("UPDATE ZEMXLSTEMPLATE SET ATTIVO=NULL, TABELLACONIDCHIAVEPRIMARIA=NULL"));
    // Every target member is first given a non-default value, so the load must overwrite each one
    // with zero or empty text rather than leave it untouched.
    TZemXlsTemplateData lt;
    lt.SetNomeTemplate(QStringLiteral("resto"));
    lt.RigaInizioDati = 9;
    lt.Attivo = 1;
    lt.DataOraCreazione = db::Timestamp::fromDateTime(QDateTime(QDate(2024, 1, 1), QTime(8, 0)));
    TZemXlsWorkSheetsData lw;
    lw.IdTemplate = 8;
    lw.NomeWorkSheet = QStringLiteral("resto");
    TZemXlsFieldData lf;
    lf.TipoCampo = QStringLiteral("resto");
    lf.ControlloDuplicaz = 1;
    inTransazione([&](db::Transaction &tr) {
        ASSERT_TRUE(TZemXlsTemplateDataAccess(tr).CaricaPerID(3, lt));
        ASSERT_TRUE(TZemXlsWorkSheetsDataAccess(tr).CaricaPerID(4, lw));
        ASSERT_TRUE(TZemXlsFieldDataAccess(tr).CaricaPerID(5, lf));
    });
    EXPECT_EQ(lt.ID, 3);
    EXPECT_EQ(lt.NomeTemplate(), QString());
    EXPECT_EQ(lt.RigaInizioDati, 0);
    EXPECT_EQ(lt.Attivo, 0);
    EXPECT_EQ(lt.TabellaConIdChiavePrimaria, 0);
    // A NULL creation time loads as a timestamp whose date is invalid.
    EXPECT_FALSE(lt.DataOraCreazione.date.isValid());
    EXPECT_EQ(lw.IdTemplate, 0);
    EXPECT_EQ(lw.NomeWorkSheet, QString());
    EXPECT_EQ(lf.TipoCampo, QString());
    EXPECT_EQ(lf.ControlloDuplicaz, 0);
}

TEST_F(XlsTemplateRecords, EveryColumnGoesToItsPlaceAndComesBack)
{
    TZemXlsTemplateData t;
    t.ID = 12;
    t.SetNomeTemplate(QStringLiteral("Listino d'aprile"));
    t.DataOraCreazione = db::Timestamp::fromDateTime(QDateTime(QDate(2024, 4, 2), QTime(9, 30, 15)));
    t.SetPercorsoENomeFile(QStringLiteral("/srv/import/listino.xlsx"));
    t.SetTipo(QStringLiteral("X"));
    t.Attivo = 1;
    t.SetNomeTabellaFB(QStringLiteral("LISTINI"));
    t.TabellaConIdChiavePrimaria = 1;
    t.SetNomeCampoIdChiavePrimaria(QStringLiteral("ID"));
    t.SetNomeGeneratoreAppoggio(QStringLiteral("ID_LISTINI_COUNTER"));
    t.RigaInizioDati = 3;
    t.SetColonnaControlloFineDati(QStringLiteral("AB"));
    t.SetCampoConNomeFile(QStringLiteral("FILE_ORIGINE"));
    t.SetCampoConNomeSheet(QStringLiteral("FOGLIO"));
    TZemXlsFieldData f;
    f.ID = 13;
    f.IdTemplate = 12;
    f.ColonnaAbbinataAlCampo = QStringLiteral("C");
    f.CampoCollegato = QStringLiteral("PREZZO");
    f.CellaVerifica = QStringLiteral("A1");
    f.ValoreVerifica = QStringLiteral("LISTINO");
    f.TipoCampo = QStringLiteral("NUMERO");
    f.ControlloDuplicaz = 1;
    inTransazione([&](db::Transaction &tr) {
        TZemXlsTemplateDataAccess(tr).Salva(t);
        TZemXlsFieldDataAccess(tr).Salva(f);
    });
    // The timestamp is cast to VARCHAR so that its stored text, with four fractional digits, can
    // be compared as a string.
    EXPECT_EQ(righe(QStringLiteral("SELECT ID, NOMETEMPLATE, PERCORSOENOMEFILE, TIPO, ATTIVO, NOMETABELLAFB,"
                                   " TABELLACONIDCHIAVEPRIMARIA, NOMECAMPOIDCHIAVEPRIMARIA, NOMEGENERATOREAPPOGGIO,"
                                   " RIGAINIZIODATI, COLONNACONTROLLOFINEDATI, CAMPOCONNOMEFILE, CAMPOCONNOMESHEET,"
                                   " CAST(DATAORACREAZIONE AS VARCHAR(30)) FROM ZEMXLSTEMPLATE")),
              QStringList{QStringLiteral("12|Listino d'aprile|/srv/import/listino.xlsx|X|1|LISTINI|1|ID|"
                                         "ID_LISTINI_COUNTER|3|AB|FILE_ORIGINE|FOGLIO|2024-04-02 09:30:15.0000")});
    EXPECT_EQ(righe(QStringLiteral("SELECT * FROM ZEMXLSFIELD")),
              QStringList{QStringLiteral("13|12|C|PREZZO|A1|LISTINO|NUMERO|1")});

    TZemXlsTemplateData lt;
    TZemXlsFieldData lf;
    inTransazione([&](db::Transaction &tr) {
        ASSERT_TRUE(TZemXlsTemplateDataAccess(tr).CaricaPerID(12, lt));
        ASSERT_TRUE(TZemXlsFieldDataAccess(tr).CaricaPerID(13, lf));
    });
    // The records are compared column by column through ValoreColonna, and a failure names the
    // column from Colonne().
    for (int c = 0; c < TZemXlsTemplateData::Colonne().size(); ++c)
        EXPECT_EQ(lt.ValoreColonna(c), t.ValoreColonna(c)) << TZemXlsTemplateData::Colonne()[c].toStdString();
    for (int c = 0; c < TZemXlsFieldData::Colonne().size(); ++c)
        EXPECT_EQ(lf.ValoreColonna(c), f.ValoreColonna(c)) << TZemXlsFieldData::Colonne()[c].toStdString();

    // The copy is compared with the original record t, so CopiaDa must carry every column that the
    // load carried.
    TZemXlsTemplateData copia;
    copia.CopiaDa(lt);
    for (int c = 0; c < TZemXlsTemplateData::Colonne().size(); ++c)
        EXPECT_EQ(copia.ValoreColonna(c), t.ValoreColonna(c));
}

TEST_F(XlsTemplateRecords, ASetIdUpdatesItsRowAndIdZeroTakesTheNextGeneratorValue)
{
    // The generator's next value is 42, which the record saved with ID 0 below must receive.
    tmp.exec(QStringLiteral("SET GENERATOR IDZEMXLSTEMPLATECOUNTER TO 41"));
    TZemXlsTemplateData a = modello(QStringLiteral("A"), QStringLiteral("a.xlsx"));
    a.ID = 5;
    TZemXlsTemplateData nuovo = modello(QStringLiteral("Nuovo"), QStringLiteral("n.xlsx"));
    inTransazione([&](db::Transaction &tr) {
        TZemXlsTemplateDataAccess accesso(tr);
        accesso.Salva(a);
        a.SetNomeTemplate(QStringLiteral("A cambiato"));
        accesso.Salva(a);
        accesso.Salva(nuovo);
    });
    // Saving twice under ID 5 leaves one row holding the second name, and the ID does not change.
    EXPECT_EQ(a.ID, 5);
    EXPECT_EQ(nuovo.ID, 42);
    EXPECT_EQ(righe(QStringLiteral("SELECT ID, NOMETEMPLATE FROM ZEMXLSTEMPLATE ORDER BY ID")),
              (QStringList{QStringLiteral("5|A cambiato"), QStringLiteral("42|Nuovo")}));

    // Worksheets and fields alike, each with its own generator.
    tmp.exec({QStringLiteral("SET GENERATOR IDZEMXLSWORKSHEETSCOUNTER TO 100"),
              QStringLiteral("SET GENERATOR IDZEMXLSFIELDCOUNTER TO 200")});
    TZemXlsWorkSheetsData w;
    w.IdTemplate = 42;
    w.NomeWorkSheet = QStringLiteral("Foglio1");
    TZemXlsFieldData f;
    f.IdTemplate = 42;
    inTransazione([&](db::Transaction &tr) {
        TZemXlsWorkSheetsDataAccess(tr).Salva(w);
        TZemXlsFieldDataAccess(tr).Salva(f);
    });
    // Each table draws from its own generator: 100 gives 101 and 200 gives 201.
    EXPECT_EQ(w.ID, 101);
    EXPECT_EQ(f.ID, 201);
}

TEST_F(XlsTemplateRecords, NewRecordsTakeTheirIdBeforeAnythingIsWritten)
{
    tmp.exec({QStringLiteral("SET GENERATOR IDZEMXLSTEMPLATECOUNTER TO 9"),
              QStringLiteral("SET GENERATOR IDZEMXLSWORKSHEETSCOUNTER TO 19"),
              QStringLiteral("SET GENERATOR IDZEMXLSFIELDCOUNTER TO 29")});
    db::Transaction tr(db());
    const QDateTime prima = QDateTime::currentDateTime().addSecs(-1);
    // NuovoRecord takes the next generator value at once: 9 gives 10, 19 gives 20 and 29 gives 30.
    // The worksheet and the field take their IdTemplate from the argument, 10.
    const TZemXlsTemplateData t = TZemXlsTemplateDataAccess(tr).NuovoRecord();
    const TZemXlsWorkSheetsData w = TZemXlsWorkSheetsDataAccess(tr).NuovoRecord(10);
    const TZemXlsFieldData f = TZemXlsFieldDataAccess(tr).NuovoRecord(10);
    EXPECT_EQ(t.ID, 10);
    // The creation time must lie between one second before the calls and the moment of the check.
    EXPECT_GE(t.DataOraCreazione.toDateTime(), prima);
    EXPECT_LE(t.DataOraCreazione.toDateTime(), QDateTime::currentDateTime());
    EXPECT_EQ(t.NomeTemplate(), QString());
    EXPECT_EQ((std::pair{w.ID, w.IdTemplate}), (std::pair{20, 10}));
    EXPECT_EQ((std::pair{f.ID, f.IdTemplate}), (std::pair{30, 10}));
    // The generator's own transaction is over; nothing was written.
    EXPECT_FALSE(tr.isActive());
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM ZEMXLSTEMPLATE")), QStringList{QStringLiteral("0")});
}

TEST_F(XlsTemplateRecords, LoadsByFileAndByTemplateCountsAndDeletes)
{
    // Templates 1 and 2 share 'uno.xlsx' while 3 differs only in letter case. Template 1 has two
    // worksheets and template 2 has one worksheet and the only field.
    tmp.exec({
        QStringLiteral("INSERT INTO ZEMXLSTEMPLATE (ID, NOMETEMPLATE, PERCORSOENOMEFILE) VALUES (1, 'A', 'uno.xlsx')"),
        QStringLiteral("INSERT INTO ZEMXLSTEMPLATE (ID, NOMETEMPLATE, PERCORSOENOMEFILE) VALUES (2, 'B', 'uno.xlsx')"),
        QStringLiteral("INSERT INTO ZEMXLSTEMPLATE (ID, NOMETEMPLATE, PERCORSOENOMEFILE) VALUES (3, 'C', 'UNO.xlsx')"),
        QStringLiteral("INSERT INTO ZEMXLSWORKSHEETS (ID, IDTEMPLATE, NOMEWORKSHEET) VALUES (10, 1, 'Foglio1')"),
        QStringLiteral("INSERT INTO ZEMXLSWORKSHEETS (ID, IDTEMPLATE, NOMEWORKSHEET) VALUES (11, 1, 'Foglio2')"),
        QStringLiteral("INSERT INTO ZEMXLSWORKSHEETS (ID, IDTEMPLATE, NOMEWORKSHEET) VALUES (12, 2, 'Foglio1')"),
        QStringLiteral("INSERT INTO ZEMXLSFIELD (ID, IDTEMPLATE, CAMPOCOLLEGATO) VALUES (20, 2, 'CODICE')"),
    });
    db::Transaction tr(db());
    TZemXlsTemplateDataAccess templates(tr);
    TZemXlsWorkSheetsDataAccess worksheets(tr);
    TZemXlsFieldDataAccess field(tr);

    TZemXlsTemplateDataList lista;
    // A name that matches nothing, and an empty name, both return false and leave the list empty.
    EXPECT_FALSE(templates.CaricaPerFile(QStringLiteral("nessuno.xlsx"), lista));
    EXPECT_TRUE(lista.IsEmpty());
    EXPECT_FALSE(templates.CaricaPerFile(QString(), lista));
    EXPECT_TRUE(lista.IsEmpty());
    // Appended to what the list holds; the file name compares exactly.
    lista.Add(modello(QStringLiteral("già qui"), QString()));
    EXPECT_TRUE(templates.CaricaPerFile(QStringLiteral("uno.xlsx"), lista));
    QStringList nomi;
    for (const TZemXlsTemplateData &t : lista)
        nomi << t.NomeTemplate();
    // The names are sorted because the test does not rely on the order in which rows are loaded.
    nomi.sort();
    EXPECT_EQ(nomi, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("già qui")}));

    TZemXlsWorkSheetsDataList fogli;
    EXPECT_TRUE(worksheets.CaricaPerTemplate(1, fogli));
    ASSERT_EQ(fogli.Count(), 2);
    EXPECT_EQ(fogli[0].IdTemplate, 1);
    TZemXlsWorkSheetsDataList nessuno;
    EXPECT_FALSE(worksheets.CaricaPerTemplate(3, nessuno));
    EXPECT_EQ(nessuno.Count(), 0);
    // Indexing past Count() throws std::out_of_range instead of reading outside the list.
    EXPECT_THROW(fogli[2], std::out_of_range);

    EXPECT_EQ(worksheets.ContaPerTemplate(1), 2);
    EXPECT_EQ(worksheets.ContaPerTemplate(2), 1);
    EXPECT_EQ(worksheets.ContaPerTemplate(3), 0);
    EXPECT_EQ(field.ContaPerTemplate(2), 1);
    EXPECT_EQ(field.ContaPerTemplate(1), 0);

    // The deletes are seen at once by later reads in the same transaction. The commit then makes
    // them visible to the fresh read below, where template 3 is gone.
    worksheets.Elimina(11);
    field.Elimina(20);
    templates.Elimina(3);
    EXPECT_EQ(worksheets.ContaPerTemplate(1), 1);
    EXPECT_EQ(field.ContaPerTemplate(2), 0);
    TZemXlsTemplateData t;
    EXPECT_FALSE(templates.CaricaPerID(3, t));
    // Loading an ID that no longer exists returns false.
    EXPECT_FALSE(worksheets.CaricaPerID(11, fogli[0]));
    tr.commit();
    EXPECT_EQ(righe(QStringLiteral("SELECT ID FROM ZEMXLSTEMPLATE ORDER BY ID")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

TEST_F(XlsTemplateRecords, TheConvertersOfADatasetRowFollowTheSameRules)
{
    db::MemTable riga;
    {
        db::Transaction tr(db());
        // The table is empty here, so the select only gives riga the table's columns for the
        // converters.
        db::Statement st(tr, QStringLiteral("SELECT * FROM ZEMXLSTEMPLATE WHERE ID IS NULL"));
        st.execute();
        riga.loadFrom(st);
    }
    TZemXlsTemplateData t;
    t.SetPercorsoENomeFile(QStringLiteral("a.xlsx"));
    t.SetNomeTemplate(QStringLiteral("Vuoto"));
    // ScriviInDataset follows the same rules as Salva: ID 0, RigaInizioDati 0, an unset creation
    // time and an empty Tipo become NULL, while Attivo 0 is written as 0.
    riga.append();
    t.ScriviInDataset(riga);
    riga.post();
    EXPECT_TRUE(riga.field(QStringLiteral("ID")).isNull());
    EXPECT_TRUE(riga.field(QStringLiteral("RIGAINIZIODATI")).isNull());
    EXPECT_TRUE(riga.field(QStringLiteral("DATAORACREAZIONE")).isNull());
    EXPECT_TRUE(riga.field(QStringLiteral("TIPO")).isNull());
    EXPECT_EQ(riga.field(QStringLiteral("ATTIVO")), db::Value(0));
    EXPECT_EQ(riga.field(QStringLiteral("PERCORSOENOMEFILE")), db::Value(QStringLiteral("a.xlsx")));

    // The row as an input would leave it: a name too long for the record.
    riga.edit();
    // CaricaDaDataset applies the 64-character cut, just as the setters and the database load do.
    riga.setValue(QStringLiteral("NOMETEMPLATE"), QString(80, QLatin1Char('x')));
    riga.setValue(QStringLiteral("ATTIVO"), 1);
    TZemXlsTemplateData letto;
    letto.CaricaDaDataset(riga);
    EXPECT_EQ(letto.NomeTemplate(), QString(64, QLatin1Char('x')));
    EXPECT_EQ(letto.Attivo, 1);
    EXPECT_TRUE(letto.IsAttivo());
    letto.ImpostaDisattivo();
    EXPECT_FALSE(letto.IsAttivo());
    letto.ImpostaAttivo();
    EXPECT_EQ(letto.Attivo, 1);
    // The row's NULL ID loads as 0.
    EXPECT_EQ(letto.ID, 0);
    EXPECT_EQ(letto.PercorsoENomeFile(), QStringLiteral("a.xlsx"));
}

TEST_F(XlsTemplateRecords, ChecksOfTheRecords)
{
    // Returns the message of an XlsTemplateError, or the marker text when the check passes. Any
    // other exception leaves the lambda and fails the test.
    auto messaggio = [](auto &&verifica) -> QString {
        try {
            verifica();
        } catch (const XlsTemplateError &e) {
            return e.message();
        }
        return QStringLiteral("<nessun errore>");
    };
    TZemXlsTemplateData t;
    EXPECT_EQ(messaggio([&] { t.Verifica(); }), QStringLiteral("Percorso e nome file non impostato"));
    t.SetPercorsoENomeFile(QStringLiteral("f.xlsx"));
    EXPECT_EQ(messaggio([&] { t.Verifica(); }), QStringLiteral("<nessun errore>"));
    TZemXlsWorkSheetsData w;
    EXPECT_EQ(messaggio([&] { w.Verifica(); }), QStringLiteral("Nome worksheet non impostato"));
    // A single space passes the check, so Verifica tests only for an empty name and not for a
    // blank one.
    w.NomeWorkSheet = QStringLiteral(" ");
    EXPECT_EQ(messaggio([&] { w.Verifica(); }), QStringLiteral("<nessun errore>"));
}

TEST_F(XlsTemplateRecords, AFailureOfTheEngineReachesTheCaller)
{
    // With the field table dropped, both a write and a count must raise db::DbError rather than
    // fail silently.
    tmp.exec(QStringLiteral("DROP TABLE ZEMXLSFIELD"));
    db::Transaction tr(db());
    TZemXlsFieldData f;
    EXPECT_THROW(TZemXlsFieldDataAccess(tr).Salva(f), db::DbError);
    EXPECT_THROW(TZemXlsFieldDataAccess(tr).ContaPerTemplate(1), db::DbError);
}

} // namespace
} // namespace melvorn::test
