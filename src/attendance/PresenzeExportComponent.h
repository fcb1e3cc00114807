#pragma once

#include "attendance/PresenzeElabComponent.h"

#include <QString>
#include <QStringList>

namespace melvorn::attendance {

class TZemDipDataList;

// Writes the month of one payroll company code as the payroll file
// (TTRORAPROFileWriter) in a folder. The rows are read in the transaction it
// is given; the caller runs Verifica, asks the user and runs Esegui.
class TPresenzeExportComponent final : public TPresenzeElabComponent
{
public:
    explicit TPresenzeExportComponent(db::Transaction &Transaction) : TPresenzeElabComponent(Transaction) {}

    void SetCodiceDitta(const QString &CodiceDitta) { m_codiceDitta = CodiceDitta; }
    const QString &CodiceDitta() const { return m_codiceDitta; }
    void SetDirectory(const QString &Directory) { m_directory = Directory; }
    const QString &Directory() const { return m_directory; }

    // Throws AttendanceError, in this order: "Anno non specificato", "Mese
    // non specificato", "Codice ditta non specificata", "Directory non
    // specificata", "Directory <folder> non trovata", a company code that
    // cannot name the file, "Non è stato rilevato nessun dato da esportare".
    // Counts the rows to export.
    void Verifica();
    // The payroll file in the folder, with its full path.
    QString NomeFile() const;
    // Writes the file (an earlier one of that name is replaced once the new
    // one is complete); the progress bar steps once per row. Returns the
    // number of records. Throws AttendanceError (file, values) and
    // db::DbError.
    int Esegui();

    int RecordDaEsportare() const { return m_daEsportare; }

    // The company codes of the employees who are not suspended, each once,
    // in the employees' order; empty codes left out.
    static QStringList CodiciDitta(const TZemDipDataList &Dipendenti);

private:
    QString m_codiceDitta;
    QString m_directory;
    int m_daEsportare = 0;
};

} // namespace melvorn::attendance
