/*
 * Sets up each grid-print test. The constructor points MELVORN_HOST_DIR at a fresh temporary host
 * folder, creates bin/Report under it and creates the grid's tables in the test database. The
 * destructor unsets the variable again. job() builds a print job bound to that database and to the
 * bin folder, and memorizza() stores layout rows whose project, situation and user default to the
 * job's own. files() and expected() give the folder listings and reference bytes that tests
 * compare against, while the recorder member captures the messages raised meanwhile.
 */
#pragma once

// The grid print's fixture: a database with the grid's settings tables, a
// host folder with "bin/Report" and the recording report library in it.
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "grid/KVTGrid.h"
#include "output/KVTGridStampa.h"
#include "platform/MessageRecorder.h"
#include "support/TempDatabase.h"
#include "support/TorbStandIn.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace melvorn::test {

// One stored layout row of project 534.
struct Colonna
{
    QString campo;
    // An unset larghezza or titolo is stored by memorizza() as SQL NULL rather than as zero or an
    // empty text.
    std::optional<double> larghezza;
    std::optional<QString> titolo;
    int posizione = 0;
    int visibile = 1;
    // These defaults are the values job() sets, so a row built without overrides belongs to that
    // job's layout; change one to store a row of another situation, user or project.
    int situazione = 14;
    int utente = 1;
    int progetto = 534;
};

class OutputTest : public DatabaseTest
{
protected:
    OutputTest()
    {
        // host is a member, built before this body runs, so its path already exists when the
        // variable is set.
        qputenv("MELVORN_HOST_DIR", QFile::encodeName(host.path()));
        QDir(host.path()).mkpath(QStringLiteral("bin/Report"));
        TKVTGrid::CreaTabelle(db());
    }
    // Unset so that later tests never see a folder that QTemporaryDir removes together with host.
    ~OutputTest() override { qunsetenv("MELVORN_HOST_DIR"); }

    QString bin() const { return host.path() + QStringLiteral("/bin"); }
    QString report() const { return bin() + QStringLiteral("/Report"); }

    // A job of project 534, situation 14, user 1, as the grid makes it.
    std::unique_ptr<output::TKVTGridStampa> job()
    {
        auto j = std::make_unique<output::TKVTGridStampa>();
        j->CodiceProgetto = 534;
        j->Situazione = 14;
        j->Utente = 1;
        j->Titolo = QStringLiteral("ARTICOLI");
        j->SQLStampa = QStringLiteral("SELECT * FROM ARTICOLI\r\n");
        j->Cartella = bin();
        j->Database = &db();
        return j;
    }

    void memorizza(const std::vector<Colonna> &colonne)
    {
        // The rows are committed together by guard.commit(), reached only after every execute()
        // has returned.
        db::Transaction t(db());
        db::TransactionGuard guard(t);
        // The statement is prepared once and its parameters are rebound for each row before each
        // execute().
        db::Statement st(t, QStringLiteral("INSERT INTO STOASP1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, "
                                           "NOMECAMPO, LARGHEZZA, POSIZIONE, NOMECOLONNA, VISIBILE) VALUES "
                                           "(:PROG, :SIT, :UT, :CAMPO, :LARGH, :POS, :TITOLO, :VIS)"));
        for (const Colonna &c : colonne) {
            st.param(QStringLiteral("PROG")) = c.progetto;
            st.param(QStringLiteral("SIT")) = c.situazione;
            st.param(QStringLiteral("UT")) = c.utente;
            st.param(QStringLiteral("CAMPO")) = c.campo;
            st.param(QStringLiteral("LARGH")) = c.larghezza ? db::Value(*c.larghezza) : db::Value();
            st.param(QStringLiteral("POS")) = c.posizione;
            st.param(QStringLiteral("TITOLO")) = c.titolo ? db::Value(*c.titolo) : db::Value();
            st.param(QStringLiteral("VIS")) = c.visibile;
            st.execute();
        }
        guard.commit();
    }

    // The files of the folder, "<none>" for none.
    static QStringList files(const QString &folder)
    {
        const QStringList f = QDir(folder).entryList(QDir::Files);
        return f.isEmpty() ? QStringList{QStringLiteral("<none>")} : f;
    }

    static QByteArray expected(const char *name)
    {
        QFile f(QStringLiteral(MELVORN_OUTPUT_DATA "/") + QLatin1String(name));
        // EXPECT rather than ASSERT because the function returns a value; an unopened file reads
        // as empty bytes, so the caller's comparison fails too.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return f.readAll();
    }

    QTemporaryDir host;
    messages::ScopedMessageRecorder recorder;
};

} // namespace melvorn::test
