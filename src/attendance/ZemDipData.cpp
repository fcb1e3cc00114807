#include "attendance/ZemDipData.h"

#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"

#include <array>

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

    while (st.fetch()) {
        d.Id = st.field(colId).asInt();
        d.Matricola = st.field(colMatricola).asInt();
        for (size_t i = 0; i < testi.size(); ++i)
            *testi[i].second = st.field(colonne[i]).asString();
        List.Add(d);
    }
}

} // namespace melvorn::attendance
