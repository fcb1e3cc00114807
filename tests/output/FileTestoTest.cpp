// The query answer's text file (plain, fixed-width, typed header, no
// header; memos, RTF memos, numbers, date-times), its failures, and the
// plain text of RTF memos.
#include "TestoFixture.h"

#include "dbutil/DbError.h"
#include "output/ErroreEsportazione.h"
#include "output/FileTesto.h"
#include "output/TestoRtf.h"
#include "support/CartellaSolaLettura.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest print QString values as quoted text in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace melvorn::test {
namespace {

using db::FieldKind;
using output::CampoRisposta;
using output::OpzioniFileTesto;

// A missing file reads as "<missing>", so it cannot pass for an expected empty file.
QByteArray leggi(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Lines as the file holds them: Windows-1252, each ended by CR LF.
QByteArray linee(const QStringList &r)
{
    // toLatin1 agrees with Windows-1252 for every character these tests use, such as "è".
    QByteArray b;
    for (const QString &s : r)
        b += s.toLatin1() + "\r\n";
    return b;
}

// The fixture table has three rows. The first has ";" in its name and a memo holding CR LF, LF and
// CR breaks. The second has an RTF memo, zero numbers and a NULL time. The third has only ID and
// NOME.
class FileTestoTest : public TestoFixture
{
protected:
    FileTestoTest()
    {
        tmp.exec({QStringLiteral("CREATE TABLE ESPORTA (ID INTEGER NOT NULL, NOME VARCHAR(12), NOTE BLOB SUB_TYPE TEXT, "
                                 "IMPORTO DOUBLE PRECISION, PEZZI DOUBLE PRECISION, MOMENTO TIMESTAMP)"),
                  QStringLiteral("INSERT INTO ESPORTA VALUES (1, 'Caffè; bar', 'uno' || ASCII_CHAR(13) || ASCII_CHAR(10) "
                                 "|| 'due' || ASCII_CHAR(10) || 'tre' || ASCII_CHAR(13) || 'quattro', 1234.5, 1234567, "
                                 "'2024-03-05 08:30:15')"),
                  QStringLiteral("INSERT INTO ESPORTA VALUES (2, 'Tè', '{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Prezzo "
                                 "\\''e8 basso;\\par fine}', 0, 0, NULL)"),
                  QStringLiteral("INSERT INTO ESPORTA (ID, NOME) VALUES (3, 'a,b;c')")});
        // The fourth value is each field's width: fixed-width output pads ID to 11 and NOME to 12,
        // and the memo is cut to its 10 characters.
        d = risposta(QStringLiteral("SELECT ID, NOME, NOTE, IMPORTO, PEZZI, MOMENTO FROM ESPORTA ORDER BY ID"),
                     {{QStringLiteral("ID"), QStringLiteral("ID"), FieldKind::Integer, 11},
                      {QStringLiteral("NOME"), QStringLiteral("Nome"), FieldKind::String, 12},
                      {QStringLiteral("NOTE"), QStringLiteral("Note"), FieldKind::Memo, 10},
                      {QStringLiteral("IMPORTO"), QStringLiteral("Importo"), FieldKind::Float, 10, true, 0, 1},
                      {QStringLiteral("PEZZI"), QStringLiteral("Pezzi"), FieldKind::Float, 6, true, 0, 2},
                      {QStringLiteral("MOMENTO"), QStringLiteral("Momento"), FieldKind::DateTime, 18}});
        // Every export in a test overwrites this one file.
        file = cartella.filePath(QStringLiteral("ESPORTA.CSV"));
    }

    QByteArray esporta(const OpzioniFileTesto &o)
    {
        output::EsportaFileTesto(d, file, o, nullptr);
        return leggi(file);
    }

    output::DescrizioneRisposta d;
    QTemporaryDir cartella;
    QString file;
};

// CR LF counts as one break and a lone CR or LF as one each, so "\r\r\n\n" (CR, CR LF, LF) gives
// three tags. An empty tag just removes the breaks.
TEST(EliminaACapo, EachLineBreakBecomesOneTag)
{
    const struct
    {
        const char *testo, *tag, *atteso;
    } casi[] = {
        {"a\r\nb\nc\rd", "<br>", "a<br>b<br>c<br>d"},
        {"\r\r\n\n", "|", "|||"},
        {"a\r\nb", "", "ab"},
        {"nessuno", "x", "nessuno"},
    };
    for (const auto &c : casi)
        EXPECT_EQ(output::EliminaACapo(QString::fromUtf8(c.testo), QString::fromUtf8(c.tag)), QString::fromUtf8(c.atteso))
            << c.testo;
}

TEST(EsportaRTFInChiaro, ReadsTheBodyAndSkipsTheHeader)
{
    const struct
    {
        const char *rtf, *testo;
    } casi[] = {
        {R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}}{\colortbl;\red0\green0\blue0;})"
         R"({\*\generator Editor 1.0;}\viewkind4\pard\f0\fs20 Uno\par Due\line Tre\tab Quattro\par})",
         "Uno\r\nDue\r\nTre\tQuattro"},
        {R"({\rtf1{\*\unknowndest nascosto}Caff\'e8 \u8364? 5{\i corsivo}\{\}\\})", "Caffè € 5corsivo{}\\"},
        {R"({\rtf1\uc2 A\u8220\'93\'93B\u8221??C})", "A\u201CB\u201DC"},
        {R"({\rtf1{\info{\title Titolo}{\author Io}}Testo})", "Testo"},
        {R"({\rtf1 {\field{\*\fldinst HYPERLINK "x"}{\fldrslt collegamento}}})", "collegamento"},
        {"testo semplice, l\u00B4apostrofo", "testo semplice, l'apostrofo"},
        {"{\\rtf1 l\u00B4uno}", "l'uno"},
        {"{\\rtf1 troncato \\", "troncato "},
        {"", ""},
    };
    for (const auto &c : casi)
        EXPECT_EQ(output::EsportaRTFInChiaro(QString::fromUtf8(c.rtf)), QString::fromUtf8(c.testo)) << c.rtf;
}

