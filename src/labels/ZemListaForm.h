#pragma once

#include "context/FinestraFunzione.h"

#include <memory>

namespace melvorn::labels {

// The list-label window ("Zem Lista"): the rows of ZEMLISTA in a grid, and
// the printing of an ID range of them as thermal labels through a template
// of printer commands. Its position is kept in STOPOS1 (project 534,
// situation 3).
class TZemListaForm final : public TFinestraFunzione
{
    Q_OBJECT
public:
    // The list grid's number in the project (its stored layout).
    static constexpr int SituazioneGriglia = 2;

    explicit TZemListaForm(TDataModuleMelvorn &DataModule, QWidget *parent = nullptr);
    ~TZemListaForm() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Dati;
    std::unique_ptr<Dati> d;
};

} // namespace melvorn::labels
