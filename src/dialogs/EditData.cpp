/*
 * Completes a dd/mm/yyyy date while it is typed: after each released key it checks the text length
 * and pads the day or the month, or expands a two-digit year.
 */
#include "dialogs/EditData.h"

#include "dbutil/TextRoutines.h"

#include <QKeyEvent>

namespace melvorn::dialogs {

namespace {

QString dueCifre(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

TEditData::TEditData(QWidget *parent) : QLineEdit(parent) {}

void TEditData::keyReleaseEvent(QKeyEvent *event)
{
    QLineEdit::keyReleaseEvent(event);
    // A held key is released once, however many characters it repeated.
    if (event->isAutoRepeat())
        return;
    // Keys that delete or move leave the text alone, so the user can correct it.
    switch (event->key()) {
    case Qt::Key_Cancel:
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
    case Qt::Key_Left:
    case Qt::Key_Right: return;
    default: break;
    }
    const QString t = text();
    switch (t.size()) {
    case 2: {
        // "7/" and "07" both give 7 and become "07/"; a value outside 1 to 31 is selected for
        // retyping.
        const int giorno = dbutil::CifreInIntero(t);
        if (giorno >= 1 && giorno <= 31) {
            setText(dueCifre(giorno) + QLatin1Char('/'));
            end(false);
        } else {
            selectAll();
        }
        break;
    }
    case 5: {
        // The month sits at positions 3 and 4: "07/3/" gives 3 and becomes "07/03/".
        const int mese = dbutil::CifreInIntero(t.mid(3, 2));
        if (mese >= 1 && mese <= 12) {
            setText(t.left(3) + dueCifre(mese) + QLatin1Char('/'));
            end(false);
        } else {
            setSelection(3, 3);
        }
        break;
    }
    case 8: {
        bool ok = false;
        const int anno = t.mid(6, 2).toInt(&ok);
        if (!ok) {
            setSelection(6, 3);
        } else if (anno != 19 && anno != 20) {
            setText(t.left(6) + QString::number(anno < 50 ? 2000 + anno : 1900 + anno));
            end(false);
        }
        break;
    }
    default: break;
    }
}

} // namespace melvorn::dialogs
