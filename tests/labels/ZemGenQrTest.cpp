// The QR codes without the window: the checks, codes and file names, the
// count of files present, and the images as a reader sees them.

#include "LabelsFixture.h"
#include "LetturaQr.h"

#include "labels/LabelsError.h"
#include "labels/QrCode.h"
#include "labels/ZemGenQr.h"
#include "support/CartellaSolaLettura.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace melvorn::test {
namespace {

using labels::TZemGenQr;
using labels::LabelsError;

// The text the call threw, or "<ok>".
QString esito(const std::function<void()> &f)
{
    // Only LabelsError is caught; any other exception leaves the test.
    try {
        f();
    } catch (const LabelsError &e) {
        return e.message();
    }
    return QStringLiteral("<ok>");
}

void tocca(const QString &file)
{
    // Opening for writing creates the file empty, or empties one that exists; the file closes when
    // f leaves scope, and a failed open ends only this helper.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
}

TEST(ZemGenQrVerifica, TheChecksInTheirOrder)
{
    QTemporaryDir dir;
    const QString cartella = dir.path();
    const QString file = dir.filePath(QStringLiteral("un-file"));
    tocca(file);
    const QString mancante = dir.filePath(QStringLiteral("manca"));
    // Each case sets all five inputs and expects the first check that fails, in this order: start
    // above 0, end not below start, digits not negative, end fitting the digits, folder given and
    // existing as a folder, then scale above 0.
    const struct
    {
        qint32 inizio, fine, cifre;
        QString cartella;
        qint32 scala;
        QString atteso;
    } casi[] = {
        {1, 12, 2, cartella, 10, QStringLiteral("<ok>")},
        {0, 12, 2, cartella, 10, QStringLiteral("Numero inizio non valido")},
        {-5, -7, -1, QString(), 0, QStringLiteral("Numero inizio non valido")}, // the first fault wins
        {1, 0, 0, cartella, 10, QStringLiteral("Intervallo numeri non valido")},
        {8, 7, 0, cartella, 10, QStringLiteral("Intervallo numeri non valido")},
        {7, 7, 0, cartella, 10, QStringLiteral("<ok>")},
        {1, 12, -1, cartella, 10, QStringLiteral("Formattazione non valida")},
        {1, 99, 2, cartella, 10, QStringLiteral("<ok>")},
        {1, 100, 2, cartella, 10, QStringLiteral("Formattazione non adeguata per numeri fino a 100")},
        {1, 123456, 0, cartella, 10, QStringLiteral("<ok>")}, // no zero fill: no check
        {1, 999999999, 9, cartella, 10, QStringLiteral("<ok>")},
        {1, 1000000000, 9, cartella, 10, QStringLiteral("Formattazione non adeguata per numeri fino a 1000000000")},
        {1, 2147483647, 10, cartella, 10, QStringLiteral("<ok>")},
        {1, 2147483647, 19, cartella, 10, QStringLiteral("<ok>")}, // 10 to the 19th does not fit 64 bits
        {1, 2147483647, 20, cartella, 10, QStringLiteral("<ok>")},
        {1, 12, 2, QString(), 10, QStringLiteral("Selezionare una cartella di destinazione")},
        {1, 12, 2, mancante, 10, QStringLiteral("Cartella %1 non trovata").arg(mancante)},
        {1, 12, 2, file, 10, QStringLiteral("Cartella %1 non trovata").arg(file)},
        {1, 12, 2, cartella, 0, QStringLiteral("Scala non valida")},
        {1, 12, 2, cartella, -3, QStringLiteral("Scala non valida")},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4 %5").arg(c.inizio).arg(c.fine).arg(c.cifre).arg(c.cartella).arg(c.scala).toStdString());
        // A fresh object for each case, so no input carries over from the previous one; the trace
        // prints the case's inputs when it fails.
        TZemGenQr qr;
        qr.NumeroInizio = c.inizio;
        qr.NumeroFine = c.fine;
        qr.Formattazione = c.cifre;
        qr.Cartella = c.cartella;
        qr.Scala = c.scala;
        EXPECT_EQ(esito([&] { qr.Verifica(); }), c.atteso);
    }
}

TEST(ZemGenQrCodici, CodesAndFileNames)
{
    // CodiceNumero puts the prefix before the number zero-padded to Formattazione digits: a longer
    // number is kept whole (2 digits, 100 gives A100), and 0 or 1 digits give the bare number.
    const struct
    {
        const char *prefisso;
        qint32 cifre;
        qint64 numero;
        const char *codice;
    } casi[] = {
        {"A", 2, 1, "A01"}, {"A", 2, 12, "A12"}, {"A", 2, 100, "A100"}, // never cut
        {"Q", 3, 15, "Q015"}, {"", 0, 7, "7"}, {"", 1, 7, "7"}, {"L'€ ", 4, 2147483647, "L'€ 2147483647"},
    };
    for (const auto &c : casi) {
        TZemGenQr qr;
        qr.Prefisso = QString::fromUtf8(c.prefisso);
        qr.Formattazione = c.cifre;
        EXPECT_EQ(qr.CodiceNumero(c.numero), QString::fromUtf8(c.codice));
    }

    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("Immagini"));
    TZemGenQr qr;
    // NomeFile joins the folder, the code and ".jpg"; a trailing slash, or a name that differs
    // only in case from the existing "Immagini", gives the same path, spelt as it is on disk.
    for (const QString &cartella : {dir.path() + QStringLiteral("/Immagini"), dir.path() + QStringLiteral("/Immagini/"),
                                    dir.path() + QStringLiteral("/immagini")}) {
        qr.Cartella = cartella;
        EXPECT_EQ(qr.NomeFile(QStringLiteral("A01")), dir.path() + QStringLiteral("/Immagini/A01.jpg"));
    }
}

