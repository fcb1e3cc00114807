/*
 * Test base for the text-print code. The constructor sets Italian formats and points the system
 * and host folder variables into a fresh temporary directory. The destructor drops the transaction
 * and then clears both variables. ini() stores a key in the ACME section of the shared INI file,
 * and risposta() opens a transaction on the test database and builds an answer description that
 * reads through it. righe() and testate() reopen the line and header tables a print wrote under
 * the work folder and return what they hold.
 */
#pragma once

// An answer of the query window as printing sees it, over a real table,
// with the shared INI file in a folder of the test's own.
#include "dbutil/LocalTable.h"
#include "dbutil/Transaction.h"
#include "output/DescrizioneRisposta.h"
#include "platform/FormatSettings.h"
#include "platform/IniFile.h"
#include "platform/MessageRecorder.h"
#include "platform/Paths.h"
#include "support/TempDatabase.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

namespace melvorn::test {

class TestoFixture : public DatabaseTest
{
protected:
    TestoFixture()
    {
        // The expected texts in the tests rely on these settings, with comma decimals and
        // day/month/year dates such as 1.234,50 and 03/05/2023.
        format::applyItalianSettings();
        qputenv("MELVORN_SYSTEM_DIR", QFile::encodeName(dir.filePath(QStringLiteral("windows"))));
        qputenv("MELVORN_HOST_DIR", QFile::encodeName(dir.filePath(QStringLiteral("host"))));
        QDir(dir.path()).mkpath(QStringLiteral("work"));
        QDir(dir.path()).mkpath(QStringLiteral("bin/Report"));
    }
    ~TestoFixture() override
    {
        // The transaction is released first, before the environment is restored and before the
        // other members and the database base class are torn down.
        tr.reset();
        qunsetenv("MELVORN_SYSTEM_DIR");
        qunsetenv("MELVORN_HOST_DIR");
    }

    // The company's print keys in the shared INI file.
    void ini(const QString &key, const QString &value)
    {
        IniFile f(paths::toLocalPath(QStringLiteral("c:\\windows\\quorvel.ini")));
        f.writeString(QStringLiteral("ACME"), key, value);
        f.save();
    }

    // The answer of `sql` with the given columns (name, title, kind, width, code).
    output::DescrizioneRisposta risposta(const QString &sql, const std::vector<output::CampoRisposta> &campi)
    {
        // Each call replaces tr, which destroys the previous transaction. The returned description
        // keeps a raw pointer to the new one, so it can only be used until the next call or the
        // end of the fixture.
        tr = std::make_unique<db::Transaction>(db());
        output::DescrizioneRisposta d;
        d.Sorgente.Sql = QStringList{sql};
        d.Sorgente.Transazione = tr.get();
        d.Campi = campi;
        // A position of 0 counts as none given and is replaced by the field's index, so positions
        // 0, 0, 5 become 0, 1, 5.
        for (size_t i = 0; i < d.Campi.size(); ++i)
            d.Campi[i].Posizione = d.Campi[i].Posizione ? d.Campi[i].Posizione : int(i);
        d.Ditta = QStringLiteral("ACME");
        d.NomeTabella = QStringLiteral("ARTICOLI");
        d.DirectoryLavoro = work();
        d.DirectoryBin = bin();
        return d;
    }

    QString work() const { return dir.filePath(QStringLiteral("work")) + QLatin1Char('/'); }
    QString bin() const { return dir.filePath(QStringLiteral("bin")) + QLatin1Char('/'); }

    // The pages as written: the page table's numbers and, per page, its
    // lines in order (numbered 1, 2, ... and TipoRiga empty, checked).
    std::vector<QStringList> righe(const QString &file = QStringLiteral("RIGHET.DB")) const
    {
        db::LocalTable t(work() + QStringLiteral("STAMPE\\TEXT\\RIGHET"), file);
        t.open();
        std::vector<QStringList> pagine;
        // Rows are read in table order. A page number above any seen so far grows the list, so a
        // skipped page stays an empty list.
        for (const auto &r : t.rows()) {
            const int pagina = int(r[0].toInt64());
            EXPECT_GE(pagina, 1);
            if (pagina > int(pagine.size()))
                pagine.resize(size_t(pagina));
            QStringList &p = pagine[size_t(pagina - 1)];
            // Within a page the line number must be the count of lines already collected plus one;
            // for example, the third row of page 2 must carry 3.
            EXPECT_EQ(r[1].toDouble(), double(p.size() + 1)) << "page " << pagina;
            EXPECT_TRUE(r[2].isNull());
            // A null text becomes an empty string, so blank lines compare equal to QString().
            p << (r[3].isNull() ? QString() : r[3].toString());
        }
        return pagine;
    }
    std::vector<int> testate(const QString &file = QStringLiteral("TESTATT.DB")) const
    {
        db::LocalTable t(work() + QStringLiteral("STAMPE\\TEXT\\TESTATT"), file);
        t.open();
        std::vector<int> n;
        for (const auto &r : t.rows())
            n.push_back(int(r[0].toInt64()));
        return n;
    }

    QTemporaryDir dir;
    std::unique_ptr<db::Transaction> tr;
    messages::ScopedMessageRecorder recorder;
};

inline output::CampoRisposta campo(const QString &nome, db::FieldKind tipo, int larghezza, int codice = 0,
                                   const QString &etichetta = {})
{
    output::CampoRisposta c;
    c.Nome = nome;
    c.Etichetta = etichetta.isEmpty() ? nome : etichetta;
    c.Tipo = tipo;
    c.Larghezza = larghezza;
    c.Codice = codice;
    return c;
}

} // namespace melvorn::test
