/*
 * Exercises LocalTable, which creates, fills, reads, empties and deletes table files (a .DB with a
 * .MB memo file) in a temporary folder. Some cases round-trip every field kind; others cross-check
 * bytes and records against the paradox library in both directions, and others check which values
 * and structures are refused. The locking cases take flock locks from another process or from
 * another descriptor of this process, and set them against shared and exclusive opens. Under an
 * exclusive hold, writes reach the table's name only on close(). Each test gets a fresh folder
 * from the fixture's SetUp.
 */
#include "dbutil/LocalTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "OtherProgramLock.h"
#include "ValuePrinter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

extern "C" {
#include <paradox.h>
}

namespace melvorn::db {
namespace {

using test::LockInOtherProcess;

// A lock of this process on its own file descriptor (another open file description).
class LockOnOtherDescriptor
{
public:
    // Opens the file read-only on a descriptor of its own, so its flock lock belongs to a separate
    // open file description and conflicts even with locks this process holds through LocalTable;
    // LOCK_NB makes a conflict fail at once instead of waiting.
    LockOnOtherDescriptor(const QString &path, bool exclusive)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        // m_locked stays false when open fails or when the non-blocking flock meets a conflicting
        // lock.
        m_locked = m_fd >= 0 && ::flock(m_fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
    }
    // Closing the descriptor drops its flock lock, so the lock lasts exactly as long as the
    // object's scope.
    ~LockOnOtherDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool locked() const { return m_locked; }

private:
    int m_fd = -1;
    bool m_locked = false;
};

// One field of each kind in a fixed order; index 4 is LargeInt, 10 Memo and 11 Blob, which the
// round-trip test adjusts to what reading back reports.
std::vector<LocalField> allKinds()
{
    return {
        {QStringLiteral("Codice"), FieldKind::SmallInt, 0},
        {QStringLiteral("Riga"), FieldKind::Float, 0},
        {QStringLiteral("Descrizione"), FieldKind::String, 10},
        {QStringLiteral("Numero"), FieldKind::Integer, 0},
        {QStringLiteral("Grande"), FieldKind::LargeInt, 0},
        {QStringLiteral("Importo"), FieldKind::Bcd, 2},
        {QStringLiteral("Data"), FieldKind::Date, 0},
        {QStringLiteral("Ora"), FieldKind::Time, 0},
        {QStringLiteral("Momento"), FieldKind::DateTime, 0},
        {QStringLiteral("Attivo"), FieldKind::Boolean, 0},
        {QStringLiteral("Note"), FieldKind::Memo, 20},
        {QStringLiteral("Dati"), FieldKind::Blob, 0},
    };
}

class LocalTableTest : public ::testing::Test
{
protected:
    // The table files live two levels below the temporary directory, which SetUp creates before
    // each test.
    QString folder() const { return dir.path() + QStringLiteral("/QUERY/RISPTMP"); }
    QString path(const QString &name) const { return folder() + QLatin1Char('/') + name; }

    // ASSERT_TRUE in SetUp stops the test if the folder cannot be made.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder())); }

    // A table with two text rows, closed.
    void makeTable(const QString &name, int rows = 2)
    {
        // Rows are appended only after open; close leaves the files for the test to open again,
        // with texts "riga 1", "riga 2" and so on.
        LocalTable t(folder(), name);
        t.createTable({{QStringLiteral("Testo"), FieldKind::String, 20}});
        t.open();
        for (int i = 0; i < rows; ++i)
            t.appendRow({QStringLiteral("riga %1").arg(i + 1)});
        t.close();
    }

