#pragma once
// The one QApplication of the Qt tests, on the offscreen platform unless one is named.
#include <QString>
#include <QStringList>

namespace qttest {

// Warnings Qt logged since the last call (the item-model tester reports through them).
QStringList TakeQtWarnings();

} // namespace qttest