TEST_F(FileTestoTest, PlainFixedWidthTypedAndNoHeader)
{
    OpzioniFileTesto o;
    // In the first row, "Caffè; bar" gets "," and the memo is cut to 10 characters with spaces for
    // its breaks. 1234.5 fills its width of 10 as "  1.234,50", while 1.234.567 stays whole past
    // PEZZI's width of 6. The zeros and NULLs of rows 2 and 3 give empty fields, and the RTF memo
    // is cut raw.
    EXPECT_EQ(esporta(o), linee({"ID;NOME;NOTE;IMPORTO;PEZZI;MOMENTO",
                                 // ";" in a text becomes ","; numbers whole even past their column.
                                 "1;Caffè, bar;uno due tr;  1.234,50;1.234.567;05/03/2024 08:30:15",
                                 "2;Tè;{\\rtf1\\ans;;;",
                                 "3;a,b,c;;;;"}));

    o.Separatore = QLatin1Char('|');
    o.LunghezzaFissa = true;
    // Only the chosen separator is replaced, so with "|" the ";" in "Caffè; bar" stays. The
    // date-time column is as wide as its 19-character text.
    EXPECT_EQ(esporta(o), linee({"ID         |NOME        |NOTE      |IMPORTO   |PEZZI |MOMENTO            ",
                                 "1          |Caffè; bar  |uno due tr|  1.234,50|1.234.567|05/03/2024 08:30:15",
                                 "2          |Tè          |{\\rtf1\\ans|          |      |                   ",
                                 "3          |a,b;c       |          |          |      |                   "}));

    // Typed header; whole memos, RTF read, line breaks as the tag; the memo never holds a ";".
    o = {};
    o.QualificaCampi = true;
    o.MemoEstesi = true;
    o.RTFInChiaro = true;
    o.TagACapo = QStringLiteral("<br>");
    // The header takes each title with a kind prefix, where "A12" carries the string width. The
    // RTF memo is read to plain text, its ";" still becomes "," and its "\par" becomes the tag.
    EXPECT_EQ(esporta(o), linee({"*I_ID;A12_Nome;M_Note;N_Importo;N_Pezzi;TS_Momento",
                                 "1;Caffè, bar;uno<br>due<br>tre<br>quattro;  1.234,50;1.234.567;05/03/2024 08:30:15",
                                 "2;Tè;Prezzo è basso,<br>fine;;;",
                                 "3;a,b,c;;;;"}));

    // No header; the separator "," turns a text's "," into ";".
    o = {};
    o.SaltaIntestazioni = true;
    o.Separatore = QLatin1Char(',');
    o.MemoEstesi = true;
    // Numbers are not cleaned, so "  1.234,50" keeps its comma even though "," is the separator.
    // With no tag, the whole memo keeps its CR LF, LF and CR inside the line.
    EXPECT_EQ(esporta(o), linee({"1,Caffè; bar,uno\r\ndue\ntre\rquattro,  1.234,50,1.234.567,05/03/2024 08:30:15",
                                 "2,Tè,{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Prezzo \\'e8 basso;\\par fine},,,",
                                 "3,a;b;c,,,,"}));
}

