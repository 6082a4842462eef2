#pragma once

namespace tapsola {

// Qt ends a program whose platform cannot be opened (no display, a display that has gone, an unknown
// QT_QPA_PLATFORM) with a fatal message, that is abort(): a core dump and a crash report for what is only a
// matter of where the program was started. From guardStartup() until startupDone(), a fatal message becomes
// one line on stderr that says what is missing and what to do, and exit status 1. Other messages wait and
// startupDone() passes them on, so that a start that fails shows that line alone.
void guardStartup();
void startupDone();

} // namespace tapsola