    // Removed with its contents when the fixture is destroyed, so no table outlives its test.
    QTemporaryDir dir;
};

TEST_F(LocalTableTest, RoundTripOfEveryKind)
{
    // Over 5000 characters ending in non-ASCII letters, so the memo cannot fit its in-record part
    // and must come back from the memo file unchanged.
    const QString longMemo = QString(5000, QLatin1Char('m')) + QStringLiteral("ùfine");
    // Row 0 holds values near the limits of several kinds, row 1 a text longer than its field and
    // a 3000-byte blob, row 2 only NULLs, row 3 zeros and empty texts.
    const std::vector<std::vector<Value>> written = {
        {1, 1.0, QStringLiteral("àèé€ ok"), 2147483647, std::int64_t(9007199254740993), Decimal{-12345, 2},
         QDate(2024, 2, 29), Time::fromHms(23, 59, 58, 1230),
         Timestamp{QDate(1999, 12, 31), Time::fromHms(12, 0, 1, 5000)}, true, QStringLiteral("breve"),
         QByteArray("\x00\x01\xff", 3)},
        {-32767, -0.5, QStringLiteral("testo troppo lungo"), -2147483647, std::int64_t(-1), Decimal{7, 0},
         QDate(1, 1, 1), Time::fromHms(0, 0, 0), Timestamp{QDate(1900, 1, 1), Time::fromHms(0, 0, 0)}, false,
         longMemo, QByteArray(3000, 'b')},
        {Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value()},
        {0, 0.0, QString(), 0, std::int64_t(0), Decimal{0, 2}, Value(), Value(), Value(), Value(), QString(),
         QByteArray()},
    };
    {
        LocalTable t(folder(), QStringLiteral("TUTTI.DB"));
        // Two key fields; creating leaves the table closed, which the next check asserts.
        t.createTable(allKinds(), 2);
        EXPECT_FALSE(t.isOpen());
        t.open();
        for (const auto &row : written)
            t.appendRow(row);
        EXPECT_EQ(t.rowCount(), 4);
        t.close();
    }

    // Opened under a lower-case name: the file is found whatever the letter case.
    LocalTable t(folder(), QStringLiteral("tutti.db")); // found whatever the letter case
    t.open();
    EXPECT_EQ(t.keyFieldCount(), 2);
    std::vector<LocalField> expectedFields = allKinds();
    // LargeInt is read back as Bcd with no decimals, and the blob's size comes back as 10, so the
    // expected structure differs from the one created.
    expectedFields[4] = {QStringLiteral("Grande"), FieldKind::Bcd, 0};
    expectedFields[11].size = 10;
    EXPECT_EQ(t.fields(), expectedFields);
    // fieldIndex ignores letter case and gives -1 for an unknown name.
    EXPECT_EQ(t.fieldIndex(QStringLiteral("NOTE")), 10);
    EXPECT_EQ(t.fieldIndex(QStringLiteral("Altro")), -1);

    // Start from what was written and change only what the table stores differently.
    std::vector<std::vector<Value>> expected = written;
    expected[0][5] = Decimal{-12345, 2};
    expected[0][7] = Time::fromHms(23, 59, 58, 1230);
    expected[0][8] = Timestamp{QDate(1999, 12, 31), Time::fromHms(12, 0, 1, 5000)};
    expected[1][2] = QStringLiteral("testo trop");  // cut to the field's size
    // LargeInt values come back as Decimal with scale 0, so -1 reads as {-1, 0}.
    expected[1][4] = Decimal{-1, 0};
    // The Bcd field has 2 decimals, so 7 with scale 0 reads back rescaled as {700, 2}.
    expected[1][5] = Decimal{700, 2};
    expected[0][4] = Decimal{9007199254740993, 0};
    expected[3][2] = Value();  // empty texts and memos are NULL in the table
    // A zero LargeInt reads as {0, 0}; row 2's NULLs come back unchanged.
    expected[3][4] = Decimal{0, 0};
    expected[3][10] = Value();
    expected[3][11] = Value();
    EXPECT_EQ(t.rows(), expected);
}

TEST_F(LocalTableTest, FilesReadBackWithTheLibrary)
{
    // Six fields, the first two forming the key.
    LocalTable t(folder(), QStringLiteral("RIGHET.DB"));
    t.createTable({{QStringLiteral("NumeroPagina"), FieldKind::SmallInt, 0},
                   {QStringLiteral("NumeroRiga"), FieldKind::Float, 0},
                   {QStringLiteral("TipoRiga"), FieldKind::SmallInt, 0},
                   {QStringLiteral("Descrizione"), FieldKind::String, 136},
                   {QStringLiteral("Data"), FieldKind::Date, 0},
                   {QStringLiteral("Note"), FieldKind::Memo, 10}},
                  2);
    t.open();
    // TipoRiga is NULL in the first row, and the text holds a non-ASCII letter.
    t.appendRow({3, 2.0, Value(), QStringLiteral("| città |"), QDate(2024, 3, 5), QStringLiteral("breve")});
    // The second memo is 3000 characters, longer than its in-record part of 10, so it goes to a
    // block of its own in the memo file.
    t.appendRow({3, 3.0, 1, QString(), Value(), QStringLiteral("è") + QString(2999, QLatin1Char('x'))});
    t.close();

    // A memo longer than its in-record part lies in a block of its own: type 2,
    // block count, length, modification number, then the text.
    QFile memo(path(QStringLiteral("RIGHET.MB")));
    ASSERT_TRUE(memo.open(QIODevice::ReadOnly));
    const QByteArray blocks = memo.readAll();
    // Two 4096-byte blocks: the long memo lies in the second, at offset 4096, with its text
    // starting nine bytes after the block start.
    ASSERT_EQ(blocks.size(), 2 * 4096);
    EXPECT_EQ(blocks.mid(4096, 7), QByteArray("\x02\x01\x00\xb8\x0b\x00\x00", 7));
    // The accented first letter is stored as a single byte of the table's code page, then the 2999
    // 'x's.
    EXPECT_EQ(blocks.mid(4096 + 9, 3000), QByteArray("\xe8") + QByteArray(2999, 'x'));

    // The library opens the file on its own to check header, field list and records without going
    // through LocalTable.
    pxdoc_t *doc = PX_new();
    ASSERT_EQ(PX_open_file(doc, QFile::encodeName(path(QStringLiteral("RIGHET.DB"))).constData()), 0);
    float keys = 0;
    PX_get_value(doc, "numprimkeys", &keys);
    EXPECT_EQ(keys, 2.0f);
    float codepage = 0;
    PX_get_value(doc, "codepage", &codepage);
    // Text is stored in code page 1252, which the library reports as a number.
    EXPECT_EQ(codepage, 1252.0f);
    ASSERT_EQ(PX_get_num_fields(doc), 6);
    // Expected library type and byte length per field; a memo declared with size 10 appears with
    // length 20.
    const struct
    {
        const char *name;
        int type;
        int length;
    } fields[] = {{"NumeroPagina", pxfShort, 2}, {"NumeroRiga", pxfNumber, 8}, {"TipoRiga", pxfShort, 2},
                  {"Descrizione", pxfAlpha, 136}, {"Data", pxfDate, 4},       {"Note", pxfMemoBLOb, 20}};
    for (int i = 0; i < 6; ++i) {
        const pxfield_t *f = PX_get_field(doc, i);
        EXPECT_STREQ(f->px_fname, fields[i].name);
        EXPECT_EQ(f->px_ftype, fields[i].type);
        EXPECT_EQ(f->px_flen, fields[i].length);
    }
    ASSERT_EQ(PX_get_num_records(doc), 2);
    // PX_retrieve_record returns an array of values allocated through the doc; they are freed at
    // the end.
    pxval_t **values = PX_retrieve_record(doc, 0);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values[0]->value.lval, 3);
    EXPECT_EQ(values[1]->value.dval, 2.0);
    EXPECT_TRUE(values[2]->isnull);
    // The library hands back alpha bytes as stored, so the accented letter is compared as one code
    // page byte.
    EXPECT_EQ(QByteArray(values[3]->value.str.val), QByteArray("| citt\xe0 |"));
    int y = 0, m = 0, d = 0;
    // The stored day number is turned into a calendar date with the library's own conversion
    // before comparison.
    PX_SdnToGregorian(values[4]->value.lval + 1721425, &y, &m, &d);
    EXPECT_EQ(QDate(y, m, d), QDate(2024, 3, 5));
    // The short memo is compared with its explicit length, taken from the value itself.
    EXPECT_EQ(QByteArray(values[5]->value.str.val, values[5]->value.str.len), QByteArray("breve"));
    // Only non-NULL alpha and memo values (indexes 3 and 5) own a string buffer; each value and
    // then the array are freed through doc->free.
    for (int i = 0; i < 6; ++i) {
        if (!values[i]->isnull && (i == 3 || i == 5))
            doc->free(doc, values[i]->value.str.val);
        doc->free(doc, values[i]);
    }
    doc->free(doc, values);
    PX_close(doc);
    PX_delete(doc);
}

TEST_F(LocalTableTest, ReadsMemosWrittenByTheLibrary)
{
    // Short memos go to shared blocks (type 3), long ones to blocks of their own (type 2).
    const QByteArray dbPath = QFile::encodeName(path(QStringLiteral("ALTRO.DB")));
    // Builds a table with the library itself, so LocalTable must read memo blocks it did not
    // write.
    pxdoc_t *doc = PX_new();
    auto *fields = static_cast<pxfield_t *>(doc->malloc(doc, 2 * sizeof(pxfield_t), "fields"));
    fields[0] = {PX_strdup(doc, "N"), pxfShort, 2, 0};
    // Memo length 15 in the library, which LocalTable reports as size 5, ten less, as with 10 and
    // 20 above.
    fields[1] = {PX_strdup(doc, "Testo"), pxfMemoBLOb, 15, 0};
    ASSERT_EQ(PX_create_file(doc, fields, 2, dbPath.constData(), pxfFileTypNonIndexDB), 0);
    ASSERT_EQ(PX_set_blob_file(doc, QFile::encodeName(path(QStringLiteral("ALTRO.MB"))).constData()), 0);
    // Lengths 5, 100, 2000, 5000 and 17 bytes, so both shared blocks and blocks of their own are
    // read.
    const QByteArray memos[] = {"corto", QByteArray(100, 'a'), QByteArray(2000, 'b'), QByteArray(5000, 'c'),
                                QByteArray(17, 'd')};
    for (int i = 0; i < 5; ++i) {
        // 17 bytes: 2 for the short, 15 for the memo field.
        char record[17] = {};
        PX_put_data_short(doc, record, 2, short(i));
        QByteArray memo = memos[i];
        ASSERT_EQ(PX_put_data_blob(doc, record + 2, 15, memo.data(), int(memo.size())), 0);
        ASSERT_GE(PX_put_record(doc, record), 0);
    }
    PX_close(doc);
    PX_delete(doc);

    LocalTable t(folder(), QStringLiteral("ALTRO.DB"));
    t.open();
    EXPECT_EQ(t.fields()[1], (LocalField{QStringLiteral("Testo"), FieldKind::Memo, 5}));
    const auto rows = t.rows();
    ASSERT_EQ(rows.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rows[size_t(i)][0], Value(i));
        // Memos are compared as Latin-1 text; the trailing << i names the failing row.
        EXPECT_EQ(rows[size_t(i)][1], Value(QString::fromLatin1(memos[i]))) << i;
    }
}

