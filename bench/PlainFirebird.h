/*
 * Supplies the plain fbclient side of the benchmarks and their shared main(). A benchmark attaches
 * with attachPlain, drives statements through Plain, and detaches with detachPlain. Plain lays out
 * its input and output buffers from the metadata the engine returns at prepare. isqlElapsed
 * instead times a script run by a separate isql-fb process. Every client call goes through a
 * ThrowStatusWrapper, so an engine error surfaces as Firebird::FbException, which runBenchmarks
 * catches and prints; its reporter also turns any SkipWithError into a non-zero exit status.
 */
#pragma once

// Helpers of the plain fbclient peers that benchmarks run beside our layer:
// nothing of src/dbutil, only the client's own interfaces.
#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace melvorn::bench {

// An attachment as the tests make them: SYSDBA, WIN1252.
inline Firebird::IAttachment *attachPlain(const QString &path)
{
    Firebird::IMaster *master = Firebird::fb_get_master_interface();
    // Any failed call below throws Firebird::FbException instead of leaving a status to be
    // checked.
    Firebird::ThrowStatusWrapper st(master->getStatus());
    Firebird::IXpbBuilder *dpb = master->getUtilInterface()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&st, isc_dpb_password, "quartzfen");
    // Text columns and parameters travel in WIN1252, which Plain's text accessors read and write
    // as raw bytes.
    dpb->insertString(&st, isc_dpb_lc_ctype, "WIN1252");
    // The caller owns the returned attachment and ends it with detachPlain.
    Firebird::IAttachment *att = master->getDispatcher()->attachDatabase(&st, path.toUtf8().constData(),
                                                                        dpb->getBufferLength(&st), dpb->getBuffer(&st));
    dpb->dispose();
    st.dispose();
    return att;
}

inline void detachPlain(Firebird::IAttachment *att)
{
    Firebird::ThrowStatusWrapper st(Firebird::fb_get_master_interface()->getStatus());
    // A successful detach also releases the interface, so att must not be used afterwards.
    att->detach(&st);
    st.dispose();
}

// One prepared statement with its messages laid out as the engine describes them.
struct Plain
{
    // Held by reference: the wrapper passed in must outlive this object, since the destructor
    // still calls through it.
    Firebird::ThrowStatusWrapper &st;
    Firebird::IStatement *stmt = nullptr;
    Firebird::IMessageMetadata *in = nullptr, *out = nullptr;
    std::vector<unsigned char> inBuf, outBuf;
    // Byte offsets of each field's value and of its two-byte null indicator in the matching
    // buffer, one entry per field.
    std::vector<unsigned> inOff, inNull, outOff, outNull;
    Firebird::IResultSet *rs = nullptr;

