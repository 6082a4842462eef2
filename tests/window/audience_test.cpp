// The audience window, the room's view of the draw, on a laptop's screen and a projector's: on Qt's offscreen
// platform with two screens, which the test takes away and gives back, and on Wayland under a compositor
// with two outputs, which stay.

#include "window_checks.h"

#include "audience_window.h"
#include "shown_text.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

using namespace tapsola;
using namespace tapsola::test;
using namespace std::chrono_literals;

namespace {

QJsonObject screenConfig(const QString& name, int x, int width, int height)
{
    return {{"name", name}, {"x", x}, {"y", 0}, {"width", width}, {"height", height}};
}

const QJsonObject laptop = screenConfig(QStringLiteral("laptop"), 0, 1366, 768);
const QJsonObject projector = screenConfig(QStringLiteral("projector"), 1366, 1920, 1080);

// Plugs and unplugs screens, as the offscreen platform allows its tests to.
void setScreens(const QJsonArray& screens)
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    using Get = QJsonObject (*)(QPlatformNativeInterface*);
    using Set = void (*)(const QJsonObject&, QPlatformNativeInterface*);
    auto get = reinterpret_cast<Get>(native->nativeResourceForIntegration("configuration"));
    auto set = reinterpret_cast<Set>(native->nativeResourceForIntegration("setConfiguration"));
    QVERIFY(get != nullptr && set != nullptr);
    QJsonObject config = get(native);
    config[QStringLiteral("screens")] = screens;
    set(config, native);
}

void chooseCount(OperatorWindow& shell, int players);

// The board open at 100 players and the audience window shown; nullptr if it did not show.
AudienceWindow* openOnFullBoard(OperatorWindow& shell)
{
    chooseCount(shell, 100);
    openBoard(shell);
    shell.audience().open();
    AudienceWindow* audience = shell.audience().window();
    return audience != nullptr && QTest::qWaitForWindowExposed(audience) ? audience : nullptr;
}

bool offscreen() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

// The screen the audience window should take: the other one.
QScreen* otherScreen(QWidget& operatorWindow)
{
    for (QScreen* s : QGuiApplication::screens())
        if (s != operatorWindow.screen())
            return s;
    return nullptr;
}

QScreen* screenNamed(const QString& name)
{
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == name)
            return s;
    return nullptr;
}

// What the room sees against the model: the title in Setup; else every number in use where the arrangement
// puts it, in its colour, never greyed, with its committed name as the window cuts it, and nothing else.
QString audienceMismatches(AudienceWindow& a, const WindowModel& m)
{
    QStringList out;
    const bool setup = phaseOf(m) == Phase::Setup;
    if (a.title()->isHidden() == setup)
        out << QStringLiteral("title shown %1 in phase %2").arg(!a.title()->isHidden()).arg(int(phaseOf(m)));
    if (a.board().panel()->isHidden() != setup)
        out << QStringLiteral("board shown %1").arg(!a.board().panel()->isHidden());
    if (setup)
        return out.join('\n');
    const arrangement::Arrangement& arranged = a.arrangement();
    if (arranged.count != m.playerCount)
        out << QStringLiteral("arranged for %1, %2 players").arg(arranged.count).arg(m.playerCount);
    const arrangement::Rect board = arranged.board();
    for (int i = 0; i < slotCount; ++i) {
        for (ControlRef r : {Lblnro(i), Lblnimi(i)}) {
            auto* label = static_cast<QLabel*>(a.board().widget(r));
            const QString name = QString::fromStdString(layout::objectName(r));
            if (i >= m.playerCount) {
                if (!label->isHidden())
                    out << name + QStringLiteral(" shown, not in use");
                continue;
            }
            if (label->isHidden())
                out << name + QStringLiteral(" hidden");
            if (!label->isEnabled())
                out << name + QStringLiteral(" greyed");
            const QColor got = label->palette().color(QPalette::Active, label->backgroundRole());
            if (got != expectedBackColour(m.controls.backColor(r)))
                out << name + QStringLiteral(" colour ") + got.name();
            const arrangement::Rect cell = r.control == Control::Lblnro ? arranged.number(i) : arranged.name(i);
            if (label->geometry() != QRect(cell.x - board.x, cell.y - board.y, cell.width, cell.height))
                out << name + QStringLiteral(" not where the arrangement puts it");
            if (r.control == Control::Lblnimi) {
                const QString want = shownText(*label, QString::fromStdString(m.controls.caption(r)));
                if (label->text() != want)
                    out << name + QStringLiteral(" shows \"%1\", not \"%2\"").arg(label->text(), want);
            }
        }
    }
    return out.join('\n');
}

