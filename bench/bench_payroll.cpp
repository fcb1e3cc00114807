// The payroll file of 20,000 attendance records (500 employees, a month of
// daily records and eight monthly ones each), written by the export run and,
// in the same run on the same database, by a plain fbclient loop that reads
// the same rows in the same order and writes lines of the same length.
#include "attendance/AnnoMese.h"
#include "attendance/Orario.h"
#include "attendance/TRORAPROFileWriter.h"
#include "attendance/ZemDipPresenzeData.h"
#include "dbutil/Database.h"
#include "dbutil/Transaction.h"
#include "support/TempDatabase.h"

#include "PlainFirebird.h"

#include <QFile>

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

using namespace melvorn;
using namespace melvorn::attendance;

namespace {

constexpr int kDipendenti = 500;
constexpr int kMensiliPerDipendente = 9;
const TAnnoMese kPeriodo(2025, 3); // 31 days: 500 x (31 + 9) = 20,000 records
// 500 × (31 + 9) = 20,000 records, the count that both writers must produce.
constexpr int kRecord = kDipendenti * (31 + kMensiliPerDipendente);

// The same rows and order as the header describes for the export run. The three parameters are the
// company code, the year and the month.
const char *const kSelect =
    "SELECT\n  *\nFROM\n  ZEMDIP_PRESENZE\nWHERE\n  CODICE_DITTA=?\n  AND\n  PERIODO_PAGHE_ANNO=?\n  AND\n"
    "  PERIODO_PAGHE_MESE=?\nORDER BY\n  MATRICOLA_DIPE,\n  TIPO_RECORD,\n  DATA_GIORNO,\n  PROGRESSIVO,\n  ID";

struct Fixture
{
    // The fixture is built once by fixture() and shared. BM_SameBytes depends on the two files
    // left behind by the benchmarks registered before it, which Google Benchmark runs in
    // registration order.
    test::TempDatabase tmp{QStringLiteral("bench.fdb")};
    QString layerFile = tmp.dir() + QStringLiteral("/ORARIO_0001234_032025.TXT");
    QString plainFile = tmp.dir() + QStringLiteral("/plain.TXT");
    Firebird::IMaster *master = Firebird::fb_get_master_interface();
    Firebird::IAttachment *plainAtt = nullptr;

