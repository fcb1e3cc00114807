/*
 * Drives the template window in tests. Dialoghi plays a queue of scripted steps against modal
 * dialogs from a 1 ms timer. XlsTemplateFormTest builds the main and users databases, opens the
 * window through its entry point, finds grids and buttons, and reads rows and engine messages
 * back. SetUp must run before apri. TearDown closes every top-level window, then fails the test
 * when a queued step was never used or a dialog was closed for want of one.
 */
#include "XlsTemplateFormFixture.h"

#include "context/Apertura.h"
#include "context/DataModuleMelvorn.h"
#include "dbutil/DbError.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "grid/IBQuery.h"
#include "grid/KVTGrid.h"
#include "host/DemoData.h"
#include "support/SelectRows.h"
#include "xlstemplates/ZemXlsTemplateForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace melvorn::test {

using messages::Kind;
using messages::RecordedMessage;

// The timer polls every 1 ms, and m_attesa measures how long a modal dialog has gone without a
// step.
Dialoghi::Dialoghi()
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] { guarda(); });
    m_timer.start(1);
    m_attesa.start();
}

void Dialoghi::guarda()
{
    // Only a modal QDialog counts. The wait clock starts over when none is shown, or when the
    // timer fires again from inside a running step.
    auto *dialogo = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (!dialogo || m_agendo) {
        m_attesa.restart();
        return;
    }
    if (m_passi.empty()) {
        // A dialog that has waited over 3000 ms with no queued step is noted in inattesi and
        // rejected, so the test's loop can end.
        if (m_attesa.elapsed() > 3000) {
            inattesi << dialogo->objectName();
            dialogo->reject();
        }
        return;
    }
    // The step is popped before it runs, so finiti() and any nested poll already see it as taken.
    Passo passo = std::move(m_passi.front());
    m_passi.pop_front();
    m_agendo = true;
    passo(*dialogo);
    m_agendo = false;
    m_attesa.restart();
}

namespace {

// Looks for the edit named "DBEdit" plus the column, e.g. "DBEditNOMETEMPLATE". A missing edit is
// a non-fatal failure and gives nullptr.
QLineEdit *edit(QDialog &d, const QString &colonna)
{
    auto *e = d.findChild<QLineEdit *>(QStringLiteral("DBEdit") + colonna);
    EXPECT_NE(e, nullptr) << colonna.toStdString();
    return e;
}

} // namespace

void Dialoghi::scrivi(QDialog &d, const QString &colonna, const QString &testo)
{
    if (QLineEdit *e = edit(d, colonna)) {
        // Select-all followed by Delete clears the old text by keys, so the edit sees the same key
        // events as a user's typing.
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, testo);
    }
}

void Dialoghi::imposta(QDialog &d, const QString &colonna, const QString &testo)
{
    if (QLineEdit *e = edit(d, colonna))
        e->setText(testo);
}

QString Dialoghi::testo(QDialog &d, const QString &colonna)
{
    QLineEdit *e = edit(d, colonna);
    return e ? e->text() : QStringLiteral("<none>");
}

bool Dialoghi::solaLettura(QDialog &d, const QString &colonna)
{
    QLineEdit *e = edit(d, colonna);
    return e && e->isReadOnly();
}

void Dialoghi::spunta(QDialog &d, const QString &colonna, bool spuntata)
{
    auto *c = d.findChild<QCheckBox *>(QStringLiteral("DBCheckBox") + colonna);
    // ASSERT_NE returns only from this helper, so the calling test goes on after a missing
    // checkbox.
    ASSERT_NE(c, nullptr) << colonna.toStdString();
    // The box is clicked only when its state differs, so asking for the state it already has does
    // nothing.
    if (c->isChecked() != spuntata)
        c->click();
}

void Dialoghi::ok(QDialog &d)
{
    auto *b = d.findChild<QPushButton *>(QStringLiteral("ButtonOk"));
    ASSERT_NE(b, nullptr);
    b->click();
}

void Dialoghi::annulla(QDialog &d)
{
    auto *b = d.findChild<QPushButton *>(QStringLiteral("ButtonCancel"));
    ASSERT_NE(b, nullptr);
    b->click();
}

