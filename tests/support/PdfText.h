#pragma once

#include <QString>
#include <QStringList>

namespace melvorn::test {

// A PDF file read back with poppler-utils, as a reader would see it.
// The words of its text in reading order (pdftotext -layout: the lines of
// a page as laid out, words split at white space).
QStringList pdfWords(const QString &pdf);
// pdfinfo's report with its white space simplified ("Pages: 2 ... Page
// size: 595 x 842 pts (A4) ...").
QString pdfInfo(const QString &pdf);

} // namespace melvorn::test
