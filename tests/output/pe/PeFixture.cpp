/*
 * Prepares the shared state for the engine tests. Each test gets a temporary folder whose
 * bin/Report holds copies of the shipped descriptors, and an empty work folder beside it. The
 * engine is opened before each test and closed after it, and any engine window still open is then
 * deleted. The helpers write the text and chart tables through the local table library, fill a
 * table location record, save a window as PDF through its own button and save dialog, and list the
 * preview and chart windows now alive.
 */
#include "output/pe/PeFixture.h"

#include "dbutil/LocalTable.h"
#include "output/pe/PeChartWindow.h"
#include "platform/stampa/AnteprimaForm.h"
#include "support/ModalScript.h"
#include "support/PdfText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QFile>
#include <QRegularExpression>

namespace melvorn::test {

void PeFixture::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    const QDir shipped(QStringLiteral(MELVORN_PE_REPORTS));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("bin/Report"))));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("work"))));
    const QStringList files = shipped.entryList(QDir::Files);
    // The shipped folder must hold exactly 28 files, so adding or removing a descriptor fails
    // every test until this count is changed.
    ASSERT_EQ(files.size(), 28);
    for (const QString &f : files)
        ASSERT_TRUE(QFile::copy(shipped.filePath(f), dir.filePath(QStringLiteral("bin/Report/") + f)));
    pe::PEOpenEngine();
}

void PeFixture::TearDown()
{
    // Engine windows outlive the engine's jobs, so any still open are deleted here, after the
    // engine closes.
    pe::PECloseEngine();
    for (QWidget *w : engineWindows())
        delete w;
}

QString PeFixture::report(const QString &name) const
{
    return dir.path() + QStringLiteral("\\bin\\Report\\") + name;
}

void PeFixture::writeTextTables(const QString &folder, const std::vector<int> &pages,
                                const std::vector<std::tuple<int, double, QString>> &lines) const
{
    QDir().mkpath(folder);
    db::LocalTable testate(folder, QStringLiteral("TESTATT.DB"));
    testate.createTable({{QStringLiteral("NumeroPagina"), db::FieldKind::SmallInt}}, 1);
    testate.open();
    for (int p : pages)
        testate.appendRow({p});
    testate.close();
    db::LocalTable righe(folder, QStringLiteral("RIGHET.DB"));
    righe.createTable({{QStringLiteral("NumeroPagina"), db::FieldKind::SmallInt},
                       {QStringLiteral("NumeroRiga"), db::FieldKind::Float},
                       {QStringLiteral("TipoRiga"), db::FieldKind::SmallInt},
                       {QStringLiteral("Descrizione"), db::FieldKind::String, 136}},
                      2);
    righe.open();
    for (const auto &[pagina, riga, testo] : lines)
        righe.appendRow({pagina, riga, nullptr, testo});
    righe.close();
}

void PeFixture::writeChartTable(const QString &folder,
                                const std::vector<std::tuple<QString, QString, double>> &rows) const
{
    QDir().mkpath(folder);
    db::LocalTable t(folder, QStringLiteral("GRAFTMP.DB"));
    t.createTable({{QStringLiteral("Descrizione1"), db::FieldKind::String, 20},
                   {QStringLiteral("Descrizione2"), db::FieldKind::String, 20},
                   {QStringLiteral("Valore"), db::FieldKind::Float}});
    t.open();
    for (const auto &[etichetta, serie, valore] : rows)
        t.appendRow({etichetta, serie, valore});
    t.close();
}

pe::PETableLocation PeFixture::location(const QString &path)
{
    pe::PETableLocation l;
    // A path that does not fit fails the current test without stopping it, and the record is
    // returned as the encoder left it.
    EXPECT_TRUE(pe::PEImpostaPercorso(l, path));
    return l;
}

void PeFixture::savePdf(QWidget *window, const QString &pdf)
{
    // The script is set up before the click, so it handles the save dialog the button opens: it
    // checks the dialog's name, types the path and accepts.
    test::ModalScript salva([&](QWidget *d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("SalvaPdf"));
        d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(pdf);
        static_cast<QDialog *>(d)->accept();
    });
    auto *button = window->findChild<QAbstractButton *>(QStringLiteral("ButtonPdf"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Salva PDF"));
    button->click();
}

std::vector<QWidget *> PeFixture::engineWindows()
{
    std::vector<QWidget *> out;
    // Scans every live widget, so a window deleted earlier no longer counts, and one awaiting a
    // deferred delete still does.
    for (QWidget *w : QApplication::allWidgets())
        if (qobject_cast<stampa::TAnteprimaForm *>(w) || qobject_cast<pe::ChartWindow *>(w))
            out.push_back(w);
    return out;
}

QString pdfPages(const QString &pdf)
{
    static const QRegularExpression pages(QStringLiteral("Pages: (\\d+)"));
    // Takes the number from pdfinfo's "Pages:" line; the result is empty if no such line appears.
    return pages.match(pdfInfo(pdf)).captured(1);
}

} // namespace melvorn::test
