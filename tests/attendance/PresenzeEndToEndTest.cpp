// The attendance entry point as an office worker uses it: libmelvorn.so
// loaded by file name, ShowPresenzeControlFormX called, a month imported for
// two employees and exported as the payroll file, every window and message
// box answered through its widgets.

#include "attendance/FinestrePresenzeFixture.h"
#include "entry/EntryPoints.h"
#include "host/DemoData.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <deque>
#include <functional>

using namespace melvorn;
using test::contenuto;
using test::testi;

namespace {

entry::EntryPoint esportazione(const char *nome)
{
    static void *libreria = [] {
        void *h = dlopen(MELVORN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!h)
            ADD_FAILURE() << dlerror();
        return h;
    }();
    return libreria ? reinterpret_cast<entry::EntryPoint>(dlsym(libreria, nome)) : nullptr;
}

template<class W>
W *figlio(const QWidget *w, const char *nome)
{
    W *trovato = w ? w->findChild<W *>(QString::fromLatin1(nome)) : nullptr;
    EXPECT_NE(trovato, nullptr) << nome;
    return trovato;
}

// The user in front of the modal windows: each step waits for the window it
// expects and then acts on it. A message box nobody expected is noted and
// closed, and so is a window that no step takes within ten seconds, so that
// a failing run ends instead of waiting for ever. The library's windows are the library's own classes, so they are
// known here by their object names and Qt classes only.
class Utente
{
public:
    struct Passo
    {
        std::function<bool(QWidget *)> atteso;
        std::function<void(QWidget *)> azione;
    };

    Utente()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { guarda(); });
        m_timer.start(5);
        m_attesa.start();
    }

    void poi(std::function<bool(QWidget *)> atteso, std::function<void(QWidget *)> azione)
    {
        m_passi.push_back({std::move(atteso), std::move(azione)});
    }
    // Answers the next message box with the button, noting its title and text.
    void risponde(QMessageBox::StandardButton pulsante)
    {
        poi([](QWidget *w) { return qobject_cast<QMessageBox *>(w) != nullptr; },
            [this, pulsante](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                scatole << box->windowTitle() + QStringLiteral(": ") + box->text();
                box->button(pulsante)->click();
            });
    }

    bool finito() const { return m_passi.empty(); }

    QStringList scatole;     // every box seen, "title: text"
    QStringList inattese;    // boxes and windows no step waited for

private:
    void guarda()
    {
        QWidget *modale = QApplication::activeModalWidget();
        if (!modale || m_agendo)
            return;
        if (!m_passi.empty() && m_passi.front().atteso(modale)) {
            // Acted on later, out of the timer: the action may open a modal
            // loop of its own, inside which this timer must go on.
            std::function<void(QWidget *)> azione = std::move(m_passi.front().azione);
            m_passi.pop_front();
            m_agendo = true;
            m_attesa.restart();
            QTimer::singleShot(0, [this, modale = QPointer<QWidget>(modale), azione] {
                m_agendo = false;
                if (modale)
                    azione(modale);
            });
        } else if (auto *box = qobject_cast<QMessageBox *>(modale)) {
            inattese << box->windowTitle() + QStringLiteral(": ") + box->text();
            box->reject();
        } else if (m_attesa.elapsed() > 10000) {
            inattese << modale->objectName();
            m_attesa.restart();
            if (auto *dialogo = qobject_cast<QDialog *>(modale))
                dialogo->done(QDialog::Rejected);
        }
    }

    QTimer m_timer;
    std::deque<Passo> m_passi;
    bool m_agendo = false;
    QElapsedTimer m_attesa;
};

bool eDialogo(QWidget *w, const char *nome) { return w->objectName() == QLatin1String(nome); }
bool inAttesa(QWidget *w) { return w->findChild<QWidget *>(QStringLiteral("FrameDialog")) != nullptr; }

