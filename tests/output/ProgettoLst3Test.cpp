// The query answer's report projects without a database: whole files
// against the expected bytes, every file read back by the list engine, the
// masks of the cells, and the writing of the file.
#include "dbutil/FileRoutines.h"
#include "output/ProgettoLst3.h"
#include "platform/Win1252.h"
#include "platform/llengine/LlEngine.h"
#include "platform/llengine/LlProject.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace melvorn::test {
namespace {

using db::FieldKind;
using output::CampoRisposta;
using output::CarattereStampa;
using output::DescrizioneRisposta;
using output::OpzioniLstAvanzato;
using output::OrientamentoPagina;

// Reads a reference file from the MELVORN_OUTPUT_DATA folder; a missing one is a non-fatal failure
// and gives empty bytes, so the comparison that follows also fails with its own diff.
QByteArray atteso(const char *nome)
{
    QFile f(QStringLiteral(MELVORN_OUTPUT_DATA "/") + QLatin1String(nome));
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing expected file " << nome;
    return f.readAll();
}

// The first differing line, for a readable failure.
std::string differenza(const QByteArray &a, const QByteArray &b)
{
    const QList<QByteArray> ra = a.split('\n'), rb = b.split('\n');
    for (qsizetype i = 0; i < std::max(ra.size(), rb.size()); ++i) {
        const QByteArray x = i < ra.size() ? ra[i] : "<none>", y = i < rb.size() ? rb[i] : "<none>";
        if (x != y)
            return "line " + std::to_string(i + 1) + ":\n  written:  " + win1252::decode(x).toStdString()
                   + "\n  expected: " + win1252::decode(y).toStdString();
    }
    return {};
}

CampoRisposta campo(const char *nome, FieldKind tipo, int larghezza, int posizione, int codice = 0,
                    bool visibile = true, int decimali = 0)
{
    // The label repeats the name; codice, visibile and decimali default to 0, shown and no
    // decimals.
    CampoRisposta c;
    c.Nome = QLatin1String(nome);
    c.Etichetta = c.Nome;
    c.Tipo = tipo;
    c.Larghezza = larghezza;
    c.Posizione = posizione;
    c.Codice = codice;
    c.Visibile = visibile;
    c.Decimali = decimali;
    return c;
}

CarattereStampa arial10()
{
    CarattereStampa c;
    c.Font = QFont(QStringLiteral("Arial"), 10);
    return c; // colour clWindowText, written as stored
}

CarattereStampa courier()
{
    CarattereStampa c;
    c.Font = QFont(QStringLiteral("Courier New"), 8);
    c.Font.setBold(true);
    c.Font.setItalic(true);
    c.Font.setUnderline(true);
    c.Font.setStrikeOut(true);
    // An explicit colour and every style flag on, unlike arial10(), so the writer's handling of
    // each one shows in the expected file.
    c.Colore = 0x00336699;
    return c;
}

// An answer of every kind: a hidden field between the shown ones, two
// fields moved on screen, floats and BCD with each grouping and number of
// decimals, totals on some, a memo, and the last two past the portrait
// limit (the narrow one after the wide one too).
DescrizioneRisposta ampia()
{
    DescrizioneRisposta d;
    // The list order differs from Posizione: QTA comes before SCONTO but has position 5 against 4.
    // Of the twelve fields the portrait file keeps nine (NOTE hidden, DATA and X past the limit),
    // and the landscape one keeps eleven, all but NOTE.
    d.Campi = {
        campo("CODICE", FieldKind::SmallInt, 6, 0),
        campo("NOTE", FieldKind::String, 20, 1, 0, false),
        campo("IMPORTO", FieldKind::Float, 12, 2, 11),
        campo("PREZZO", FieldKind::Float, 10, 3, 0),
        campo("QTA", FieldKind::Float, 8, 5, 12),
        campo("SCONTO", FieldKind::Bcd, 3, 4, 0, true, 1),
        campo("PESO", FieldKind::Bcd, 2, 6, 10, true, 4),
        campo("CAMBIO", FieldKind::Bcd, 1, 7, 0, true, 8),
        campo("DESCR", FieldKind::Memo, 10, 8),
        campo("NUM", FieldKind::LargeInt, 15, 9, 10),
        campo("DATA", FieldKind::Date, 10, 10),
        campo("X", FieldKind::String, 3, 11),
    };
    return d;
}

// No total anywhere; the first two columns take the portrait page to
// exactly its limit, so the third is left out.
DescrizioneRisposta senzaTotali()
{
    DescrizioneRisposta d;
    d.Campi = {
        campo("NOME", FieldKind::String, 40, 0),
        campo("COGNOME", FieldKind::String, 40, 1),
        campo("ETA", FieldKind::Integer, 11, 2),
        campo("CITTA", FieldKind::String, 3, 3),
    };
    return d;
}

// The one-record view: its own two columns; the answer's codes ask for
// totals, which the view never prints.
DescrizioneRisposta recordSingolo()
{
    // Starts from ampia() so the answer keeps its codes and fields, then gives the one-record view
    // its own two columns in CampiRecord.
    DescrizioneRisposta d = ampia();
    d.RecordSingolo = true;
    d.CampiRecord = {campo("NomeCampo", FieldKind::String, 40, 0), campo("Dato", FieldKind::String, 50, 1)};
    return d;
}

OpzioniLstAvanzato opzioni(OrientamentoPagina orientamento, bool pagine, bool memo, const CarattereStampa &font)
{
    OpzioniLstAvanzato o;
    o.Orientamento = orientamento;
    o.NumeraPagine = pagine;
    o.MemoEstesi = memo;
    o.Font = font;
    return o;
}

// righe is the number of CRLF-terminated lines the written text must hold.
struct Caso
{
    const char *file;
    QByteArray testo;
    int righe;
};

std::vector<Caso> casi()
{
    const auto V = OrientamentoPagina::Verticale;
    const auto O = OrientamentoPagina::Orizzontale;
    // Each line count is a sum over the columns the file keeps (9 and 11 for ampia() portrait and
    // landscape, 2 for the other two), the same cell counts TheEngineReadsEveryFile checks.
    return {
        {"Lst3Standard.lst", output::TestoLstStandard(arial10()), 257},
        {"Lst3StandardCourier.lst", output::TestoLstStandard(courier()), 257},
        // 9 columns of 12 fields in each of three lines, 12 + 12 + 11 frames
        {"Lst3Verticale.lst", output::TestoLstAvanzato(ampia(), opzioni(V, true, false, arial10())), 328 + 3 * 9 + 35},
        {"Lst3OrizzontaleSenzaPagine.lst", output::TestoLstAvanzato(ampia(), opzioni(O, false, true, courier())),
         328 - 22 + 3 * 11 + 35},
        {"Lst3SenzaTotali.lst", output::TestoLstAvanzato(senzaTotali(), opzioni(V, true, false, arial10())),
         328 + 3 * 2 + 12},
        {"Lst3RecordSingolo.lst", output::TestoLstAvanzato(recordSingolo(), opzioni(V, true, false, arial10())),
         328 - 6 + 2 * 2 + 2 * 2},
    };
}

TEST(ProgettoLst3Test, WholeFilesAsExpected)
{
    for (const Caso &c : casi()) {
        const QByteArray previsto = atteso(c.file);
        EXPECT_EQ(c.testo, previsto) << c.file << "\n" << differenza(c.testo, previsto);
        // Requiring both the CRLF count and the LF count to equal righe proves no bare LF occurs;
        // endsWith then requires the last line to be terminated as well.
        EXPECT_EQ(c.testo.count("\r\n"), c.righe) << c.file;
        EXPECT_EQ(c.testo.count('\n'), c.righe) << c.file;
        EXPECT_TRUE(c.testo.endsWith("\r\n")) << c.file;
    }
}

// The engine's own fixtures, which its tests print to PDF word by word, are
// files this writer writes.
TEST(ProgettoLst3Test, TheEnginesFixturesAreWrittenAsTheyStand)
{
    CarattereStampa nero = arial10();
    // Colour 0 instead of the default written by arial10(), since the engine's fixtures store it
    // that way.
    nero.Colore = 0;
    DescrizioneRisposta articoli;
    articoli.Campi = {
        campo("CODICE", FieldKind::Integer, 11, 0),
        campo("DESCRIZIONE", FieldKind::String, 30, 1),
        campo("IMPORTO", FieldKind::Float, 15, 2, 11),
        campo("DATA", FieldKind::Date, 11, 3),
    };
    // Plain Courier New 8, none of the style flags of courier().
    CarattereStampa courier8;
    courier8.Font = QFont(QStringLiteral("Courier New"), 8);
    courier8.Colore = 0;
    const struct
    {
        const char *fixture;
        QByteArray testo;
    } casi[] = {
        {"Standard.lst", output::TestoLstStandard(courier8)},
        {"Avanzato.lst",
         output::TestoLstAvanzato(articoli, opzioni(OrientamentoPagina::Verticale, true, false, nero))},
        {"AvanzatoOrizzontale.lst",
         output::TestoLstAvanzato(articoli, opzioni(OrientamentoPagina::Orizzontale, true, false, nero))},
    };
    for (const auto &c : casi) {
        QFile f(QStringLiteral(MELVORN_LL_DATA "/") + QLatin1String(c.fixture));
        // ASSERT stops the whole test at the first missing engine fixture rather than comparing
        // against empty bytes.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.fixture;
        const QByteArray previsto = f.readAll();
        EXPECT_EQ(c.testo, previsto) << c.fixture << "\n" << differenza(c.testo, previsto);
    }
}

// What the engine reads in each file: the list's lines and cells, the
// header titles over the detail's columns, the text objects.
TEST(ProgettoLst3Test, TheEngineReadsEveryFile)
{
    // attesi[i] is paired with casi()[i] by position, so both lists must keep the same order and
    // count.
    const struct
    {
        const char *file;
        int colonne; // cells of each line of the list
        size_t righeDati;
        size_t testi;
        // Page size in millimetres, width first; the landscape file swaps the two.
        QSizeF pagina;
    } attesi[] = {
        {"Lst3Standard.lst", 1, 1, 0, {210, 296.9}},
        {"Lst3StandardCourier.lst", 1, 1, 0, {210, 296.9}},
        {"Lst3Verticale.lst", 9, 2, 3, {210, 296.3}},
        {"Lst3OrizzontaleSenzaPagine.lst", 11, 2, 2, {296.3, 210}},
        {"Lst3SenzaTotali.lst", 2, 2, 3, {210, 296.3}},
        {"Lst3RecordSingolo.lst", 2, 1, 3, {210, 296.3}},
    };
    const std::vector<Caso> scritti = casi();
    for (size_t i = 0; i < scritti.size(); ++i) {
        const auto &a = attesi[i];
        ll::Symbols campi, variabili;
        ll::ReadError errore;
        // The written bytes are Windows-1252 and are decoded before the engine parses them; campi
        // and variabili collect the symbols the project declares.
        const std::optional<ll::Project> p = ll::readProject(win1252::decode(scritti[i].testo), campi, variabili, &errore);
        ASSERT_TRUE(p) << a.file << ": " << errore.text().toStdString();
        EXPECT_EQ(p->fileVersion, 3) << a.file;
        EXPECT_EQ(p->pageMm, a.pagina) << a.file;
        ASSERT_TRUE(p->list) << a.file;
        ASSERT_EQ(p->list->data.size(), a.righeDati) << a.file;
        for (const ll::LineSpec &l : p->list->data)
            EXPECT_EQ(l.cells.size(), size_t(a.colonne)) << a.file;
        EXPECT_EQ(p->texts.size(), a.testi) << a.file;
        // A file whose list has no header lines skips the header checks.
        if (p->list->header.empty())
            continue;
        ASSERT_EQ(p->list->header[0].cells.size(), size_t(a.colonne)) << a.file;
        const ll::EvalContext ctx{&campi, &variabili, 1, QStringLiteral("1")};
        // Only the portrait file has its titles, widths and masks checked in detail.
        if (QByteArray(a.file) == "Lst3Verticale.lst") {
            QStringList titoli;
            for (const ll::CellSpec &c : p->list->header[0].cells)
                titoli << c.text.text(ctx);
            // Titles come out in Posizione order without the hidden NOTE, e.g. SCONTO (position 4)
            // before QTA (position 5).
            EXPECT_EQ(titoli, (QStringList{"CODICE", "IMPORTO", "PREZZO", "SCONTO", "QTA", "PESO", "CAMBIO",
                                           "DESCR", "NUM"}));
            // A title over its own column: the same widths as the values.
            for (size_t k = 0; k < p->list->header[0].cells.size(); ++k)
                EXPECT_EQ(p->list->header[0].cells[k].width, p->list->data[0].cells[k].width) << k;
            // Worked values: SCONTO has one decimal, so -1234,56 rounds to "-1.234,6";
            // Totale.IMPORTO has two, so 1234567,125 becomes "1.234.567,13", with dots grouping
            // thousands and a comma before the decimals.
            campi.define(QStringLiteral("SCONTO"), QStringLiteral("-1234,56"), ll::LlTypeNumeric);
            campi.define(QStringLiteral("Totale.IMPORTO"), QStringLiteral("1234567,125"), ll::LlTypeNumeric);
            EXPECT_EQ(p->list->data[0].cells[3].text.text(ctx), QStringLiteral("-1.234,6"));
            EXPECT_EQ(p->list->data[1].cells[1].text.text(ctx), QStringLiteral("1.234.567,13"));
            // data[1] is the totals line; its first cell, CODICE, has no total and prints a blank.
            EXPECT_EQ(p->list->data[1].cells[0].text.text(ctx), QStringLiteral(" "));
        }
    }
}

// Each row gives a field's kind, code and decimals, the expression for a detail cell and, unless
// nullptr, the one for a total.
TEST(ProgettoLst3Test, MasksByKindGroupingAndDecimals)
{
    const struct
    {
        // By the table: strings, dates, memos and integers with codes 0 or 10 print the bare name;
        // a Bcd takes its own decimals from 1 to 6, falling back to two for 0 or 7; codes 1 and 2
        // override a Bcd's decimals.
        FieldKind tipo;
        int codice, decimali;
        const char *dettagli, *totali;
    } casi[] = {
        {FieldKind::String, 11, 0, "C", "Totale.C"},
        {FieldKind::Date, 2, 0, "C", "Totale.C"},
        {FieldKind::Memo, 0, 0, "C", "Totale.C"},
        {FieldKind::SmallInt, 0, 0, "C", "Totale.C"},
        {FieldKind::Integer, 10, 0, "C", "Totale.C"},
        {FieldKind::LargeInt, 0, 0, "C", "Totale.C"},
        {FieldKind::Integer, 1, 0, "Fstr$(C,\"---,---,---,--&.##\",1)", "Fstr$(Totale.C,\"---,---,---,--&.##\",1)"},
        {FieldKind::LargeInt, 12, 0, "Fstr$(C,\"---,---,---,---\",1)", "Fstr$(Totale.C,\"---,---,---,---\",1)"},
        {FieldKind::Float, 0, 0, "Fstr$(C,\"---,---,---,--&.######\",1)", nullptr},
        {FieldKind::Float, 10011, 0, "Fstr$(C,\"---,---,---,--&.##\",1)", nullptr},
        {FieldKind::Float, 2, 0, "Fstr$(C,\"---,---,---,---\",1)", nullptr},
        {FieldKind::Bcd, 0, 0, "Fstr$(C,\"---,---,---,--&.##\",1)", nullptr},
        {FieldKind::Bcd, 0, 1, "Fstr$(C,\"---,---,---,--&.#\",1)", nullptr},
        {FieldKind::Bcd, 0, 2, "Fstr$(C,\"---,---,---,--&.##\",1)", nullptr},
        {FieldKind::Bcd, 0, 3, "Fstr$(C,\"---,---,---,--&.###\",1)", nullptr},
        {FieldKind::Bcd, 10, 4, "Fstr$(C,\"---,---,---,--&.####\",1)", "Fstr$(Totale.C,\"---,---,---,--&.####\",1)"},
        {FieldKind::Bcd, 0, 5, "Fstr$(C,\"---,---,---,--&.#####\",1)", nullptr},
        {FieldKind::Bcd, 0, 6, "Fstr$(C,\"---,---,---,--&.######\",1)", nullptr},
        {FieldKind::Bcd, 0, 7, "Fstr$(C,\"---,---,---,--&.##\",1)", nullptr},
        {FieldKind::Bcd, 1, 4, "Fstr$(C,\"---,---,---,--&.##\",1)", nullptr},
        {FieldKind::Bcd, 2, 8, "Fstr$(C,\"---,---,---,---\",1)", nullptr},
    };
    for (const auto &c : casi) {
        // Every field is named C, so the expected expressions read C for details and Totale.C for
        // totals.
        const CampoRisposta f = campo("C", c.tipo, 10, 0, c.codice, true, c.decimali);
        EXPECT_EQ(output::FormattazioneCampoLst(f, QStringLiteral("DETTAGLI")), QLatin1String(c.dettagli))
            << db::fieldKindName(c.tipo).toStdString() << " " << c.codice << " " << c.decimali;
        if (c.totali) {
            EXPECT_EQ(output::FormattazioneCampoLst(f, QStringLiteral("TOTALI")), QLatin1String(c.totali));
        }
    }
    // The example of a float total with two decimals.
    EXPECT_EQ(output::FormattazioneCampoLst(campo("IMPORTO", FieldKind::Float, 10, 0, 11), QStringLiteral("TOTALI")),
              QStringLiteral("Fstr$(Totale.IMPORTO,\"---,---,---,--&.##\",1)"));
}

TEST(ProgettoLst3Test, TheFileIsReplacedWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const QByteArray testo = output::TestoLstStandard(arial10());

    // The missing folder is created (one level), found whatever its case.
    const QString file = dir.filePath(QStringLiteral("Report/KVTTemp.Lst"));
    output::ScriviFileLst(file, testo);
    QFile letto(file);
    ASSERT_TRUE(letto.open(QIODevice::ReadOnly));
    EXPECT_EQ(letto.readAll(), testo);
    letto.close();
    // The same path in another case hits the existing Report/KVTTemp.Lst, replacing it rather than
    // adding a second folder or file.
    output::ScriviFileLst(dir.filePath(QStringLiteral("report/kvttemp.lst")), "nuovo\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Report"});
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("Report"))).entryList(QDir::Files), QStringList{"KVTTemp.Lst"});
    ASSERT_TRUE(letto.open(QIODevice::ReadOnly));
    EXPECT_EQ(letto.readAll(), QByteArray("nuovo\r\n"));
    letto.close();

    // Two missing levels: nothing is created.
    const QString profondo = dir.filePath(QStringLiteral("A/B/KVTTemp.lst"));
    EXPECT_THROW(output::ScriviFileLst(profondo, testo), dbutil::FileError);
    // The failure leaves no trace: even the first missing level A is not created.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("A"))));

    // A write that fails half-way (the file size limit of the process): the
    // previous file stays as it was, and no temporary file is left.
    {
        struct rlimit prima;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &prima), 0);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // process.
        const auto segnale = signal(SIGXFSZ, SIG_IGN);
        struct rlimit piccolo = prima;
        // A 1000-byte file size limit, which the standard text must exceed for the write to fail
        // part-way.
        piccolo.rlim_cur = 1000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &piccolo), 0);
        bool errore = false;
        QString messaggio;
        try {
            output::ScriviFileLst(file, testo);
        } catch (const dbutil::FileError &e) {
            errore = true;
            messaggio = e.message();
        }
        // The limit and the signal handler are restored before any EXPECT, so the rest of the test
        // and process write normally.
        setrlimit(RLIMIT_FSIZE, &prima);
        signal(SIGXFSZ, segnale);
        EXPECT_TRUE(errore);
        EXPECT_TRUE(messaggio.startsWith(QStringLiteral("Impossibile scrivere il file "))) << messaggio.toStdString();
    }
    // letto still names the original path, which must hold the text written before the failed
    // attempt.
    ASSERT_TRUE(letto.open(QIODevice::ReadOnly));
    EXPECT_EQ(letto.readAll(), QByteArray("nuovo\r\n"));
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("Report"))).entryList(QDir::Files), QStringList{"KVTTemp.Lst"});
}

} // namespace
} // namespace melvorn::test
