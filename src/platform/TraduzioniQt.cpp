#include "platform/TraduzioniQt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace melvorn::traduzioni {

bool assicuraQtItaliano()
{
    QCoreApplication *applicazione = QCoreApplication::instance();
    // A text every translation of Qt has: translated, Qt speaks a language
    // already (ours, or the one the host chose).
    if (!applicazione || QCoreApplication::translate("QPlatformTheme", "&Yes") != QLatin1String("&Yes"))
        return false;
    const QString cartella = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto traduzioni = std::make_unique<QTranslator>();
    if (!traduzioni->load(QStringLiteral("qtbase_it"), cartella)) {
        static bool detto = false;
        if (!detto)
            qWarning("melvorn: no qtbase_it.qm in %s (package qt6-translations-l10n): Qt's own dialogs stay in English",
                     qUtf8Printable(cartella));
        detto = true;
        return false;
    }
    if (!QCoreApplication::installTranslator(traduzioni.get()))
        return false;
    // It lives as long as the application, whatever library put it there.
    traduzioni.release()->setParent(applicazione);
    return true;
}

} // namespace melvorn::traduzioni