    Fixture()
    {
        tmp.applyExternalTables();
        db::Transaction tr(tmp.db());
        TZemDipPresenzeDataAccess access(tr);
        const char *codici[] = {"OL", "STR", "AS", "FE", "FNG", "RIT", "MAL", "FER", "PERM"};
        for (int d = 1; d <= kDipendenti; ++d) {
            TZemDipPresenzeData r;
            r.CodiceDitta = QStringLiteral("0001234");
            r.InailDipe = u'A';
            r.QualificaDipe = u'I';
            r.MatricolaDipe = d;
            r.CodiceFiscaleDip = QStringLiteral("RSSMRA80A01H%1U").arg(d, 3, 10, QLatin1Char('0'));
            r.SetPeriodo(kPeriodo);
            r.TipoRecord = TZemDipPresenzeData::TipoGiornaliero;
            // Monday to Friday (dayOfWeek below 6) are working days with two shifts. 240 + 255
            // minutes gives the 495 passed as the hours worked, and the 15 minutes past 17:00 are
            // booked as STR.
            for (int g = 1; g <= kPeriodo.GiorniDelMese(); ++g) {
                TZemDipPresenzeData giorno = r;
                giorno.DataGiorno = kPeriodo.Data(g);
                const bool lavorativo = giorno.DataGiorno.dayOfWeek() < 6;
                giorno.TipoGiorno = QString::fromLatin1(lavorativo ? "GL" : giorno.DataGiorno.dayOfWeek() == 6 ? "SA" : "DO");
                if (lavorativo) {
                    giorno.SetTurno(0, TOrario(8 * 60, 12 * 60));
                    giorno.SetTurno(1, TOrario(13 * 60, 17 * 60 + 15));
                    giorno.OreTeoriche = 8;
                    giorno.OreLavorate = TZemDipPresenzeData::Ore(495);
                    giorno.CodGiust[0] = QStringLiteral("STR");
                    giorno.OreGiust[0] = TZemDipPresenzeData::Ore(15);
                }
                access.Inserisci(giorno);
            }
            r.TipoRecord = TZemDipPresenzeData::TipoMensile;
            // Each employee gets nine monthly records with Progressivo 1 to 9. Each takes its code
            // from codici, and its total hours rise by 15 from 600.
            for (int m = 0; m < kMensiliPerDipendente; ++m) {
                TZemDipPresenzeData mese = r;
                mese.Progressivo = m + 1;
                mese.CodGiustMensile = QString::fromLatin1(codici[m]);
                mese.TotOreGiustMensile = TZemDipPresenzeData::Ore(600 + 15 * m);
                mese.DescrGiustificativo = QStringLiteral("GIUSTIFICATIVO %1 ATTIVITÀ").arg(m + 1);
                access.Inserisci(mese);
            }
        }
        // Committed before the plain attachment is opened, so the plain client's transactions see
        // every row.
        tr.commit();

        plainAtt = bench::attachPlain(tmp.path());
    }
    ~Fixture() { bench::detachPlain(plainAtt); }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_PayrollLayer(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        db::Transaction tr(f.tmp.db(), db::kConcurrencyNowait);
        const int n = TTRORAPROFileWriter::Esporta(tr, QStringLiteral("0001234"), kPeriodo, f.layerFile);
        if (n != kRecord)
            state.SkipWithError("wrong record count");
        tr.commit();
    }
    state.SetItemsProcessed(state.iterations() * kRecord);
}

// A hand-written client: raw message buffer, the layout of each record kind
// resolved to offsets once, the line built in a char array and written with stdio.
class PlainLine
{
public:
    // The output metadata is resolved to offsets once, and build() then works from raw bytes only.
    // Masking bit 0 removes Firebird's nullable flag, so the type compares directly with
    // SQL_VARYING or SQL_SHORT. cols.at throws if a named column is missing from the result.
    PlainLine(Firebird::IMessageMetadata *meta, Firebird::ThrowStatusWrapper &st)
    {
        std::map<std::string, Col> cols;
        const unsigned n = meta->getCount(&st);
        for (unsigned i = 0; i < n; ++i)
            cols[meta->getField(&st, i)] = {meta->getType(&st, i) & ~1u, meta->getOffset(&st, i),
                                             meta->getNullOffset(&st, i), meta->getLength(&st, i)};
        auto add = [&](std::vector<Field> &to, Kind k, const std::string &name, int w = 0, std::int64_t scale = 1) {
            // An empty name marks a Blanks filler with no column behind it.
            to.push_back({k, name.empty() ? Col{} : cols.at(name), w, scale});
        };
        m_tipo = cols.at("TIPO_RECORD");
        add(m_header, Kind::Text, "CODICE_DITTA", 7);
        add(m_header, Kind::Text, "INAIL_DIPE", 1);
        add(m_header, Kind::Text, "QUALIFICA_DIPE", 1);
        add(m_header, Kind::Text, "QUALIFICA2_DIPE", 1);
        add(m_header, Kind::Digits, "MATRICOLA_DIPE", 5);
        add(m_header, Kind::Text, "CODICE_FISCALE_DIP", 16);
        add(m_header, Kind::Text, "TIPO_RECORD", 1);
        add(m_header, Kind::Digits, "PERIODO_PAGHE_ANNO", 4);
        add(m_header, Kind::Digits, "PERIODO_PAGHE_MESE", 2);

        add(m_daily, Kind::Date, "DATA_GIORNO");
        for (int i = 1; i <= 4; ++i) {
            add(m_daily, Kind::Time, "ORARIO_ENTRATA_" + std::to_string(i));
            add(m_daily, Kind::Time, "ORARIO_USCITA_" + std::to_string(i));
        }
        add(m_daily, Kind::Number, "ORE_TEORICHE", 5, 100);
        add(m_daily, Kind::Number, "ORE_LAVORATE", 5, 100);
        for (int i = 1; i <= 6; ++i) {
            add(m_daily, Kind::Text, "COD_GIUST_" + std::to_string(i), 4);
            add(m_daily, Kind::Number, "ORE_GIUST_" + std::to_string(i), 5, 100);
        }
        for (int i = 1; i <= 6; ++i)
            add(m_daily, Kind::Text, "CARICA_CALEND_GIU_" + std::to_string(i), 1);
        add(m_daily, Kind::Text, "TIPO_GIORNO", 2);
        add(m_daily, Kind::Text, "CAMPO_SPECIALE", 15);
        add(m_daily, Kind::Text, "FLAG_IMPORT", 1);
        add(m_daily, Kind::Number, "ORE_CONTRATTO", 5, 100);
        add(m_daily, Kind::Number, "PERC_PART_TIME", 5, 100);
        add(m_daily, Kind::DigitText, "CODICE_CANTIERE", 2);
        add(m_daily, Kind::Text, "COD_FISCALE_FIGLIO", 16);
        add(m_daily, Kind::Blanks, "", 7);

        // Both record kinds give 163 body bytes after the 38-byte header. With CRLF, every line is
        // 203 bytes, which fits the 256-byte buffer in BM_PayrollPlain.
        add(m_monthly, Kind::Digits, "PROGRESSIVO", 8);
        add(m_monthly, Kind::Text, "COD_GIUST_MENSILE", 4);
        add(m_monthly, Kind::Number, "TOT_ORE_GIUST_MENSILE", 5, 100);
        add(m_monthly, Kind::Text, "DESCR_GIUSTIFICATIVO", 30);
        add(m_monthly, Kind::Date, "DATA_FINE_GIUST");
        add(m_monthly, Kind::Text, "PREFISSO_VOCE", 1);
        add(m_monthly, Kind::Text, "CODICE_VOCE", 4);
        add(m_monthly, Kind::Text, "SUFFISSO_VOCE", 1);
        add(m_monthly, Kind::Number, "OG_VOCE", 7, 100);
        add(m_monthly, Kind::Number, "CU_VOCE", 15, 100000);
        add(m_monthly, Kind::Number, "IMPORTO_VOCE", 15, 100000);
        add(m_monthly, Kind::Blanks, "", 65);
    }

