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
class QPlainTextEdit;
class QProgressBar;
class QSpinBox;

// The engine's own windows: the progress box of a print, the print options
// dialog and the designer of a project's text.
namespace melvorn::pages {
class RecordedPages;
struct PreviewPlacement;
} // namespace melvorn::pages

namespace melvorn::ll {

// The two windows the engine opens on the caller's behalf, modal to its
// window: the preview of printed pages, and the designer of a project
// file, listing the names defined and saving only a text the engine reads.
void showPreview(std::shared_ptr<const pages::RecordedPages> pages, const pages::PreviewPlacement &placement,
                 QWidget *window);
void showDesigner(QWidget *window, const QString &title, const QString &file, const QString &text,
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

// The designer of a project kept as text: the text, the names the print
// defines, and "Salva", which writes the text back (Windows-1252, CR LF)
// only when the check finds nothing wrong with it.
class ProjectDesigner final : public QDialog
{
    Q_OBJECT
public:
    using Check = std::function<std::optional<QString>(const QString &text)>;

    ProjectDesigner(QWidget *parent, const QString &title, const QString &file, const QString &text,
                    const QStringList &names, Check check);

    // True when the text was written; otherwise the user has been told why.
    bool save();
    // Asks before unsaved changes are lost.
    void reject() override;

    // The editor's text with CR LF line ends.
    QString text() const;

    QPlainTextEdit *EditTesto = nullptr;

private:
    QString m_file;
    Check m_check;
};

} // namespace melvorn::ll
