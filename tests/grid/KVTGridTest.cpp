/*
 * Exercises TKVTGrid against a temporary database. It covers the creation of the settings tables,
 * the statement and columns of a first open, and the storing and restoring of layouts in STOASP1.
 * It also covers stored sort orders turned into ORDER BY lines, the per-user SETGRID and TABX
 * settings, and paged reading with its failures and display formats. Most tests open a window
 * through GridTest's aperta(), close it so the grid writes its layout, and compare the rows with
 * memorizzate(). Others stage rows with memorizza() so the next open reads them, and parameterised
 * suites list their cases as structs printed by name.
 */
#include "context/DataModuleMelvorn.h"
#include "context/TabXForm.h"
#include "dbutil/DbError.h"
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

#include "GridFixture.h"

#include <QBrush>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>

using namespace melvorn;
using melvorn::messages::Kind;
using melvorn::messages::RecordedMessage;
using melvorn::test::rows;
using melvorn::test::Rows;
using namespace melvorn::test;

namespace {

// ---------------------------------------------------------------- settings tables

// Columns of a table as "NAME TYPE [NOT NULL]", in order.
QStringList struttura(db::Database &database, const QString &tabella)
{
    db::Transaction t(database);
    db::Statement st(t, QStringLiteral(
        "SELECT TRIM(R.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$CHARACTER_LENGTH, "
        "R.RDB$NULL_FLAG FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
        "WHERE R.RDB$RELATION_NAME = '%1' ORDER BY R.RDB$FIELD_POSITION").arg(tabella));
    st.execute();
    QStringList out;
    while (st.fetch()) {
        QString tipo;
        // Maps the engine's field type codes to the names used in CREATE TABLE; an unmapped type
        // prints its code, so an unexpected type shows in the failure.
        switch (st.field(1).asInt()) {
        case 7: tipo = QStringLiteral("Smallint"); break;
        case 8: tipo = QStringLiteral("Integer"); break;
        case 10: tipo = QStringLiteral("Float"); break;
        case 12: tipo = QStringLiteral("Date"); break;
        case 37: tipo = QStringLiteral("Varchar(%1)").arg(st.field(3).asInt()); break;
        case 261: tipo = QStringLiteral("Blob sub_type %1").arg(st.field(2).asInt()); break;
        default: tipo = QString::number(st.field(1).asInt());
        }
        // An RDB$NULL_FLAG of 1 adds NOT NULL.
        out << st.field(0).asString() + QLatin1Char(' ') + tipo
                + (st.field(4).asInt() == 1 ? QStringLiteral(" NOT NULL") : QString());
    }
    return out;
}

TEST(GridTables, AreCreatedOnceAndLeftAloneAfterwards)
{
    melvorn::test::TempDatabase tmp;
    // A TABX made elsewhere with fewer columns stays as it is.
    tmp.exec(QStringLiteral("CREATE TABLE TABX (CODICE Integer NOT NULL, NOME Varchar(64), TESTO Varchar(128))"));
    // Creates the three settings tables with their primary keys and leaves the existing TABX
    // alone.
    TKVTGrid::CreaTabelle(tmp.db());
    EXPECT_EQ(struttura(tmp.db(), QStringLiteral("STOASP1")),
              (QStringList{"CODICEPROGETTO Smallint NOT NULL", "CODICESITUAZIONE Smallint NOT NULL",
                           "CODICEUTENTE Smallint NOT NULL", "NOMECAMPO Varchar(31) NOT NULL", "LARGHEZZA Float",
                           "POSIZIONE Smallint", "NOMECOLONNA Varchar(31)", "ORDINAMENTO Smallint",
                           "VISIBILE Smallint", "COLORECOLONNA Integer", "ORIGINE Varchar(64)"}));
    EXPECT_EQ(struttura(tmp.db(), QStringLiteral("STOPOS1")),
              (QStringList{"CODICEPROGETTO Smallint NOT NULL", "CODICESITUAZIONE Smallint NOT NULL",
                           "CODICEUTENTE Smallint NOT NULL", "POSX Smallint", "POSY Smallint", "DIMX Smallint",
                           "DIMY Smallint", "INFO1 Float", "INFO2 Float", "INFO3 Smallint", "INFO4 Smallint",
                           "INFO5 Varchar(10)", "INFO6 Varchar(10)"}));
    EXPECT_EQ(struttura(tmp.db(), QStringLiteral("SETGRID")),
              (QStringList{"CODICEPROGETTO Smallint NOT NULL", "CODICEUTENTE Smallint NOT NULL",
                           "COLORERECORDSELEZ Integer", "COLORECAMPIINDIC Integer", "ABILITATIMERRIC Smallint",
                           "ABILITARICF5SEMPRE Smallint", "COLORECAMPOORD Integer"}));
    EXPECT_EQ(struttura(tmp.db(), QStringLiteral("TABX")),
              (QStringList{"CODICE Integer NOT NULL", "NOME Varchar(64)", "TESTO Varchar(128)"}));
    // The primary keys carry fixed names ending in _CHIAVEPRIMARIA.
    EXPECT_EQ(rows(tmp.db(), QStringLiteral("SELECT TRIM(RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS "
                                            "WHERE RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' ORDER BY 1")),
              (Rows{"SETGRID_CHIAVEPRIMARIA", "STOASP1_CHIAVEPRIMARIA", "STOPOS1_CHIAVEPRIMARIA"}));

    tmp.exec(QStringLiteral("INSERT INTO STOASP1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, NOMECAMPO) "
                            "VALUES (534, 1, 1, 'ID')"));
    // A second call on tables that already exist keeps their rows.
    TKVTGrid::CreaTabelle(tmp.db());
    EXPECT_EQ(rows(tmp.db(), QStringLiteral("SELECT NOMECAMPO FROM STOASP1")), Rows{"ID"});

    melvorn::test::TempDatabase fresh;
    // On a database without TABX the grid creates its own, with twelve columns.
    TKVTGrid::CreaTabelle(fresh.db());
    EXPECT_EQ(struttura(fresh.db(), QStringLiteral("TABX")),
              (QStringList{"CODICE Integer NOT NULL", "CODPROGETTO Smallint", "CODSITUAZIONE Smallint",
                           "TIPO Varchar(10)", "NOME Varchar(64)", "NUMERO Integer", "TESTO Varchar(128)",
                           "DATA Date", "MEMO Blob sub_type 1", "LIVELLO1 Smallint", "LIVELLO2 Smallint",
                           "UTENTE Smallint"}));
}

// ---------------------------------------------------------------- first open

TEST_F(GridTest, FirstOpenWithoutLayoutShowsTheDefaultColumnsInPrimaryKeyOrder)
{
    auto f = aperta(14);
    TKVTGrid &g = *f->griglia;
    // Project 534 and user 1 are the values memorizza stores, so rows staged there belong to this
    // grid.
    EXPECT_EQ(g.CodiceProgetto, 534);
    EXPECT_EQ(g.Utente, 1);
    EXPECT_EQ(g.Situazione(), 14);
    EXPECT_EQ(g.TabellaPrincipale, QStringLiteral("ARTICOLI"));
    EXPECT_TRUE(g.TabellaPiccola);
    EXPECT_TRUE(g.RicercaAbilitata);
    EXPECT_EQ(g.Ditta, demo::kDemoCompany);
    EXPECT_EQ(g.DirectoryBin, tabX->GetV(QStringLiteral("BinDir")));
    EXPECT_EQ(g.DatabaseTabelle(), &tabX->IBDatabase1);
    EXPECT_EQ(g.TabellaAspettoGriglia + g.TabellaPosizioneFinestre + g.TabellaAspettoGriglie,
              QStringLiteral("STOASP1STOPOS1SETGRID"));

    // The grid adds the primary key as a second line of the statement, while SQLIniziale keeps the
    // window's statement without it.
    EXPECT_EQ(f->query.SQL, (QStringList{"SELECT * FROM ARTICOLI", "ORDER BY ARTICOLI.ID"}));
    EXPECT_EQ(g.SQLIniziale, kSqlArticoli);
    EXPECT_EQ(titoli(g), (QStringList{"ID", "CODICE", "DESCRIZIONE", "PREZZO"}));
    EXPECT_EQ(colonna(g, QStringLiteral("ID")), (QStringList{"1", "2", "3"}));
    // The test expects a comma as the decimal separator and no grouping, so 1234.5 shows as
    // 1234,5.
    EXPECT_EQ(colonna(g, QStringLiteral("PREZZO")), (QStringList{"1234,5", "1,5", "0,75"}));
    for (int c = 0; c < 4; ++c)
        EXPECT_GT(g.columnWidth(c), 0);
    // A 40-character column is wider than a 10-character one.
    EXPECT_GT(g.columnWidth(campo(g, "DESCRIZIONE")), g.columnWidth(campo(g, "CODICE")));
    // The grid starts on the first row and the query with it, RecNo counting from zero.
    EXPECT_EQ(g.currentIndex().row(), 0);
    EXPECT_EQ(f->query.RecNo(), 0);

    // Closing stores the default layout, origins as TABLE.COLUMN.
    f->query.Close();
    // The lambda runs inside the comparison below, after the reopen, and reads each column's width
    // from the grid.
    auto w = [&](const char *nome) { return QString::number(g.columnWidth(campo(g, nome))).toStdString(); };
    f->query.Open();
    // Each row reads
    // project|situation|user|field|width|position|title|ordering|visible|colour|origin; ordering
    // is null because no sort was stored, and positions follow the primary-key order.
    EXPECT_EQ(memorizzate(), (Rows{"534|14|1|ID|" + w("ID") + "|0|ID|null|1|-2147483643|ARTICOLI.ID",
                                   "534|14|1|CODICE|" + w("CODICE") + "|1|CODICE|null|1|-2147483643|ARTICOLI.CODICE",
                                   "534|14|1|DESCRIZIONE|" + w("DESCRIZIONE")
                                       + "|2|DESCRIZIONE|null|1|-2147483643|ARTICOLI.DESCRIZIONE",
                                   "534|14|1|PREZZO|" + w("PREZZO") + "|3|PREZZO|null|1|-2147483643|ARTICOLI.PREZZO"}));
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(GridTest, ACompositePrimaryKeyOrdersOnEveryField)
{
    tmp.exec({QStringLiteral("CREATE TABLE RIGHE (ANNO Smallint NOT NULL, NUMERO Integer NOT NULL, NOTA Varchar(20), "
                             "CONSTRAINT RIGHE_PK PRIMARY KEY (ANNO, NUMERO))"),
              QStringLiteral("INSERT INTO RIGHE VALUES (2024, 2, 'b')"),
              QStringLiteral("INSERT INTO RIGHE VALUES (2023, 9, 'c')"),
              QStringLiteral("INSERT INTO RIGHE VALUES (2024, 1, 'a')")});
    auto f = aperta(2, {QStringLiteral("SELECT * FROM RIGHE")}, QStringLiteral("RIGHE"));
    // ANNO then NUMERO gives (2023, 9), (2024, 1), (2024, 2), hence c, a, b.
    EXPECT_EQ(f->query.SQL, (QStringList{"SELECT * FROM RIGHE", "ORDER BY RIGHE.ANNO,RIGHE.NUMERO"}));
    EXPECT_EQ(colonna(*f->griglia, QStringLiteral("NOTA")), (QStringList{"c", "a", "b"}));
}

// ---------------------------------------------------------------- stored layouts

TEST_F(GridTest, AnUnchangedLayoutWritesNothing)
{
    // A window opened and closed at once writes the default layout under situation 3.
    aperta(3)->query.Close();
    const std::int64_t dopoLaPrima = scritture();
    EXPECT_EQ(dopoLaPrima, 4); // the four rows of the default layout
    const Rows salvate = memorizzate();
    {
        auto f = aperta(3);
        f->riapri();
        // Two reopens and then the destructor's close, all on an unchanged layout.
        f->riapri();
    }
    // The temporary window is destroyed at the end of this statement, so its close runs here too.
    aperta(3);
    // The trigger's counter still reads four, so none of these closes wrote a row.
    EXPECT_EQ(scritture(), dopoLaPrima);
    EXPECT_EQ(memorizzate(), salvate);
}

TEST_F(GridTest, AMovedResizedHiddenAndRecolouredColumnComesBack)
{
    {
        auto f = aperta(7);
        TKVTGrid &g = *f->griglia;
        // The user drags PREZZO to the front and widens CODICE.
        g.horizontalHeader()->moveSection(g.horizontalHeader()->visualIndex(campo(g, "PREZZO")), 0);
        // resizeSection takes the model column, so the move above does not change which column
        // widens.
        g.horizontalHeader()->resizeSection(campo(g, "CODICE"), 123);
    }
    // Widths of the untouched columns, read back to compare as the stored text.
    const std::string larghezzaDescrizione = larghezza("DESCRIZIONE");
    const std::string larghezzaPrezzo = larghezza("PREZZO");
    // What the layout dialog stores: DESCRIZIONE hidden, PREZZO red with its own title.
    tmp.exec({QStringLiteral("UPDATE STOASP1 SET VISIBILE = 0 WHERE NOMECAMPO = 'DESCRIZIONE'"),
              QStringLiteral("UPDATE STOASP1 SET COLORECOLONNA = 255, NOMECOLONNA = 'Euro' WHERE NOMECAMPO = 'PREZZO'")});

    auto controlla = [&](TKVTGrid &g) {
        // PREZZO, moved first, shows its stored title; DESCRIZIONE is hidden and prints between
        // brackets.
        EXPECT_EQ(titoli(g), (QStringList{"Euro", "ID", "CODICE", "[DESCRIZIONE]"}));
        EXPECT_EQ(g.columnWidth(campo(g, "CODICE")), 123);
        // A hidden column still keeps its stored width.
        EXPECT_EQ(std::to_string(g.LarghezzaColonna(campo(g, "DESCRIZIONE"))), larghezzaDescrizione);
        const QModelIndex prezzo = g.model()->index(0, campo(g, "PREZZO"));
        EXPECT_EQ(sfondo(prezzo.data(Qt::BackgroundRole)), QColor(255, 0, 0));
        // ID has no colour of its own, so the role gives no brush.
        EXPECT_EQ(sfondo(g.model()->index(0, campo(g, "ID")).data(Qt::BackgroundRole)), std::nullopt);
    };
    {
        auto f = aperta(7);
        controlla(*f->griglia);
        // A further change rewrites the rows with the hidden column and the colour kept.
        f->griglia->horizontalHeader()->resizeSection(campo(*f->griglia, "ID"), 77);
    }
    // After the rewrite, positions follow the moved order, and the dialog's VISIBILE, colour and
    // title survive.
    EXPECT_EQ(rows(db(), QStringLiteral("SELECT NOMECAMPO, LARGHEZZA, VISIBILE, COLORECOLONNA, NOMECOLONNA FROM STOASP1 "
                                        "ORDER BY POSIZIONE")),
              (Rows{"PREZZO|" + larghezzaPrezzo + "|1|255|Euro", "ID|77|1|-2147483643|ID",
                    "CODICE|123|1|-2147483643|CODICE",
                    "DESCRIZIONE|" + larghezzaDescrizione + "|0|-2147483643|DESCRIZIONE"}));
    auto f = aperta(7);
    controlla(*f->griglia);
    EXPECT_EQ(f->griglia->columnWidth(campo(*f->griglia, "ID")), 77);
}

TEST_F(GridTest, TheStoredOrderComesBackWhateverOrderTheRowsAreRead)
{
    // Stored in field order; applied in that order the moves would give
    // PREZZO, ID, CODICE, DESCRIZIONE.
    memorizza({{0, "ID", 40, 2, "Id", {}, 1, 0, "ARTICOLI.ID"},
               {0, "CODICE", 80, 3, "Codice", {}, 1, 0, "ARTICOLI.CODICE"},
               {0, "DESCRIZIONE", 200, 1, "Descrizione", {}, 1, 0, "ARTICOLI.DESCRIZIONE"},
               {0, "PREZZO", 90, 0, "Prezzo", {}, 1, 0, "ARTICOLI.PREZZO"}});
    auto f = aperta();
    // Titles follow POSIZIONE 0, 1, 2, 3, not the order in which the rows were written.
    EXPECT_EQ(titoli(*f->griglia), (QStringList{"Prezzo", "Descrizione", "Id", "Codice"}));
}

TEST_F(GridTest, ARowOfAFieldTheQueryLacksTouchesNoOtherColumn)
{
    memorizza({{0, "ID", 50, 0, "Codice interno", {}, 1, 0, "ARTICOLI.ID"},
               {0, "SCONTO", 300, 1, "Sconto", {}, 0, 255, "ARTICOLI.SCONTO"},
               {0, "CODICE", 80, 2, "Cod.", {}, 1, 0, "ARTICOLI.CODICE"}});
    auto f = aperta();
    TKVTGrid &g = *f->griglia;
    // SCONTO's position 1 is skipped, so DESCRIZIONE keeps its place between the stored ID and
    // CODICE, and neither SCONTO's width 300 nor its colour lands on it.
    EXPECT_EQ(titoli(g), (QStringList{"Codice interno", "DESCRIZIONE", "Cod.", "PREZZO"}));
    EXPECT_NE(g.columnWidth(campo(g, "DESCRIZIONE")), 300);
    EXPECT_EQ(g.columnWidth(campo(g, "CODICE")), 80);
    EXPECT_EQ(sfondo(g.model()->index(0, campo(g, "DESCRIZIONE")).data(Qt::BackgroundRole)), std::nullopt);
}

TEST_F(GridTest, AFailedSaveLeavesTheEarlierLayoutWholeAndTheGridUsable)
{
    // The trigger refuses only a write of PREZZO with width 150, so the default layout saved first
    // goes through.
    tmp.exec({QStringLiteral("CREATE EXCEPTION SALVATAGGIO_RIFIUTATO 'layout refused'"),
              QStringLiteral("CREATE TRIGGER STOASP1_RIFIUTA FOR STOASP1 ACTIVE BEFORE INSERT OR UPDATE AS BEGIN "
                             "IF (NEW.NOMECAMPO = 'PREZZO' AND NEW.LARGHEZZA = 150) THEN "
                             "EXCEPTION SALVATAGGIO_RIFIUTATO; END")});
    // The fields as stored (the changed rows are written over) and a field
    // the stored layout lacks (all rows are written anew).
    for (const bool manca : {false, true}) {
        SCOPED_TRACE(manca ? "a field missing" : "the same fields");
        recorder.clear();
        // Each case has its own situation, so one case's rows never mix with the other's.
        const int situazione = manca ? 5 : 4;
        aperta(situazione)->query.Close();
        if (manca)
            tmp.exec(QStringLiteral("DELETE FROM STOASP1 WHERE CODICESITUAZIONE = 5 AND NOMECAMPO = 'ID'"));
        const Rows prima = memorizzate();
        auto f = aperta(situazione);
        // A row before the refused one changes too: both stay as they were.
        f->griglia->horizontalHeader()->resizeSection(campo(*f->griglia, "CODICE"), 150);
        f->griglia->horizontalHeader()->resizeSection(campo(*f->griglia, "PREZZO"), 150);
        QString errore;
        try {
            // Called directly, the save lets the database error through.
            f->griglia->SalvaAspetto();
        } catch (const db::DbError &e) {
            errore = e.message();
        }
        ASSERT_TRUE(errore.contains(QStringLiteral("layout refused")));
        // Neither resized row was written, so the save went in as a whole or not at all.
        EXPECT_EQ(memorizzate(), prima);

        // The window's close shows the failure and closes all the same.
        f->query.Close();
        // The message joins the fixed text and the engine's message with a carriage return.
        EXPECT_EQ(recorder.messages(), (std::vector<RecordedMessage>{
                                           {Kind::Error, QStringLiteral("Errore"),
                                            QStringLiteral("Fallito salvataggio aspetto griglia:\r") + errore}}));
        EXPECT_FALSE(f->query.Active());
        EXPECT_EQ(memorizzate(), prima);
        f->query.Open();
        EXPECT_EQ(colonna(*f->griglia, QStringLiteral("ID")), (QStringList{"1", "2", "3"}));
    }
}

// ---------------------------------------------------------------- stored sort orders

struct CasoOrdinamento
{
    // One stored-sort case: the rows staged before opening and the lines the grid must add after
    // kSqlArticoli.
    const char *nome;
    std::vector<Riga> righe;
    QStringList orderBy;
    QStringList ids; // the rows in the order shown; empty: not checked
};

// Lets gtest show a failing case by its name.
void PrintTo(const CasoOrdinamento &c, std::ostream *os) { *os << c.nome; }

class StoredSort : public GridTest, public ::testing::WithParamInterface<CasoOrdinamento>
{
};

TEST_P(StoredSort, AddsTheOrderByOfTheKeysTheQueryHas)
{
    memorizza(GetParam().righe);
    auto f = aperta();
    EXPECT_EQ(f->query.SQL, kSqlArticoli + GetParam().orderBy);
    if (!GetParam().ids.isEmpty()) {
        EXPECT_EQ(colonna(*f->griglia, QStringLiteral("ID")), GetParam().ids);
    }
    EXPECT_TRUE(recorder.messages().empty());
}

// Across these cases an ORDINAMENTO of 1 sorts ascending, and 2 or a negative value sorts
// descending. Keys the query lacks are dropped; the first key kept opens ORDER BY, and each later
// one adds a line starting with a comma. When every stored key is dropped no ORDER BY is added,
// not even the primary key's, while a key stored under another situation leaves the primary-key
// order.
INSTANTIATE_TEST_SUITE_P(
    Layouts, StoredSort,
    ::testing::Values(
        CasoOrdinamento{"SingleKeyAscending",
                        {{0, "DESCRIZIONE", {}, {}, {}, 1, {}, {}, "ARTICOLI.DESCRIZIONE"}},
                        {"ORDER BY ARTICOLI.DESCRIZIONE"},
                        {"2", "3", "1"}},
        CasoOrdinamento{"SingleKeyDescending",
                        {{0, "DESCRIZIONE", {}, {}, {}, 2, {}, {}, "ARTICOLI.DESCRIZIONE"}},
                        {"ORDER BY ARTICOLI.DESCRIZIONE DESC"},
                        {"1", "3", "2"}},
        CasoOrdinamento{"SingleKeyTheQueryLacks",
                        {{0, "SCONTO", {}, {}, {}, 1, {}, {}, "ARTICOLI.SCONTO"}},
                        {},
                        {}},
        CasoOrdinamento{"FirstUsableKeyOpensTheClause",
                        {{0, "SCONTO", {}, {}, {}, 10, {}, {}, "ARTICOLI.SCONTO"},
                         {0, "PREZZO", {}, {}, {}, -20, {}, {}, "ARTICOLI.PREZZO"},
                         {0, "CODICE", {}, {}, {}, 30, {}, {}, "ARTICOLI.CODICE"}},
                        {"ORDER BY ARTICOLI.PREZZO DESC", ",ARTICOLI.CODICE"},
                        {"1", "2", "3"}},
        // The stored origin finds the column; the engine's own origin of
        // the column goes into the statement.
        CasoOrdinamento{"OriginQuotedByAnOlderProgram",
                        {{0, "DESCRIZIONE", {}, {}, {}, 1, {}, {}, "\"ARTICOLI\".\"DESCRIZIONE\""}},
                        {"ORDER BY ARTICOLI.DESCRIZIONE"},
                        {"2", "3", "1"}},
        CasoOrdinamento{"OriginQuotedInLowerCase",
                        {{0, "DESCRIZIONE", {}, {}, {}, 2, {}, {}, "\"articoli\".\"descrizione\""},
                         {0, "CODICE", {}, {}, {}, {}, {}, {}, "articoli.codice"}},
                        {"ORDER BY ARTICOLI.DESCRIZIONE DESC"},
                        {"1", "3", "2"}},
        CasoOrdinamento{"SeveralKeysStoredInLowerCase",
                        {{0, "PREZZO", {}, {}, {}, -10, {}, {}, "\"articoli\".\"prezzo\""},
                         {0, "CODICE", {}, {}, {}, 20, {}, {}, "articoli.codice"}},
                        {"ORDER BY ARTICOLI.PREZZO DESC", ",ARTICOLI.CODICE"},
                        {"1", "2", "3"}},
        CasoOrdinamento{"AnotherGridsKeyIsNotOurs",
                        {{9, "DESCRIZIONE", {}, {}, {}, 1, {}, {}, "ARTICOLI.DESCRIZIONE"}},
                        {"ORDER BY ARTICOLI.ID"},
                        {"1", "2", "3"}}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(GridTest, ReopeningAStatementTheWindowDidNotRebuildKeepsItTheSame)
{
    // CODICE is stored descending, so the statement ends in CODICE DESC instead of the primary
    // key.
    memorizza({{0, "CODICE", {}, {}, {}, 2, {}, {}, "ARTICOLI.CODICE"}});
    auto f = aperta();
    const QStringList ordinato = kSqlArticoli + QStringList{"ORDER BY ARTICOLI.CODICE DESC"};
    ASSERT_EQ(f->query.SQL, ordinato);
    // A search in progress: the window's handler leaves the statement alone.
    f->griglia->RicercaInCorso = true;
    // Five reopens during a search leave one ORDER BY line, never a second.
    for (int i = 0; i < 5; ++i) {
        f->riapri();
        EXPECT_EQ(f->query.SQL, ordinato);
    }
    // CODICE descending gives C03, B02, A01, hence IDs 3, 2, 1.
    EXPECT_EQ(colonna(*f->griglia, QStringLiteral("ID")), (QStringList{"3", "2", "1"}));
    // Back to normal, the window rebuilds and the grid adds its line once.
    f->griglia->RicercaInCorso = false;
    f->riapri();
    EXPECT_EQ(f->query.SQL, ordinato);
    // SQLIniziale is still the window's statement, without the grid's line.
    EXPECT_EQ(f->griglia->SQLIniziale, kSqlArticoli);
}

TEST_F(GridTest, TheProbeOnlyPreparesTheStatement)
{
    // Every run of the procedure counts one, whatever happens to its transaction.
    tmp.exec({QStringLiteral("CREATE GENERATOR ESECUZIONI"),
              QStringLiteral("CREATE PROCEDURE ELENCO RETURNS (ID Integer, NOME Varchar(10)) AS DECLARE X BIGINT; BEGIN "
                             "X = GEN_ID(ESECUZIONI, 1); ID = 2; NOME = 'due'; SUSPEND; ID = 1; NOME = 'uno'; SUSPEND; END")});
    // The stored key gives an ORDER BY even with no main table, with the origin ELENCO.ID found
    // through the statement.
    memorizza({{0, "ID", {}, {}, {}, 1, {}, {}, "ELENCO.ID"}});
    auto f = aperta(0, {QStringLiteral("SELECT * FROM ELENCO")}, QString());
    EXPECT_EQ(f->query.SQL, (QStringList{"SELECT * FROM ELENCO", "ORDER BY ELENCO.ID"}));
    // The procedure yields ID 2 then ID 1; the ORDER BY puts uno first.
    EXPECT_EQ(colonna(*f->griglia, QStringLiteral("NOME")), (QStringList{"uno", "due"}));
    // There was one run in all: finding the columns' origins prepared the statement without
    // executing it.
    EXPECT_EQ(db::LeggiGeneratore(QStringLiteral("ESECUZIONI"), db(), 0), 1);
}

// ---------------------------------------------------------------- SETGRID and TABX

struct CasoImpostazioni
{
    // One SETGRID case: the values spliced in after project 534 and user 1, and the settings the
    // grid should end with.
    const char *nome;
    QString riga; // the SETGRID values after project and user; empty: no row
    std::uint32_t recordSelezionato, campiIndicizzati, campoOrdinamento;
    bool timer, f5Sempre;
};

void PrintTo(const CasoImpostazioni &c, std::ostream *os) { *os << c.nome; }

class GridSettings : public GridTest, public ::testing::WithParamInterface<CasoImpostazioni>
{
};

TEST_P(GridSettings, AreReadWithTheirDefaultsAndColourTheSortTitle)
{
    const CasoImpostazioni &c = GetParam();
    if (!c.riga.isEmpty())
        tmp.exec(QStringLiteral("INSERT INTO SETGRID VALUES (534, 1, %1)").arg(c.riga));
    // A row for user 2, which this grid, running as user 1, must not read.
    tmp.exec(QStringLiteral("INSERT INTO SETGRID VALUES (534, 2, 1, 1, 1, 1, 1)")); // another user's
    memorizza({{0, "DESCRIZIONE", {}, {}, {}, 1, {}, {}, "ARTICOLI.DESCRIZIONE"}});
    auto f = aperta();
    TKVTGrid &g = *f->griglia;
    EXPECT_EQ(g.ColoreRecordSelezionato(), c.recordSelezionato);
    EXPECT_EQ(g.ColoreCampiIndicizzati(), c.campiIndicizzati);
    EXPECT_EQ(g.ColoreCampoOrdinamento(), c.campoOrdinamento);
    EXPECT_EQ(g.TimerRicerca(), c.timer);
    EXPECT_EQ(g.RicercaF5Sempre(), c.f5Sempre);
    // The header of the stored sort column takes ColoreCampoOrdinamento, converted as rgb() does;
    // other headers have no brush.
    EXPECT_EQ(sfondo(g.model()->headerData(campo(g, "DESCRIZIONE"), Qt::Horizontal, Qt::BackgroundRole)),
              rgb(c.campoOrdinamento));
    EXPECT_EQ(sfondo(g.model()->headerData(campo(g, "ID"), Qt::Horizontal, Qt::BackgroundRole)), std::nullopt);
}

// In these cases NULL and 0 leave a colour at its default; the timer is on with no row and for 1,
// and off for 2 and for NULL; F5 is on only for 1.
INSTANTIATE_TEST_SUITE_P(
    Rows, GridSettings,
    ::testing::Values(CasoImpostazioni{"NoRow", {}, 0x80000001, 65535, 255, true, false},
                      CasoImpostazioni{"ZeroColoursAndOtherSwitches", "NULL, 0, 2, 1, 16711680", 0x80000001, 65535,
                                       16711680, false, true},
                      CasoImpostazioni{"ColoursAndTimer", "8421504, 12632256, 1, 0, 65280", 8421504, 12632256, 65280,
                                       true, false},
                      // 0x8000000D, the highlight colour of the palette.
                      CasoImpostazioni{"SystemColour", "NULL, NULL, NULL, NULL, -2147483635", 0x80000001, 65535,
                                       0x8000000D, false, false}),
    [](const auto &info) { return std::string(info.param.nome); });

struct CasoMemPos
{
    // One TABX case: the text stored for the setting and whether the grid should read it as
    // disabling layout memory.
    const char *nome;
    QString testo; // TESTO of DisabilitaMemPosGriglie; empty: no row
    bool disabilitata;
};

void PrintTo(const CasoMemPos &c, std::ostream *os) { *os << c.nome; }

class LayoutMemory : public GridTest, public ::testing::WithParamInterface<CasoMemPos>
{
};

TEST_P(LayoutMemory, DisabledKeepsTheUsersLayoutAndWritesUnderTheNegativeSituation)
{
    const CasoMemPos &c = GetParam();
    if (!c.testo.isEmpty())
        tmp.exec(QStringLiteral("INSERT INTO TABX (CODICE, NOME, TESTO, UTENTE) VALUES "
                                "(1, 'DisabilitaMemPosGriglie', '%1', 1)").arg(c.testo));
    // CODICE is stored first, so the titles show that the user's layout was applied.
    memorizza({{14, "CODICE", 150, 0, "Codice", {}, 1, 0, "ARTICOLI.CODICE"},
               {14, "ID", 40, 1, "ID", {}, 1, 0, "ARTICOLI.ID"},
               {14, "DESCRIZIONE", 200, 2, "DESCRIZIONE", {}, 1, 0, "ARTICOLI.DESCRIZIONE"},
               {14, "PREZZO", 90, 3, "PREZZO", {}, 1, 0, "ARTICOLI.PREZZO"}});
    {
        auto f = aperta(14);
        TKVTGrid &g = *f->griglia;
        EXPECT_EQ(g.MemPosDisabilitata(), c.disabilitata);
        EXPECT_EQ(g.Situazione(), 14);
        // When disabled, the grid keeps situation 14 for itself but stores under -14.
        EXPECT_EQ(g.SituazioneMemorizzata(), c.disabilitata ? -14 : 14);
        EXPECT_EQ(titoli(g), (QStringList{"Codice", "ID", "DESCRIZIONE", "PREZZO"}));
        g.horizontalHeader()->resizeSection(campo(g, "DESCRIZIONE"), 300);
    }
    const Rows positivo = rows(db(), QStringLiteral("SELECT NOMECAMPO, LARGHEZZA FROM STOASP1 WHERE CODICESITUAZIONE = 14 "
                                                    "ORDER BY POSIZIONE"));
    const Rows negativo = rows(db(), QStringLiteral("SELECT NOMECAMPO, LARGHEZZA FROM STOASP1 WHERE CODICESITUAZIONE = -14 "
                                                    "ORDER BY POSIZIONE"));
    // Disabled: the user's rows under 14 stay as they were and the widened DESCRIZIONE lands under
    // -14 only; otherwise it overwrites 14 and nothing goes under -14.
    if (c.disabilitata) {
        EXPECT_EQ(positivo, (Rows{"CODICE|150", "ID|40", "DESCRIZIONE|200", "PREZZO|90"}));
        EXPECT_EQ(negativo, (Rows{"CODICE|150", "ID|40", "DESCRIZIONE|300", "PREZZO|90"}));
        // The next session starts again from the user's own layout.
        auto f = aperta(14);
        EXPECT_EQ(f->griglia->columnWidth(campo(*f->griglia, "DESCRIZIONE")), 200);
    } else {
        EXPECT_EQ(positivo, (Rows{"CODICE|150", "ID|40", "DESCRIZIONE|300", "PREZZO|90"}));
        EXPECT_TRUE(negativo.empty());
    }
    EXPECT_TRUE(recorder.messages().empty());
}

// Only the text 1 disables it; 2, a non-number and no row leave it enabled.
INSTANTIATE_TEST_SUITE_P(TabX, LayoutMemory,
                         ::testing::Values(CasoMemPos{"One", "1", true}, CasoMemPos{"Two", "2", false},
                                           CasoMemPos{"NotANumber", "si", false}, CasoMemPos{"NoRow", {}, false}),
                         [](const auto &info) { return std::string(info.param.nome); });

// ---------------------------------------------------------------- rows and formats

TEST_F(GridTest, RowsAreReadInPagesAndCtrlEndReadsToTheLast)
{
    riempiNumeri();
    auto f = aperta(0, {QStringLiteral("SELECT * FROM NUMERI")}, QStringLiteral("NUMERI"));
    TKVTGrid &g = *f->griglia;
    // Opening reads one page, and the query knows more rows are left.
    EXPECT_EQ(g.model()->rowCount(), TIBQuery::RighePerPagina);
    EXPECT_FALSE(f->query.TuttoLetto());

    // Scrolling to the bottom reads exactly one more page.
    g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum());
    EXPECT_EQ(g.model()->rowCount(), 2 * TIBQuery::RighePerPagina);

    g.setFocus();
    // Ctrl+End reads every row, then moves both the grid and the query to the last one, ID 1000.
    QTest::keyClick(&g, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(g.model()->rowCount(), 1000);
    EXPECT_TRUE(f->query.TuttoLetto());
    EXPECT_EQ(g.currentIndex().row(), 999);
    EXPECT_EQ(f->query.RecNo(), 999);
    EXPECT_EQ(f->query.FieldByName(QStringLiteral("NOME")).toString(), QStringLiteral("N1000"));
}

TEST_F(GridTest, AReadFailureIsShownAndTheGridStaysUsable)
{
    riempiNumeri();
    // Row 300 divides by zero, so fetching fails there.
    const QStringList sql{QStringLiteral("SELECT ID, 1/(ID-300) AS X FROM NUMERI")};
    // The engine's own text for row 300.
    QString errore;
    {
        // Fetches the same statement straight from the engine, with the ORDER BY the grid adds for
        // NUMERI's key, to capture its exact message.
        db::Transaction t(db());
        db::Statement st(t, sql + QStringList{QStringLiteral("ORDER BY NUMERI.ID")});
        st.execute();
        try {
            while (st.fetch()) {
            }
        } catch (const db::DbError &e) {
            errore = e.message();
        }
    }
    ASSERT_FALSE(errore.isEmpty());

    auto f = aperta(0, sql, QStringLiteral("NUMERI"));
    TKVTGrid &g = *f->griglia;
    g.setFocus();
    QTest::keyClick(&g, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(recorder.messages(), (std::vector<RecordedMessage>{
                                       {Kind::Error, QStringLiteral("Errore"),
                                        QStringLiteral("Fallita lettura dati griglia:\r") + errore}}));
    // The 299 rows before the failure stay, the current row is the last of them, and the grid asks
    // for no more, so no further fetch is tried.
    EXPECT_EQ(g.model()->rowCount(), 299);
    EXPECT_EQ(g.currentIndex().row(), 298);
    EXPECT_TRUE(f->query.Active());
    EXPECT_FALSE(g.model()->canFetchMore({}));

    f->riapri();
    // Reopening starts over with one page and shows no new message.
    EXPECT_EQ(g.model()->rowCount(), TIBQuery::RighePerPagina);
    EXPECT_EQ(recorder.messages().size(), 1u);
}

TEST_F(GridTest, AFieldShowsWithTheDisplayFormatTheWindowGives)
{
    auto f = finestra();
    // Set on the closed query by a lowercase field name; it holds for the open and across a
    // reopen.
    f->query.SetDisplayFormat(QStringLiteral("prezzo"), QStringLiteral(",0.00"));
    f->query.Open();
    // The format gives grouping and two decimals, so 1234.5 shows as 1.234,50, right-aligned.
    EXPECT_EQ(colonna(*f->griglia, QStringLiteral("PREZZO")), (QStringList{"1.234,50", "1,50", "0,75"}));
    EXPECT_EQ(f->griglia->model()->index(0, campo(*f->griglia, "PREZZO")).data(Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
    f->riapri();
    EXPECT_EQ(colonna(*f->griglia, QStringLiteral("PREZZO")), (QStringList{"1.234,50", "1,50", "0,75"}));
    // A change while the grid shows the rows redraws the column.
    QSignalSpy ridisegno(f->griglia->model(), &QAbstractItemModel::dataChanged);
    f->query.SetDisplayFormat(QStringLiteral("PREZZO"), QString());
    // Clearing the format emits one dataChanged for the PREZZO column, and the cells go back to
    // the default text.
    ASSERT_EQ(ridisegno.size(), 1);
    EXPECT_EQ(ridisegno.front().at(0).toModelIndex().column(), campo(*f->griglia, "PREZZO"));
    EXPECT_EQ(colonna(*f->griglia, QStringLiteral("PREZZO")), (QStringList{"1234,5", "1,5", "0,75"}));
}

} // namespace
