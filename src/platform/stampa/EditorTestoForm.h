#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

namespace melvorn::stampa {

// Why a layout's text cannot be used (naming its line), or nothing.
using VerificaTesto = std::function<std::optional<QString>(const QString &Testo)>;

// The modal designer of a layout kept as text: a plain text editor over the
// file. With a check it saves, as Windows-1252 text with CR LF lines, only a
// text that passes it; without one it shows the text and saves nothing.
// A save goes through a new file that then takes the old one's place.
class TEditorTestoForm final : public QDialog
{
    Q_OBJECT
public:
    // Testo is what the editor starts from: the file's text, or a default
    // one for a file that is not there yet (Nuovo: unsaved from the start).
    TEditorTestoForm(const QString &File, const QString &Titolo, const QString &Testo, bool Nuovo,
                     VerificaTesto Verifica, QWidget *parent = nullptr);
    ~TEditorTestoForm() override;

    // Lists, beside the text, the names a layout may use.
    void MostraNomi(const QStringList &Nomi);

    // True when the text was written; otherwise the user has been told why.
    bool Salva();
    // Asks before unsaved changes are lost (also for the frame's close button).
    void reject() override;

private:
    bool puoChiudere();

    struct Dati;
    std::unique_ptr<Dati> d;
};

} // namespace melvorn::stampa
