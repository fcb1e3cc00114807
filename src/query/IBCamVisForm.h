#pragma once

#include <QDialog>

#include <memory>

namespace melvorn::db {
class Database;
}

namespace melvorn::query {

class TListaCampi;

// Trims the field list to the fields of interest: the user ticks tables of
// the query, then keeps or leaves out each of their fields; "Aggiorna e
// chiudi" rebuilds the list.
class TIBCamVisForm final : public QDialog
{
    Q_OBJECT
public:
    TIBCamVisForm(QWidget *Owner, TListaCampi &Lista, db::Database &Database, const QString &TabellaPrincipale,
                  const QString &Ditta);
    ~TIBCamVisForm() override;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    struct Dati;
    std::unique_ptr<Dati> d;
};

} // namespace melvorn::query
