// What the Wayland compositor is told of the window's size when that size changes while a frame of the window
// waits for the compositor, as on a busy machine: stopped here for a moment (SIGSTOP), after which Qt's plugin
// counts the window as not exposed. Run under run_on_weston.sh, which names the compositor's process; the
// Wayland library's log of requests (WAYLAND_DEBUG=client) goes to a file that the test reads (its objects
// are named xdg_surface@N up to libwayland 1.21, xdg_surface#N later).
#include "application.h"
#include "operator_window.h"
#include "window_checks.h"
#include "zoom_controls.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>
#include <QWindow>

#include <csignal>
#include <cstdio>
#include <optional>
#include <sys/types.h>
#include <unistd.h>

using namespace tapsola;
using namespace tapsola::test;

namespace {

// Standard error into a file while it lives: the Wayland library writes its log there. Whatever else was
// written (a warning of Qt's) goes on to the real standard error at the end.
class WireLog {
public:
    WireLog()
    {
        file_.open();
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        dup2(file_.handle(), STDERR_FILENO);
    }
    ~WireLog()
    {
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        for (const QString& line : lines())
            if (!line.startsWith(QLatin1Char('[')))
                std::fprintf(stderr, "%s\n", qPrintable(line));
    }
    WireLog(const WireLog&) = delete;
    WireLog& operator=(const WireLog&) = delete;

    QStringList lines() const
    {
        QFile read(file_.fileName());
        read.open(QIODevice::ReadOnly);
        return QString::fromUtf8(read.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The size in the last window geometry that the program gave the compositor.
    std::optional<QSize> lastToldSize() const
    {
        static const QRegularExpression told(
            QStringLiteral(R"(-> xdg_surface[@#]\d+\.set_window_geometry\(-?\d+, -?\d+, (\d+), (\d+)\))"));
        std::optional<QSize> last;
        for (const QString& line : lines())
            if (const QRegularExpressionMatch m = told.match(line); m.hasMatch())
                last = QSize(m.captured(1).toInt(), m.captured(2).toInt());
        return last;
    }

private:
    QTemporaryFile file_;
    int saved_ = -1;
};

WireLog* wireLog = nullptr;

// The compositor stopped while it lives, and going on again afterwards, whatever the test's outcome.
class StoppedCompositor {
public:
    explicit StoppedCompositor(pid_t pid) : pid_(pid) { kill(pid_, SIGSTOP); }
    ~StoppedCompositor() { resume(); }
    StoppedCompositor(const StoppedCompositor&) = delete;
    StoppedCompositor& operator=(const StoppedCompositor&) = delete;

    void resume()
    {
        if (pid_ > 0)
            kill(pid_, SIGCONT);
        pid_ = 0;
    }

private:
    pid_t pid_;
};

} // namespace

class ToldSizeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("wayland"))
            QSKIP("the compositor's side of the size is Wayland's");
        if (qEnvironmentVariableIntValue("TAPSOLA_COMPOSITOR_PID") <= 0)
            QSKIP("the compositor's process is not named (run_on_weston.sh names it)");
        QVERIFY2(qEnvironmentVariable("WAYLAND_DEBUG").contains(QLatin1String("client")),
                 "WAYLAND_DEBUG=client: the test reads the requests from the Wayland library's log");
    }

    // Zoomed while a frame waits: once the compositor answers again, it has the new size. Qt before 6.8 told it
    // no window geometry meanwhile and none afterwards; the compositor kept the old one around the new picture.
    void sizeChangedWhileAFrameWaitsReachesTheCompositor()
    {
        auto operatorWindow = openWindow(Time::Manual);
        QWindow& window = *operatorWindow->windowHandle();
        const std::optional<QSize> before = wireLog->lastToldSize();
        QVERIFY2(before.has_value(), "no window geometry told at the start");
        const QSize clientBefore = operatorWindow->size();

        StoppedCompositor stopped(qEnvironmentVariableIntValue("TAPSOLA_COMPOSITOR_PID"));
        // A frame that is not acknowledged: after Qt's 100 ms the window counts as not exposed.
        operatorWindow->update();
        QVERIFY2(waitUntil([&] { return !window.isExposed(); }, 3000),
                 "the window still counts as exposed with its frame unacknowledged");
        operatorWindow->zoomControls().zoomIn();
        settle();
        const QSize clientAfter = operatorWindow->size();
        QVERIFY2(clientAfter != clientBefore, "the zoom did not change the window's size");
        stopped.resume();

        QVERIFY2(waitUntil([&] { return window.isExposed(); }), "the window was not exposed again");
        const QSize expected = *before + (clientAfter - clientBefore);
        const bool told = waitUntil([&] { return wireLog->lastToldSize() == expected; });
        const QSize last = wireLog->lastToldSize().value_or(QSize());
        QVERIFY2(told, qPrintable(QStringLiteral("the compositor was last told %1x%2, not %3x%4")
                                      .arg(last.width()).arg(last.height())
                                      .arg(expected.width()).arg(expected.height())));
    }
};

int main(int argc, char* argv[])
{
    WireLog log;
    wireLog = &log;
    tapsola::Application app(argc, argv);
    ToldSizeTest test;
    const int status = tapsola::Application::finish(QTest::qExec(&test, argc, argv));
    wireLog = nullptr;
    return status;
}

#include "told_size_test.moc"