TEST_F(LocalTableTest, AppendsAfterReopeningKeepEveryRow)
{
    LocalTable t(folder(), QStringLiteral("SUMPROG.DB"));
    t.createTable({{QStringLiteral("N"), FieldKind::Integer, 0}, {QStringLiteral("Memo"), FieldKind::Memo, 0}});
    std::vector<std::vector<Value>> expected;
    // Three rounds each reopen the table and append 150 rows plus one after a read, so the total
    // is 3 × 151 = 453 rows.
    for (int round = 0; round < 3; ++round) {
        t.open();
        for (int i = 0; i < 150; ++i) {
            const int n = round * 150 + i;
            // Every seventh n gets n × 13 copies of one letter: n = 0 gives an empty text, n = 448
            // gives 5824 characters; the others get short texts such as "m12".
            const QString memo = n % 7 == 0 ? QString(n * 13, QLatin1Char('a' + n % 26)) : QStringLiteral("m%1").arg(n);
            std::vector<Value> row{n, memo};
            t.appendRow(row);
            // An empty memo reads back as NULL, so the expected row stores Value().
            if (memo.isEmpty())
                row[1] = Value();
            expected.push_back(row);
        }
        // Read back while still open, then go on appending.
        EXPECT_EQ(t.rows().size(), expected.size());
        t.appendRow({-1, QStringLiteral("dopo la lettura")});
        expected.push_back({-1, QStringLiteral("dopo la lettura")});
        t.close();
    }
    t.open();
    // Reopening after the last round must count and return all 453 rows in append order.
    EXPECT_EQ(t.rowCount(), int(expected.size()));
    EXPECT_EQ(t.rows(), expected);
}

