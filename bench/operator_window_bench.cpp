// What the window costs per click and per key: from a real input event to the repainted window, on the
// widgets as the program builds them, with the tick clock held still so that no timer interferes. Where a
// round needs a tick (the spin's first, the name box's), the clock moves on to it, and the session wakes and
// catches up as the program does.
//
//  - Every click the operator makes during an evening, at 25 and at 100 players side by side: Start,
//    Stop, the name box opening, the commit, a slot click and each prompt's answer, the restart and the
//    board opening again. Each round starts from an empty board.
//  - A spin's display frame at 100 % and 200 % zoom and in full screen.
//  - A long name: its paste into the box, one key typed at its end, its commit, and the next Start and
//    restart with the name on the board; beside it, the same key in a bare QLineEdit holding the same text,
//    which is what Qt's line edit costs by itself.
//
// Times are wall clock (the event and every event it posts, paint included), so run it on a quiet
// machine; medians and 99th percentiles over the rounds. Nothing here is asserted.
//
// Usage: tapsola_operator_window_bench [ROUNDS] [LONGEST_NAME]   (defaults 200 and 1000000; Qt's offscreen platform
// unless QT_QPA_PLATFORM says otherwise)

#include "clock.h"
#include "operator_window.h"
#include "program.h"
#include "session.h"
#include "watched_time.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace tapsola;

// Lets every posted event and repaint run.
void settle()
{
    for (int k = 0; k < 3; ++k) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Counts the window's paint passes: one UpdateRequest each, whatever widgets it paints.
class RepaintCounter : public QObject {
public:
    RepaintCounter() { qApp->installEventFilter(this); }
    long count = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::UpdateRequest && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow())
            ++count;
        return false;
    }
};

RepaintCounter* repaints = nullptr;
long lastRepaints = 0; // paint passes of the last timed action

// Milliseconds from the action to the window repainted.
double timed(const std::function<void()>& action)
{
    settle();
    const long before = repaints->count;
    QElapsedTimer timer;
    timer.start();
    action();
    settle();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    lastRepaints = repaints->count - before;
    return ms;
}

void clickControl(OperatorWindow& operatorWindow, ControlRef r)
{
    QWidget* w = operatorWindow.widget(r);
    const QPoint p = w->mapTo(&operatorWindow, w->rect().center());
    QTest::mouseClick(operatorWindow.windowHandle(), Qt::LeftButton, Qt::NoModifier, p);
}

struct Figures {
    double median;
    double p99;
};

Figures figures(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    auto at = [&samples](double q) {
        const auto k = static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1) + 0.5);
        return samples[k];
    };
    return {at(0.5), at(0.99)};
}

using Samples = std::map<std::string, std::vector<double>>;
// The most paint passes of the window that one click of each kind caused.
std::map<std::string, long> mostRepaints;

// The click names in the order the table shows them.
const std::vector<std::string> clickNames = {
    "Start (Cmdstart)",        "Stop (Cmdstop)",          "name box opens (Tmr3 tick)", "commit (Cmdok)",
    "taken slot (Lblnro)",     "take back (Cmdyes2)",     "free slot (Lblnimi)",        "decline (Cmdno)",
    "free slot (Lblnro)",      "give by hand (Cmdyes)",   "restart (Lblalusta)",        "open board (Cmdcont)",
};

// The program as main makes it, on a clock that stands still until the bench moves it.
struct BenchProgram {
    ManualClock* clock = new ManualClock; // owned by the program's session
    Program program{std::unique_ptr<Clock>(clock)};
    test::TimerWatch timers{program.session(), *clock};

    // The clock moved on to the timer's next tick: the session wakes and delivers it, with Tmr1's due by then.
    void tick(Control timer) { test::advanceToTick(*clock, timers, timer); }
    // The display frame the session spins at: one refresh period of the window's screen.
    Moment frame() { return refreshPeriod(program.operatorWindow().screen()->refreshRate()); }
};

