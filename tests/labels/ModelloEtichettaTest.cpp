/*
 * Tests the label template helpers: reading a template file into lines, joining lines back into
 * text, and filling placeholders from name/value pairs.
 */
#include "labels/ModelloEtichetta.h"

#include "labels/LabelsFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace melvorn::test {
namespace {

using labels::CaricaRigheModello;
using labels::RiempiModello;
using labels::Segnaposto;
using labels::TestoModello;

// CR LF, LF and CR each end a line; a final terminator adds no empty line, an empty file gives no
// lines, and 0x80 and 0x9F read as € and Ÿ, as Windows-1252 maps them.
TEST(ModelloEtichetta, LinesAreWindows1252EndedByCrLfLfOrCr)
{
    const struct
    {
        QByteArray file;
        QStringList righe;
    } casi[] = {
        {"^XA\r\n^FDuno\n^FDdue\r^XZ", {"^XA", "^FDuno", "^FDdue", "^XZ"}},
        {"una riga\r\n", {"una riga"}},
        {"", {}},
        {"\r\n", {""}},
        {"a\n\n", {"a", ""}},
        {"a\r\rb", {"a", "", "b"}},
        {"\n\r", {"", ""}},
        {"Perch\xE8 5\x80 \x9F", {QStringLiteral("Perchè 5€ Ÿ")}},
    };
    // One file serves every case, truncated each time.
    QTemporaryDir dir;
    for (const auto &c : casi) {
        SCOPED_TRACE(c.file.toHex(' ').toStdString());
        QFile f(dir.filePath(QStringLiteral("m.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.file);
        f.close();
        EXPECT_EQ(CaricaRigheModello(f.fileName()), c.righe);
    }
    // Every line, the last included, gets CR LF; no lines give an empty string.
    EXPECT_EQ(TestoModello({"^XA", "", "^XZ"}), QStringLiteral("^XA\r\n\r\n^XZ\r\n"));
    EXPECT_EQ(TestoModello({}), QString());
}

// A value goes in as it stands, once: neither it nor what it makes with the
// text beside it is ever read as a placeholder.
TEST(ModelloEtichetta, FilledInOnePassFromLeftToRight)
{
    // COD beside CODICE checks that names match whole; DATO1's value looks like a placeholder, and
    // DATO3's is a lone "<".
    const std::vector<Segnaposto> valori{
        {"ID", "7"}, {"COD", "A"}, {"CODICE", "B-12"}, {"DATO1", "<DATO2>"}, {"DATO2", "due"}, {"DATO3", "<"}, {"VUOTO", ""},
    };
    // Example: in "<DATO3>ID>" the value "<" joins the following "ID>" into "<ID>", which stays as
    // it is because the scan has already passed it. Lower-case or unknown names, "<>", spaces and
    // unclosed brackets stay literal.
    const struct
    {
        const char *modello;
        const char *atteso;
    } casi[] = {
        {"^FD<ID>^FS", "^FD7^FS"},
        {"<COD>|<CODICE>|<COD>", "A|B-12|A"},
        {"<DATO1>/<DATO2>", "<DATO2>/due"},
        {"<<COD>>", "<A>"},
        {"<DATO3>ID>", "<ID>"},
        {"<DATO3>DATO3><ID>", "<DATO3>7"},
        {"[<VUOTO>]", "[]"},
        {"<dato2> <DATO7> <Cod> <>", "<dato2> <DATO7> <Cod> <>"},
        {"<ID", "<ID"},
        {"< ID>", "< ID>"},
        {"ID>", "ID>"},
        {"", ""},
        {"<<<ID>>>", "<<7>>"},
    };
    // The model text is printed with any failure, naming the case.
    for (const auto &c : casi)
        EXPECT_EQ(RiempiModello(QString::fromUtf8(c.modello), valori), QString::fromUtf8(c.atteso)) << c.modello;
}

} // namespace
} // namespace melvorn::test
