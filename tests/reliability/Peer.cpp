// melvorn-testpeer: another user at another workstation, in a process of
// its own, for the tests that need two processes on one database. The test
// drives it one command per line on stdin; it answers one line per event
// on stdout. Fields are separated by a tab; CR, LF, tab and backslash in a
// value are written as \r, \n, \t and \\.
//
// Commands:
//   finestra <export>          calls the export of libmelvorn.so (loaded by
//                              file name, as the host does) for user 1
//   imposta <name> <value>     sets the spin box or edit of that name in
//                              the window the export opened
//   premi <name>               clicks its button of that name
//   spunta <name> <0|1>        sets its check box of that name
//   rispondi <si|no>           how questions are answered from now on (no
//                              at the start); every box is still told
//   ambiente <name> [<value>]  sets (or, without a value, unsets) a
//                              variable of this process's environment
//   dialogo <step>...          the steps for the next modal dialog (not a
//                              message box) that opens, one at a time:
//                              "scrivi:<edit>=<text>" sets an edit, "ok" and
//                              "annulla" click ButtonOk / ButtonCancel and
//                              answer "dialogo aperto|chiuso", "fermo"
//                              answers "fermo dialogo" and waits for a line
//   apri <user>                the opening sequence of an entry point for
//                              <user> (host folder from MELVORN_HOST_DIR):
//                              call context and data module
//   attach <database>          or a plain attachment to the main database
//   tabx-leggi <name>          ValoreTabX
//   tabx-scrivi <name> <text>  SettaValoreTabX
//   tieni-tabx <name> <text>   updates the TABX row in a no-wait transaction
//                              of its own and keeps it open: a save in flight
//   conferma / rilascia        commits / rolls back that transaction
//   consolida [<stop>]         a consolidation as the scan-times window runs
//                              it; <stop> is "verifica" (after Verifica),
//                              "passo:<n>" (at the n-th progress step: chains
//                              1 to n-1 are saved) or "commit" (just before
//                              the commit); there it answers "fermo" and
//                              waits for a line
//   importa <year> <month> [<stop>]
//                              the month's import of the active employees,
//                              as the import window runs it (needs apri);
//                              <stop> as for consolida, and "inserito:<n>"
//                              (after the n-th record is inserted)
//   storico-salva <code2> <rows>
//                              stores a field list of <rows> rows under the
//                              archive codes (0, <code2>): "salvato"
//   storico-livelli <count> <who>
//                              takes <count> successive levels one after
//                              the other, each stored with rows naming
//                              <who>: "livelli" and the numbers taken
//   scritture                  page writes of the database engine so far
//   muori-alla-scrittura <n>   the n-th page write from now on is not made:
//                              the process kills itself (SIGKILL) instead
//   qr <folder> <n> <text>     QR images QR0001.jpg ... QR<n>.jpg of
//                              "<text> <i>", as the QR window writes them
//   lst <file> <lines> <text>  a report project of that many lines
//   foglio <file> <rows> <text>
//                              a spreadsheet (XLSX) of that many rows
//   tabella <folder> <rows> <text>
//                              the work table LAVORO.DB (with a memo field)
//                              filled as the print tables are: the free
//                              name held exclusively, emptied, filled
//   copia <table> <select>     the answer of the select copied into a new
//                              table of the main database, as the export
//                              dialog's "IB" copy does: "copiato si|no"
//   eventi-file                writes and renames of files so far
//   muori-al-file <n>          the n-th write or rename of a file from now
//                              on is not made: the process kills itself
// While stopped ("fermo"), any line goes on except "scritture".
//   esci
// Every message the user would see is answered as
//   messaggio <caption> <text>

#include "attendance/AttendanceError.h"
#include "attendance/PresenzeImportComponent.h"
#include "attendance/ZemDipData.h"
#include "context/DataModuleMelvorn.h"
#include "context/ReportedError.h"
#include "context/TabXForm.h"
#include "dbutil/Database.h"
#include "dbutil/DbError.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/LocalTable.h"
#include "dbutil/WorkTables.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "FoglioXlsx.h"
#include "labels/QrCode.h"
#include "output/CopiaRisposta.h"
#include "output/CopiaTabella.h"
#include "output/ProgettoLst3.h"
#include "platform/Messages.h"
#include "query/StoricoQuery.h"
#include "scan/MelvornTimeConsolida.h"
#include "scan/ScanError.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

