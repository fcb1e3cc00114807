/*
 * Tests TOrario, a range held as start and end minutes since midnight, and TOrarioList, a
 * collection of such ranges. The tests cover how times are reduced to minutes, length and
 * containment, the order of the validation messages, parsing of stored "hh:nn" texts, and the
 * list's overlap test, sorting and totals.
 */
#include "attendance/AttendanceError.h"
#include "attendance/Orario.h"

#include <QTime>

#include <gtest/gtest.h>

using namespace melvorn::attendance;

namespace {

int hm(int ore, int minuti)
{
    return ore * 60 + minuti;
}

} // namespace

TEST(Orario, KeepsOnlyHourAndMinute)
{
    // Seconds and milliseconds are dropped, and a null QTime gives 0.
    EXPECT_EQ(TOrario::MinutiDi(QTime(8, 30, 45, 999)), hm(8, 30));
    EXPECT_EQ(TOrario::MinutiDi(QTime()), 0);

    TOrario orario;
    // The setters wrap values into one day: 1500 becomes 60 (01:00) and -15 becomes 1425 (23:45).
    orario.SetInizio(hm(24, 0) + hm(1, 0));
    orario.SetFine(-15);
    EXPECT_EQ(orario.Inizio(), hm(1, 0));
    EXPECT_EQ(orario.Fine(), hm(23, 45));
}

TEST(Orario, LengthAndContains)
{
    const TOrario mattina(hm(8, 0), hm(12, 30));
    EXPECT_DOUBLE_EQ(mattina.Durata(), 4.5);
    // A reversed range still reports a positive length, 120 minutes here.
    EXPECT_EQ(TOrario(hm(12, 0), hm(10, 0)).DurataMinuti(), 120);
    // Contains includes both ends.
    EXPECT_TRUE(mattina.Contains(hm(8, 0)));
    EXPECT_TRUE(mattina.Contains(hm(12, 30)));
    EXPECT_FALSE(mattina.Contains(hm(7, 59)));
    EXPECT_FALSE(mattina.Contains(hm(12, 31)));
}

TEST(Orario, ValidationMessagesInOrder)
{
    struct Caso
    {
        int inizio;
        int fine;
        const char *messaggio; // empty: valid
    } casi[] = {
        {0, 0, "Range orario incompleto (inizio non valorizzato)"},
        {0, hm(6, 0), "Range orario incompleto (inizio non valorizzato)"},
        {hm(8, 0), 0, "Range orario incompleto (fine non valorizzata)"},
        {hm(12, 0), hm(12, 0), "Tempo inferiore al minuto tra inizio e fine (12:00)"},
        {hm(13, 0), hm(12, 0), "Range non valido (13:00 - 12:00)"},
        {hm(8, 5), hm(8, 4), "Range non valido (08:05 - 08:04)"},
        {hm(8, 0), hm(8, 1), ""},
        {hm(0, 1), hm(23, 59), ""},
    };
    for (const Caso &c : casi) {
        const TOrario orario(c.inizio, c.fine);
        SCOPED_TRACE(TOrario::TestoOra(c.inizio).toStdString() + "-" + TOrario::TestoOra(c.fine).toStdString());
        // The placeholder shows that Valido also overwrites the message on success, leaving it
        // empty.
        QString messaggio = QStringLiteral("not touched");
        const bool valido = orario.Valido(&messaggio);
        EXPECT_EQ(messaggio, QString::fromUtf8(c.messaggio));
        // The return value must agree with the message, and Valida must raise the same text.
        EXPECT_EQ(valido, messaggio.isEmpty());
        if (valido) {
            EXPECT_NO_THROW(orario.Valida());
        } else {
            try {
                orario.Valida();
                ADD_FAILURE() << "no error raised";
            } catch (const AttendanceError &e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(c.messaggio));
            }
        }
    }
}

TEST(Orario, ReadsStoredTimeTexts)
{
    struct Caso
    {
        const char *testo;
        int minuti; // -1: not a valid "hh:nn"
    } casi[] = {
        {"08:30", hm(8, 30)}, {"00:00", 0},  {"23:59", hm(23, 59)}, {"", 0},       {"   ", 0},
        {" 07:15 ", hm(7, 15)}, {"24:00", -1}, {"25:00", -1},       {"12:60", -1}, {"8.30", -1},
        {"8:30", -1},         {"08:3", -1},  {"08-30", -1},         {"0830", -1},  {"08:30:00", -1},
        {"ab:cd", -1},        {"+8:30", -1},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.testo);
        const std::optional<int> minuti = TOrario::OraDaTesto(QString::fromUtf8(c.testo));
        if (c.minuti < 0)
            EXPECT_FALSE(minuti.has_value());
        else
            EXPECT_EQ(minuti, c.minuti);
    }
    EXPECT_EQ(TOrario::TestoOra(hm(7, 5)), QStringLiteral("07:05"));
    EXPECT_EQ(TOrario::TestoOra(0), QStringLiteral("00:00"));
}

// Overlap is found even when the list is unsorted or the overlapping ranges are not neighbours.
TEST(OrarioList, OverlapCountsTouchingEnds)
{
    struct Caso
    {
        const char *nome;
        std::vector<TOrario> orari;
        bool sovrapposti;
    } casi[] = {
        {"empty", {}, false},
        {"one", {TOrario(hm(8, 0), hm(12, 0))}, false},
        {"apart", {TOrario(hm(8, 0), hm(12, 0)), TOrario(hm(12, 1), hm(16, 0))}, false},
        {"apart, later first", {TOrario(hm(13, 0), hm(16, 0)), TOrario(hm(8, 0), hm(12, 0))}, false},
        {"touching", {TOrario(hm(8, 0), hm(12, 0)), TOrario(hm(12, 0), hm(16, 0))}, true},
        {"inside", {TOrario(hm(8, 0), hm(12, 0)), TOrario(hm(9, 0), hm(10, 0))}, true},
        {"first and third",
         {TOrario(hm(8, 0), hm(10, 0)), TOrario(hm(11, 0), hm(12, 0)), TOrario(hm(9, 30), hm(9, 45))},
         true},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        TOrarioList lista;
        for (const TOrario &o : c.orari)
            lista.Add(o);
        EXPECT_EQ(lista.Sovrapposti(), c.sovrapposti);
    }
}

TEST(OrarioList, SortsByStartAndTotals)
{
    TOrarioList lista;
    lista.Add(TOrario(hm(14, 0), hm(18, 0)));
    lista.Add(TOrario(hm(8, 0), hm(9, 0)));
    lista.Add(TOrario(hm(8, 0), hm(12, 15)));
    // With equal starts, 08:00-09:00 stays ahead of 08:00-12:15.
    lista.Ordina();
    ASSERT_EQ(lista.Count(), 3);
    EXPECT_EQ(lista[0], TOrario(hm(8, 0), hm(9, 0)));
    EXPECT_EQ(lista[1], TOrario(hm(8, 0), hm(12, 15)));
    EXPECT_EQ(lista[2], TOrario(hm(14, 0), hm(18, 0)));
    // 60 + 255 + 240 = 555 minutes, which is 9.25 hours.
    EXPECT_EQ(lista.TotaleMinuti(), 60 + 255 + 240);
    EXPECT_DOUBLE_EQ(lista.TotaleOre(), 9.25);
}
