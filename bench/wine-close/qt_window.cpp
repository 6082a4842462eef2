// The least a Qt Widgets program needs for a window: one QLabel and the event loop. Built with the same
// cross compiler and the same cross Qt as tapsola.exe, it tells whether a slow close under Wine comes
// from the program or from Qt on Wine.
//
// Each step of the close is written to stderr with the wall clock time (Unix seconds), so that a script
// on the Linux side can put it on the same time line as what it sees on the X display.

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

void mark(const char* what)
{
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    // FILETIME counts 100 ns steps from 1601; Unix time starts 11644473600 s later.
    unsigned long long t = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    t -= 116444736000000000ULL;
    std::fprintf(stderr, "mark %s %llu.%07llu\n", what, t / 10000000ULL, t % 10000000ULL);
    std::fflush(stderr);
}

class Window : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        mark("close");
        event->accept();
    }
};

} // namespace

int main(int argc, char* argv[])
{
    std::atexit([] { mark("atexit"); });
    int status = 0;
    {
        QApplication app(argc, argv);
        Window window(QStringLiteral("WineCloseQt"));
        window.setWindowTitle(QStringLiteral("WineCloseQt"));
        window.resize(400, 300);
        window.show();
        status = QApplication::exec();
        mark("exec-returned");
    }
    mark("app-destroyed");
    return status;
}
