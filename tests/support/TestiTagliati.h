#pragma once

// What a user would see cut in a window: texts of visible labels and
// buttons, and columns of visible tables, narrower than they ask for.
#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QStringList>
#include <QTableView>
#include <QWidget>

namespace melvorn::test {

// One line per cut text: "<object name> <width> < <size hint>"; a table's
// column by its title.
inline QStringList testiTagliati(const QWidget &finestra)
{
    QStringList out;
    auto stretto = [&](const QString &nome, int larghezza, int chiesta) {
        if (larghezza < chiesta)
            out << QStringLiteral("%1 %2 < %3").arg(nome).arg(larghezza).arg(chiesta);
    };
    for (const QLabel *l : finestra.findChildren<QLabel *>())
        if (l->isVisible() && !l->wordWrap() && !l->text().isEmpty())
            stretto(l->objectName(), l->width(), l->sizeHint().width());
    for (const QAbstractButton *b : finestra.findChildren<QAbstractButton *>())
        if (b->isVisible() && !b->text().isEmpty())
            stretto(b->objectName(), b->width(), b->sizeHint().width());
    for (const QTableView *t : finestra.findChildren<QTableView *>()) {
        if (!t->isVisible())
            continue;
        const QHeaderView *titoli = t->horizontalHeader();
        for (int c = 0; c < titoli->count(); ++c) {
            if (t->isColumnHidden(c))
                continue;
            const QString nome =
                t->objectName() + QLatin1Char('.') + t->model()->headerData(c, Qt::Horizontal).toString();
            stretto(nome, titoli->sectionSize(c), titoli->sectionSizeHint(c));
            stretto(nome, t->columnWidth(c), static_cast<const QAbstractItemView *>(t)->sizeHintForColumn(c));
        }
    }
    return out;
}

} // namespace melvorn::test
