// The opening sequence inside the process: what the library does around a
// feature window, seen from within (formats, failures of a window).

#include "EntryHelpers.h"
#include "context/DataModuleMelvorn.h"
#include "context/TabXForm.h"
#include "context/Apertura.h"
#include "context/FinestraFunzione.h"
#include "platform/Format.h"
#include "platform/FormatSettings.h"
#include "platform/MessageRecorder.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace melvorn;
using melvorn::messages::Kind;
using melvorn::messages::RecordedMessage;

namespace {

class OpeningSequence : public ::testing::Test
{
protected:
    // Members are built in declaration order before this body runs, so smallDemo gets the
    // directory from host directly; the environment variable is set only afterwards, still before
    // each test body.
    OpeningSequence() { qputenv("MELVORN_HOST_DIR", QFile::encodeName(host.path())); }
    // Closing every top-level window and flushing deferred deletes destroys whatever the entry
    // point opened before the members go away in reverse order (recorder, env, then host with its
    // directory).
    ~OpeningSequence() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qunsetenv("MELVORN_HOST_DIR");
    }

    QTemporaryDir host;
    demo::DemoEnvironment env = test::smallDemo(host.path());
    messages::ScopedMessageRecorder recorder;
};

// Factory handed to EseguiEntryPoint: a window over the data module it is given, with nothing else
// in it.
TFinestraFunzione *finestraVuota(TDataModuleMelvorn &dm) { return new TFinestraFunzione(dm); }

TEST_F(OpeningSequence, EveryCallSetsTheLibraryFormats)
{
    // Formats are set to other values first, so the checks below pass only if the call itself sets
    // the library's formats again.
    format::settings().decimalSeparator = QLatin1Char('.');
    format::settings().thousandSeparator = QLatin1Char(',');
    format::settings().shortDateFormat = QStringLiteral("yyyy-MM-dd");
    EXPECT_EQ(EseguiEntryPoint(demo::kDemoUser, 1, &finestraVuota), 0);
    // With "#,##0.0", 1234.5 comes out as "1.234,5": a dot between the thousands and a comma
    // before the decimal.
    EXPECT_EQ(format::formatFloat(QStringLiteral("#,##0.0"), 1234.5), QStringLiteral("1.234,5"));
    EXPECT_EQ(format::dateToText(QDate(2024, 3, 5)), QStringLiteral("05/03/2024"));
    EXPECT_EQ(format::timeToText(QTime(8, 5, 9)), QStringLiteral("08:05:09"));
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(OpeningSequence, WindowOwnsWhatTheEntryPointBuilt)
{
    EXPECT_EQ(EseguiEntryPoint(demo::kDemoUser, 1, &finestraVuota), 0);
    TFinestraFunzione *aperta = nullptr;
    // The last TFinestraFunzione found among the top-level widgets is taken as the one the entry
    // point opened.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TFinestraFunzione *>(w))
            aperta = f;
    ASSERT_NE(aperta, nullptr);
    EXPECT_TRUE(aperta->ApertaDaEntryPoint());
    EXPECT_TRUE(aperta->TabX().IBDatabase1.isConnected());
    EXPECT_EQ(aperta->TabX().Ditta, demo::kDemoCompany);
    // The data module and the window hand back the same TabX object, not two copies.
    EXPECT_EQ(&aperta->DataModule().TabX(), &aperta->TabX());

    // The QPointer turns null once the window is deleted, which only happens when the deferred
    // deletes are flushed after close.
    QPointer<TFinestraFunzione> guardia(aperta);
    aperta->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guardia.isNull());
    // No attachments left on either database after the window is gone.
    EXPECT_EQ(test::attachments(env.mainDatabase), 0);
    EXPECT_EQ(test::attachments(env.usersDatabase), 0);
}

TEST_F(OpeningSequence, WindowThatFailsToBuildLeavesNothingBehind)
{
    // The factory throws; the entry point still returns 0, shows the exception text after the CRLF
    // of its own message, and leaves no log row in NELPOLOGFUNZ.
    auto rotta = [](TDataModuleMelvorn &) -> TFinestraFunzione * { throw std::runtime_error("griglia non disponibile"); };
    EXPECT_EQ(EseguiEntryPoint(demo::kDemoUser, 1, rotta), 0);
    EXPECT_EQ(recorder.messages(),
              (std::vector<messages::RecordedMessage>{
                  {Kind::Error, QStringLiteral("Errore"),
                   QStringLiteral("Impossibile aprire la finestra:\r\ngriglia non disponibile")}}));
    EXPECT_EQ(test::attachments(env.mainDatabase), 0);
    EXPECT_EQ(test::attachments(env.usersDatabase), 0);
    EXPECT_EQ(test::one(env.usersDatabase, QStringLiteral("SELECT COUNT(*) FROM NELPOLOGFUNZ")), QStringLiteral("0"));
}

} // namespace
