#include "application.h"
#include "invariants.h"
#include "layout.h"
#include "operations.h"
#include "operator_window.h"
#include "window_checks.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegion>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

using namespace tapsola;
using namespace tapsola::test;

Q_DECLARE_METATYPE(tapsola::ControlRef)

namespace {


QLabel* label(OperatorWindow& operatorWindow, ControlRef r) { return static_cast<QLabel*>(operatorWindow.widget(r)); }

QColor shownBackColour(const QWidget* w) { return w->palette().color(QPalette::Active, w->backgroundRole()); }

// From Setup: the board opened, slot `slot` given by hand, the name box open with the focus and its prompt
// selected, ready to be typed over.
QLineEdit* nameBoxByHand(OperatorWindow& operatorWindow, int slot)
{
    openBoard(operatorWindow);
    openNameBoxByHand(operatorWindow, slot);
    auto* box = static_cast<QLineEdit*>(operatorWindow.widget({Control::Txtnimi}));
    box->setFocus();
    box->selectAll();
    return box;
}

// Counts paint events per widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* root)
    {
        for (QWidget* w : root->findChildren<QWidget*>())
            w->installEventFilter(this);
    }
    int count(QWidget* w) const { return painted.value(w); }
    int total() const
    {
        int sum = 0;
        for (int n : painted)
            sum += n;
        return sum;
    }
    // The most paint events that any one widget received.
    int most() const
    {
        int top = 0;
        for (int n : painted)
            top = std::max(top, n);
        return top;
    }
    void reset() { painted.clear(); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++painted[static_cast<QWidget*>(o)];
        return false;
    }

private:
    QHash<QWidget*, int> painted;
};

// What the session leaves at the end of each batch of operations, seen by a view of the test's own, and whether
// the wakeup it then asks for agrees with the timers that the model has on. A batch ends before the event loop
// runs again, so what it records there cannot race the real clock; a look after QTest's click can, for the
// click runs the event loop, where the next tick may already fall due.
class BatchRecorder : public View {
public:
    struct Batch {
        std::vector<Operation> operations;
        WindowModel model;
    };

    explicit BatchRecorder(OpenWindow& operatorWindow)
        : operatorWindow_(*operatorWindow), last_(operatorWindow.session().model()),
          subscription_(operatorWindow.session().subscribe(*this))
    {
        onWakeupAsked(operatorWindow_, [this] {
            const QString disagree = timerMismatches(operatorWindow_);
            if (!disagree.isEmpty())
                mismatches << QStringLiteral("after batch %1: ").arg(batches.size()) + disagree;
        });
    }
    ~BatchRecorder() override { onWakeupAsked(operatorWindow_, nullptr); }
    BatchRecorder(const BatchRecorder&) = delete;
    BatchRecorder& operator=(const BatchRecorder&) = delete;

    void mirror(const WindowModel& m, const Changes&, const Operation& op) override
    {
        pending_.push_back(op);
        last_ = m;
    }

    void showBatch() override
    {
        // Tmr1's ticks change nothing and are not handed over: a batch of none only repeats the one before.
        if (!pending_.empty())
            batches.push_back({std::move(pending_), last_});
        pending_.clear();
    }

    // The last batch that `click` ended; -1 when none did.
    int lastEndedBy(ControlRef click) const
    {
        for (int k = static_cast<int>(batches.size()) - 1; k >= 0; --k) {
            const Operation& op = batches[static_cast<std::size_t>(k)].operations.back();
            if (op.kind == Operation::Kind::Click && op.source == click)
                return k;
        }
        return -1;
    }

    // The ticks of `timer` handed over in the batches after batch `k`.
    int ticksAfter(int k, Control timer) const
    {
        int ticks = 0;
        for (auto b = batches.begin() + k + 1; b != batches.end(); ++b)
            ticks += static_cast<int>(std::count_if(b->operations.begin(), b->operations.end(),
                                                    [timer](const Operation& op) { return op.isTick(timer); }));
        return ticks;
    }

    std::vector<Batch> batches;
    // Wakeups asked for after a batch that disagree with the timers that the model had on.
    QStringList mismatches;

private:
    OperatorWindow& operatorWindow_;
    WindowModel last_;
    std::vector<Operation> pending_;
    Session::Subscription subscription_;
};

// The Setup, Spinning, Placing, AskNew and AskRemove phases, reached through the real window.
enum class Reach { Setup, Ready, Spinning, Placing, AskNew, AskRemove };

