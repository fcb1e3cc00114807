/*
 * Checks how TTabXHelper turns stored setting texts into minutes, and how its getters and setters
 * round-trip the TABX settings. The first two tests call the static MinutiDaTesto directly. The
 * fixture builds a temporary database with the external and grid tables, points MELVORN_HOST_DIR
 * at a temporary folder, creates a TTabXForm and attaches it to that database. Rows written with
 * store are read back through the helper's getters, and the last test checks that
 * TPresenzeImportComponent takes each value from its own key.
 */
#include "attendance/TabXHelper.h"

#include "attendance/PresenzeImportComponent.h"
#include "dbutil/Transaction.h"

#include "context/TabXForm.h"
#include "grid/KVTGrid.h"
#include "platform/MessageRecorder.h"
#include "schema/ExternalTables.h"
#include "support/TempDatabase.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace melvorn::attendance;

// How the stored step and tolerance texts read. Reading and writing TABX
// itself is tested with the call context.
TEST(TabXHelper, StoredMinutes)
{
    struct Caso
    {
        const char *testo;
        // The text is trimmed and may carry a plus sign or leading zeros. Anything else that is
        // not a plain decimal in 0..65535 yields the default passed in, so "65536" and "-1" give
        // 15 rather than wrapping around.
        quint16 minuti; // with a default of 15
    } casi[] = {
        {"30", 30},     {"0", 0},       {"007", 7},      {" 20 ", 20},   {"65535", 65535}, {"+5", 5},
        {"", 15},       {"abc", 15},    {"65536", 15},   {"-1", 15},     {"1.5", 15},      {"1,5", 15},
        {"0x10", 15},   {"10 min", 15}, {"99999999999999999999", 15},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.testo);
        EXPECT_EQ(TTabXHelper::MinutiDaTesto(QString::fromUtf8(c.testo), 15), c.minuti);
    }
}

TEST(TabXHelper, DefaultsOfMissingOrBadSettings)
{
    // A null text, non-digits and out-of-range numbers all give the constant passed in: 15 for the
    // step and 7 for the tolerance.
    EXPECT_EQ(TTabXHelper::MinutiDaTesto(QString(), TTabXHelper::DefaultMinutiStep), 15);
    EXPECT_EQ(TTabXHelper::MinutiDaTesto(QStringLiteral("abc"), TTabXHelper::DefaultMinutiStep), 15);
    EXPECT_EQ(TTabXHelper::MinutiDaTesto(QStringLiteral("-7"), TTabXHelper::DefaultMinutiTolleranza), 7);
    EXPECT_EQ(TTabXHelper::MinutiDaTesto(QStringLiteral("70000"), TTabXHelper::DefaultMinutiTolleranza), 7);
}

// --- Through a real TABX --------------------------------------------------

namespace {

class TabXHelperDb : public melvorn::test::DatabaseTest
{
protected:
    void SetUp() override
    {
        // Set before the TTabXForm is built, because its constructor places the users database in
        // the host folder.
        qputenv("MELVORN_HOST_DIR", QFile::encodeName(host.path()));
        tmp.exec(melvorn::schema::externalTablesStatements());
        melvorn::TKVTGrid::CreaTabelle(tmp.db());
        tabX = std::make_unique<melvorn::TTabXForm>(); // makes the users database in the host folder
        tabX->IBDatabase1.attach(tmp.path(), melvorn::test::kUser, melvorn::test::kPassword);
    }
    // Unset so the path of the folder, which QTemporaryDir removes, does not carry over into later
    // tests.
    void TearDown() override { qunsetenv("MELVORN_HOST_DIR"); }
    // Inserts one TABX row with a fresh CODICE from the generator. The name and text go straight
    // into the SQL literal, so values passed here must contain no quotes.
    void store(const char *nome, const char *testo)
    {
        tmp.exec(QStringLiteral("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), '%1', '%2')")
                     .arg(QString::fromLatin1(nome), QString::fromLatin1(testo)));
    }

