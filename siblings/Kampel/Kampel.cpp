// libKampel.so: our build of the suite's company-registry library. Its one
// export shows a search window over a table of the company's database and
// hands back the chosen record's value.

#include "KVTRicercheForm.h"
#include "RichiestaRicerca.h"

#include "context/ApriDatabase.h"
#include "context/MostraEccezione.h"
#include "context/TabXForm.h"
#include "dbutil/DbError.h"
#include "grid/KVTRicerca.h"
#include "grid/KampelApi.h"
#include "platform/Messages.h"
#include "platform/TraduzioniQt.h"

#include <QApplication>
#include <QFileInfo>

#include <cstring>
#include <type_traits>

namespace messages = melvorn::messages;
using melvorn::grid::TKVTRicerca;

namespace kampel {

namespace {

// The export's return codes: kFatto both when a value was chosen and when the window was cancelled
// (the result then stays empty), kFallito for any failure.
constexpr std::int32_t kFatto = 0;
constexpr std::int32_t kFallito = -1;

// Connects the call context's main database to the request's database: the
// user's company parameter it names, else its path.
bool connettiArchivio(melvorn::TTabXForm &contesto, const TKVTRicerca &ricerca)
{
    // A non-empty ParametroArchivio takes precedence over PercorsoArchivio; its value is read
    // through the context, after the caller's user number has been set on it.
    const QString percorso = ricerca.ParametroArchivio.isEmpty() ? ricerca.PercorsoArchivio
                                                                 : contesto.CaricaParametro(ricerca.ParametroArchivio);
    const QString file = melvorn::FileDatabase(percorso);
    // An empty file name, or one that is not an existing regular file, stops here before anything
    // is registered in the context.
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        messages::warning(QStringLiteral("Attenzione: l'archivio non è stato trovato.\r\nImpossibile procedere"));
        return false;
    }
    const QString archivio = QStringLiteral("Archivio");
    // The database is registered under the name "Archivio" with the caller's user number, then
    // connected by that same name, so the two names must match.
    contesto.Inserisci(QStringLiteral("VQL"), archivio, {}, percorso, {}, {}, {}, {},
                       QString::number(contesto.GetNumUser()));
    return contesto.ConnettiDatabase1(archivio);
}

std::int32_t Ricerca(std::int32_t user, const QString &richiesta, char *result, std::int32_t resultSize)
{
    TKVTRicerca ricerca;
    QString motivo;
    // A rejected request shows its reason and fails without opening any database.
    if (!LeggiRichiesta(richiesta, ricerca, motivo)) {
        messages::error(motivo);
        return kFallito;
    }

    melvorn::TTabXForm contesto;
    contesto.SetUserPerNum(user);
    if (!connettiArchivio(contesto, ricerca))
        return kFallito;

    TKVTRicercheForm finestra(ricerca, contesto.IBTransaction1, QApplication::activeWindow());
    // The first search runs before the window is shown, with the filters as they start; a DbError
    // from it reaches the export's catch.
    finestra.Cerca();
    if (finestra.exec() != QDialog::Accepted)
        return kFatto;
    const QByteArray valore = finestra.Risultato().toUtf8();
    // The UTF-8 bytes plus the terminating zero must fit in resultSize. With resultSize 10, a
    // 9-byte value is copied with its zero, while a 10-byte one is refused and result stays empty.
    if (valore.size() >= resultSize) {
        messages::error(QStringLiteral("Il valore scelto è troppo lungo per essere restituito"));
        return kFallito;
    }
    // size()+1 also copies the zero that QByteArray keeps after its data.
    std::memcpy(result, valore.constData(), size_t(valore.size()) + 1);
    return kFatto;
}

} // namespace

} // namespace kampel

extern "C" __attribute__((visibility("default"))) std::int32_t
ShowKVTRicercheFormY(std::int32_t user, std::int32_t /*zero*/, const char *request, char *result, std::int32_t resultSize)
{
    // Ties the export's signature to the function type the suite's callers use.
    static_assert(std::is_same_v<decltype(&ShowKVTRicercheFormY), melvorn::grid::ShowKVTRicercheFormYFn>);
    if (!result || resultSize <= 0)
        return kampel::kFallito;
    // The result is emptied first, so every later failure, and a cancel, hands back an empty
    // string.
    result[0] = '\0';
    // The window needs a widget application. Without one, or without a request, the call fails and
    // shows nothing.
    if (!request || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return kampel::kFallito;
    melvorn::traduzioni::assicuraQtItaliano();
    const QString fallita = QStringLiteral("Ricerca non riuscita:\r\n");
    // Any exception, from the database or from the window, is shown with the prefix and turned
    // into kFallito.
    try {
        return kampel::Ricerca(user, QString::fromUtf8(request), result, resultSize);
    } catch (...) {
        melvorn::MostraEccezioneCorrente(fallita);
    }
    return kampel::kFallito;
}
