#pragma once

#include <QDialog>

class QListWidget;

namespace melvorn::db {
class Database;
}

namespace melvorn::query {

// The table picker: the database's own tables. "Apri" or a double click
// takes the chosen one (Risultato 1), "Annulla" none (Risultato 2).
// Throws db::DbError when the names cannot be read.
class TListTabForm final : public QDialog
{
    Q_OBJECT
public:
    TListTabForm(QWidget *Owner, db::Database &Database);

    QListWidget *ListBoxTabelle = nullptr;
    int Risultato = 0;
    // The chosen table; empty when none is.
    QString NomeTabella() const;
};

} // namespace melvorn::query
