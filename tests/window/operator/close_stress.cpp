// Opens the window, starts a draw with its access keys and closes the window at a random moment of the spin,
// as the compositor's close request does; again and again, in one process.
// Usage: close_stress CLOSES SEED [natural]
// Prints one line per close to standard output, and Qt's messages to standard error with the close they came
// in. A close that crashes ends the process.
//
// Qt's Wayland plugin takes the compositor's acknowledgement of a frame on a thread of its own and lets go of
// it there. Qt 6.4.2 lets go of it on closing too, without a lock: a close that falls within the few
// microseconds the other thread spends on it destroys it twice, or the window goes while that thread still
// uses it. So that a bounded run can find that, the plugin's thread here waits 2 ms before it lets go of an
// acknowledgement, which only widens the moment; "natural" runs without the wait.
#include "application.h"
#include "operator_window.h"
#include "window_checks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace tapsola;
using namespace tapsola::test;

namespace {

// Static initialisation runs on the main thread.
const pthread_t mainThread = pthread_self();
bool widen = true;
// Acknowledgements let go of on the plugin's thread; a widened run that saw none tested nothing.
std::atomic<long> widened{0};
// The close under way, from 1; past the last one once the closes are done. Qt's messages come from either
// thread and at any moment, so each says which close it fell in, or that it came at the process's end.
std::atomic<int> closeUnderWay{0};
int closeCount = 0;

void tagMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    const int k = closeUnderWay.load();
    if (k == 0 || k > closeCount)
        std::fprintf(stderr, "close_stress, %s: %s\n", k == 0 ? "before the first close" : "after the last close",
                     qPrintable(message));
    else
        std::fprintf(stderr, "close_stress, close %d: %s\n", k, qPrintable(message));
}

void* waylandClientLibrary()
{
    // Already there when the plugin calls; loaded privately by the plugin, so looked up by name.
    static void* library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
    return library;
}

} // namespace

struct wl_proxy;

// Exported from the executable (ENABLE_EXPORTS), so that the plugin's calls come here first.
extern "C" void wl_proxy_destroy(wl_proxy* proxy)
{
    using Destroy = void (*)(wl_proxy*);
    using ClassOf = const char* (*)(wl_proxy*);
    static const auto destroy = reinterpret_cast<Destroy>(dlsym(waylandClientLibrary(), "wl_proxy_destroy"));
    static const auto classOf = reinterpret_cast<ClassOf>(dlsym(waylandClientLibrary(), "wl_proxy_get_class"));
    if (destroy == nullptr || classOf == nullptr) {
        std::fputs("close_stress: libwayland-client.so.0 is not loaded\n", stderr);
        std::abort();
    }
    if (widen && !pthread_equal(pthread_self(), mainThread) && std::strcmp(classOf(proxy), "wl_callback") == 0) {
        ++widened;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    destroy(proxy);
}

int main(int argc, char* argv[])
{
    Application app(argc, argv);
    if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "natural") != 0)) {
        std::fprintf(stderr, "usage: close_stress CLOSES SEED [natural]\n");
        return 2;
    }
    const int closes = QByteArray(argv[1]).toInt();
    closeCount = closes;
    qInstallMessageHandler(tagMessage);
    std::mt19937 random(QByteArray(argv[2]).toUInt());
    widen = argc == 3;
    // The loop goes on after each close, as if the program had been started again.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    std::vector<std::unique_ptr<Program>> closed;
    for (int k = 0; k < closes; ++k) {
        closeUnderWay = k + 1;
        std::unique_ptr<Program> program = openWindow(Time::Real).release();
        OperatorWindow* operatorWindow = &program->operatorWindow();
        pressAccessKey(*operatorWindow, Qt::Key_J);
        pressAccessKey(*operatorWindow, Qt::Key_A);
        if (phaseOf(operatorWindow->model()) != Phase::Spinning) {
            std::fprintf(stderr, "close_stress: the draw did not start\n");
            return 1;
        }
        // Anywhere within the first four frames of the spin, to the millisecond.
        const int spinMs = static_cast<int>(random() % 67);
        QEventLoop loop;
        QElapsedTimer closing;
        QTimer::singleShot(spinMs, Qt::PreciseTimer, operatorWindow, [operatorWindow, &loop, &closing] {
            closing.start();
            operatorWindow->windowHandle()->close();
            loop.quit();
        });
        loop.exec();
        const qint64 closeMs = closing.elapsed();
        if (operatorWindow->isVisible()) {
            std::fprintf(stderr, "close_stress: the window did not close\n");
            return 1;
        }
        // Kept, hidden, as the program keeps its window after a close until the process ends
        // (Application::finish): deleting a window is not part of closing it.
        closed.push_back(std::move(program));
        std::printf("close %d after %d ms of spin took %lld ms\n", k + 1, spinMs, static_cast<long long>(closeMs));
        std::fflush(stdout);
    }
    closeUnderWay = closes + 1;
    if (widen && closes > 0 && QGuiApplication::platformName() == QLatin1String("wayland") && widened == 0) {
        std::fputs("close_stress: the plugin's thread let go of no acknowledgement here; nothing was widened\n",
                   stderr);
        return 1;
    }
    // Ends as the program ends.
    return Application::finish(0);
}
