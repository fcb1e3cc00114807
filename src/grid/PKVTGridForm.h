#pragma once

#include <QDialog>

#include <memory>

class QPushButton;
class QTableView;

namespace melvorn {

namespace db {
class Database;
} // namespace db

// "Personalizzazione Griglia": the stored layout rows of one grid and user,
// whose captions, colours and visibility the user edits. Edits go to the
// database in the dialog's own transaction; only "Ch&iudi" commits them,
// any other end drops them. Rows are neither added nor deleted.
class TPKVTGridForm : public QDialog
{
    Q_OBJECT

public:
    TPKVTGridForm(QWidget *owner, const QString &TabellaAspetto, int CodiceProgetto, int Utente, int Situazione,
                  db::Database &Database);
    ~TPKVTGridForm() override;

    // (Re)loads the layout rows, in the dialog's transaction (started when
    // it is not active).
    void CaricaGriglia();
    // Closes the rows and rolls the dialog's transaction back: the edits
    // not committed by "Ch&iudi" are dropped.
    void AnnullaModifiche();

    QPushButton *SpeedButton1;
    QPushButton *ButtonChiudi;
    QPushButton *ButtonAspettoBase;
    QPushButton *ButtonColoreDefault;
    QPushButton *ButtonAcqAspettoDa;
    QTableView *DBGrid1;

    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    struct Dati;
    void AdattaColonne();
    void CambiaColore();
    void ColoreDefault();
    void Chiudi();

    std::unique_ptr<Dati> d;
};

} // namespace melvorn
