#pragma once

#include "output/pe/PeEngine.h"
#include "platform/MessageRecorder.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

class QWidget;

namespace melvorn::test {

// A bin folder whose "Report" holds the descriptors the project ships, a
// work folder for the tables, the engine open and the messages recorded.
// Windows the engine left open are closed at the end.
class PeFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // bin/Report/<name>, as the callers write it: with backslashes.
    QString report(const QString &name) const;
    QString work(const QString &relative) const { return dir.filePath(QStringLiteral("work/") + relative); }

    // The text tables in `folder`: TESTATT.DB with the page numbers, and
    // RIGHET.DB with (NumeroPagina, NumeroRiga, Descrizione), in the order given.
    void writeTextTables(const QString &folder, const std::vector<int> &pages,
                         const std::vector<std::tuple<int, double, QString>> &lines) const;
    // GRAFTMP.DB in `folder` with (Descrizione1, Descrizione2, Valore) rows.
    void writeChartTable(const QString &folder, const std::vector<std::tuple<QString, QString, double>> &rows) const;

    static pe::PETableLocation location(const QString &path);
    // Clicks the window's "Salva PDF" and names the file in the save dialog.
    static void savePdf(QWidget *window, const QString &pdf);
    // The engine's windows open now, as the user sees them.
    static std::vector<QWidget *> engineWindows();

    QTemporaryDir dir;
    messages::ScopedMessageRecorder recorder;
};

// The words pdftotext reads and pdfinfo's page count.
QString pdfPages(const QString &pdf);

} // namespace melvorn::test
