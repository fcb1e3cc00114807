/*
 * Tests the Italian error wording in sistema. causa maps an errno value to a short Italian cause,
 * sharing one text among related codes such as ENOENT and ENOTDIR, and falls back to a numbered
 * text for codes it does not know. frase joins a lead sentence, the quoted file name and that
 * cause.
 */
#include "platform/ErroreSistema.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace melvorn::sistema {
namespace {

TEST(ErroreSistema, EveryCauseIsItalianAndUnknownCodesAreNumbered)
{
    const struct {
        int errnum;
        const char *expected;
    } cases[] = {
        {ENOENT, "cartella o file inesistente"},
        {ENOTDIR, "cartella o file inesistente"},
        {EACCES, "permesso negato"},
        {EPERM, "permesso negato"},
        {ENOSPC, "disco pieno"},
        {EDQUOT, "disco pieno"},
        {EROFS, "file system di sola lettura"},
        {ENAMETOOLONG, "nome troppo lungo"},
        {EBUSY, "file in uso"},
        {ETXTBSY, "file in uso"},
        {EISDIR, "il nome è quello di una cartella"},
        {ELOOP, "il nome è un collegamento"},
        {EPIPE, "errore di sistema 32"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(causa(c.errnum), QString::fromUtf8(c.expected)) << c.errnum;
}

TEST(ErroreSistema, TheSentenceNamesTheFileOfAFailedCall)
{
    const QByteArray path = "/nonexistent-melvorn-folder/a.csv";
    // A real failing open sets errno, so frase gets the code the system gives for a missing
    // folder. The assert makes sure the call really failed before errno is read.
    ASSERT_EQ(::open(path.constData(), O_WRONLY | O_CREAT, 0644), -1);
    EXPECT_EQ(frase(QStringLiteral("Impossibile scrivere il file"), QFile::decodeName(path), errno),
              QStringLiteral("Impossibile scrivere il file \"/nonexistent-melvorn-folder/a.csv\": cartella o file inesistente"));
}

} // namespace
} // namespace melvorn::sistema
