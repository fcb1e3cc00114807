/*
 * Checks the export settings in a fixed order, ending with a count of the month's rows for the
 * company code. Esegui then hands the writing to TTRORAPROFileWriter, stepping the progress bar
 * once per row. CodiciDitta builds the code list that the dialog offers.
 */
#include "attendance/PresenzeExportComponent.h"

#include "attendance/AttendanceError.h"
#include "attendance/TRORAPROFileWriter.h"
#include "attendance/ZemDipData.h"
#include "dbutil/Statement.h"

#include <QDir>
#include <QFileInfo>

namespace melvorn::attendance {

void TPresenzeExportComponent::Verifica()
{
    VerificaPeriodo();
    if (m_codiceDitta.isEmpty())
        throw AttendanceError(QStringLiteral("Codice ditta non specificata"));
    if (m_directory.isEmpty())
        throw AttendanceError(QStringLiteral("Directory non specificata"));
    if (!QFileInfo(m_directory).isDir())
        throw AttendanceError(QStringLiteral("Directory %1 non trovata").arg(m_directory));
    // The returned path is discarded; the call is made only for the writer's own check that the
    // company code can name a file.
    NomeFile();

    db::Statement st(m_tr);
    st.setSql(QStringList{QStringLiteral("SELECT"), QStringLiteral("  COUNT(*)"), QStringLiteral("FROM"),
                          QStringLiteral("  ZEMDIP_PRESENZE"), QStringLiteral("WHERE"),
                          QStringLiteral("  CODICE_DITTA=:CODICE_DITTA"), QStringLiteral("  AND"),
                          QStringLiteral("  PERIODO_PAGHE_ANNO=:PERIODO_PAGHE_ANNO"), QStringLiteral("  AND"),
                          QStringLiteral("  PERIODO_PAGHE_MESE=:PERIODO_PAGHE_MESE")});
    st.param(QStringLiteral("CODICE_DITTA")) = m_codiceDitta;
    st.param(QStringLiteral("PERIODO_PAGHE_ANNO")) = m_periodo.Anno();
    st.param(QStringLiteral("PERIODO_PAGHE_MESE")) = m_periodo.Mese();
    st.execute();
    // If no row is fetched the count is taken as 0, and 0 throws. Verifica must therefore succeed
    // before Esegui, whose progress maximum is this count.
    m_daEsportare = st.fetch() ? int(st.field(0).asInt64()) : 0;
    st.close();
    if (m_daEsportare == 0)
        throw AttendanceError(QStringLiteral("Non è stato rilevato nessun dato da esportare"));
}

QString TPresenzeExportComponent::NomeFile() const
{
    return QDir(m_directory).filePath(TTRORAPROFileWriter::NomeFile(m_codiceDitta, m_periodo));
}

int TPresenzeExportComponent::Esegui()
{
    ImpostaProgresso(m_daEsportare);
    return TTRORAPROFileWriter::Esporta(m_tr, m_codiceDitta, m_periodo, NomeFile(), [this] { AvanzaProgresso(); });
}

QStringList TPresenzeExportComponent::CodiciDitta(const TZemDipDataList &Dipendenti)
{
    QStringList codici;
    // A code is added only the first time it is met among non-suspended employees. Codes used only
    // by suspended employees are therefore left out.
    for (const TZemDipData &d : Dipendenti)
        if (!d.Sospeso() && !d.CodiceDitta.isEmpty() && !codici.contains(d.CodiceDitta))
            codici << d.CodiceDitta;
    return codici;
}

} // namespace melvorn::attendance
