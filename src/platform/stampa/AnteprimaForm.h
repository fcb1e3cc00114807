#pragma once

#include <QDialog>

#include <memory>

namespace melvorn::stampa {

class PagineStampabili;

// The print preview of recorded pages: its real pages with zoom and page
// moves, "Stampa" (a printer, through the print dialog) and "Salva PDF" (a
// file chosen in a save dialog). With the print options hidden, "Stampa"
// prints one copy on the default printer without asking. Shown modally by
// the report library and the list engine, modeless by the second engine.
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

// What "Stampa" and "Salva PDF" do, for every window that offers them:
// the printer (the print dialog, or the default printer without asking),
// or a PDF file chosen in a save dialog named after the title; failures
// are shown to the user.
void StampaConDialogo(const PagineStampabili &Documento, const QString &Titolo, bool NascondiOpzioniStampa,
                      QWidget *parent);
void SalvaPdfConDialogo(const PagineStampabili &Documento, const QString &Titolo, QWidget *parent);

} // namespace melvorn::stampa