// The rows of a table as the library reads them: the fields of each record
// through its own getters (short, double, alpha).
std::vector<std::vector<Value>> rowsByTheLibrary(const QString &file)
{
    // Assumes the layout of the block test's fields: a short at offset 0, a double at 2 and 30
    // alpha bytes at 10.
    std::vector<std::vector<Value>> rows;
    pxdoc_t *doc = PX_new();
    // On failure it records a non-fatal failure and returns no rows, so the caller's comparison
    // fails too.
    if (PX_open_file(doc, QFile::encodeName(file).constData()) != 0) {
        ADD_FAILURE() << "the library cannot open " << file.toStdString();
        PX_delete(doc);
        return rows;
    }
    const int count = PX_get_num_records(doc);
    std::vector<char> record(size_t(PX_get_recordsize(doc)));
    for (int r = 0; r < count; ++r) {
        // Stops at the first unreadable record and returns the rows read so far.
        if (!PX_get_record(doc, r, record.data())) {
            ADD_FAILURE() << "record " << r;
            break;
        }
        short n = 0;
        double x = 0;
        char *text = nullptr;
        std::vector<Value> row;
        // Each getter returns more than 0 only for a non-NULL value; otherwise the cell is
        // Value().
        row.push_back(PX_get_data_short(doc, record.data(), 2, &n) > 0 ? Value(n) : Value());
        row.push_back(PX_get_data_double(doc, record.data() + 2, 8, &x) > 0 ? Value(x) : Value());
        if (PX_get_data_alpha(doc, record.data() + 10, 30, &text) > 0 && text) {
            row.push_back(QString::fromLatin1(text));
            // The library allocates the text; it is freed through the doc once copied into a
            // QString.
            doc->free(doc, text);
        } else {
            row.push_back(Value());
        }
        rows.push_back(std::move(row));
    }
    PX_close(doc);
    PX_delete(doc);
    return rows;
}