    // buf must be one fetched message laid out by the metadata given to the constructor. Only
    // types '1' and '2' get a body, so any other value writes just the header and CRLF.
    size_t build(const unsigned char *buf, char *out)
    {
        m_buf = buf;
        m_out = out;
        for (const Field &f : m_header)
            put(f);
        const char tipo = isNull(m_tipo) ? ' ' : char(m_buf[m_tipo.off]);
        if (tipo == '1')
            for (const Field &f : m_daily)
                put(f);
        else if (tipo == '2')
            for (const Field &f : m_monthly)
                put(f);
        *m_out++ = '\r';
        *m_out++ = '\n';
        // The number of bytes written into out, which the caller passes straight to fwrite.
        return size_t(m_out - out);
    }

private:
    struct Col
    {
        unsigned type = 0, off = 0, nullOff = 0, len = 0;
    };
    enum class Kind { Text, Digits, DigitText, Number, Date, Time, Blanks };
    struct Field
    {
        Kind kind;
        Col col;
        int w;
        std::int64_t scale;
    };

    bool isNull(const Col &c) const
    {
        short n;
        // Firebird's null indicator is a 2-byte short, where a nonzero value means NULL.
        std::memcpy(&n, m_buf + c.nullOff, 2);
        return n != 0;
    }
    // Text bytes of a CHAR or VARCHAR column; none for NULL.
    unsigned short textOf(const Col &c, const unsigned char *&p) const
    {
        p = m_buf + c.off;
        if (isNull(c))
            return 0;
        // A CHAR value is its full declared length, padding included. A VARCHAR value starts with
        // a 2-byte length that is skipped here.
        if (c.type != SQL_VARYING)
            return static_cast<unsigned short>(c.len);
        unsigned short len;
        std::memcpy(&len, p, 2);
        p += 2;
        return len;
    }
    void blanks(int n)
    {
        std::memset(m_out, ' ', size_t(n));
        m_out += n;
    }
    void digits(std::int64_t v, int w)
    {
        // Fills from the right and keeps only the low w digits. For example, 42 with w = 5 gives
        // 00042, and 123456 with w = 5 gives 23456.
        for (int i = w - 1; i >= 0; --i) {
            m_out[i] = char('0' + v % 10);
            v /= 10;
        }
        m_out += w;
    }
    void put(const Field &f)
    {
        const Col &c = f.col;
        const unsigned char *p = nullptr;
        switch (f.kind) {
        case Kind::Blanks: blanks(f.w); break;
        case Kind::Text: {
            // Text is cut to the width or padded on the right with blanks, and a NULL value gives
            // all blanks.
            const int n = std::min<int>(textOf(c, p), f.w);
            std::memcpy(m_out, p, size_t(n));
            m_out += n;
            blanks(f.w - n);
            break;
        }
        case Kind::DigitText: {
            const int n = textOf(c, p);
            // Pads on the left with zeros to the width; a code "7" in a width of 2 becomes 07.
            std::memset(m_out, '0', size_t(f.w - n));
            std::memcpy(m_out + (f.w - n), p, size_t(n));
            m_out += f.w;
            break;
        }
        case Kind::Digits: {
            std::int64_t v = 0;
            if (!isNull(c)) {
                if (c.type == SQL_SHORT) {
                    std::int16_t s;
                    std::memcpy(&s, m_buf + c.off, 2);
                    v = s;
                } else {
                    std::int32_t l;
                    std::memcpy(&l, m_buf + c.off, 4);
                    v = l;
                }
            }
            digits(v, f.w);
            break;
        }
        // The value is read as an 8-byte double, scaled, rounded by adding 0.5, and capped at w
        // nines. For example, ORE_TEORICHE 8 with scale 100 gives 800.5, then 800, written as
        // 00800.
        case Kind::Number: {
            double v = 0;
            if (!isNull(c))
                std::memcpy(&v, m_buf + c.off, 8);
            std::int64_t max = 1;
            for (int i = 0; i < f.w; ++i)
                max *= 10;
            digits(std::min(std::int64_t(v * double(f.scale) + 0.5), max - 1), f.w);
            break;
        }
        case Kind::Date: {
            if (isNull(c)) {
                std::memcpy(m_out, "00000000", 8);
                m_out += 8;
                break;
            }
            ISC_DATE d;
            std::memcpy(&d, m_buf + c.off, 4);
            // ISC_DATE counts days from Firebird's epoch, and adding 2400001 turns that into the
            // Julian day number that QDate expects. The date is then written as YYYYMMDD.
            const QDate q = QDate::fromJulianDay(d + 2400001);
            digits(q.year(), 4);
            digits(q.month(), 2);
            digits(q.day(), 2);
            break;
        }
        case Kind::Time:
            // A 5-character text has its third character dropped, so a value such as 08:00 becomes
            // 0800. Any other length, or NULL, gives 0000.
            if (textOf(c, p) != 5) {
                std::memcpy(m_out, "0000", 4);
            } else {
                m_out[0] = char(p[0]);
                m_out[1] = char(p[1]);
                m_out[2] = char(p[3]);
                m_out[3] = char(p[4]);
            }
            m_out += 4;
            break;
        }
    }

