#include "application.h"
#include "shell.h"
#include "startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    tapsola::guardStartup();
    QApplication app(argc, argv);
    tapsola::startupDone();
    tapsola::setUpApplication();
    tapsola::WindowShell window;
    window.showCentred();
    return QApplication::exec();
}