    // Declared before tabX so the folder outlives the form: members are destroyed in reverse
    // order, tabX first.
    QTemporaryDir host;
    melvorn::messages::ScopedMessageRecorder recorder;
    std::unique_ptr<melvorn::TTabXForm> tabX;
};

TEST_F(TabXHelperDb, MinutesFallBackToTheirDefaults)
{
    EXPECT_EQ(TTabXHelper::ValoreMinutiStep(*tabX), 15); // missing key
    EXPECT_EQ(TTabXHelper::ValoreMinutiTolleranza(*tabX), 7);
    // Unparsable and overflowing texts stored under the keys behave like a missing key.
    store("MelvornMinutiStep", "abc");
    store("MelvornMinutiTolleranza", "65536");
    EXPECT_EQ(TTabXHelper::ValoreMinutiStep(*tabX), 15);
    EXPECT_EQ(TTabXHelper::ValoreMinutiTolleranza(*tabX), 7);
}

TEST_F(TabXHelperDb, SettingsAreStoredAndReadBack)
{
    EXPECT_TRUE(TTabXHelper::SettaMinutiStep(*tabX, 30));
    EXPECT_TRUE(TTabXHelper::SettaMinutiTolleranza(*tabX, 0));
    EXPECT_TRUE(TTabXHelper::SettaCodGiustStraordinari(*tabX, QStringLiteral("STR")));
    EXPECT_TRUE(TTabXHelper::SettaCodGiustFestivitaGoduta(*tabX, QStringLiteral("FEG")));
    EXPECT_TRUE(TTabXHelper::SettaCodGiustFestivitaNonGoduta(*tabX, QStringLiteral("FNG")));
    EXPECT_TRUE(TTabXHelper::SettaCodGiustRitardo(*tabX, QStringLiteral("RIT")));
    EXPECT_TRUE(TTabXHelper::SettaCodGiustAssenza(*tabX, QStringLiteral("ASS")));
    // The reads below expect 10, so the second write to a key wins over the first.
    EXPECT_TRUE(TTabXHelper::SettaMinutiStep(*tabX, 10)); // the same key again

    melvorn::TTabXForm altro; // another user's call reads what was committed
    altro.IBDatabase1.attach(tmp.path(), melvorn::test::kUser, melvorn::test::kPassword);
    EXPECT_EQ(TTabXHelper::ValoreMinutiStep(altro), 10);
    EXPECT_EQ(TTabXHelper::ValoreMinutiTolleranza(altro), 0);
    EXPECT_EQ(TTabXHelper::ValoreCodGiustStraordinari(altro), QStringLiteral("STR"));
    EXPECT_EQ(TTabXHelper::ValoreCodGiustFestivitaGoduta(altro), QStringLiteral("FEG"));
    EXPECT_EQ(TTabXHelper::ValoreCodGiustFestivitaNonGoduta(altro), QStringLiteral("FNG"));
    EXPECT_EQ(TTabXHelper::ValoreCodGiustRitardo(altro), QStringLiteral("RIT"));
    EXPECT_EQ(TTabXHelper::ValoreCodGiustAssenza(altro), QStringLiteral("ASS"));
    // The writing form sees its own committed value as well.
    EXPECT_EQ(TTabXHelper::ValoreCodGiustAssenza(*tabX), QStringLiteral("ASS"));
}

TEST_F(TabXHelperDb, TheImportTakesEachSettingFromItsOwnKey)
{
    // Every key gets a different value, so a getter reading the wrong key shows up as a mismatch.
    const std::pair<const char *, const char *> impostazioni[] = {
        {"MelvornMinutiStep", "20"},         {"MelvornMinutiTolleranza", "9"},
        {"MelvornCodGiustStraordinari", "S"}, {"MelvornCodGiustFestivitaGoduta", "FG"},
        {"MelvornCodGiustFestivitaNonGoduta", "FNG"}, {"MelvornCodGiustRitardo", "R"},
        {"MelvornCodGiustAssenza", "AS"},
    };
    for (const auto &[nome, testo] : impostazioni)
        store(nome, testo);
    // The import component works inside a transaction on the database the form is attached to,
    // while CaricaImpostazioni reads the settings through the form.
    melvorn::db::Transaction tr(tabX->IBDatabase1);
    TPresenzeImportComponent import(tr);
    import.CaricaImpostazioni(*tabX);
    EXPECT_EQ(import.ParamsTurni().MinutiStep, 20);
    EXPECT_EQ(import.ParamsTurni().MinutiTolleranza, 9);
    const TPresenzeGiustificativiParams &c = import.Giustificativi();
    // Comparing the five codes as one list reports all of them in a single failure message.
    EXPECT_EQ(QStringList({c.Straordinari, c.FestivitaGoduta, c.FestivitaNonGoduta, c.Ritardo, c.Assenza}),
              QStringList({"S", "FG", "FNG", "R", "AS"}));
}

} // namespace
