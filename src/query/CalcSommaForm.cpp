/*
 * Builds a dialog for a sum: the field to sum is picked from the table's numeric columns, sorted,
 * and a title defaults to "Tot". Only OK with both filled in, or Cancel, sets Risultato and closes
 * with the matching code.
 */
#include "query/CalcSommaForm.h"

#include "dbutil/DbRoutines.h"
#include "dbutil/Statement.h"
#include "dialogs/DesktopCenter.h"
#include "query/CostruzioneDialoghi.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace melvorn::query {

TCalcSommaForm::TCalcSommaForm(QWidget *Owner, const QString &NomeTabella, db::Transaction &Transazione)
    : QDialog(Owner)
{
    setObjectName(QStringLiteral("CalcSommaForm"));
    setWindowTitle(QStringLiteral("Inserimento somma"));

    // The statement lives in its own block, so it is freed once the columns are read; prepare only
    // describes the result columns.
    QStringList campi;
    {
        db::Statement descrizione(Transazione, QStringLiteral("SELECT * FROM ") + db::NomeSQL(NomeTabella));
        descrizione.prepare();
        for (const db::ColumnInfo &c : descrizione.columns()) {
            switch (c.kind()) {
            case db::FieldKind::SmallInt:
            case db::FieldKind::Integer:
            case db::FieldKind::LargeInt:
            case db::FieldKind::Float:
            // A numeric column is listed under its alias when it has one; columns of every other
            // kind are left out.
            case db::FieldKind::Bcd: campi << (c.alias.isEmpty() ? c.name : c.alias); break;
            default: break;
            }
        }
    }
    // Sorting makes the list alphabetical instead of following column order.
    campi.sort();

    ComboCampo = new QComboBox(this);
    ComboCampo->setObjectName(QStringLiteral("ComboCampo"));
    ComboCampo->addItems(campi);
    // No field is preselected, so OK does nothing until one is chosen.
    ComboCampo->setCurrentIndex(-1);
    EditSomma = new QLineEdit(QStringLiteral("Tot"), this);
    EditSomma->setObjectName(QStringLiteral("EditSomma"));
    // These two buttons only move the focus to their editor.
    QPushButton *campo = Pulsante(this, "ButtonCampo", "Campo Da Sommare");
    QPushButton *titolo = Pulsante(this, "ButtonTitolo", "Titolo Somma");
    QPushButton *ok = Pulsante(this, "ButtonOk", "Ok");
    ok->setDefault(true);
    QPushButton *annulla = Pulsante(this, "ButtonCancel", "Cancel");
    auto *nota = new QLabel(QStringLiteral("Viene calcolata una somma per ogni combinazione differente dei valori "
                                           "dei campi evidenziati"),
                            this);
    nota->setWordWrap(true);

    auto *griglia = new QGridLayout;
    griglia->addWidget(campo, 0, 0);
    griglia->addWidget(ComboCampo, 0, 1);
    griglia->addWidget(titolo, 1, 0);
    griglia->addWidget(EditSomma, 1, 1);
    griglia->setColumnStretch(1, 1);
    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    pulsanti->addWidget(ok);
    pulsanti->addWidget(annulla);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(nota);
    layout->addLayout(griglia);
    layout->addLayout(pulsanti);
    resize(420, 170);

    connect(campo, &QPushButton::clicked, this, [this] { ComboCampo->setFocus(); });
    connect(titolo, &QPushButton::clicked, this, [this] { EditSomma->setFocus(); });
    connect(ok, &QPushButton::clicked, this, [this] {
        // Both are needed; until then the dialog stays as it is.
        if (ComboCampo->currentText().isEmpty() || EditSomma->text().isEmpty())
            return;
        // The code passed to done matches Risultato; closing the dialog any other way leaves
        // Risultato at its default of 2.
        Risultato = 1;
        done(1);
    });
    connect(annulla, &QPushButton::clicked, this, [this] {
        Risultato = 2;
        done(2);
    });
    dialogs::CentraSulDesktop(this);
}

} // namespace melvorn::query
