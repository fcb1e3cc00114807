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

QString pdfInfo(const QString &pdf) { return run(QStringLiteral("pdfinfo"), {pdf}).simplified(); }

} // namespace melvorn::test
