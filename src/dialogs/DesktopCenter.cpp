/*
 * Centres a window by its current size on its own screen, or on the primary one; with no screen at
 * all the window stays where it is.
 */
#include "dialogs/DesktopCenter.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace melvorn::dialogs {

void CentraSulDesktop(QWidget *window)
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

} // namespace melvorn::dialogs
