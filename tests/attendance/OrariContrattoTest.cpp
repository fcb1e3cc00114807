/*
 * Tests how TOrariContratto turns the text fields of TestiContratto into three day schedules, Std,
 * Ecc and FeEcc. They also check how Valida rejects an invalid contract by raising AttendanceError
 * with the message of the first failing check. esitoValida turns that exception into a string,
 * empty when no error is raised. verifica runs a table of CasoValida entries through it, with each
 * case's name shown in the failure trace. The cases cover building the schedules, absent day
 * kinds, each message, the order of the checks and texts that are not times.
 */
#include "attendance/AttendanceError.h"
#include "attendance/OrariContratto.h"

#include <gtest/gtest.h>

using namespace melvorn::attendance;

namespace {

// Minutes since midnight, the unit TOrario works in, e.g. hm(19, 30) = 1170.
int hm(int ore, int minuti)
{
    return ore * 60 + minuti;
}

// The message Valida raises, empty when the contract is valid.
QString esitoValida(const TestiContratto &testi)
{
    try {
        // Only AttendanceError is caught, so any other exception escapes and fails the test
        // instead of reading as a message.
        TOrariContratto(testi).Valida();
    } catch (const AttendanceError &e) {
        return e.message();
    }
    // An empty QString means the contract passed, matching QString::fromUtf8("") in the tables.
    return {};
}

struct CasoValida
{
    // Label passed to SCOPED_TRACE, so a failing row can be told apart in a long table.
    const char *nome;
    TestiContratto testi;
    const char *messaggio; // empty: valid
};

// Deducing N from the array reference lets each test pass its local table without spelling out its
// size.
template<size_t N>
void verifica(const CasoValida (&casi)[N])
{
    for (const CasoValida &c : casi) {
        SCOPED_TRACE(c.nome);
        // fromUtf8 is needed because some expected messages hold non-ASCII letters such as "può".
        EXPECT_EQ(esitoValida(c.testi), QString::fromUtf8(c.messaggio));
    }
}

} // namespace

TEST(OrariContratto, BuildsTheThreeSchedules)
{
    // Designated initializers name only the set fields, and every field left out is
    // default-initialized.
    const TOrariContratto contratto({.IniStd1 = "08:00", .FinStd1 = "12:00",
                                     .IniStd2 = "14:00", .FinStd2 = "18:00",
                                     .IniEcc1 = "07:00",
                                     .FinEcc2 = "19:30",
                                     .IniFeEcc1 = "09:00", .FinFeEcc1 = "13:00"});
    const TOrarioGiorno *ordinario = contratto.Giorno(TipoOrario::Std);
    ASSERT_TRUE(ordinario);
    EXPECT_EQ(*ordinario->Orario(1), TOrario(hm(8, 0), hm(12, 0)));
    EXPECT_EQ(*ordinario->Orario(2), TOrario(hm(14, 0), hm(18, 0)));
    // Two four-hour turns: 240 + 240 minutes give 8.0 hours.
    EXPECT_DOUBLE_EQ(ordinario->TotaleOre(), 8.0);

    // A missing extended end takes the ordinary one.
    const TOrarioGiorno *ecc = contratto.Giorno(TipoOrario::Ecc);
    ASSERT_TRUE(ecc);
    // The start is inherited too: with no IniEcc2, turn 2 starts at the ordinary 14:00 and ends at
    // 19:30.
    EXPECT_EQ(*ecc->Orario(1), TOrario(hm(7, 0), hm(12, 0)));
    EXPECT_EQ(*ecc->Orario(2), TOrario(hm(14, 0), hm(19, 30)));

    const TOrarioGiorno *festivo = contratto.Giorno(TipoOrario::FeEcc);
    ASSERT_TRUE(festivo);
    EXPECT_EQ(*festivo->Orario(1), TOrario(hm(9, 0), hm(13, 0)));
    // FeEcc has only turn 1 set, so turn 2 is null and the total is 4.0 hours.
    EXPECT_EQ(festivo->Orario(2), nullptr);
    EXPECT_DOUBLE_EQ(festivo->TotaleOre(), 4.0);

    // The same texts also pass Valida, since Ecc turn 1 (07:00-12:00) only extends Std turn 1
    // (08:00-12:00) earlier.
    EXPECT_EQ(esitoValida({.IniStd1 = "08:00", .FinStd1 = "12:00",
                           .IniStd2 = "14:00", .FinStd2 = "18:00",
                           .IniEcc1 = "07:00",
                           .FinEcc2 = "19:30",
                           .IniFeEcc1 = "09:00", .FinFeEcc1 = "13:00"}),
              QString());
}

