/*
 * Tests of TTRORAPROFileWriter, which turns TZemDipPresenzeData into fixed-width records in
 * Windows-1252 bytes ending in CR LF. Record builds one record and throws TValoreNonEsportabile
 * for a value that cannot be written. NomeFile derives the file name from the company code and the
 * month. A writer object collects records with ScriviRecord and puts them in place of any earlier
 * file only on Chiudi. Esporta reads a company's month from the database and writes it in a fixed
 * order, reporting each record to a step function. Parameterised cases patch the expected bytes of
 * one field; the other tests cover refusals, file replacement and the export.
 */
#include "attendance/AnnoMese.h"
#include "attendance/TRORAPROFileWriter.h"
#include "attendance/ZemDipPresenzeData.h"
#include "dbutil/Transaction.h"
#include "support/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace melvorn;
using namespace melvorn::attendance;

namespace {

// Every record is 201 characters and CR LF; sizeof counts the final NUL.
constexpr char kGiornaliero[] =
    "0001234" "A" "I" " " "00042" "RSSMRA80A01H501U" "1" "202503"
    "20250305"
    "0800" "1200" "1300" "1730" "0000" "0000" "0000" "0000"
    "00800" "00850"
    "STR " "00050" "AS  " "00025" "    " "00000" "    " "00000" "    " "00000" "    " "00000"
    "      "
    "GL"
    "CAFF" "\xC8" " " "\x80" "        "
    " "
    "00000" "00000"
    "00"
    "                "
    "       "
    "\r\n";
// Hours are written as hundredths in five digits: 8 gives 00800 and 510 minutes, 8.5 hours, gives
// 00850. The 30 and 15 minutes of justification give 00050 and 00025. È and the euro sign are one
// Windows-1252 byte each, and CampoSpeciale is padded with blanks to 15 bytes.
static_assert(sizeof kGiornaliero - 1 == TTRORAPROFileWriter::LunghezzaRecord);

// Sixteen total hours give 01600. The quantity 1.5 takes seven digits with two decimals (0000150).
// The unit value 12.34567 and the amount 18.5 take fifteen digits with five decimals. The
// description is padded to 30 bytes.
constexpr char kMensile[] =
    "0001234" "A" "I" " " "00042" "RSSMRA80A01H501U" "2" "202503"
    "00000003"
    "FE  "
    "01600"
    "FESTIVIT" "\xC0" " GODUTA" "              "
    "20250331"
    "P" "V1  " "S"
    "0000150"
    "000000001234567"
    "000000001850000"
    "                                                                 "
    "\r\n";
static_assert(sizeof kMensile - 1 == TTRORAPROFileWriter::LunghezzaRecord);

// Drops the NUL that sizeof counts. The length comes from the array itself, so BYTES must be given
// the array, not a pointer.
QByteArray bytes(const char *literal, size_t size) { return QByteArray(literal, qsizetype(size - 1)); }
#define BYTES(lit) bytes(lit, sizeof lit)

// Header fields shared by both kinds of record; the first 38 bytes of each expected record come
// from them.
TZemDipPresenzeData testata(QChar tipo)
{
    TZemDipPresenzeData r;
    r.CodiceDitta = QStringLiteral("0001234");
    r.InailDipe = u'A';
    r.QualificaDipe = u'I';
    r.MatricolaDipe = 42;
    r.CodiceFiscaleDip = QStringLiteral("RSSMRA80A01H501U");
    r.TipoRecord = tipo;
    r.PeriodoPagheAnno = 2025;
    r.PeriodoPagheMese = 3;
    return r;
}

TZemDipPresenzeData giornaliero()
{
    // Two shifts, 08:00-12:00 and 13:00-17:30, make the 510 worked minutes.
    TZemDipPresenzeData r = testata(TZemDipPresenzeData::TipoGiornaliero);
    r.DataGiorno = QDate(2025, 3, 5);
    r.OrarioEntrata[0] = QStringLiteral("08:00");
    r.OrarioUscita[0] = QStringLiteral("12:00");
    r.OrarioEntrata[1] = QStringLiteral("13:00");
    r.OrarioUscita[1] = QStringLiteral("17:30");
    r.OreTeoriche = 8;
    r.OreLavorate = TZemDipPresenzeData::Ore(510);
    r.CodGiust[0] = QStringLiteral("STR");
    r.OreGiust[0] = TZemDipPresenzeData::Ore(30);
    r.CodGiust[1] = QStringLiteral("AS");
    r.OreGiust[1] = TZemDipPresenzeData::Ore(15);
    r.TipoGiorno = QStringLiteral("GL");
    r.CampoSpeciale = QStringLiteral("CAFFÈ €");
    return r;
}

TZemDipPresenzeData mensile()
{
    TZemDipPresenzeData r = testata(TZemDipPresenzeData::TipoMensile);
    r.Progressivo = 3;
    r.CodGiustMensile = QStringLiteral("FE");
    r.TotOreGiustMensile = 16;
    r.DescrGiustificativo = QStringLiteral("FESTIVITÀ GODUTA");
    r.DataFineGiust = QDate(2025, 3, 31);
    r.PrefissoVoce = u'P';
    r.CodiceVoce = QStringLiteral("V1");
    r.SuffissoVoce = u'S';
    r.OgVoce = 1.5;
    r.CuVoce = 12.34567;
    r.ImportoVoce = 18.5;
    return r;
}

// A missing file gives a marker text, so the comparison fails showing that value rather than an
// empty one.
QByteArray leggi(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

// The ASSERT returns only from this helper; the calling test goes on.
void scrivi(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Hidden files are listed too, so a hidden leftover file would also make the list differ.
QStringList contenuto(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A change of the base record and the bytes it gives from a 1-based position.
struct Caso
{
    const char *nome;
    bool mensile;
    std::function<void(TZemDipPresenzeData &)> modifica;
    // 1-based, as in the record layout; the test subtracts one.
    int posizione;
    // Bytes written over the base record from that position on.
    QByteArray attesi;
};

// Lets gtest print a case by its name.
void PrintTo(const Caso &c, std::ostream *os)
{
    *os << c.nome;
}

class FillRules : public ::testing::TestWithParam<Caso>
{
};

} // namespace

// The company code is used as given, the month as two digits and the year as four, so March 2025
// gives 032025. Codes with a slash or a backslash are refused, so the name cannot point into
// another folder.
TEST(TRORAPROFileWriter, FileNameHasCompanyMonthAndYear)
{
    EXPECT_EQ(TTRORAPROFileWriter::NomeFile(QStringLiteral("0001234"), TAnnoMese(2025, 3)),
              QStringLiteral("ORARIO_0001234_032025.TXT"));
    EXPECT_EQ(TTRORAPROFileWriter::NomeFile(QStringLiteral("AB"), TAnnoMese(2024, 12)),
              QStringLiteral("ORARIO_AB_122024.TXT"));
    for (const char *codice : {"00/1234", "..\\x"}) {
        try {
            TTRORAPROFileWriter::NomeFile(QString::fromLatin1(codice), TAnnoMese(2025, 3));
            ADD_FAILURE() << codice << " accepted";
        } catch (const AttendanceError &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Codice ditta \"%1\" non utilizzabile nel nome del file").arg(QLatin1String(codice)));
        }
    }
}

TEST(TRORAPROFileWriter, DailyAndMonthlyRecordsWholeWithAccentedText)
{
    EXPECT_EQ(TTRORAPROFileWriter::Record(giornaliero()), BYTES(kGiornaliero));
    EXPECT_EQ(TTRORAPROFileWriter::Record(mensile()), BYTES(kMensile));
}

// A type that is neither daily nor monthly yields only the 38-byte header and CR LF, and a null
// type is written as a blank. Such records are shorter than LunghezzaRecord.
TEST(TRORAPROFileWriter, OtherRecordTypesAreTheHeaderAlone)
{
    TZemDipPresenzeData r = testata(u'X');
    EXPECT_EQ(TTRORAPROFileWriter::Record(r), QByteArray("0001234AI 00042RSSMRA80A01H501UX202503\r\n"));
    r.TipoRecord = QChar();
    EXPECT_EQ(TTRORAPROFileWriter::Record(r), QByteArray("0001234AI 00042RSSMRA80A01H501U 202503\r\n"));
}

TEST_P(FillRules, GiveTheWholeRecordWithTheFieldChanged)
{
    const Caso &c = GetParam();
    TZemDipPresenzeData r = c.mensile ? mensile() : giornaliero();
    c.modifica(r);
    QByteArray atteso = c.mensile ? BYTES(kMensile) : BYTES(kGiornaliero);
    // The rest of the record must stay unchanged, so a field that spills into its neighbour fails
    // too.
    atteso.replace(c.posizione - 1, c.attesi.size(), c.attesi);
    EXPECT_EQ(TTRORAPROFileWriter::Record(r), atteso);
}

// Daily positions: worked hours 84, theoretical hours 79, times 47-78, first code 89 with its
// hours at 93, day type 149, part-time 172, site 177. Monthly positions: progressive 39,
// description 56, end date 86, amount 122. Hours times 100 are rounded, so 7.996 gives 799.6 and
// then 00800, and 0.125 gives 12.5 and then 00013. Hours past five digits, such as 1234.5 giving
// 123450, become all nines, and -0.004 rounds to 00000.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillRules,
    ::testing::Values(
        Caso{"HoursRoundedUpBeforeTheyAreCut", false, [](auto &r) { r.OreLavorate = 7.996; }, 84, "00800"},
        Caso{"HoursAboveTheFieldAreAllNines", false, [](auto &r) { r.OreLavorate = 1234.5; }, 84, "99999"},
        Caso{"InfiniteHoursAreAllNines", false,
             [](auto &r) { r.OreLavorate = std::numeric_limits<double>::infinity(); }, 84, "99999"},
        Caso{"RoundingUpToTheLimitStaysInIt", false, [](auto &r) { r.OreTeoriche = 999.995; }, 79, "99999"},
        Caso{"AHalfInTheLastPlaceRoundsUp", false, [](auto &r) { r.OreGiust[0] = 0.125; }, 93, "00013"},
        Caso{"BinaryRemainderBelowTheCent", false, [](auto &r) { r.OreLavorate = 0.29; }, 84, "00029"},
        Caso{"TinyNegativeRemainderIsZero", false, [](auto &r) { r.OreLavorate = -0.004; }, 84, "00000"},
        Caso{"PartTimePercentage", false, [](auto &r) { r.PercPartTime = 62.5; }, 172, "06250"},
        Caso{"EmployeeNumberFillsItsFiveDigits", false, [](auto &r) { r.MatricolaDipe = 99999; }, 11, "99999"},
        Caso{"EmployeeNumberZero", false, [](auto &r) { r.MatricolaDipe = 0; }, 11, "00000"},
        Caso{"EmptyCharacterIsABlank", false, [](auto &r) { r.InailDipe = QChar(); }, 8, " "},
        Caso{"UnmappableCharacterIsAQuestionMark", false, [](auto &r) { r.InailDipe = u'Ł'; }, 8, "?"},
        Caso{"LongCodeIsCut", false, [](auto &r) { r.CodGiust[0] = QStringLiteral("ABCDE"); }, 89, "ABCD"},
        Caso{"TextIsCutInWindows1252Bytes", false,
             [](auto &r) { r.CodiceFiscaleDip = QStringLiteral("ŁÒDZÀÈÌÒÙàèìòùéç€XYZ"); }, 16,
             "?\xD2" "DZ\xC0\xC8\xCC\xD2\xD9\xE0\xE8\xEC\xF2\xF9\xE9\xE7"},
        Caso{"DayWithoutShifts", false,
             [](auto &r) {
                 // All four entries and exits are cleared, giving 32 zeros at 47-78. The
                 // theoretical hours, left untouched, stay 00800.
                 r.OrarioEntrata = {};
                 r.OrarioUscita = {};
                 r.OreLavorate = 0;
             },
             47, "00000000000000000000000000000000" "00800" "00000"},
        Caso{"BlanksAroundATimeAreIgnored", false, [](auto &r) { r.OrarioEntrata[3] = QStringLiteral(" 23:59 "); }, 71, "2359"},
        Caso{"SiteDigitsFilledWithZeros", false, [](auto &r) { r.CodiceCantiere = QStringLiteral("7"); }, 177, "07"},
        Caso{"LongDayTypeIsCut", false, [](auto &r) { r.TipoGiorno = QStringLiteral("DOM"); }, 149, "DO"},
        Caso{"EmptyDateIsZeros", true, [](auto &r) { r.DataFineGiust = QDate(); }, 86, "00000000"},
        Caso{"ProgressiveFillsItsEightDigits", true, [](auto &r) { r.Progressivo = 99999999; }, 39, "99999999"},
        Caso{"ValueOfFifteenDigitsWithFiveDecimals", true, [](auto &r) { r.ImportoVoce = 1e10; }, 122,
             "999999999999999"},
        Caso{"LongDescriptionIsCutAtThirtyBytes", true,
             [](auto &r) { r.DescrGiustificativo = QStringLiteral("FESTIVITÀ GODUTA NON RECUPERATA"); }, 56,
             "FESTIVIT\xC0 GODUTA NON RECUPERAT"}),
    [](const ::testing::TestParamInfo<Caso> &info) { return std::string(info.param.nome); });