using namespace melvorn;

namespace {

std::atomic<long> g_scritture{0};
bool g_rispostaSi = false; // how questions are answered
std::atomic<long> g_morteAllaScrittura{0}; // 0: never
std::atomic<long> g_eventiFile{0};
std::atomic<long> g_morteAlFile{0}; // 0: never

// A write to a regular file or a rename: the moments a file changes.
void eventoFile()
{
    if (++g_eventiFile == g_morteAlFile)
        raise(SIGKILL);
}

bool fileNormale(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

template <class F>
F reale(const char *nome)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, nome));
}

} // namespace

// Files are written with write (Qt), fwrite (the libraries over stdio) and
// put in place with rename: the same way, a test can end the process just
// before any one of them.
extern "C" __attribute__((visibility("default"))) ssize_t write(int fd, const void *buf, size_t n)
{
    static const auto w = reale<ssize_t (*)(int, const void *, size_t)>("write");
    if (fileNormale(fd))
        eventoFile();
    return w(fd, buf, n);
}

extern "C" __attribute__((visibility("default"))) size_t fwrite(const void *buf, size_t size, size_t n, FILE *f)
{
    static const auto w = reale<size_t (*)(const void *, size_t, size_t, FILE *)>("fwrite");
    if (fileNormale(fileno(f)))
        eventoFile();
    return w(buf, size, n, f);
}

extern "C" __attribute__((visibility("default"))) ssize_t pwrite(int fd, const void *buf, size_t n, off_t off)
{
    static const auto w = reale<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    if (fileNormale(fd))
        eventoFile();
    return w(fd, buf, n, off);
}

extern "C" __attribute__((visibility("default"))) int rename(const char *da, const char *a)
{
    static const auto r = reale<int (*)(const char *, const char *)>("rename");
    eventoFile();
    return r(da, a);
}

extern "C" __attribute__((visibility("default"))) int renameat(int dda, const char *da, int da2, const char *a)
{
    static const auto r = reale<int (*)(int, const char *, int, const char *)>("renameat");
    eventoFile();
    return r(dda, da, da2, a);
}

extern "C" __attribute__((visibility("default"))) int renameat2(int dda, const char *da, int da2, const char *a,
                                                                  unsigned flags)
{
    static const auto r = reale<int (*)(int, const char *, int, const char *, unsigned)>("renameat2");
    eventoFile();
    return r(dda, da, da2, a, flags);
}

// The engine writes its pages with pwrite64: this program's own definition
// comes first, so that a test can end the process at an exact write.
extern "C" __attribute__((visibility("default"))) ssize_t pwrite64(int fd, const void *buf, size_t n, off64_t off)
{
    using Pwrite = ssize_t (*)(int, const void *, size_t, off64_t);
    static const auto reale = reinterpret_cast<Pwrite>(dlsym(RTLD_NEXT, "pwrite64"));
    const long numero = ++g_scritture;
    if (numero == g_morteAllaScrittura)
        raise(SIGKILL);
    return reale(fd, buf, n, off);
}

namespace {

QString escaped(const QString &s)
{
    QString out;
    for (QChar c : s) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else
            out += c;
    }
    return out;
}

void answer(const QStringList &fields)
{
    QStringList out;
    for (const QString &f : fields)
        out << escaped(f);
    std::fputs((out.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Messages of the code linked here go to the test; a question is answered
// as "rispondi" said.
class Sink final : public messages::MessageSink
{
public:
    bool present(const messages::Message &m) override
    {
        answer({QStringLiteral("messaggio"), m.caption, m.text});
        return g_rispostaSi;
    }
};

// The library loaded by file name shows real message boxes: each one is
// told to the test and closed, a question answered as "rispondi" said.
class BoxWatcher
{
public:
    BoxWatcher()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                answer({QStringLiteral("messaggio"), box->windowTitle(), box->text()});
                if (QAbstractButton *si = box->button(QMessageBox::Yes); si && g_rispostaSi)
                    si->click();
                else
                    box->reject();
            }
        });
        m_timer.start(5);
    }