void XlsTemplateFormTest::SetUp()
{
    // The external tables and the grids' tables go into the main database first. The users
    // database is made under the folder named by MELVORN_HOST_DIR and is given the main database's
    // path.
    tmp.applyExternalTables();
    TKVTGrid::CreaTabelle(db());
    qputenv("MELVORN_HOST_DIR", QFile::encodeName(host.path()));
    databaseUtenti = host.path() + QStringLiteral("/user/user.fdb");
    demo::createUsersDatabase(databaseUtenti, tmp.path(), host.path() + QStringLiteral("/bin"),
                              host.path() + QStringLiteral("/tmp"));
}

void XlsTemplateFormTest::TearDown()
{
    // Closing every window and then delivering the pending deferred deletes destroys what the test
    // opened before the fixture's recorder and dialoghi are destroyed.
    for (QWidget *w : QApplication::topLevelWidgets())
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qunsetenv("MELVORN_HOST_DIR");
    EXPECT_TRUE(dialoghi.finiti()) << "a dialog step was never taken";
    EXPECT_EQ(dialoghi.inattesi, QStringList()) << "dialogs no step took";
}

void XlsTemplateFormTest::datiDiBase()
{
    tmp.exec({
        QStringLiteral("INSERT INTO ZEMXLSTEMPLATE (ID, NOMETEMPLATE, PERCORSOENOMEFILE, ATTIVO) VALUES (1, 'Listino', 'listino.xlsx', 1)"),
        QStringLiteral("INSERT INTO ZEMXLSTEMPLATE (ID, NOMETEMPLATE, PERCORSOENOMEFILE, ATTIVO) VALUES (2, 'Listino vecchio', 'listino.xlsx', 0)"),
        QStringLiteral("INSERT INTO ZEMXLSTEMPLATE (ID, NOMETEMPLATE, PERCORSOENOMEFILE, ATTIVO) VALUES (3, 'Clienti', 'clienti.xls', 0)"),
        QStringLiteral("INSERT INTO ZEMXLSWORKSHEETS (ID, IDTEMPLATE, NOMEWORKSHEET) VALUES (10, 1, 'Foglio1')"),
        QStringLiteral("INSERT INTO ZEMXLSWORKSHEETS (ID, IDTEMPLATE, NOMEWORKSHEET) VALUES (11, 2, 'Foglio2')"),
        QStringLiteral("INSERT INTO ZEMXLSFIELD (ID, IDTEMPLATE, COLONNAABBINATAALCAMPO, CAMPOCOLLEGATO, CONTROLLODUPLICAZ) VALUES (20, 1, 'A', 'CODICE', 1)"),
        QStringLiteral("INSERT INTO ZEMXLSFIELD (ID, IDTEMPLATE, COLONNAABBINATAALCAMPO, CAMPOCOLLEGATO, CONTROLLODUPLICAZ) VALUES (21, 2, 'B', 'PREZZO', 0)"),
        QStringLiteral("SET GENERATOR IDZEMXLSTEMPLATECOUNTER TO 100"),
        QStringLiteral("SET GENERATOR IDZEMXLSWORKSHEETSCOUNTER TO 200"),
        QStringLiteral("SET GENERATOR IDZEMXLSFIELDCOUNTER TO 300"),
    });
}

namespace {

TFinestraFunzione *creaFinestra(TDataModuleMelvorn &DataModule)
{
    return new xlstemplates::TZemXlsTemplateForm(DataModule);
}

} // namespace

QWidget *XlsTemplateFormTest::apri(bool timerVero)
{
    // A window-log row for the demo user is added first. Its ID goes to the entry point and is
    // later checked to hold the window's native handle.
    const qint32 id = demo::addWindowLogRow(databaseUtenti, demo::kDemoUser, QStringLiteral("ShowZemXlsTemplateFormX"));
    EXPECT_EQ(EseguiEntryPoint(demo::kDemoUser, id, &creaFinestra), 0);
    m_finestra = nullptr;
    // With several visible windows of that name, the last one listed is kept.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String("ZemXlsTemplateForm"))
            m_finestra = w;
    EXPECT_NE(m_finestra, nullptr);
    if (m_finestra) {
        EXPECT_EQ(demo::windowHandle(databaseUtenti, id), QString::number(m_finestra->winId()));
        // At 1 ms, and with a wait until the timer stops, the detail grids are loaded before apri
        // returns.
        if (!timerVero) {
            timer()->setInterval(1);
            attendiDettagli();
        }
    }
    return m_finestra;
}

