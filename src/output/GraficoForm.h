#pragma once

#include "output/DescrizioneRisposta.h"

#include <QDialog>

#include <memory>

namespace melvorn::output {

// "Elaborazione grafici": the query answer as a chart. The user picks the
// field that labels the x axis, the field plotted and any extra series,
// the titles, the chart's kind, orientation and order; "&Visualizza"
// copies the answer into the work table GRAFTMP.DB and shows the chosen
// layout in the print engine's window, a child of this dialog. Shown
// modally by the query window, in its font; the work table goes on close.
class TGraficoForm final : public QDialog
{
    Q_OBJECT
public:
    TGraficoForm(QWidget *Owner, DescrizioneRisposta Risposta);
    ~TGraficoForm() override;

    void done(int r) override;

private:
    struct Dati;
    std::unique_ptr<Dati> d;
};

} // namespace melvorn::output
