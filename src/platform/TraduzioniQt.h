#pragma once

// Qt's own texts (standard buttons, file, print, font and colour dialogs)
// in Italian, whatever the system locale and whatever host runs us.
namespace melvorn::traduzioni {

// Installs Qt's Italian translations (qtbase_it.qm, from Qt's translations
// folder) on the running application when it has none for Qt's own texts,
// so at most once; a host that translates them itself is left as it is.
// Changes no locale and creates no application. True when it installed
// them now; without the translation file, or without an application, it
// does nothing and the dialogs stay in English.
bool assicuraQtItaliano();

} // namespace melvorn::traduzioni
