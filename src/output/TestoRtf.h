#pragma once

#include <QString>

namespace melvorn::output {

// The plain text of a memo kept as RTF: groups of the document's header
// (fonts, colours, styles, information, pictures, fields' instructions)
// and "\*" destinations are skipped; "\par" and "\line" give CR LF, "\tab"
// a tab, "\'hh" the Windows-1252 character, "\uN" the Unicode one (its
// fallback characters skipped). A text that is not RTF comes back as it is.
// The acute accent the settings store for an apostrophe ("´") is turned
// back first.
QString EsportaRTFInChiaro(const QString &Rtf);

} // namespace melvorn::output