TEST_F(FileTestoTest, TheSpreadsheetConverterGetsOneLinePerRecord)
{
    OpzioniFileTesto o;
    // One line per record overrides the chosen separator and fixed width, so the result uses ";"
    // with no padding. The whole memo still has its breaks turned into spaces and its ";" into
    // ",".
    o.UnaRigaPerRecord = true;
    o.Separatore = QLatin1Char('|');
    o.LunghezzaFissa = true;
    o.MemoEstesi = true;
    EXPECT_EQ(esporta(o), linee({"ID;NOME;NOTE;IMPORTO;PEZZI;MOMENTO",
                                 "1;Caffè, bar;uno due tre quattro;  1.234,50;1.234.567;05/03/2024 08:30:15",
                                 "2;Tè;{\\rtf1\\ansi{\\fonttbl{\\f0 Arial,}}\\f0 Prezzo \\'e8 basso,\\par fine};;;",
                                 "3;a,b,c;;;;"}));
}

TEST_F(FileTestoTest, AFailureLeavesTheEarlierFileAsItWas)
{
    {
        QFile prima(file);
        ASSERT_TRUE(prima.open(QIODevice::WriteOnly));
        prima.write("il file di prima");
    }
    // The third row divides by zero.
    d.Sorgente.Sql = QStringList{QStringLiteral("SELECT ID, NOME, NOTE, 1 / (ID - 3), PEZZI, MOMENTO FROM ESPORTA ORDER BY ID")};
    // Rows 1 and 2 are read before ID 3 divides by zero, yet the earlier file is untouched.
    EXPECT_THROW(output::EsportaFileTesto(d, file, {}, nullptr), db::DbError);
    EXPECT_EQ(leggi(file), "il file di prima");
    // Rows that fail while the file is being written.
    int riga = 0;
    output::RigheTesto righe;
    // Five rows are offered; the third throws from Valore, and only column 0 has a value.
    righe.Prossimo = [&riga] { return ++riga <= 5; };
    righe.Valore = [&riga](int c) -> db::Value {
        if (riga == 3)
            throw std::runtime_error("la terza riga");
        return c == 0 ? db::Value(riga) : db::Value();
    };
    EXPECT_THROW(output::ScriviFileTesto(file, d.Campi, {}, righe), std::runtime_error);
    EXPECT_EQ(leggi(file), "il file di prima");
    // Nothing else is left in the folder, so no partial file remains beside the target.
    EXPECT_EQ(QDir(cartella.path()).entryList(QDir::Files), QStringList{QStringLiteral("ESPORTA.CSV")});

    // The good query again, so the next failure can come only from the folder.
    d.Sorgente.Sql = QStringList{QStringLiteral("SELECT ID, NOME, NOTE, IMPORTO, PEZZI, MOMENTO FROM ESPORTA")};

    CartellaSolaLettura chiusa(QStringLiteral("ESPORTA.CSV"));
    ASSERT_TRUE(chiusa.valid()) << chiusa.why().toStdString();
    const QString bloccato = chiusa.percorso() + QStringLiteral("/ESPORTA.CSV");
    try {
        output::EsportaFileTesto(d, bloccato, {}, nullptr);
        ADD_FAILURE() << "written in a folder that refuses writing";
    } catch (const output::ErroreEsportazione &e) {
        // rifiuto judges whether the message reports the refused writing.
        EXPECT_TRUE(chiusa.rifiuto(e.message())) << e.message().toStdString();
    }
    // When the folder held an earlier file, that file must still have its earlier content.
    if (!chiusa.filePrima().isEmpty()) {
        EXPECT_EQ(leggi(chiusa.filePrima()), CartellaSolaLettura::kPrima);
    }
}

} // namespace
} // namespace melvorn::test