// Unlike hours that are too large, which become all nines, these values make Record throw
// TValoreNonEsportabile: integers longer than their field, negative numbers, NaN, non-digit site
// codes, times such as 8:30 or 24:00, line breaks and non-printable characters. The message names
// the employee by number and the field by its column name.
TEST(TRORAPROFileWriter, ValuesThatDoNotFitAreRefusedNamingEmployeeAndField)
{
    struct Rifiuto
    {
        bool mensile;
        std::function<void(TZemDipPresenzeData &)> modifica;
        const char *messaggio;
    };
    // Decimals in a message take a comma, so -1.5 reads -1,5.
    const Rifiuto casi[] = {
        {false, [](auto &r) { r.MatricolaDipe = 100000; },
         "Dipendente matricola 100000 - Campo MATRICOLA_DIPE: il valore 100000 supera le 5 cifre"},
        {false, [](auto &r) { r.MatricolaDipe = -1; },
         "Dipendente matricola -1 - Campo MATRICOLA_DIPE: il valore -1 è negativo"},
        {false, [](auto &r) { r.PeriodoPagheAnno = 10000; },
         "Dipendente matricola 42 - Campo PERIODO_PAGHE_ANNO: il valore 10000 supera le 4 cifre"},
        {false, [](auto &r) { r.PeriodoPagheMese = 100; },
         "Dipendente matricola 42 - Campo PERIODO_PAGHE_MESE: il valore 100 supera le 2 cifre"},
        {false, [](auto &r) { r.OreGiust[2] = -1.5; },
         "Dipendente matricola 42 - Campo ORE_GIUST_3: il valore -1,5 è negativo"},
        {false, [](auto &r) { r.OreTeoriche = std::nan(""); },
         "Dipendente matricola 42 - Campo ORE_TEORICHE: il valore non è un numero"},
        {false, [](auto &r) { r.CodiceCantiere = QStringLiteral("123"); },
         "Dipendente matricola 42 - Campo CODICE_CANTIERE: il valore 123 supera le 2 cifre"},
        {false, [](auto &r) { r.CodiceCantiere = QStringLiteral("A1"); },
         "Dipendente matricola 42 - Campo CODICE_CANTIERE: il valore \"A1\" non è composto da sole cifre"},
        {false, [](auto &r) { r.OrarioEntrata[1] = QStringLiteral("8:30"); },
         "Dipendente matricola 42 - Campo ORARIO_ENTRATA_2: il valore \"8:30\" non è un orario valido"},
        {false, [](auto &r) { r.OrarioUscita[3] = QStringLiteral("24:00"); },
         "Dipendente matricola 42 - Campo ORARIO_USCITA_4: il valore \"24:00\" non è un orario valido"},
        {true, [](auto &r) { r.Progressivo = 100000000; },
         "Dipendente matricola 42 - Campo PROGRESSIVO: il valore 100000000 supera le 8 cifre"},
        {true, [](auto &r) { r.ImportoVoce = -3; },
         "Dipendente matricola 42 - Campo IMPORTO_VOCE: il valore -3 è negativo"},
        // A line break would split the record in two lines of the file.
        {false, [](auto &r) { r.CodiceFiscaleDip = QStringLiteral("RSSMRA80\r\nA01H501U"); },
         "Dipendente matricola 42 - Campo CODICE_FISCALE_DIP: il valore contiene un a capo"},
        {false, [](auto &r) { r.CampoSpeciale = QStringLiteral("\n"); },
         "Dipendente matricola 42 - Campo CAMPO_SPECIALE: il valore contiene un a capo"},
        {true, [](auto &r) { r.DescrGiustificativo = QStringLiteral("FESTIVITA\rGODUTA"); },
         "Dipendente matricola 42 - Campo DESCR_GIUSTIFICATIVO: il valore contiene un a capo"},
        {true, [](auto &r) { r.PrefissoVoce = u'\n'; },
         "Dipendente matricola 42 - Campo PREFISSO_VOCE: il valore contiene un a capo"},
        // Other control characters and the bytes Windows-1252 leaves undefined
        // (they come from a column without a character set).
        {false, [](auto &r) { r.CodiceFiscaleDip = QStringLiteral("RSSMRA80") + QChar(0) + QStringLiteral("A01H"); },
         "Dipendente matricola 42 - Campo CODICE_FISCALE_DIP: il valore contiene il carattere non stampabile 0x00"},
        {false, [](auto &r) { r.CampoSpeciale = QStringLiteral("fine\x1A"); },
         "Dipendente matricola 42 - Campo CAMPO_SPECIALE: il valore contiene il carattere non stampabile 0x1A"},
        {false, [](auto &r) { r.CodGiust[0] = QStringLiteral("A\tS"); },
         "Dipendente matricola 42 - Campo COD_GIUST_1: il valore contiene il carattere non stampabile 0x09"},
        {true, [](auto &r) { r.DescrGiustificativo = QStringLiteral("FERIE\fGODUTE"); },
         "Dipendente matricola 42 - Campo DESCR_GIUSTIFICATIVO: il valore contiene il carattere non stampabile 0x0C"},
        {false, [](auto &r) { r.CodiceDitta = QStringLiteral("0001\x7F"); },
         "Dipendente matricola 42 - Campo CODICE_DITTA: il valore contiene il carattere non stampabile 0x7F"},
        {false, [](auto &r) { r.InailDipe = QChar(0x81); },
         "Dipendente matricola 42 - Campo INAIL_DIPE: il valore contiene il carattere non stampabile 0x81"},
        {false, [](auto &r) { r.TipoGiorno = QStringLiteral("G") + QChar(0x8D); },
         "Dipendente matricola 42 - Campo TIPO_GIORNO: il valore contiene il carattere non stampabile 0x8D"},
        {false, [](auto &r) { r.CodFiscaleFiglio = QChar(0x8F); },
         "Dipendente matricola 42 - Campo COD_FISCALE_FIGLIO: il valore contiene il carattere non stampabile 0x8F"},
        {true, [](auto &r) { r.CodiceVoce = QChar(0x90); },
         "Dipendente matricola 42 - Campo CODICE_VOCE: il valore contiene il carattere non stampabile 0x90"},
        {true, [](auto &r) { r.SuffissoVoce = QChar(0x9D); },
         "Dipendente matricola 42 - Campo SUFFISSO_VOCE: il valore contiene il carattere non stampabile 0x9D"},
    };
    // Each case starts from a fresh base record, so only one field is wrong at a time.
    for (const Rifiuto &c : casi) {
        TZemDipPresenzeData r = c.mensile ? mensile() : giornaliero();
        c.modifica(r);
        try {
            TTRORAPROFileWriter::Record(r);
            ADD_FAILURE() << c.messaggio << ": accepted";
        } catch (const TValoreNonEsportabile &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.messaggio));
            // The exception carries the employee number as well as the text.
            EXPECT_EQ(e.Matricola(), r.MatricolaDipe);
        }
    }
}