TEST_F(LocalTableTest, AppendsWholeBlocksAsTheLibraryWouldWriteThem)
{
    // A record of 40 bytes: the library's blocks of 2 KB hold 51.
    const std::vector<LocalField> campi = {{QStringLiteral("N"), FieldKind::SmallInt, 0},
                                           {QStringLiteral("X"), FieldKind::Float, 0},
                                           {QStringLiteral("T"), FieldKind::String, 30}};
    // riga(i): i % 1000 fits a short, half of i is the double, and every fifth row (i % 5 == 0)
    // has a NULL text.
    const auto riga = [](int i) {
        return std::vector<Value>{i % 1000, i * 0.5, i % 5 ? Value(QStringLiteral("riga %1").arg(i)) : Value()};
    };
    const int perBlocco = 51;
    // 51 × 3 + 5 = 158 rows: three full blocks and a fourth holding 5.
    const int righe = perBlocco * 3 + 5;

    // The same rows through the library's own appends.
    const QByteArray libreria = QFile::encodeName(path(QStringLiteral("LIB.DB")));
    {
        // LIB.DB is written through the library's own appends as the reference file.
        pxdoc_t *doc = PX_new();
        auto *fields = static_cast<pxfield_t *>(doc->malloc(doc, 3 * sizeof(pxfield_t), "fields"));
        fields[0] = {PX_strdup(doc, "N"), pxfShort, 2, 0};
        fields[1] = {PX_strdup(doc, "X"), pxfNumber, 8, 0};
        fields[2] = {PX_strdup(doc, "T"), pxfAlpha, 30, 0};
        ASSERT_EQ(PX_create_file(doc, fields, 3, libreria.constData(), pxfFileTypNonIndexDB), 0);
        for (int i = 0; i < righe; ++i) {
            char record[40] = {};
            const std::vector<Value> r = riga(i);
            PX_put_data_short(doc, record, 2, short(r[0].toInt64()));
            PX_put_data_double(doc, record + 2, 8, r[1].toDouble());
            // A NULL text leaves its 30 bytes zeroed in the record.
            if (!r[2].isNull()) {
                QByteArray t = r[2].toString().toLatin1();
                PX_put_data_alpha(doc, record + 10, 30, t.data());
            }
            ASSERT_GE(PX_put_record(doc, record), 0);
        }
        PX_close(doc);
        PX_delete(doc);
    }

    std::vector<std::vector<Value>> attese;
    {
        // NOI.DB gets the same 158 rows through LocalTable.
        LocalTable t(folder(), QStringLiteral("NOI.DB"));
        t.createTable(campi);
        t.open();
        for (int i = 0; i < righe; ++i) {
            t.appendRow(riga(i));
            attese.push_back(riga(i));
        }
        t.close();
    }
    QFile noi(path(QStringLiteral("NOI.DB")));
    QFile lib(path(QStringLiteral("LIB.DB")));
    ASSERT_TRUE(noi.open(QIODevice::ReadOnly));
    ASSERT_TRUE(lib.open(QIODevice::ReadOnly));
    const QByteArray a = noi.readAll(), b = lib.readAll();
    ASSERT_EQ(b[5], 2);
    // 158 rows need four 2048-byte blocks after the leading 0x800 bytes, and both files must have
    // that size.
    ASSERT_EQ(a.size(), 0x800 + 4 * 2048);
    ASSERT_EQ(a.size(), b.size());
    // Counts, blocks and records as the library writes them; the blocks' bytes alike.
    EXPECT_EQ(a.mid(0x06, 12).toHex(), b.mid(0x06, 12).toHex());
    EXPECT_EQ(a.mid(0x3A, 2).toHex(), b.mid(0x3A, 2).toHex());
    EXPECT_TRUE(a.mid(0x800) == b.mid(0x800));
    // Reading NOI.DB with the library must give the rows as written.
    EXPECT_EQ(rowsByTheLibrary(path(QStringLiteral("NOI.DB"))), attese);

    // Going on after the library's rows (its last block part full) and after ours.
    for (const QString &nome : {QStringLiteral("LIB.DB"), QStringLiteral("NOI.DB")}) {
        LocalTable t(folder(), nome);
        t.open();
        for (int i = righe; i < righe + 80; ++i)
            t.appendRow(riga(i));
        t.close();
    }
    for (int i = righe; i < righe + 80; ++i)
        attese.push_back(riga(i));
    // Both files must then hold the same 238 rows, read by the library and by LocalTable.
    for (const QString &nome : {QStringLiteral("LIB.DB"), QStringLiteral("NOI.DB")}) {
        EXPECT_EQ(rowsByTheLibrary(path(nome)), attese) << nome.toStdString();
        LocalTable t(folder(), nome);
        t.open();
        EXPECT_EQ(t.rows(), attese) << nome.toStdString();
    }

    // A table whose last block is full gets a new block chained after it.
    {
        // 51 rows exactly fill one block; after reopening, the 52nd row needs a new block chained
        // after it.
        LocalTable t(folder(), QStringLiteral("PIENA.DB"));
        t.createTable(campi);
        t.open();
        for (int i = 0; i < perBlocco; ++i)
            t.appendRow(riga(i));
        t.close();
        t.open();
        t.appendRow(riga(perBlocco));
        t.close();
    }
    // attese begins with riga(0) to riga(157), so keeping 52 entries gives the rows PIENA.DB
    // holds.
    attese.resize(perBlocco + 1);
    EXPECT_EQ(rowsByTheLibrary(path(QStringLiteral("PIENA.DB"))), attese);
}

TEST_F(LocalTableTest, ValuesThatDoNotFitAreRefusedAndNothingIsWritten)
{
    LocalTable t(folder(), QStringLiteral("TESTATT.DB"));
    // One key field; Importo is Bcd with 4 decimals.
    t.createTable({{QStringLiteral("NumeroPagina"), FieldKind::SmallInt, 0},
                   {QStringLiteral("Totale"), FieldKind::Integer, 0},
                   {QStringLiteral("Importo"), FieldKind::Bcd, 4}},
                  1);
    t.open();
    // 32768 and -32768 are refused for SmallInt and ±2147483648 for Integer, and 922337203685478
    // scaled by 10^4 exceeds the largest int64.
    const std::vector<std::vector<Value>> refused = {
        {32768, 0, Value()}, {-32768, 0, Value()}, {1, std::int64_t(2147483648), Value()},
        {1, std::int64_t(-2147483648), Value()},
        {1, 1, Decimal{922337203685478, 0}}, // 9223372036854780000 with the decimals
    };
    for (const auto &row : refused)
        EXPECT_THROW(t.appendRow(row), LocalTableError);
    // A row with fewer values than fields is refused too.
    EXPECT_THROW(t.appendRow({1, 2}), LocalTableError);
    // Values that still fit: 32767, -2147483647, and -922337203685477 × 10^4 =
    // -9223372036854770000.
    t.appendRow({32767, -2147483647, Decimal{-922337203685477, 0}});
    // One row only: the refused rows left nothing behind.
    EXPECT_EQ(t.rowCount(), 1);
    // The Bcd value comes back scaled to the field's 4 decimals.
    EXPECT_EQ(t.rows(), (std::vector<std::vector<Value>>{{32767, -2147483647, Decimal{-9223372036854770000, 4}}}));
}

