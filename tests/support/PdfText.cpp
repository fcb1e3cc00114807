/*
 * Reads PDFs back through the poppler-utils command-line programs. Each public function runs one
 * program on the file through run() and parses its standard output. A program that fails records a
 * test failure and yields empty text, so callers then get no words or an empty report instead of
 * an exception.
 */
#include "support/PdfText.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace melvorn::test {
namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // Waits up to 30 seconds; a crash counts as a failure, like a non-zero exit.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

QStringList pdfWords(const QString &pdf)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
        .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

std::vector<PdfWord> pdfWordBoxes(const QString &pdf)
{
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    std::vector<PdfWord> out;
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QPointF from(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF to(m.captured(3).toDouble(), m.captured(4).toDouble());
        QString w = m.captured(5);
        w.replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&apos;"), QStringLiteral("'"));
        w.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        // &amp; is decoded last so that "&amp;lt;" yields the literal "&lt;" and not "<".
        w.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        out.push_back({w, QRectF(from, to)});
    }
    return out;
}

QString pdfInfo(const QString &pdf) { return run(QStringLiteral("pdfinfo"), {pdf}).simplified(); }

} // namespace melvorn::test