// The break lies past the 30-byte width of the description, so it is cut off with the rest, and
// the record equals the one built from the already-cut text. A break inside the width is refused,
// as above.
TEST(TRORAPROFileWriter, ALineBreakBeyondTheWidthIsCutOffWithTheRest)
{
    TZemDipPresenzeData intera = mensile(), tagliata = mensile();
    intera.DescrGiustificativo = QStringLiteral("FESTIVITÀ GODUTA NON RECUPERATA\r\nper chiusura");
    tagliata.DescrGiustificativo = QStringLiteral("FESTIVITÀ GODUTA NON RECUPERAT");
    EXPECT_EQ(TTRORAPROFileWriter::Record(intera), TTRORAPROFileWriter::Record(tagliata));
}

// The refused monthly record throws before any of its bytes reach the file, and the writer stays
// usable: the next record follows the daily one directly.
TEST(TRORAPROFileWriter, ARefusedRecordLeavesNothingInTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ORARIO_0001234_032025.TXT"));
    TTRORAPROFileWriter writer(path);
    writer.ScriviRecord(giornaliero());
    TZemDipPresenzeData errato = mensile();
    errato.TotOreGiustMensile = -8;
    EXPECT_THROW(writer.ScriviRecord(errato), TValoreNonEsportabile);
    writer.ScriviRecord(mensile());
    writer.Chiudi();
    EXPECT_EQ(leggi(path), BYTES(kGiornaliero) + BYTES(kMensile));
}

