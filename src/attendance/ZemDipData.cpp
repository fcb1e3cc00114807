#include "attendance/ZemDipData.h"

#include "dbutil/DbError.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"

#include <QStringList>

#include <array>
#include <set>

namespace melvorn::attendance {

bool TZemDipData::Sospeso() const
{
    return Status == QLatin1String("sospeso");
}

QString TZemDipData::NomeCompleto() const
{
    if (!Cognome.isEmpty() && !Nome.isEmpty())
        return Cognome + QLatin1Char(' ') + Nome;
    return Cognome.isEmpty() ? Nome : Cognome;
}

std::shared_ptr<const TOrariContratto> TZemDipData::Contratto() const
{
    return std::make_shared<const TOrariContratto>(Orari);
}

namespace {

constexpr int kMassimoElencati = 10;

// The first column of the row that the engine cannot hand over, or empty.
QString colonnaNonLeggibile(db::Transaction &tr, std::int32_t id, const QStringList &colonne)
{
    for (const QString &colonna : colonne) {
        db::Statement st(tr, QStringLiteral("SELECT %1 FROM ZEMDIP WHERE ID=:ID").arg(db::NomeSQL(colonna)));
        st.param(QStringLiteral("ID")) = id;
        st.execute();
        try {
            st.fetch();
        } catch (const db::DbError &) {
            return colonna;
        }
    }
    return {};
}

// "Cognome Nome (matricola n, ID n)" as far as they can be read.
QString descriviDipendente(db::Transaction &tr, std::int32_t id, std::int32_t matricola)
{
    QStringList nome;
    for (const char *colonna : {"COGNOME", "NOME"}) {
        db::Statement st(tr, QStringLiteral("SELECT %1 FROM ZEMDIP WHERE ID=:ID").arg(QLatin1String(colonna)));
        st.param(QStringLiteral("ID")) = id;
        st.execute();
        try {
            if (st.fetch() && !st.field(0).asString().trimmed().isEmpty())
                nome << st.field(0).asString().trimmed();
        } catch (const db::DbError &) {
            continue; // a name that cannot be read is left out
        }
    }
    const QString numeri = QStringLiteral("matricola %1, ID %2").arg(matricola).arg(id);
    return nome.isEmpty() ? numeri : nome.join(QLatin1Char(' ')) + QStringLiteral(" (") + numeri + QLatin1Char(')');
}

// The employees that were not read: every ID missing from Letti (numbers
// always come through), with the column that stops each one.
QStringList nonLeggibili(db::Transaction &tr, const TZemDipDataList &Letti, const QStringList &colonne)
{
    std::set<std::int32_t> letti;
    for (const TZemDipData &d : Letti)
        letti.insert(d.Id);
    db::Statement ids(tr, QStringLiteral("SELECT ID, MATRICOLA FROM ZEMDIP ORDER BY COGNOME,NOME"));
    ids.execute();
    QStringList righe;
    int altri = 0;
    while (ids.fetch()) {
        const std::int32_t id = ids.field(0).asInt();
        if (letti.count(id))
            continue;
        const QString colonna = colonnaNonLeggibile(tr, id, colonne);
        if (colonna.isEmpty())
            continue; // read now: it was not the row, or it changed meanwhile
        if (righe.size() == kMassimoElencati) {
            ++altri;
            continue;
        }
        righe << QStringLiteral("Dipendente %1 non leggibile: campo %2")
                     .arg(descriviDipendente(tr, id, ids.field(1).asInt()), colonna);
    }
    if (altri > 0)
        righe << QStringLiteral("... e altri %1 dipendenti non leggibili").arg(altri);
    return righe;
}

} // namespace

void TZemDipDataAccess::CaricaTutti(TZemDipDataList &List)
{
    db::Statement st(m_tr, QStringLiteral("SELECT * FROM ZEMDIP ORDER BY COGNOME,NOME"));
    st.execute();

    // Each text column with the field it fills, looked up by name once.
    TZemDipData d;
    TestiContratto &o = d.Orari;
    const std::array<std::pair<const char *, QString *>, 21> testi{{
        {"NOMEUTENTE", &d.NomeUtente}, {"COGNOME", &d.Cognome}, {"NOME", &d.Nome},
        {"CODICE_FISCALE", &d.CodiceFiscale}, {"CODICE_DITTA", &d.CodiceDitta},
        {"INAIL_DIP", &d.InailDip}, {"QUALIFICA", &d.Qualifica}, {"QUALIFICA2", &d.Qualifica2},
        {"STATUS", &d.Status},
        {"INISTD1", &o.IniStd1}, {"FINSTD1", &o.FinStd1}, {"INISTD2", &o.IniStd2}, {"FINSTD2", &o.FinStd2},
        {"INIECC1", &o.IniEcc1}, {"FINECC1", &o.FinEcc1}, {"INIECC2", &o.IniEcc2}, {"FINECC2", &o.FinEcc2},
        {"INIFEECC1", &o.IniFeEcc1}, {"FINFEECC1", &o.FinFeEcc1},
        {"INIFEECC2", &o.IniFeEcc2}, {"FINFEECC2", &o.FinFeEcc2},
    }};
    std::array<int, testi.size()> colonne{};
    for (size_t i = 0; i < testi.size(); ++i)
        colonne[i] = st.field(QLatin1String(testi[i].first)).index();
    const int colId = st.field(QStringLiteral("ID")).index();
    const int colMatricola = st.field(QStringLiteral("MATRICOLA")).index();

    // Half a list would be taken for all the employees: nothing of it is kept.
    TZemDipDataList letti;
    try {
        while (st.fetch()) {
            d.Id = st.field(colId).asInt();
            d.Matricola = st.field(colMatricola).asInt();
            for (size_t i = 0; i < testi.size(); ++i)
                *testi[i].second = st.field(colonne[i]).asString();
            letti.Add(d);
        }
    } catch (const db::DbError &e) {
        QStringList messaggio{e.message()};
        try {
            QStringList nomi;
            for (const db::ColumnInfo &c : st.columns())
                nomi << c.name;
            messaggio << nonLeggibili(m_tr, letti, nomi);
        } catch (const db::DbError &) {
            // Not known: the engine's text alone says what went wrong.
        }
        throw TDipendentiNonLeggibili(messaggio.join(QStringLiteral("\r\n")));
    }
    for (const TZemDipData &dipendente : letti)
        List.Add(dipendente);
}

} // namespace melvorn::attendance
