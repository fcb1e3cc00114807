#pragma once

#include "context/DataModuleMelvorn.h"
#include "context/TabXForm.h"
#include "host/DemoData.h"
#include "platform/MessageRecorder.h"
#include "support/PrivateCups.h"
#include "support/TempDatabase.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// Readable texts and bytes in test failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << '"' << QString::fromLatin1(b).toStdString() << "\" (" << b.size() << " bytes: " << b.left(64).toHex(' ').toStdString()
        << (b.size() > 64 ? " ..." : "") << ')';
}

namespace melvorn::test {

// The boxes the label windows show, as the recorder keeps them.
using Messaggi = std::vector<messages::RecordedMessage>;
inline messages::RecordedMessage informazione(const QString &testo)
{
    return {messages::Kind::Information, QStringLiteral("Informazione"), testo};
}
inline messages::RecordedMessage attenzione(const QString &testo)
{
    return {messages::Kind::Warning, QStringLiteral("Attenzione"), testo};
}
inline messages::RecordedMessage errore(const QString &testo)
{
    return {messages::Kind::Error, QStringLiteral("Errore"), testo};
}
inline const messages::RecordedMessage kCompletata = informazione(QStringLiteral("Operazione completata"));

// Starts the print server with the raw queue "Etichette" printing to its
// listener and points this process's print calls at it. Empty when all is
// ready; else the reason to skip (the server cannot run here).
QString avviaCups(PrivateCups &cups, PrivateCups::Variant variante = PrivateCups::Variant::RawData);

// Runs the action once, just before the data of the n-th job from now (n
// from 1) goes to the print server: a test stops the server there, in the
// middle of a job.
void primaDeiDati(int lavoro, std::function<void()> azione);

// The label windows' world: a main database with the external tables and
// the grid tables, the demo user's users database naming it, a bin folder
// with Report/ for the templates, and the print server.
class LabelsTest : public DatabaseTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString binDir() const { return host.path() + QStringLiteral("/bin"); }
    QString reportDir() const { return binDir() + QStringLiteral("/Report"); }
    // Writes a template into the report folder and returns its path.
    QString modello(const QString &nome, const QByteArray &testo) const;

    QTemporaryDir host;
    PrivateCups cups;
};

// One user's window over the test's main database, as an entry point opens
// it: its own call context, data module and attachment.
template <class Finestra>
class Sessione
{
public:
    Sessione()
    {
        tabX = std::make_unique<TTabXForm>();
        tabX->SetUserPerNum(demo::kDemoUser);
        dataModule = std::make_unique<TDataModuleMelvorn>(nullptr, *tabX);
        finestra = std::make_unique<Finestra>(*dataModule);
        finestra->show();
    }
    ~Sessione()
    {
        finestra.reset();
        dataModule.reset();
        tabX.reset();
    }

    template <class W>
    W *widget(const QString &nome) const
    {
        W *w = finestra->template findChild<W *>(nome);
        EXPECT_NE(w, nullptr) << nome.toStdString();
        return w;
    }
    void premi(const char *pulsante) const { widget<QAbstractButton>(QString::fromLatin1(pulsante))->click(); }

    std::unique_ptr<TTabXForm> tabX;
    std::unique_ptr<TDataModuleMelvorn> dataModule;
    std::unique_ptr<Finestra> finestra;
};

} // namespace melvorn::test
