#pragma once

#include "query/MotoreQuery.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace melvorn::query {

// The query engine's support form, created once by the query window and
// never shown but by the copy command: in build-only mode the statement
// lands in MemoPerClipboard, and ButtonOk copies it to the clipboard.
class TIBFQuerForm final : public QDialog, public TMotoreQuery
{
    Q_OBJECT
public:
    TIBFQuerForm(QWidget *AOwner, qint32 NumeroUtente, db::Transaction &Transazione, TListaCampi &Lista,
                 const QString &NomeTabella, int Livello, const QString &Ditta, const QString &DirectoryLavoro,
                 const QString &DirectoryBin);

    QPlainTextEdit *MemoPerClipboard = nullptr;
    QPushButton *ButtonOk = nullptr;

    // The memo's whole text to the clipboard; modal result 1.
    void ButtonOkClick();

protected:
    void ScriviMemo(const QStringList &Righe) override;
};

} // namespace melvorn::query