class PresenzeEndToEnd : public test::FinestrePresenzeTest
{
protected:
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FinestrePresenzeTest::TearDown();
    }

    static QWidget *finestraPresenze()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == QLatin1String("PresenzeControlForm"))
                return w;
        return nullptr;
    }

    // Each row of the grid: the named columns as shown, joined by "|".
    static QStringList righeGriglia(QTableView *griglia, const QStringList &colonne)
    {
        QAbstractItemModel *m = griglia->model();
        QList<int> indici;
        for (const QString &nome : colonne)
            for (int c = 0; c < m->columnCount(); ++c)
                if (m->headerData(c, Qt::Horizontal).toString() == nome)
                    indici << c;
        EXPECT_EQ(indici.size(), colonne.size());
        QStringList righe;
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList celle;
            for (int c : indici)
                celle << m->index(r, c).data().toString();
            righe << celle.join(QLatin1Char('|'));
        }
        return righe;
    }

    QTemporaryDir cartella;
};

// April 2024: Easter Monday on the 1st and Liberation Day on Thursday 25th.
// Rossi works in full on Tuesday 2nd, comes in 10 minutes late and stays an
// hour and a half longer on Wednesday 3rd, and works Saturday morning 6th;
// Bianchi works the morning of the 2nd and on the 4th clocks in without
// ever clocking out. Every other working day is an absence.
TEST_F(PresenzeEndToEnd, ImportTwoEmployeesThenExportThePayrollFile)
{
    lettura(rossi.NomeUtente, QDate(2024, 4, 2), QStringLiteral("08:00"), QStringLiteral("12:00"));
    lettura(rossi.NomeUtente, QDate(2024, 4, 2), QStringLiteral("13:00"), QStringLiteral("17:00"));
    lettura(rossi.NomeUtente, QDate(2024, 4, 3), QStringLiteral("08:10"), QStringLiteral("12:00"));
    lettura(rossi.NomeUtente, QDate(2024, 4, 3), QStringLiteral("13:00"), QStringLiteral("18:30"));
    lettura(rossi.NomeUtente, QDate(2024, 4, 6), QStringLiteral("08:00"), QStringLiteral("12:00"));
    lettura(bianchi.NomeUtente, QDate(2024, 4, 2), QStringLiteral("08:00"), QStringLiteral("12:00"));
    lettura(bianchi.NomeUtente, QDate(2024, 4, 4), QStringLiteral("08:00"), QString());

    const qint32 id = demo::addWindowLogRow(host.path() + QStringLiteral("/user/user.fdb"), demo::kDemoUser,
                                            QStringLiteral("ShowPresenzeControlFormX"));
    const entry::EntryPoint apri = esportazione("ShowPresenzeControlFormX");
    ASSERT_NE(apri, nullptr);
    ASSERT_EQ(apri(demo::kDemoUser, id), 0);
    QWidget *presenze = finestraPresenze();
    ASSERT_NE(presenze, nullptr);
    EXPECT_EQ(presenze->windowTitle(), QStringLiteral("Presenze - Utente: Demo - Ditta: Dell'Orto S.r.l."));
    auto *griglia = figlio<QTableView>(presenze, "KVTGrid");
    ASSERT_NE(griglia, nullptr);
    EXPECT_EQ(griglia->model()->rowCount(), 0);

    // The month to work on.
    figlio<QComboBox>(presenze, "ComboAnno")->setCurrentText(QStringLiteral("2024"));
    figlio<QComboBox>(presenze, "ComboMese")->setCurrentText(QStringLiteral("Aprile"));

    Utente utente;
    QStringList dipendenti;
    QStringList log;
    utente.poi([](QWidget *w) { return eDialogo(w, "PresenzeImportForm"); },
               [&](QWidget *w) {
                   auto *lista = figlio<QListWidget>(w, "CheckListDipendenti");
                   dipendenti = testi(*lista);
                   for (int i = 0; i < lista->count(); ++i)
                       if (QStringList{"Rossi Mario", "Bianchi Gina"}.contains(lista->item(i)->text()))
                           lista->item(i)->setCheckState(Qt::Checked);
                   figlio<QPushButton>(w, "ButtonOk")->click();
               });
    utente.risponde(QMessageBox::Yes);
    utente.poi(
        [](QWidget *w) {
            return eDialogo(w, "PresenzeImportForm") && !inAttesa(w)
                && figlio<QStackedWidget>(w, "Notebook")->currentWidget()->objectName() == QLatin1String("PaginaLog");
        },
        [&](QWidget *w) {
            log = testi(*figlio<QListWidget>(w, "ListLog"));
            figlio<QPushButton>(w, "ButtonChiudi")->click();
        });
    figlio<QPushButton>(presenze, "ButtonImport")->click();
    EXPECT_TRUE(utente.finito());
    EXPECT_EQ(dipendenti, (QStringList{"Bianchi Gina", "Neri Luca", "Rossi Mario", "Verdi Anna"}));
    EXPECT_EQ(log, (QStringList{"04/04/2024 Bianchi Gina - Individuata una rilevazione non valida - Range orario"
                                " incompleto (fine non valorizzata)",
                                "Operazione completata"}));

    // The grid shows the month at once, in the order the import wrote it:
    // Bianchi's 30 days and totals, then Rossi's.
    const QStringList colonne{"MATRICOLA_DIPE", "TIPO_RECORD", "DATA_GIORNO", "ORARIO_ENTRATA_1", "ORARIO_USCITA_2",
                              "ORE_TEORICHE", "ORE_LAVORATE", "COD_GIUST_1", "ORE_GIUST_1", "COD_GIUST_MENSILE",
                              "TOT_ORE_GIUST_MENSILE"};
    const QStringList righe = righeGriglia(griglia, colonne);
    ASSERT_EQ(righe.size(), 30 + 3 + 30 + 5);
    EXPECT_EQ(righe.mid(0, 4).join(QLatin1Char('\n')), QStringList({
        "43|1|01/04/2024|||||FEG|8,00||",
        "43|1|02/04/2024|08:00||8,00|4,00|ASS|4,00||",
        "43|1|03/04/2024|||8,00||ASS|8,00||",
        "43|1|04/04/2024|||8,00||ASS|8,00||",
    }).join(QLatin1Char('\n')));
    EXPECT_EQ(righe.mid(30, 9).join(QLatin1Char('\n')), QStringList({
        "43|2||||||||FEG|16,00",
        "43|2||||||||OL|4,00",
        "43|2||||||||ASS|156,00",
        "42|1|01/04/2024|||||FEG|8,00||",
        "42|1|02/04/2024|08:00|17:00|8,00|8,00||||",
        "42|1|03/04/2024|08:15|18:30|8,00|9,25|STR|1,50||",
        "42|1|04/04/2024|||8,00||ASS|8,00||",
        "42|1|05/04/2024|||8,00||ASS|8,00||",
        "42|1|06/04/2024|08:00|||4,00|STR|4,00||",
    }).join(QLatin1Char('\n')));
    EXPECT_EQ(righe.mid(63).join(QLatin1Char('\n')), QStringList({
        "42|2||||||||FEG|16,00",
        "42|2||||||||OL|21,25",
        "42|2||||||||STR|5,50",
        "42|2||||||||RIT|0,25",
        "42|2||||||||ASS|144,00",
    }).join(QLatin1Char('\n')));

    // The payroll file of company 0001234 for April 2024.
    QStringList codici;
    utente.poi([](QWidget *w) { return eDialogo(w, "PresenzeExportForm"); },
               [&](QWidget *w) {
                   auto *codice = figlio<QComboBox>(w, "ComboCodiceDitta");
                   codici = testi(*codice);
                   codice->setCurrentIndex(codice->findText(QStringLiteral("0001234")));
                   figlio<QLineEdit>(w, "EditDirectory")->setText(cartella.path());
                   figlio<QPushButton>(w, "ButtonOk")->click();
               });
    utente.risponde(QMessageBox::Yes);
    utente.risponde(QMessageBox::Ok);
    figlio<QPushButton>(presenze, "ButtonExport")->click();
    EXPECT_TRUE(utente.finito());
    EXPECT_EQ(codici, (QStringList{"0001234", "0005555"}));

    const QString file = cartella.filePath(QStringLiteral("ORARIO_0001234_042024.TXT"));
    EXPECT_EQ(utente.scatole, (QStringList{QStringLiteral("Conferma: Avviare l'import?"),
                                           QStringLiteral("Conferma: Avviare l'export del file %1?").arg(file),
                                           QStringLiteral("Informazione: Operazione completata")}));
    EXPECT_EQ(utente.inattese, QStringList());
    // Rossi (42) before Bianchi, each by day then his totals; checked field
    // by field against the record layout.
    EXPECT_EQ(contenuto(file), contenuto(QStringLiteral(MELVORN_TEST_DATA "/ORARIO_0001234_042024.TXT")));

    presenze->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(finestraPresenze(), nullptr);
}

} // namespace
