#pragma once

#include <QStringList>

namespace melvorn::schema {

// The host's tables of the users database (user/user.fdb) that melvorn
// reads and writes but never creates: UTENTI, TABQUORVEL, NELPOLOGFUNZ and
// the generator of the window log. Used by the tests and the demo host.
QStringList usersDatabaseStatements();

} // namespace melvorn::schema
