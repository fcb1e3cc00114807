/*
 * Provides test doubles and helpers for export tests: small file helpers, a scoped environment
 * variable, links that give built libraries Windows-style names, and fake external programs
 * written as shell scripts into temporary folders. The fakes record their arguments and inputs in
 * files beside them, and reader methods parse those files back. A test therefore creates a fake,
 * sets its mode, runs the code under test, then reads the records. leggiFoglio runs the real
 * converter found on PATH, and ChiudiMessaggi dismisses modal message boxes by polling.
 */
#include "support/FogliStandIn.h"

#include "platform/ProgrammiEsterni.h"
#include "platform/SiblingLibrary.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

namespace melvorn::test {

namespace {

// A missing or unreadable file reads as empty, unlike leggiFile's marker text.
QByteArray leggiOVuoto(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool scriviEseguibile(const QString &file, const QByteArray &testo)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(testo) != testo.size())
        return false;
    f.close();
    // Makes the script owner-only and executable. Returns false on a failed open, a short write or
    // a failed chmod.
    return f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Wraps the text in single quotes for the shell and turns each ' into '\''. For example, a'b
// becomes 'a'\''b'.
QByteArray citato(const QString &testo)
{
    QByteArray b = QFile::encodeName(testo);
    b.replace('\'', "'\\''");
    return '\'' + b + '\'';
}

const char *kSofficeFinto = R"(#!/bin/sh
d=@DIR@
{ for a in "$@"; do printf '%s\n' "$a"; done; echo '=='; } >> "$d/chiamate.txt"
printf '%s' "$LC_ALL" > "$d/lc_all.txt"
profilo=${1#-env:UserInstallation=file://}
printf '%s\n' "$profilo" >> "$d/profili.txt"
if [ ! -e "$profilo/impostato" ]; then : > "$profilo/impostato"; exit 81; fi
shift
outdir=; formato=; prossimo=; input=
for a in "$@"; do
  case "$prossimo" in outdir) outdir=$a;; formato) formato=${a%%:*};; esac
  prossimo=
  case "$a" in --outdir) prossimo=outdir;; --convert-to) prossimo=formato;; esac
  input=$a
done
cp "$input" "$d/input.txt"
nome=$(basename "$input"); nome=${nome%.*}
case $(cat "$d/modo" 2>/dev/null) in
  errore) printf 'foglio %s\n' "$formato" > "$outdir/$nome.$formato"; cat "$d/errore" >&2; exit 0;;
  nessuno) exit 0;;
  codice) exit 3;;
esac
printf 'foglio %s\n' "$formato" > "$outdir/$nome.$formato"
)";

} // namespace

QByteArray leggiFile(const QString &File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<manca>");
}

bool scriviFile(const QString &File, const QByteArray &Bytes)
{
    QFile f(File);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(Bytes) == Bytes.size();
}

