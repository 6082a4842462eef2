#pragma once

#include "layout.h"

#include <QFont>

namespace tapsola {

// Application-wide look, once before the window is built: the Fusion style (it fills coloured button
// faces from the palette on every platform) and the program's icon, which every window then carries.
void setUpApplication();

// The face by name with metric-compatible fallbacks: where "MS Sans Serif", "Arial" or "Arial Black" is
// missing, a sans-serif face of the same size and weight that keeps every caption inside its control.
QFont designFont(const layout::FontDesign& design);

} // namespace tapsola
