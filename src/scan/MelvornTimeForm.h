#pragma once

#include "context/FinestraFunzione.h"

#include <memory>

namespace melvorn::scan {

// The scan-times window: the consolidated scan times (MELVORNTIME), the open
// pieces of work (confirmed events not yet linked to another chain), the
// length of the selected interval in words, and the consolidation of the
// closed chains. Its position is kept in STOPOS1 (project 534, situation 1).
class TMelvornTimeForm final : public TFinestraFunzione
{
    Q_OBJECT
public:
    // Situation numbers of the two grids' stored layouts.
    static constexpr int SituazioneTempiConsolidati = 0;
    static constexpr int SituazioneLavorazioniAperte = 5;

    explicit TMelvornTimeForm(TDataModuleMelvorn &DataModule, QWidget *parent = nullptr);
    ~TMelvornTimeForm() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Dati;
    std::unique_ptr<Dati> d;
};

} // namespace melvorn::scan