TKVTGrid *XlsTemplateFormTest::griglia(const char *nome) const
{
    auto *g = m_finestra ? m_finestra->findChild<TKVTGrid *>(QString::fromLatin1(nome)) : nullptr;
    EXPECT_NE(g, nullptr) << nome;
    return g;
}

QPushButton *XlsTemplateFormTest::pulsante(const char *nome) const
{
    auto *b = m_finestra ? m_finestra->findChild<QPushButton *>(QString::fromLatin1(nome)) : nullptr;
    EXPECT_NE(b, nullptr) << nome;
    return b;
}

void XlsTemplateFormTest::premi(const char *nome) const
{
    if (QPushButton *b = pulsante(nome))
        b->click();
}

// Requires that apri has found the window, because m_finestra is dereferenced without a check.
QTimer *XlsTemplateFormTest::timer() const { return m_finestra->findChild<QTimer *>(QStringLiteral("Timer")); }

void XlsTemplateFormTest::attendiDettagli() const
{
    // Waits up to 5000 ms for the timer to stop. A timeout is a non-fatal failure.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !timer()->isActive(); }, 5000));
}

QStringList XlsTemplateFormTest::colonna(const TKVTGrid &g, const QString &campo)
{
    // A negative field index fills every row with "<no field>".
    const int c = g.SorgenteDati()->FieldIndex(campo);
    QStringList out;
    for (int r = 0; r < g.model()->rowCount(); ++r)
        out << (c < 0 ? QStringLiteral("<no field>") : g.model()->index(r, c).data().toString());
    return out;
}

QString XlsTemplateFormTest::idCorrente(const TKVTGrid &g)
{
    const QModelIndex i = g.currentIndex();
    const int c = g.SorgenteDati()->FieldIndex(QStringLiteral("ID"));
    // Gives an empty text when no row is current or the grid has no ID field.
    return i.isValid() && c >= 0 ? g.model()->index(i.row(), c).data().toString() : QString();
}

void XlsTemplateFormTest::seleziona(TKVTGrid &g, int id)
{
    TIBQuery &q = *g.SorgenteDati();
    // CaricaTutto runs before the search, so colonna sees the rows it loads.
    q.CaricaTutto();
    const int riga = colonna(g, QStringLiteral("ID")).indexOf(QString::number(id));
    ASSERT_GE(riga, 0) << id;
    // The current index goes to the logical column shown first, so a moved first column does not
    // matter.
    g.setCurrentIndex(g.model()->index(riga, g.horizontalHeader()->logicalIndex(0)));
}

// NULL values read as "NULL", so a row might read "3|NULL".
QStringList XlsTemplateFormTest::righe(const QString &select) { return selectRows(db(), select, QStringLiteral("NULL")); }

QString XlsTemplateFormTest::messaggioMotore(const QString &sql)
{
    // No commit is made here. The statement runs only to catch the engine's failure text, and a
    // statement that succeeds gives "<no failure>".
    try {
        db::Transaction tr(db());
        db::Statement st(tr, sql);
        st.execute();
    } catch (const db::DbError &e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

RecordedMessage XlsTemplateFormTest::attenzione(const QString &testo)
{
    // These builders give a kind, title and text to compare with the recorder's entries.
    return {Kind::Warning, QStringLiteral("Attenzione"), testo};
}

RecordedMessage XlsTemplateFormTest::errore(const QString &testo) { return {Kind::Error, QStringLiteral("Errore"), testo}; }

RecordedMessage XlsTemplateFormTest::domanda(const QString &testo)
{
    return {Kind::Confirmation, QStringLiteral("Conferma"), testo};
}

} // namespace melvorn::test
