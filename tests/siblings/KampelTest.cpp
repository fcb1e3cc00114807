/*
 * Drives the search window of the installed libKampel.so through grid::AvviaRicerca and checks
 * what it shows and returns. SetUp fills a main database with vehicles, employees and one
 * justification code. It creates a users database in a temporary host folder whose demo user
 * points at that database, then installs the library. Each test builds a TKVTRicerca with ricerca,
 * arms a Modale that acts on the first modal window, and then calls AvviaRicerca. The window's
 * parts are found by object names (Griglia, Filtro plus the field, the button names), so those
 * names are part of what is tested.
 */
#include "dbutil/Database.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "grid/KVTRicerca.h"
#include "grid/Ricerche.h"
#include "host/DemoData.h"
#include "platform/MessageRecorder.h"
#include "schema/ExternalTables.h"
#include "support/SiblingStandIn.h"
#include "support/TempDatabase.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using namespace melvorn;

namespace {

// Acts once on the first modal window that opens: the search window of the
// library, or one of its message boxes. The action must close it.
class Modale
{
public:
    // Polls every 10 ms for a modal widget. The timer stops before the action runs, so the action
    // runs at most once, even if it opens another dialog.
    explicit Modale(std::function<void(QWidget &)> azione)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, azione] {
            // A modal window runs its own event loop, in which this timer keeps firing. That is
            // why polling reaches a window opened inside AvviaRicerca.
            if (QWidget *finestra = QApplication::activeModalWidget()) {
                m_timer.stop();
                m_aperta = true;
                azione(*finestra);
            }
        });
        m_timer.start();
    }
    // Tests check this to prove a window was really shown, not just that AvviaRicerca returned.
    bool aperta() const { return m_aperta; }

private:
    QTimer m_timer;
    bool m_aperta = false;
};

// The rows the search window shows, cells joined by '|'.
QStringList righe(QWidget &finestra)
{
    QStringList out;
    auto *griglia = finestra.findChild<QTableWidget *>(QStringLiteral("Griglia"));
    // A missing grid yields one marker row, so the comparison fails with a readable value.
    if (!griglia)
        return {QStringLiteral("<no grid>")};
    for (int r = 0; r < griglia->rowCount(); ++r) {
        QStringList celle;
        for (int c = 0; c < griglia->columnCount(); ++c)
            celle << griglia->item(r, c)->text();
        out << celle.join(QLatin1Char('|'));
    }
    return out;
}

void filtra(QWidget &finestra, const char *campo, const QString &testo)
{
    // Filter boxes are named Filtro followed by the field name, for example FiltroDESCRIZIONE.
    auto *filtro = finestra.findChild<QLineEdit *>(QStringLiteral("Filtro") + QLatin1String(campo));
    // A fatal assertion in a void helper only returns from the helper; the modal action goes on.
    ASSERT_NE(filtro, nullptr) << campo;
    filtro->setText(testo);
}

void premi(QWidget &finestra, const char *pulsante)
{
    auto *p = finestra.findChild<QPushButton *>(QString::fromLatin1(pulsante));
    ASSERT_NE(p, nullptr) << pulsante;
    p->click();
}