#define CHECK_AUDIENCE(shell)                                                                                    \
    do {                                                                                                         \
        AudienceWindow* audience = (shell).audience().window();                                                  \
        QVERIFY(audience != nullptr);                                                                            \
        const QString mismatches = audienceMismatches(*audience, (shell).model());                              \
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches));                                                  \
    } while (false)

void chooseCount(OperatorWindow& shell, int players)
{
    if (players == 100)
        clickControl(shell, Cmdmaara(3));
    while (shell.model().playerCount > players)
        clickControl(shell, {Control::Cmdless});
    while (shell.model().playerCount < players)
        clickControl(shell, {Control::Cmdmore});
}

// The operator's own doing: a click on the audience window, once it has been open a while.
bool focusOn(AudienceWindow* audience)
{
    QTest::qWait(1100);
    audience->activateWindow();
    return QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == audience->windowHandle(); }, 2000);
}

// The keyboard stays with the operator's window. Not on Wayland, where the compositor decides: Weston 10 gives
// the keyboard to each window it maps, and a program cannot take it back without the activation protocol,
// which it lacks (the program asks; the real X server's test checks the keyboard on X11). There the test only
// waits a moment for the compositor to settle who has it.
bool operatorHasFocus(OperatorWindow& shell)
{
    const bool has = QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == shell.windowHandle(); }, 1000);
    return has || QGuiApplication::platformName() == QLatin1String("wayland");
}

// Paint passes of one window: one UpdateRequest each, whatever widgets it paints.
class PassCounter : public QObject {
public:
    explicit PassCounter(QWidget* window) : window_(window) { window->installEventFilter(this); }
    int passes = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == window_ && e->type() == QEvent::UpdateRequest)
            ++passes;
        return false;
    }

private:
    QWidget* window_;
};

} // namespace

class AudienceTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        if (offscreen())
            setScreens({laptop, projector});
        QVERIFY2(QGuiApplication::screens().size() == 2, "two screens wanted");
    }

    void opensFullScreenOnTheOtherScreenAndKeepsTheFocus()
    {
        OpenWindow shell = openWindow(Time::Manual);
        QScreen* other = otherScreen(*shell);
        openBoard(*shell);
        const WindowModel before = shell->model();
        QVERIFY(operatorHasFocus(*shell));
        pressKey(*shell, Qt::Key_F5);
        AudienceWindow* audience = shell->audience().window();
        QVERIFY(audience != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(audience));
        QCOMPARE(audience->screen(), other);
        QVERIFY(audience->isFullScreen());
        QVERIFY(QTest::qWaitFor([&] { return audience->geometry() == other->geometry(); }));
        QCOMPARE(audience->windowTitle(), QStringLiteral("Tapsola – yleisönäkymä"));
        QCOMPARE(audience->cursor().shape(), Qt::BlankCursor);
        QVERIFY(operatorHasFocus(*shell));
        CHECK_AUDIENCE(*shell);

        // F5 again, in either window, closes it; the draw never noticed.
        pressKey(*shell, Qt::Key_F5);
        QVERIFY(shell->audience().window() == nullptr);
        QVERIFY(operatorHasFocus(*shell));
        pressKey(*shell, Qt::Key_F5);
        audience = shell->audience().window();
        QVERIFY(audience != nullptr);
        QPointer<AudienceWindow> closing = audience;
        QVERIFY(focusOn(audience));
        QTest::keyClick(audience->windowHandle(), Qt::Key_F5);
        QVERIFY(shell->audience().window() == nullptr);
        QVERIFY(QTest::qWaitFor([&] { return closing == nullptr; }));
        QVERIFY(operatorHasFocus(*shell));
        QVERIFY(shell->model() == before);
    }

    void shiftF5MovesItFullScreenToTheNextScreen()
    {
        // Qt asks the compositor for the output; Debian 13's Weston did not always grant it in these tests.
        if (QGuiApplication::platformName() == QLatin1String("wayland"))
            QSKIP("on Wayland the compositor decides which output a window is on; Shift+F5 can only ask");
        OpenWindow shell = openWindow(Time::Manual);
        QScreen* mine = shell->screen();
        QScreen* other = otherScreen(*shell);
        pressKey(*shell, Qt::Key_F5, Qt::ShiftModifier);
        AudienceWindow* audience = shell->audience().window();
        QVERIFY(audience != nullptr);
        QVERIFY(QTest::qWaitFor([&] { return audience->screen() == other; }));
        for (QScreen* next : {mine, other}) {
            pressKey(*shell, Qt::Key_F5, Qt::ShiftModifier);
            QCOMPARE(shell->audience().window(), audience);
            QVERIFY(QTest::qWaitFor([&] { return audience->screen() == next; }));
            QVERIFY(audience->isFullScreen());
            QVERIFY(QTest::qWaitFor([&] { return audience->geometry() == audience->screen()->geometry(); }));
            QVERIFY(operatorHasFocus(*shell));
            CHECK_AUDIENCE(*shell);
        }
    }

    // The projector switched to another resolution, and turned on its side: the same rule at the new size.
    void followsAChangeOfScreenSize()
    {
        if (!offscreen())
            QSKIP("the screens are changed through the offscreen platform");
        OpenWindow shell = openWindow(Time::Manual);
        AudienceWindow* audience = openOnFullBoard(*shell);
        QVERIFY(audience != nullptr);
        QCOMPARE(audience->arrangement().columns, 5);
        for (const auto& [width, height] : {std::pair{1280, 720}, {1080, 1920}, {3840, 2160}}) {
            setScreens({laptop, screenConfig(QStringLiteral("projector"), 1366, width, height)});
            QVERIFY(QTest::qWaitFor([&] { return audience->size() == QSize(width, height); }));
            const arrangement::Arrangement want = arrangement::arrange(100, width, height);
            QCOMPARE(audience->arrangement().columns, want.columns);
            QCOMPARE(audience->arrangement().rowHeight, want.rowHeight);
            CHECK_AUDIENCE(*shell);
        }
    }

    void followsEveryOperationOfADraw_data()
    {
        QTest::addColumn<int>("players");
        QTest::newRow("2 players") << 2;
        QTest::newRow("25 players") << 25;
        QTest::newRow("26 players") << 26;
        QTest::newRow("100 players") << 100;
    }

    // Opened in Setup, it shows the title; then every click and spin frame of an evening, the audience
    // checked against the model after each.
    void followsEveryOperationOfADraw()
    {
        QFETCH(int, players);
        OpenWindow shell = openWindow(Time::Manual);
        shell->audience().open();
        QVERIFY(QTest::qWaitForWindowExposed(shell->audience().window()));
        CHECK_AUDIENCE(*shell);
        chooseCount(*shell, players);
        CHECK_AUDIENCE(*shell);
        openBoard(*shell);
        CHECK_AUDIENCE(*shell);
        for (int round = 0; round < std::min(players, 3); ++round) {
            clickControl(*shell, {Control::Cmdstart});
            CHECK_AUDIENCE(*shell);
            for (int frame = 0; frame < 3; ++frame) {
                advanceClock(*shell, shell->session().frameInterval());
                CHECK_AUDIENCE(*shell);
            }
            clickControl(*shell, {Control::Cmdstop});
            const int drawn = shell->model().litSlot;
            CHECK_AUDIENCE(*shell);
            advanceClock(*shell, 20ms);
            CHECK_AUDIENCE(*shell);
            // What the operator types is not the room's until it is committed.
            typeName(*shell, QStringLiteral("Pelaaja %1").arg(round + 1));
            auto* name = static_cast<QLabel*>(shell->audience().window()->board().widget(Lblnimi(drawn)));
            QCOMPARE(name->text(), QString());
            clickControl(*shell, {Control::Cmdok});
            CHECK_AUDIENCE(*shell);
            QCOMPARE(name->text().left(7), QStringLiteral("Pelaaja"));
        }
        // A number taken back is free again.
        const int taken = [&] {
            for (int i = 0; i < players; ++i)
                if (shell->model().reserved[static_cast<std::size_t>(i)])
                    return i;
            return -1;
        }();
        QVERIFY(taken >= 0);
        clickControl(*shell, Lblnro(taken));
        CHECK_AUDIENCE(*shell);
        clickControl(*shell, {Control::Cmdyes2});
        CHECK_AUDIENCE(*shell);
        // A restart empties it, down to the title.
        clickControl(*shell, {Control::Lblalusta});
        CHECK_AUDIENCE(*shell);
        QVERIFY(!shell->audience().window()->title()->isHidden());
    }

    void paintsOncePerFrameWhileSpinning()
    {
        OpenWindow shell = openWindow(Time::Manual);
        AudienceWindow* audience = openOnFullBoard(*shell);
        QVERIFY(audience != nullptr);
        QVERIFY(operatorHasFocus(*shell));
        clickControl(*shell, {Control::Cmdstart});
        settle();
        PassCounter room(audience);
        PassCounter operatorPasses(shell.get());
        constexpr int frames = 30;
        for (int k = 0; k < frames; ++k) {
            advanceClock(*shell, shell->session().frameInterval());
            settle();
        }
        // One more for a late repaint of the window's own; on Wayland a few, since the compositor moves the
        // keyboard between the windows as it pleases and each window repaints in its new active look.
        const int spare = QGuiApplication::platformName() == QLatin1String("wayland") ? 3 : 1;
        QVERIFY2(room.passes >= frames / 2 && room.passes <= frames + spare, qPrintable(QString::number(room.passes)));
        QVERIFY2(operatorPasses.passes <= frames + spare, qPrintable(QString::number(operatorPasses.passes)));
    }

    void clicksAndKeysInItChangeNothing()
    {
        OpenWindow shell = openWindow(Time::Manual);
        openBoard(*shell);
        shell->audience().open();
        AudienceWindow* audience = shell->audience().window();
        QVERIFY(QTest::qWaitForWindowExposed(audience));
        QVERIFY(operatorHasFocus(*shell));
        // The zoom keys zoom the operator's window only: the room's picture keeps its size and arrangement.
        const QRect room = audience->geometry();
        const int rows = audience->arrangement().rows;
        const double rowHeight = audience->arrangement().rowHeight;
        pressKey(*shell, Qt::Key_Plus, Qt::ControlModifier);
        pressKey(*shell, Qt::Key_Minus, Qt::ControlModifier);
        pressKey(*shell, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(audience->geometry(), room);
        QCOMPARE(audience->arrangement().rows, rows);
        QCOMPARE(audience->arrangement().rowHeight, rowHeight);

        // Clicked into, as the operator may: its clicks and keys reach no operation.
        const WindowModel before = shell->model();
        const double zoom = shell->view().zoom();
        QVERIFY(focusOn(audience));
        const QRect slot = audience->board().widget(Lblnro(3))->geometry().translated(audience->board().panel()->pos());
        QTest::mouseClick(audience->windowHandle(), Qt::LeftButton, Qt::NoModifier, slot.center());
        QTest::mouseDClick(audience->windowHandle(), Qt::LeftButton, Qt::NoModifier, slot.center());
        for (auto [key, modifiers] : {std::pair{Qt::Key_A, Qt::AltModifier}, {Qt::Key_J, Qt::AltModifier},
                                      {Qt::Key_Plus, Qt::ControlModifier}, {Qt::Key_C, Qt::ControlModifier},
                                      {Qt::Key_Space, Qt::NoModifier}, {Qt::Key_Return, Qt::NoModifier}})
            QTest::keyClick(audience->windowHandle(), key, modifiers);
        QVERIFY(shell->model() == before);
        QCOMPARE(shell->view().zoom(), zoom);
        CHECK_AUDIENCE(*shell);
    }

    void screenGoneMidSpinClosesItAndTheDrawGoesOn()
    {
        if (!offscreen())
            QSKIP("the screens are plugged and unplugged through the offscreen platform");
        OpenWindow shell = openWindow(Time::Manual);
        openBoard(*shell);
        clickControl(*shell, {Control::Cmdstart});
        shell->audience().open();
        QPointer<AudienceWindow> audience = shell->audience().window();
        QVERIFY(QTest::qWaitForWindowExposed(audience));
        QCOMPARE(audience->screen()->name(), QStringLiteral("projector"));
        advanceClock(*shell, shell->session().frameInterval());

        setScreens({laptop});
        QVERIFY(shell->audience().window() == nullptr);
        QVERIFY(QTest::qWaitFor([&] { return audience == nullptr; }));
        QVERIFY(shell->session().timerRunning(Control::Tmr2));
        advanceClock(*shell, shell->session().frameInterval());
        QVERIFY(operatorHasFocus(*shell));
        CHECK_MIRROR(*shell);
        clickControl(*shell, {Control::Cmdstop});
        QCOMPARE(phaseOf(shell->model()), Phase::Placing);

        // One screen: beside the operator's window where there is room, not full screen, on the screen.
        pressKey(*shell, Qt::Key_F5);
        audience = shell->audience().window();
        QVERIFY(audience != nullptr);
        QVERIFY(!audience->isFullScreen());
        QVERIFY(screenNamed(QStringLiteral("laptop"))->geometry().contains(audience->geometry()));
        QVERIFY(operatorHasFocus(*shell));
        CHECK_AUDIENCE(*shell);

        // A screen plugged in changes nothing until Shift+F5.
        const QRect where = audience->geometry();
        setScreens({laptop, projector});
        settle();
        QCOMPARE(audience->geometry(), where);
        QCOMPARE(audience->screen()->name(), QStringLiteral("laptop"));
        pressKey(*shell, Qt::Key_F5, Qt::ShiftModifier);
        QCOMPARE(audience->screen()->name(), QStringLiteral("projector"));
        QVERIFY(audience->isFullScreen());
    }

    void closingTheOperatorsWindowClosesIt()
    {
        OpenWindow shell = openWindow(Time::Manual);
        // Its own close button closes only it.
        shell->audience().open();
        QPointer<AudienceWindow> audience = shell->audience().window();
        QVERIFY(audience != nullptr);
        audience->windowHandle()->close();
        QVERIFY(shell->audience().window() == nullptr);
        QVERIFY(QTest::qWaitFor([&] { return audience == nullptr; }));
        QVERIFY(shell->isVisible());
        QVERIFY(shell->session().nextWakeup().has_value());
        openBoard(*shell);
        CHECK_MIRROR(*shell);

        shell->audience().open();
        audience = shell->audience().window();
        QVERIFY(audience != nullptr);
        shell->close();
        QVERIFY(audience == nullptr || !audience->isVisible());
        QVERIFY(!shell->session().nextWakeup());
    }

    // The operator's window tells everything; the room's window adds nothing a screen reader reads.
    void isNotPresented()
    {
        OpenWindow shell = openWindow(Time::Manual);
        openBoard(*shell);
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(shell.get());
        const int children = window->childCount();
        shell->audience().open();
        AudienceWindow* audience = shell->audience().window();
        QVERIFY(QTest::qWaitForWindowExposed(audience));
        QAccessibleInterface* room = QAccessible::queryAccessibleInterface(audience);
        QVERIFY(room == nullptr || (!room->isValid() && room->childCount() == 0));
        for (ControlRef r : {Lblnro(0), Lblnimi(0)}) {
            QAccessibleInterface* slot = QAccessible::queryAccessibleInterface(audience->board().widget(r));
            QVERIFY(slot == nullptr || !slot->isValid());
        }
        QCOMPARE(window->childCount(), children);
    }
};

QTEST_MAIN(AudienceTest)
#include "audience_test.moc"
