#pragma once

namespace tapsola {

// The program's own command-line options; Qt's own (-platform, -style, ...) are left to Qt.
struct Options {
    double zoom = 1.0;       // --zoom PERCENT
    bool fullScreen = false; // --full-screen
    bool audience = false;   // --audience
};

// Read before anything else, so that they need no display. --help prints the help and --version the version,
// and exit with status 0; a bad value, or an argument that neither the program nor Qt takes, prints one line
// and exits with status 2, before any window opens.
Options readOptions(int argc, char* argv[]);

} // namespace tapsola