std::unique_ptr<BenchProgram> openShell(int players)
{
    auto bench = std::make_unique<BenchProgram>();
    OperatorWindow* operatorWindow = &bench->program.operatorWindow();
    operatorWindow->showCentred();
    if (!QTest::qWaitForWindowExposed(operatorWindow))
        std::fprintf(stderr, "window not exposed\n");
    operatorWindow->activateWindow();
    settle();
    if (players == 100)
        clickControl(*operatorWindow, Cmdmaara(3));
    while (operatorWindow->model().playerCount > players)
        clickControl(*operatorWindow, {Control::Cmdless});
    clickControl(*operatorWindow, {Control::Cmdcont});
    settle();
    return bench;
}

Samples measureClicks(int players, int rounds)
{
    Samples s;
    const std::unique_ptr<BenchProgram> bench = openShell(players);
    OperatorWindow* operatorWindow = &bench->program.operatorWindow();
    auto record = [&](const std::string& name, double ms) {
        s[name].push_back(ms);
        mostRepaints[name] = std::max(mostRepaints[name], lastRepaints);
    };
    auto click = [&](const std::string& name, ControlRef r) { record(name, timed([&] { clickControl(*operatorWindow, r); })); };
    for (int round = 0; round < rounds; ++round) {
        click("Start (Cmdstart)", {Control::Cmdstart});
        bench->tick(Control::Tmr2);
        settle();
        click("Stop (Cmdstop)", {Control::Cmdstop});
        record("name box opens (Tmr3 tick)", timed([&] { bench->tick(Control::Tmr3); }));
        const int drawn = operatorWindow->model().targetSlot;
        click("commit (Cmdok)", {Control::Cmdok});
        click("taken slot (Lblnro)", Lblnro(drawn));
        click("take back (Cmdyes2)", {Control::Cmdyes2});
        click("free slot (Lblnimi)", Lblnimi(drawn));
        click("decline (Cmdno)", {Control::Cmdno});
        click("free slot (Lblnro)", Lblnro(drawn));
        click("give by hand (Cmdyes)", {Control::Cmdyes});
        bench->tick(Control::Tmr3);
        clickControl(*operatorWindow, {Control::Cmdok});
        click("restart (Lblalusta)", {Control::Lblalusta});
        if (players == 100)
            clickControl(*operatorWindow, Cmdmaara(3));
        click("open board (Cmdcont)", {Control::Cmdcont});
    }
    if (operatorWindow->model().playerCount != players)
        std::fprintf(stderr, "the rounds ended with %d players, not %d\n", operatorWindow->model().playerCount, players);
    return s;
}

void printClicks(int rounds)
{
    const Samples at25 = measureClicks(25, rounds);
    const Samples at100 = measureClicks(100, rounds);
    std::printf("### Clicks, %d rounds (ms from the input event to the repainted window)\n\n", rounds);
    std::printf("| Click | 25 players median / p99 | 100 players median / p99 | 100/25 (medians) | paint passes |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const std::string& name : clickNames) {
        const Figures a = figures(at25.at(name));
        const Figures b = figures(at100.at(name));
        std::printf("| %s | %.3f / %.3f | %.3f / %.3f | %.2f | %ld |\n", name.c_str(), a.median, a.p99, b.median,
                    b.p99, b.median / a.median, mostRepaints.at(name));
    }
    std::printf("\n");
}

// One display frame of a spin: the ticks of the frame caught up on, the lit slots repainted. At a zoom, or
// in full screen (zoom 0).
Figures spinFrame(double zoom, int frames)
{
    const std::unique_ptr<BenchProgram> bench = openShell(25);
    OperatorWindow* operatorWindow = &bench->program.operatorWindow();
    if (zoom == 0)
        operatorWindow->zoomControls().setFullScreen(true);
    else
        operatorWindow->zoomControls().setZoom(zoom);
    clickControl(*operatorWindow, {Control::Cmdstart});
    settle();
    std::vector<double> times;
    for (int k = 0; k < frames; ++k)
        times.push_back(timed([&] { bench->clock->advance(bench->frame()); }));
    return figures(times);
}