QStringList fileIn(const QString &Folder)
{
    return QDir(Folder).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Only the pointer to Name is kept, so it must outlive the object. m_wasSet is recorded separately
// because an unset variable and an empty one both read as empty.
VariabileAmbiente::VariabileAmbiente(const char *Name, const QString &Value)
    : m_name(Name), m_wasSet(qEnvironmentVariableIsSet(Name)), m_old(qgetenv(Name))
{
    // An empty but non-null value sets the variable to empty instead of unsetting it.
    if (Value.isNull())
        qunsetenv(Name);
    else
        qputenv(Name, QFile::encodeName(Value));
}

VariabileAmbiente::~VariabileAmbiente()
{
    if (m_wasSet)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

bool installaLibreria(const QString &Library, const QString &Folder, const QString &WindowsName)
{
    const QString link = QDir(Folder).filePath(sibling::fileName(WindowsName));
    // QFile::link fails when the link name already exists, so any old file is removed first.
    QFile::remove(link);
    return QFile::link(Library, link);
}

FogliRegistra::FogliRegistra(const QString &Folder, int Result) : m_log(QDir(Folder).filePath(QStringLiteral("fogli-calls.txt")))
{
    // Removing the old log and CSV makes calls() and csv() report only this object's activity.
    QFile::remove(m_log);
    QFile::remove(m_log + QStringLiteral(".csv"));
    qputenv("FOGLI_STANDIN_LOG", QFile::encodeName(m_log));
    qputenv("FOGLI_STANDIN_RESULT", QByteArray::number(Result));
}

FogliRegistra::~FogliRegistra()
{
    qunsetenv("FOGLI_STANDIN_LOG");
    qunsetenv("FOGLI_STANDIN_RESULT");
}

QString FogliRegistra::calls() const { return QString::fromUtf8(leggiOVuoto(m_log)); }

QByteArray FogliRegistra::csv() const { return leggiOVuoto(m_log + QStringLiteral(".csv")); }

SofficeFinto::SofficeFinto()
{
    QByteArray script(kSofficeFinto);
    // The folder path is quoted before it replaces @DIR@, so spaces or quotes in it survive the
    // shell.
    script.replace("@DIR@", citato(m_dir.path()));
    scriviEseguibile(m_dir.filePath(QStringLiteral("soffice.bin")), script);
    scriviEseguibile(soffice(), "#!/bin/sh\nexit 0\n");
}

void SofficeFinto::imposta(Modo modo, const QString &errore)
{
    // The order must match Modo. "converte" matches no case in the script, so the normal
    // conversion runs.
    const char *nomi[] = {"converte", "errore", "nessuno", "codice"};
    QFile f(m_dir.filePath(QStringLiteral("modo")));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(nomi[int(modo)]);
    // Rewritten on every call, even when empty, so an earlier error text never lingers.
    QFile e(m_dir.filePath(QStringLiteral("errore")));
    if (e.open(QIODevice::WriteOnly | QIODevice::Truncate))
        e.write(errore.toUtf8());
}

QStringList SofficeFinto::profili() const
{
    return QString::fromUtf8(leggiOVuoto(m_dir.filePath(QStringLiteral("profili.txt")))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList SofficeFinto::chiamate() const
{
    QString testo = QString::fromUtf8(leggiOVuoto(m_dir.filePath(QStringLiteral("chiamate.txt"))));
    for (const QString &profilo : profili())
        testo.replace(profilo, QStringLiteral("<profilo>"));
    return testo.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString SofficeFinto::lcAll() const { return QString::fromUtf8(leggiOVuoto(m_dir.filePath(QStringLiteral("lc_all.txt")))); }

QByteArray SofficeFinto::ultimoInput() const { return leggiOVuoto(m_dir.filePath(QStringLiteral("input.txt"))); }

QString programmaFinto(const QTemporaryDir &Folder, const QString &Name, const QByteArray &Output,
                       const QByteArray &Errors, int Code)
{
    const QString dati = Folder.filePath(Name + QStringLiteral(".out"));
    const QString errori = Folder.filePath(Name + QStringLiteral(".err"));
    QFile o(dati), e(errori);
    if (o.open(QIODevice::WriteOnly))
        o.write(Output);
    if (e.open(QIODevice::WriteOnly))
        e.write(Errors);
    const QString programma = Folder.filePath(Name);
    // The script copies the two files rather than embedding their bytes, so any output passes
    // through unchanged.
    scriviEseguibile(programma, "#!/bin/sh\ncat " + citato(dati) + "\ncat " + citato(errori) + " >&2\nexit "
                                    + QByteArray::number(Code) + "\n");
    return programma;
}

QString leggiFoglio(const QString &File)
{
    // Static, so the real program is looked up on PATH only once per test process.
    static const QString cartellaVera =
        programmi::CartellaSofficeBin(QStandardPaths::findExecutable(QStringLiteral("soffice")));
    QTemporaryDir uscita;
    const processo::Esito esito = programmi::EseguiSoffice(
        cartellaVera, {QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                       QStringLiteral("csv:Text - txt - csv (StarCalc):59,34,76,1,,0,true,true,true"),
                       QStringLiteral("--outdir"), uscita.path(), File});
    // The converter's error output goes into a marker text, so a failed comparison shows why.
    if (!esito.riuscito())
        return QStringLiteral("<lettura non riuscita: %1>").arg(QString::fromLocal8Bit(esito.errori));
    // The output is named after the input's complete base name, so "a.b.ods" gives "a.b.csv".
    return QString::fromUtf8(leggiOVuoto(QDir(uscita.path()).filePath(QFileInfo(File).completeBaseName() + QStringLiteral(".csv"))));
}

ChiudiMessaggi::ChiudiMessaggi()
{
    // A modal box runs its own event loop, which still fires this timer, so polling every 10 ms
    // reaches it.
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            // A copy of its own: the text may lie in a library unloaded afterwards.
            const QString testo = box->text();
            m_testi << QString(testo.constData(), testo.size());
            // Ends the modal loop as if Ok were pressed.
            box->done(QMessageBox::Ok);
        }
    });
    m_timer.start();
}

} // namespace melvorn::test
