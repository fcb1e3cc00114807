#pragma once

#include "attendance/PresenzeFixture.h"
#include "attendance/ZemDipData.h"
#include "context/DataModuleMelvorn.h"
#include "context/TabXForm.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QComboBox;
class QListWidget;

namespace melvorn::test {

QStringList testi(const QComboBox &combo);
QStringList testi(const QListWidget &lista);
QStringList spuntati(const QListWidget &lista);
// The bytes of a file, or "<missing>".
QByteArray contenuto(const QString &file);

// The fixture's database as the main database of the demo user (users
// database in a host folder of its own), with the attendance settings and
// four employees, by surname: Bianchi Gina (43) and Rossi Mario (42) of
// company 0001234, Neri Luca (45) of 0005555 and Verdi Anna (44) of 0009999,
// suspended. The call context and data module of that user are open.
class FinestrePresenzeTest : public PresenzeTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // TESTO of a TABX row, or "<no row>".
    QString tabx(const QString &nome);

    QTemporaryDir host;
    std::unique_ptr<TTabXForm> tabX;
    std::unique_ptr<TDataModuleMelvorn> dataModule;
    attendance::TZemDipData rossi;
    attendance::TZemDipData bianchi;
};

} // namespace melvorn::test
