// libTorb.so: our build of the suite's report library. Its one export
// reads a KVTForm request and shows the rows of its select in a print
// preview (as labels of one of our layouts, through a report project laid
// out by our list print engine, or as a table), or opens the text designer
// of the layout or the project. The call is modal; nothing of it outlives the
// call, so the caller may unload the library afterwards.

#include "DatiStampa.h"
#include "LayoutEtichette.h"
#include "RichiestaTorb.h"
#include "StampaProgetto.h"
#include "StampaTabella.h"

#include "context/DataModuleMelvorn.h"
#include "context/MostraEccezione.h"
#include "context/TabXForm.h"
#include "dbutil/DbError.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/ScritturaFile.h"
#include "platform/TorbApi.h"
#include "platform/TraduzioniQt.h"
#include "platform/Win1252.h"
#include "platform/stampa/AnteprimaForm.h"
#include "platform/stampa/EditorTestoForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <type_traits>

namespace messages = melvorn::messages;

namespace torb {

namespace {

constexpr std::int32_t kFatto = 0;
constexpr std::int32_t kFallito = -1;

bool layoutEtichette(const QString &file) { return file.endsWith(QLatin1String(".lbl"), Qt::CaseInsensitive); }

QString nativo(const QString &file) { return QDir::toNativeSeparators(file); }

// The rows (or the columns) of the request's select, read in the user's
// main database; nothing, once the user has been told why.
std::optional<RigheStampa> Leggi(std::int32_t user, const QString &select,
                                 RigheStampa (*lettura)(melvorn::db::Database &, const QString &))
{
    melvorn::TTabXForm contesto;
    contesto.SetUserPerNum(user);
    melvorn::TDataModuleMelvorn dataModule(nullptr, contesto);
    if (!contesto.IBDatabase1.isConnected())
        return std::nullopt; // the data module has said why
    try {
        return lettura(contesto.IBDatabase1, select);
    } catch (const melvorn::db::DbError &e) {
        messages::error(QStringLiteral("Errore nella lettura dei dati da stampare:\r\n")
                        + (e.message().isEmpty() ? QString::fromUtf8(e.what()) : e.message()));
    } catch (const std::runtime_error &) {
        messages::error(QStringLiteral("L'istruzione dei dati da stampare non è una select:\r\n") + select);
    }
    return std::nullopt;
}

std::int32_t Designer(std::int32_t user, const RichiestaTorb &richiesta, const QString &file)
{
    const bool esiste = QFileInfo(file).isFile();
    QString testo;
    if (esiste) {
        try {
            testo = melvorn::win1252::decode(melvorn::file::leggiIntero(file));
        } catch (const melvorn::file::ErroreFile &e) {
            messages::error(e.messaggio());
            return kFallito;
        }
    }
    if (!layoutEtichette(file)) {
        if (!esiste) {
            messages::error(QStringLiteral("File %1 non trovato").arg(nativo(file)));
            return kFallito;
        }
        if (ProgettoLeggibile(file)) {
            // The select's columns are the project's fields.
            RigheStampa colonne;
            if (!richiesta.SQLStampa.trimmed().isEmpty()) {
                std::optional<RigheStampa> lette = Leggi(user, richiesta.SQLStampa, &LeggiColonne);
                if (!lette)
                    return kFallito;
                colonne = std::move(*lette);
            }
            return DesignerProgetto(colonne, file, QStringLiteral("Progetto di stampa"), QApplication::activeWindow());
        }
        // Other files are shown, not saved: we cannot tell what they hold.
        melvorn::stampa::TEditorTestoForm editor(file, QStringLiteral("Progetto di stampa"), testo, false, {},
                                                 QApplication::activeWindow());
        editor.exec();
        return kFatto;
    }
    melvorn::stampa::TEditorTestoForm editor(file, QStringLiteral("Layout etichette"),
                                             esiste ? testo : LayoutPredefinito(), !esiste, &VerificaLayout,
                                             QApplication::activeWindow());
    editor.exec();
    return kFatto;
}

std::int32_t Anteprima(std::int32_t user, const RichiestaTorb &richiesta, const QString &file)
{
    if (!QFileInfo(file).isFile()) {
        messages::error(QStringLiteral("File %1 non trovato").arg(nativo(file)));
        return kFallito;
    }
    const bool etichette = layoutEtichette(file);
    LayoutEtichette layout;
    if (etichette) {
        if (std::optional<QString> errore = LeggiLayout(melvorn::IniFile(file), layout)) {
            messages::error(QStringLiteral("Il layout %1 non è leggibile:\r\n%2").arg(nativo(file), *errore));
            return kFallito;
        }
    }

    std::optional<RigheStampa> lette = Leggi(user, richiesta.SQLStampa, &LeggiRighe);
    if (!lette)
        return kFallito;
    const RigheStampa &righe = *lette;
    if (righe.righe.empty()) {
        messages::information(QStringLiteral("Nessun dato da stampare"));
        return kFatto;
    }

    if (!etichette && ProgettoLeggibile(file))
        return AnteprimaProgetto(righe, file, richiesta.TitoloStampa, QApplication::activeWindow());

    melvorn::stampa::Documento documento;
    if (etichette) {
        for (const QString &colonna : layout.Colonne()) {
            if (righe.Indice(colonna) < 0) {
                messages::error(QStringLiteral("Il layout %1 usa la colonna %2, che i dati da stampare non hanno")
                                    .arg(nativo(file), colonna));
                return kFallito;
            }
        }
        QStringList illeggibili;
        documento = layout.Impagina(righe, illeggibili);
        if (!illeggibili.isEmpty())
            messages::warning(QStringLiteral("Immagini che non si possono leggere: %1\r\n%2")
                                  .arg(illeggibili.size())
                                  .arg(nativo(illeggibili.constFirst())));
    } else {
        documento = ImpaginaTabella(righe, richiesta.TitoloStampa);
    }
    melvorn::stampa::TAnteprimaForm anteprima(documento, richiesta.TitoloStampa, richiesta.NascondiOpzioniPrint,
                                              QApplication::activeWindow());
    anteprima.exec();
    return kFatto;
}

std::int32_t Esegui(std::int32_t user, const QString &testo)
{
    RichiestaTorb richiesta;
    QString errore;
    if (!LeggiRichiesta(testo, richiesta, errore)) {
        messages::error(errore);
        return kFallito;
    }
    const QString file = melvorn::paths::toLocalPath(richiesta.NomeReport);
    return richiesta.EditaReportDiretto ? Designer(user, richiesta, file) : Anteprima(user, richiesta, file);
}

} // namespace

} // namespace torb

extern "C" __attribute__((visibility("default"))) std::int32_t
ShowTorb11UniFormD(std::int32_t user, std::int32_t /*zero*/, const char *request)
{
    static_assert(std::is_same_v<decltype(&ShowTorb11UniFormD), melvorn::torb::ShowTorb11UniFormDFn>);
    if (!request || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return torb::kFallito;
    melvorn::traduzioni::assicuraQtItaliano();
    const QString fallita = QStringLiteral("Stampa non riuscita:\r\n");
    std::int32_t esito = torb::kFallito;
    try {
        esito = torb::Esegui(user, QString::fromUtf8(request));
    } catch (...) {
        melvorn::MostraEccezioneCorrente(fallita);
    }
    // Every window and object of the call lived on this stack: nothing of
    // the library outlives it.
    return esito;
}
