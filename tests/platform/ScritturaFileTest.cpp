// The two ways files are written: whole (beside the name, renamed over it)
// and appended to (never through a link), and what runs leave beside the
// user's files.
#include "platform/ScritturaFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace melvorn::file {
namespace {

// Gives "<manca>" when the file cannot be opened, so a missing file never equals an expected
// content, not even an empty one.
QByteArray leggi(const QString &percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<manca>");
}

// Truncates any earlier content and asserts the whole buffer was written.
void scrivi(const QString &percorso, const QByteArray &dati)
{
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(dati), dati.size());
}

// Hidden entries are included because the leftovers of runs start with a dot; entries are sorted
// by name, so expected lists are written in name order.
QStringList nomi(const QString &cartella)
{
    return QDir(cartella).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Uses lstat so a symbolic link reports its own mode rather than its target's; keeps only the
// permission bits (07777) and gives 0 when the path does not exist.
mode_t modo(const QString &percorso)
{
    struct stat st;
    return ::lstat(QFile::encodeName(percorso).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Runs the callable and returns the message of an ErroreFile it throws, or "<nessun errore>" when
// nothing is thrown; other exceptions pass through.
template <class F>
QString errore(F &&f)
{
    try {
        f();
    } catch (const ErroreFile &e) {
        return e.messaggio();
    }
    return QStringLiteral("<nessun errore>");
}

// Each test gets its own temporary folder; in() builds a path inside it.
class ScritturaFileTest : public ::testing::Test
{
protected:
    QString in(const QString &nome) const { return dir.filePath(nome); }
    QTemporaryDir dir;
};

// scriviIntero on a name that is a symbolic link replaces the link with a regular file and leaves
// the link's target as it was.
TEST_F(ScritturaFileTest, AWholeFileReplacesALinkAndKeepsThePermissionsOfTheFileItReplaces)
{
    scrivi(in(QStringLiteral("altro.txt")), "del utente");
    ASSERT_TRUE(QFile::link(in(QStringLiteral("altro.txt")), in(QStringLiteral("A01.jpg"))));
    scriviIntero(in(QStringLiteral("A01.jpg")), "nuovo");
    EXPECT_FALSE(QFileInfo(in(QStringLiteral("A01.jpg"))).isSymLink());
    EXPECT_EQ(leggi(in(QStringLiteral("A01.jpg"))), "nuovo");
    EXPECT_EQ(leggi(in(QStringLiteral("altro.txt"))), "del utente") << "what the link pointed to is untouched";

    // A file replaced leaves its permissions to the new one.
    ASSERT_EQ(::chmod(QFile::encodeName(in(QStringLiteral("A01.jpg"))).constData(), 0604), 0);
    // Written through FileIntero in two ways, scrivi and a direct write on its device; the result
    // shows scrivi's bytes first and the device write after them.
    FileIntero f(in(QStringLiteral("A01.jpg")));
    f.scrivi(QByteArray(200000, 'x')); // more than gathers before a write
    f.dispositivo().write("fine");
    EXPECT_EQ(leggi(in(QStringLiteral("A01.jpg"))), "nuovo") << "the earlier file stays until the end";
    // Only conferma puts the new content under the name; it also keeps the replaced file's 0604
    // mode and leaves no other file in the folder.
    f.conferma();
    EXPECT_EQ(leggi(in(QStringLiteral("A01.jpg"))), QByteArray(200000, 'x') + "fine");
    EXPECT_EQ(modo(in(QStringLiteral("A01.jpg"))), mode_t(0604));
    EXPECT_EQ(nomi(dir.path()), (QStringList{QStringLiteral("A01.jpg"), QStringLiteral("altro.txt")}));
}

// A FileIntero destroyed without conferma leaves the earlier content and removes what it had
// written beside it.
TEST_F(ScritturaFileTest, AWholeFileNotConfirmedOrRefusedLeavesTheEarlierOneAndNothingBeside)
{
    scrivi(in(QStringLiteral("a.csv")), "prima");
    {
        FileIntero f(in(QStringLiteral("a.csv")));
        f.scrivi("mezzo");
    }
    EXPECT_EQ(leggi(in(QStringLiteral("a.csv"))), "prima");
    EXPECT_EQ(nomi(dir.path()), QStringList{QStringLiteral("a.csv")});

    // A missing folder is reported by naming the folder, while a name that is a folder is reported
    // by naming the file; neither attempt leaves anything behind.
    EXPECT_EQ(errore([&] { scriviIntero(in(QStringLiteral("manca/a.csv")), "x"); }),
              QStringLiteral("Impossibile scrivere nella cartella \"%1\": cartella o file inesistente").arg(in(QStringLiteral("manca"))));
    QDir(dir.path()).mkdir(QStringLiteral("cartella"));
    EXPECT_EQ(errore([&] { scriviIntero(in(QStringLiteral("cartella")), "x"); }),
              QStringLiteral("Impossibile scrivere il file \"%1\": il nome è quello di una cartella").arg(in(QStringLiteral("cartella"))));
    EXPECT_EQ(nomi(dir.path()), (QStringList{QStringLiteral("a.csv"), QStringLiteral("cartella")}));
}

// FileInCoda appends to an existing file and creates a missing one; the second block shows content
// kept even when chiudi is never called.
TEST_F(ScritturaFileTest, AnAppendedFileKeepsItsContentAndRefusesALinkOrAPipe)
{
    const QString uscita = in(QStringLiteral("uscita.txt"));
    scrivi(uscita, "prima\n");
    {
        FileInCoda f(uscita);
        f.scrivi("dopo\n");
        f.chiudi();
    }
    EXPECT_EQ(leggi(uscita), "prima\ndopo\n");
    {
        FileInCoda nuovo(in(QStringLiteral("nuovo.txt")));
        nuovo.scrivi("creato\n");
    }
    EXPECT_EQ(leggi(in(QStringLiteral("nuovo.txt"))), "creato\n");

    // A symbolic link, a hard link to an existing file and a named pipe are each refused when
    // opened, with the messages below.
    const QString collegamento = in(QStringLiteral("utf8.csv"));
    ASSERT_TRUE(QFile::link(uscita, collegamento));
    EXPECT_EQ(errore([&] { FileInCoda f(collegamento); }),
              QStringLiteral("Impossibile scrivere il file \"%1\": il nome è un collegamento").arg(collegamento));
    const QString fisso = in(QStringLiteral("fisso.txt")); // a hard link
    ASSERT_EQ(::link(QFile::encodeName(uscita).constData(), QFile::encodeName(fisso).constData()), 0);
    EXPECT_EQ(errore([&] { FileInCoda f(fisso); }),
              QStringLiteral("Impossibile scrivere il file \"%1\": il nome è un collegamento").arg(fisso));
    const QString tubo = in(QStringLiteral("tubo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(tubo).constData(), 0600), 0);
    EXPECT_EQ(errore([&] { FileInCoda f(tubo); }),
              QStringLiteral("Impossibile scrivere il file \"%1\": il nome non è quello di un file").arg(tubo));
    // None of the refused opens changed the file they pointed to.
    EXPECT_EQ(leggi(uscita), "prima\ndopo\n");
}

// What a killed run leaves: its lock file (the file it was writing, or the
// lock of its working folder with the folder beside). A live run holds the
// lock, here in a process of its own as on another workstation.
TEST_F(ScritturaFileTest, TheNextWriteRemovesWhatDeadRunsLeftAndNeverALiveRunsFiles)
{
    // Leftovers of dead runs: an unlocked half-written file, and an unlocked lock file with its .d
    // folder holding files. A live run's lock file and folder come next, then a .melvorn- symbolic
    // link pointing outside the run's files.
    scrivi(in(QStringLiteral(".melvorn-morto0file01")), "mezzo file");
    scrivi(in(QStringLiteral(".melvorn-morto0cart01")), "");
    QDir(dir.path()).mkpath(QStringLiteral(".melvorn-morto0cart01.d/dentro"));
    scrivi(in(QStringLiteral(".melvorn-morto0cart01.d/dentro/foglio.xlsx")), "x");
    scrivi(in(QStringLiteral(".melvorn-vivo00cart01")), "");
    QDir(dir.path()).mkpath(QStringLiteral(".melvorn-vivo00cart01.d"));
    scrivi(in(QStringLiteral("fuori.txt")), "fuori");
    ASSERT_TRUE(QFile::link(in(QStringLiteral("fuori.txt")), in(QStringLiteral(".melvorn-collegato01"))));

    // pronto lets the child report that it took the lock; fine keeps the child holding it until
    // the parent is done checking.
    int pronto[2], fine[2];
    ASSERT_EQ(::pipe(pronto), 0);
    ASSERT_EQ(::pipe(fine), 0);
    const QByteArray blocco = QFile::encodeName(in(QStringLiteral(".melvorn-vivo00cart01")));
    const pid_t vivo = ::fork();
    ASSERT_GE(vivo, 0);
    // The child uses only system calls and _exit, so no gtest or Qt cleanup runs in the forked
    // copy.
    if (vivo == 0) {
        const int fd = ::open(blocco.constData(), O_RDWR);
        // flock with LOCK_EX waits for the exclusive lock; the child reports "s" only once it
        // holds it.
        const bool preso = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
        char c;
        const bool detto = ::write(pronto[1], preso ? "s" : "n", 1) == 1;
        // read blocks until the parent writes to fine, or until that pipe is closed.
        const bool letto = ::read(fine[0], &c, 1) >= 0; // until the test is done
        ::_exit(detto && letto ? 0 : 1);
    }
    char preso = 0;
    // The parent waits for the child's report before writing, so the clean-up in scriviIntero
    // always sees the live lock held.
    ASSERT_EQ(::read(pronto[0], &preso, 1), 1);
    ASSERT_EQ(preso, 's');

    scriviIntero(in(QStringLiteral("export.csv")), "nuovo");
    EXPECT_EQ(nomi(dir.path()), (QStringList{QStringLiteral(".melvorn-collegato01"), QStringLiteral(".melvorn-vivo00cart01"),
                                             QStringLiteral(".melvorn-vivo00cart01.d"), QStringLiteral("export.csv"),
                                             QStringLiteral("fuori.txt")}));
    EXPECT_EQ(leggi(in(QStringLiteral("fuori.txt"))), "fuori");

    // Lets the child end, reaps it so no zombie is left, then closes all four pipe ends in the
    // parent.
    ASSERT_EQ(::write(fine[1], "v", 1), 1);
    int stato = 0;
    ASSERT_EQ(::waitpid(vivo, &stato, 0), vivo);
    for (const int fd : {pronto[0], pronto[1], fine[0], fine[1]})
        ::close(fd);
}

// CartellaDiLavoro makes a hidden .melvorn- folder beside the destination. consegna moves one of
// its files over the target as a whole file, keeping the target's 0640 mode, and a missing source
// is reported by naming the target. When the object goes out of scope, the folder and any other
// files in it are removed.
TEST_F(ScritturaFileTest, AWorkingFolderHandsItsFileOverAsAWholeFileAndGoes)
{
    scrivi(in(QStringLiteral("ARTICOLI.xlsx")), "ieri");
    ASSERT_EQ(::chmod(QFile::encodeName(in(QStringLiteral("ARTICOLI.xlsx"))).constData(), 0640), 0);
    QString percorso;
    {
        const CartellaDiLavoro lavoro(dir.path());
        percorso = lavoro.percorso();
        EXPECT_TRUE(QFileInfo(percorso).isDir());
        EXPECT_TRUE(QFileInfo(percorso).fileName().startsWith(QStringLiteral(".melvorn-")));
        scrivi(lavoro.filePath(QStringLiteral("foglio.xlsx")), "oggi");
        scrivi(lavoro.filePath(QStringLiteral("altro.tmp")), "resto");
        lavoro.consegna(QStringLiteral("foglio.xlsx"), in(QStringLiteral("ARTICOLI.xlsx")));
        EXPECT_EQ(errore([&] { lavoro.consegna(QStringLiteral("manca.xlsx"), in(QStringLiteral("ARTICOLI.xlsx"))); }),
                  QStringLiteral("Impossibile scrivere il file \"%1\": cartella o file inesistente")
                      .arg(in(QStringLiteral("ARTICOLI.xlsx"))));
    }
    EXPECT_EQ(leggi(in(QStringLiteral("ARTICOLI.xlsx"))), "oggi");
    EXPECT_EQ(modo(in(QStringLiteral("ARTICOLI.xlsx"))), mode_t(0640));
    EXPECT_EQ(nomi(dir.path()), QStringList{QStringLiteral("ARTICOLI.xlsx")});
    // Creating a working folder inside a folder that does not exist throws, naming that folder.
    EXPECT_EQ(errore([&] { CartellaDiLavoro l(in(QStringLiteral("manca"))); }),
              QStringLiteral("Impossibile scrivere nella cartella \"%1\": cartella o file inesistente").arg(in(QStringLiteral("manca"))));
}

} // namespace
} // namespace melvorn::file
