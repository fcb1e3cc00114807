#include "attendance/Giustificativo.h"
#include "attendance/PresenzeFixture.h"
#include "attendance/RilevazioniLoader.h"
#include "dbutil/Transaction.h"

#include <gtest/gtest.h>

using namespace melvorn;
using namespace melvorn::attendance;
using melvorn::test::PresenzeTest;

namespace {

QStringList voci(const TGiustificativoList &lista)
{
    QStringList out;
    for (const TGiustificativo &g : lista)
        out << QStringLiteral("%1=%2").arg(g.Codice()).arg(g.Minuti());
    return out;
}

const QDate kDicembre(int giorno) { return QDate(2024, 12, giorno); }

} // namespace

TEST(GiustificativoMap, SumsByExactCodeInTheOrderCodesCameIn)
{
    TGiustificativoMap mappa;
    mappa.Add(QStringLiteral("STR"), 30);
    mappa.Add(QStringLiteral("ASS"), 0);
    mappa.Add(QStringLiteral("str"), 15);
    mappa.Add(QStringLiteral("ASS"), 45);
    mappa.Add(QStringLiteral("STR"), 15);
    // Longer than the records' four characters: kept under no code.
    mappa.Add(QStringLiteral("FERIE"), 60);
    EXPECT_EQ(voci(mappa.Lista()), (QStringList{"STR=45", "str=15", "ASS=45", "=60"}));

    TGiustificativoMap mese;
    mese.Add(QStringLiteral("ASS"), 15);
    mese.AddLista(mappa.Lista());
    EXPECT_EQ(voci(mese.Lista()), (QStringList{"ASS=60", "STR=45", "str=15", "=60"}));
}