TEST_F(LocalTableTest, InvalidStructuresAreRefused)
{
    LocalTable t(folder(), QStringLiteral("X.DB"));
    // Refused: no fields, a text of size 0 or 256, a memo of 241, Bcd with 19 decimals, an Unknown
    // kind, an empty name.
    const std::vector<std::vector<LocalField>> invalid = {
        {},
        {{QStringLiteral("T"), FieldKind::String, 0}},
        {{QStringLiteral("T"), FieldKind::String, 256}},
        {{QStringLiteral("M"), FieldKind::Memo, 241}},
        {{QStringLiteral("B"), FieldKind::Bcd, 19}},
        {{QStringLiteral("U"), FieldKind::Unknown, 0}},
        {{QString(), FieldKind::Integer, 0}},
    };
    for (const auto &fields : invalid)
        EXPECT_THROW(t.createTable(fields), LocalTableError);
    // More key fields than fields is refused.
    EXPECT_THROW(t.createTable({{QStringLiteral("N"), FieldKind::Integer, 0}}, 2), LocalTableError);
    // No refused structure leaves a file.
    EXPECT_FALSE(t.exists());
}

TEST_F(LocalTableTest, EmptyKeepsTheStructure)
{
    LocalTable t(folder(), QStringLiteral("GRAFTMP.DB"));
    t.createTable({{QStringLiteral("Descrizione1"), FieldKind::String, 20},
                   {QStringLiteral("Valore"), FieldKind::Float, 0},
                   {QStringLiteral("Memo"), FieldKind::Memo, 0}});
    t.open();
    // A 6000-character memo puts data in the memo file, which emptying must clear while the three
    // fields stay.
    t.appendRow({QStringLiteral("a"), 1.5, QString(6000, QLatin1Char('z'))});
    t.close();

    t.emptyTable(); // closed: exclusive use for the moment
    t.open();
    EXPECT_EQ(t.rowCount(), 0);
    EXPECT_TRUE(t.rows().empty());
    EXPECT_EQ(t.fields().size(), 3u);
    EXPECT_THROW(t.emptyTable(), LocalTableError); // shared use is not enough
    t.appendRow({QStringLiteral("b"), 2.5, QStringLiteral("nota")});
    t.close();

    // Held exclusively, emptyTable works on the open table, rows can be appended at once, and the
    // table stays exclusive.
    t.openExclusive();
    t.emptyTable();
    EXPECT_EQ(t.rowCount(), 0);
    t.appendRow({QStringLiteral("c"), 3.5, QString(100, QLatin1Char('y'))});
    EXPECT_EQ(t.rows(), (std::vector<std::vector<Value>>{{QStringLiteral("c"), 3.5, QString(100, QLatin1Char('y'))}}));
    EXPECT_TRUE(t.isExclusive());
}

TEST_F(LocalTableTest, ExclusiveOpenIsRefusedWhileAnotherHoldsTheTable)
{
    makeTable(QStringLiteral("TMP.DB"));
    LocalTable t(folder(), QStringLiteral("TMP.DB"));
    {
        // A shared lock held by another process.
        LockInOtherProcess other(path(QStringLiteral("TMP.DB")), false);
        ASSERT_TRUE(other.locked());
        EXPECT_THROW(t.openExclusive(), LocalTableError);
        EXPECT_FALSE(t.isOpen());
        t.open(); // shared use alongside
        EXPECT_EQ(t.rows().size(), 2u);
        t.close();
        // Emptying, deleting and recreating all need the table alone and are refused while the
        // other lock stands.
        EXPECT_THROW(t.emptyTable(), LocalTableError);
        EXPECT_THROW(t.deleteTable(), LocalTableError);
        EXPECT_THROW(t.createTable({{QStringLiteral("N"), FieldKind::Integer, 0}}), LocalTableError);
    }
    {
        // An exclusive lock elsewhere stops even a shared open.
        LockInOtherProcess other(path(QStringLiteral("TMP.DB")), true);
        ASSERT_TRUE(other.locked());
        EXPECT_THROW(t.open(), LocalTableError);
    }
    {
        // A shared flock from this same process on another descriptor still conflicts, since flock
        // locks belong to open file descriptions.
        LockOnOtherDescriptor other(path(QStringLiteral("TMP.DB")), false);
        ASSERT_TRUE(other.locked());
        EXPECT_THROW(t.openExclusive(), LocalTableError);
    }
    {
        // A second LocalTable open for shared use also blocks exclusive opening.
        LocalTable reader(folder(), QStringLiteral("TMP.DB"));
        reader.open();
        EXPECT_THROW(t.openExclusive(), LocalTableError);
        reader.close();
    }
    t.openExclusive();
    EXPECT_TRUE(t.isExclusive());
    // While t holds the table exclusively, a shared flock on a fresh descriptor fails and another
    // LocalTable cannot open it; after close it can, and sees both rows.
    LockOnOtherDescriptor other(path(QStringLiteral("TMP.DB")), false);
    EXPECT_FALSE(other.locked());
    LocalTable second(folder(), QStringLiteral("TMP.DB"));
    EXPECT_THROW(second.open(), LocalTableError);
    t.close();
    second.open();
    EXPECT_EQ(second.rowCount(), 2);
}

