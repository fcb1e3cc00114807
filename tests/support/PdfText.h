#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

namespace melvorn::test {

// A PDF file read back with poppler-utils, as a reader would see it.
// The words of its text in reading order (pdftotext -layout: the lines of
// a page as laid out, words split at white space).
QStringList pdfWords(const QString &pdf);
// The words of its pages with their boxes (pdftotext -bbox: points from
// the top-left corner of the page), turned words included.
struct PdfWord
{
    QString text;
    QRectF box;
};
std::vector<PdfWord> pdfWordBoxes(const QString &pdf);
// pdfinfo's report with its white space simplified ("Pages: 2 ... Page
// size: 595 x 842 pts (A4) ...").
QString pdfInfo(const QString &pdf);

} // namespace melvorn::test