    Plain(Firebird::ThrowStatusWrapper &s, Firebird::IAttachment *att, Firebird::ITransaction *tra, const char *sql) : st(s)
    {
        stmt = att->prepare(&st, tra, 0, sql, 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        in = stmt->getInputMetadata(&st);
        out = stmt->getOutputMetadata(&st);
        layout(in, inBuf, inOff, inNull);
        layout(out, outBuf, outOff, outNull);
    }
    ~Plain()
    {
        if (rs)
            rs->close(&st);
        in->release();
        out->release();
        stmt->free(&st);
    }
    // Records every field's value and indicator offsets, then sizes the buffer to the whole
    // message, zero-filled; a message with no fields leaves both offset vectors empty.
    void layout(Firebird::IMessageMetadata *m, std::vector<unsigned char> &buf, std::vector<unsigned> &off, std::vector<unsigned> &nul)
    {
        const unsigned n = m->getCount(&st);
        for (unsigned i = 0; i < n; ++i) {
            off.push_back(m->getOffset(&st, i));
            nul.push_back(m->getNullOffset(&st, i));
        }
        buf.assign(m->getMessageLength(&st), 0);
    }
    // Linear, case-sensitive search over the output field names; an unknown name throws
    // std::runtime_error carrying that name.
    int column(const char *name) const
    {
        for (unsigned i = 0; i < outOff.size(); ++i)
            if (std::strcmp(out->getField(&st, i), name) == 0)
                return int(i);
        throw std::runtime_error(name);
    }

    void setNull(unsigned i, bool null = true)
    {
        // The indicator is a short: -1 marks NULL, 0 marks a value.
        const short v = null ? -1 : 0;
        std::memcpy(inBuf.data() + inNull[i], &v, 2);
    }
    template <typename T>
    void set(unsigned i, const T &v)
    {
        setNull(i, false);
        std::memcpy(inBuf.data() + inOff[i], &v, sizeof v);
    }
    // Empty is NULL; a CHAR parameter is padded with blanks.
    void setText(unsigned i, const std::string &s)
    {
        if (s.empty()) {
            setNull(i);
            return;
        }
        setNull(i, false);
        const unsigned size = in->getLength(&st, i);
        // Longer text is cut: a 12-byte string for a declared length of 10 keeps its first 10
        // bytes.
        const unsigned short len = static_cast<unsigned short>(std::min<size_t>(s.size(), size));
        // Clearing bit 0 drops the nullable flag, so CHAR and nullable CHAR both land here; "ab"
        // into CHAR(5) becomes "ab" and three blanks.
        if ((in->getType(&st, i) & ~1u) == SQL_TEXT) {
            std::memset(inBuf.data() + inOff[i], ' ', size);
            std::memcpy(inBuf.data() + inOff[i], s.data(), len);
            return;
        }
        std::memcpy(inBuf.data() + inOff[i], &len, 2);
        std::memcpy(inBuf.data() + inOff[i] + 2, s.data(), len);
    }

    void execute(Firebird::ITransaction *tra) { stmt->execute(&st, tra, in, inBuf.data(), out, outBuf.data()); }
    void open(Firebird::ITransaction *tra)
    {
        // Only one cursor is kept at a time, so any previous one is closed first.
        close();
        rs = stmt->openCursor(&st, tra, in, inBuf.data(), out, 0);
    }
    bool fetch() { return rs->fetchNext(&st, outBuf.data()) == Firebird::IStatus::RESULT_OK; }
    void close()
    {
        if (rs) {
            rs->close(&st);
            rs = nullptr;
        }
    }

    bool isNull(int i) const { short n; std::memcpy(&n, outBuf.data() + outNull[size_t(i)], 2); return n != 0; }
    template <typename T>
    T get(int i) const
    {
        // A NULL field yields a value-initialised T, e.g. 0, which looks the same as a stored
        // zero.
        T v{};
        if (!isNull(i))
            std::memcpy(&v, outBuf.data() + outOff[size_t(i)], sizeof v);
        return v;
    }
    std::string text(int i) const
    {
        if (isNull(i))
            return {};
        unsigned short len;
        // Reads a two-byte length and then that many bytes, unconverted from the attachment's
        // character set; NULL and empty text both give an empty string.
        std::memcpy(&len, outBuf.data() + outOff[size_t(i)], 2);
        return std::string(reinterpret_cast<const char *>(outBuf.data() + outOff[size_t(i)] + 2), len);
    }
};

// isql-fb running a script on the database (SYSDBA, WIN1252): the seconds
// its statistics give as elapsed, summed over the script. The script must
// SET STATS ON and its output must hold `expected`; otherwise the output is
// printed, the benchmark is marked failed and nothing is returned.
inline std::optional<double> isqlElapsed(benchmark::State &state, const QString &database, const QString &script,
                                         const QString &expected)
{
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                           QStringLiteral("-password"), QStringLiteral("quartzfen"),
                                           QStringLiteral("-ch"), QStringLiteral("WIN1252"), database,
                                           QStringLiteral("-i"), script});
    // Ten minutes at most; a longer run is reported as a failure rather than awaited.
    if (!isql.waitForFinished(600'000)) {
        state.SkipWithError("isql-fb did not finish");
        return std::nullopt;
    }
    const QString output = QString::fromLocal8Bit(isql.readAll());
    // Only the first "Elapsed time" line is captured, so the value is that of the first statistics
    // block in the output.
    const auto elapsed = QRegularExpression(QStringLiteral("Elapsed time\\s*=\\s*([0-9.]+)")).match(output);
    if (!output.contains(expected) || !elapsed.hasMatch()) {
        std::fprintf(stderr, "%s\n", qPrintable(output.left(4000)));
        state.SkipWithError("isql-fb failed (output above)");
        return std::nullopt;
    }
    return elapsed.captured(1).toDouble();
}

// Counts the runs that stopped with SkipWithError (a failed check) while
// printing as usual.
class ErrorCountingReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // error_occurred is set on each run that called SkipWithError; these are counted before
        // the usual console output.
        for (const Run &r : runs)
            failed += r.error_occurred ? 1 : 0;
        ConsoleReporter::ReportRuns(runs);
    }
    int failed = 0;
};

// main() of a benchmark program: client failures are printed, not thrown
// past main; a failed check or a client failure makes the status non-zero.
inline int runBenchmarks(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    ErrorCountingReporter reporter;
    try {
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const Firebird::FbException &e) {
        char text[1024];
        Firebird::fb_get_master_interface()->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        std::fprintf(stderr, "fbclient: %s\n", text);
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    // A failed check lets the other benchmarks finish and changes only the exit status.
    if (reporter.failed) {
        std::fprintf(stderr, "%d benchmark(s) failed their check\n", reporter.failed);
        return 1;
    }
    return 0;
}

} // namespace melvorn::bench
