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

    // What `main` returns once the event loop is done. On Wayland the process ends here, with the windows
    // still in place: nothing is saved, and Qt 6.4's Wayland plugin, tearing windows down while its own
    // thread still handles their frame acknowledgements, can crash or hang at a program's end ("QMutex:
    // destroying locked mutex", then a failed assertion in libwayland). Elsewhere Qt tears down as usual,
    // which on X11 hands a copied order to the desktop's clipboard manager.
    static int finish(int status);
};

// The face by name with metric-compatible fallbacks: where "MS Sans Serif", "Arial" or "Arial Black" is
// missing, a sans-serif face of the same size and weight that keeps every caption inside its control.
QFont designFont(const layout::FontDesign& design);

} // namespace tapsola
