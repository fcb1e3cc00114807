// Every writer of the system over a folder where someone planted a link at
// the name it writes (a folder shared with the label printer, a shared
// export folder), the link pointing to another file of the user. A file
// written whole replaces the link and leaves what it points to untouched,
// with nothing else beside it; a file appended to refuses the link,
// naming the file.

#include "FoglioXlsx.h"
#include "attendance/TRORAPROFileWriter.h"
#include "dbutil/Database.h"
#include "dbutil/LocalTable.h"
#include "dbutil/Transaction.h"
#include "labels/LabelsError.h"
#include "labels/QrCode.h"
#include "output/CopiaRisposta.h"
#include "output/CopiaTabella.h"
#include "output/ErroreEsportazione.h"
#include "output/EsportaFoglio.h"
#include "output/File.h"
#include "output/FileCSV.h"
#include "output/FileTesto.h"
#include "output/ProgettoLst3.h"
#include "platform/IniFile.h"
#include "platform/MessageRecorder.h"
#include "platform/ScritturaFile.h"
#include "platform/stampa/EditorTestoForm.h"
#include "platform/stampa/RecordedPages.h"
#include "support/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

namespace melvorn::test {
namespace {

// Runs each writer of the system against a shared folder where the name it writes has been made a
// symbolic link to a file outside that folder, then checks what the writer left behind. kScrittori
// lists the writers; each entry's lambda gets the database, the folder and the full linked path.
// The parameterized test builds the folder, the outside file and the link, then calls the lambda,
// turning any thrown exception into text with motivo. It then checks the outside file's bytes, the
// folder listing and the kind of entry left at the name. Entries with inCoda expect the exact
// refusal message and the link still there; the others expect no error and a regular file in place
// of the link.
struct Scrittore
{
    // Also the test instance name given by the suite's name generator and the text PrintTo shows,
    // so it must be unique and made only of letters, digits or underscores.
    const char *nome;
    const char *file; // the name it writes in the folder
    bool inCoda;      // appended to: the link is refused
    // The folder is passed as well as the path because some writers (LocalTable, QueryIbSql) build
    // the name from the folder themselves and ignore the path; only whether the call throws is
    // looked at.
    std::function<void(db::Database &, const QString &cartella, const QString &file)> scrivi;
};

// gtest uses PrintTo to show a parameter in failure output; printing only nome keeps the
// std::function out of it.
void PrintTo(const Scrittore &s, std::ostream *os) { *os << s.nome; }

// Written to the outside file before the writer runs and compared byte for byte afterwards, so any
// write through the link shows up as a difference.
const QByteArray kAltro = "un altro file dell'utente\r\n";

const Scrittore kScrittori[] = {
    {"QrImage", "A01.jpg", false,
     [](db::Database &, const QString &, const QString &f) {
         labels::SalvaJpeg(labels::CreaBitmapQrCode(QStringLiteral("A01"), 2), f);
     }},
    {"TextExport", "ESPORTA.CSV", false,
     [](db::Database &, const QString &, const QString &f) {
         std::vector<output::CampoRisposta> campi(1);
         campi[0] = {QStringLiteral("ID"), QStringLiteral("ID"), db::FieldKind::Integer, 11};
         int riga = 0;
         output::RigheTesto righe;
         // Both lambdas share riga by reference: Prossimo returns true for riga 1 and 2, then
         // false at 3, so two rows are written, with values 1 and 2.
         righe.Prossimo = [&riga] { return ++riga <= 2; };
         righe.Valore = [&riga](int) { return db::Value(riga); };
         output::ScriviFileTesto(f, campi, {}, righe);
     }},
    {"CsvWriter", "20240305101500123.csv", false,
     [](db::Database &, const QString &, const QString &f) {
         output::TFileCSVWrite csv(f);
         csv.Apri(true);
         csv.ImpostaValore(0, QStringLiteral("ID"));
         csv.ScriviRiga();
         csv.Chiudi();
     }},
    {"ReportProject", "KVTTemp.lst", false,
     [](db::Database &, const QString &, const QString &f) { output::ScriviFileLst(f, "[Description]\r\n"); }},
    {"ListEnginePdf", "Stampa.pdf", false,
     [](db::Database &, const QString &, const QString &f) {
         stampa::RecordedPages pagine;
         pagine.newPage();
         pagine.text(QRectF(10, 10, 100, 10), QStringLiteral("Pagina 1"), pagine.fontIndex({}), 0);
         QString perche;
         if (!pagine.writePdf(f, QStringLiteral("Stampa"), &perche))
             throw std::runtime_error(perche.toStdString());
     }},
    {"DesignerLayout", "ZEMGENQR.LBL", false,
     [](db::Database &, const QString &, const QString &f) {
         stampa::TEditorTestoForm editor(f, QStringLiteral("Layout etichette"), QStringLiteral("[Layout]"), true,
                                         [](const QString &) { return std::optional<QString>(); });
         if (!editor.Salva())
             throw std::runtime_error("layout not saved");
     }},
    {"IniFile", "quorvel.ini", false,
     [](db::Database &, const QString &, const QString &f) {
         IniFile ini(f);
         ini.writeString(QStringLiteral("Ditta"), QStringLiteral("Directory export Query"), QStringLiteral("c:\\export\\"));
         ini.save();
     }},
    {"PayrollFile", "ORARIO_0001234_032025.TXT", false,
     [](db::Database &, const QString &, const QString &f) {
         attendance::TTRORAPROFileWriter writer(f);
         writer.Chiudi();
     }},
    {"Spreadsheet", "Risposta.xlsx", false,
     [](db::Database &, const QString &, const QString &f) {
         foglio::TFoglio foglio(f, foglio::Formato::Xlsx);
         foglio.Testo(0, 0, QStringLiteral("ID"));
         foglio.Concludi();
     }},
    {"FileCopy", "copia.xls", false,
     [](db::Database &, const QString &c, const QString &f) {
         // The copy's source sits one level above the shared folder, so it never shows up in the
         // listing that must hold only the linked name.
         const QString sorgente = QDir(c).filePath(QStringLiteral("../sorgente.xls"));
         file::scriviIntero(sorgente, "foglio");
         if (!output::TFile::Copy(sorgente, f))
             throw std::runtime_error("not copied");
     }},
    {"LocalTable", "LAVORO.DB", false,
     [](db::Database &, const QString &c, const QString &) {
         // LocalTable builds its path from the folder and "LAVORO.DB", the same name as the
         // entry's file, so it meets the planted link.
         db::LocalTable tabella(c, QStringLiteral("LAVORO.DB"));
         tabella.createTable({{QStringLiteral("NOME"), db::FieldKind::String, 10}});
     }},
    // A copy into a new table that fails leaves its statement in the current folder.
    {"QueryIbSql", "queryib.sql", false,
     [](db::Database &database, const QString &c, const QString &) {
         // The copy leaves its statement in the current folder, so the current folder is set to
         // the shared one for the call and set back afterwards.
         const QString prima = QDir::currentPath();
         QDir::setCurrent(c);
         messages::ScopedMessageRecorder messaggi;
         db::Transaction tr(database);
         tr.start();
         output::SorgenteRisposta risposta;
         // RDB$RELATION_ID times 0 is 0, so 1 is divided by zero on every row and running the
         // select raises an error; the copy must report failure.
         risposta.Sql = {QStringLiteral("SELECT 1 / (0 * RDB$RELATION_ID) AS X FROM RDB$DATABASE")};
         risposta.Transazione = &tr;
         const bool copiata = output::CreaCopiaTabellaExport(risposta, QStringLiteral("IB"), QStringLiteral("TMPCOPIA"));
         QDir::setCurrent(prima);
         if (copiata)
             throw std::runtime_error("the copy did not fail");
     }},
    {"CsvWriterAppending", "EXPORT.csv", true,
     [](db::Database &, const QString &, const QString &f) {
         output::TFileCSVWrite csv(f);
         // The same writer as CsvWriter, but opened with false; with inCoda set, the test expects
         // the refusal to be the error thrown here.
         csv.Apri(false);
     }},
    {"ConverterOutput", "EXPORTutf8.csv", true,
     [](db::Database &, const QString &c, const QString &f) {
         // Runs /bin/echo with the shared folder as working directory and appends its output to
         // the linked name.
         output::ExecuteCommandAndAppendToFile(QStringLiteral("/bin/echo"), {QStringLiteral("uscita")}, f, c);
     }},
};

// Checks the three project error types in turn, each through its own message accessor; any other
// exception falls back to what(), decoded as UTF-8.
QString motivo(const std::exception &e)
{
    if (const auto *f = dynamic_cast<const file::ErroreFile *>(&e))
        return f->messaggio();
    if (const auto *o = dynamic_cast<const output::ErroreEsportazione *>(&e))
        return o->message();
    if (const auto *l = dynamic_cast<const labels::LabelsError *>(&e))
        return l->message();
    return QString::fromUtf8(e.what());
}

class FileCollegati : public DatabaseTest, public ::testing::WithParamInterface<Scrittore>
{
protected:
    QByteArray leggi(const QString &percorso) const
    {
        QFile f(percorso);
        // Returns "<manca>" when the file cannot be opened, so a deleted outside file fails the
        // comparison instead of matching an empty read.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<manca>");
    }
    // A fresh temporary directory for each test, removed with the fixture, so links made for one
    // writer never reach another.
    QTemporaryDir dir;
};

TEST_P(FileCollegati, AWholeFileReplacesTheLinkAnAppendedOneRefusesIt)
{
    const QString cartella = dir.filePath(QStringLiteral("condivisa"));
    ASSERT_TRUE(QDir().mkpath(cartella));
    const QString altro = dir.filePath(QStringLiteral("altro.txt"));
    {
        QFile f(altro);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kAltro);
    }
    const QString nome = QDir(cartella).filePath(QString::fromLatin1(GetParam().file));
    ASSERT_TRUE(QFile::link(altro, nome));

