/*
 * Decodes JPEG files with libjpeg into RGB pixels plus facts about the file, and reads QR codes
 * from pixels with ZXing. leggiJpeg reads the bytes, checks the first frame marker itself, then
 * decodes. libjpeg's fatal errors are turned into a longjmp back into decodifica, and the
 * formatted message becomes the result's errore. leggiQr reads one code from a decoded JpegLetto;
 * leggiTuttiQr reads every code from a QImage after converting it to grayscale.
 */
#define ZX_USE_UTF8
#include "LetturaQr.h"

#include <ZXing/ReadBarcode.h>

#include <QFile>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace melvorn::test {

namespace {

// base must stay the first member: libjpeg only holds a pointer to it, and esci casts that pointer
// back to the whole struct.
struct Errore
{
    jpeg_error_mgr base;
    std::jmp_buf salto;
    char motivo[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's exit on error: it formats the message into motivo and jumps back to the
// setjmp in decodifica, since error_exit must not return.
extern "C" void esci(j_common_ptr cinfo)
{
    auto *e = reinterpret_cast<Errore *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->motivo);
    std::longjmp(e->salto, 1);
}

// The frame marker of the file: SOF0 is baseline.
bool primoFrameBaseline(const QByteArray &dati)
{
    // Each segment is FF, a marker byte and a two-byte big-endian length that counts itself.
    // Example: FF E0 00 10 moves i by 2 + 16 = 18. A byte other than FF where a marker should be,
    // or running out of data, gives false.
    int i = 2; // after SOI
    while (i + 4 <= dati.size()) {
        if (uchar(dati[i]) != 0xFF)
            return false;
        const uchar marker = uchar(dati[i + 1]);
        // C0 to CF are frame markers except C4, C8 and CC; only the first frame found decides, and
        // only C0 is baseline.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return marker == 0xC0;
        i += 2 + (uchar(dati[i + 2]) << 8 | uchar(dati[i + 3]));
    }
    return false;
}

bool decodifica(const QByteArray &dati, JpegLetto &out, Errore &errore)
{
    jpeg_decompress_struct cinfo;
    cinfo.err = jpeg_std_error(&errore.base);
    errore.base.error_exit = esci;
    // Non-zero only when esci has jumped here; the decompressor is freed before reporting failure.
    if (setjmp(errore.salto)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(dati.constData()), (unsigned long)dati.size());
    jpeg_read_header(&cinfo, TRUE);
    out.componenti = cinfo.num_components;
    out.jfif = cinfo.saw_JFIF_marker;
    // RGB output is requested so the buffer holds three bytes per pixel.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out.larghezza = int(cinfo.output_width);
    out.altezza = int(cinfo.output_height);
    // Example: 100 × 50 pixels give 15000 bytes.
    out.rgb.resize(size_t(out.larghezza) * size_t(out.altezza) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Each scanline is written at its own offset in the buffer, one row per call.
        JSAMPROW riga = out.rgb.data() + size_t(cinfo.output_scanline) * size_t(out.larghezza) * 3;
        jpeg_read_scanlines(&cinfo, &riga, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

} // namespace

JpegLetto leggiJpeg(const QString &file)
{
    JpegLetto out;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        out.errore = f.errorString();
        return out;
    }
    const QByteArray dati = f.readAll();
    // Checked on the raw bytes, so baseline is set even when decoding fails.
    out.baseline = primoFrameBaseline(dati);
    Errore errore;
    out.letto = decodifica(dati, out, errore);
    // motivo is only filled when esci ran, which is the only way decodifica returns false.
    if (!out.letto)
        out.errore = QString::fromLocal8Bit(errore.motivo);
    return out;
}

QrLetto leggiQr(const JpegLetto &jpeg)
{
    QrLetto out;
    // An unread file gives an empty result with valido false.
    if (!jpeg.letto)
        return out;
    const ZXing::ImageView vista(jpeg.rgb.data(), jpeg.larghezza, jpeg.altezza, ZXing::ImageFormat::RGB);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result r = ZXing::ReadBarcode(vista, hints);
    out.valido = r.isValid();
    out.testo = QString::fromStdString(r.text());
    out.livello = QString::fromStdString(r.ecLevel());
    out.specchiato = r.isMirrored();
    return out;
}

QStringList leggiTuttiQr(const QImage &immagine)
{
    // The view takes bytesPerLine as its row stride, since QImage rows may be padded past width
    // bytes.
    const QImage grigia = immagine.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView vista(grigia.constBits(), grigia.width(), grigia.height(), ZXing::ImageFormat::Lum,
                                 int(grigia.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    QStringList testi;
    for (const ZXing::Result &r : ZXing::ReadBarcodes(vista, hints))
        if (r.isValid())
            testi << QString::fromStdString(r.text());
    return testi;
}

} // namespace melvorn::test
