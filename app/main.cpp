#include "application.h"
#include "shell.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    tapsola::setUpApplication();
    tapsola::WindowShell window;
    window.showCentred();
    return QApplication::exec();
}
