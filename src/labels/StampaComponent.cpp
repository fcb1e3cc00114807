/*
 * Drives one list-label run: Prepara opens the printer and loads the template, Apri runs the
 * ZEMLISTA query for an ID range, and the caller then alternates StampaRecord and Avanti until
 * Fine. The query is built once and reused by each Apri. The printer object and the template last
 * for the component's life, so StampaRecord needs both Prepara and Apri to have run first.
 */
#include "labels/StampaComponent.h"

#include "dbutil/DbRoutines.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "labels/LabelsError.h"
#include "labels/ModelloEtichetta.h"
#include "labels/StampaTermica2024.h"
#include "platform/Paths.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>

#include <array>

namespace melvorn::labels {

namespace {

// The columns a list label may print, in the order they are filled.
const std::array<QString, 7> kColonne = {
    QStringLiteral("ID"),    QStringLiteral("DATO1"), QStringLiteral("DATO2"), QStringLiteral("DATO3"),
    QStringLiteral("DATO4"), QStringLiteral("DATO5"), QStringLiteral("DATO6"),
};

} // namespace

TStampaComponent::TStampaComponent(db::Transaction &Transaction, const QString &Stampante,
                                   const QString &DirectoryBin, const QString &NomeReport, bool CopiaSuClipboard)
    : m_Transaction(Transaction), m_Stampante(Stampante), m_DirectoryBin(DirectoryBin),
      m_NomeReport(NomeReport), m_Stampa(std::make_unique<TStampaTermica2024>()),
      m_CopiaSuClipboard(CopiaSuClipboard)
{
}

TStampaComponent::~TStampaComponent() = default;

QString TStampaComponent::PercorsoReport() const
{
    return paths::toLocalPath(paths::joinPath(paths::joinPath(m_DirectoryBin, QStringLiteral("Report")), m_NomeReport));
}

db::Statement &TStampaComponent::Query()
{
    // Built on first use and then kept, so later Apri calls only rebind the range.
    if (!m_Query)
        m_Query = std::make_unique<db::Statement>(
            m_Transaction, QStringList{QStringLiteral("SELECT"), QStringLiteral("  *"), QStringLiteral("FROM"),
                                       QStringLiteral("  ZEMLISTA"), QStringLiteral("WHERE"),
                                       QStringLiteral("  ID BETWEEN :ID_INIZIO AND :ID_FINE"),
                                       QStringLiteral("ORDER BY"), QStringLiteral("  ID")});
    return *m_Query;
}

void TStampaComponent::Prepara()
{
    if (m_Stampante.isEmpty())
        throw LabelsError(QStringLiteral("Stampante non specificata"));
    // The printer opens before the report is checked, so a missing report is refused with the
    // printer already open; it stays open until the component is destroyed.
    m_Stampa->ApriStampante(m_Stampante);
    if (m_NomeReport.isEmpty())
        throw LabelsError(QStringLiteral("Report non specificato"));
    const QString percorso = PercorsoReport();
    if (!QFileInfo(percorso).isFile())
        throw LabelsError(QStringLiteral("Report \"%1\" non trovato").arg(percorso));
    m_Modello = TestoModello(CaricaRigheModello(percorso));
}

void TStampaComponent::LeggiRange(int &Primo, int &Ultimo)
{
    db::Statement st(m_Transaction, QStringLiteral("SELECT MIN(ID),MAX(ID) FROM ZEMLISTA"));
    st.execute();
    const bool riga = st.fetch();
    Primo = riga ? st.field(0).asInt() : 0;
    Ultimo = riga ? st.field(1).asInt() : 0;
}

void TStampaComponent::Apri(int Primo, int Ultimo)
{
    m_IdInizio = Primo;
    m_IdFine = Ultimo;
    db::Statement &q = Query();
    // Closed before the parameters change, since the statement may still be open from an earlier
    // Apri.
    q.close();
    q.param(QStringLiteral("ID_INIZIO")) = m_IdInizio;
    q.param(QStringLiteral("ID_FINE")) = m_IdFine;
    q.execute();
    m_Fine = !q.fetch();
    // The count is asked for only when a first row exists; an empty range gives 0 without it.
    m_NumeroRecord = m_Fine ? 0 : int(db::ContaRecordConParametri(q));
}

void TStampaComponent::StampaRecord()
{
    db::Statement &q = Query();
    std::vector<Segnaposto> valori;
    valori.reserve(kColonne.size());
    // Each of the seven columns becomes a placeholder holding the current row's display text; a
    // template placeholder for any other name stays as written.
    for (const QString &colonna : kColonne)
        valori.push_back({colonna, q.field(colonna).displayText()});
    const QString testo = RiempiModello(m_Modello, valori);
    // The filled text reaches the clipboard before printing, so it is there even when the print
    // throws.
    if (m_CopiaSuClipboard)
        QGuiApplication::clipboard()->setText(testo);
    m_Stampa->StampaCopie(testo, 1);
}

void TStampaComponent::Avanti() { m_Fine = !Query().fetch(); }

} // namespace melvorn::labels
