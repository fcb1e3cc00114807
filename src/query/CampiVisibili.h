#pragma once

#include "query/CostruttoreSql.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace melvorn::query {

// Selezione of a field in the trimming dialog.
namespace selezione {
inline constexpr int Escluso = 0; // left out of the list
inline constexpr int Tenuto = 1;  // in the list, not in use
inline constexpr int InUso = 2;   // shown, or with a condition: stays as it is
inline constexpr int Testata = 9; // the table's header
} // namespace selezione

// A table of the query (TabCVTmp1): the main table, then each LEFT-joined
// table with its folder and alias letter. Selezione 1: its fields are
// trimmed.
struct TabellaVisibile
{
    QString NomeTabella;
    QString PercorsoTabella;
    QString Lettera;
    int Selezione = 0;
};

// A field of a ticked table (TabCVTmp2), bare for the main table, with its
// alias for a joined one; or a table's header.
struct CampoVisibile
{
    QString NomeCampo;
    int Selezione = 0;
    int Tabella = 0; // index in Tabelle
};

// Trimming the field list to the fields of interest: the tables of the
// query, their fields with what the list makes of them, and the list
// rebuilt from the choice. Names are kept whole.
class TCampiVisibili
{
public:
    TCampiVisibili(std::vector<RigaCampo> Lista, const QString &TabellaPrincipale);

    std::vector<TabellaVisibile> Tabelle;
    std::vector<CampoVisibile> Campi;

    bool TabellaScelta() const;
    // Fills Campi from the ticked tables; CampiDi gives a table's field names
    // in field order (and may throw, leaving Campi as it was).
    void MostraCampi(const std::function<QStringList(const QString &Tabella)> &CampiDi);
    // The field list rebuilt (TabIntTmp2), numbered from 1: ticked tables
    // keep the fields chosen, in use ones with their kind and condition;
    // headers and links stay, and so do the rows of tables left alone and
    // of RIGHT-joined tables.
    std::vector<RigaCampo> Aggiorna() const;

private:
    const RigaCampo *RigaDelCampo(const QString &Nome) const;

    std::vector<RigaCampo> m_lista;
    QHash<QString, int> m_righe; // first row of each name, links left out
};

} // namespace melvorn::query