TEST(ZemGenQrCodici, FilesPresentInSmallAndWideRanges)
{
    QTemporaryDir dir;
    TZemGenQr qr;
    qr.Cartella = dir.path();
    qr.Prefisso = QStringLiteral("A");
    qr.Formattazione = 2;
    qr.NumeroInizio = 3;
    qr.NumeroFine = 7;
    EXPECT_EQ(qr.ContaFilePresenti(), 0);
    // Only exact names in the range count: A03, A05 and A07 lie in 3 to 7, A02 and A08 fall
    // outside, a04 and A06.JPG differ in case, and A6 lacks its padding.
    for (const char *nome : {"A02.jpg", "A03.jpg", "A05.jpg", "A07.jpg", "A08.jpg", "a04.jpg", "A06.JPG", "A6.jpg"})
        tocca(dir.filePath(QString::fromLatin1(nome)));
    EXPECT_EQ(qr.ContaFilePresenti(), 3); // A03, A05, A07

    // A range far wider than the folder is counted from the folder's files.
    qr.Formattazione = 8;
    qr.NumeroInizio = 5;
    qr.NumeroFine = 2000000;
    // Of these, A00000005, A02000000 and A00123456 are 8-digit codes within 5 to 2000000;
    // A00000004 and A02000001 fall outside, A123456 lacks padding, the .bak, B and non-numeric
    // names do not match, and the files from the first part have the wrong width.
    for (const char *nome : {"A00000005.jpg", "A02000000.jpg", "A00123456.jpg", "A00000004.jpg", "A02000001.jpg",
                             "A123456.jpg", "A00123456.jpg.bak", "B00000006.jpg", "A0000000x.jpg"})
        tocca(dir.filePath(QString::fromLatin1(nome)));
    EXPECT_EQ(qr.ContaFilePresenti(), 3);
}

class QrCodeTest : public ::testing::Test
{
protected:
    // Each test gets its own temporary folder, removed when the test ends.
    QTemporaryDir dir;
};