    QString errore;
    // Every std::exception is caught so the file checks below still run for writers expected to
    // refuse; an empty errore means nothing was thrown.
    try {
        GetParam().scrivi(db(), cartella, nome);
    } catch (const std::exception &e) {
        errore = motivo(e);
    }

    EXPECT_EQ(leggi(altro), kAltro) << "the file the link points to is untouched";
    // Hidden and System entries are listed too, so a temporary or lock file left beside the name
    // is counted.
    const QStringList presenti = QDir(cartella).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_EQ(presenti, QStringList{QString::fromLatin1(GetParam().file)}) << "nothing else is left there";
    if (GetParam().inCoda) {
        EXPECT_EQ(errore, QStringLiteral("Impossibile scrivere il file \"%1\": il nome è un collegamento").arg(nome));
        EXPECT_TRUE(QFileInfo(nome).isSymLink());
    } else {
        EXPECT_EQ(errore, QString());
        // isFile follows links and is true for a link to a regular file, so isSymLink is needed to
        // show the link itself was replaced.
        EXPECT_TRUE(QFileInfo(nome).isFile() && !QFileInfo(nome).isSymLink()) << "the link is replaced by the file";
    }
}

INSTANTIATE_TEST_SUITE_P(Scrittori, FileCollegati, ::testing::ValuesIn(kScrittori),
                         [](const testing::TestParamInfo<Scrittore> &i) { return std::string(i.param.nome); });

} // namespace
} // namespace melvorn::test