// A host folder with the users database and our libKampel.so, and a main
// database that the demo user's "Archivio" names.
class KampelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Points the host folder at the temporary directory where the users database and the
        // library are placed. TearDown clears it.
        qputenv("MELVORN_HOST_DIR", QFile::encodeName(host.path()));
        archivio.exec(schema::externalTablesStatements());
        archivio.exec({
            QStringLiteral("INSERT INTO RET_VEICOLI (CODICE, DESCRIZIONE) VALUES ('GH012IJ', 'Furgone dell''officina')"),
            QStringLiteral("INSERT INTO RET_VEICOLI (CODICE, DESCRIZIONE) VALUES ('AB123CD', 'Fiat Ducato 2.3')"),
            QStringLiteral("INSERT INTO RET_VEICOLI (CODICE, DESCRIZIONE) VALUES ('EF789GH', 'Fiat Doblò Cargo')"),
            QStringLiteral("INSERT INTO RET_VEICOLI (CODICE, DESCRIZIONE) VALUES ('CD456EF', 'Iveco Daily')"),
            QStringLiteral("INSERT INTO ZEMDIP (ID, COGNOME, NOME) VALUES (3, 'Rossi', 'Mario')"),
            QStringLiteral("INSERT INTO ZEMDIP (ID, COGNOME, NOME) VALUES (5, 'Bianchi', 'Anna')"),
            QStringLiteral("INSERT INTO ZEMDIP_GIUST (CODICE, DESCRIZIONE) VALUES ('FER', 'Ferie')"),
        });
        // The users database goes under user/ of the host folder, with bin and tmp beside it, and
        // its demo user's archive is archivio.
        demo::createUsersDatabase(host.path() + QStringLiteral("/user/user.fdb"), archivio.path(),
                                  host.path() + QStringLiteral("/bin"), host.path() + QStringLiteral("/tmp"));
        ASSERT_TRUE(test::installaKampel(test::kKampelVero, host.path()));
    }
    void TearDown() override { qunsetenv("MELVORN_HOST_DIR"); }

    // Builds a search on one table with two unlabelled search fields and one return field.
    // CodiceProgetto is fixed at 534.
    static std::unique_ptr<grid::TKVTRicerca> ricerca(const char *tabella, const char *campo1, const char *campo2,
                                                      const char *ritorno)
    {
        auto r = std::make_unique<grid::TKVTRicerca>();
        r->NomeTabella = QString::fromLatin1(tabella);
        r->CodiceProgetto = 534;
        r->CampiRic.AggiungiCampo(QString::fromLatin1(campo1), {});
        r->CampiRic.AggiungiCampo(QString::fromLatin1(campo2), {});
        r->CampiRitorno << QString::fromLatin1(ritorno);
        return r;
    }

    QTemporaryDir host;
    test::TempDatabase archivio;
    messages::ScopedMessageRecorder recorder; // our side's messages
};

TEST_F(KampelTest, FiltersTheTableAndReturnsTheChosenCode)
{
    auto veicoli = ricerca("RET_VEICOLI", "CODICE", "DESCRIZIONE", "CODICE");
    veicoli->CampiRic[0].Etichetta = QStringLiteral("Codice");
    Modale finestra([](QWidget &w) {
        EXPECT_EQ(w.objectName(), QStringLiteral("KVTRicercheForm"));
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Ricerca - RET_VEICOLI"));
        // Rows come sorted by the first column, although they were inserted as GH, AB, EF, CD.
        EXPECT_EQ(righe(w), (QStringList{QStringLiteral("AB123CD|Fiat Ducato 2.3"), QStringLiteral("CD456EF|Iveco Daily"),
                                         QStringLiteral("EF789GH|Fiat Doblò Cargo"),
                                         QStringLiteral("GH012IJ|Furgone dell'officina")}));
        filtra(w, "DESCRIZIONE", QStringLiteral("fiat")); // without regard to case
        premi(w, "Cerca");
        EXPECT_EQ(righe(w), (QStringList{QStringLiteral("AB123CD|Fiat Ducato 2.3"), QStringLiteral("EF789GH|Fiat Doblò Cargo")}));
        // Filters add up: the DESCRIZIONE filter stays in place while CODICE narrows the list to
        // one row.
        filtra(w, "CODICE", QStringLiteral("EF"));
        premi(w, "Cerca");
        EXPECT_EQ(righe(w), (QStringList{QStringLiteral("EF789GH|Fiat Doblò Cargo")}));
        // With one row left, Ok gives that row's CODICE.
        premi(w, "Ok");
    });
    QString risultato;
    EXPECT_TRUE(grid::AvviaRicerca(*veicoli, demo::kDemoUser, risultato));
    EXPECT_TRUE(finestra.aperta());
    EXPECT_EQ(risultato, QStringLiteral("EF789GH"));
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(KampelTest, FilterTextsAreValuesNotSql)
{
    auto veicoli = ricerca("RET_VEICOLI", "CODICE", "DESCRIZIONE", "CODICE");
    // Filters must match as plain text. The quoted word finds the row that contains it, while the
    // quote trick and "%" match nothing.
    const struct
    {
        const char *filtro;
        QStringList righe;
    } casi[] = {
        {"dell'off", {QStringLiteral("GH012IJ|Furgone dell'officina")}},
        {"' OR ''='", {}},
        {"%", {}},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.filtro);
        Modale finestra([&](QWidget &w) {
            filtra(w, "DESCRIZIONE", QString::fromUtf8(c.filtro));
            premi(w, "Cerca");
            EXPECT_EQ(righe(w), c.righe);
            premi(w, "Annulla");
        });
        // risultato starts out non-empty to show that Annulla clears it. AvviaRicerca still
        // returns true when nothing is chosen.
        QString risultato = QStringLiteral("prima");
        EXPECT_TRUE(grid::AvviaRicerca(*veicoli, demo::kDemoUser, risultato)); // shown, nothing chosen
        EXPECT_TRUE(finestra.aperta());
        EXPECT_EQ(risultato, QString());
    }
}

