#pragma once

#include "dbutil/MemTable.h"
#include "platform/Messages.h"
#include "xlstemplates/XlsTemplateError.h"

#include <QDialog>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace melvorn {
class TDataModuleMelvorn;
} // namespace melvorn

namespace melvorn::xlstemplates {

// What the three edit dialogs share: one in-memory row with the structure
// of the table, an input for each column of the record (texts hold at most
// the column's length, whole numbers, a date-time or nothing, check boxes
// for the flags), a button per caption that puts the cursor into its input,
// "OK" and "Cancel". OK writes the inputs into the row and hands it to the
// dialog's own confirmation; the dialog closes only when that agrees.
class TZemXlsWriteForm : public QDialog
{
    Q_OBJECT
public:
    ~TZemXlsWriteForm() override;

protected:
    struct Colonne
    {
        QStringList nomi;                // in record order
        QHash<QString, QString> titoli;  // caption of each column
        QSet<QString> caselle;           // shown as check boxes (1 / 0)
        QSet<QString> solaLettura;       // shown, never written
    };

    explicit TZemXlsWriteForm(QWidget *parent);

    // Caption Titolo + " - Utente: ... - Ditta: ...", the structure of the
    // table (from a select of no rows, in a transaction of its own that is
    // rolled back) and the inputs. Throws db::DbError.
    void ImpostaTabella(TDataModuleMelvorn &DataModule, const QString &Titolo, const QString &Tabella,
                        const Colonne &Colonne);
    // The row; after filling it, MostraRiga puts it into the inputs.
    db::MemTable &Riga() const;
    void NuovaRiga();
    void MostraRiga();

    // After OK has written the row: true lets the dialog close with OK.
    virtual bool Conferma() = 0;

    // The row becomes what Scrivi writes into it (the record as stored now)
    // with the values of the columns the user changed since the dialog
    // opened put back over it; the inputs show the result.
    void RiscriviSottoICambiati(const std::function<void(db::MemTable &)> &Scrivi);

private:
    struct Dati;
    std::unique_ptr<Dati> d;
    void Ok();
};

// The dialog of one record class: the row filled from the record, and on
// OK the record read back, its own check (when it has one: a failure shows
// its text) and OnCloseQuery, which checks and saves.
template <class R>
class TZemXlsWriteFormDi : public TZemXlsWriteForm
{
public:
    void ImpostaRecord(const R &Record)
    {
        m_record = Record;
        NuovaRiga();
        m_record.ScriviInDataset(Riga());
        MostraRiga();
    }
    // After OK: the record as the row holds it.
    const R &Record() const { return m_record; }

    // Called from OnCloseQuery: the record becomes Memorizzato (the record
    // as stored now) with the columns the user changed in the dialog over
    // it, so that what another user saved meanwhile in the other columns
    // stays; Record() and the inputs show it.
    void SovrapponiA(const R &Memorizzato)
    {
        RiscriviSottoICambiati([&](db::MemTable &Riga) { Memorizzato.ScriviInDataset(Riga); });
        m_record.CaricaDaDataset(Riga());
    }

    // Runs before the dialog closes with OK; false keeps it open.
    std::function<bool(R &Record)> OnCloseQuery;

protected:
    using TZemXlsWriteForm::TZemXlsWriteForm;

private:
    bool Conferma() override
    {
        m_record.CaricaDaDataset(Riga());
        if constexpr (requires(const R &r) { r.Verifica(); }) {
            try {
                m_record.Verifica();
            } catch (const XlsTemplateError &e) {
                messages::warning(e.message(), {}, this);
                return false;
            }
        }
        return !OnCloseQuery || OnCloseQuery(m_record);
    }

    R m_record;
};

} // namespace melvorn::xlstemplates
