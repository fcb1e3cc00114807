#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

namespace melvorn::labels {

// A QR symbol as a black-on-white bitmap: every module is Scala x Scala
// pixels, the quiet zone of 4 modules included on every side. Only the
// modules are kept; the pixels are made a row at a time when the image is
// written, so memory does not grow with the scale.
class TBitmapQr
{
public:
    TBitmapQr(int Moduli, int Scala, std::vector<bool> Scuri);

    int Moduli() const { return m_moduli; } // per side, quiet zone included
    int Scala() const { return m_scala; }
    qint64 Larghezza() const { return qint64(m_moduli) * m_scala; }
    qint64 Altezza() const { return Larghezza(); }
    bool Scuro(int Colonna, int Riga) const { return m_scuri[size_t(Riga) * size_t(m_moduli) + size_t(Colonna)]; }

private:
    int m_moduli;
    int m_scala;
    std::vector<bool> m_scuri;
};

// The QR symbol of a code: automatic mode choice, the lowest error
// correction (L), a quiet zone of 4 modules. A code with a character
// outside ISO-8859-1 is encoded as UTF-8 (marked in the symbol, so that
// readers decode it back). Throws LabelsError when no symbol can hold it.
TBitmapQr CreaBitmapQrCode(const QString &Codice, int Scala);

// The largest side of a JPEG image, in pixels.
inline constexpr qint64 kLatoMassimoJpeg = 65500;

// Writes the bitmap as a JPEG file (RGB, 3 components, quality 90,
// baseline), overwriting one that exists. Throws LabelsError when the
// image is too large for the format or the file cannot be written; a file
// left half-written is removed.
void SalvaJpeg(const TBitmapQr &Bitmap, const QString &File);

} // namespace melvorn::labels
