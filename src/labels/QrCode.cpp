#include "labels/QrCode.h"

#include "labels/LabelsError.h"
#include "platform/ScritturaFile.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

#include <QFile>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <jpeglib.h>

namespace melvorn::labels {

namespace {

constexpr int kZonaDiRispetto = 4;
constexpr int kQualitaJpeg = 90;

// libjpeg reports a failure through error_exit, which must not return:
// the encoder's frame is left with longjmp and the reason kept.
struct ErroreJpeg
{
    jpeg_error_mgr base;
    std::jmp_buf salto;
    char motivo[JMSG_LENGTH_MAX];
};

extern "C" void esciConErrore(j_common_ptr cinfo)
{
    auto *errore = reinterpret_cast<ErroreJpeg *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errore->motivo);
    std::longjmp(errore->salto, 1);
}

// The module rows become pixel rows, each one handed to the encoder Scala
// times. No C++ object lives between setjmp and longjmp in this frame.
// The JPEG bytes go to memory (*dati, malloc'd by the library, which the
// caller frees), so that the file is written whole or not at all.
bool codificaJpeg(unsigned char **dati, unsigned long *dimensione, const TBitmapQr &bitmap, unsigned char *riga,
                  ErroreJpeg &errore)
{
    jpeg_compress_struct cinfo;
    cinfo.err = jpeg_std_error(&errore.base);
    errore.base.error_exit = esciConErrore;
    if (setjmp(errore.salto)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, dati, dimensione);
    cinfo.image_width = JDIMENSION(bitmap.Larghezza());
    cinfo.image_height = JDIMENSION(bitmap.Altezza());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, kQualitaJpeg, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t latoModulo = size_t(bitmap.Scala()) * 3;
    for (int r = 0; r < bitmap.Moduli(); ++r) {
        unsigned char *p = riga;
        for (int c = 0; c < bitmap.Moduli(); ++c, p += latoModulo)
            std::memset(p, bitmap.Scuro(c, r) ? 0x00 : 0xFF, latoModulo);
        JSAMPROW righe[1] = {riga};
        for (int s = 0; s < bitmap.Scala(); ++s)
            jpeg_write_scanlines(&cinfo, righe, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

bool oltreLatin1(const QString &testo)
{
    for (const QChar c : testo)
        if (c.unicode() > 0xFF)
            return true;
    return false;
}

} // namespace

TBitmapQr::TBitmapQr(int Moduli, int Scala, std::vector<bool> Scuri)
    : m_moduli(Moduli), m_scala(Scala), m_scuri(std::move(Scuri))
{
}

TBitmapQr CreaBitmapQrCode(const QString &Codice, int Scala)
{
    ZXing::MultiFormatWriter scrittore(ZXing::BarcodeFormat::QRCode);
    scrittore.setMargin(kZonaDiRispetto);
    // The default encoding knows ISO-8859-1 only.
    if (oltreLatin1(Codice))
        scrittore.setEncoding(ZXing::CharacterSet::UTF8);
    ZXing::BitMatrix matrice;
    try {
        matrice = scrittore.encode(Codice.toStdWString(), 0, 0);
    } catch (const std::exception &e) {
        // The encoder's own text is English: for the log only.
        qWarning("melvorn: QR code of \"%s\" not made: %s", qUtf8Printable(Codice.left(40)), e.what());
        throw LabelsError(QStringLiteral("Impossibile creare il QR code di \"%1\": il testo non entra in un QR code")
                              .arg(Codice));
    }
    const int moduli = matrice.width();
    std::vector<bool> scuri(size_t(moduli) * size_t(moduli));
    for (int r = 0; r < moduli; ++r)
        for (int c = 0; c < moduli; ++c)
            scuri[size_t(r) * size_t(moduli) + size_t(c)] = matrice.get(c, r);
    return TBitmapQr(moduli, Scala, std::move(scuri));
}

void SalvaJpeg(const TBitmapQr &Bitmap, const QString &File)
{
    if (Bitmap.Scala() < 1 || Bitmap.Larghezza() > kLatoMassimoJpeg)
        throw LabelsError(QStringLiteral("Immagine di %1 x %2 pixel troppo grande per il file %3: "
                                           "un'immagine JPEG non supera %4 pixel per lato")
                                .arg(Bitmap.Larghezza())
                                .arg(Bitmap.Altezza())
                                .arg(File)
                                .arg(kLatoMassimoJpeg));
    std::vector<unsigned char> riga(size_t(Bitmap.Larghezza()) * 3);
    ErroreJpeg errore;
    unsigned char *dati = nullptr;
    unsigned long dimensione = 0;
    const bool codificato = codificaJpeg(&dati, &dimensione, Bitmap, riga.data(), errore);
    const std::unique_ptr<unsigned char, decltype(&std::free)> liberati(dati, &std::free);
    if (!codificato) {
        // The encoder's own text is English: for the log only.
        qWarning("melvorn: JPEG of %s not encoded: %s", qUtf8Printable(File), errore.motivo);
        throw LabelsError(QStringLiteral("Impossibile scrivere il file \"%1\": immagine JPEG non codificata").arg(File));
    }
    // Written beside and renamed over the name: a print that reads the
    // file, or a run cut short, finds the earlier image or the whole new one;
    // a link planted at the name is replaced, never written through.
    file::comeErrore<LabelsError>([&] {
        file::scriviIntero(File, QByteArray::fromRawData(reinterpret_cast<const char *>(dati), qsizetype(dimensione)));
    });
}

} // namespace melvorn::labels