TEST(TRORAPROFileWriter, AnEarlierFileIsReplacedOnlyWhenTheNewOneIsComplete)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ORARIO_0001234_032025.TXT"));
    scrivi(path, "file del mese precedente\r\n");
    {
        TTRORAPROFileWriter writer(path);
        writer.ScriviRecord(giornaliero());
        // While the writer is open the earlier file is untouched.
        EXPECT_EQ(leggi(path), QByteArray("file del mese precedente\r\n"));
        writer.Chiudi();
    }
    // After Chiudi the file holds only the new record, and no other file is left in the folder.
    EXPECT_EQ(leggi(path), BYTES(kGiornaliero));
    EXPECT_EQ(contenuto(dir), QStringList{QStringLiteral("ORARIO_0001234_032025.TXT")});

    {
        // Destroyed without Chiudi: the earlier file stays, and nothing else is left behind.
        TTRORAPROFileWriter abbandonato(path);
        abbandonato.ScriviRecord(mensile());
    }
    EXPECT_EQ(leggi(path), BYTES(kGiornaliero));
    EXPECT_EQ(contenuto(dir), QStringList{QStringLiteral("ORARIO_0001234_032025.TXT")});
}

TEST(TRORAPROFileWriter, AFolderThatIsMissingIsReported)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("manca/ORARIO_0001234_032025.TXT"));
    try {
        // The constructor throws and names the missing folder, not the file.
        TTRORAPROFileWriter writer(path);
        ADD_FAILURE() << "created";
    } catch (const AttendanceError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Impossibile scrivere nella cartella \"%1\": cartella o file inesistente")
                                   .arg(dir.filePath(QStringLiteral("manca"))));
    }
    // Nothing is created in the parent folder.
    EXPECT_TRUE(contenuto(dir).isEmpty());
}