private:
    QTimer m_timer;
};

// Waits for the test to say go on (or to kill this process); meanwhile it
// may ask for the count of page writes.
void stop(const QString &where)
{
    answer({QStringLiteral("fermo"), where});
    std::string line;
    while (std::getline(std::cin, line) && line == "scritture")
        answer({QStringLiteral("scritture"), QString::number(g_scritture)});
}

class StopAtStep final : public scan::IProgresso
{
public:
    explicit StopAtStep(int step) : m_step(step) {}
    void Imposta(int, int, int) override {}
    void Avanza() override
    {
        if (++m_done == m_step)
            stop(QStringLiteral("passo:%1").arg(m_step));
    }

private:
    int m_step;
    int m_done = 0;
};

// The user in front of the next modal dialog: runs the steps "dialogo"
// gave, one a tick, apart from the timer (which stays still while its own
// handler runs) so that the message boxes a step opens are still told.
class DialogScript
{
public:
    DialogScript()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (m_steps.isEmpty() || m_running || !dialog || qobject_cast<QMessageBox *>(dialog))
                return;
            m_running = true;
            QMetaObject::invokeMethod(
                &m_timer, [this, d = QPointer<QDialog>(dialog)] {
                    if (d)
                        step(*d);
                    m_running = false;
                },
                Qt::QueuedConnection);
        });
        m_timer.start(5);
    }
    void set(const QStringList &steps) { m_steps = steps; }

private:
    void step(QDialog &d)
    {
        const QString s = m_steps.takeFirst();
        if (s.startsWith(QLatin1String("scrivi:"))) {
            const qsizetype eq = s.indexOf(QLatin1Char('='));
            if (auto *edit = d.findChild<QLineEdit *>(s.mid(7, eq - 7)))
                edit->setText(s.mid(eq + 1));
            else
                answer({QStringLiteral("eccezione"), QStringLiteral("no edit ") + s.mid(7, eq - 7)});
        } else if (s == QLatin1String("ok") || s == QLatin1String("annulla")) {
            const QString name = s == QLatin1String("ok") ? QStringLiteral("ButtonOk") : QStringLiteral("ButtonCancel");
            const QPointer<QDialog> guard(&d);
            if (auto *button = d.findChild<QPushButton *>(name))
                button->click();
            answer({QStringLiteral("dialogo"), guard && guard->isVisible() ? QStringLiteral("aperto")
                                                                          : QStringLiteral("chiuso")});
        } else if (s == QLatin1String("fermo")) {
            stop(QStringLiteral("dialogo"));
        }
    }

    QTimer m_timer;
    QStringList m_steps;
    bool m_running = false;
};

