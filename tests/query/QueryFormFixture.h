#pragma once

// The query window opened offscreen as the grid opens it, on a real
// database, and the helpers that act on it like a user.
#include "host/DemoData.h"
#include "platform/MessageRecorder.h"
#include "query/ElabAvanForm.h"
#include "query/IBLQueryForm.h"
#include "support/TempDatabase.h"

#include <QApplication>
#include <QColor>
#include <QModelIndex>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class QTableView;

namespace melvorn::test {

inline const QString kIniWindows = QStringLiteral("c:\\windows\\quorvel.ini");

class QueryFormTest : public ::testing::Test
{
protected:
    QueryFormTest();
    ~QueryFormTest() override;

    struct Apertura
    {
        QString tabella = QStringLiteral("ORDINI");
        qint32 utente = demo::kDemoUser;
        QString ini = kIniWindows;
        QString bin = QStringLiteral("BIN");
        QString lavoro = QStringLiteral("LAVORO");
    };

    // Opens the window as the grid does and acts on it while it waits; the
    // window is closed afterwards if the action left it open. True when the
    // window opened.
    bool apri(const std::function<void(query::TIBLQueryForm &)> &azione, const Apertura &a);
    bool apri(const std::function<void(query::TIBLQueryForm &)> &azione) { return apri(azione, Apertura{}); }

    // Attachments of users, as the monitoring tables see them.
    int collegamenti();

    QTemporaryDir host;
    QTemporaryDir sistema;
    TempDatabase tmp;
    messages::ScopedMessageRecorder recorder;
};

template <class W>
W *figlio(const QWidget &f, const char *nome)
{
    W *w = f.findChild<W *>(QString::fromLatin1(nome));
    EXPECT_NE(w, nullptr) << nome;
    return w;
}

QTableView *lista(const QWidget &f);
QTableView *risposta(const QWidget &f);
// Clicks the button of that name.
void premi(const QWidget &f, const char *pulsante);

// The colour the user sees in the middle of a cell's free right part.
QColor coloreCella(QTableView &g, const QModelIndex &i);

// Types into the condition of a row through the grid's editor and posts it
// with Enter; false when no editor opened.
bool scrivi(QTableView &g, int riga, const QString &testo, bool invio = true);

// Ticks only these fields of the main table.
void soloCampi(query::TIBLQueryForm &f, const QStringList &nomi);
// A key pressed and released on the field list.
void tasto(query::TIBLQueryForm &f, Qt::Key k);
// A warning as the recorder keeps it.
messages::RecordedMessage avviso(const QString &testo);
inline messages::RecordedMessage avviso(const char *testo) { return avviso(QString::fromUtf8(testo)); }

// Acts on the next modal dialog of type D as soon as it shows; the action
// is to close it. A test fails when none shows within two seconds, or when
// the action leaves it open (it is closed then, so that the test goes on).
template <class D>
void alProssimo(std::function<void(D &)> azione)
{
    auto *timer = new QTimer;
    auto attesa = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, attesa, azione = std::move(azione)] {
        auto *d = qobject_cast<D *>(QApplication::activeModalWidget());
        if (!d) {
            if (++*attesa > 400) {
                timer->stop();
                timer->deleteLater();
                ADD_FAILURE() << "no dialog " << D::staticMetaObject.className() << " showed";
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        azione(*d);
        if (d->isVisible()) {
            ADD_FAILURE() << "the dialog " << D::staticMetaObject.className() << " stayed open";
            d->close();
        }
    });
    timer->start(5);
}

// "Elab. a&vanzate", then its button of that name, answering the dialog that
// comes with the action.
template <class D>
void avanzata(query::TIBLQueryForm &f, const char *pulsante, std::function<void(D &)> azione)
{
    alProssimo<query::TElabAvanForm>([pulsante, azione](query::TElabAvanForm &d) {
        alProssimo<D>(azione);
        premi(d, pulsante);
    });
    premi(f, "ButtonElabAvanzate");
}

} // namespace melvorn::test
