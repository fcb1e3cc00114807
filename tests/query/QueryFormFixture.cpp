/*
 * Opens the query window through the same entry points the grid uses, on a real database, and
 * drives it like a user. The constructor points the host and system directory variables at
 * temporary folders, then builds the orders tables and the users database. apri polls for the
 * modal window, hands it to the test's action and closes it if it is still open. The widget
 * helpers find children by object name and act through the grid's editor or key events.
 */
#include "query/QueryFormFixture.h"

#include "query/ApriQuery.h"
#include "query/ListaCampi.h"
#include "query/QueryFixture.h"
#include "support/SelectRows.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace melvorn::test {

using query::TIBLQueryForm;
using query::TListaCampi;

QueryFormTest::QueryFormTest()
{
    // Set before any window opens and removed in the destructor, so each test sees only its own
    // folders.
    qputenv("MELVORN_HOST_DIR", QFile::encodeName(host.path()));
    qputenv("MELVORN_SYSTEM_DIR", QFile::encodeName(sistema.path()));
    CreaTabelleOrdini(tmp);
    demo::createUsersDatabase(host.filePath(QStringLiteral("user/user.fdb")), tmp.path(),
                              host.filePath(QStringLiteral("bin")), host.filePath(QStringLiteral("tmp")));
}

QueryFormTest::~QueryFormTest()
{
    qunsetenv("MELVORN_HOST_DIR");
    qunsetenv("MELVORN_SYSTEM_DIR");
}

bool QueryFormTest::apri(const std::function<void(TIBLQueryForm &)> &azione, const Apertura &a)
{
    bool aperta = false;
    // The opening call blocks while the window is modal, so the action can only run from this
    // timer. It polls every 5 ms and stops at the first modal TIBLQueryForm, so the action runs
    // only once.
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *f = qobject_cast<TIBLQueryForm *>(QApplication::activeModalWidget());
        if (!f)
            return;
        timer.stop();
        aperta = true;
        azione(*f);
        if (f->isVisible())
            f->close();
    });
    timer.start();
    // A utente of 0 opens without a user; any other value is passed to ApriQueryConUtente.
    if (a.utente == 0)
        query::ApriQuery(a.tabella, tmp.db(), db::kConcurrencyNowait, a.bin, a.lavoro, demo::kDemoCompany, false,
                         a.ini);
    else
        query::ApriQueryConUtente(a.tabella, tmp.db(), db::kConcurrencyNowait, a.bin, a.lavoro, demo::kDemoCompany,
                                  false, a.ini, a.utente);
    return aperta;
}

int QueryFormTest::collegamenti()
{
    // Only attachments with MON$SYSTEM_FLAG 0 are counted, which leaves out the server's system
    // attachments. first() takes the single row that COUNT returns.
    return selectRows(tmp.db(), QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0"), {})
        .first()
        .toInt();
}

QTableView *lista(const QWidget &f) { return figlio<QTableView>(f, "DBGrid1"); }
QTableView *risposta(const QWidget &f) { return figlio<QTableView>(f, "DBGrid2"); }
void premi(const QWidget &f, const char *pulsante) { figlio<QAbstractButton>(f, pulsante)->click(); }

QColor coloreCella(QTableView &g, const QModelIndex &i)
{
    const QRect r = g.visualRect(i);
    // Grabs the viewport and samples 3 pixels left of the cell's right edge and 2 above its
    // bottom, inside the cell's free right margin.
    return g.viewport()->grab().toImage().pixelColor(r.right() - 3, r.bottom() - 2);
}

bool scrivi(QTableView &g, int riga, const QString &testo, bool invio)
{
    // The target is always the condition column of the given row.
    const QModelIndex i = g.model()->index(riga, TListaCampi::ColCondizione);
    g.setCurrentIndex(i);
    g.edit(i);
    QLineEdit *editor = nullptr;
    // The last visible QLineEdit under the viewport is taken, and hidden ones are skipped. If none
    // is visible, the function returns false before typing anything.
    for (QLineEdit *e : g.viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            editor = e;
    if (!editor)
        return false;
    QTest::keyClicks(editor, testo);
    if (invio) {
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents(); // the delegate posts after the editor has seen the key
    }
    return true;
}

void tasto(TIBLQueryForm &f, Qt::Key k) { QTest::keyClick(lista(f), k); }

messages::RecordedMessage avviso(const QString &testo)
{
    return {messages::Kind::Warning, QStringLiteral("Attenzione"), testo};
}

void soloCampi(TIBLQueryForm &f, const QStringList &nomi)
{
    // Only rows whose Mostra is shown or Nascosto change. A listed name becomes Mostrato and any
    // other becomes Nascosto, while other Mostra values are left as they are.
    TListaCampi &campi = f.TabIntTmp();
    for (int i = 0; i < campi.Righe(); ++i)
        if (query::mostra::Mostrata(campi.Riga(i).Mostra) || campi.Riga(i).Mostra == query::mostra::Nascosto)
            campi.ScriviMostra(i, nomi.contains(campi.Riga(i).Nome) ? query::mostra::Mostrato : query::mostra::Nascosto);
}

} // namespace melvorn::test
