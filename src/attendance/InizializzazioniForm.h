#pragma once

#include "context/FinestraFunzione.h"

#include <memory>

namespace melvorn::attendance {

// The initial settings window of the scan and attendance features: the
// generic vehicle code, the rounding step and tolerance, and the five
// justification codes, all kept in TABX.
class TInizializzazioniForm final : public TFinestraFunzione
{
    Q_OBJECT
public:
    explicit TInizializzazioniForm(TDataModuleMelvorn &DataModule, QWidget *parent = nullptr);
    ~TInizializzazioniForm() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Dati;
    std::unique_ptr<Dati> d;
};

} // namespace melvorn::attendance
