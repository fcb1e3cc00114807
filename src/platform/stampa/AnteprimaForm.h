#pragma once

#include <QDialog>

#include <memory>

namespace melvorn::stampa {

class PagineStampabili;

// The modal print preview of recorded pages: its real pages with zoom
// and page moves, "Stampa" (a printer, through the print dialog) and "PDF"
// (a file chosen in a save dialog). With the print options hidden, "Stampa"
// prints one copy on the default printer without asking.
class TAnteprimaForm final : public QDialog
{
    Q_OBJECT
public:
    TAnteprimaForm(const PagineStampabili &Documento, const QString &Titolo, bool NascondiOpzioniStampa,
                   QWidget *parent = nullptr);
    ~TAnteprimaForm() override;

    void Stampa();
    void SalvaPdf();

private:
    struct Dati;
    std::unique_ptr<Dati> d;
};

// Writes the pages as a PDF file: a new file beside it first, which then
// takes the file's place, so that a failure leaves any earlier file whole.
// False on failure.
bool ScriviPdf(const PagineStampabili &Documento, const QString &File, const QString &Titolo);

} // namespace melvorn::stampa
