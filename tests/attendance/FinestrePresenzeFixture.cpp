/*
 * Holds the attendance window fixture: helpers that read combo and list items and file contents,
 * plus set-up and tear-down built on the base fixture's database. SetUp points MELVORN_HOST_DIR at
 * a temporary folder, stores the attendance settings in TABX and adds four employees. It then
 * creates the users database under that folder and opens the call context and data module.
 * TearDown releases them in reverse order and clears the variable.
 */
#include "attendance/FinestrePresenzeFixture.h"

#include "context/DataModuleMelvorn.h"
#include "context/TabXForm.h"
#include "grid/KVTGrid.h"
#include "host/DemoData.h"

#include <QComboBox>
#include <QFile>
#include <QListWidget>

namespace melvorn::test {

QStringList testi(const QComboBox &combo)
{
    QStringList t;
    for (int i = 0; i < combo.count(); ++i)
        t << combo.itemText(i);
    return t;
}

QStringList testi(const QListWidget &lista)
{
    QStringList t;
    for (int i = 0; i < lista.count(); ++i)
        t << lista.item(i)->text();
    return t;
}

QStringList spuntati(const QListWidget &lista)
{
    QStringList t;
    for (int i = 0; i < lista.count(); ++i)
        if (lista.item(i)->checkState() == Qt::Checked)
            t << lista.item(i)->text();
    return t;
}

QByteArray contenuto(const QString &file)
{
    QFile f(file);
    // A file that cannot be opened yields the marker text, so a test can compare it like any other
    // content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void FinestrePresenzeTest::SetUp()
{
    PresenzeTest::SetUp();
    qputenv("MELVORN_HOST_DIR", QFile::encodeName(host.path()));
    TKVTGrid::CreaTabelle(db());
    QStringList impostazioni;
    // Each setting becomes one TABX insert whose CODICE comes from CODICETABXCOUNTER, with the
    // name and value placed between the quotes by arg.
    for (const auto &[nome, testo] : {std::pair{"MelvornMinutiStep", "15"}, {"MelvornMinutiTolleranza", "7"},
                                      {"MelvornCodGiustStraordinari", "STR"}, {"MelvornCodGiustRitardo", "RIT"},
                                      {"MelvornCodGiustAssenza", "ASS"}, {"MelvornCodGiustFestivitaGoduta", "FEG"},
                                      {"MelvornCodGiustFestivitaNonGoduta", "FNG"}})
        impostazioni << QStringLiteral("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1),"
                                       " '%1', '%2')")
                            .arg(QLatin1String(nome), QLatin1String(testo));
    tmp.exec(impostazioni);

    // The same Dipendente b is reused for the next three employees, so any field not reassigned
    // carries over from the one before.
    rossi = dipendente({});
    Dipendente b;
    b.id = 2;
    b.matricola = 43;
    b.nomeUtente = QStringLiteral("gbianchi");
    b.cognome = QStringLiteral("Bianchi");
    b.nome = QStringLiteral("Gina");
    bianchi = dipendente(b);
    b.id = 3;
    b.matricola = 44;
    b.nomeUtente = QStringLiteral("averdi");
    b.cognome = QStringLiteral("Verdi");
    b.nome = QStringLiteral("Anna");
    b.ditta = QStringLiteral("0009999");
    dipendente(b);
    b.id = 4;
    b.matricola = 45;
    b.nomeUtente = QStringLiteral("lneri");
    b.cognome = QStringLiteral("Neri");
    b.nome = QStringLiteral("Luca");
    b.ditta = QStringLiteral("0005555");
    dipendente(b);
    // Employee 3 gets its suspended status only after it has been inserted.
    tmp.exec(QStringLiteral("UPDATE ZEMDIP SET STATUS='sospeso' WHERE ID=3"));

    demo::createUsersDatabase(host.path() + QStringLiteral("/user/user.fdb"), tmp.path(),
                              host.path() + QStringLiteral("/bin"), host.path() + QStringLiteral("/tmp"));
    tabX = std::make_unique<TTabXForm>();
    tabX->SetUserPerNum(demo::kDemoUser);
    dataModule = std::make_unique<TDataModuleMelvorn>(nullptr, *tabX);
    // An ASSERT in SetUp ends the test when the data module did not connect to the main database.
    ASSERT_TRUE(tabX->IBDatabase1.isConnected());
}

void FinestrePresenzeTest::TearDown()
{
    // The data module goes before the context it was built on.
    dataModule.reset();
    tabX.reset();
    qunsetenv("MELVORN_HOST_DIR");
}

QString FinestrePresenzeTest::tabx(const QString &nome)
{
    const QStringList r = righe(QStringLiteral("SELECT TESTO FROM TABX WHERE NOME='%1'").arg(nome));
    // Several rows with the same name are joined with '/', so a duplicate shows up in a
    // comparison.
    return r.isEmpty() ? QStringLiteral("<no row>") : r.join(QLatin1Char('/'));
}

} // namespace melvorn::test
