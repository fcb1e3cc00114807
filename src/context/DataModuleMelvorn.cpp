/*
 * Seeds the call context's in-memory settings and opens its main database. Settings not yet
 * present take the user's company parameters, and then the database file named by "Archivio" is
 * connected if that file exists.
 */
#include "context/DataModuleMelvorn.h"

#include "context/ApriDatabase.h"
#include "context/TabXForm.h"
#include "platform/Messages.h"

#include <QFileInfo>

namespace melvorn {

TDataModuleMelvorn::TDataModuleMelvorn(QObject *AOwner, TTabXForm &TabX) : QObject(AOwner), m_TabX(&TabX)
{
    setObjectName(QStringLiteral("DataModuleMelvorn"));
    static const std::pair<QLatin1String, QLatin1String> impostazioni[] = {
        {QLatin1String("Archivio"), QLatin1String("Archivio")},
        {QLatin1String("BinDir"), QLatin1String("Directory bin")},
        {QLatin1String("TabTempDir"), QLatin1String("Directory tabelle temporanee")},
    };
    for (const auto &[impostazione, parametro] : impostazioni) {
        // A setting that is already present, whatever its Tipo or Utente, is kept as is.
        // CaricaParametro reads under the current NumUser and Ditta, so these must be set before
        // the constructor runs.
        if (TabX.MemTabX.locate({QStringLiteral("Nome")}, {db::Value(QString(impostazione))}))
            continue;
        TabX.Inserisci(QStringLiteral("VQL"), impostazione, {}, TabX.CaricaParametro(parametro), {}, {}, {}, {},
                       QString::number(TabX.GetNumUser()));
    }

    // Skipped when already connected. A missing file only warns and leaves the database closed.
    if (!TabX.IBDatabase1.isConnected()) {
        const QString archivio = FileDatabase(TabX.GetV(QStringLiteral("Archivio")));
        if (!archivio.isEmpty() && QFileInfo(archivio).isFile())
            TabX.ConnettiDatabase1(QStringLiteral("Archivio"));
        else
            messages::warning(QStringLiteral("Attenzione: l'archivio non è stato trovato.\r\nImpossibile procedere"));
    }
}

TDataModuleMelvorn::~TDataModuleMelvorn() = default;

} // namespace melvorn
