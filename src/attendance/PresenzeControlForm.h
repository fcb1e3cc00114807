#pragma once

#include "context/FinestraFunzione.h"

#include <memory>

namespace melvorn::attendance {

// The attendance entry point's window: the attendance records of a month,
// of every employee or of one, with the month's import and export.
class TPresenzeControlForm final : public TFinestraFunzione
{
    Q_OBJECT
public:
    static constexpr int SituazioneGriglia = 14;
    static constexpr int SituazionePosizione = 13;

    explicit TPresenzeControlForm(TDataModuleMelvorn &DataModule, QWidget *parent = nullptr);
    ~TPresenzeControlForm() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Dati;
    std::unique_ptr<Dati> d;
};

} // namespace melvorn::attendance
