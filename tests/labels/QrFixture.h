#pragma once

#include "LabelsFixture.h"

#include "context/DataModuleMelvorn.h"
#include "context/TabXForm.h"
#include "platform/MessageRecorder.h"
#include "support/TempDatabase.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace melvorn::test {

// The test's database as the main database of the demo user, with TABX;
// the users database in a host folder of its own, whose "Directory bin"
// is <host>/bin unless a test opens the context on another; a folder for
// the images. The call context and data module of that user are open.
class QrTest : public DatabaseTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the users database again with this bin folder and reopens the context.
    void apriContesto(const QString &binDir);
    // ZEMGENQR.LBL, as the project ships it, into <bin>/<relativo>.
    void copiaLayout(const QString &relativo = QStringLiteral("Report/ZEMGENQR.LBL"));
    // TESTO of a TABX row, or "<no row>".
    QString tabx(const QString &nome);
    QStringList righe(const QString &sql);
    // The files of the images folder, by name.
    QStringList immagini() const;

    QTemporaryDir host;
    QTemporaryDir cartella;
    QString bin;
    std::unique_ptr<TTabXForm> tabX;
    std::unique_ptr<TDataModuleMelvorn> dataModule;
    messages::ScopedMessageRecorder recorder;
};

} // namespace melvorn::test
