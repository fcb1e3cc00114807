#pragma once

#include <QString>
#include <QStringList>

class QFont;
class QWidget;

namespace melvorn::db {
class Database;
}

namespace melvorn::output {

// The grid's print command, after the grid stored its layout: a new print
// job owned by Owner (the grid) and its options dialog, shown modally with
// the grid's font. Situazione is the one the layout is stored under; SQL
// the statement the grid's query runs now; Database holds STOASP1.
void StampaGriglia(qint32 CodiceProgetto, qint32 Situazione, qint32 Utente, const QString &TabellaPrincipale,
                   const QStringList &SQL, const QString &DirectoryBin, db::Database *Database, const QFont &Font,
                   QWidget *Owner);

} // namespace melvorn::output
