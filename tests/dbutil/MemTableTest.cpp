/*
 * Checks MemTable, an in-memory table whose fields are added one by one. Rows are filled through
 * append or edit with setText, then kept with post or dropped with cancel; locate searches them
 * and sort orders them. The people() helper gives the four rows most cases start from. The last
 * case loads structure and rows from a Statement over a temporary database, then from another
 * MemTable.
 */
#include "dbutil/DbError.h"
#include "dbutil/MemTable.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "support/TempDatabase.h"

#include <gtest/gtest.h>

using namespace melvorn::db;

namespace {

// Codice is added with true and never given a text, yet reads back 1 to 4; Nome holds 6
// characters, and dates are day/month/year text, one of them empty.
MemTable people()
{
    MemTable t;
    t.addField(QStringLiteral("Codice"), FieldKind::Integer, 0, true);
    t.addField(QStringLiteral("Nome"), FieldKind::String, 6);
    t.addField(QStringLiteral("Citta"), FieldKind::String, 20);
    t.addField(QStringLiteral("Data"), FieldKind::Date);
    const char *rows[][3] = {{"rossi", "Milano", "03/02/2024"}, {"Bianchi", "roma", ""},
                             {"verdi", "Milano", "01/02/2024"}, {"Neri", "Roma", "15/01/2024"}};
    // Each row is append, then setText per field, then post, which stores it.
    for (auto &r : rows) {
        t.append();
        t.setText(QStringLiteral("Nome"), QString::fromUtf8(r[0]));
        t.setText(QStringLiteral("Citta"), QString::fromUtf8(r[1]));
        t.setText(QStringLiteral("Data"), QString::fromUtf8(r[2]));
        t.post();
    }
    return t;
}

// Values of one field as strings, row by row.
QStringList column(const MemTable &t, const QString &field)
{
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r)
        out << t.value(r, field).toString();
    return out;
}

TEST(MemTable, AppendEditPostAndTextAssignment)
{
    MemTable t = people();
    EXPECT_EQ(column(t, QStringLiteral("Codice")), (QStringList{"1", "2", "3", "4"}));
    EXPECT_TRUE(t.value(1, QStringLiteral("Data")).isNull()); // empty text leaves a date empty
    EXPECT_EQ(t.value(0, QStringLiteral("Data")), Value(QDate(2024, 2, 3)));

    // setCurrent returns true for a valid row; edit then works on that row.
    ASSERT_TRUE(t.setCurrent(1));
    t.edit();
    t.setText(QStringLiteral("Nome"), QStringLiteral("Bianchini")); // cut to the field's size
    // Until post the field shows the whole text; post cuts it to Nome's 6 characters.
    EXPECT_EQ(t.field(QStringLiteral("Nome")).toString(), QStringLiteral("Bianchini"));
    t.post();
    EXPECT_EQ(t.value(1, QStringLiteral("Nome")), Value(QStringLiteral("Bianch")));

    t.edit();
    t.setText(QStringLiteral("Nome"), QStringLiteral("x"));
    // cancel drops the pending edit and keeps the posted value.
    t.cancel();
    EXPECT_EQ(t.value(1, QStringLiteral("Nome")), Value(QStringLiteral("Bianch")));
    // Text that is not a number is refused for the Integer field with DbError.
    EXPECT_THROW(t.setText(QStringLiteral("Codice"), QStringLiteral("dieci")), DbError);
}

