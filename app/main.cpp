#include "application.h"
#include "operator_window.h"
#include "options.h"
#include "session.h"
#include "startup.h"
#include "steady_clock.h"

#include <memory>

int main(int argc, char* argv[])
{
    const tapsola::Options options = tapsola::readOptions(argc, argv);
    tapsola::guardStartup();
    tapsola::Application app(argc, argv);
    tapsola::startupDone();
    tapsola::Session session(std::make_unique<tapsola::SteadyClock>());
    tapsola::OperatorWindow window(session);
    window.view().startZoomed(options.zoom);
    if (options.audience)
        window.audience().openAtStart();
    window.showCentred();
    if (options.fullScreen)
        window.view().setFullScreen(true);
    return tapsola::Application::finish(tapsola::Application::exec());
}
