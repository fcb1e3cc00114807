#pragma once

#include <QDialog>

#include <memory>

namespace melvorn {
class TTabXForm;
}

namespace melvorn::attendance {

class TAnnoMese;

// The modal dialog that writes the payroll file of a month and company code
// into a folder; code and folder of the last export are remembered (TABX,
// for every user). Its result is Accepted once a file has been written.
class TPresenzeExportForm final : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char *ChiaveCodiceDitta = "PresenzeExport_CodiceDitta";
    static constexpr const char *ChiaveDirectory = "PresenzeExport_Directory";

    TPresenzeExportForm(TTabXForm &TabX, const TAnnoMese &Periodo, QWidget *parent = nullptr);
    ~TPresenzeExportForm() override;

    // Refused while the file is being written.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    struct Dati;
    std::unique_ptr<Dati> d;
};

} // namespace melvorn::attendance
