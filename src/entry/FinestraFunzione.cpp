/*
 * Base class of the feature windows. It keeps pointers to a data module and to that module's TabX
 * and builds window captions from them. When an entry point opens the window, it can take
 * ownership of both objects and then deletes itself on close.
 */
#include "entry/FinestraFunzione.h"

#include "context/DataModuleMelvorn.h"
#include "context/TabXForm.h"

#include <stdexcept>

namespace melvorn {

TFinestraFunzione::TFinestraFunzione(TDataModuleMelvorn &DataModule, QWidget *parent)
    : QWidget(parent, Qt::Window), m_DataModule(&DataModule), m_TabX(&DataModule.TabX())
{
}

TFinestraFunzione::~TFinestraFunzione() = default;

QString TFinestraFunzione::Didascalia(const QString &Titolo) const
{
    return Titolo + QStringLiteral(" - Utente: ") + m_TabX->GetNomeUser() + QStringLiteral(" - Ditta: ")
        + m_TabX->Ditta;
}

void TFinestraFunzione::AdottaDaEntryPoint(std::unique_ptr<TDataModuleMelvorn> DataModule,
                                           std::unique_ptr<TTabXForm> TabX)
{
    // Only the exact objects the window was built on can be adopted, so the owned pointers and the
    // raw pointers always agree.
    if (DataModule.get() != m_DataModule || TabX.get() != m_TabX)
        throw std::logic_error("a feature window adopts only its own data module and call context");
    m_DataModulePosseduto = std::move(DataModule);
    m_TabXPosseduto = std::move(TabX);
    m_ApertaDaEntryPoint = true;
    // Now that it owns them, deleting the window on close also releases the data module and TabX
    // held in the unique_ptr members.
    setAttribute(Qt::WA_DeleteOnClose);
}

} // namespace melvorn