namespace {

// The month as the import leaves it, inserted out of order. Two employees
// share number 7; rows of another company and another month stay out.
constexpr char kRossi0303[] =
    "0001234" "A" "I" " " "00007" "RSSMRA80A01H501U" "1" "202503"
    "20250303" "0800" "1200" "1300" "1700" "0000" "0000" "0000" "0000" "00800" "00800"
    "    " "00000" "    " "00000" "    " "00000" "    " "00000" "    " "00000" "    " "00000"
    "      " "GL" "               " " " "00000" "00000" "00" "                " "       " "\r\n";
// Four of eight hours worked, the other four under AS; only the first shift is set.
constexpr char kRossi0304[] =
    "0001234" "A" "I" " " "00007" "RSSMRA80A01H501U" "1" "202503"
    "20250304" "0800" "1200" "0000" "0000" "0000" "0000" "0000" "0000" "00800" "00400"
    "AS  " "00400" "    " "00000" "    " "00000" "    " "00000" "    " "00000" "    " "00000"
    "      " "GL" "               " " " "00000" "00000" "00" "                " "       " "\r\n";
// Bianchi has no INAIL code, written as a blank at position 8. His second qualification P sits at
// position 10, which Rossi leaves blank. His month totals 240 minutes, giving 00400.
constexpr char kBianchiOL[] =
    "0001234" " " "O" "P" "00007" "BNCLGU75B02F205X" "2" "202503"
    "00000001" "OL  " "00400" "ORE LAVORATE" "                  " "00000000" " " "    " " "
    "0000000" "000000000000000" "000000000000000"
    "                                                                 " "\r\n";
// Rossi's month totals 720 minutes, 12 hours, giving 01200.
constexpr char kRossiOL[] =
    "0001234" "A" "I" " " "00007" "RSSMRA80A01H501U" "2" "202503"
    "00000001" "OL  " "01200" "ORE LAVORATE" "                  " "00000000" " " "    " " "
    "0000000" "000000000000000" "000000000000000"
    "                                                                 " "\r\n";
// 480 minutes of holiday taken give 00800, with À as one Windows-1252 byte.
constexpr char kRossiFE[] =
    "0001234" "A" "I" " " "00007" "RSSMRA80A01H501U" "2" "202503"
    "00000002" "FE  " "00800" "FESTIVIT" "\xC0" " GODUTA" "              " "00000000" " " "    " " "
    "0000000" "000000000000000" "000000000000000"
    "                                                                 " "\r\n";
// All five expected records have the writer's record length.
static_assert(sizeof kRossi0303 == sizeof kRossi0304 && sizeof kRossi0304 == sizeof kBianchiOL
              && sizeof kBianchiOL == sizeof kRossiOL && sizeof kRossiOL == sizeof kRossiFE
              && sizeof kRossiFE - 1 == TTRORAPROFileWriter::LunghezzaRecord);

// Fills ZEMDIP and ZEMDIP_PRESENZE for the export tests. Two employees of company 0001234 share
// number 7, and a third has a number of six digits.
class PayrollExport : public test::DatabaseTest
{
protected:
    void SetUp() override
    {
        tmp.applyExternalTables();
        tmp.exec({
            QStringLiteral("INSERT INTO ZEMDIP (ID, MATRICOLA, COGNOME, NOME, CODICE_FISCALE, CODICE_DITTA)"
                           " VALUES (1, 7, 'ROSSI', 'MARIO', 'RSSMRA80A01H501U', '0001234')"),
            QStringLiteral("INSERT INTO ZEMDIP (ID, MATRICOLA, COGNOME, NOME, CODICE_FISCALE, CODICE_DITTA)"
                           " VALUES (2, 7, 'BIANCHI', 'LUIGI', 'BNCLGU75B02F205X', '0001234')"),
            QStringLiteral("INSERT INTO ZEMDIP (ID, MATRICOLA, COGNOME, NOME, CODICE_DITTA)"
                           " VALUES (3, 123456, 'VERDI', 'ANNA', '0001234')"),
        });
        db::Transaction tr(db());
        TZemDipPresenzeDataAccess access(tr);
        // Header of Rossi's records: number 7, March 2025 set through SetPeriodo.
        auto rossi = [](QChar tipo) {
            TZemDipPresenzeData r;
            r.CodiceDitta = QStringLiteral("0001234");
            r.InailDipe = u'A';
            r.QualificaDipe = u'I';
            r.MatricolaDipe = 7;
            r.CodiceFiscaleDip = QStringLiteral("RSSMRA80A01H501U");
            r.TipoRecord = tipo;
            r.SetPeriodo(TAnnoMese(2025, 3));
            return r;
        };
        // Inserts a monthly record with the given progressive, code, minutes and description.
        auto mese = [&](TZemDipPresenzeData r, int progressivo, const char *codice, int minuti, const QString &descr) {
            r.Progressivo = progressivo;
            r.CodGiustMensile = QString::fromLatin1(codice);
            r.TotOreGiustMensile = TZemDipPresenzeData::Ore(minuti);
            r.DescrGiustificativo = descr;
            access.Inserisci(r);
        };
        // Builds a daily record with a first shift of 08:00-12:00 and eight theoretical hours; the
        // caller inserts it.
        auto giorno = [&](TZemDipPresenzeData r, int giorno, int minutiLavorati) {
            r.DataGiorno = QDate(2025, 3, giorno);
            r.TipoGiorno = QStringLiteral("GL");
            r.OreTeoriche = 8;
            r.OreLavorate = TZemDipPresenzeData::Ore(minutiLavorati);
            r.OrarioEntrata[0] = QStringLiteral("08:00");
            r.OrarioUscita[0] = QStringLiteral("12:00");
            return r;
        };
        TZemDipPresenzeData bianchi = rossi(TZemDipPresenzeData::TipoMensile);
        bianchi.InailDipe = QChar();
        bianchi.QualificaDipe = u'O';
        bianchi.Qualifica2Dipe = u'P';
        bianchi.CodiceFiscaleDip = QStringLiteral("BNCLGU75B02F205X");

        // Inserted out of order, progressive 2 before 1 and the 4th before the 3rd, so the file's
        // order must come from the export.
        mese(rossi(TZemDipPresenzeData::TipoMensile), 2, "FE", 480, QStringLiteral("FESTIVITÀ GODUTA"));
        mese(bianchi, 1, "OL", 240, QStringLiteral("ORE LAVORATE"));
        TZemDipPresenzeData martedi = giorno(rossi(TZemDipPresenzeData::TipoGiornaliero), 4, 240);
        martedi.CodGiust[0] = QStringLiteral("AS");
        martedi.OreGiust[0] = 4;
        access.Inserisci(martedi);
        TZemDipPresenzeData lunedi = giorno(rossi(TZemDipPresenzeData::TipoGiornaliero), 3, 480);
        lunedi.OrarioEntrata[1] = QStringLiteral("13:00");
        lunedi.OrarioUscita[1] = QStringLiteral("17:00");
        access.Inserisci(lunedi);
        mese(rossi(TZemDipPresenzeData::TipoMensile), 1, "OL", 720, QStringLiteral("ORE LAVORATE"));

        // Another company in the same month, and the same company in April; both must stay out of
        // the March file.
        TZemDipPresenzeData altraDitta = giorno(rossi(TZemDipPresenzeData::TipoGiornaliero), 5, 480);
        altraDitta.CodiceDitta = QStringLiteral("0009999");
        access.Inserisci(altraDitta);
        TZemDipPresenzeData aprile = giorno(rossi(TZemDipPresenzeData::TipoGiornaliero), 5, 480);
        aprile.PeriodoPagheMese = 4;
        access.Inserisci(aprile);

        // April also holds a number the file cannot carry, of an employee the
        // suite knows, and negative hours of one it does not.
        TZemDipPresenzeData verdi = aprile;
        verdi.MatricolaDipe = 123456;
        verdi.CodiceFiscaleDip.clear();
        access.Inserisci(verdi);
        TZemDipPresenzeData sconosciuto = aprile;
        sconosciuto.CodiceDitta = QStringLiteral("0005555");
        sconosciuto.MatricolaDipe = 99;
        // Negative hours, which the writer refuses.
        sconosciuto.OreGiust[1] = -2;
        access.Inserisci(sconosciuto);
        tr.commit();
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(PayrollExport, WritesTheMonthOfTheCompanyInAFixedOrderReplacingTheFile)
{
    const QString path = dir.filePath(TTRORAPROFileWriter::NomeFile(QStringLiteral("0001234"), TAnnoMese(2025, 3)));
    // An earlier file at the same path, to be replaced whole.
    scrivi(path, "file precedente, più lungo del nuovo? no\r\n");
    db::Transaction tr(db(), db::kConcurrencyNowait);
    int passi = 0;
    // Returns the number of records written and calls the step function once for each of them.
    const int scritti = TTRORAPROFileWriter::Esporta(tr, QStringLiteral("0001234"), TAnnoMese(2025, 3), path,
                                                      [&] { ++passi; });
    EXPECT_EQ(scritti, 5);
    EXPECT_EQ(passi, 5);
    // Daily records by date come first, then the monthly ones. The April and other-company rows
    // are absent.
    EXPECT_EQ(leggi(path),
              BYTES(kRossi0303) + BYTES(kRossi0304) + BYTES(kBianchiOL) + BYTES(kRossiOL) + BYTES(kRossiFE));
    EXPECT_EQ(contenuto(dir), QStringList{QStringLiteral("ORARIO_0001234_032025.TXT")});
}

TEST_F(PayrollExport, AFailedRunLeavesTheEarlierFileAndNoOther)
{
    // For an employee found in ZEMDIP the message adds his name, as for VERDI ANNA. For number 99
    // of company 0005555, absent from ZEMDIP, only the number is given.
    struct Caso
    {
        const char *ditta;
        const char *messaggio;
    } casi[] = {
        {"0001234", "Dipendente VERDI ANNA (matricola 123456) - Campo MATRICOLA_DIPE: il valore 123456 supera le 5 cifre"},
        {"0005555", "Dipendente matricola 99 - Campo ORE_GIUST_2: il valore -2 è negativo"},
    };
    for (const Caso &c : casi) {
        const QString ditta = QString::fromLatin1(c.ditta);
        const QString path = dir.filePath(TTRORAPROFileWriter::NomeFile(ditta, TAnnoMese(2025, 4)));
        scrivi(path, "aprile, prima versione\r\n");
        db::Transaction tr(db(), db::kConcurrencyNowait);
        try {
            TTRORAPROFileWriter::Esporta(tr, ditta, TAnnoMese(2025, 4), path);
            ADD_FAILURE() << c.ditta << ": exported";
        } catch (const AttendanceError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.messaggio));
        }
        // The earlier file is unchanged after the refusal.
        EXPECT_EQ(leggi(path), QByteArray("aprile, prima versione\r\n"));
        EXPECT_TRUE(QFile::remove(path));
        // Once that file is removed the folder is empty, so the failed run left no temporary file
        // behind.
        EXPECT_TRUE(contenuto(dir).isEmpty()) << contenuto(dir).join(QLatin1Char(' ')).toStdString();
    }
}
