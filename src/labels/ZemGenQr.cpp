/*
 * Checks the QR-code window's inputs and runs the generation: each number of the range becomes a
 * code made of the prefix and the zero-filled digits, that code becomes a QR bitmap, and the
 * bitmap becomes a JPEG file in the chosen folder. Genera and ContaFilePresenti both build names
 * from CodiceNumero and kEstensione, so the files counted are the ones Genera would write.
 */
#include "labels/ZemGenQr.h"

#include "dbutil/DbError.h"
#include "dbutil/TextRoutines.h"
#include "labels/LabelsError.h"
#include "labels/QrCode.h"
#include "labels/ZemGenQrStampa.h"
#include "platform/Paths.h"
#include "platform/Win1252.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace melvorn::labels {

namespace {

const QString kEstensione = QStringLiteral(".jpg");

// From this many numbers on, the folder's files are read once instead of
// looking up every number's file.
constexpr qint64 kNumeriPerLettura = 1000;

QDir cartellaLocale(const QString &cartella) { return QDir(paths::toLocalPath(cartella)); }

// A name that would lead elsewhere, or hold what a file name should not.
bool separatoreOControllo(QChar c)
{
    // Refused characters are both path separators, the control characters below space, and DEL.
    return c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F;
}

void verificaCodePage(const char *campo, const QString &testo)
{
    // A non-empty result from win1252::unencodable stops the check with the sentence from
    // db::TestoNonMemorizzabile for that field and those characters.
    const QString fuori = win1252::unencodable(testo);
    if (!fuori.isEmpty())
        throw LabelsError(db::TestoNonMemorizzabile::frase(QString::fromLatin1(campo), fuori));
}

} // namespace

void TZemGenQr::Verifica() const
{
    if (NumeroInizio < 1)
        throw LabelsError(QStringLiteral("Numero inizio non valido"));
    if (NumeroFine < NumeroInizio)
        throw LabelsError(QStringLiteral("Intervallo numeri non valido"));
    if (Formattazione < 0)
        throw LabelsError(QStringLiteral("Formattazione non valida"));
    // A 32-bit number has at most 10 digits: from 10 digits on every number fits.
    if (Formattazione > 0 && Formattazione < 10) {
        // For example, Formattazione 3 gives limite 1000, so NumeroFine 1000 is refused and 999
        // passes; 0 means no fill, so any length is allowed.
        qint64 limite = 1;
        for (int i = 0; i < Formattazione; ++i)
            limite *= 10;
        if (NumeroFine > limite - 1)
            throw LabelsError(QStringLiteral("Formattazione non adeguata per numeri fino a %1").arg(NumeroFine));
    }
    // The prefix checks come before the folder checks, so a bad prefix is reported even when no
    // folder has been chosen.
    if (std::any_of(Prefisso.cbegin(), Prefisso.cend(), separatoreOControllo))
        throw LabelsError(QStringLiteral("Il campo \"%1\" non può contenere \"/\", \"\\\" né caratteri di controllo")
                              .arg(QString::fromLatin1(CampoPrefisso)));
    verificaCodePage(CampoPrefisso, Prefisso);
    if (Cartella.isEmpty())
        throw LabelsError(QStringLiteral("Selezionare una cartella di destinazione"));
    if (!QFileInfo(paths::toLocalPath(Cartella)).isDir())
        throw LabelsError(QStringLiteral("Cartella %1 non trovata").arg(Cartella));
    verificaCodePage(CampoCartella, Cartella);
    if (Scala < 1)
        throw LabelsError(QStringLiteral("Scala non valida"));
}

QString TZemGenQr::CodiceNumero(qint64 Numero) const
{
    // With prefix "A" and Formattazione 3, number 7 gives "A007", while 12345 gives "A12345".
    return Prefisso + dbutil::RiempiASinistra(QString::number(Numero), Formattazione, QLatin1Char('0'));
}

QString TZemGenQr::NomeFile(const QString &Codice) const
{
    return cartellaLocale(Cartella).absoluteFilePath(Codice + kEstensione);
}

qint64 TZemGenQr::ContaFilePresenti() const
{
    const qint64 numeri = Conta();
    if (numeri <= 0)
        return 0;
    const QDir cartella = cartellaLocale(Cartella);
    // From kNumeriPerLettura numbers on, the folder is listed once. That listing is scanned only
    // when it holds fewer names than the range has numbers; otherwise each number's file is looked
    // up below.
    if (numeri >= kNumeriPerLettura) {
        const QStringList nomi = cartella.entryList(QDir::Files | QDir::Hidden);
        if (nomi.size() < numeri) {
            // A file counts when it is the one some number of the range makes.
            qint64 presenti = 0;
            for (const QString &nome : nomi) {
                if (!nome.startsWith(Prefisso) || !nome.endsWith(kEstensione))
                    continue;
                const QStringView cifre = QStringView(nome).sliced(Prefisso.size()).chopped(kEstensione.size());
                // A digit run longer than the fill plus ten cannot be a code of the range, so it
                // is skipped before parsing.
                if (cifre.isEmpty() || cifre.size() > qsizetype(Formattazione) + 10)
                    continue;
                bool numero = false;
                const qint64 n = cifre.toLongLong(&numero);
                // Rebuilding the name rejects files that parse to a number of the range but are
                // not its file: with prefix "A" and fill 3, "A007.jpg" counts and "A7.jpg" does
                // not.
                if (numero && n >= NumeroInizio && n <= NumeroFine && CodiceNumero(n) + kEstensione == nome)
                    ++presenti;
            }
            return presenti;
        }
    }
    qint64 presenti = 0;
    for (qint64 n = NumeroInizio; n <= NumeroFine; ++n)
        if (QFileInfo::exists(cartella.absoluteFilePath(CodiceNumero(n) + kEstensione)))
            ++presenti;
    return presenti;
}

void TZemGenQr::Genera(TZemGenQrStampa *Stampa, const std::function<void(qint64 Fatti)> &Avanzamento) const
{
    const QDir cartella = cartellaLocale(Cartella);
    for (qint64 n = NumeroInizio; n <= NumeroFine; ++n) {
        const QString codice = CodiceNumero(n);
        const TBitmapQr bitmap = CreaBitmapQrCode(codice, Scala);
        const QString file = cartella.absoluteFilePath(codice + kEstensione);
        SalvaJpeg(bitmap, file);
        // With a print component, each file is handed over right after it is saved.
        if (Stampa)
            Stampa->AggiungiImmagine(file);
        // Avanzamento gets 1 after the first number and Conta() after the last.
        if (Avanzamento)
            Avanzamento(n - NumeroInizio + 1);
    }
}

} // namespace melvorn::labels
