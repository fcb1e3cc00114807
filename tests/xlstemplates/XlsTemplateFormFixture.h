#pragma once

#include "platform/MessageRecorder.h"
#include "support/TempDatabase.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <ostream>
#include <vector>

class QPushButton;
class QTableView;

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace melvorn {
class TKVTGrid;
} // namespace melvorn

namespace melvorn::test {

// The user in front of the edit dialogs: each step waits for the next modal
// dialog and acts on it inside its own loop (the message boxes go to the
// recorder and never block). A dialog that no step takes is closed after a
// few seconds and noted, so that a failing test ends.
class Dialoghi
{
public:
    using Passo = std::function<void(QDialog &)>;

    Dialoghi();
    void poi(Passo passo) { m_passi.push_back(std::move(passo)); }
    bool finiti() const { return m_passi.empty(); }
    QStringList inattesi; // dialogs closed because no step took them

    // Inputs of an edit dialog, by column.
    static void scrivi(QDialog &d, const QString &colonna, const QString &testo); // typed by keys
    static void imposta(QDialog &d, const QString &colonna, const QString &testo); // set as a whole
    static QString testo(QDialog &d, const QString &colonna);
    static bool solaLettura(QDialog &d, const QString &colonna);
    static void spunta(QDialog &d, const QString &colonna, bool spuntata);
    static void ok(QDialog &d);
    static void annulla(QDialog &d);

private:
    void guarda();

    QTimer m_timer;
    std::deque<Passo> m_passi;
    bool m_agendo = false;
    QElapsedTimer m_attesa;
};

// A main database with the template tables and the grids' settings tables,
// a users database naming it, and the template window opened as
// ShowZemXlsTemplateFormX opens it.
class XlsTemplateFormTest : public DatabaseTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Two templates of one file (1 active with worksheet 10 "Foglio1" and
    // field 20; 2 inactive with worksheet 11 "Foglio2" and field 21) and an
    // empty inactive template 3 of another file. Generators at 100, 200, 300.
    void datiDiBase();

    // Runs the opening sequence of the entry point; the window, or nullptr.
    // Unless told otherwise the detail grids follow at once (their timer
    // runs at 1 ms), so that tests need not wait.
    QWidget *apri(bool timerVero = false);

    QWidget *finestra() const { return m_finestra; }
    TKVTGrid *griglia(const char *nome) const;
    TKVTGrid *templates() const { return griglia("KVTGridTemplate"); }
    TKVTGrid *worksheets() const { return griglia("KVTGridWorksheets"); }
    TKVTGrid *field() const { return griglia("KVTGridField"); }
    QPushButton *pulsante(const char *nome) const;
    void premi(const char *nome) const;
    QTimer *timer() const;
    // Waits for the timer that reopens the detail grids.
    void attendiDettagli() const;

    // The grid's column as shown, by field name.
    static QStringList colonna(const TKVTGrid &g, const QString &campo);
    static QString idCorrente(const TKVTGrid &g);
    // Makes the row with that ID the current one.
    static void seleziona(TKVTGrid &g, int id);

    QStringList righe(const QString &select);
    // What the engine says when the statement runs.
    QString messaggioMotore(const QString &sql);

    static messages::RecordedMessage attenzione(const QString &testo);
    static messages::RecordedMessage errore(const QString &testo);
    static messages::RecordedMessage domanda(const QString &testo);
    static messages::RecordedMessage nonConsentita(const QString &testo)
    {
        return attenzione(QStringLiteral("Operazione non consentita\r\n") + testo);
    }

    QTemporaryDir host;
    QString databaseUtenti;
    messages::ScopedMessageRecorder recorder;
    Dialoghi dialoghi;

private:
    QWidget *m_finestra = nullptr;
};

} // namespace melvorn::test