TEST_F(LocalTableTest, DeleteRemovesTheFiles)
{
    // A memo field makes createTable also create INTERO.MB.
    LocalTable t(folder(), QStringLiteral("INTERO.DB"));
    t.createTable({{QStringLiteral("Memo"), FieldKind::Memo, 0}});
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("INTERO.MB"))));
    t.open();
    EXPECT_THROW(t.deleteTable(), LocalTableError); // open
    // Renaming the table while it is open is refused.
    EXPECT_THROW(t.setTableName(QStringLiteral("ALTRO.DB")), LocalTableError);
    t.close();
    t.deleteTable();
    EXPECT_FALSE(t.exists());
    // deleteTable removes both .DB and .MB, leaving the folder empty; deleting again or opening
    // then throws.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList());
    EXPECT_THROW(t.deleteTable(), LocalTableError);
    EXPECT_THROW(t.open(), LocalTableError);
}

TEST_F(LocalTableTest, ReplacingATableDropsTheOldMemoFile)
{
    LocalTable t(folder(), QStringLiteral("R.DB"));
    t.createTable({{QStringLiteral("Memo"), FieldKind::Memo, 0}});
    t.openExclusive();
    t.appendRow({QString(3000, QLatin1Char('q'))});
    // Held exclusively: rebuilt beside it and left open.
    t.createTable({{QStringLiteral("N"), FieldKind::SmallInt, 0}});
    EXPECT_TRUE(t.isExclusive());
    EXPECT_EQ(t.fields(), (std::vector<LocalField>{{QStringLiteral("N"), FieldKind::SmallInt, 0}}));
    t.appendRow({5});
    EXPECT_EQ(t.rows(), (std::vector<std::vector<Value>>{{5}}));
    t.close();
    // The new structure has no memo field, so after close R.MB is gone instead of lingering beside
    // the new table.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("R.MB"))));
}

// What a table held exclusively writes takes the table's names only when
// it closes; until then, and for good when it is not closed, the table of
// the name is the earlier one.
TEST_F(LocalTableTest, ATableHeldExclusivelyIsReplacedWholeOnlyWhenItCloses)
{
    const std::vector<LocalField> fields{{QStringLiteral("Testo"), FieldKind::String, 20},
                                         {QStringLiteral("Note"), FieldKind::Memo, 10}};
    // Both states have memos longer than the in-record part, so each puts data in the memo file.
    const std::vector<std::vector<Value>> before{{QStringLiteral("prima"), QString(5000, QLatin1Char('p'))}};
    const std::vector<std::vector<Value>> after{{QStringLiteral("dopo 1"), QString(6000, QLatin1Char('d'))},
                                                {QStringLiteral("dopo 2"), QStringLiteral("breve")}};
    // Reads through a fresh shared open, so it sees only what the name holds on disk.
    const auto rowsOf = [this]() {
        LocalTable reader(folder(), QStringLiteral("LAVORO.DB"));
        reader.open();
        return reader.rows();
    };
    enum class End { Destroyed, Discarded, Closed };
    struct Case
    {
        const char *name;
        bool emptiedFirst; // as the work tables are, or appended to
        End end;
    };
    // Each case rebuilds LAVORO.DB with the before row, holds it exclusively and writes, then ends
    // by destroying the object, calling discardAndClose or closing.
    for (const Case &c : {Case{"emptied, destroyed", true, End::Destroyed},
                          Case{"emptied, discarded", true, End::Discarded},
                          Case{"appended to, destroyed", false, End::Destroyed},
                          Case{"emptied, closed", true, End::Closed},
                          Case{"appended to, closed", false, End::Closed}}) {
        SCOPED_TRACE(c.name);
        {
            LocalTable t(folder(), QStringLiteral("LAVORO.DB"));
            t.createTable(fields);
            t.open();
            t.appendRow(before[0]);
            t.close();
        }
        {
            LocalTable t(folder(), QStringLiteral("LAVORO.DB"));
            t.openExclusive();
            if (c.emptiedFirst)
                t.emptyTable();
            for (const auto &row : after)
                t.appendRow(row);
            // Appended-to cases expect before followed by after; emptied ones only after.
            auto expected = c.emptiedFirst ? after : before;
            if (!c.emptiedFirst)
                expected.insert(expected.end(), after.begin(), after.end());
            EXPECT_EQ(t.rows(), expected);
            // During the exclusive hold a shared flock on LAVORO.DB fails.
            EXPECT_FALSE(LockOnOtherDescriptor(path(QStringLiteral("LAVORO.DB")), false).locked());
            if (c.end == End::Discarded)
                t.discardAndClose();
            if (c.end == End::Closed) {
                t.close();
                EXPECT_EQ(rowsOf(), expected);
            }
        }
        // Without close, the name still holds the before row.
        if (c.end != End::Closed)
            EXPECT_EQ(rowsOf(), before);
        // In every case only the two table files remain; QDir::Hidden makes the listing include
        // dot-named files too.
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("LAVORO.DB"), QStringLiteral("LAVORO.MB")}));
    }
}

