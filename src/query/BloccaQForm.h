#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace melvorn::query {

class TListaCampi;

// Sets, changes and removes the lock of a query: a lock row "QUERY
// BLOCCATA" (kind 7) at the end of the field list, simple or with the lock
// text of a six-character key that must be typed again to weaken it. The
// window's locked flag follows the row. The caller holds the list's loading
// flag while the dialog is open.
class TBloccaQForm final : public QDialog
{
    Q_OBJECT
public:
    TBloccaQForm(QWidget *Owner, bool &Bloccata, const QString &Ditta, TListaCampi &Lista);

    // The lock text of a key: one decimal number per character of its
    // Windows-1252 bytes, joined by blanks.
    static QString CriptaChiave(const QString &Chiave);
    // The key gives the lock text of the lock row.
    bool ValidaChiave(const QString &Chiave) const;

    void ButtonAccettaChiaveClick();
    void ButtonOKClick();

private:
    // Whether the key edit holds a key that may lock: six characters, not
    // all equal; else says it cannot go on.
    bool ChiaveUtilizzabile();
    bool RichiediChiaveAccettata();
    void MettiBloccoSemplice();
    void MettiBloccoConChiave();
    void TogliBloccoSemplice();
    void TraformaBloccoSemplice();
    void TraformaBloccoConChiave();
    void TogliBloccoConChiave();
    void AppendiBlocco(const QString &Condizione);

    bool &m_bloccata;
    TListaCampi &m_lista;
    QString m_statoVecchio;
    QString m_chiaveVecchia;
    QString m_statoNuovo;
    bool m_chiaveAccettata = false;

    QCheckBox *ButtonQueryBloccata = nullptr;
    QCheckBox *ButtonBloccoConChiave = nullptr;
    QWidget *Panel2 = nullptr;
    QLineEdit *EditChiave = nullptr;
    QPushButton *ButtonAccettaChiave = nullptr;
};

} // namespace melvorn::query
