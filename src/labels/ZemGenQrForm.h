#pragma once

#include "context/FinestraFunzione.h"

#include <memory>

namespace melvorn::labels {

class TZemGenQrStampa;
struct TZemGenQr;

// The QR-code window: one JPEG image of a QR code per number of a range
// and, on request, their label print through the report library. Its six
// inputs are kept in TABX for every user of the database.
class TZemGenQrForm final : public TFinestraFunzione
{
    Q_OBJECT
public:
    static constexpr const char *ChiaveNumeroInizio = "ZemGenQr_NumeroInizio";
    static constexpr const char *ChiaveNumeroFine = "ZemGenQr_NumeroFine";
    static constexpr const char *ChiaveFormattazione = "ZemGenQr_Formattazione";
    static constexpr const char *ChiavePrefisso = "ZemGenQr_Prefisso";
    static constexpr const char *ChiaveCartella = "ZemGenQr_Cartella";
    static constexpr const char *ChiaveScala = "ZemGenQr_Scala";

    explicit TZemGenQrForm(TDataModuleMelvorn &DataModule, QWidget *parent = nullptr);
    ~TZemGenQrForm() override;

    void CaricaImpostazioni();
    // Writes the six inputs' texts; one that cannot be written is told.
    void SalvaImpostazioni();
    // What the inputs hold now.
    TZemGenQr Impostazioni() const;
    // The generation loop under the busy overlay, the inputs disabled;
    // throws LabelsError at the first failure.
    void Genera(TZemGenQrStampa *Stampa);
    // "Genera e stampa": generation with the print rows, then the preview
    // (or the designer).
    void GeneraEStampa(bool EditaReport);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    struct Dati;
    std::unique_ptr<Dati> d;
};

} // namespace melvorn::labels
