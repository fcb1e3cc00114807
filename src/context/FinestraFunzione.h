#pragma once

#include <QWidget>

#include <memory>

namespace melvorn {

class TDataModuleMelvorn;
class TTabXForm;

// Base of the seven feature windows. A window is built over a data module
// and reaches the call context (IBDatabase1, Ditta, the settings) through
// it. When an entry point opened it, the window owns the data module and
// the call context and frees them, and itself, once it is closed: after the
// derived window's destructor, so that its close handler (layouts,
// position) and its own members still find the connections open.
class TFinestraFunzione : public QWidget
{
    Q_OBJECT
public:
    explicit TFinestraFunzione(TDataModuleMelvorn &DataModule, QWidget *parent = nullptr);
    ~TFinestraFunzione() override;

    TDataModuleMelvorn &DataModule() const { return *m_DataModule; }
    TTabXForm &TabX() const { return *m_TabX; }

    // The system's caption: Titolo + " - Utente: " + user name + " - Ditta: " + company.
    QString Didascalia(const QString &Titolo) const;

    // For the opening sequence: the window takes over what the entry point
    // built (the data module it was created with and its call context).
    void AdottaDaEntryPoint(std::unique_ptr<TDataModuleMelvorn> DataModule, std::unique_ptr<TTabXForm> TabX);
    bool ApertaDaEntryPoint() const { return m_ApertaDaEntryPoint; }

protected:
    // The window's position for this user, kept in STOPOS1. A failure is
    // shown ("Operazione fallita") and stops neither opening nor closing.
    void CaricaPosizione(int Situazione, int CodiceProgetto);
    void SalvaPosizione(int Situazione, int CodiceProgetto);

private:
    TDataModuleMelvorn *m_DataModule;
    TTabXForm *m_TabX;
    bool m_ApertaDaEntryPoint = false;
    // Freed after the derived window's own members, the data module first.
    std::unique_ptr<TTabXForm> m_TabXPosseduto;
    std::unique_ptr<TDataModuleMelvorn> m_DataModulePosseduto;
};

} // namespace melvorn
