#pragma once

class QWidget;

namespace melvorn::dialogs {

// Moves a top-level window to the centre of its screen's free area.
void CentraSulDesktop(QWidget *window);

} // namespace melvorn::dialogs
