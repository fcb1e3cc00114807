/*
 * Checks TTurniCalculator, which fits a clock reading (entry and exit as a TOrario of minutes from
 * midnight) into the turns of a contract and splits it into ordinary, overtime and lateness
 * minutes. Params hold the step and tolerance minutes, and TTurniCalculatorParams::Verifica
 * validates them. A contract is built from TestiContratto texts for up to two standard turns,
 * their extensions and up to two holiday turns. It is handed to the calculator as a shared
 * pointer. Each CalcolaFeriale or CalcolaFestivo call reports whether the reading fits, and its
 * results stay readable through the accessors until the next call.
 */
#include "attendance/AttendanceError.h"
#include "attendance/TurniCalculator.h"

#include <gtest/gtest.h>

#include <memory>

using namespace melvorn::attendance;

namespace {

// Minutes from midnight, the unit TOrario and the calculator work in: hm(8, 10) is 490.
int hm(int ore, int minuti)
{
    return ore * 60 + minuti;
}

int ora(const char *testo)
{
    // value() is taken unchecked, so every time text in the tables must parse as HH:MM.
    return TOrario::OraDaTesto(QString::fromLatin1(testo)).value();
}

// Each pair is step, then tolerance. They live at namespace scope, so the pointers handed to
// calculators stay valid in every test. soloStep and tolOltreStep fail Verifica, yet the tables
// still show how the calculator rounds with them.
const TTurniCalculatorParams step15tol7{15, 7};
const TTurniCalculatorParams senzaArrotondamento{0, 0};
const TTurniCalculatorParams soloStep{15, 0};
const TTurniCalculatorParams stepUgualeTol{10, 10};
const TTurniCalculatorParams tolOltreStep{10, 15};

// Fields left out stay empty, and the tables treat such a turn or extension as absent.
const TestiContratto soloStd{.IniStd1 = "08:00", .FinStd1 = "12:00"};
// An extension widens the standard turn. Minutes fitted between the extension and the standard
// bounds count as overtime.
const TestiContratto stdEcc{.IniStd1 = "08:00", .FinStd1 = "12:00", .IniEcc1 = "07:00", .FinEcc1 = "13:00"};
const TestiContratto dueTurni{.IniStd1 = "08:00", .FinStd1 = "12:00", .IniStd2 = "14:00", .FinStd2 = "18:00"};
// Turn 1 extends only its start, turn 2 only its end; holidays one turn.
const TestiContratto misto{.IniStd1 = "08:00", .FinStd1 = "12:00", .IniStd2 = "14:00", .FinStd2 = "18:00",
                           .IniEcc1 = "07:00", .FinEcc2 = "19:00",
                           .IniFeEcc1 = "09:00", .FinFeEcc1 = "13:00"};
// On a working day the 08:00-17:00 standard turn applies whole. On a holiday only the two FeEcc
// turns do.
const TestiContratto festivoDueTurni{.IniStd1 = "08:00", .FinStd1 = "17:00",
                                     .IniFeEcc1 = "08:00", .FinFeEcc1 = "12:00",
                                     .IniFeEcc2 = "14:00", .FinFeEcc2 = "18:00"};
// With no standard turn, no working-day reading can fit.
const TestiContratto soloFestivo{.IniFeEcc1 = "08:00", .FinFeEcc1 = "12:00"};

} // namespace

TEST(TurniCalculatorParams, Checks)
{
    // An empty message means Verifica must not throw. Step and tolerance must be both zero or both
    // nonzero, and the tolerance may not exceed the step. 65535/65535 checks the top of the range.
    struct Caso
    {
        quint16 step;
        quint16 tolleranza;
        const char *messaggio;
    } casi[] = {
        {0, 0, ""},
        {15, 7, ""},
        {10, 10, ""},
        {1, 1, ""},
        {15, 0, "Configurazione minuti tolleranza/step incompleta"},
        {0, 7, "Configurazione minuti tolleranza/step incompleta"},
        {7, 15, "I minuti tolleranza configurati non possono superare i minuti step"},
        {65535, 65535, ""},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(testing::Message() << c.step << "/" << c.tolleranza);
        const TTurniCalculatorParams params{c.step, c.tolleranza};
        QString messaggio;
        // Verifica reports a bad pair by throwing AttendanceError; when it returns, the message
        // stays empty.
        try {
            params.Verifica();
        } catch (const AttendanceError &e) {
            messaggio = e.message();
        }
        EXPECT_EQ(messaggio, QString::fromUtf8(c.messaggio));
    }
}

