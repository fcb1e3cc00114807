#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

namespace melvorn::test {

// A JPEG file as a reader sees it.
struct JpegLetto
{
    bool letto = false;
    QString errore;
    int larghezza = 0;
    int altezza = 0;
    int componenti = 0;
    bool jfif = false;
    bool baseline = false; // its frame is SOF0
    std::vector<unsigned char> rgb;
};
JpegLetto leggiJpeg(const QString &file);

// What zxing's reader finds in one image.
struct QrLetto
{
    bool valido = false;
    QString testo;
    QString livello; // error correction
    bool specchiato = false;
};
QrLetto leggiQr(const JpegLetto &jpeg);
// The texts of every QR code in a picture, in the order zxing finds them.
QStringList leggiTuttiQr(const QImage &immagine);

} // namespace melvorn::test