void printSpin(int frames)
{
    std::printf("### A spin, %d frames (ms per display frame, ticks and repaint)\n\n", frames);
    std::printf("| View | median | p99 |\n|---|---|---|\n");
    for (double zoom : {1.0, 2.0, 0.0}) {
        const Figures f = spinFrame(zoom, frames);
        const QString view = zoom == 0 ? QStringLiteral("full screen") : QStringLiteral("%1 %").arg(qRound(zoom * 100));
        std::printf("| %s | %.3f | %.3f |\n", qPrintable(view), f.median, f.p99);
    }
    std::printf("\n");
}

// A name of `length` characters as one paste would give it: words of Finnish letters and spaces.
QString longName(int length)
{
    const QString word = QStringLiteral("Äijälä ");
    QString name;
    name.reserve(length);
    while (name.size() < length)
        name += word;
    name.truncate(length);
    return name;
}

void printLongName(int length, int keys)
{
    const QString name = longName(length);
    const std::unique_ptr<BenchProgram> bench = openShell(25);
    OperatorWindow* operatorWindow = &bench->program.operatorWindow();
    clickControl(*operatorWindow, {Control::Cmdstart});
    bench->tick(Control::Tmr2);
    clickControl(*operatorWindow, {Control::Cmdstop});
    bench->tick(Control::Tmr3);
    settle();
    auto* box = static_cast<QLineEdit*>(operatorWindow->widget({Control::Txtnimi}));
    clickControl(*operatorWindow, {Control::Txtnimi});
    box->selectAll();
    const double paste = timed([&] { box->insert(name); });
    std::vector<double> keyTimes;
    for (int k = 0; k < keys; ++k)
        keyTimes.push_back(timed([&] { QTest::keyClick(box, Qt::Key_X); }));
    const double commit = timed([&] { clickControl(*operatorWindow, {Control::Cmdok}); });
    const double start = timed([&] { clickControl(*operatorWindow, {Control::Cmdstart}); });
    bench->tick(Control::Tmr2);
    const double stop = timed([&] { clickControl(*operatorWindow, {Control::Cmdstop}); });
    bench->tick(Control::Tmr3);
    const double commitNext = timed([&] { clickControl(*operatorWindow, {Control::Cmdok}); });
    const double restart = timed([&] { clickControl(*operatorWindow, {Control::Lblalusta}); });

    // The same keys in a bare line edit of the same size and font with the same text.
    QLineEdit bare;
    bare.setFont(box->font());
    bare.setMaxLength(box->maxLength());
    bare.resize(box->size());
    bare.show();
    bare.activateWindow();
    if (!QTest::qWaitForWindowActive(&bare))
        std::fprintf(stderr, "bare line edit not active\n");
    bare.setFocus();
    bare.selectAll();
    bare.insert(name);
    settle();
    std::vector<double> bareTimes;
    for (int k = 0; k < keys; ++k)
        bareTimes.push_back(timed([&] { QTest::keyClick(&bare, Qt::Key_X); }));

    std::printf("| %d | %.1f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f |\n", length, paste,
                figures(keyTimes).median, figures(bareTimes).median, commit, start, stop, commitNext, restart);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RepaintCounter counter;
    repaints = &counter;
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
    const int longest = argc > 2 ? std::atoi(argv[2]) : 1'000'000;
    printClicks(rounds);
    printSpin(10 * rounds);

    std::printf("### A long name (ms; a key is the median of 11)\n\n");
    std::printf("| Characters | paste | key in the box | key in a bare QLineEdit | commit | next Start | next Stop "
                "| next commit | restart |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    for (int length = 10'000; length <= longest; length *= 10)
        printLongName(length, 11);
    return 0;
}