TEST(TurniCalculator, RoundsToTheSlotsOfTheRange)
{
    enum Lato { Inizio, Fine };
    // On the start side the cases amount to rounding t minus the tolerance up to the next slot of
    // step minutes, counted from the range start. With 15/7, 08:08 - 7 = 08:01 goes to 08:15 and
    // 08:07 - 7 = 08:00 stays. With 10/10, 08:11 - 10 = 08:01 goes to 08:10. From 23:00, 23:53 - 7
    // = 23:46 would need 24:00, so t is kept. Zero or incomplete params leave t as it is.
    struct Caso
    {
        Lato lato;
        const TTurniCalculatorParams *params;
        const char *inizio, *fine, *t, *atteso;
    } casi[] = {
        {Inizio, &step15tol7, "08:00", "12:00", "08:00", "08:00"},
        {Inizio, &step15tol7, "08:00", "12:00", "08:05", "08:00"},
        {Inizio, &step15tol7, "08:00", "12:00", "08:07", "08:00"},
        {Inizio, &step15tol7, "08:00", "12:00", "08:08", "08:15"},
        {Inizio, &step15tol7, "08:00", "12:00", "08:22", "08:15"},
        {Inizio, &step15tol7, "08:00", "12:00", "08:23", "08:30"},
        {Inizio, &step15tol7, "08:00", "12:00", "11:55", "12:00"},
        {Inizio, &step15tol7, "08:00", "12:00", "12:00", "12:00"},
        // Slots count from the range's start, not from the hour.
        {Inizio, &step15tol7, "07:50", "09:00", "07:59", "08:05"},
        // The last slot of the day would end after 23:59.
        {Inizio, &step15tol7, "23:00", "23:59", "23:50", "23:45"},
        {Inizio, &step15tol7, "23:00", "23:59", "23:53", "23:53"},
        {Inizio, &senzaArrotondamento, "08:00", "12:00", "08:05", "08:05"},
        {Inizio, &soloStep, "08:00", "12:00", "08:05", "08:05"},
        {Inizio, &stepUgualeTol, "08:00", "12:00", "08:10", "08:00"},
        {Inizio, &stepUgualeTol, "08:00", "12:00", "08:11", "08:10"},
        {Inizio, &tolOltreStep, "08:00", "12:00", "08:15", "08:00"},
        {Inizio, &tolOltreStep, "08:00", "12:00", "08:16", "08:10"},

        {Fine, &step15tol7, "13:00", "17:00", "17:00", "17:00"},
        {Fine, &step15tol7, "13:00", "17:00", "16:55", "17:00"},
        {Fine, &step15tol7, "13:00", "17:00", "16:53", "17:00"},
        {Fine, &step15tol7, "13:00", "17:00", "16:52", "16:45"},
        {Fine, &step15tol7, "13:00", "17:00", "16:40", "16:45"},
        {Fine, &step15tol7, "13:00", "17:00", "16:37", "16:30"},
        {Fine, &step15tol7, "13:00", "17:00", "13:05", "13:00"},
        {Fine, &step15tol7, "13:10", "17:00", "13:12", "13:15"},
        // The first slot of the day would start before 00:00.
        {Fine, &step15tol7, "00:01", "00:12", "00:03", "00:03"},
        {Fine, &senzaArrotondamento, "13:00", "17:00", "16:52", "16:52"},
        {Fine, &stepUgualeTol, "13:00", "17:00", "16:50", "17:00"},
        {Fine, &stepUgualeTol, "13:00", "17:00", "16:49", "16:50"},
        {Fine, &tolOltreStep, "13:00", "17:00", "16:45", "17:00"},
        {Fine, &tolOltreStep, "13:00", "17:00", "16:44", "16:50"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(testing::Message() << (c.lato == Inizio ? "start " : "end ") << c.inizio << "-" << c.fine
                                        << " " << c.t);
        // Built from params alone, since rounding needs no contract.
        const TTurniCalculator calc(c.params);
        const TOrario range(ora(c.inizio), ora(c.fine));
        // ArrotondaFine mirrors the start side. t plus the tolerance goes down to a slot counted
        // back from the range end, so 16:52 + 7 = 16:59 gives 16:45. For 13:10-17:00, 13:12 + 7 =
        // 13:19 gives 13:15, which is not a slot counted from 13:10. A slot before 00:00 leaves t
        // unchanged, as with 00:03.
        const int arrotondato = c.lato == Inizio ? calc.ArrotondaInizio(range, ora(c.t)) : calc.ArrotondaFine(range, ora(c.t));
        EXPECT_EQ(TOrario::TestoOra(arrotondato), QString::fromLatin1(c.atteso));
    }
}

TEST(TurniCalculator, FitsReadingsIntoTheContract)
{
    // An empty expected start means the reading must not fit; the remaining expected fields are
    // then not read.
    struct Caso
    {
        const char *nome;
        const TestiContratto *contratto;
        const TTurniCalculatorParams *params;
        bool festivo;
        const char *entrata, *uscita;
        // Expected: empty start means the reading does not fit.
        const char *inizio, *fine;
        // Lateness counts only a late start, capped at the length of the missed standard turn.
        // 08:23-11:37 fits 08:30-11:30 with 30 late minutes, not 60. 12:10-12:50 after an
        // 08:00-12:00 turn gives 240. On holidays the whole fitted shift is overtime. A reading
        // that spans both turns is fitted to the first.
        int turno, ritardo, straordinario, ordinarie; // minutes
    } casi[] = {
        {"rounded to the turn", &soloStd, &step15tol7, false, "08:05", "12:03", "08:00", "12:00", 1, 0, 0, 240},
        {"late start", &soloStd, &step15tol7, false, "08:10", "12:00", "08:15", "12:00", 1, 15, 0, 225},
        {"early arrival gives nothing", &soloStd, &step15tol7, false, "07:40", "12:00", "08:00", "12:00", 1, 0, 0, 240},
        {"late start, early end", &soloStd, &step15tol7, false, "08:23", "11:37", "08:30", "11:30", 1, 30, 0, 180},
        {"after the turn", &soloStd, &step15tol7, false, "12:30", "13:00", "", "", 0, 0, 0, 0},
        {"ends before the turn", &soloStd, &step15tol7, false, "09:00", "07:00", "", "", 0, 0, 0, 0},
        {"no holiday schedule", &soloStd, &step15tol7, true, "08:00", "12:00", "", "", 0, 0, 0, 0},
        {"no rounding", &soloStd, &senzaArrotondamento, false, "08:05", "12:03", "08:05", "12:00", 1, 5, 0, 235},
        {"no rounding, clamped", &soloStd, &senzaArrotondamento, false, "07:40", "11:52", "08:00", "11:52", 1, 0, 0, 232},
        {"incomplete params", &soloStd, &soloStep, false, "08:05", "11:58", "08:05", "11:58", 1, 5, 0, 233},
        {"step = tolerance", &soloStd, &stepUgualeTol, false, "08:10", "11:50", "08:00", "12:00", 1, 0, 0, 240},
        {"step = tolerance, late", &soloStd, &stepUgualeTol, false, "08:11", "11:49", "08:10", "11:50", 1, 10, 0, 220},
        {"tolerance > step", &soloStd, &tolOltreStep, false, "08:14", "11:46", "08:00", "12:00", 1, 0, 0, 240},
        {"tolerance > step, late", &soloStd, &tolOltreStep, false, "08:16", "11:44", "08:10", "11:50", 1, 10, 0, 220},

        {"overtime both sides", &stdEcc, &step15tol7, false, "07:05", "12:50", "07:00", "12:45", 1, 0, 105, 240},
        {"clamped to the extension", &stdEcc, &step15tol7, false, "06:30", "13:30", "07:00", "13:00", 1, 0, 120, 240},
        {"late inside the extension", &stdEcc, &step15tol7, false, "08:10", "11:55", "08:15", "12:00", 1, 15, 0, 225},
        {"early start slot", &stdEcc, &step15tol7, false, "07:50", "12:05", "07:45", "12:00", 1, 0, 15, 240},
        {"exactly the turn", &stdEcc, &step15tol7, false, "08:00", "12:00", "08:00", "12:00", 1, 0, 0, 240},
        {"extension, no rounding", &stdEcc, &senzaArrotondamento, false, "07:05", "12:50", "07:05", "12:50", 1, 0, 105, 240},
        {"only before the turn", &stdEcc, &step15tol7, false, "07:00", "07:30", "07:00", "07:30", 1, 0, 30, 0},
        {"only after the turn", &stdEcc, &step15tol7, false, "12:10", "12:50", "12:15", "12:45", 1, 240, 30, 0},

        {"second turn only", &dueTurni, &step15tol7, false, "18:00", "19:00", "", "", 0, 0, 0, 0},
        {"second turn", &dueTurni, &step15tol7, false, "13:50", "18:10", "14:00", "18:00", 2, 0, 0, 240},
        {"first turn", &dueTurni, &step15tol7, false, "07:55", "12:20", "08:00", "12:00", 1, 0, 0, 240},
        {"across both turns", &dueTurni, &step15tol7, false, "08:00", "17:00", "08:00", "12:00", 1, 0, 0, 240},
        {"in the break", &dueTurni, &step15tol7, false, "12:30", "13:30", "", "", 0, 0, 0, 0},
        {"second turn rounded", &dueTurni, &step15tol7, false, "14:20", "17:40", "14:15", "17:45", 2, 15, 0, 210},

        {"earlier start only", &misto, &step15tol7, false, "06:50", "12:30", "07:00", "12:00", 1, 0, 60, 240},
        {"later end only", &misto, &step15tol7, false, "14:20", "18:40", "14:15", "18:45", 2, 15, 45, 225},
        {"break, ends before turn 2", &misto, &step15tol7, false, "12:10", "13:00", "", "", 0, 0, 0, 0},
        {"holiday clamped", &misto, &step15tol7, true, "08:50", "13:20", "09:00", "13:00", 1, 0, 240, 0},
        {"holiday rounded", &misto, &step15tol7, true, "09:20", "12:40", "09:15", "12:45", 1, 0, 210, 0},
        {"holiday outside its one turn", &misto, &step15tol7, true, "14:00", "15:00", "", "", 0, 0, 0, 0},

        {"holiday turn 2", &festivoDueTurni, &step15tol7, true, "13:55", "18:05", "14:00", "18:00", 2, 0, 240, 0},
        {"holiday turn 1", &festivoDueTurni, &step15tol7, true, "07:58", "12:08", "08:00", "12:00", 1, 0, 240, 0},
        {"working day beside holidays", &festivoDueTurni, &step15tol7, false, "08:00", "17:00", "08:00", "17:00", 1, 0, 0, 540},
        {"working day without std", &soloFestivo, &step15tol7, false, "08:00", "12:00", "", "", 0, 0, 0, 0},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        // A fresh calculator for each case, with its contract built from the texts, so no result
        // carries over between cases.
        TTurniCalculator calc(c.params, std::make_shared<TOrariContratto>(*c.contratto));
        const TOrario lettura(ora(c.entrata), ora(c.uscita));
        // The flag picks the schedule: the holiday turns, or the standard turns with their
        // extensions.
        const bool adatta = c.festivo ? calc.CalcolaFestivo(lettura) : calc.CalcolaFeriale(lettura);
        const bool attesa = *c.inizio != 0;
        // ASSERT ends the whole test at the first case whose fit differs, because the results of
        // such a case mean nothing.
        ASSERT_EQ(adatta, attesa);
        if (!attesa)
            continue;
        EXPECT_EQ(calc.Turno(), TOrario(ora(c.inizio), ora(c.fine)));
        EXPECT_EQ(calc.TurnoScelto(), c.turno);
        EXPECT_EQ(calc.RitardoMinuti(), c.ritardo);
        EXPECT_EQ(calc.StraordinarioMinuti(), c.straordinario);
        EXPECT_EQ(calc.OrdinarieMinuti(), c.ordinarie);
    }
}

TEST(TurniCalculator, HoursOfTheWorkedExamples)
{
    TTurniCalculator calc(&step15tol7, std::make_shared<TOrariContratto>(soloStd));
    // Hour getters are the minute counts divided by 60. 08:10 rounds to 08:15, so 15 late minutes
    // give 0.25 and 225 ordinary minutes give 3.75.
    ASSERT_TRUE(calc.CalcolaFeriale(TOrario(hm(8, 10), hm(12, 0))));
    EXPECT_DOUBLE_EQ(calc.Ritardo(), 0.25);
    EXPECT_DOUBLE_EQ(calc.Straordinario(), 0.0);
    EXPECT_DOUBLE_EQ(calc.Ordinarie(), 3.75);

    // SetContratto swaps the schedule on the same calculator. 07:05-12:50 fits 07:00-12:45, and
    // its 105 overtime minutes give 1.75 hours.
    calc.SetContratto(std::make_shared<TOrariContratto>(stdEcc));
    ASSERT_TRUE(calc.CalcolaFeriale(TOrario(hm(7, 5), hm(12, 50))));
    EXPECT_DOUBLE_EQ(calc.Ritardo(), 0.0);
    EXPECT_DOUBLE_EQ(calc.Straordinario(), 1.75);
    EXPECT_DOUBLE_EQ(calc.Ordinarie(), 4.0);
}

// A shift lying wholly in the extension never counts more overtime or
// lateness than its own length (and than the ordinary turn it missed).
TEST(TurniCalculator, PiecesNeverExceedTheShift)
{
    TTurniCalculator calc(&step15tol7, std::make_shared<TOrariContratto>(stdEcc));
    // Thirty minutes wholly before the standard turn count as overtime only, with no lateness,
    // because the reading ends before the turn starts.
    ASSERT_TRUE(calc.CalcolaFeriale(TOrario(hm(7, 0), hm(7, 30))));
    EXPECT_DOUBLE_EQ(calc.Straordinario(), 0.5);
    EXPECT_DOUBLE_EQ(calc.Ordinarie(), 0.0);
    EXPECT_DOUBLE_EQ(calc.Ritardo(), 0.0);

    // The same calculator takes a second reading. 12:15 lies past the 12:00 end, so lateness is
    // the whole 240-minute turn.
    ASSERT_TRUE(calc.CalcolaFeriale(TOrario(hm(12, 10), hm(12, 50))));
    EXPECT_EQ(calc.Turno(), TOrario(hm(12, 15), hm(12, 45)));
    EXPECT_DOUBLE_EQ(calc.Straordinario(), 0.5);
    EXPECT_DOUBLE_EQ(calc.Ritardo(), 4.0);
    EXPECT_DOUBLE_EQ(calc.Ordinarie(), 0.0);
}

TEST(TurniCalculator, EveryCalculationStartsFromScratch)
{
    TTurniCalculator calc(&step15tol7, std::make_shared<TOrariContratto>(dueTurni));
    ASSERT_TRUE(calc.CalcolaFeriale(TOrario(hm(14, 20), hm(17, 40))));
    ASSERT_EQ(calc.TurnoScelto(), 2);
    ASSERT_EQ(calc.RitardoMinuti(), 15);

    // dueTurni has no holiday turns, so this fails. The failure still resets every result: Turno
    // is empty and TurnoScelto falls back to 1, not 0.
    EXPECT_FALSE(calc.CalcolaFestivo(TOrario(hm(14, 20), hm(17, 40))));
    EXPECT_EQ(calc.Turno(), TOrario());
    EXPECT_EQ(calc.TurnoScelto(), 1);
    EXPECT_EQ(calc.RitardoMinuti(), 0);
    EXPECT_EQ(calc.StraordinarioMinuti(), 0);

    // Without a contract no reading fits, on either kind of day.
    TTurniCalculator senzaContratto(&step15tol7);
    EXPECT_FALSE(senzaContratto.CalcolaFeriale(TOrario(hm(8, 0), hm(12, 0))));
    EXPECT_FALSE(senzaContratto.CalcolaFestivo(TOrario(hm(8, 0), hm(12, 0))));
}
