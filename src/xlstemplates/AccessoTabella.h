#pragma once

#include "dbutil/DbError.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <limits>
#include <memory>

namespace melvorn::xlstemplates {

// What the three access components share: one table with the key ID, its
// generator, and a column that selects several rows (the file, the
// template). Statements are prepared on first use and run in the owner's
// transaction; starting and ending it is the owner's business.
template <class Record>
class TAccessoTabella
{
public:
    TAccessoTabella(db::Transaction &Tr, QString Tabella, QString Generatore, QString ColonnaElenco)
        : m_tr(Tr), m_tabella(std::move(Tabella)), m_generatore(std::move(Generatore)),
          m_colonnaElenco(std::move(ColonnaElenco))
    {
    }
    virtual ~TAccessoTabella() = default;
    TAccessoTabella(const TAccessoTabella &) = delete;
    TAccessoTabella &operator=(const TAccessoTabella &) = delete;

    // True and Record filled when the row exists.
    bool CaricaPerID(std::int32_t ID, Record &R)
    {
        db::Statement &st = statement(m_perID, QStringLiteral("SELECT * FROM %1 WHERE ID=:ID").arg(m_tabella));
        st.param(QStringLiteral("ID")) = ID;
        st.execute();
        const bool trovato = st.fetch();
        if (trovato)
            R.CaricaDaSQL(st);
        st.close();
        return trovato;
    }

    // UPDATE OR INSERT on ID; a record with ID 0 first takes the next ID.
    // Throws db::TestoNonMemorizzabile naming the column's caption.
    void Salva(Record &R)
    {
        if (R.ID == 0)
            R.ID = idDalGeneratore();
        if (!m_salva) {
            const QStringList &colonne = Record::Colonne();
            QStringList righe{QStringLiteral("UPDATE OR INSERT INTO %1(").arg(m_tabella)};
            for (qsizetype i = 0; i < colonne.size(); ++i)
                righe << QStringLiteral("  ") + colonne[i] + (i + 1 < colonne.size() ? QStringLiteral(",") : QString());
            righe << QStringLiteral(")") << QStringLiteral("VALUES(");
            for (qsizetype i = 0; i < colonne.size(); ++i)
                righe << QStringLiteral("  :") + colonne[i] + (i + 1 < colonne.size() ? QStringLiteral(",") : QString());
            righe << QStringLiteral(")");
            m_salva = std::make_unique<db::Statement>(m_tr, righe);
            // A text the database cannot hold is refused under the caption the user typed it at.
            const QHash<QString, QString> &titoli = Record::Titoli();
            for (auto t = titoli.cbegin(); t != titoli.cend(); ++t)
                m_salva->nominaCampo(t.key(), t.value());
        }
        R.ScriviInSQL(*m_salva);
        m_salva->execute();
    }

    void Elimina(std::int32_t ID)
    {
        db::Statement &st = statement(m_elimina, QStringLiteral("DELETE FROM %1 WHERE ID=:ID").arg(m_tabella));
        st.param(QStringLiteral("ID")) = ID;
        st.execute();
    }

protected:
    // LeggiGenID: a read transaction of its own, so that a new record has
    // its ID before anything is written.
    std::int32_t NuovoID() { return db::LeggiGenID(m_tr.database(), m_generatore, 1); }

    // Appends the rows whose selecting column has the value; true when any.
    template <class Lista>
    bool CaricaElenco(const db::Value &Valore, Lista &L)
    {
        db::Statement &st = elenco();
        st.param(m_colonnaElenco) = Valore;
        st.execute();
        bool alcuno = false;
        while (st.fetch()) {
            Record r;
            r.CaricaDaSQL(st);
            L.Add(r);
            alcuno = true;
        }
        st.close();
        return alcuno;
    }

    // The rows the same select would give (ContaRecordConParametri).
    std::int64_t ContaElenco(const db::Value &Valore)
    {
        db::Statement &st = elenco();
        st.param(m_colonnaElenco) = Valore;
        return db::ContaRecordConParametri(st);
    }

private:
    db::Statement &statement(std::unique_ptr<db::Statement> &st, const QString &sql)
    {
        if (!st)
            st = std::make_unique<db::Statement>(m_tr, sql);
        return *st;
    }

    db::Statement &elenco()
    {
        return statement(m_elenco, QStringLiteral("SELECT * FROM %1 WHERE %2=:%2").arg(m_tabella, m_colonnaElenco));
    }

    // In the owner's transaction, where the row is written: no transaction
    // per row, and a generator step is never undone anyway.
    std::int32_t idDalGeneratore()
    {
        db::Statement &st =
            statement(m_gen, QStringLiteral("SELECT GEN_ID(%1,1) FROM RDB$DATABASE").arg(m_generatore));
        st.execute();
        st.fetch();
        const std::int64_t id = st.field(0).asInt64();
        st.close();
        if (id < 1 || id > std::numeric_limits<std::int32_t>::max())
            throw db::DbError(QStringLiteral("Salva"),
                              QStringLiteral("Il valore %1 del generatore %2 non è un ID valido").arg(id).arg(m_generatore));
        return std::int32_t(id);
    }

    db::Transaction &m_tr;
    QString m_tabella;
    QString m_generatore;
    QString m_colonnaElenco;
    std::unique_ptr<db::Statement> m_perID;
    std::unique_ptr<db::Statement> m_elenco;
    std::unique_ptr<db::Statement> m_gen;
    std::unique_ptr<db::Statement> m_salva;
    std::unique_ptr<db::Statement> m_elimina;
};

// The access of the rows that belong to a template (IDTEMPLATE).
template <class Record>
class TAccessoDettaglio : public TAccessoTabella<Record>
{
public:
    TAccessoDettaglio(db::Transaction &Tr, QString Tabella, QString Generatore)
        : TAccessoTabella<Record>(Tr, std::move(Tabella), std::move(Generatore), QStringLiteral("IDTEMPLATE"))
    {
    }

    // A record of the template with the next ID of the generator.
    Record NuovoRecord(std::int32_t IdTemplate)
    {
        Record r;
        r.ID = this->NuovoID();
        r.IdTemplate = IdTemplate;
        return r;
    }
    // Appends the template's rows to Lista; true when any.
    template <class Lista>
    bool CaricaPerTemplate(std::int32_t IdTemplate, Lista &L)
    {
        return this->CaricaElenco(IdTemplate, L);
    }
    std::int64_t ContaPerTemplate(std::int32_t IdTemplate) { return this->ContaElenco(IdTemplate); }
};

} // namespace melvorn::xlstemplates
