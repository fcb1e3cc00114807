#pragma once

#include <QDialog>

#include <memory>

namespace melvorn::db {
class Database;
}

namespace melvorn::query {

class TListaCampi;

// Joins a further table to the query: the user picks it, links its fields
// to fields of the list, chooses the fields to show and the join mode;
// "&Riporta" appends the header, the links and the fields to the list.
class TIBAggForm final : public QDialog
{
    Q_OBJECT
public:
    TIBAggForm(QWidget *Owner, TListaCampi &Lista, db::Database &Database, const QString &Ditta);
    ~TIBAggForm() override;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    struct Dati;
    std::unique_ptr<Dati> d;
};

} // namespace melvorn::query
