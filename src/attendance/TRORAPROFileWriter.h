#pragma once

#include "attendance/AttendanceError.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace melvorn::file {
class FileIntero;
} // namespace melvorn::file

namespace melvorn::db {
class Transaction;
}

namespace melvorn::attendance {

class TAnnoMese;
struct TZemDipPresenzeData;

// A value of an attendance record that the payroll file cannot carry (too
// many digits, negative, not digits, not a time, a line break in a text).
// Nothing of that record is written. The message names the employee by
// number and the field.
class TValoreNonEsportabile : public AttendanceError
{
public:
    TValoreNonEsportabile(std::int32_t Matricola, const QString &Dettaglio);

    std::int32_t Matricola() const { return m_matricola; }
    // "Campo X: ..." without the employee.
    const QString &Dettaglio() const { return m_dettaglio; }

private:
    std::int32_t m_matricola;
    QString m_dettaglio;
};

// The payroll file: one fixed-width record per attendance record (38
// characters of header, 163 of body, CR LF), Windows-1252.
//
// The file is written whole (file::FileIntero): the records go to a new,
// hidden file beside FileName, which takes the name only when Chiudi
// completes it; until then an earlier file of that name stays as it was,
// and a writer destroyed without Chiudi leaves nothing behind. A payroll
// pickup never takes the unfinished file for the payroll file. The name
// itself is replaced, never followed: a link there is replaced, its target
// untouched. File failures throw AttendanceError with the Italian reason.
class TTRORAPROFileWriter
{
public:
    static constexpr int LunghezzaTestata = 38;
    static constexpr int LunghezzaCorpo = 163;
    static constexpr int LunghezzaRecord = LunghezzaTestata + LunghezzaCorpo + 2;

    explicit TTRORAPROFileWriter(const QString &FileName);
    ~TTRORAPROFileWriter();
    TTRORAPROFileWriter(const TTRORAPROFileWriter &) = delete;
    TTRORAPROFileWriter &operator=(const TTRORAPROFileWriter &) = delete;

    // Throws TValoreNonEsportabile before writing anything of the record.
    void ScriviRecord(const TZemDipPresenzeData &Record);
    // Completes the file under its name, replacing an earlier one.
    void Chiudi();

    // "ORARIO_<company>_<mmyyyy>.TXT". A company code that would leave the
    // folder (a '/' or '\' in it) throws AttendanceError.
    static QString NomeFile(const QString &CodiceDitta, const TAnnoMese &Periodo);
    // One record with its CR LF: header, the body of its type (none for a
    // type other than '1' and '2').
    static QByteArray Record(const TZemDipPresenzeData &Record);

    // Writes the month of one company code to FileName: every
    // ZEMDIP_PRESENZE row by employee number, type, day, PROGRESSIVO and ID,
    // read in Transaction. Passo runs after each record. Returns the number
    // of records. A value the file cannot carry stops the run with the
    // employee's name in the message; FileName then stays as it was.
    static int Esporta(db::Transaction &Transaction, const QString &CodiceDitta, const TAnnoMese &Periodo,
                       const QString &FileName, const std::function<void()> &Passo = {});

private:
    QString m_fileName;
    std::unique_ptr<file::FileIntero> m_file; // the unfinished file, until Chiudi
};

} // namespace melvorn::attendance
