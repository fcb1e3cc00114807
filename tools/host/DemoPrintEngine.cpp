#include "host/DemoFeatures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace melvorn::demo {

void writePrintEngineReports(const QString &reportDir)
{
    QDir().mkpath(reportDir);
    const QDir shipped(QStringLiteral(MELVORN_PE_REPORTS));
    for (const QString &name : shipped.entryList(QDir::Files)) {
        const QString target = QDir(reportDir).filePath(name);
        if (QFileInfo::exists(target))
            continue;
        if (!QFile::copy(shipped.filePath(name), target))
            throw std::runtime_error(("cannot copy " + name + " into " + reportDir).toStdString());
    }
}

} // namespace melvorn::demo
