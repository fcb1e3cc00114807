/*
 * Opens the company-registry library at each call, looks up its window function and passes it the
 * request as UTF-8 with a zero-filled 64 KiB buffer, then reads the chosen value back from that
 * buffer as UTF-8. AvviaRicerca only turns a TKVTRicerca into its XML and calls MostraRicerche.
 */
#include "grid/Ricerche.h"

#include "grid/KVTRicerca.h"
#include "grid/KampelApi.h"
#include "platform/Messages.h"
#include "platform/SiblingLibrary.h"

#include <vector>

namespace melvorn::grid {

namespace {

// Room for the value of any column the library may return.
constexpr std::int32_t kDimensioneRisultato = 64 * 1024;

} // namespace

bool AvviaRicerca(const TKVTRicerca &Ricerca, qint32 NumUser, QString &Risultato)
{
    return MostraRicerche(Ricerca.ComeXML(), NumUser, Risultato);
}

bool MostraRicerche(const QString &Richiesta, qint32 NumUser, QString &Risultato)
{
    Risultato.clear();
    const QString nomeFile = QString::fromLatin1(kKampelLibreria);
    const sibling::Library libreria(nomeFile);
    if (!libreria.isLoaded()) {
        qWarning("melvorn: %s", qUtf8Printable(libreria.error()));
        messages::warning(QStringLiteral("Attenzione: file \"%1\" mancante").arg(nomeFile));
        return false;
    }
    // A missing export yields a null pointer, which is checked before the call.
    const auto mostra = reinterpret_cast<ShowKVTRicercheFormYFn>(libreria.symbol(kShowKVTRicercheFormY));
    if (!mostra) {
        messages::warning(QStringLiteral("Attenzione: funzione \"%1\" non trovata nel file \"%2\"")
                              .arg(QString::fromLatin1(kShowKVTRicercheFormY), nomeFile));
        return false;
    }
    const QByteArray richiesta = Richiesta.toUtf8();
    std::vector<char> risultato(kDimensioneRisultato, '\0');
    // The buffer size passed here is the same constant used to allocate the buffer, so the
    // library's limit and the real size never differ.
    mostra(NumUser, 0, richiesta.constData(), risultato.data(), kDimensioneRisultato);
    risultato.back() = '\0'; // whatever the library left, the text ends inside the buffer
    Risultato = QString::fromUtf8(risultato.data());
    return true;
}

} // namespace melvorn::grid
