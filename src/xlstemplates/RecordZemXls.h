#pragma once

#include "dbutil/MemTable.h"
#include "dbutil/Statement.h"
#include "dbutil/Value.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace melvorn::xlstemplates {

// What the three record classes share: the four converters by column name,
// over the record's Colonne(), ValoreColonna (a column as written) and
// ImpostaColonna (a column as read).
template <class Record>
class TRecordZemXls
{
public:
    // A dataset row: the current row of the table, or its edit buffer.
    void CaricaDaDataset(const db::MemTable &Tabella)
    {
        const QStringList &colonne = Record::Colonne();
        for (int i = 0; i < colonne.size(); ++i)
            self().ImpostaColonna(i, Tabella.field(colonne[i]));
    }
    void CaricaDaSQL(db::Statement &St)
    {
        const QStringList &colonne = Record::Colonne();
        for (int i = 0; i < colonne.size(); ++i)
            self().ImpostaColonna(i, St.field(colonne[i]).value());
    }
    void ScriviInDataset(db::MemTable &Tabella) const
    {
        const QStringList &colonne = Record::Colonne();
        for (int i = 0; i < colonne.size(); ++i)
            Tabella.setValue(colonne[i], self().ValoreColonna(i));
    }
    void ScriviInSQL(db::Statement &St) const
    {
        const QStringList &colonne = Record::Colonne();
        for (int i = 0; i < colonne.size(); ++i)
            St.param(colonne[i]) = self().ValoreColonna(i);
    }

    void CopiaDa(const Record &Altro) { self() = Altro; }

protected:
    // Reading: NULL gives 0, empty, or no time.
    static std::int32_t intero(const db::Value &v) { return std::int32_t(v.toInt64()); }
    static QString testo(const db::Value &v) { return v.isNull() ? QString() : v.toString(); }
    static db::Timestamp istante(const db::Value &v) { return v.isNull() ? db::Timestamp{} : v.toTimestamp(); }
    // Writing: 0, empty and no time as NULL.
    static db::Value interoONull(std::int32_t n) { return n == 0 ? db::Value() : db::Value(n); }
    static db::Value testoONull(const QString &s) { return s.isEmpty() ? db::Value() : db::Value(s); }
    static db::Value istanteONull(const db::Timestamp &t) { return t.date.isValid() ? db::Value(t) : db::Value(); }

private:
    Record &self() { return static_cast<Record &>(*this); }
    const Record &self() const { return static_cast<const Record &>(*this); }
};

} // namespace melvorn::xlstemplates