void reach(OperatorWindow& operatorWindow, Reach phase)
{
    if (phase == Reach::Setup)
        return;
    openBoard(operatorWindow);
    giveByHand(operatorWindow, 3, QStringLiteral("Ville"));
    switch (phase) {
    case Reach::Setup:
    case Reach::Ready: break;
    case Reach::Spinning:
        clickControl(operatorWindow, {Control::Cmdstart});
        advanceToTick(operatorWindow, Control::Tmr2);
        break;
    case Reach::Placing:
        clickControl(operatorWindow, {Control::Cmdstart});
        advanceToTick(operatorWindow, Control::Tmr2);
        clickControl(operatorWindow, {Control::Cmdstop});
        advanceToTick(operatorWindow, Control::Tmr3);
        break;
    case Reach::AskNew: clickControl(operatorWindow, Lblnimi(10)); break;
    case Reach::AskRemove: clickControl(operatorWindow, Lblnimi(3)); break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Reach)

class OperatorWindowTest : public QObject {
    Q_OBJECT

private slots:
    void startsInSetupWithTheFocusOnCmdless()
    {
        auto operatorWindow = openWindow(Time::Real);
        CHECK_MIRROR(*operatorWindow);
        QCOMPARE(operatorWindow->windowTitle(), QStringLiteral("Tapsola"));
        QVERIFY(!operatorWindow->windowIcon().isNull());
        QCOMPARE(operatorWindow->size(), QSize(1138, 490));
        QCOMPARE(operatorWindow->palette().color(QPalette::Window), QColor(128, 128, 128));
        QCOMPARE(operatorWindow->style()->name().toLower(), QStringLiteral("fusion"));
        QCOMPARE(phaseOf(operatorWindow->model()), Phase::Setup);
        QCOMPARE(label(*operatorWindow, {Control::Lblpelaajat2})->text(), QStringLiteral(" 25"));
        for (int i = 0; i < slotCount; ++i)
            QVERIFY(operatorWindow->widget(Lblnro(i))->isVisible() && !operatorWindow->widget(Lblnro(i))->isEnabled());
        CHECK_TIMER(*operatorWindow, Control::Tmr1, true);
        QCOMPARE(QApplication::focusWidget(), operatorWindow->widget({Control::Cmdless}));

        pressKey(*operatorWindow, Qt::Key_Space);
        QCOMPARE(label(*operatorWindow, {Control::Lblpelaajat2})->text(), QStringLiteral(" 24"));
        CHECK_MIRROR(*operatorWindow);
    }

    void startsCentredOnTheScreen()
    {
        if (QGuiApplication::platformName() == QLatin1String("wayland"))
            QSKIP("On Wayland the compositor places every window; a program cannot place its own");
        auto operatorWindow = openWindow(Time::Manual);
        const QRect screen = operatorWindow->screen()->availableGeometry();
        const QPoint offset = operatorWindow->geometry().center() - screen.center();
        // The offscreen screen is narrower than the window, and the platform nudges such a window a little.
        QVERIFY2(qAbs(offset.x()) <= 2 && qAbs(offset.y()) <= 2,
                 qPrintable(QStringLiteral("window %1,%2 %3x%4 on screen %5x%6")
                                .arg(operatorWindow->geometry().x()).arg(operatorWindow->geometry().y()).arg(operatorWindow->width())
                                .arg(operatorWindow->height()).arg(screen.width()).arg(screen.height())));
    }

    void widgetsCarryTheirControlNames()
    {
        auto operatorWindow = openWindow(Time::Manual);
        for (const layout::ControlDesign& d : layout::controlDesigns()) {
            const QString name = QString::fromStdString(layout::objectName(d.ref));
            // Timers are due times in the session's scheduler, not objects.
            if (d.kind != layout::ControlKind::Line && d.kind != layout::ControlKind::Timer)
                QCOMPARE(operatorWindow->findChild<QWidget*>(name), operatorWindow->widget(d.ref));
        }
        QCOMPARE(operatorWindow->objectName(), QStringLiteral("Frmtapsola"));
    }

    // The window is the desktop's ordinary resizable one: whatever size it is given it keeps, more grey beyond
    // the design when larger, the design cut off when smaller, and no control moves.
    void resizingKeepsTheSizeAndMovesNoControl_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("maximised");
        QTest::newRow("enlarged") << QSize(1600, 900) << false;
        QTest::newRow("wider only") << QSize(1400, 490) << false;
        QTest::newRow("shrunk") << QSize(700, 300) << false;
        QTest::newRow("maximised") << QSize() << true;
    }

    void resizingKeepsTheSizeAndMovesNoControl()
    {
        QFETCH(QSize, size);
        QFETCH(bool, maximised);
        auto operatorWindow = openWindow(Time::Manual);
        openBoard(*operatorWindow);
        giveByHand(*operatorWindow, 3, QStringLiteral("Ville"));
        QList<QRect> before;
        const auto children = operatorWindow->findChildren<QWidget*>();
        for (QWidget* w : children)
            before << w->geometry();
        if (maximised) {
            operatorWindow->showMaximized();
            size = operatorWindow->screen()->availableGeometry().size();
        } else {
            operatorWindow->resize(size);
        }
        // Resized at once by the offscreen platform; on Wayland when the compositor answers.
        QVERIFY(waitUntil([&] { return operatorWindow->size() == size || (maximised && operatorWindow->isMaximized()); }));
        QTest::qWait(200);
        settle();
        if (maximised)
            QVERIFY(operatorWindow->isMaximized());
        else
            QCOMPARE(operatorWindow->size(), size);
        for (qsizetype k = 0; k < children.size(); ++k)
            QCOMPARE(children[k]->geometry(), before[k]);
        // What lies beyond the design's client area is the window's grey.
        const QImage picture = shownPicture(*operatorWindow);
        const qreal ratio = picture.devicePixelRatio();
        const QSize design(1138, 490);
        for (const QPoint p : {QPoint(design.width() + 5, 10), QPoint(10, design.height() + 5),
                               QPoint(operatorWindow->width() - 2, operatorWindow->height() - 2)}) {
            if (p.x() >= operatorWindow->width() || p.y() >= operatorWindow->height())
                continue;
            QCOMPARE(picture.pixelColor((QPointF(p) * ratio).toPoint()), QColor(128, 128, 128));
        }
        // A zoom step keeps a maximised window maximised, the design drawn larger inside it; F11 and Esc give
        // it back maximised.
        if (maximised) {
            operatorWindow->zoomControls().setZoom(1.25);
            settle();
            QVERIFY(operatorWindow->isMaximized());
            operatorWindow->zoomControls().setZoom(1.0);
            pressKey(*operatorWindow, Qt::Key_F11);
            QVERIFY(waitUntil([&] { return operatorWindow->isFullScreen(); }));
            pressKey(*operatorWindow, Qt::Key_Escape);
            QVERIFY(waitUntil([&] { return !operatorWindow->isFullScreen() && operatorWindow->isMaximized(); }));
        }
        CHECK_MIRROR(*operatorWindow);
    }

    // Typing replaces the prompt whenever the name box has the keyboard, however it got there; and the steps
    // the operator follows (Tab into the box unless it already has the keyboard, its prompt highlighted; the
    // name; Alt+O) give the typed name on every path.
    void theTypedNameIsTheNameOnEveryPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("tab") << "tab";
        QTest::newRow("away while the box opens, back") << "away-open-back";
        QTest::newRow("tab, away, back") << "tab-away-back";
        QTest::newRow("away, back, and away and back again") << "away-open-back-twice";
        QTest::newRow("access key focus elsewhere, tab") << "backtab-tab";
    }

    void theTypedNameIsTheNameOnEveryPath()
    {
        QFETCH(QString, path);
        if (path.contains(QLatin1String("away")) && QGuiApplication::platformName() == QLatin1String("wayland"))
            QSKIP("Weston 10 moves the keyboard between windows only by its own choice; the desktop tests take the "
                  "keyboard away and back under GNOME and KWin");
        auto operatorWindow = openWindow(Time::Manual);
        QWidget other; // another program, or the room's view
        other.resize(200, 100);
        auto goAway = [&] {
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == other.windowHandle(); }, 2000));
        };
        auto comeBack = [&] {
            operatorWindow->activateWindow();
            QVERIFY(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == operatorWindow->windowHandle(); }, 2000));
        };
        openBoard(*operatorWindow);
        pressAccessKey(*operatorWindow, Qt::Key_A);
        advanceToTick(*operatorWindow, Control::Tmr2);
        pressAccessKey(*operatorWindow, Qt::Key_P);
        const int drawn = operatorWindow->model().targetSlot;
        auto* box = static_cast<QLineEdit*>(operatorWindow->widget({Control::Txtnimi}));
        if (path.startsWith(QLatin1String("away-open")))
            goAway();
        advanceToTick(*operatorWindow, Control::Tmr3);
        QVERIFY(box->isVisible());
        if (path.startsWith(QLatin1String("tab")))
            pressKey(*operatorWindow, Qt::Key_Tab);
        if (path == QLatin1String("backtab-tab")) {
            pressKey(*operatorWindow, Qt::Key_Backtab, Qt::ShiftModifier);
            pressKey(*operatorWindow, Qt::Key_Tab);
        }
        if (path.startsWith(QLatin1String("tab-away")))
            goAway();
        if (path.contains(QLatin1String("back")) && !path.startsWith(QLatin1String("backtab")))
            comeBack();
        if (path.endsWith(QLatin1String("twice"))) {
            goAway();
            comeBack();
        }
        // The operator's steps.
        if (QApplication::focusWidget() == box)
            QCOMPARE(box->selectedText(), box->text());
        else
            pressKey(*operatorWindow, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), box);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Maija Virtanen"));
        pressAccessKey(*operatorWindow, Qt::Key_O);
        QCOMPARE(label(*operatorWindow, Lblnimi(drawn))->text(), QStringLiteral("Maija Virtanen"));
        CHECK_MIRROR(*operatorWindow);
    }

    // A click into the box places the caret, and a name half typed keeps its caret when the keyboard comes
    // back: only an untouched prompt is selected for typing over.
    void aNameHalfTypedIsKeptWhenTheKeyboardComesBack()
    {
        if (QGuiApplication::platformName() == QLatin1String("wayland"))
            QSKIP("Weston 10 moves the keyboard between windows only by its own choice");
        auto operatorWindow = openWindow(Time::Manual);
        openBoard(*operatorWindow);
        openNameBoxByHand(*operatorWindow, 7);
        auto* box = static_cast<QLineEdit*>(operatorWindow->widget({Control::Txtnimi}));
        pressKey(*operatorWindow, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), box);
        QTest::keyClicks(box, QStringLiteral("Mat"));
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == other.windowHandle(); }, 2000));
        operatorWindow->activateWindow();
        QVERIFY(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == operatorWindow->windowHandle(); }, 2000));
        QVERIFY(!box->hasSelectedText());
        QTest::keyClicks(box, QStringLiteral("ti"));
        QCOMPARE(box->text(), QStringLiteral("Matti"));
        CHECK_MIRROR(*operatorWindow);
    }

    // With the real clock: the draw runs to the name box by itself, and the session delivers ticks exactly
    // while the model has their timer on.
    void timersFollowTheModel()
    {
        auto operatorWindow = openWindow(Time::Real);
        BatchRecorder recorder(operatorWindow);
        CHECK_TIMER(*operatorWindow, Control::Tmr1, true);
        openBoard(*operatorWindow);
        clickControl(*operatorWindow, {Control::Cmdstart});
        CHECK_TIMER(*operatorWindow, Control::Tmr2, true);
        CHECK_MIRROR(*operatorWindow);
        QVERIFY(waitUntil([&] { return operatorWindow->model().hasLit == 1; }));
        clickControl(*operatorWindow, {Control::Cmdstop});
        CHECK_TIMER(*operatorWindow, Control::Tmr2, false);
        // Tmr3's 20 ms may have passed by now on a busy machine: what the stop left is its batch's.
        const int stop = recorder.lastEndedBy({Control::Cmdstop});
        QVERIFY(stop >= 0);
        const BatchRecorder::Batch& stopped = recorder.batches[static_cast<std::size_t>(stop)];
        QVERIFY(!timerOn(stopped.model, Control::Tmr2));
        QVERIFY(timerOn(stopped.model, Control::Tmr3));
        const std::int16_t drawn = stopped.model.litSlot;
        CHECK_MIRROR(*operatorWindow);
        QVERIFY(waitUntil([&] { return operatorWindow->widget({Control::Txtnimi})->isVisible(); }));
        CHECK_TIMER(*operatorWindow, Control::Tmr3, false);
        QCOMPARE(operatorWindow->model().targetSlot, drawn);
        QCOMPARE(operatorWindow->model().litSlot, drawn);
        CHECK_TIMER(*operatorWindow, Control::Tmr1, true);
        // After the stop the spin ticked no more, and Tmr3 once, however late the event loop came round.
        QCOMPARE(recorder.ticksAfter(stop, Control::Tmr2), 0);
        QCOMPARE(recorder.ticksAfter(stop, Control::Tmr3), 1);
        QVERIFY2(recorder.mismatches.isEmpty(), qPrintable(recorder.mismatches.join(QLatin1Char('\n'))));
        CHECK_MIRROR(*operatorWindow);
    }

    // Due times follow the layout's intervals from the moment of the operation that switched a timer on: each
    // tick is seen in the model at its moment and not a nanosecond before.
    void timersAreDueOneIntervalAfterSwitchOn()
    {
        using namespace std::chrono_literals;
        auto operatorWindow = openWindow(Time::Manual);
        // Up to 1 ns before `at` the model moves by `tmr1Before` ticks of Tmr1 alone; at `at`, by `ticks` too.
        auto ticksAt = [&](Moment at, int tmr1Before, std::initializer_list<Control> ticks) {
            WindowModel expected = operatorWindow->model();
            for (int k = 0; k < tmr1Before; ++k)
                tick(expected, Control::Tmr1);
            advanceClock(*operatorWindow, at - 1ns - clockNow(*operatorWindow));
            QVERIFY(operatorWindow->model() == expected);
            for (Control t : ticks)
                tick(expected, t);
            advanceClock(*operatorWindow, 1ns);
            QVERIFY(operatorWindow->model() == expected);
        };
        ticksAt(2ms, 0, {Control::Tmr1});
        advanceClock(*operatorWindow, 7300us - clockNow(*operatorWindow));
        openBoard(*operatorWindow);
        clickControl(*operatorWindow, {Control::Cmdstart});
        // Tmr1 keeps its due times; Tmr2 is due one interval after the click.
        ticksAt(8ms, 0, {Control::Tmr1});
        ticksAt(9300us, 0, {Control::Tmr2});
        QCOMPARE(operatorWindow->model().hasLit, 1);
        clickControl(*operatorWindow, {Control::Cmdstop});
        CHECK_MIRROR(*operatorWindow);
        // No more spin ticks (Tmr2's next would be at 11.3 ms); Tmr1's at 10, 12, ..., 28 ms, then Tmr3's.
        ticksAt(29300us, 10, {Control::Tmr3});
        QVERIFY(operatorWindow->widget({Control::Txtnimi})->isVisible());
        CHECK_MIRROR(*operatorWindow);
    }

    // The name box appears Tmr3's interval after the stop, once: a second placement would put the prompt
    // back over what the operator has typed.
    void nameBoxAppearsOnceATmr3IntervalAfterTheStop()
    {
        using namespace std::chrono_literals;
        auto operatorWindow = openWindow(Time::Manual);
        openBoard(*operatorWindow);
        pressAccessKey(*operatorWindow, Qt::Key_A);
        advanceClock(*operatorWindow, 50ms);
        pressAccessKey(*operatorWindow, Qt::Key_P);
        const std::int16_t drawn = operatorWindow->model().litSlot;
        QWidget* box = operatorWindow->widget({Control::Txtnimi});
        QCOMPARE(nextWakeup(*operatorWindow), clockNow(*operatorWindow) + Moment(20ms));
        advanceClock(*operatorWindow, 20ms - 1us);
        QVERIFY(!box->isVisible());
        CHECK_MIRROR(*operatorWindow);
        advanceClock(*operatorWindow, 1us);
        QVERIFY(box->isVisible());
        QCOMPARE(box->geometry().top(), windowRect(operatorWindow->widget(Lblnimi(drawn))).top());
        CHECK_MIRROR(*operatorWindow);
        typeName(*operatorWindow, QStringLiteral("Kalle"));
        advanceClock(*operatorWindow, 5s);
        QCOMPARE(static_cast<QLineEdit*>(box)->text(), QStringLiteral("Kalle"));
        CHECK_TIMER(*operatorWindow, Control::Tmr3, false);
        CHECK_MIRROR(*operatorWindow);
    }

    // Nothing moves in these phases, so the session wakes only for the idle bound: once a second.
    void restsWhileNothingMoves_data()
    {
        QTest::addColumn<int>("phase");
        QTest::newRow("Setup") << int(Reach::Setup);
        QTest::newRow("Ready") << int(Reach::Ready);
        QTest::newRow("removal prompt") << int(Reach::AskRemove);
        QTest::newRow("name box open") << int(Reach::Placing);
    }

    void restsWhileNothingMoves()
    {
        using namespace std::chrono_literals;
        QFETCH(int, phase);
        auto operatorWindow = openWindow(Time::Manual);
        reach(*operatorWindow, Reach(phase));
        // The last operation of reaching the phase ran now, whether a click or a tick.
        QCOMPARE(nextWakeup(*operatorWindow), clockNow(*operatorWindow) + Moment(1s));
        WindowModel expected = operatorWindow->model();
        const long woken = wakeups(*operatorWindow);
        // A late wakeup, though within what one catch-up delivers whole.
        advanceClock(*operatorWindow, 4s);
        QCOMPARE(nextWakeup(*operatorWindow), clockNow(*operatorWindow) + Moment(1s));
        advanceClock(*operatorWindow, 1s);
        QCOMPARE(wakeups(*operatorWindow) - woken, 2);
        // Yet every Tmr1 tick of those 5 seconds reached the logic, in order.
        for (int k = 0; k < 2500; ++k)
            tick(expected, Control::Tmr1);
        QVERIFY(operatorWindow->model() == expected);
        CHECK_MIRROR(*operatorWindow);
    }

    void keyboardOnlyDraw()
    {
        auto operatorWindow = openWindow(Time::Real);
        pressAccessKey(*operatorWindow, Qt::Key_J);
        QCOMPARE(phaseOf(operatorWindow->model()), Phase::Ready);
        CHECK_MIRROR(*operatorWindow);
        pressAccessKey(*operatorWindow, Qt::Key_A);
        QCOMPARE(phaseOf(operatorWindow->model()), Phase::Spinning);
        QVERIFY(waitUntil([&] { return operatorWindow->model().hasLit == 1; }));
        pressAccessKey(*operatorWindow, Qt::Key_P);
        QVERIFY(waitUntil([&] { return operatorWindow->widget({Control::Txtnimi})->isVisible(); }));
        const int drawn = operatorWindow->model().targetSlot;
        auto* box = static_cast<QLineEdit*>(operatorWindow->widget({Control::Txtnimi}));
        QVERIFY(QApplication::focusWidget() != box);
        QVERIFY(!box->hasSelectedText());
        CHECK_MIRROR(*operatorWindow);

        // Into the box with Tab (it is first in the tab order), which selects the prompt to be typed over.
        pressKey(*operatorWindow, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), box);
        QTest::keyClicks(box, QStringLiteral("Maija"));
        QCOMPARE(operatorWindow->model().controls.txtnimiText(), std::string("Maija"));
        pressAccessKey(*operatorWindow, Qt::Key_O);
        QCOMPARE(label(*operatorWindow, Lblnimi(drawn))->text(), QStringLiteral("Maija"));
        QCOMPARE(operatorWindow->model().reserved[drawn], 1);
        QCOMPARE(phaseOf(operatorWindow->model()), Phase::Ready);
        CHECK_MIRROR(*operatorWindow);
    }

    void accessKeys_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<ControlRef>("clicks"); // Tmr1 for none
        const ControlRef none{Control::Tmr1};
        QTest::newRow("K, new-name prompt") << int(Reach::AskNew) << int(Qt::Key_K) << false << ControlRef{Control::Cmdyes};
        QTest::newRow("E, new-name prompt") << int(Reach::AskNew) << int(Qt::Key_E) << false << ControlRef{Control::Cmdno};
        QTest::newRow("K, removal prompt") << int(Reach::AskRemove) << int(Qt::Key_K) << false << ControlRef{Control::Cmdyes2};
        QTest::newRow("E, removal prompt") << int(Reach::AskRemove) << int(Qt::Key_E) << false << ControlRef{Control::Cmdno2};
        QTest::newRow("Shift K, removal prompt") << int(Reach::AskRemove) << int(Qt::Key_K) << true << ControlRef{Control::Cmdyes2};
        QTest::newRow("K, no prompt") << int(Reach::Ready) << int(Qt::Key_K) << false << none;
        QTest::newRow("E, no prompt") << int(Reach::Ready) << int(Qt::Key_E) << false << none;
        QTest::newRow("J, Setup") << int(Reach::Setup) << int(Qt::Key_J) << false << ControlRef{Control::Cmdcont};
        QTest::newRow("Shift J, Setup") << int(Reach::Setup) << int(Qt::Key_J) << true << ControlRef{Control::Cmdcont};
        QTest::newRow("J, board open") << int(Reach::Ready) << int(Qt::Key_J) << false << none;
        QTest::newRow("A, Ready") << int(Reach::Ready) << int(Qt::Key_A) << false << ControlRef{Control::Cmdstart};
        QTest::newRow("A, Setup") << int(Reach::Setup) << int(Qt::Key_A) << false << none;
        QTest::newRow("P, Spinning") << int(Reach::Spinning) << int(Qt::Key_P) << false << ControlRef{Control::Cmdstop};
        QTest::newRow("P, Ready") << int(Reach::Ready) << int(Qt::Key_P) << false << none;
        QTest::newRow("O, name box") << int(Reach::Placing) << int(Qt::Key_O) << false << ControlRef{Control::Cmdok};
        QTest::newRow("O, Ready") << int(Reach::Ready) << int(Qt::Key_O) << false << none;
    }

    // Alt with the letter clicks the one visible button once; a hidden twin neither answers nor makes the
    // key ambiguous.
    void accessKeys()
    {
        QFETCH(int, phase);
        QFETCH(int, key);
        QFETCH(bool, shift);
        QFETCH(ControlRef, clicks);
        auto operatorWindow = openWindow(Time::Manual);
        reach(*operatorWindow, Reach(phase));
        CHECK_MIRROR(*operatorWindow);
        WindowModel expected = operatorWindow->model();
        if (clicks.control != Control::Tmr1)
            click(expected, clicks);
        pressAccessKey(*operatorWindow, Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
        QTest::qWait(250); // no second, late click may follow
        QVERIFY(operatorWindow->model() == expected);
        CHECK_MIRROR(*operatorWindow);
    }

    // Alt+A and Alt+P 30 ms later: the stop is taken, because the first key clicked at once and Cmdstop
    // was shown. A stop before the first spin tick, with no slot lit yet, is ignored as ever.
    void accessKeysClickAtTheKeyPress()
    {
        using namespace std::chrono_literals;
        auto operatorWindow = openWindow(Time::Manual);
        pressKey(*operatorWindow, Qt::Key_J, Qt::AltModifier);
        QCOMPARE(phaseOf(operatorWindow->model()), Phase::Ready);
        pressKey(*operatorWindow, Qt::Key_A, Qt::AltModifier);
        QCOMPARE(phaseOf(operatorWindow->model()), Phase::Spinning);
        advanceClock(*operatorWindow, 1ms);
        pressKey(*operatorWindow, Qt::Key_P, Qt::AltModifier);
        CHECK_TIMER(*operatorWindow, Control::Tmr2, true);
        QCOMPARE(operatorWindow->model().hasLit, 0);
        advanceClock(*operatorWindow, 29ms);
        pressKey(*operatorWindow, Qt::Key_P, Qt::AltModifier);
        CHECK_TIMER(*operatorWindow, Control::Tmr2, false);
        CHECK_TIMER(*operatorWindow, Control::Tmr3, true);
        QCOMPARE(QApplication::focusWidget(), operatorWindow->widget({Control::Cmdstop}));
        CHECK_MIRROR(*operatorWindow);
    }

    // The same with the real clock and the real event loop between the keys.
    void accessKeysInQuickSuccession()
    {
        auto operatorWindow = openWindow(Time::Real);
        openBoard(*operatorWindow);
        pressKey(*operatorWindow, Qt::Key_A, Qt::AltModifier);
        QTest::qWait(30);
        pressKey(*operatorWindow, Qt::Key_P, Qt::AltModifier);
        CHECK_TIMER(*operatorWindow, Control::Tmr2, false);
        QVERIFY(waitUntil([&] { return operatorWindow->widget({Control::Txtnimi})->isVisible(); }));
        CHECK_MIRROR(*operatorWindow);
    }

    // While spinning the session wakes once per display frame and the toolkit paints once per wakeup: no
    // widget is painted twice within a frame, yet the highlight moves at nearly every frame.
    void spinRepaintsAtMostOncePerFrame()
    {
        using namespace std::chrono_literals;
        auto operatorWindow = openWindow(Time::Manual);
        clickControl(*operatorWindow, Cmdmaara(3));
        openBoard(*operatorWindow);
        clickControl(*operatorWindow, {Control::Cmdstart});
        settle();
        const Moment frame = frameInterval(*operatorWindow);
        QVERIFY(frame > 1ms && frame < 50ms);
        PaintCounter paints(operatorWindow.get());
        const Moment start = clockNow(*operatorWindow);
        int frames = 0;
        int moved = 0;
        while (clockNow(*operatorWindow) - start < 1s) {
            const Moment next = nextWakeup(*operatorWindow).value();
            QVERIFY(next > clockNow(*operatorWindow) && next - clockNow(*operatorWindow) <= frame);
            const std::int16_t litBefore = operatorWindow->model().litSlot;
            paints.reset();
            advanceClock(*operatorWindow, next - clockNow(*operatorWindow));
            settle();
            ++frames;
            QVERIFY2(paints.most() <= 1, qPrintable(QStringLiteral("frame %1").arg(frames)));
            if (operatorWindow->model().litSlot != litBefore) {
                ++moved;
                QCOMPARE(paints.count(operatorWindow->widget(Lblnro(operatorWindow->model().litSlot))), 1);
            }
            CHECK_MIRROR(*operatorWindow);
        }
        const auto framesPerSecond = static_cast<int>(Moment(1s) / frame);
        QVERIFY2(qAbs(frames - framesPerSecond) <= 1, qPrintable(QString::number(frames)));
        QVERIFY2(moved >= frames * 9 / 10, qPrintable(QString::number(moved)));
    }

    // The same with the real clock: paints follow the session's wakeups, and those come no more often than
    // the frames.
    void spinWithTheRealClockPaintsNoMoreThanItWakes()
    {
        auto operatorWindow = openWindow(Time::Real);
        openBoard(*operatorWindow);
        clickControl(*operatorWindow, {Control::Cmdstart});
        settle();
        PaintCounter paints(operatorWindow.get());
        const long wakeupsBefore = wakeups(*operatorWindow);
        const Moment start = clockNow(*operatorWindow);
        QTest::qWait(300);
        const long woken = wakeups(*operatorWindow) - wakeupsBefore;
        const auto framesPassed = (clockNow(*operatorWindow) - start) / frameInterval(*operatorWindow);
        QVERIFY2(woken <= framesPassed + 1, qPrintable(QStringLiteral("%1 wakeups, %2 frames").arg(woken).arg(framesPassed)));
        QVERIFY2(paints.most() <= woken + 1, qPrintable(QStringLiteral("%1 paints, %2 wakeups").arg(paints.most()).arg(woken)));
        QVERIFY(operatorWindow->model().hasLit == 1);
        CHECK_MIRROR(*operatorWindow);
    }

    void focusedButtonClicks_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Return") << int(Qt::Key_Return);
    }

    void focusedButtonClicks()
    {
        QFETCH(int, key);
        auto operatorWindow = openWindow(Time::Manual);
        operatorWindow->widget({Control::Cmdmore})->setFocus();
        pressKey(*operatorWindow, Qt::Key(key));
        QCOMPARE(operatorWindow->model().playerCount, 26);
        CHECK_MIRROR(*operatorWindow);
        // Only the focused button answers Enter (Qt marks it default while it has the focus).
        for (auto* b : operatorWindow->findChildren<QPushButton*>())
            QVERIFY2(!b->isDefault() || b->hasFocus(), qPrintable(b->objectName()));
    }

    void tabSkipsHiddenControls()
    {
        auto operatorWindow = openWindow(Time::Manual);
        const QStringList forward = {"Cmdmore", "Cmdcont", "Cmdmaara(0)", "Cmdmaara(1)", "Cmdmaara(2)",
                                     "Cmdmaara(3)", "Cmdless", "Cmdmore"};
        for (const QString& name : forward) {
            pressKey(*operatorWindow, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), name);
        }
        pressKey(*operatorWindow, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Cmdless"));
        pressKey(*operatorWindow, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Cmdmaara(3)"));
    }

    void clicksThatReachNoOperation_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<ControlRef>("target");
        QTest::newRow("number, Setup") << int(Reach::Setup) << Lblnro(0);
        QTest::newRow("name, Setup") << int(Reach::Setup) << Lblnimi(40);
        QTest::newRow("number, Spinning") << int(Reach::Spinning) << Lblnro(7);
        QTest::newRow("name, Placing") << int(Reach::Placing) << Lblnimi(1);
        QTest::newRow("number, new-name prompt") << int(Reach::AskNew) << Lblnro(12);
        QTest::newRow("taken, removal prompt") << int(Reach::AskRemove) << Lblnro(3);
        QTest::newRow("hidden slot, Ready") << int(Reach::Ready) << Lblnro(60);
        QTest::newRow("Lblots") << int(Reach::Setup) << ControlRef{Control::Lblots};
        QTest::newRow("Lblver") << int(Reach::Setup) << ControlRef{Control::Lblver};
        QTest::newRow("Lblpelaajat1") << int(Reach::Setup) << ControlRef{Control::Lblpelaajat1};
        QTest::newRow("Lblpelaajat2") << int(Reach::Setup) << ControlRef{Control::Lblpelaajat2};
        QTest::newRow("Lblsyota") << int(Reach::AskNew) << ControlRef{Control::Lblsyota};
        QTest::newRow("Lblpoista") << int(Reach::AskRemove) << ControlRef{Control::Lblpoista};
    }

    void clicksThatReachNoOperation()
    {
        QFETCH(int, phase);
        QFETCH(ControlRef, target);
        auto operatorWindow = openWindow(Time::Manual);
        reach(*operatorWindow, Reach(phase));
        const WindowModel before = operatorWindow->model();
        // A placed name box may cover a name label; aim at the label itself even then.
        QWidget* w = operatorWindow->widget(target);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        clickControl(*operatorWindow, target);
        QTest::mouseDClick(operatorWindow->windowHandle(), Qt::LeftButton, Qt::NoModifier, w->mapTo(operatorWindow.get(), w->rect().center()));
        QVERIFY(operatorWindow->model() == before);
        CHECK_MIRROR(*operatorWindow);
    }

    void clicksThatReachTheirOperation_data()
    {
        QTest::addColumn<ControlRef>("target");
        QTest::newRow("number") << Lblnro(24);
        QTest::newRow("name") << Lblnimi(0);
        QTest::newRow("Lblalusta") << ControlRef{Control::Lblalusta};
        QTest::newRow("Cmdstart") << ControlRef{Control::Cmdstart};
    }

    // The same clicks as above reach their operation, exactly once, when the control is live.
    void clicksThatReachTheirOperation()
    {
        QFETCH(ControlRef, target);
        auto operatorWindow = openWindow(Time::Manual);
        openBoard(*operatorWindow);
        WindowModel expected = operatorWindow->model();
        click(expected, target);
        clickControl(*operatorWindow, target);
        QVERIFY(operatorWindow->model() == expected);
        CHECK_MIRROR(*operatorWindow);
    }

    void doubleClickOnASlotIsOneClick()
    {
        auto operatorWindow = openWindow(Time::Manual);
        openBoard(*operatorWindow);
        WindowModel expected = operatorWindow->model();
        click(expected, Lblnro(5));
        QWidget* w = operatorWindow->widget(Lblnro(5));
        QTest::mouseDClick(operatorWindow->windowHandle(), Qt::LeftButton, Qt::NoModifier, w->mapTo(operatorWindow.get(), w->rect().center()));
        QVERIFY(operatorWindow->model() == expected);
        CHECK_MIRROR(*operatorWindow);
    }

    void tmr1TickTouchesNoWidget()
    {
        auto operatorWindow = openWindow(Time::Manual);
        openBoard(*operatorWindow);
        settle();
        PaintCounter paints(operatorWindow.get());
        const BatchRecorder handed(operatorWindow);
        const WindowModel before = operatorWindow->model();
        // Only Tmr1 runs: each of its ticks comes in a wakeup of its own.
        for (int k = 0; k < 200; ++k)
            advanceToTick(*operatorWindow, Control::Tmr1);
        settle();
        QCOMPARE(paints.total(), 0);
        // Nothing handed to any view.
        QVERIFY(handed.batches.empty());
        QVERIFY(!(operatorWindow->model().random == before.random));
        WindowModel expected = before;
        for (int k = 0; k < 200; ++k)
            tick(expected, Control::Tmr1);
        QVERIFY(operatorWindow->model() == expected);
        CHECK_MIRROR(*operatorWindow);
    }

    void spinTickRepaintsAtMostFourSlotLabels()
    {
        auto operatorWindow = openWindow(Time::Manual);
        clickControl(*operatorWindow, Cmdmaara(3));
        openBoard(*operatorWindow);
        clickControl(*operatorWindow, {Control::Cmdstart});
        settle();
        PaintCounter paints(operatorWindow.get());
        for (int k = 0; k < 100; ++k) {
            paints.reset();
            advanceToTick(*operatorWindow, Control::Tmr2);
            settle();
            int slotLabelsPainted = 0;
            QRegion repainted;
            for (int i = 0; i < slotCount; ++i)
                for (ControlRef r : {Lblnro(i), Lblnimi(i)})
                    if (paints.count(operatorWindow->widget(r)) > 0) {
                        ++slotLabelsPainted;
                        repainted += operatorWindow->widget(r)->geometry();
                    }
            QVERIFY2(slotLabelsPainted <= 4, qPrintable(QStringLiteral("%1 slot labels repainted").arg(slotLabelsPainted)));
            // A grid line is repainted only where it crosses a recoloured label, never for the whole board.
            for (std::int16_t k = 0; k < arraySize(Control::Line1); ++k) {
                QWidget* line = operatorWindow->widget({Control::Line1, k});
                if (paints.count(line) > 0)
                    QVERIFY2(repainted.intersects(line->geometry()), qPrintable(line->objectName()));
            }
            for (Control c : {Control::Lblots, Control::Lblver, Control::Lblalusta})
                QCOMPARE(paints.count(operatorWindow->widget({c})), 0);
            CHECK_MIRROR(*operatorWindow);
        }
    }

    void disabledSlotKeepsItsColourAndLooksGreyed_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<ControlRef>("target");
        QTest::addColumn<QColor>("back");
        QTest::newRow("clicked number, yellow") << int(Reach::AskNew) << Lblnro(10) << QColor(255, 255, 0);
        QTest::newRow("taken name, red") << int(Reach::AskNew) << Lblnimi(3) << QColor(255, 0, 0);
        QTest::newRow("free number in Setup") << int(Reach::Setup) << Lblnro(0)
                                              << QApplication::palette().color(QPalette::Button);
    }

    void disabledSlotKeepsItsColourAndLooksGreyed()
    {
        QFETCH(int, phase);
        QFETCH(ControlRef, target);
        QFETCH(QColor, back);
        auto operatorWindow = openWindow(Time::Manual);
        reach(*operatorWindow, Reach(phase));
        QWidget* w = operatorWindow->widget(target);
        QVERIFY(!w->isEnabled());
        const QImage image = w->grab().toImage();
        QCOMPARE(image.pixelColor(image.width() - 2, image.height() - 2), back);
        QVERIFY(w->palette().color(QPalette::Disabled, QPalette::WindowText) !=
                w->palette().color(QPalette::Active, QPalette::WindowText));
        // The window going inactive changes nothing either.
        QCOMPARE(w->palette().color(QPalette::Inactive, w->backgroundRole()), back);
    }

    // The window's pixels on screen equal a full repaint of it after every click and spin frame of a draw:
    // each change is repainted where it shows, however the operator's window batches the repaints of the slot labels.
    void theScreenShowsEveryChange_data()
    {
        QTest::addColumn<int>("players");
        QTest::addColumn<double>("zoom");
        QTest::newRow("25 players") << 25 << 1.0;
        QTest::newRow("100 players") << 100 << 1.0;
        QTest::newRow("2 players at 2x") << 2 << 2.0;
    }

    void theScreenShowsEveryChange()
    {
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QSKIP("reads the backing store through the offscreen platform's screen grab");
        QFETCH(int, players);
        QFETCH(double, zoom);
        auto operatorWindow = openWindow(Time::Manual);
        operatorWindow->zoomControls().setZoom(zoom);
        while (operatorWindow->model().playerCount < players)
            clickControl(*operatorWindow, {Control::Cmdmore});
        while (operatorWindow->model().playerCount > players)
            clickControl(*operatorWindow, {Control::Cmdless});
        // Empty when the screen shows the window as a full repaint draws it, else where it differs.
        auto staleArea = [&operatorWindow] {
            settle();
            const QImage shown =
                operatorWindow->screen()->grabWindow(operatorWindow->winId()).toImage().convertToFormat(QImage::Format_RGB32);
            const QImage whole = operatorWindow->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QRect stale;
            if (shown == whole)
                return stale;
            for (int y = 0; y < whole.height(); ++y)
                for (int x = 0; x < whole.width(); ++x)
                    if (!shown.valid(x, y) || shown.pixel(x, y) != whole.pixel(x, y))
                        stale |= QRect(x, y, 1, 1);
            return stale;
        };
        auto after = [&](const char* step, const std::function<void()>& act) {
            act();
            const QRect stale = staleArea();
            QVERIFY2(stale.isEmpty(), qPrintable(QStringLiteral("after %1: stale pixels in (%2, %3) %4x%5")
                                                     .arg(QLatin1String(step))
                                                     .arg(stale.x())
                                                     .arg(stale.y())
                                                     .arg(stale.width())
                                                     .arg(stale.height())));
        };
        auto click = [&](const char* step, ControlRef r) { after(step, [&] { clickControl(*operatorWindow, r); }); };
        click("open board", {Control::Cmdcont});
        for (int round = 0; round < 2 && !QTest::currentTestFailed(); ++round) {
            click("Start", {Control::Cmdstart});
            for (int frame = 0; frame < 3; ++frame)
                after("a spin frame", [&] { advanceClock(*operatorWindow, frameInterval(*operatorWindow)); });
            click("Stop", {Control::Cmdstop});
            after("the name box opening", [&] { advanceToTick(*operatorWindow, Control::Tmr3); });
            const int drawn = operatorWindow->model().targetSlot;
            click("commit", {Control::Cmdok});
            click("taken slot", Lblnro(drawn));
            click("take back", {Control::Cmdyes2});
            click("free slot", Lblnimi(drawn));
            click("decline", {Control::Cmdno});
        }
        click("restart", {Control::Lblalusta});
        CHECK_MIRROR(*operatorWindow);
    }

    void colouredControlsShowTheirColours_data()
    {
        QTest::addColumn<ControlRef>("target");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("Cmdcont green") << ControlRef{Control::Cmdcont} << QColor(0, 255, 0);
        QTest::newRow("Cmdok yellow") << ControlRef{Control::Cmdok} << QColor(255, 255, 0);
        QTest::newRow("Cmdno red") << ControlRef{Control::Cmdno} << QColor(255, 0, 0);
        QTest::newRow("Lblpelaajat1 orange") << ControlRef{Control::Lblpelaajat1} << QColor(255, 128, 0);
        QTest::newRow("Lblots grey") << ControlRef{Control::Lblots} << QColor(128, 128, 128);
    }

    void colouredControlsShowTheirColours()
    {
        QFETCH(ControlRef, target);
        QFETCH(QColor, colour);
        auto operatorWindow = openWindow(Time::Manual);
        QWidget* w = operatorWindow->widget(target);
        const QImage image = w->grab().toImage();
        const QColor middle = image.pixelColor(image.width() / 2, image.height() - 3);
        if (qobject_cast<QPushButton*>(w)) {
            // Fusion shades a button face with a gradient: the same hue, strongly saturated. The face is read
            // left of the caption, three pixels in from the frame: a short caption's access-key underline
            // can cross the middle (with Wine's MS Sans Serif, that of "&Ok" and "&Ei" does).
            const QColor face = image.pixelColor(3, image.height() - 3);
            QVERIFY2(qAbs(face.hue() - colour.hue()) <= 10 && face.saturation() >= 128, qPrintable(face.name()));
        } else {
            QCOMPARE(middle, colour);
        }
    }

    void showingTheNameBoxLeavesFocusAndText()
    {
        auto operatorWindow = openWindow(Time::Manual);
        clickControl(*operatorWindow, Cmdmaara(1));
        openBoard(*operatorWindow);
        clickControl(*operatorWindow, Lblnro(30));
        pressAccessKey(*operatorWindow, Qt::Key_K);
        QWidget* focusBefore = QApplication::focusWidget();
        advanceToTick(*operatorWindow, Control::Tmr3);
        auto* box = static_cast<QLineEdit*>(operatorWindow->widget({Control::Txtnimi}));
        QVERIFY(box->isVisible());
        QCOMPARE(QApplication::focusWidget(), focusBefore);
        QVERIFY(!box->hasFocus());
        QVERIFY(!box->hasSelectedText());
        QCOMPARE(box->text(), QStringLiteral("Syötä nimi ja klikkaa ok"));
        QCOMPARE(box->pos(), QPoint(320, 128));
        QCOMPARE(operatorWindow->widget({Control::Cmdok})->pos(), QPoint(qRound(8060 / 15.0), 128));
        CHECK_MIRROR(*operatorWindow);
    }

    // Ctrl+Z after a restart from any board phase: every name and red number back, read from the widgets.
    void ctrlZBringsTheBoardBackAfterARestart_data()
    {
        QTest::addColumn<Reach>("phase");
        QTest::addColumn<bool>("countChanged");
        QTest::newRow("ready") << Reach::Ready << false;
        QTest::newRow("spinning") << Reach::Spinning << false;
        QTest::newRow("name box open") << Reach::Placing << false;
        QTest::newRow("new-name prompt") << Reach::AskNew << false;
        QTest::newRow("removal prompt") << Reach::AskRemove << false;
        QTest::newRow("count changed in Setup") << Reach::Ready << true;
    }

    void ctrlZBringsTheBoardBackAfterARestart()
    {
        QFETCH(Reach, phase);
        QFETCH(bool, countChanged);
        auto operatorWindow = openWindow(Time::Manual);
        reach(*operatorWindow, Reach::Ready); // slot 3 holds "Ville"
        giveByHand(*operatorWindow, 24, QStringLiteral("Åsa & Öljy"));
        // reach() opens its own board: start from Setup again, with the two names given.
        clickControl(*operatorWindow, {Control::Lblalusta});
        pressKey(*operatorWindow, Qt::Key_Z, Qt::ControlModifier);
        if (phase == Reach::Spinning || phase == Reach::Placing) {
            clickControl(*operatorWindow, {Control::Cmdstart});
            advanceToTick(*operatorWindow, Control::Tmr2);
        }
        if (phase == Reach::Placing) {
            clickControl(*operatorWindow, {Control::Cmdstop});
            advanceToTick(*operatorWindow, Control::Tmr3);
            typeName(*operatorWindow, QStringLiteral("Kesken"));
        }
        if (phase == Reach::AskNew)
            clickControl(*operatorWindow, Lblnimi(10));
        if (phase == Reach::AskRemove)
            clickControl(*operatorWindow, Lblnimi(3));

        clickControl(*operatorWindow, {Control::Lblalusta});
        QCOMPARE(phaseOf(operatorWindow->model()), Phase::Setup);
        QCOMPARE(label(*operatorWindow, Lblnimi(3))->text(), QString());
        if (countChanged)
            clickControl(*operatorWindow, {Control::Cmdmore});
        pressKey(*operatorWindow, Qt::Key_Z, Qt::ControlModifier);

        QCOMPARE(phaseOf(operatorWindow->model()), Phase::Ready);
        const QColor red = expectedBackColour(Colour::Red);
        const QColor free = expectedBackColour(Colour::ButtonFace);
        for (int i = 0; i < slotCount; ++i) {
            const QString name = i == 3 ? QStringLiteral("Ville") : i == 24 ? QStringLiteral("Åsa & Öljy") : QString();
            QCOMPARE(label(*operatorWindow, Lblnimi(i))->text(), name);
            QCOMPARE(label(*operatorWindow, Lblnro(i))->isVisible(), i < 25);
            if (i >= 25)
                continue;
            QVERIFY(label(*operatorWindow, Lblnro(i))->isEnabled());
            const QColor colour = name.isEmpty() ? free : red;
            for (ControlRef r : {Lblnro(i), Lblnimi(i)})
                QCOMPARE(shownBackColour(label(*operatorWindow, r)), colour);
        }
        QVERIFY(operatorWindow->widget({Control::Cmdstart})->isVisible());
        QVERIFY(operatorWindow->widget({Control::Lblalusta})->isVisible());
        QVERIFY(!operatorWindow->widget({Control::Txtnimi})->isVisible());
        QVERIFY(!operatorWindow->widget({Control::Cmdcont})->isVisible());
        QCOMPARE(label(*operatorWindow, {Control::Lblpelaajat2})->text(), QStringLiteral(" 25"));
        CHECK_TIMER(*operatorWindow, Control::Tmr2, false);
        CHECK_TIMER(*operatorWindow, Control::Tmr3, false);
        CHECK_MIRROR(*operatorWindow);

        // One step: a second Ctrl+Z does nothing at all.
        const WindowModel once = operatorWindow->model();
        pressKey(*operatorWindow, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(operatorWindow->model() == once);
    }

    void ctrlZGivesARemovedNumberItsNameBack()
    {
        auto operatorWindow = openWindow(Time::Manual);
        reach(*operatorWindow, Reach::Ready); // slot 3 holds "Ville"
        const WindowModel before = operatorWindow->model();
        clickControl(*operatorWindow, Lblnro(3));
        clickControl(*operatorWindow, {Control::Cmdyes2});
        QCOMPARE(label(*operatorWindow, Lblnimi(3))->text(), QString());
        pressKey(*operatorWindow, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(label(*operatorWindow, Lblnimi(3))->text(), QStringLiteral("Ville"));
        QCOMPARE(shownBackColour(label(*operatorWindow, Lblnro(3))), expectedBackColour(Colour::Red));
        QCOMPARE(operatorWindow->model().reservedCount, before.reservedCount);
        CHECK_MIRROR(*operatorWindow);

        // After another removal and a spin, nothing is left to undo.
        clickControl(*operatorWindow, Lblnro(3));
        clickControl(*operatorWindow, {Control::Cmdyes2});
        clickControl(*operatorWindow, {Control::Cmdstart});
        const WindowModel spinning = operatorWindow->model();
        pressKey(*operatorWindow, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(operatorWindow->model() == spinning);
        QCOMPARE(label(*operatorWindow, Lblnimi(3))->text(), QString());
    }

    // The name box keeps Ctrl+Z for its own typing, as it keeps Ctrl+C.
    void ctrlZInTheNameBoxUndoesOnlyItsTyping()
    {
        auto operatorWindow = openWindow(Time::Manual);
        QLineEdit* box = nameBoxByHand(*operatorWindow, 2);
        QTest::keyClicks(box, QStringLiteral("Anna"));
        QCOMPARE(box->text(), QStringLiteral("Anna"));
        const WindowModel typed = operatorWindow->model();
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY2(box->text() != QStringLiteral("Anna"), qPrintable(box->text()));
        QCOMPARE(operatorWindow->model().controls.txtnimiText(), box->text().toStdString());
        // Nothing but the box's text changed: still placing, the same board.
        WindowModel expected = typed;
        expected.controls.setTypedText(box->text().toStdString());
        QVERIFY(operatorWindow->model() == expected);
        QCOMPARE(QApplication::focusWidget(), box);
        CHECK_MIRROR(*operatorWindow);
    }

    void typingChangesOnlyTheBoxUntilCmdok()
    {
        auto operatorWindow = openWindow(Time::Manual);
        openBoard(*operatorWindow);
        clickControl(*operatorWindow, Lblnro(2));
        clickControl(*operatorWindow, {Control::Cmdyes});
        advanceToTick(*operatorWindow, Control::Tmr3);
        const WindowModel before = operatorWindow->model();
        typeName(*operatorWindow, QStringLiteral("Pekka"));
        QCOMPARE(operatorWindow->model().controls.txtnimiText(), std::string("Pekka"));
        for (int i = 0; i < slotCount; ++i)
            QCOMPARE(operatorWindow->model().controls.caption(Lblnimi(i)), before.controls.caption(Lblnimi(i)));
        QVERIFY(operatorWindow->model().controls.changes().empty());
        // No button is the window's default: Enter in the box clicks nothing.
        const WindowModel typed = operatorWindow->model();
        pressKey(*operatorWindow, Qt::Key_Return);
        QVERIFY(operatorWindow->model() == typed);
        clickControl(*operatorWindow, {Control::Cmdok});
        QCOMPARE(label(*operatorWindow, Lblnimi(2))->text(), QStringLiteral("Pekka"));
        CHECK_MIRROR(*operatorWindow);
        // The next placement shows the prompt again, and that is not taken for typing.
        clickControl(*operatorWindow, Lblnro(4));
        clickControl(*operatorWindow, {Control::Cmdyes});
        advanceToTick(*operatorWindow, Control::Tmr3);
        QCOMPARE(static_cast<QLineEdit*>(operatorWindow->widget({Control::Txtnimi}))->text(),
                 QStringLiteral("Syötä nimi ja klikkaa ok"));
        CHECK_MIRROR(*operatorWindow);
    }

    void namesAppearExactlyAsTyped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("bold markup") << QStringLiteral("<b>Ville</b>");
        QTest::newRow("image") << QStringLiteral("<img src=x>");
        QTest::newRow("ampersand") << QStringLiteral("Tom & Jerry");
        QTest::newRow("mnemonic-like") << QStringLiteral("&Ville &&Co");
        QTest::newRow("entity") << QStringLiteral("a &lt; b");
        QTest::newRow("empty") << QString();
        QTest::newRow("prompt left as is") << QStringLiteral("Syötä nimi ja klikkaa ok");
        QTest::newRow("longer than the label") << QString(250, QLatin1Char('W'));
        QTest::newRow("unicode") << QStringLiteral("Åsa Öhman, Ñoño, 李小龍, Ελένη, 😀");
    }

    void namesAppearExactlyAsTyped()
    {
        QFETCH(QString, name);
        auto operatorWindow = openWindow(Time::Manual);
        QLineEdit* box = nameBoxByHand(*operatorWindow, 6);
        // As an input method delivers text: any Unicode, in one edit.
        QInputMethodEvent commit;
        commit.setCommitString(name);
        QCoreApplication::sendEvent(box, &commit);
        if (name.isEmpty())
            box->del();
        QCOMPARE(box->text(), name);
        QCOMPARE(QString::fromStdString(operatorWindow->model().controls.txtnimiText()), name);
        clickControl(*operatorWindow, {Control::Cmdok});
        QCOMPARE(QString::fromStdString(operatorWindow->model().controls.caption(Lblnimi(6))), name);
        QLabel* slot = label(*operatorWindow, Lblnimi(6));
        QCOMPARE(slot->text(), name);
        QCOMPARE(slot->textFormat(), Qt::PlainText);
        QVERIFY(!slot->hasScaledContents());
        QCOMPARE(slot->size(), QSize(217, 17)); // clipped, never grown
        // Drawn literally: the label needs the room of every character, "&", "<" and ">" included.
        if (!name.isEmpty()) {
            const int literal = QFontMetrics(slot->font()).horizontalAdvance(name);
            QVERIFY2(qAbs(slot->sizeHint().width() - literal) <= 2,
                     qPrintable(QStringLiteral("hint %1, literal %2").arg(slot->sizeHint().width()).arg(literal)));
        }
        CHECK_MIRROR(*operatorWindow);
    }

    void longNamesKeepEveryPixel_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("cut"); // 1: the label holds only a part; 0: all of it; -1: either
        auto times = [](const QString& s, int n) { return s.repeated(n); };
        QTest::newRow("Finnish words, 100 k") << times(QStringLiteral("Äijälä "), 15'000).left(100'000) << 1;
        QTest::newRow("one letter, 300 k") << QString(300'000, QLatin1Char('W')) << 1;
        QTest::newRow("a space, then narrow letters") << QStringLiteral(" ") + QString(20'000, QLatin1Char('i')) << 1;
        QTest::newRow("combining accents") << times(QStringLiteral("e\u0301\u0323"), 30'000) << 1;
        QTest::newRow("emoji (surrogate pairs)") << times(QStringLiteral("😀🎲"), 20'000) << 1;
        QTest::newRow("Chinese") << times(QStringLiteral("李小龍"), 20'000) << 1;
        // Cut where the label's face has Hebrew letters (Liberation Sans); where they come from another font,
        // whose height would move the line, whole.
        QTest::newRow("Latin, then Hebrew far out") << times(QStringLiteral("Anna "), 400) + times(QStringLiteral("שלום "), 9'000) << -1;
        QTest::newRow("Latin, then an emoji far out") << times(QStringLiteral("Anna "), 4'000) + QStringLiteral("😀") << 0;
        QTest::newRow("Latin, then Hebrew early") << QStringLiteral("Anna שלום ") + QString(9'000, QLatin1Char('x')) << 0;
        QTest::newRow("Arabic") << times(QStringLiteral("سلام "), 20'000) << 0;
        QTest::newRow("digits, then Arabic") << QStringLiteral("12 ") + times(QStringLiteral("سلام "), 2'000) << 0;
        QTest::newRow("a line break") << QStringLiteral("Anna\u2028") + QString(9'000, QLatin1Char('x')) << 0;
        QTest::newRow("long accent clusters") << times(QStringLiteral("a") + QString(100, QChar(0x0301)), 3'000) << -1;
    }

    // A pasted name of any length: the model keeps all of it, the label lays out only what can be seen, and
    // the label's picture is the picture of the whole name, pixel for pixel.
    void longNamesKeepEveryPixel()
    {
        QFETCH(QString, name);
        QFETCH(int, cut);
        auto operatorWindow = openWindow(Time::Manual);
        QLineEdit* box = nameBoxByHand(*operatorWindow, 6);
        box->insert(name);
        QCOMPARE(box->text(), name);
        clickControl(*operatorWindow, {Control::Cmdok});
        QCOMPARE(QString::fromStdString(operatorWindow->model().controls.caption(Lblnimi(6))), name);
        CHECK_MIRROR(*operatorWindow);
        QLabel* slot = label(*operatorWindow, Lblnimi(6));
        QVERIFY(name.startsWith(slot->text()));
        if (cut == 1)
            QVERIFY2(slot->text().size() < 2'000, qPrintable(QString::number(slot->text().size())));
        else if (cut == 0)
            QCOMPARE(slot->text().size(), name.size());
        const QImage shown = slot->grab().toImage();
        slot->setText(name);
        QCOMPARE(shown, slot->grab().toImage());
    }

    void everyFixedCaptionFitsItsControl()
    {
        auto operatorWindow = openWindow(Time::Manual);
        for (const layout::ControlDesign& d : layout::controlDesigns()) {
            if (d.kind != layout::ControlKind::Label && d.kind != layout::ControlKind::PushButton &&
                d.kind != layout::ControlKind::TextBox)
                continue;
            QWidget* w = operatorWindow->widget(d.ref);
            const QFont font = w->font();
            QCOMPARE(font.pointSizeF(), d.font.points);
            QCOMPARE(int(font.weight()), d.font.weight);
            QStringList texts{QString::fromStdString(d.caption)};
            if (d.ref.control == Control::Lblpelaajat2)
                texts << QStringLiteral(" 2") << QStringLiteral(" 100");
            QRect room = w->contentsRect();
            if (auto* button = qobject_cast<QPushButton*>(w)) {
                QStyleOptionButton option;
                option.initFrom(button);
                room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            }
            const QFontMetrics metrics(font);
            for (QString text : texts) {
                if (d.kind == layout::ControlKind::PushButton)
                    text.remove(QLatin1Char('&'));
                const QString what = QStringLiteral("%1 \"%2\" in %3 (%4)")
                                         .arg(w->objectName(), text, QFontInfo(font).family())
                                         .arg(metrics.horizontalAdvance(text));
                QVERIFY2(metrics.horizontalAdvance(text) <= room.width(), qPrintable(what + " too wide"));
                QVERIFY2(metrics.height() <= w->height(), qPrintable(what + " too high"));
            }
        }
    }

    void closingEndsAtOnce_data()
    {
        QTest::addColumn<int>("phase");
        QTest::newRow("spinning") << int(Reach::Spinning);
        QTest::newRow("name box open") << int(Reach::Placing);
        QTest::newRow("removal prompt") << int(Reach::AskRemove);
    }

    void closingEndsAtOnce()
    {
        QFETCH(int, phase);
        auto operatorWindow = openWindow(Time::Real);
        openBoard(*operatorWindow);
        if (Reach(phase) == Reach::Spinning) {
            clickControl(*operatorWindow, {Control::Cmdstart});
        } else if (Reach(phase) == Reach::Placing) {
            clickControl(*operatorWindow, Lblnro(1));
            clickControl(*operatorWindow, {Control::Cmdyes});
            QVERIFY(waitUntil([&] { return operatorWindow->widget({Control::Txtnimi})->isVisible(); }));
            typeName(*operatorWindow, QStringLiteral("kesken"));
        } else {
            giveByHand(*operatorWindow, 1, QStringLiteral("x"));
            clickControl(*operatorWindow, Lblnro(1));
            QCOMPARE(phaseOf(operatorWindow->model()), Phase::AskRemove);
        }
        // The program's event loop ends when the window closes, with nothing asked.
        bool stuck = false;
        QTimer::singleShot(0, operatorWindow.get(), [&operatorWindow] { operatorWindow->close(); });
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, qApp, [&stuck] {
            stuck = true;
            QCoreApplication::quit();
        });
        guard.start(20000);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!stuck);
        QVERIFY(!operatorWindow->isVisible());
        QVERIFY(!nextWakeup(*operatorWindow));
        const WindowModel atClose = operatorWindow->model();
        QTest::qWait(50);
        QVERIFY(operatorWindow->model() == atClose);
    }
};

TAPSOLA_TEST_MAIN(OperatorWindowTest)
#include "operator_window_test.moc"
