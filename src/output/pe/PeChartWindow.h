#pragma once

#include "output/pe/PeChart.h"

#include <QDialog>

#include <memory>

class QChart;

namespace melvorn::pe {

// The engine's chart window: the chart drawn to fit the window, "Stampa"
// and "Salva PDF" of the chart on an A4 landscape sheet. It keeps its own
// copy of the data, so the job can be closed while it stays open.
class ChartWindow final : public QDialog
{
    Q_OBJECT
public:
    ChartWindow(ChartKind kind, ChartData data, ChartTexts texts, const QString &title, QWidget *parent);
    ~ChartWindow() override;

    QChart *chart() const;
    // The sheet that "Stampa" and "Salva PDF" give, made the first time it is asked for.
    std::shared_ptr<const stampa::RecordedPages> sheet() const;

    void Stampa();
    void SalvaPdf();

private:
    struct Dati;
    std::unique_ptr<Dati> d;
};

} // namespace melvorn::pe
