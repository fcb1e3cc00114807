#include "host/DemoData.h"
#include "host/DemoFeatures.h"

#include "dbutil/Database.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "platform/Win1252.h"
#include "platform/ScritturaFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>
#include <vector>

namespace melvorn::demo {

namespace {

// TABX.TESTO is a Varchar(128).
constexpr qsizetype kLunghezzaTesto = 128;

} // namespace

void prepareDemoQr(const DemoEnvironment &env)
{
    const QString cartella = env.hostDir + QStringLiteral("/qrcode");
    QDir().mkpath(cartella);

    // The demo's main database is left alone once it has been prepared:
    // its settings are written with the layout, the first time.
    const QString layout = env.hostDir + QStringLiteral("/bin/Report/ZEMGENQR.LBL");
    if (QFileInfo::exists(layout))
        return;
    QDir().mkpath(QFileInfo(layout).path());
    file::scriviIntero(layout, file::leggiIntero(QStringLiteral(MELVORN_ZEMGENQR_LBL)));

    db::Database database;
    database.attach(env.mainDatabase, QStringLiteral("SYSDBA"), QStringLiteral("quartzfen"));
    db::Transaction tr(database);
    db::TransactionGuard guard(tr);
    db::Statement presente(tr, QStringLiteral("SELECT COUNT(*) FROM TABX WHERE NOME STARTING WITH 'ZemGenQr_'"));
    presente.execute();
    presente.fetch();
    if (presente.field(0).asInt64() > 0)
        return;
    presente.close();
    db::Statement tabx(tr, QStringLiteral(
        "INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), :NOME, :TESTO)"));
    std::vector<std::pair<QString, QString>> impostazioni = {
        {QStringLiteral("ZemGenQr_NumeroInizio"), QStringLiteral("1")},
        {QStringLiteral("ZemGenQr_NumeroFine"), QStringLiteral("12")},
        {QStringLiteral("ZemGenQr_Formattazione"), QStringLiteral("2")},
        {QStringLiteral("ZemGenQr_Prefisso"), QStringLiteral("A")},
        {QStringLiteral("ZemGenQr_Scala"), QStringLiteral("10")},
    };
    // A folder longer than the setting's column, or one the database cannot
    // hold, is left for the user to choose.
    if (cartella.size() <= kLunghezzaTesto && win1252::unencodable(cartella).isEmpty())
        impostazioni.emplace_back(QStringLiteral("ZemGenQr_Cartella"), cartella);
    for (const auto &[nome, testo] : impostazioni) {
        tabx.param(QStringLiteral("NOME")) = nome;
        tabx.param(QStringLiteral("TESTO")) = testo;
        tabx.execute();
    }
    guard.commit();
}

} // namespace melvorn::demo