TEST_F(QrCodeTest, AnImageReadsBackAsItsCode)
{
    // The side is the symbol plus a 4-module quiet zone on each side: 21 + 8 = 29 for the short
    // codes, and the longer code needs a 25-module symbol, giving 33.
    const struct
    {
        const char *codice;
        int scala;
        int moduli;
    } casi[] = {
        {"A01", 4, 29},
        {"Q015", 1, 29},
        {"€01", 3, 29},                                    // UTF-8, marked in the symbol
        {"CODICE-PIU-LUNGO-DI-UN-SIMBOLO-21", 3, 33},      // a larger symbol than the size label says
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.codice);
        const QString codice = QString::fromUtf8(c.codice);
        const labels::TBitmapQr bitmap = labels::CreaBitmapQrCode(codice, c.scala);
        EXPECT_EQ(bitmap.Moduli(), c.moduli);
        const QString file = dir.filePath(QStringLiteral("codice.jpg"));
        labels::SalvaJpeg(bitmap, file);

        const JpegLetto jpeg = leggiJpeg(file);
        ASSERT_TRUE(jpeg.letto) << jpeg.errore.toStdString();
        EXPECT_EQ(jpeg.larghezza, c.moduli * c.scala);
        EXPECT_EQ(jpeg.altezza, c.moduli * c.scala);
        EXPECT_EQ(jpeg.componenti, 3);
        EXPECT_TRUE(jpeg.jfif);
        EXPECT_TRUE(jpeg.baseline);
        // The quiet zone is white, the finder's corner black.
        const size_t riga = size_t(jpeg.larghezza) * 3;
        EXPECT_GT(jpeg.rgb[0], 200);
        const size_t angolo = size_t(4 * c.scala + c.scala / 2) * riga + size_t(4 * c.scala + c.scala / 2) * 3;
        EXPECT_LT(jpeg.rgb[angolo], 60);

        const QrLetto qr = leggiQr(jpeg);
        EXPECT_TRUE(qr.valido);
        EXPECT_EQ(qr.testo, codice);
        EXPECT_EQ(qr.livello, QStringLiteral("L"));
        EXPECT_FALSE(qr.specchiato);
    }
}

TEST_F(QrCodeTest, AnExistingFileIsOverwritten)
{
    const QString file = dir.filePath(QStringLiteral("A01.jpg"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file starts at 100000 bytes, so a smaller size afterwards shows it was replaced, not
        // written over in place.
        f.write(QByteArray(100000, 'x'));
    }
    labels::SalvaJpeg(labels::CreaBitmapQrCode(QStringLiteral("A01"), 2), file);
    EXPECT_EQ(leggiQr(leggiJpeg(file)).testo, QStringLiteral("A01"));
    EXPECT_LT(QFileInfo(file).size(), 100000);
}

TEST_F(QrCodeTest, WhatCannotBeWrittenFailsWithItsReason)
{
    // 29 modules of 2259 pixels are more than a JPEG side can hold.
    const QString grande = dir.filePath(QStringLiteral("grande.jpg"));
    // 29 × 2259 = 65511 pixels, above the 65500 the writer accepts, so the call fails and no file
    // is left behind.
    EXPECT_EQ(esito([&] { labels::SalvaJpeg(labels::CreaBitmapQrCode(QStringLiteral("A01"), 2259), grande); }),
              QStringLiteral("Immagine di 65511 x 65511 pixel troppo grande per il file %1: un'immagine JPEG non "
                             "supera 65500 pixel per lato")
                  .arg(grande));
    EXPECT_FALSE(QFileInfo::exists(grande));

    const QString senzaCartella = dir.filePath(QStringLiteral("manca/A01.jpg"));
    // The message names the missing folder, not the file that was to go in it.
    EXPECT_EQ(esito([&] { labels::SalvaJpeg(labels::CreaBitmapQrCode(QStringLiteral("A01"), 2), senzaCartella); }),
              QStringLiteral("Impossibile scrivere nella cartella \"%1\": cartella o file inesistente")
                  .arg(dir.filePath(QStringLiteral("manca"))));

    // A folder where nothing can be written: an earlier image stays whole,
    // with nothing left beside it.
    CartellaSolaLettura solaLettura(QStringLiteral("A01.jpg"));
    // These checks run only where the helper managed to make a read-only folder, and the old
    // content is checked only when the helper had put a file there first.
    if (solaLettura.valid()) {
        const QString file = solaLettura.percorso() + QStringLiteral("/A01.jpg");
        const QString motivo = esito([&] { labels::SalvaJpeg(labels::CreaBitmapQrCode(QStringLiteral("A01"), 2), file); });
        EXPECT_TRUE(solaLettura.rifiuto(motivo)) << motivo.toStdString();
        if (!solaLettura.filePrima().isEmpty()) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), CartellaSolaLettura::kPrima);
            EXPECT_EQ(solaLettura.contenuto(), QStringList{QStringLiteral("A01.jpg")});
        }
    }

    // More bytes than the largest symbol holds.
    const QString troppo(3000, QLatin1Char('x'));
    // CreaBitmapQrCode fails on its own, before any file is involved, and the message quotes the
    // whole text.
    EXPECT_EQ(esito([&] { labels::CreaBitmapQrCode(troppo, 1); }),
              QStringLiteral("Impossibile creare il QR code di \"%1\": il testo non entra in un QR code").arg(troppo));
}

} // namespace
} // namespace melvorn::test
