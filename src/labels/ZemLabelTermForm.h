#pragma once

#include "context/FinestraFunzione.h"

#include <QStringList>

#include <cstdint>
#include <memory>

namespace melvorn::labels {

// The table-label window ("Stampa etichette da una tabella"): one thermal
// label per row of any table of the main database, each filling a template
// of printer commands in which "<" + column + ">" stands for the row's
// value. Writes nothing to the database and keeps no settings.
class TZemLabelTermForm final : public TFinestraFunzione
{
    Q_OBJECT
public:
    explicit TZemLabelTermForm(TDataModuleMelvorn &DataModule, QWidget *parent = nullptr);
    ~TZemLabelTermForm() override;

    // "<Directory bin>/Report/" when that parameter names an existing
    // folder, else the current folder; with a trailing separator.
    QString CartellaReport();
    // The tables of the main database, system tables left out.
    void CaricaTabelle();
    // Appends the table's columns in column order.
    void CaricaCampi(const QString &Tabella, QStringList &Lista);
    // The chosen table as the database spells it, and its row count.
    // Throws LabelsError ("Impostare la tabella", "Tabella %s non trovata").
    std::int64_t VerificaTabella(QString &Tabella);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    struct Dati;
    std::unique_ptr<Dati> d;
};

} // namespace melvorn::labels