// December 2024: Sunday 1st, the 8th a holiday on a Sunday, the 25th and
// 26th holidays on Wednesday and Thursday. Std 08:00-12:00 and 13:00-17:00,
// Ecc from 07:00 in the morning and up to 19:00 in the afternoon, Fe.Ecc
// 08:00-12:00; step 15, tolerance 7.
TEST_F(PresenzeTest, WholeMonthOfAnEmployee)
{
    const TZemDipData d = dipendente({});
    const QString u = d.NomeUtente;
    lettura(u, kDicembre(2), QStringLiteral("08:05:12"), QStringLiteral("12:03:40"));
    lettura(u, kDicembre(2), QStringLiteral("12:58"), QStringLiteral("17:02"));
    // Late by ten minutes: the start rounds to 08:15.
    lettura(u, kDicembre(3), QStringLiteral("08:10"), QStringLiteral("12:00"));
    lettura(u, kDicembre(3), QStringLiteral("13:00"), QStringLiteral("17:00"));
    // Overtime inside the extension at both ends.
    lettura(u, kDicembre(4), QStringLiteral("07:05"), QStringLiteral("12:00"));
    lettura(u, kDicembre(4), QStringLiteral("13:00"), QStringLiteral("18:50"));
    // Work still open in the morning.
    lettura(u, kDicembre(5), QStringLiteral("08:00"), QString());
    lettura(u, kDicembre(5), QStringLiteral("13:00"), QStringLiteral("17:00"));
    // Saturday, five readings stored out of time order: the first four by time count.
    lettura(u, kDicembre(7), QStringLiteral("11:40"), QStringLiteral("11:55"));
    lettura(u, kDicembre(7), QStringLiteral("10:00"), QStringLiteral("10:30"));
    lettura(u, kDicembre(7), QStringLiteral("08:00"), QStringLiteral("08:30"));
    lettura(u, kDicembre(7), QStringLiteral("11:00"), QStringLiteral("11:30"));
    lettura(u, kDicembre(7), QStringLiteral("09:00"), QStringLiteral("09:30"));
    // Outside the contract on a working day and on a Saturday.
    lettura(u, kDicembre(9), QStringLiteral("20:00"), QStringLiteral("21:00"));
    lettura(u, kDicembre(14), QStringLiteral("14:00"), QStringLiteral("16:00"));
    // Touching shifts count as overlapping: the day has none.
    lettura(u, kDicembre(10), QStringLiteral("08:00"), QStringLiteral("10:00"));
    lettura(u, kDicembre(10), QStringLiteral("10:00"), QStringLiteral("12:00"));
    // Work on a weekday holiday goes by the Fe.Ecc schedule.
    lettura(u, kDicembre(25), QStringLiteral("08:00"), QStringLiteral("12:00"));
    // Another employee's reading and a reading of the next month.
    lettura(QStringLiteral("altro"), kDicembre(11), QStringLiteral("08:00"), QStringLiteral("12:00"));
    lettura(u, QDate(2025, 1, 2), QStringLiteral("08:00"), QStringLiteral("12:00"));

    importa(d, TAnnoMese(2024, 12));

    const QString assenza = QStringLiteral("GL T=8:00 ASS=8:00");
    EXPECT_EQ(giorni(42), (QStringList{
                              "01/12 DO",
                              "02/12 GL 08:00-12:00 13:00-17:00 T=8:00 L=8:00",
                              "03/12 GL 08:15-12:00 13:00-17:00 T=8:00 L=7:45 RIT=0:15",
                              "04/12 GL 07:00-12:00 13:00-18:45 T=8:00 L=10:45 STR=2:45",
                              "05/12 GL 13:00-17:00 T=8:00 L=4:00 ASS=4:00",
                              "06/12 " + assenza,
                              "07/12 SA 08:00-08:30 09:00-09:30 10:00-10:30 11:00-11:30 L=2:00 STR=2:00",
                              "08/12 DO FNG=8:00",
                              "09/12 " + assenza,
                              "10/12 " + assenza,
                              "11/12 " + assenza,
                              "12/12 " + assenza,
                              "13/12 " + assenza,
                              "14/12 SA",
                              "15/12 DO",
                              "16/12 " + assenza,
                              "17/12 " + assenza,
                              "18/12 " + assenza,
                              "19/12 " + assenza,
                              "20/12 " + assenza,
                              "21/12 SA",
                              "22/12 DO",
                              "23/12 " + assenza,
                              "24/12 " + assenza,
                              "25/12 GL 08:00-12:00 L=4:00 STR=4:00 FEG=8:00",
                              "26/12 GL FEG=8:00",
                              "27/12 " + assenza,
                              "28/12 SA",
                              "29/12 DO",
                              "30/12 " + assenza,
                              "31/12 " + assenza,
                          }));
    EXPECT_EQ(mese(42), (QStringList{
                            "1 OL 36:30 ORE LAVORATE",
                            "2 RIT 0:15 Ritardo",
                            "3 STR 8:45 Straordinario",
                            "4 ASS 132:00 Assenza non giustificata, senz",
                            "5 FNG 8:00 Festività non goduta",
                            "6 FEG 16:00 Festività goduta",
                        }));
    EXPECT_EQ(log, (QStringList{
                       "05/12/2024 Rossi Mario - Individuata una rilevazione non valida - Range orario incompleto "
                       "(fine non valorizzata)",
                       "07/12/2024 Rossi Mario - Rilevati più di 4 turni - I turni in esubero non vengono considerati",
                       "09/12/2024 Rossi Mario - Rilevato turno Std./Ecc. fuori orario contrattuale (20:00 - 21:00) - "
                       "è stato escluso",
                       "10/12/2024 Rossi Mario - Rilevati turni sovrapposti - Tutti i turni del giorno sono stati esclusi",
                       "14/12/2024 Rossi Mario - Rilevato turno Fe.Ecc. fuori orario contrattuale (14:00 - 16:00) - "
                       "è stato escluso",
                   }));

    // Every other column of one daily and one monthly record.
    EXPECT_EQ(righe(QStringLiteral(
                  "SELECT CODICE_DITTA, INAIL_DIPE, QUALIFICA_DIPE, QUALIFICA2_DIPE, MATRICOLA_DIPE, CODICE_FISCALE_DIP,"
                  " PERIODO_PAGHE_ANNO, PERIODO_PAGHE_MESE, DATA_GIORNO, PROGRESSIVO, COD_GIUST_MENSILE,"
                  " TOT_ORE_GIUST_MENSILE, DESCR_GIUSTIFICATIVO, CAMPO_SPECIALE, FLAG_IMPORT, ORE_CONTRATTO,"
                  " CODICE_CANTIERE, DATA_FINE_GIUST, IMPORTO_VOCE, CARICA_CALEND_GIU_1"
                  " FROM ZEMDIP_PRESENZE WHERE DATA_GIORNO='2024-12-03' OR PROGRESSIVO=2 ORDER BY ID")),
              (QStringList{
                  "0001234|1|O|NULL|42|RSSMRA80A01H501U|2024|12|2024-12-03|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|"
                  "NULL|NULL",
                  "0001234|1|O|NULL|42|RSSMRA80A01H501U|2024|12|NULL|2|RIT|0.25|Ritardo|NULL|NULL|NULL|NULL|NULL|NULL|"
                  "NULL",
              }));
}