class Peer
{
public:
    void run()
    {
        std::string line;
        while (std::getline(std::cin, line)) {
            const QStringList args = QString::fromUtf8(line).split(QLatin1Char('\t'));
            const QString &cmd = args[0];
            try {
                if (cmd == QLatin1String("esci"))
                    return;
                if (cmd == QLatin1String("finestra"))
                    finestra(args.value(1));
                else if (cmd == QLatin1String("imposta"))
                    imposta(args.value(1), args.value(2));
                else if (cmd == QLatin1String("premi"))
                    premi(args.value(1));
                else if (cmd == QLatin1String("spunta"))
                    spunta(args.value(1), args.value(2) == QLatin1String("1"));
                else if (cmd == QLatin1String("rispondi")) {
                    g_rispostaSi = args.value(1) == QLatin1String("si");
                    answer({QStringLiteral("risponde"), args.value(1)});
                } else if (cmd == QLatin1String("dialogo")) {
                    m_dialogo.set(args.mid(1));
                    answer({QStringLiteral("registrato")});
                } else if (cmd == QLatin1String("ambiente")) {
                    if (args.size() > 2)
                        qputenv(args.value(1).toLocal8Bit().constData(), args.value(2).toLocal8Bit());
                    else
                        qunsetenv(args.value(1).toLocal8Bit().constData());
                    answer({QStringLiteral("impostato")});
                }
                else if (cmd == QLatin1String("apri"))
                    apri(args.value(1).toInt());
                else if (cmd == QLatin1String("attach"))
                    attach(args.value(1));
                else if (cmd == QLatin1String("tabx-leggi"))
                    answer({QStringLiteral("valore"), tabX().ValoreTabX(args.value(1))});
                else if (cmd == QLatin1String("tabx-scrivi"))
                    answer({QStringLiteral("scritto"),
                            tabX().SettaValoreTabX(args.value(1), args.value(2)) ? QStringLiteral("si")
                                                                               : QStringLiteral("no")});
                else if (cmd == QLatin1String("tieni-tabx"))
                    tieniTabX(args.value(1), args.value(2));
                else if (cmd == QLatin1String("conferma")) {
                    m_held->commit();
                    m_held.reset();
                    answer({QStringLiteral("confermata")});
                } else if (cmd == QLatin1String("rilascia")) {
                    m_held.reset();
                    answer({QStringLiteral("rilasciata")});
                } else if (cmd == QLatin1String("scritture")) {
                    answer({QStringLiteral("scritture"), QString::number(g_scritture)});
                } else if (cmd == QLatin1String("muori-alla-scrittura")) {
                    g_morteAllaScrittura = g_scritture + args.value(1).toLong();
                    answer({QStringLiteral("armato")});
                } else if (cmd == QLatin1String("eventi-file")) {
                    answer({QStringLiteral("eventi-file"), QString::number(g_eventiFile)});
                } else if (cmd == QLatin1String("muori-al-file")) {
                    g_morteAlFile = g_eventiFile + args.value(1).toLong();
                    answer({QStringLiteral("armato")});
                } else if (cmd == QLatin1String("qr")) {
                    for (int i = 1; i <= args.value(2).toInt(); ++i)
                        labels::SalvaJpeg(labels::CreaBitmapQrCode(args.value(3) + QStringLiteral(" %1").arg(i), 8),
                                          args.value(1) + QStringLiteral("/QR%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
                    answer({QStringLiteral("fatto")});
                } else if (cmd == QLatin1String("lst")) {
                    QByteArray testo;
                    for (int i = 1; i <= args.value(2).toInt(); ++i)
                        testo += (args.value(3) + QStringLiteral(" riga %1\r\n").arg(i)).toLatin1();
                    output::ScriviFileLst(args.value(1), testo);
                    answer({QStringLiteral("fatto")});
                } else if (cmd == QLatin1String("tabella")) {
                    db::LocalTable t(args.value(1), QStringLiteral("LAVORO.DB"));
                    if (dbutil::StatoTabella(t) != dbutil::StatoEsisteLibera)
                        t.createTableExclusive({{QStringLiteral("RIGA"), db::FieldKind::Integer, 0},
                                                {QStringLiteral("TESTO"), db::FieldKind::String, 40},
                                                {QStringLiteral("NOTE"), db::FieldKind::Memo, 10}});
                    for (int i = 1; i <= args.value(2).toInt(); ++i)
                        t.appendRow({i, args.value(3) + QStringLiteral(" %1").arg(i),
                                     QStringLiteral("%1 ").arg(args.value(3)).repeated(i % 7 == 0 ? 400 : 1)});
                    t.close();
                    answer({QStringLiteral("fatto")});
                } else if (cmd == QLatin1String("foglio")) {
                    foglio::TFoglio f(args.value(1), foglio::Formato::Xlsx);
                    for (int i = 0; i < args.value(2).toInt(); ++i) {
                        f.Testo(i, 0, args.value(3));
                        f.Numero(i, 1, i);
                    }
                    f.Concludi();
                    answer({QStringLiteral("fatto")});
                } else if (cmd == QLatin1String("copia")) {
                    const auto lettura = db::CreaTransazioneLettura(main());
                    lettura->start();
                    output::SorgenteRisposta risposta;
                    risposta.Sql = QStringList{args.value(2)};
                    risposta.Transazione = lettura.get();
                    answer({QStringLiteral("copiato"), output::CreaCopiaTabellaExportFDB(risposta, args.value(1))
                                                           ? QStringLiteral("si")
                                                           : QStringLiteral("no")});
                } else if (cmd == QLatin1String("storico-salva")) {
                    std::vector<query::RigaCampo> righe;
                    for (int i = 1; i <= args.value(2).toInt(); ++i)
                        righe.push_back({i, QStringLiteral("CAMPO%1").arg(i), 1, QStringLiteral("nuova %1").arg(i)});
                    query::SalvaQuerySuStorico(main(), 0, args.value(1).toDouble(), righe);
                    answer({QStringLiteral("salvato")});
                } else if (cmd == QLatin1String("storico-livelli")) {
                    QStringList presi{QStringLiteral("livelli")};
                    for (int i = 0; i < args.value(1).toInt(); ++i)
                        presi << QString::number(query::SalvaNuovoLivello(
                            main(), {{1, QStringLiteral("QUERY PRECEDENTE"), 4, args.value(2)},
                                     {2, QStringLiteral("CODICE"), 1, args.value(2)}}));
                    answer(presi);
                } else if (cmd == QLatin1String("consolida"))
                    consolida(args.value(1));
                else if (cmd == QLatin1String("importa"))
                    importa(args.value(1).toInt(), args.value(2).toInt(), args.value(3));
                else
                    answer({QStringLiteral("sconosciuto"), cmd});
            } catch (const db::DbError &e) {
                answer({QStringLiteral("dberrore"), e.call(), e.message()});
            } catch (const std::exception &e) {
                answer({QStringLiteral("eccezione"), QString::fromUtf8(e.what())});
            }
        }
    }

    ~Peer()
    {
        if (m_finestra)
            m_finestra->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    void finestra(const QString &nome)
    {
        using EntryPoint = std::int32_t (*)(std::int32_t, std::int32_t);
        static void *library = dlopen(MELVORN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        const auto entry = library ? reinterpret_cast<EntryPoint>(dlsym(library, nome.toLatin1().constData())) : nullptr;
        if (!entry)
            throw std::runtime_error(dlerror());
        entry(1, 0);
        m_finestra = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !qobject_cast<QDialog *>(w))
                m_finestra = w;
        answer({QStringLiteral("finestra"), m_finestra ? m_finestra->windowTitle() : QStringLiteral("nessuna")});
    }

    QWidget &aperta()
    {
        if (!m_finestra)
            throw std::logic_error("no window: finestra first");
        return *m_finestra;
    }

    void imposta(const QString &nome, const QString &valore)
    {
        if (auto *spin = aperta().findChild<QSpinBox *>(nome))
            spin->setValue(valore.toInt());
        else if (auto *edit = aperta().findChild<QLineEdit *>(nome))
            edit->setText(valore);
        else
            throw std::invalid_argument(("no spin box or edit " + nome).toStdString());
        answer({QStringLiteral("impostato")});
    }

    void premi(const QString &nome)
    {
        auto *button = aperta().findChild<QPushButton *>(nome);
        if (!button)
            throw std::invalid_argument(("no button " + nome).toStdString());
        button->click();
        const bool visibile = m_finestra->isVisible();
        if (!visibile)
            m_finestra = nullptr; // it frees itself
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        answer({QStringLiteral("premuto"), visibile ? QStringLiteral("aperta") : QStringLiteral("chiusa")});
    }

    void spunta(const QString &nome, bool spuntata)
    {
        auto *box = aperta().findChild<QCheckBox *>(nome);
        if (!box)
            throw std::invalid_argument(("no check box " + nome).toStdString());
        box->setChecked(spuntata);
        answer({QStringLiteral("impostato")});
    }

    TTabXForm &tabX()
    {
        if (!m_tabX)
            throw std::logic_error("no call context: apri first");
        return *m_tabX;
    }

    db::Database &main()
    {
        if (m_tabX)
            return m_tabX->IBDatabase1;
        if (!m_db)
            throw std::logic_error("no main database: apri or attach first");
        return *m_db;
    }

    void apri(qint32 user)
    {
        try {
            m_tabX = std::make_unique<TTabXForm>();
        } catch (const ReportedError &) {
            answer({QStringLiteral("non connesso")});
            return;
        }
        m_tabX->SetUserPerNum(user);
        m_dataModule = std::make_unique<TDataModuleMelvorn>(nullptr, *m_tabX);
        answer({m_tabX->IBDatabase1.isConnected() ? QStringLiteral("connesso") : QStringLiteral("non connesso")});
    }

    void attach(const QString &name)
    {
        m_db = std::make_unique<db::Database>();
        m_db->attach(name, QStringLiteral("SYSDBA"), QStringLiteral("quartzfen"));
        answer({QStringLiteral("connesso")});
    }

    void tieniTabX(const QString &nome, const QString &testo)
    {
        m_held = std::make_unique<db::Transaction>(main(), db::kConcurrencyNowait);
        db::Statement st(*m_held, QStringLiteral("UPDATE TABX SET TESTO=:TESTO WHERE NOME=:NOME"));
        st.param(QStringLiteral("TESTO")) = testo;
        st.param(QStringLiteral("NOME")) = nome;
        st.execute();
        answer({QStringLiteral("tenuta"), QString::number(st.rowsAffected())});
    }

    // As the scan-times window runs it: a transaction of its own, Verifica,
    // Consolida with the progress bar, commit; a failure rolls back.
    void consolida(const QString &where)
    {
        db::Transaction tr(main(), db::kConcurrencyNowait);
        db::TransactionGuard guard(tr);
        scan::TMelvornTimeConsolida run(tr);
        std::optional<StopAtStep> progress;
        if (where.startsWith(QLatin1String("passo:"))) {
            progress.emplace(where.mid(6).toInt());
            run.SetProgressBar(&*progress);
        }
        try {
            answer({QStringLiteral("verificato"), QString::number(run.Verifica())});
            if (where == QLatin1String("verifica"))
                stop(where);
            const int created = run.Consolida();
            if (where == QLatin1String("commit"))
                stop(where);
            guard.commit();
            answer({QStringLiteral("consolidato"), QString::number(created)});
        } catch (const scan::ScanError &e) {
            answer({QStringLiteral("errore"), e.message()});
        }
    }

    // As the import window runs it: a read transaction of its own, the
    // settings, Verifica, Esegui, commit; a failure rolls back.
    void importa(int anno, int mese, const QString &where)
    {
        const auto tr = db::CreaTransazioneLettura(main());
        tr->start();
        attendance::TZemDipDataList tutti, attivi;
        attendance::TZemDipDataAccess(*tr).CaricaTutti(tutti);
        for (const attendance::TZemDipData &d : tutti)
            if (!d.Sospeso())
                attivi.Add(d);
        attendance::TPresenzeImportComponent import(*tr);
        import.CaricaImpostazioni(tabX());
        import.SetPeriodo(attendance::TAnnoMese(quint16(anno), quint16(mese)));
        import.SetDipendenti(attivi);
        std::optional<StopAtStep> progress;
        if (where.startsWith(QLatin1String("passo:"))) {
            progress.emplace(where.mid(6).toInt());
            import.SetProgressBar(&*progress);
        }
        int inseriti = 0;
        const int fermaDopo = where.startsWith(QLatin1String("inserito:")) ? where.mid(9).toInt() : 0;
        import.OnRecordInserito = [&](const attendance::TZemDipPresenzeData &) {
            if (++inseriti == fermaDopo)
                stop(where);
        };
        try {
            import.VerificaPeriodo();
            import.Verifica();
            answer({QStringLiteral("verificato"), import.DatiEsistenti() ? QStringLiteral("dati esistenti")
                                                                         : QStringLiteral("nessun dato")});
            if (where == QLatin1String("verifica"))
                stop(where);
            import.Esegui();
            if (where == QLatin1String("commit"))
                stop(where);
            tr->commit();
            answer({QStringLiteral("importato"), QString::number(inseriti)});
        } catch (const attendance::AttendanceError &e) {
            answer({QStringLiteral("errore"), e.message()});
        }
    }

    std::unique_ptr<TTabXForm> m_tabX;
    std::unique_ptr<TDataModuleMelvorn> m_dataModule;
    std::unique_ptr<db::Database> m_db;
    std::unique_ptr<db::Transaction> m_held;
    QPointer<QWidget> m_finestra;
    DialogScript m_dialogo;
};

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Sink sink;
    messages::setSink(&sink);
    BoxWatcher boxes;
    answer({QStringLiteral("pronto")});
    {
        Peer peer;
        peer.run();
    }
    messages::setSink(nullptr);
    return 0;
}
