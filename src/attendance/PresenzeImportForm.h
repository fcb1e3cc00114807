#pragma once

#include <QDialog>

#include <memory>

namespace melvorn {
class TTabXForm;
}

namespace melvorn::attendance {

class TAnnoMese;

// The modal dialog that imports a month of clock readings for the ticked
// employees, with a page for the choices and one for the run's log. Its
// result is Accepted once an import has been committed: the caller then
// shows the month again.
class TPresenzeImportForm final : public QDialog
{
    Q_OBJECT
public:
    TPresenzeImportForm(TTabXForm &TabX, const TAnnoMese &Periodo, QWidget *parent = nullptr);
    ~TPresenzeImportForm() override;

    // Refused while a run is going on.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    struct Dati;
    std::unique_ptr<Dati> d;
};

} // namespace melvorn::attendance
