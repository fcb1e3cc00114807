#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSpinBox;

// The engine's own windows: the progress box of a print and the print
// options dialog.
namespace melvorn::stampa {
class RecordedPages;
} // namespace melvorn::stampa

namespace melvorn::ll {

// Where and how large the preview opens; values below their minimum (zoom
// and sizes 1, positions 0) leave the preview's own.
struct PreviewPlacement
{
    int zoomPercent = 0;
    int left = -1;
    int top = -1;
    int width = -1;
    int height = -1;
};

// The two windows the engine opens on the caller's behalf, modal to its
// window, both the shared ones of our print library: the preview of printed
// pages, and the text designer of a project file, listing the names defined
// and saving only a text the engine reads.
void showPreview(std::shared_ptr<const stampa::RecordedPages> pages, const QString &caption,
                 const PreviewPlacement &placement, QWidget *window);
void showDesigner(QWidget *window, const QString &title, const QString &file, const QString &text, bool isNew,
                  const QStringList &names);

// Title, text and percent of a print under way, repainted at most about
// twenty times a second.
class ProgressBox final : public QDialog
{
    Q_OBJECT
public:
    ProgressBox(QWidget *parent, const QString &title);

    void setText(const QString &text, int percent);

    static constexpr int RepaintIntervalMs = 50;

    QLabel *LabelTesto = nullptr;
    QProgressBar *BarraProgresso = nullptr;

private:
    QElapsedTimer m_lastRepaint;
};

// Destination, printer, copies (unless hidden) and the PDF file.
class PrintOptionsDialog final : public QDialog
{
    Q_OBJECT
public:
    struct Choice
    {
        int destination = 0;
        QString printer;
        int copies = 1;
        bool copiesHidden = false;
        QString pdfFile;
    };

    PrintOptionsDialog(QWidget *parent, const QString &title, const Choice &choice, const QStringList &printers);

    Choice choice() const;
    void accept() override;

    QComboBox *ComboDestinazione = nullptr;
    QComboBox *ComboStampante = nullptr;
    QSpinBox *SpinCopie = nullptr;
    QLineEdit *EditFilePdf = nullptr;

private:
    void updateControls();
    bool m_copiesHidden = false;
    QLabel *m_labelCopies = nullptr;
};

} // namespace melvorn::ll