TEST(OrariContratto, DayKindsWithoutTurnsAreAbsent)
{
    // Both " " and "" count as unset, so Ecc and FeEcc have no turns at all and Giorno returns
    // null for them. Std still exists with a null turn 1.
    const TOrariContratto soloStd({.IniStd2 = "14:00", .FinStd2 = "18:00", .IniEcc2 = " ", .FinFeEcc1 = ""});
    ASSERT_TRUE(soloStd.Giorno(TipoOrario::Std));
    EXPECT_EQ(soloStd.Giorno(TipoOrario::Std)->Orario(1), nullptr);
    EXPECT_EQ(soloStd.Giorno(TipoOrario::Ecc), nullptr);
    EXPECT_EQ(soloStd.Giorno(TipoOrario::FeEcc), nullptr);

    // A turn with one end only exists (and fails validation).
    const TOrariContratto metaTurno({.FinStd1 = "12:00"});
    ASSERT_TRUE(metaTurno.Giorno(TipoOrario::Std));
    // The missing start reads as minute 0.
    EXPECT_EQ(*metaTurno.Giorno(TipoOrario::Std)->Orario(1), TOrario(0, hm(12, 0)));
}

TEST(OrariContratto, ValidationMessages)
{
    // Midnight is minute 0, the same value as an unset start, so "00:00" reports a missing start.
    // Touching turns count as overlapping. An Ecc turn that inherits both ends, or only moves the
    // end earlier, lies inside its Std turn. An Ecc turn 2 with no Std turn 2 has nothing to be
    // compared with and passes.
    const CasoValida casi[] = {
        {"nothing", {}, "Nessun orario Std. impostato"},
        {"holidays only", {.IniFeEcc1 = "08:00", .FinFeEcc1 = "12:00"}, "Nessun orario Std. impostato"},
        {"turn 2 only", {.IniStd2 = "14:00", .FinStd2 = "18:00"}, ""},
        {"midnight start", {.IniStd1 = "00:00", .FinStd1 = "06:00"},
         "Orario Std.1 - Range orario incompleto (inizio non valorizzato)"},
        {"no end", {.IniStd1 = "08:00"}, "Orario Std.1 - Range orario incompleto (fine non valorizzata)"},
        {"zero length", {.IniStd1 = "12:00", .FinStd1 = "12:00"},
         "Orario Std.1 - Tempo inferiore al minuto tra inizio e fine (12:00)"},
        {"reversed", {.IniStd1 = "13:00", .FinStd1 = "12:00"}, "Orario Std.1 - Range non valido (13:00 - 12:00)"},
        {"std 2", {.IniStd1 = "08:00", .FinStd1 = "12:00", .FinStd2 = "18:00"},
         "Orario Std.2 - Range orario incompleto (inizio non valorizzato)"},
        {"std touching", {.IniStd1 = "08:00", .FinStd1 = "12:00", .IniStd2 = "12:00", .FinStd2 = "16:00"},
         "Orari Std. sovrapposti"},
        {"std turns swapped", {.IniStd1 = "14:00", .FinStd1 = "18:00", .IniStd2 = "08:00", .FinStd2 = "12:00"},
         "Orari Std. sovrapposti"},
        {"ecc 1", {.IniStd1 = "08:00", .FinStd1 = "12:00", .IniEcc1 = "07:00", .FinEcc1 = "06:00"},
         "Orario Ecc.1 - Range non valido (07:00 - 06:00)"},
        {"ecc 2 inherits a missing std end",
         {.IniStd1 = "08:00", .FinStd1 = "12:00", .IniEcc2 = "13:00"},
         "Orario Ecc.2 - Range orario incompleto (fine non valorizzata)"},
        {"ecc touching",
         {.IniStd1 = "08:00", .FinStd1 = "12:00", .IniStd2 = "14:00", .FinStd2 = "18:00",
          .IniEcc1 = "07:00", .FinEcc1 = "14:30", .IniEcc2 = "13:00", .FinEcc2 = "19:00"},
         "Orari Ecc. sovrapposti"},
        {"fe.ecc 1", {.IniStd1 = "08:00", .FinStd1 = "12:00", .IniFeEcc1 = "09:00"},
         "Orario Fe.Ecc.1 - Range orario incompleto (fine non valorizzata)"},
        {"fe.ecc 2", {.IniStd1 = "08:00", .FinStd1 = "12:00", .IniFeEcc2 = "15:00", .FinFeEcc2 = "14:00"},
         "Orario Fe.Ecc.2 - Range non valido (15:00 - 14:00)"},
        {"fe.ecc overlapping",
         {.IniStd1 = "08:00", .FinStd1 = "12:00",
          .IniFeEcc1 = "08:00", .FinFeEcc1 = "13:00", .IniFeEcc2 = "12:30", .FinFeEcc2 = "16:00"},
         "Orari Fe. Ecc. sovrapposti"},
        {"ecc extends the end", {.IniStd1 = "08:00", .FinStd1 = "12:00", .IniEcc1 = "08:00", .FinEcc1 = "12:30"}, ""},
        {"ecc touches the start", {.IniStd1 = "08:00", .FinStd1 = "12:00", .IniEcc1 = "07:00", .FinEcc1 = "08:00"},
         ""},
        {"ecc touches the end", {.IniStd1 = "08:00", .FinStd1 = "12:00", .IniEcc1 = "12:00", .FinEcc1 = "13:00"},
         ""},
        {"ecc coincides", {.IniStd1 = "08:00", .FinStd1 = "12:00", .IniEcc1 = "08:00", .FinEcc1 = "12:00"},
         "Orario Ecc.1 non può coincidere o essere incluso nell'orario Std.1"},
        {"ecc inside", {.IniStd1 = "08:00", .FinStd1 = "12:00", .IniEcc1 = "09:00", .FinEcc1 = "11:00"},
         "Orario Ecc.1 non può coincidere o essere incluso nell'orario Std.1"},
        {"ecc only an earlier end", {.IniStd1 = "08:00", .FinStd1 = "12:00", .FinEcc1 = "11:00"},
         "Orario Ecc.1 non può coincidere o essere incluso nell'orario Std.1"},
        {"ecc after", {.IniStd1 = "08:00", .FinStd1 = "12:00", .IniEcc1 = "13:00", .FinEcc1 = "14:00"},
         "Orario Ecc.1 non può discostarsi dall'orario Std.1"},
        {"ecc a minute after", {.IniStd1 = "08:00", .FinStd1 = "12:00", .IniEcc1 = "12:01", .FinEcc1 = "13:00"},
         "Orario Ecc.1 non può discostarsi dall'orario Std.1"},
        {"ecc a minute before", {.IniStd1 = "08:00", .FinStd1 = "12:00", .IniEcc1 = "06:00", .FinEcc1 = "07:59"},
         "Orario Ecc.1 non può discostarsi dall'orario Std.1"},
        {"ecc 2 coincides",
         {.IniStd1 = "08:00", .FinStd1 = "12:00", .IniStd2 = "14:00", .FinStd2 = "18:00", .FinEcc2 = "18:00"},
         "Orario Ecc.2 non può coincidere o essere incluso nell'orario Std.2"},
        {"ecc 2 apart",
         {.IniStd1 = "08:00", .FinStd1 = "12:00", .IniStd2 = "14:00", .FinStd2 = "18:00",
          .IniEcc1 = "07:00", .IniEcc2 = "19:00", .FinEcc2 = "20:00"},
         "Orario Ecc.2 non può discostarsi dall'orario Std.2"},
        {"ecc 2 without std 2", {.IniStd1 = "08:00", .FinStd1 = "12:00", .IniEcc2 = "19:00", .FinEcc2 = "20:00"},
         ""},
    };
    // Each case runs against a fresh contract built from its own texts.
    verifica(casi);
}