    Col m_tipo;
    std::vector<Field> m_header, m_daily, m_monthly;
    const unsigned char *m_buf = nullptr;
    char *m_out = nullptr;
};

void BM_PayrollPlain(benchmark::State &state)
{
    Fixture &f = fixture();
    Firebird::ThrowStatusWrapper st(f.master->getStatus());
    // A concurrency, nowait transaction, the same mode the layer's run uses.
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_nowait};
    struct In
    {
        unsigned short dittaLen;
        char ditta[7];
        short dittaNull;
        std::int16_t anno;
        short annoNull;
        std::int16_t mese;
        short meseNull;
    };
    for (auto _ : state) {
        // ThrowStatusWrapper turns every Firebird error in this loop into a C++ exception. The
        // statement, metadata and transaction are all set up again on each iteration, so that work
        // is timed as well.
        Firebird::ITransaction *tra = f.plainAtt->startTransaction(&st, sizeof tpb, tpb);
        Firebird::IStatement *stmt = f.plainAtt->prepare(&st, tra, 0, kSelect, 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        Firebird::IMetadataBuilder *b = stmt->getInputMetadata(&st)->getBuilder(&st);
        // The input message is built by hand: a nullable VARCHAR(7) for the company code, then two
        // nullable SMALLINTs for the year and month.
        b->setType(&st, 0, SQL_VARYING | 1);
        b->setLength(&st, 0, 7);
        b->setCharSet(&st, 0, 53); // WIN1252
        b->setType(&st, 1, SQL_SHORT | 1);
        b->setLength(&st, 1, 2);
        b->setType(&st, 2, SQL_SHORT | 1);
        b->setLength(&st, 2, 2);
        Firebird::IMessageMetadata *inMeta = b->getMetadata(&st);
        b->release();
        std::vector<unsigned char> in(inMeta->getMessageLength(&st));
        const auto put = [&](unsigned i, const void *v, unsigned len) { std::memcpy(in.data() + inMeta->getOffset(&st, i), v, len); };
        const unsigned short dittaLen = 7;
        put(0, &dittaLen, 2);
        // The 7 bytes go just after the VARCHAR's 2-byte length prefix.
        std::memcpy(in.data() + inMeta->getOffset(&st, 0) + 2, "0001234", 7);
        const std::int16_t anno = 2025, mese = 3;
        put(1, &anno, 2);
        put(2, &mese, 2);
        const short zero = 0;
        // Zero in each null indicator marks the three parameters as not NULL.
        for (unsigned i = 0; i < 3; ++i)
            std::memcpy(in.data() + inMeta->getNullOffset(&st, i), &zero, 2);

        Firebird::IMessageMetadata *meta = stmt->getOutputMetadata(&st);
        // Built from the cursor's output metadata, so the offsets match the buffer that fetchNext
        // fills.
        PlainLine line(meta, st);
        std::vector<unsigned char> buf(meta->getMessageLength(&st));
        Firebird::IResultSet *rs = stmt->openCursor(&st, tra, inMeta, in.data(), meta, 0);
        FILE *out = std::fopen(f.plainFile.toLocal8Bit().constData(), "wb");
        int n = 0;
        char text[256];
        // Each fetched row is turned into one line in text and written with stdio. The count is
        // checked against kRecord after the file is closed.
        while (rs->fetchNext(&st, buf.data()) == Firebird::IStatus::RESULT_OK) {
            std::fwrite(text, 1, line.build(buf.data(), text), out);
            ++n;
        }
        std::fclose(out);
        if (n != kRecord)
            state.SkipWithError("wrong record count");
        rs->close(&st);
        meta->release();
        inMeta->release();
        stmt->free(&st);
        tra->commit(&st);
    }
    st.dispose();
    state.SetItemsProcessed(state.iterations() * kRecord);
}

// Both sides must have written the same bytes.
void BM_SameBytes(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        QFile a(f.layerFile), b(f.plainFile);
        // Both files are read in full and compared byte for byte. This only has meaning after
        // BM_PayrollPlain and BM_PayrollLayer have each written their file.
        if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != b.readAll())
            state.SkipWithError("the two files differ");
    }
}

} // namespace

BENCHMARK(BM_PayrollPlain)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PayrollLayer)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SameBytes)->Iterations(1);

int main(int argc, char **argv) { return bench::runBenchmarks(argc, argv); }