TEST(MemTable, LocateOnOneOrSeveralFields)
{
    MemTable t = people();
    // locate returns the first matching row and makes it current: "Roma" matches only row 3, since
    // row 1 holds "roma".
    EXPECT_EQ(t.locate({QStringLiteral("Citta")}, {Value(QStringLiteral("Roma"))}), 3);
    EXPECT_EQ(t.current(), 3);
    // With caseInsensitive, field name and value both match ignoring case, so row 1 is found
    // first.
    EXPECT_EQ(t.locate({QStringLiteral("citta")}, {Value(QStringLiteral("ROMA"))}, {.caseInsensitive = true}), 1);
    EXPECT_EQ(t.locate({QStringLiteral("Citta"), QStringLiteral("Nome")},
                       {Value(QStringLiteral("Milano")), Value(QStringLiteral("verdi"))}),
              2);
    // partialKey matches "Ne" as a prefix of "Neri".
    EXPECT_EQ(t.locate({QStringLiteral("Nome")}, {Value(QStringLiteral("Ne"))}, {.partialKey = true}), 3);
    // A NULL value finds the row whose date was left empty.
    EXPECT_EQ(t.locate({QStringLiteral("Data")}, {Value()}), 1);
    EXPECT_EQ(t.locate({QStringLiteral("Codice")}, {Value(3)}), 2);
    EXPECT_EQ(t.locate({QStringLiteral("Nome")}, {Value(QStringLiteral("nessuno"))}), std::nullopt);
}

TEST(MemTable, SortOnOneOrSeveralFields)
{
    MemTable t = people();
    t.sort({QStringLiteral("Nome")});
    EXPECT_EQ(column(t, QStringLiteral("Nome")), (QStringList{"Bianch", "Neri", "rossi", "verdi"}));
    // Setting the third argument to true leaves this order unchanged.
    t.sort({QStringLiteral("Nome")}, {}, true);
    EXPECT_EQ(column(t, QStringLiteral("Nome")), (QStringList{"Bianch", "Neri", "rossi", "verdi"}));
    // City ascending and date descending: the Milano rows give codes 1 (3 Feb) then 3 (1 Feb), and
    // the two Roma spellings give 4 then 2.
    t.sort({QStringLiteral("Citta"), QStringLiteral("Data")}, {false, true}, true);
    EXPECT_EQ(column(t, QStringLiteral("Codice")), (QStringList{"1", "3", "4", "2"}));
    // Ascending dates put the NULL first: codes 2, then 4 (15 Jan), 3 (1 Feb) and 1 (3 Feb).
    t.sort({QStringLiteral("Data")});
    EXPECT_EQ(column(t, QStringLiteral("Codice")), (QStringList{"2", "4", "3", "1"})); // NULL first
}

TEST(MemTable, LoadsStructureAndRowsFromACursorOrAnotherTable)
{
    melvorn::test::TempDatabase tmp;
    // A VARCHAR(12) and a NUMERIC(9,2) column; the second row has NULLs in both.
    tmp.exec({QStringLiteral("CREATE TABLE SRC (ID INTEGER, NOME VARCHAR(12), IMPORTO NUMERIC(9,2))"),
              QStringLiteral("INSERT INTO SRC VALUES (1, 'uno', 1.50)"),
              QStringLiteral("INSERT INTO SRC VALUES (2, NULL, NULL)")});
    Transaction tr(tmp.db());
    Statement st(tr, QStringLiteral("SELECT ID, NOME AS DESCRIZIONE, IMPORTO FROM SRC ORDER BY ID"));
    st.execute();
    MemTable t;
    // loadFrom names fields by the cursor's column labels (the alias DESCRIZIONE), sizes the text
    // from VARCHAR(12) and maps NUMERIC to Bcd, so 1.50 becomes Decimal{150, 2}.
    t.loadFrom(st);
    ASSERT_EQ(t.fieldCount(), 3);
    EXPECT_EQ(t.fieldDef(1).name, QStringLiteral("DESCRIZIONE"));
    EXPECT_EQ(t.fieldDef(1).size, 12);
    EXPECT_EQ(t.fieldDef(2).kind, FieldKind::Bcd);
    ASSERT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.value(0, 2), Value(Decimal{150, 2}));
    EXPECT_TRUE(t.value(1, 1).isNull());

    MemTable copy;
    // Copying from another MemTable keeps the rows, and field lookup by name ignores case.
    copy.loadFrom(t);
    EXPECT_EQ(copy.rowCount(), 2);
    EXPECT_EQ(copy.value(0, QStringLiteral("descrizione")), Value(QStringLiteral("uno")));
}

} // namespace
