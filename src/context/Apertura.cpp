/*
 * Opens a feature window for an entry-point call. EseguiEntryPoint sets the formats, checks that
 * the host has a QApplication and installs the Qt translations. It then runs ApriFinestraFunzione,
 * which builds the call context, the data module and the window in that order. Each of them stays
 * in a unique_ptr until the window adopts the first two and is itself released, so a throw at any
 * step frees everything built so far.
 */
#include "context/Apertura.h"

#include "context/DataModuleMelvorn.h"
#include "context/MostraEccezione.h"
#include "context/TabXForm.h"
#include "context/FinestraFunzione.h"
#include "platform/FormatSettings.h"
#include "platform/TraduzioniQt.h"

#include <QApplication>

#include <memory>
#include <stdexcept>

namespace melvorn {

void ApriFinestraFunzione(std::int32_t UserNum, std::int32_t IdFinestra, CreaFinestra Crea)
{
    auto tabX = std::make_unique<TTabXForm>();
    tabX->SetUserPerNum(UserNum);
    auto dataModule = std::make_unique<TDataModuleMelvorn>(nullptr, *tabX);
    if (!tabX->IBDatabase1.isConnected())
        return; // the data module has said why

    std::unique_ptr<TFinestraFunzione> finestra(Crea(*dataModule));
    if (!finestra)
        throw std::logic_error("the feature window was not built");
    finestra->AdottaDaEntryPoint(std::move(dataModule), std::move(tabX));
    finestra->TabX().ScritturaHandleDiApertura(IdFinestra, quint64(finestra->winId()));
    // Ownership leaves the unique_ptr only after adoption and the handle write, the steps that can
    // throw; from here this function never deletes the window.
    TFinestraFunzione *aperta = finestra.release();
    aperta->show();
    aperta->raise();
    aperta->activateWindow();
}

std::int32_t EseguiEntryPoint(std::int32_t UserNum, std::int32_t IdFinestra, CreaFinestra Crea) noexcept
{
    format::applyItalianSettings();
    // Without a QApplication no widget can be built, so the call returns 0 before touching any
    // database.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qWarning("melvorn: the host has no QApplication; no window can open");
        return 0;
    }
    traduzioni::assicuraQtItaliano();
    const QString fallita = QStringLiteral("Impossibile aprire la finestra:\r\n");
    try {
        ApriFinestraFunzione(UserNum, IdFinestra, Crea);
    } catch (...) {
        // Everything built is freed by now.
        MostraEccezioneCorrente(fallita);
    }
    return 0;
}

} // namespace melvorn
