#pragma once
// Where a point of the module's screen lies on the real screen.
//
// The module places its popups by its own geometry: a form's Left and Top (as designed, not
// where Qt shows the window), its controls' bounds, and a grid's rows and columns at the grid's
// nominal header height, row height, indicator and column widths. The Qt grid sizes its rows and
// columns to their texts, so those figures are not where the cells are on the screen. A point
// on a cell of a grid shown in a window maps onto that cell as the Qt grid shows it (the same
// share of the cell's width and height); a point elsewhere inside a shown form maps by the
// form's offset on the screen; any other point stays as it is.
#include "vcl/Controls.h"

#include <QPoint>

namespace qtui {

// The control's top-left corner on the module's screen: its own and its parents' positions.
vcl::TPoint ModelScreenOrigin(const vcl::TControl& control);

// Maps a point of the module's screen (see above). Needs a QApplication.
QPoint ModelToScreen(vcl::TPoint point);

} // namespace qtui