TEST_F(KampelTest, ReturnsTheReturnFieldOfTheRowDoubleClicked)
{
    auto dipendenti = ricerca("ZEMDIP", "COGNOME", "NOME", "ID");
    // Rows here are sorted by COGNOME. Row 1 is Rossi, so double-clicking its first cell returns
    // ID 3.
    Modale finestra([](QWidget &w) {
        // The return field is shown after the search fields.
        EXPECT_EQ(righe(w), (QStringList{QStringLiteral("Bianchi|Anna|5"), QStringLiteral("Rossi|Mario|3")}));
        auto *griglia = w.findChild<QTableWidget *>(QStringLiteral("Griglia"));
        const QRect cella = griglia->visualRect(griglia->model()->index(1, 0));
        // The single click selects the row before the double-click, as a user would.
        QTest::mouseClick(griglia->viewport(), Qt::LeftButton, {}, cella.center());
        QTest::mouseDClick(griglia->viewport(), Qt::LeftButton, {}, cella.center());
    });
    QString risultato;
    EXPECT_TRUE(grid::AvviaRicerca(*dipendenti, demo::kDemoUser, risultato));
    EXPECT_EQ(risultato, QStringLiteral("3"));
}

TEST_F(KampelTest, FindsTheDatabaseByPathOrByTheCompanyParameter)
{
    auto giustificativi = ricerca("ZEMDIP_GIUST", "CODICE", "DESCRIZIONE", "CODICE");
    // First the database is given by path only, and the search opens on it.
    giustificativi->PercorsoArchivio = archivio.path();
    Modale perPercorso([](QWidget &w) {
        EXPECT_EQ(righe(w), (QStringList{QStringLiteral("FER|Ferie")}));
        premi(w, "Ok");
    });
    QString risultato;
    EXPECT_TRUE(grid::AvviaRicerca(*giustificativi, demo::kDemoUser, risultato));
    EXPECT_EQ(risultato, QStringLiteral("FER"));

    // A parameter the user's company does not have: no database.
    giustificativi->ParametroArchivio = QStringLiteral("Directory listino");
    // The path is still set, yet the missing parameter leads to a message box. The result is
    // emptied, and AvviaRicerca still returns true.
    Modale avviso([](QWidget &w) {
        auto *box = qobject_cast<QMessageBox *>(&w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Attenzione: l'archivio non è stato trovato.\nImpossibile procedere"));
        box->accept();
    });
    EXPECT_TRUE(grid::AvviaRicerca(*giustificativi, demo::kDemoUser, risultato));
    EXPECT_TRUE(avviso.aperta());
    EXPECT_EQ(risultato, QString());
}

TEST_F(KampelTest, NamesThatAreNotIdentifiersAreRefused)
{
    // Names with spaces, comment marks, quotes or a trailing line break are refused. The message
    // quotes the name exactly as given, so a quoted field shows its own quotes inside the
    // message's.
    const struct
    {
        const char *tabella;
        const char *campo;
        const char *messaggio;
    } casi[] = {
        {"RET_VEICOLI WHERE 1=0", "CODICE", "Nome non valido nella richiesta di ricerca: \"RET_VEICOLI WHERE 1=0\""},
        {"RET_VEICOLI", "CODICE FROM RDB$DATABASE --", "Nome non valido nella richiesta di ricerca: \"CODICE FROM RDB$DATABASE --\""},
        {"RET_VEICOLI", "\"CODICE\"", "Nome non valido nella richiesta di ricerca: \"\"CODICE\"\""},
        // A line break at the end is no identifier either (found by fuzz/kampel_request).
        {"RET_VEICOLI", "CODICE\n", "Nome non valido nella richiesta di ricerca: \"CODICE\n\""},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.messaggio);
        auto r = ricerca(c.tabella, c.campo, "DESCRIZIONE", "CODICE");
        Modale avviso([&](QWidget &w) {
            auto *box = qobject_cast<QMessageBox *>(&w);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), QString::fromUtf8(c.messaggio));
            box->accept();
        });
        QString risultato;
        // A refusal still returns true. Only the message box and the empty result mark it.
        EXPECT_TRUE(grid::AvviaRicerca(*r, demo::kDemoUser, risultato));
        EXPECT_TRUE(avviso.aperta());
        EXPECT_EQ(risultato, QString());
    }
}

} // namespace
