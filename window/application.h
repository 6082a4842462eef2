#pragma once

#include "layout.h"

#include <QApplication>
#include <QFont>

namespace tapsola {

// The program's application: Qt's, with everything that decides how the program draws and looks, set once
// before any window is built. `main` makes it, and so does every window test, so that the tests paint
// exactly as the program does; whatever else must be set for drawing belongs here, not in `main`.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
};

// The face by name with metric-compatible fallbacks: where "MS Sans Serif", "Arial" or "Arial Black" is
// missing, a sans-serif face of the same size and weight that keeps every caption inside its control.
QFont designFont(const layout::FontDesign& design);

} // namespace tapsola
