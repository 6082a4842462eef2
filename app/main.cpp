/*
 * Brings the program up in a fixed order: options, then the Application between guardStartup() and
 * startupDone(), then the Program, whose window is zoomed before it is shown and made full screen
 * only afterwards. The event loop's result passes through finish().
 */
#include "application.h"
#include "options.h"
#include "program.h"
#include "startup.h"
#include "steady_clock.h"

#include <memory>

int main(int argc, char* argv[])
{
    const tapsola::Options options = tapsola::readOptions(argc, argv);
    tapsola::guardStartup();
    tapsola::Application app(argc, argv);
    tapsola::startupDone();
    tapsola::Program program(std::make_unique<tapsola::SteadyClock>());
    tapsola::OperatorWindow& window = program.operatorWindow();
    window.zoomControls().startZoomed(options.zoom);
    if (options.audience)
        program.audience().openAtStart();
    window.showCentred();
    if (options.fullScreen)
        window.zoomControls().setFullScreen(true);
    return tapsola::Application::finish(tapsola::Application::exec());
}
