#pragma once

#include <QDialog>

#include <memory>

namespace melvorn::output {

class TKVTGridStampa;

// The options of a grid print: two heading lines and their alignment,
// page orientation, page numbers, cut texts, the last column forced to the
// page edge, the cell font size. "Anteprima" runs the preview and keeps the
// dialog open for another; the dialog's own popup opens the layout
// designer. It always opens with its own initial choices.
class TStKVTGridForm final : public QDialog
{
    Q_OBJECT
public:
    TStKVTGridForm(QWidget *Owner, TKVTGridStampa &Stampa);
    ~TStKVTGridForm() override;

    // Copies the choices into the job.
    void AcquisisciOpzioni();

protected:
    void changeEvent(QEvent *e) override;

private:
    void Esegui(bool Designer);
    void Dimensiona();

    struct Controlli;
    std::unique_ptr<Controlli> c;
    TKVTGridStampa &m_Stampa;
};

} // namespace melvorn::output
