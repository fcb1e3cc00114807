#pragma once

#include "attendance/AnnoMese.h"
#include "attendance/PresenzeComposer.h"
#include "attendance/TurniCalculator.h"
#include "attendance/ZemDipData.h"
#include "support/TempDatabase.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace melvorn::test {

// An employee row of ZEMDIP; the twelve schedule texts in the order
// INISTD1, FINSTD1, INISTD2, FINSTD2, INIECC1 ... FINFEECC2.
struct Dipendente
{
    std::int32_t id = 1;
    std::int32_t matricola = 42;
    QString nomeUtente = QStringLiteral("mrossi");
    QString cognome = QStringLiteral("Rossi");
    QString nome = QStringLiteral("Mario");
    QString ditta = QStringLiteral("0001234");
    QStringList orari{QStringLiteral("08:00"), QStringLiteral("12:00"), QStringLiteral("13:00"), QStringLiteral("17:00"),
                      QStringLiteral("07:00"), QString(), QString(), QStringLiteral("19:00"),
                      QStringLiteral("08:00"), QStringLiteral("12:00"), QString(), QString()};
};

// A database with the external tables, the five justification codes
// STR, FEG, FNG, RIT and ASS, and helpers to store employees and readings
// and to run the import.
class PresenzeTest : public DatabaseTest
{
protected:
    void SetUp() override;

    // Stores the employee and returns it as the import reads it.
    attendance::TZemDipData dipendente(const Dipendente &d);
    // A confirmed opening chain at `inizio` ("hh:nn" or "hh:nn:ss") on `giorno`
    // and, unless `fine` is empty, its closing chain. Returns the opening chain's id.
    std::int32_t lettura(const QString &nomeUtente, const QDate &giorno, const QString &inizio, const QString &fine);
    // One MELVORNLOG row with the given ID.
    void evento(std::int32_t id, std::int32_t idCatena, const QString &tipo, const QString &posizione,
                const QDateTime &dataOra, const QString &datoInput, std::int32_t idCatenaColl,
                const QString &status = QStringLiteral("CONFERMATO"));

    // Runs Verifica and Esegui in a no-wait transaction of its own and commits.
    void importa(const attendance::TZemDipDataList &dipendenti, const attendance::TAnnoMese &periodo);
    void importa(const attendance::TZemDipData &d, const attendance::TAnnoMese &periodo);

    // Daily records of the employee number in ID order, one line each:
    // "dd/MM TT [hh:nn-hh:nn ...] [T=h:mm] [L=h:mm] [CODE=h:mm ...]", NULL
    // columns left out; hours that are not whole minutes fail the test.
    QStringList giorni(std::int32_t matricola);
    // Monthly records: "PROGRESSIVO CODE h:mm DESCRIPTION".
    QStringList mese(std::int32_t matricola);
    // One value per row of a select, columns joined by "|", NULL as "NULL".
    QStringList righe(const QString &select);

    attendance::TTurniCalculatorParams params{15, 7};
    attendance::TPresenzeGiustificativiParams codici{QStringLiteral("STR"), QStringLiteral("FEG"),
                                                     QStringLiteral("FNG"), QStringLiteral("RIT"),
                                                     QStringLiteral("ASS")};
    // Log lines of the last import, as the import window shows them.
    QStringList log;

private:
    std::int32_t m_nextId = 1;
};

} // namespace melvorn::test