// The first failing check wins: each kind's turns before its overlap, every
// kind before the extension checks, turn 1 before turn 2.
TEST(OrariContratto, ValidationOrder)
{
    // Each case holds two or more faults, and the expected message names the one that must be
    // reported first.
    const CasoValida casi[] = {
        {"std before ecc",
         {.IniStd1 = "12:00", .FinStd1 = "08:00", .IniEcc1 = "09:00", .FinEcc1 = "07:00"},
         "Orario Std.1 - Range non valido (12:00 - 08:00)"},
        {"turn 2 before the overlap",
         {.IniStd1 = "08:00", .FinStd1 = "12:00", .IniStd2 = "11:00", .FinStd2 = "10:00"},
         "Orario Std.2 - Range non valido (11:00 - 10:00)"},
        {"std overlap before ecc",
         {.IniStd1 = "08:00", .FinStd1 = "12:00", .IniStd2 = "11:00", .FinStd2 = "16:00",
          .IniEcc1 = "09:00", .FinEcc1 = "07:00"},
         "Orari Std. sovrapposti"},
        {"fe.ecc before the extension checks",
         {.IniStd1 = "08:00", .FinStd1 = "12:00", .IniEcc1 = "08:00", .FinEcc1 = "12:00",
          .IniFeEcc1 = "10:00", .FinFeEcc1 = "09:00"},
         "Orario Fe.Ecc.1 - Range non valido (10:00 - 09:00)"},
        {"ecc 1 before ecc 2",
         {.IniStd1 = "08:00", .FinStd1 = "12:00", .IniStd2 = "14:00", .FinStd2 = "18:00",
          .IniEcc1 = "13:00", .FinEcc1 = "13:30", .IniEcc2 = "14:00", .FinEcc2 = "18:00"},
         "Orario Ecc.1 non può discostarsi dall'orario Std.1"},
        {"coincide before apart on the same turn",
         {.IniStd1 = "08:00", .FinStd1 = "12:00", .IniStd2 = "14:00", .FinStd2 = "18:00",
          .IniEcc1 = "08:00", .FinEcc1 = "12:00", .IniEcc2 = "19:00", .FinEcc2 = "20:00"},
         "Orario Ecc.1 non può coincidere o essere incluso nell'orario Std.1"},
    };
    // A case fails if a later check's message wins over the expected earlier one.
    verifica(casi);
}

