/*
 * Prints a data grid through an external report library. CreaFileLst reads the grid's visible
 * columns from STOASP1, turns them and the page options into a project file, and writes it at
 * PercorsoFileLst. EseguiStampa then loads the library, builds an XML-like request naming the
 * statement, the file and the title, and calls its entry point. A scope guard removes the file
 * afterwards. The file name is fixed at construction, so every run of one job reuses and deletes
 * the same path.
 */
#include "output/KVTGridStampa.h"

#include "dbutil/Database.h"
#include "dbutil/DbError.h"
#include "dbutil/FileRoutines.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "platform/Format.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/ScritturaFile.h"
#include "platform/SiblingLibrary.h"
#include "platform/TorbApi.h"

#include <QDateTime>
#include <QFile>
#include <QScopeGuard>

#include <stdexcept>

namespace melvorn::output {

namespace {

// Prefix of every message about a failure inside the library call.
const QString kErroreTorb = QStringLiteral("Errore nell'accesso alla DLL Torb:\r");

// The pattern gives year, month, day, hours, minutes, seconds and milliseconds, 17 digits in all,
// between the prefix and ".LST".
QString nomeFile()
{
    return QStringLiteral("StKVTGrid_") + format::formatDateTime(QStringLiteral("yyyymmddhhnnsszzz"),
                                                                 QDateTime::currentDateTime())
        + QStringLiteral(".LST");
}

// A failed remove warns only when the file is still there, so deleting a file that was never
// written stays silent.
void rimuovi(const QString &file)
{
    if (!QFile::remove(file) && QFile::exists(file))
        qWarning("melvorn: cannot delete %s", qUtf8Printable(file));
}

} // namespace

TKVTGridStampa::TKVTGridStampa(QObject *Owner) : QObject(Owner), NomeFile(nomeFile()) {}

TKVTGridStampa::~TKVTGridStampa() { CancellaFileLst(); }

// With no Cartella the file goes straight into the host folder; otherwise it goes under the report
// subfolder of Cartella.
QString TKVTGridStampa::PercorsoFileLst() const
{
    if (Cartella.isEmpty())
        return paths::hostDir() + QLatin1Char('/') + NomeFile;
    return paths::joinPath(Cartella, QStringLiteral("report\\") + NomeFile);
}

void TKVTGridStampa::CancellaFileLst() { rimuovi(paths::toLocalPath(PercorsoFileLst())); }

// Fails at once without a Database. The read runs in a read-only, read-committed, no-wait
// transaction. Project, situation and user are inlined as numbers, and rows come back in POSIZIONE
// order as name, column title and width.
std::vector<RigaAspettoLst> TKVTGridStampa::LeggiColonne() const
{
    if (!Database)
        throw std::runtime_error("Nessun database per le impostazioni della griglia");
    db::Transaction lettura(*Database, {db::Tpb::Read, db::Tpb::ReadCommitted, db::Tpb::RecVersion, db::Tpb::Nowait});
    lettura.start();
    db::Statement st(lettura, QStringList{
        QStringLiteral("SELECT"),
        QStringLiteral("  NOMECAMPO,"),
        QStringLiteral("  NOMECOLONNA,"),
        QStringLiteral("  LARGHEZZA"),
        QStringLiteral("FROM"),
        QStringLiteral("  STOASP1"),
        QStringLiteral("WHERE"),
        QStringLiteral("  CODICEPROGETTO=") + QString::number(CodiceProgetto),
        QStringLiteral("  AND"),
        QStringLiteral("  CODICESITUAZIONE=") + QString::number(Situazione),
        QStringLiteral("  AND"),
        QStringLiteral("  CODICEUTENTE=") + QString::number(Utente),
        QStringLiteral("  AND"),
        QStringLiteral("  VISIBILE=1"),
        QStringLiteral("ORDER BY"),
        QStringLiteral("  POSIZIONE"),
    });
    std::vector<RigaAspettoLst> righe;
    st.execute();
    while (st.fetch())
        righe.push_back({st.field(0).asString(), st.field(1).asString(), st.field(2).asDouble()});
    st.close();
    lettura.commit();
    return righe;
}

OpzioniLst TKVTGridStampa::Opzioni() const
{
    OpzioniLst o;
    // Only the exact text "VERTICALE" gives a portrait page; any other value is landscape.
    o.Pagina = Orientamento == QLatin1String("VERTICALE") ? OrientamentoPagina::Verticale : OrientamentoPagina::Orizzontale;
    o.DimensioneFont = DimensioneFont;
    o.NumeraPagine = NumeraPagine;
    o.TroncaTesti = TroncaTesti;
    o.ForzaUltimaColonna = ForzaUltimaColonna;
    o.AllineamentoIntestazione = AllineamentoIntestazione;
    o.Intestazione1 = Intestazione1;
    o.Intestazione2 = Intestazione2;
    return o;
}

// The columns are read before anything is written, so a database error leaves no file. comeErrore
// reports write failures as dbutil::FileError.
void TKVTGridStampa::CreaFileLst()
{
    const QString percorso = paths::toLocalPath(PercorsoFileLst());
    const std::vector<RigaAspettoLst> righe = LeggiColonne();
    const OpzioniLst opzioni = Opzioni();
    const QByteArray testo = ScriviLst(opzioni, righe, LarghezzeStampate(righe, opzioni));
    file::comeErrore<dbutil::FileError>([&] { file::scriviIntero(percorso, testo); });
}

// Modo 0 asks for a direct preview and 1 for the layout editor. Any other value adds neither tag.
// Example: Titolo CLIENTI gives <TitoloStampa>Stampa CLIENTI</TitoloStampa>.
QString TKVTGridStampa::Richiesta(int Modo) const
{
    QString r = QStringLiteral("<KVTForm><SQLStampa>") + SQLStampa + QStringLiteral("</SQLStampa><NomeReport>")
        + paths::toLocalPath(PercorsoFileLst()) + QStringLiteral("</NomeReport><TitoloStampa>Stampa ") + Titolo
        + QStringLiteral("</TitoloStampa>");
    if (Modo == 0)
        r += QStringLiteral("<AnteprimaDiretta>1</AnteprimaDiretta>");
    else if (Modo == 1)
        r += QStringLiteral("<EditaReportDiretto>1</EditaReportDiretto>");
    return r + QStringLiteral("</KVTForm>");
}

void TKVTGridStampa::EseguiStampa(int Modo)
{
    // Runs outside the guarded block, so a failure here throws before the library is loaded or
    // anything is sent.
    CreaFileLst();
    {
        sibling::Library libreria(QString::fromLatin1(torb::kLibreria));
        // Whatever happens the file goes, before the library is freed.
        const auto cancella = qScopeGuard([this] { CancellaFileLst(); });
        const auto mostra = reinterpret_cast<torb::ShowTorb11UniFormDFn>(libreria.symbol(torb::kShowTorb11UniFormD));
        // Load failures are only logged; a missing symbol returns quietly, and the guard still
        // deletes the file.
        if (!libreria.isLoaded())
            qWarning("melvorn: %s", qUtf8Printable(libreria.error()));
        if (!mostra)
            return;
        const QByteArray testo = Richiesta(Modo).toUtf8();
        try {
            // Exceptions from the call are shown as errors, not propagated, so the caller sees a
            // normal return.
            mostra(Utente, 0, testo.constData());
        } catch (const std::exception &e) {
            messages::error(kErroreTorb + QString::fromUtf8(e.what()));
        } catch (...) {
            messages::error(kErroreTorb + QStringLiteral("errore sconosciuto"));
        }
    }
}

} // namespace melvorn::output
