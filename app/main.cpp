#include "application.h"
#include "options.h"
#include "shell.h"
#include "startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    const tapsola::Options options = tapsola::readOptions(argc, argv);
    tapsola::guardStartup();
    QApplication app(argc, argv);
    tapsola::startupDone();
    tapsola::setUpApplication();
    tapsola::WindowShell window;
    window.startZoomed(options.zoom);
    window.showCentred();
    if (options.fullScreen)
        window.setFullScreen(true);
    return QApplication::exec();
}