// No rounding: a day of 4 + 3:55 ordinary hours and 5 minutes late adds up
// to the 8 hours of the contract exactly, so it has no absence entry.
TEST_F(PresenzeTest, MinutesLeaveNoRemainderForTheAbsenceCode)
{
    params = {0, 0};
    const TZemDipData d = dipendente({});
    for (int giorno : {2, 3, 4, 5, 6}) {
        lettura(d.NomeUtente, kDicembre(giorno), QStringLiteral("08:00"), QStringLiteral("12:00"));
        lettura(d.NomeUtente, kDicembre(giorno), QStringLiteral("13:05"), QStringLiteral("17:00"));
    }
    importa(d, TAnnoMese(2024, 12));

    const QStringList g = giorni(42);
    ASSERT_EQ(g.size(), 31);
    for (int giorno = 2; giorno <= 6; ++giorno)
        EXPECT_EQ(g[giorno - 1], QStringLiteral("%1/12 GL 08:00-12:00 13:05-17:00 T=8:00 L=7:55 RIT=0:05")
                                     .arg(giorno, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(mese(42).mid(0, 2), (QStringList{"1 OL 39:35 ORE LAVORATE", "2 RIT 0:25 Ritardo"}));
    EXPECT_EQ(mese(42).filter(QStringLiteral(" ASS ")), QStringList{"4 ASS 120:00 Assenza non giustificata, senz"});
}

// Each configured code missing in turn: its hours are logged as not
// counted, and lateness without its own code goes under absence.
TEST_F(PresenzeTest, MissingCodes)
{
    const TZemDipData d = dipendente({});
    const TAnnoMese dicembre(2024, 12);
    // Every working day fully worked, so that only the days below give hours to codes.
    for (int giorno = 1; giorno <= 31; ++giorno) {
        const QDate data = kDicembre(giorno);
        if (data.dayOfWeek() >= 6 || Festivo(data) || giorno == 3 || giorno == 4 || giorno == 5)
            continue;
        lettura(d.NomeUtente, data, QStringLiteral("08:00"), QStringLiteral("12:00"));
        lettura(d.NomeUtente, data, QStringLiteral("13:00"), QStringLiteral("17:00"));
    }
    lettura(d.NomeUtente, kDicembre(3), QStringLiteral("08:10"), QStringLiteral("12:00"));
    lettura(d.NomeUtente, kDicembre(3), QStringLiteral("13:00"), QStringLiteral("17:00"));
    lettura(d.NomeUtente, kDicembre(4), QStringLiteral("07:00"), QStringLiteral("12:00"));
    lettura(d.NomeUtente, kDicembre(4), QStringLiteral("13:00"), QStringLiteral("17:00"));
    lettura(d.NomeUtente, kDicembre(5), QStringLiteral("08:00"), QStringLiteral("12:00"));

    const QString nonContate = QStringLiteral(" non impostato - ore giustificativo non conteggiate");
    struct Caso
    {
        TPresenzeGiustificativiParams codici;
        QStringList log;
        QStringList mese;
    };
    const Caso casi[] = {
        {{},
         {"03/12/2024 Rossi Mario - Codice giustificativo assenza" + nonContate,
          "04/12/2024 Rossi Mario - Codice giustificativo straordinari" + nonContate,
          "05/12/2024 Rossi Mario - Codice giustificativo assenza" + nonContate,
          "08/12/2024 Rossi Mario - Codice giustificativo festività non goduta" + nonContate,
          "25/12/2024 Rossi Mario - Codice giustificativo festività goduta" + nonContate,
          "26/12/2024 Rossi Mario - Codice giustificativo festività goduta" + nonContate},
         {"1 OL 156:45 ORE LAVORATE"}},
        {{QStringLiteral("STR"), QStringLiteral("FEG"), QStringLiteral("FNG"), QString(), QStringLiteral("ASS")},
         {},
         {"1 OL 156:45 ORE LAVORATE", "2 ASS 4:15 Assenza non giustificata, senz", "3 STR 1:00 Straordinario",
          "4 FNG 8:00 Festività non goduta", "5 FEG 16:00 Festività goduta"}},
    };
    for (const Caso &c : casi) {
        codici = c.codici;
        importa(d, dicembre);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(mese(42), c.mese);
    }
}

// The loader reads only the employee's confirmed openings (DATO1 of an
// "APERTURA" chain) of the day, by time; the end is the time of the closing
// chain's first event by ID, whatever order the rows were stored in.
TEST_F(PresenzeTest, LoaderReadsTheDaysOpeningsAndTheFirstClosingEventById)
{
    const QDate giorno = kDicembre(3);
    auto alle = [&](const char *hhmm) { return QDateTime(giorno, QTime::fromString(QString::fromLatin1(hhmm), "hh:mm")); };
    const QString u = QStringLiteral("mrossi");
    const QString aperta = QStringLiteral("APERTURA"), chiusa = QStringLiteral("CHIUSURA");
    const QString dato1 = QStringLiteral("DATO1"), dato2 = QStringLiteral("DATO2");
    // Closing chain 200 stores its second event (ID 61) before its first (ID 60).
    evento(10, 10, aperta, dato1, alle("13:00"), u, 200);
    evento(61, 200, chiusa, dato2, alle("17:30"), u, 10);
    evento(60, 200, chiusa, dato1, alle("17:00"), u, 10);
    evento(11, 11, aperta, dato1, alle("08:00"), u, 201);
    evento(62, 201, chiusa, dato1, alle("12:00"), u, 11);
    // Not readings of the day: not confirmed, a DATO2, a closing chain,
    // no chain, another user, the next day.
    evento(20, 20, aperta, dato1, alle("09:00"), u, 201, QStringLiteral("ENTRANTE"));
    evento(21, 10, aperta, dato2, alle("09:10"), u, 200);
    evento(22, 22, chiusa, dato1, alle("09:20"), u, 11);
    evento(23, 0, aperta, dato1, alle("09:30"), u, 201);
    evento(24, 24, aperta, dato1, alle("09:40"), QStringLiteral("altro"), 201);
    evento(25, 25, aperta, dato1, QDateTime(giorno.addDays(1), QTime(0, 0)), u, 201);
    // Open work: no closing chain yet.
    evento(26, 26, aperta, dato1, alle("18:00"), u, 0);

    db::Transaction tr(db());
    TRilevazioniLoader loader(tr);
    QStringList letture;
    for (int volta = 0; volta < 2; ++volta) {
        letture.clear();
        loader.Apri(u, giorno);
        for (; !loader.Eof(); loader.Avanti())
            letture << TOrario::TestoOra(loader.Rilevazione().Inizio()) + QLatin1Char('-')
                    + TOrario::TestoOra(loader.Rilevazione().Fine());
        loader.Chiudi();
    }
    EXPECT_EQ(letture, (QStringList{"08:00-12:00", "13:00-17:00", "18:00-00:00"}));
    EXPECT_EQ(loader.Rilevazione(), TOrario());
}
