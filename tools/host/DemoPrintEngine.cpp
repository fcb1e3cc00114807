/*
 * Copies the regular files directly inside the MELVORN_PE_REPORTS folder into the report folder,
 * creating that folder first; subfolders are not copied.
 */
#include "host/DemoFeatures.h"
#include "platform/ScritturaFile.h"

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
        // A file already present keeps its content.
        if (QFileInfo::exists(target))
            continue;
        file::scriviIntero(target, file::leggiIntero(shipped.filePath(name)));
    }
}

} // namespace melvorn::demo
