/*
 * Shared behaviour of the feature windows: the caption, adopting what the entry point built, and
 * loading and saving the window position. Both context pointers come from the data module at
 * construction and never change. Adopting only adds the unique_ptrs that free those same objects.
 */
#include "context/FinestraFunzione.h"

#include "context/DataModuleMelvorn.h"
#include "context/TabXForm.h"
#include "dbutil/DbError.h"
#include "dbutil/PosizioneForm.h"
#include "platform/Messages.h"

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
    // Both pointers must be the objects the window was built with; otherwise ownership would free
    // objects other than the ones the window uses.
    if (DataModule.get() != m_DataModule || TabX.get() != m_TabX)
        throw std::logic_error("a feature window adopts only its own data module and call context");
    m_DataModulePosseduto = std::move(DataModule);
    m_TabXPosseduto = std::move(TabX);
    m_ApertaDaEntryPoint = true;
    // Qt deletes the window once it closes, and with it the owned data module and call context.
    setAttribute(Qt::WA_DeleteOnClose);
}

namespace {

void mostraFallita(const db::DbError &e, QWidget *parent)
{
    // The engine's message is preferred, and what() is the fallback when that message is empty.
    const QString motivo = e.message().isEmpty() ? QString::fromUtf8(e.what()) : e.message();
    messages::error(QStringLiteral("Operazione fallita\r\n\r\n") + motivo, {}, parent);
}

} // namespace

void TFinestraFunzione::CaricaPosizione(int Situazione, int CodiceProgetto)
{
    try {
        db::CaricaPosizioneForm(*this, m_TabX->GetNumUser(), Situazione, m_TabX->IBDatabase1, CodiceProgetto);
    } catch (const db::DbError &e) {
        mostraFallita(e, this);
    }
}

void TFinestraFunzione::SalvaPosizione(int Situazione, int CodiceProgetto)
{
    try {
        db::SalvaPosizioneForm(*this, m_TabX->GetNumUser(), Situazione, m_TabX->IBDatabase1, CodiceProgetto);
    } catch (const db::DbError &e) {
        mostraFallita(e, this);
    }
}

} // namespace melvorn
