/*
 * Builds a grid's stored layout from its statement's column descriptions: the listed fields come
 * first, in the listed order, and the rest follow hidden, before the layout is saved under
 * project, situation and the demo user.
 */
#include "host/DemoLayout.h"

#include "dbutil/Database.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "grid/AspettoGriglia.h"
#include "grid/KVTGrid.h"
#include "host/DemoData.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace melvorn::demo {

void seedGridLayout(db::Database &db, int situation, const QString &select, std::initializer_list<DemoColumn> shown)
{
    std::vector<grid::ColonnaAspetto> columns;
    {
        // The statement is only prepared, never run, and this block ends it and its transaction
        // before the layout is saved.
        db::Transaction tr(db);
        db::Statement st(tr, select);
        st.prepare();
        std::vector<grid::ColonnaAspetto> hidden;
        for (const db::ColumnInfo &c : st.columns()) {
            // A display width of 10 gives 74 pixels, while 2 is raised to 60 and 50 is capped at
            // 240.
            const QString origin = grid::CampiPersonalizzati{}.Espressione(c.alias, c.origin());
            // Hidden fields keep the width the grid would give them, for when a user shows one.
            hidden.push_back({c.alias, origin, c.alias, qBound(60, c.displayWidth() * 7 + 4, 240), 0, false});
        }
        for (const DemoColumn &s : shown) {
            const QString field = QString::fromLatin1(s.field);
            const auto found = std::find_if(hidden.begin(), hidden.end(),
                                            [&](const grid::ColonnaAspetto &c) { return c.NomeCampo == field; });
            if (found == hidden.end())
                throw std::runtime_error(("the grid's statement has no field " + field).toStdString());
            columns.push_back({field, found->Origine, QString::fromUtf8(s.caption), s.width, 0, true});
            // Erasing stops the field being added again as hidden, and listing a field twice then
            // throws.
            hidden.erase(found);
        }
        columns.insert(columns.end(), hidden.begin(), hidden.end());
    }
    grid::SalvaAspetto(db, QStringLiteral("STOASP1"), {kCodiceProgetto, situation, kDemoUser}, columns, {});
}

} // namespace melvorn::demo