// A table made for a run takes its rows' place only when the run closes it:
// a run that ends otherwise leaves the earlier table, or on a name that had
// none the empty table, which is held by the run from the moment it has the
// name (another run then takes the next name).
TEST_F(LocalTableTest, ATableMadeExclusivelyGetsItsRowsOnlyWhenItCloses)
{
    const std::vector<LocalField> fields{{QStringLiteral("Testo"), FieldKind::String, 20},
                                         {QStringLiteral("Note"), FieldKind::Memo, 10}};
    const std::vector<Value> row{QStringLiteral("nuova"), QString(4000, QLatin1Char('n'))};
    const auto files = [this]() { return QDir(folder()).entryList(QDir::Files | QDir::Hidden); };
    const auto rowsOf = [this]() {
        LocalTable reader(folder(), QStringLiteral("N.DB"));
        reader.open();
        return reader.rows();
    };
    // Runs once on an absent name and once over a two-row table from makeTable, clearing the
    // folder each time.
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "over an earlier table" : "on an absent name");
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        if (earlier)
            makeTable(QStringLiteral("N.DB"));
        {
            LocalTable t(folder(), QStringLiteral("N.DB"));
            // createTableExclusive leaves the table open, exclusive and empty.
            t.createTableExclusive(fields, 1);
            EXPECT_TRUE(t.isExclusive());
            EXPECT_EQ(t.rowCount(), 0);
            t.appendRow(row);
            // While the run holds it, the name already exists for another LocalTable, which cannot
            // take it exclusively.
            LocalTable other(folder(), QStringLiteral("N.DB"));
            EXPECT_TRUE(other.exists());
            EXPECT_THROW(other.openExclusive(), LocalTableError);
        }
        // The run ended without close: over an earlier table only its N.DB remains, with two rows
        // and no memo file; on an absent name an empty N.DB and N.MB are left.
        if (earlier) {
            EXPECT_EQ(files(), QStringList{QStringLiteral("N.DB")});
            EXPECT_EQ(rowsOf().size(), 2u);
        } else {
            EXPECT_EQ(files(), (QStringList{QStringLiteral("N.DB"), QStringLiteral("N.MB")}));
            EXPECT_TRUE(rowsOf().empty());
        }
        {
            // A run that closes replaces whatever was there with the new structure, key count and
            // row.
            LocalTable t(folder(), QStringLiteral("N.DB"));
            t.createTableExclusive(fields, 1);
            t.appendRow(row);
            t.close();
        }
        EXPECT_EQ(files(), (QStringList{QStringLiteral("N.DB"), QStringLiteral("N.MB")}));
        LocalTable reader(folder(), QStringLiteral("N.DB"));
        reader.open();
        EXPECT_EQ(reader.fields(), fields);
        EXPECT_EQ(reader.keyFieldCount(), 1);
        EXPECT_EQ(reader.rows(), (std::vector<std::vector<Value>>{row}));
    }
}

// Files a killed run left beside a table go when the table is next written;
// those of a run still writing stay.
TEST_F(LocalTableTest, WhatAKilledRunLeftBesideATableGoesWithTheNextWrite)
{
    makeTable(QStringLiteral("T.DB"));
    // Four leftovers named after the table; only T.DB.~vivo is then locked by another process.
    const QStringList left{QStringLiteral("T.DB.~morto"), QStringLiteral("T.MB.~morto"), QStringLiteral("T.MB.~solo"),
                           QStringLiteral("T.DB.~vivo")};
    for (const QString &name : left) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("resto");
    }
    // The exclusive lock held in another process makes T.DB.~vivo the file of a run still writing.
    LockInOtherProcess live(path(QStringLiteral("T.DB.~vivo")), true);
    ASSERT_TRUE(live.locked());
    LocalTable t(folder(), QStringLiteral("T.DB"));
    t.openExclusive();
    t.appendRow({QStringLiteral("riga 3")});
    t.close();
    // After an exclusive write and close, each leftover not locked elsewhere is gone, and the two
    // earlier rows plus the appended one remain.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("T.DB"), QStringLiteral("T.DB.~vivo")}));
    t.open();
    EXPECT_EQ(t.rowCount(), 3);
}

} // namespace
} // namespace melvorn::db
