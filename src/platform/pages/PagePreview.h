#pragma once

#include <QDialog>

#include <memory>

namespace melvorn::pages {

class RecordedPages;

// Where and how large the preview opens; values below their minimum (zoom
// and sizes 1, positions 0) leave the default.
struct PreviewPlacement
{
    int zoomPercent = 0;
    int left = -1;
    int top = -1;
    int width = -1;
    int height = -1;
};

// The modal preview of recorded pages: the real pages with zoom and page
// moves, "Stampa" (a printer, through the print dialog) and "PDF" (a file
// chosen in a save dialog).
class PagePreview final : public QDialog
{
    Q_OBJECT
public:
    PagePreview(const RecordedPages &pages, const QString &title, const PreviewPlacement &placement,
                QWidget *parent = nullptr);
    ~PagePreview() override;

    const RecordedPages &pages() const;
    int currentPage() const;

    // The print dialog, then the pages on the chosen printer.
    void printPages();
    // A save dialog, then the pages as a PDF file.
    void savePdf();

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace melvorn::pages
