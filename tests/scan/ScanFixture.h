#pragma once

#include "support/TempDatabase.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace melvorn::test {

// What a consolidation says when another one holds the lock.
inline const QString kGiaInCorso = QStringLiteral(
    "Un altro consolidamento dei tempi è in corso (su un'altra postazione o in un'altra finestra).\r\n"
    "Riprovare al suo termine.");

// One scan event to store; 0 and empty texts are stored as NULL.
struct Evento
{
    std::int32_t idCatena = 0;
    QString tipo;       // "APERTURA" / "CHIUSURA"
    QString posizione;  // "DATO1" ...
    QString dataOra;    // "yyyy-mm-dd hh:nn:ss[.tttt]"; empty = NULL
    QString datoInput;
    std::int32_t idCatenaColl = 0;
    std::int32_t situazione = 0;
    QString controllo;
    std::int32_t user = 0;
    std::int32_t flag1 = 0;
    QString status = QStringLiteral("CONFERMATO");
};

// A database with the external tables and helpers to fill MELVORNLOG.
class ScanTest : public DatabaseTest
{
protected:
    void SetUp() override;

    // Stores the event with the next ID and returns that ID.
    std::int32_t evento(const Evento &e);
    // A chain of one event per time, positions DATO1..., values "<prefix>1"...
    void catena(std::int32_t idCatena, const QString &tipo, std::int32_t idCatenaColl, const QStringList &orari,
                const QString &prefisso = QStringLiteral("V"), std::int32_t situazione = 0,
                const QString &controllo = {});
    // An opening chain and its closing chain, linked both ways.
    void lavoro(std::int32_t idApertura, const QString &inizio, std::int32_t idChiusura, const QString &fine);
    // Runs statements in a transaction of their own.
    void sql(const QString &statement) { tmp.exec(statement); }
    // One value of a one-row query, as text ("NULL" for NULL).
    QString valore(const QString &select);
    // Rows of MELVORNTIME by ID, one text per row: the columns after ID, "|"-separated.
    QStringList tempi();

    // Consolidates in a transaction of its own on the given attachment and commits.
    int consolida(db::Database &database);
    int consolida() { return consolida(db()); }

private:
    std::int32_t m_nextId = 1;
};

} // namespace melvorn::test
