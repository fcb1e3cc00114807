#pragma once

#include <QByteArray>
#include <QString>

namespace melvorn::win1252 {

// The Windows-1252 ("ANSI") code page: every byte maps to one character.
// The five bytes the code page leaves undefined map to the C1 controls of
// the same value, as Windows itself does, so all 256 bytes round-trip.
// Characters outside the code page encode as '?'.
QString decode(const char *data, qsizetype size);
inline QString decode(const QByteArray &bytes) { return decode(bytes.constData(), bytes.size()); }
QByteArray encode(QStringView text);

// Decodes into an existing string, reusing its buffer (hot loops).
void decodeInto(const char *data, qsizetype size, QString &out);

bool canEncode(QChar c);
// The characters of text the code page cannot hold, each once, in the order
// they first appear (a character outside the BMP as its surrogate pair).
QString unencodable(QStringView text);

} // namespace melvorn::win1252
