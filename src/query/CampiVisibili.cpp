/*
 * Builds the data for the field-trimming dialog from a copy of the field list, then rebuilds the
 * list from the choice made. The constructor lists the query's tables and indexes the rows by
 * name. MostraCampi is called once tables are ticked and fills Campi. Aggiorna then walks the list
 * section by section, one section per header, and replaces the rows of ticked tables with the
 * chosen fields.
 */
#include "query/CampiVisibili.h"

namespace melvorn::query {

TCampiVisibili::TCampiVisibili(std::vector<RigaCampo> Lista, const QString &TabellaPrincipale)
    : m_lista(std::move(Lista))
{
    Tabelle.push_back({TabellaPrincipale, QString(), QString(), 0});
    for (int i = 0; i < int(m_lista.size()); ++i) {
        const RigaCampo &r = m_lista[size_t(i)];
        if (r.Mostra == mostra::TestataLeft) {
            // A LEFT header reads "TABLE = L". The text before '=', minus one trailing blank, is
            // the table, and the last character is the alias letter; the condition is the folder.
            // "CLIENTI = B" gives "CLIENTI" and "B".
            QString nome = r.Nome.section(QLatin1Char('='), 0, 0);
            if (nome.endsWith(QLatin1Char(' ')))
                nome.chop(1);
            Tabelle.push_back({nome, r.Condizione, r.Nome.right(1), 0});
        }
        // Only the first row of each name is indexed, and link rows never are.
        if (r.Mostra != mostra::Collegamento && !m_righe.contains(r.Nome))
            m_righe.insert(r.Nome, i);
    }
}

bool TCampiVisibili::TabellaScelta() const
{
    for (const TabellaVisibile &t : Tabelle)
        if (t.Selezione == 1)
            return true;
    return false;
}

const RigaCampo *TCampiVisibili::RigaDelCampo(const QString &Nome) const
{
    const auto it = m_righe.constFind(Nome);
    return it == m_righe.constEnd() ? nullptr : &m_lista[size_t(*it)];
}

void TCampiVisibili::MostraCampi(const std::function<QStringList(const QString &Tabella)> &CampiDi)
{
    std::vector<CampoVisibile> campi;
    for (int t = 0; t < int(Tabelle.size()); ++t) {
        const TabellaVisibile &tabella = Tabelle[size_t(t)];
        if (tabella.Selezione != 1)
            continue;
        // A joined table's fields are looked up as "L.FIELD", the form they take in the list.
        const QString prefisso = t == 0 ? QString() : tabella.Lettera + QLatin1Char('.');
        campi.push_back({t == 0 ? tabella.NomeTabella : tabella.NomeTabella + QStringLiteral(" = ") + tabella.Lettera,
                         selezione::Testata, t});
        for (const QString &campo : CampiDi(tabella.NomeTabella)) {
            const QString nome = prefisso + campo;
            const RigaCampo *r = RigaDelCampo(nome);
            int s = selezione::Escluso;
            if (r)
                s = mostra::Mostrata(r->Mostra) || !r->Condizione.isEmpty() ? selezione::InUso : selezione::Tenuto;
            campi.push_back({nome, s, t});
        }
    }
    // Campi is built aside and moved in at the end, so a throwing CampiDi leaves it untouched.
    Campi = std::move(campi);
}

std::vector<RigaCampo> TCampiVisibili::Aggiorna() const
{
    // A table counts as ticked for the rebuild when Campi holds its header.
    std::vector<bool> rifilata(Tabelle.size(), false);
    for (const CampoVisibile &c : Campi)
        if (c.Selezione == selezione::Testata)
            rifilata[size_t(c.Tabella)] = true;

    std::vector<RigaCampo> out;
    auto copia = [&](size_t da, size_t a) {
        out.insert(out.end(), m_lista.begin() + std::ptrdiff_t(da), m_lista.begin() + std::ptrdiff_t(a));
    };
    auto campiScelti = [&](int t) {
        for (const CampoVisibile &c : Campi) {
            if (c.Tabella != t || c.Selezione == selezione::Testata || c.Selezione == selezione::Escluso)
                continue;
            // Kept fields become hidden rows with no condition; in-use ones take their kind and
            // condition from their first row.
            const RigaCampo *r = c.Selezione == selezione::InUso ? RigaDelCampo(c.NomeCampo) : nullptr;
            if (r)
                out.push_back({0, c.NomeCampo, r->Mostra, r->Condizione});
            else
                out.push_back({0, c.NomeCampo, mostra::Nascosto, QString()});
        }
    };
    // Where the rows of the header at i end: at the next header.
    const size_t n = m_lista.size();
    auto fineDi = [&](size_t i) {
        while (i < n && !mostra::Testata(m_lista[i].Mostra))
            ++i;
        return i;
    };

    // Rows before the first header belong to the main table, index 0.
    size_t i = fineDi(0);
    if (rifilata[0])
        campiScelti(0);
    else
        copia(0, i);
    size_t left = 0;
    while (i < n) {
        const size_t fine = fineDi(i + 1);
        // A RIGHT header is copied whole with its rows, and is not counted among the joined
        // tables.
        if (m_lista[i].Mostra == mostra::TestataRight) {
            copia(i, fine);
            i = fine;
            continue;
        }
        // Any other header is the next LEFT-joined table, in the order the constructor filled
        // Tabelle. The header and its link rows stay, then its fields are chosen or copied. With
        // table 1 ticked, [A, B, H1, L, C, H2 right, E] gives A, B, H1, L, the chosen fields, H2,
        // E.
        ++left;
        size_t k = i + 1;
        while (k < fine && m_lista[k].Mostra == mostra::Collegamento)
            ++k;
        copia(i, k);
        if (left < rifilata.size() && rifilata[left])
            campiScelti(int(left));
        else
            copia(k, fine);
        i = fine;
    }
    // Every row, copied or new, is renumbered from 1 in output order.
    int numero = 0;
    for (RigaCampo &r : out)
        r.Numero = ++numero;
    return out;
}

} // namespace melvorn::query
