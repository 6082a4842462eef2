#include "application.h"
#include "operator_window.h"
#include "options.h"
#include "session.h"
#include "startup.h"
#include "steady_clock.h"

#include <QApplication>

#include <memory>

int main(int argc, char* argv[])
{
    const tapsola::Options options = tapsola::readOptions(argc, argv);
    tapsola::guardStartup();
    // Qt keeps letters up to 64 pixels tall ready-made and fills larger ones from their outlines at every
    // paint: the audience view's letters on a projector are larger, and without this every spin frame there
    // cost three times the operator's window's. Read once, before anything is drawn; a value already set in
    // the environment is left alone.
    if (!qEnvironmentVariableIsSet("QT_MAX_CACHED_GLYPH_SIZE"))
        qputenv("QT_MAX_CACHED_GLYPH_SIZE", "256");
    QApplication app(argc, argv);
    tapsola::startupDone();
    tapsola::setUpApplication();
    tapsola::Session session(std::make_unique<tapsola::SteadyClock>());
    tapsola::OperatorWindow window(session);
    window.view().startZoomed(options.zoom);
    window.showCentred();
    if (options.fullScreen)
        window.view().setFullScreen(true);
    if (options.audience)
        window.audience().open();
    return QApplication::exec();
}