// A stored time that is not "hh:nn" is reported as such, before the checks
// of its range, instead of being read as some other time.
TEST(OrariContratto, TextsThatAreNotTimesFailWithTheirOwnMessage)
{
    // The format of a turn's times is checked turn by turn, not over all texts first. A reversed
    // Std.1 range therefore wins over the bad hour "24:00" in Std.2, and surrounding blanks are
    // trimmed before parsing.
    const CasoValida casi[] = {
        {"hour 25", {.IniStd1 = "25:00", .FinStd1 = "12:00"}, "Orario Std.1 - Ora di inizio non valida (25:00)"},
        {"dot", {.IniStd1 = "08:00", .FinStd1 = "8.30"}, "Orario Std.1 - Ora di fine non valida (8.30)"},
        {"both bad, start first", {.IniStd1 = "8:00", .FinStd1 = "12.00"},
         "Orario Std.1 - Ora di inizio non valida (8:00)"},
        {"bad start, no end", {.IniStd1 = "ab:cd"}, "Orario Std.1 - Ora di inizio non valida (ab:cd)"},
        {"ecc", {.IniStd1 = "08:00", .FinStd1 = "12:00", .IniEcc1 = "7"}, "Orario Ecc.1 - Ora di inizio non valida (7)"},
        {"fe.ecc 2",
         {.IniStd1 = "08:00", .FinStd1 = "12:00", .IniFeEcc2 = "14:00", .FinFeEcc2 = "14:60"},
         "Orario Fe.Ecc.2 - Ora di fine non valida (14:60)"},
        {"in the order of the turns",
         {.IniStd1 = "13:00", .FinStd1 = "12:00", .IniStd2 = "24:00", .FinStd2 = "18:00"},
         "Orario Std.1 - Range non valido (13:00 - 12:00)"},
        {"blanks around a valid time", {.IniStd1 = " 08:00", .FinStd1 = "12:00 "}, ""},
    };
    // Each row's name appears in the trace when its message differs.
    verifica(casi);
}
