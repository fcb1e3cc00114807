/*
 * The query engine's support dialog: it builds the TMotoreQuery base from the caller's parameters
 * and lays out a no-wrap text memo above a right-aligned OK button. Every set of lines the engine
 * writes through ScriviMemo also replaces the memo's text. OK copies the whole memo to the
 * clipboard and ends the dialog with result 1, which is the value the query window waits for
 * before it reports the copy.
 */
#include "query/IBFQuerForm.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace melvorn::query {

TIBFQuerForm::TIBFQuerForm(QWidget *AOwner, qint32 NumeroUtente, db::Transaction &Transazione, TListaCampi &Lista,
                           const QString &NomeTabella, int Livello, const QString &Ditta,
                           const QString &DirectoryLavoro, const QString &DirectoryBin)
    : QDialog(AOwner),
      TMotoreQuery(NumeroUtente, Transazione, Lista, NomeTabella, Livello, Ditta, DirectoryLavoro, DirectoryBin)
{
    setObjectName(QStringLiteral("IBFQuerForm"));
    setWindowTitle(QStringLiteral("Form di appoggio per funzioni query"));
    resize(640, 420);
    SetGenitoreMessaggi(AOwner);

    MemoPerClipboard = new QPlainTextEdit(this);
    MemoPerClipboard->setObjectName(QStringLiteral("MemoPerClipboard"));
    // No wrapping, so each statement line written by ScriviMemo stays on one line of the memo.
    MemoPerClipboard->setLineWrapMode(QPlainTextEdit::NoWrap);
    ButtonOk = new QPushButton(QStringLiteral("OK"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));

    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    pulsanti->addWidget(ButtonOk);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MemoPerClipboard, 1);
    layout->addLayout(pulsanti);

    connect(ButtonOk, &QPushButton::clicked, this, &TIBFQuerForm::ButtonOkClick);
}

void TIBFQuerForm::ButtonOkClick()
{
    // copy() takes only the selection, so the whole text is selected first; without this only a
    // selected part, or nothing, would reach the clipboard.
    MemoPerClipboard->selectAll();
    MemoPerClipboard->copy();
    done(1);
}

void TIBFQuerForm::ScriviMemo(const QStringList &Righe)
{
    // The base handling runs first, then the memo's text is replaced outright, not appended, lines
    // joined by newlines: {"SELECT A", "FROM T"} becomes "SELECT A\nFROM T".
    TMotoreQuery::ScriviMemo(Righe);
    MemoPerClipboard->setPlainText(Righe.join(QLatin1Char('\n')));
}

} // namespace melvorn::query
