// libKampel.so: our build of the suite's company-registry library. Its one
// export shows a search window over a table of the company's database and
// hands back the chosen record's value.

#include "KVTRicercheForm.h"

#include "context/ApriDatabase.h"
#include "context/MostraEccezione.h"
#include "context/TabXForm.h"
#include "dbutil/DbError.h"
#include "grid/KVTRicerca.h"
#include "grid/KampelApi.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QDomDocument>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstring>
#include <type_traits>

namespace messages = melvorn::messages;
using melvorn::grid::TKVTRicerca;

namespace kampel {

namespace {

constexpr std::int32_t kFatto = 0;
constexpr std::int32_t kFallito = -1;

// Table and column names go into the statement's text: only plain
// identifiers are accepted, so that a request can never carry SQL.
bool identificatore(const QString &nome)
{
    static const QRegularExpression valido(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,30}$"));
    return valido.match(nome).hasMatch();
}

// Whether the search window can show the request; motivo says why not.
// Filters other than "containing" are refused: they carry SQL text.
bool richiestaAccettabile(const TKVTRicerca &ricerca, QString &motivo)
{
    QStringList nomi{ricerca.NomeTabella};
    for (int i = 0; i < ricerca.CampiRic.Count(); ++i)
        nomi << ricerca.CampiRic[i].Nome;
    if (!ricerca.CampiRitorno.isEmpty())
        nomi << ricerca.CampiRitorno.first();
    if (ricerca.Filtro) {
        const auto *contenuto = dynamic_cast<const melvorn::grid::TKVTFiltroContaining *>(ricerca.Filtro.get());
        if (!contenuto) {
            motivo = QStringLiteral("Filtro della richiesta di ricerca non gestito");
            return false;
        }
        nomi << contenuto->CampoFiltro;
    }
    for (const QString &nome : nomi) {
        if (!identificatore(nome)) {
            motivo = QStringLiteral("Nome non valido nella richiesta di ricerca: \"%1\"").arg(nome);
            return false;
        }
    }
    if (ricerca.CampiRic.Count() == 0 && ricerca.CampiRitorno.isEmpty()) {
        motivo = QStringLiteral("La richiesta di ricerca non indica alcun campo");
        return false;
    }
    return true;
}

// Connects the call context's main database to the request's database: the
// user's company parameter it names, else its path.
bool connettiArchivio(melvorn::TTabXForm &contesto, const TKVTRicerca &ricerca)
{
    const QString percorso = ricerca.ParametroArchivio.isEmpty() ? ricerca.PercorsoArchivio
                                                                 : contesto.CaricaParametro(ricerca.ParametroArchivio);
    const QString file = melvorn::FileDatabase(percorso);
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        messages::warning(QStringLiteral("Attenzione: l'archivio non è stato trovato.\r\nImpossibile procedere"));
        return false;
    }
    const QString archivio = QStringLiteral("Archivio");
    contesto.Inserisci(QStringLiteral("VQL"), archivio, {}, percorso, {}, {}, {}, {},
                       QString::number(contesto.GetNumUser()));
    return contesto.ConnettiDatabase1(archivio);
}

std::int32_t Ricerca(std::int32_t user, const QString &richiesta, char *result, std::int32_t resultSize)
{
    QDomDocument documento;
    if (!documento.setContent(richiesta) || documento.documentElement().tagName() != QLatin1String("KVTForm")) {
        messages::error(QStringLiteral("Richiesta di ricerca non valida"));
        return kFallito;
    }
    TKVTRicerca ricerca;
    ricerca.CaricaXML(documento.documentElement());
    QString motivo;
    if (!richiestaAccettabile(ricerca, motivo)) {
        messages::error(motivo);
        return kFallito;
    }

    melvorn::TTabXForm contesto;
    contesto.SetUserPerNum(user);
    if (!connettiArchivio(contesto, ricerca))
        return kFallito;

    TKVTRicercheForm finestra(ricerca, contesto.IBTransaction1, QApplication::activeWindow());
    finestra.Cerca();
    if (finestra.exec() != QDialog::Accepted)
        return kFatto;
    const QByteArray valore = finestra.Risultato().toUtf8();
    if (valore.size() >= resultSize) {
        messages::error(QStringLiteral("Il valore scelto è troppo lungo per essere restituito"));
        return kFallito;
    }
    std::memcpy(result, valore.constData(), size_t(valore.size()) + 1);
    return kFatto;
}

} // namespace

} // namespace kampel

extern "C" __attribute__((visibility("default"))) std::int32_t
ShowKVTRicercheFormY(std::int32_t user, std::int32_t /*zero*/, const char *request, char *result, std::int32_t resultSize)
{
    static_assert(std::is_same_v<decltype(&ShowKVTRicercheFormY), melvorn::grid::ShowKVTRicercheFormYFn>);
    if (!result || resultSize <= 0)
        return kampel::kFallito;
    result[0] = '\0';
    if (!request || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return kampel::kFallito;
    const QString fallita = QStringLiteral("Ricerca non riuscita:\r\n");
    try {
        return kampel::Ricerca(user, QString::fromUtf8(request), result, resultSize);
    } catch (...) {
        melvorn::MostraEccezioneCorrente(fallita);
    }
    return kampel::kFallito;
}
