/*
 * Maps programs named as on Windows to Linux programs, and runs the office suite's soffice.bin.
 * trova looks only in MELVORN_PROGRAMS_DIR when that is set; otherwise it looks on PATH, and for
 * suite programs also in the fixed suite folder. ProgrammaLocale picks by the lowercased final
 * file name and falls back to a path that does not exist, so the caller reports the missing file.
 * CartellaSoffice and CartellaSofficeBin follow links from soffice or localc to the folder holding
 * soffice.bin. EseguiSoffice gives each run a fresh temporary profile and a locale that matches
 * the decimal separator.
 */
#include "platform/ProgrammiEsterni.h"

#include "platform/ErroreSistema.h"
#include "platform/FormatSettings.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cerrno>

#include <stdlib.h>

namespace melvorn::programmi {

namespace {

const QString kCartellaSuite = QStringLiteral("/usr/lib/libreoffice/program");
const QString kSoffice = QStringLiteral("soffice");
const QString kSofficeBin = QStringLiteral("soffice.bin");

enum class Dove { Path, PathESuite };

QString cartellaProva() { return qEnvironmentVariable("MELVORN_PROGRAMS_DIR"); }

// Returns an absolute path or an empty string. When the test folder is set, neither PATH nor the
// suite folder is consulted.
QString trova(const QString &nome, Dove dove)
{
    const QString prova = cartellaProva();
    if (!prova.isEmpty())
        return QStandardPaths::findExecutable(nome, {prova});
    QString trovato = QStandardPaths::findExecutable(nome);
    if (trovato.isEmpty() && dove == Dove::PathESuite)
        trovato = QStandardPaths::findExecutable(nome, {kCartellaSuite});
    return trovato;
}

// The file name after the last '\' or '/'.
QString nomeFinale(const QString &percorso)
{
    // lastIndexOf gives -1 when neither separator occurs, so mid(0) returns the whole string.
    // "C:\a/b\scalc.EXE" gives "scalc.EXE".
    const qsizetype barra = std::max(percorso.lastIndexOf(QLatin1Char('\\')), percorso.lastIndexOf(QLatin1Char('/')));
    return percorso.mid(barra + 1);
}

// Where a program that is not found would be: its name in /usr/bin, or in
// the tests' folder when one is set.
QString mancante(const QString &nome)
{
    const QString prova = cartellaProva();
    return QDir(prova.isEmpty() ? QStringLiteral("/usr/bin") : prova).filePath(nome);
}

bool haSofficeBin(const QString &cartella) { return QFileInfo(QDir(cartella).filePath(kSofficeBin)).isFile(); }

// The folder of soffice.bin from a folder holding soffice (a link or a launcher).
QString daSoffice(const QString &cartella)
{
    const QFileInfo soffice(QDir(cartella).filePath(kSoffice));
    if (!soffice.exists())
        return {};
    // canonicalFilePath resolves every link. /usr/bin/soffice pointing into
    // /usr/lib/libreoffice/program gives that folder.
    const QString reale = QFileInfo(soffice.canonicalFilePath()).absolutePath();
    return haSofficeBin(reale) ? reale : QString();
}

} // namespace

QString ProgrammaLocale(const QString &Programma)
{
    // Only the final name decides, with case ignored, so "D:\x\SCALC.EXE" maps the same way as
    // kScalcWindows.
    const QString nome = nomeFinale(Programma).toLower();
    if (nome == QLatin1String("scalc.exe")) {
        QString p = trova(QStringLiteral("localc"), Dove::PathESuite);
        if (p.isEmpty())
            p = trova(kSoffice, Dove::PathESuite);
        return p.isEmpty() ? mancante(QStringLiteral("localc")) : p;
    }
    if (nome == QLatin1String("soffice.exe")) {
        const QString p = trova(kSoffice, Dove::PathESuite);
        return p.isEmpty() ? mancante(kSoffice) : p;
    }
    if (nome == QLatin1String("iconv.exe")) {
        const QString p = trova(QStringLiteral("iconv"), Dove::Path);
        return p.isEmpty() ? mancante(QStringLiteral("iconv")) : p;
    }
    return paths::toLocalPath(Programma);
}

QString CartellaSoffice()
{
    const QString soffice = trova(kSoffice, Dove::PathESuite);
    return soffice.isEmpty() ? QString() : CartellaSofficeBin(soffice);
}

QString CartellaSofficeBin(const QString &ProgrammaOCartella)
{
    if (ProgrammaOCartella.isEmpty())
        return {};
    const QFileInfo info(ProgrammaOCartella);
    // For a folder, the order is: soffice.bin directly in it, then through a soffice link in it,
    // and finally the folder itself.
    if (info.isDir()) {
        const QString dir = info.absoluteFilePath();
        if (haSofficeBin(dir))
            return dir;
        const QString daLink = daSoffice(dir);
        return daLink.isEmpty() ? dir : daLink;
    }
    if (!info.exists())
        return info.absolutePath();
    const QString reale = QFileInfo(info.canonicalFilePath()).absolutePath();
    if (haSofficeBin(reale))
        return reale;
    // A launcher of its own (localc) beside soffice.
    for (const QString &cartella : {info.absolutePath(), reale}) {
        const QString daLink = daSoffice(cartella);
        if (!daLink.isEmpty())
            return daLink;
    }
    // No soffice.bin was found, so the resolved folder is returned, and the caller's check of
    // soffice.bin there names it.
    return reale;
}

processo::Esito EseguiSoffice(const QString &CartellaBin, const QStringList &Argomenti)
{
    // A fresh profile per run, made here so that a failure keeps the system's code.
    QByteArray modello = QFile::encodeName(QDir(QDir::tempPath()).filePath(QStringLiteral("melvorn-soffice-XXXXXX")));
    // mkdtemp rewrites the XXXXXX in place, so afterwards modello holds the name of the folder it
    // created.
    if (!::mkdtemp(modello.data())) {
        processo::Esito esito;
        esito.erroreAvvio = sistema::frase(QStringLiteral("impossibile creare il profilo nella cartella"),
                                           QDir::tempPath(), errno);
        return esito;
    }
    // The destructor of Profilo removes the folder on every return after this point, including
    // after a second run.
    const struct Profilo
    {
        QString cartella;
        ~Profilo() { QDir(cartella).removeRecursively(); }
        QString path() const { return cartella; }
    } profilo{QFile::decodeName(modello)};
    // The profile option comes before the caller's arguments. It is given as a fully encoded file
    // URL, so spaces and non-ASCII characters survive.
    const QStringList argomenti =
        QStringList{QStringLiteral("-env:UserInstallation=")
                    + QUrl::fromLocalFile(profilo.path()).toString(QUrl::FullyEncoded)}
        + Argomenti;
    processo::Opzioni opzioni;
    // The suite takes its number format from the locale named here, whether
    // or not the C library has it.
    opzioni.ambiente << (format::settings().decimalSeparator == QLatin1Char(',')
                             ? QStringLiteral("LC_ALL=it_IT.UTF-8")
                             : QStringLiteral("LC_ALL=en_US.UTF-8"));
    const QString programma = QDir(CartellaBin).filePath(kSofficeBin);
    processo::Esito esito = processo::esegui(programma, argomenti, opzioni);
    // Only a normal end with exactly kProfiloCreato leads to a rerun, done once with the same
    // profile, arguments and environment. If the second run also gives kProfiloCreato, that result
    // is returned as it is.
    if (esito.avviato && esito.terminato && esito.codiceUscita == kProfiloCreato)
        esito = processo::esegui(programma, argomenti, opzioni);
    return esito;
}

} // namespace melvorn::programmi
