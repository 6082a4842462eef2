// The audience window, the room's view of the draw, on a laptop's screen and a projector's: on Qt's offscreen
// platform with two screens, which the test takes away and gives back, and on Wayland under a compositor
// with two outputs, which stay.

#include "window_checks.h"

#include "audience_window.h"
#include "placement.h"
#include "qt_design.h"
#include "shown_text.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <algorithm>
#include <cmath>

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

void chooseCount(OperatorWindow& operatorWindow, int players);

// The audience window that is open, as the desktop sees it: a shown top-level window; nullptr if none is.
AudienceWindow* shownAudienceWindow()
{
    AudienceWindow* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* audience = qobject_cast<AudienceWindow*>(w);
        if (audience == nullptr || !audience->isVisible())
            continue;
        if (shown != nullptr)
            qFatal("two audience windows are shown at once");
        shown = audience;
    }
    return shown;
}

// The board open at 100 players and the audience window shown; nullptr if it did not show.
AudienceWindow* openOnFullBoard(OpenWindow& operatorWindow)
{
    chooseCount(*operatorWindow, 100);
    openBoard(*operatorWindow);
    operatorWindow.audience().open();
    AudienceWindow* audience = shownAudienceWindow();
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

// The colour of a pixel of the board's picture, at a point in the board's coordinates.
QColor pixelAt(const QImage& picture, QPoint at)
{
    return picture.pixelColor((QPointF(at) * picture.devicePixelRatio()).toPoint());
}

// The device pixels of a cell of the board's picture, its edges rounded inwards: the cell's own, not the lines'.
QRect cellPixels(const QImage& picture, const QRect& cell)
{
    const qreal ratio = picture.devicePixelRatio();
    const QPoint topLeft(int(std::ceil(cell.left() * ratio)), int(std::ceil(cell.top() * ratio)));
    const QPoint end(int(std::floor((cell.left() + cell.width()) * ratio)), int(std::floor((cell.top() + cell.height()) * ratio)));
    return {topLeft, end - QPoint(1, 1)};
}

// The window's parts, found by their names.
AudienceBoard* boardOf(const AudienceWindow& a) { return dynamic_cast<AudienceBoard*>(a.findChild<QWidget*>(QStringLiteral("board"))); }
QLabel* titleOf(const AudienceWindow& a) { return a.findChild<QLabel*>(QStringLiteral("title")); }

QRect toQt(const arrangement::Rect& r) { return {r.x, r.y, r.width, r.height}; }

// The arrangement for `count` numbers at the window's size, by the rule the window lays itself out by.
arrangement::Arrangement arrangedIn(const AudienceWindow& a, int count)
{
    return arrangement::arrange(count, a.width(), a.height());
}

// What the cell of a slot label should show, in the board's coordinates, which are the window's.
struct Cell {
    QRect rect;
    QString text;
    QFont font;
};

// Where the arrangement puts the cell; its text at the row's letters, a name smaller or shortened as the room
// sees it.
Cell expectedCell(const arrangement::Arrangement& a, const WindowModel& m, ControlRef r)
{
    const bool number = r.control == Control::Lblnro;
    const QRect rect = toQt(number ? a.number(r.index) : a.name(r.index));
    const QFont font = AudienceBoard::letters(a.letters());
    if (number)
        return {rect, qt::text(layout::controlDesign(r).caption).trimmed(), font};
    AudienceBoard::Fitted fitted = AudienceBoard::fitName(QString::fromStdString(m.controls.caption(r)), font,
                                                          rect.width() - 2 * a.textPadding(), a.smallestLetters);
    return {rect, fitted.text, fitted.font};
}

// What the rule for a name says, checked on its own: the whole name at the row's letters if it fits; else
// whole at a smaller size, not below the smallest, if it fits there; else at the smallest, ending in "…".
// Empty when the cell's text keeps it.
QString nameRuleMismatch(const arrangement::Arrangement& a, const QString& name, const Cell& cell)
{
    const int room = cell.rect.width() - 2 * a.textPadding();
    const int full = AudienceBoard::letters(a.letters()).pixelSize();
    const int least = std::min(full, int(std::ceil(a.smallestLetters - 1e-9)));
    if (name.size() < 200 && QFontMetricsF(cell.font).horizontalAdvance(cell.text) > room)
        return QStringLiteral("\"%1\" is wider than its cell's room of %2").arg(cell.text).arg(room);
    if (cell.font.pixelSize() > full || cell.font.pixelSize() < least)
        return QStringLiteral("\"%1\" at %2 pixels, not within %3..%4").arg(cell.text).arg(cell.font.pixelSize()).arg(least).arg(full);
    if (cell.text == name)
        return {};
    if (!cell.text.endsWith(QChar(0x2026)) || !name.startsWith(cell.text.chopped(1)))
        return QStringLiteral("\"%1\" is neither \"%2\" nor its beginning with \"…\"").arg(cell.text, name);
    QFont smallest = cell.font;
    smallest.setPixelSize(least);
    if (cell.font.pixelSize() != least || (name.size() < 200 && QFontMetricsF(smallest).horizontalAdvance(name) <= room))
        return QStringLiteral("\"%1\" shortened though it fits at %2 pixels").arg(name).arg(least);
    return {};
}

// Where a cell's letters should be seen in the picture: the line of text in the middle of the cell's height,
// a number to its right edge and a name from its left, each the padding away; within `area`.
QRect expectedInk(const QImage& picture, const Cell& cell, bool number, int padding, const QRect& area)
{
    const QPointF baseline = AudienceBoard::baseline(cell.rect, cell.font, cell.text, number, padding);
    return outlineInk(cell.text, cell.font, baseline, area, picture.devicePixelRatio()) & cellPixels(picture, area);
}

// The slot whose name the room should see marked as last confirmed: -1 for none, `anyMark` when the test does
// not follow it (then at most one committed name may be marked).
constexpr int anyMark = -2;

// What the room sees against the model: the title in Setup; else the board filling the window, the count of
// numbers taken above the board, and in its picture every number in use in its cell: the cell in its colour
// (a corner pixel, away from the text), the lines between the cells, the cell's text (its committed name as
// the room is shown it) where its letters' outlines put it and in the text's colour, the window's ground
// around the board and below a short last column, and the marks: the drawn number's slot while its name is
// awaited, framed thickly, and the name last confirmed, framed thinly.
QString audienceMismatches(AudienceWindow& a, const WindowModel& m, int confirmed = anyMark)
{
    QLabel* title = titleOf(a);
    AudienceBoard* board = boardOf(a);
    if (title == nullptr || board == nullptr)
        return QStringLiteral("no title or no board in the audience window");
    QStringList out;
    const bool setup = phaseOf(m) == Phase::Setup;
    if (title->isHidden() == setup)
        out << QStringLiteral("title shown %1 in phase %2").arg(!title->isHidden()).arg(int(phaseOf(m)));
    if (board->isHidden() != setup)
        out << QStringLiteral("board shown %1").arg(!board->isHidden());
    if (setup) {
        // The title's letters, centred in the window.
        const QImage picture = title->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QFont font(title->font(), title);
        const QFontMetricsF metrics(font);
        const QSizeF text(metrics.horizontalAdvance(title->text()), metrics.height());
        const QPointF baseline((title->width() - text.width()) / 2, (title->height() - text.height()) / 2 + metrics.ascent());
        const QString wrong = inkMismatch(inkIn(picture, picture.rect(), qt::colour(layout::windowDesign().backColour)),
                                          outlineInk(title->text(), font, baseline, title->rect(),
                                                     picture.devicePixelRatio()));
        if (!wrong.isEmpty())
            out << QStringLiteral("the title: ") + wrong;
        return out.join('\n');
    }
    const arrangement::Arrangement arranged = arrangedIn(a, m.playerCount);
    if (board->geometry() != a.rect())
        out << QStringLiteral("board does not fill the window");
    const QImage picture = shownPicture(*board);
    const QColor lines = qt::colour(layout::controlDesign({Control::Line1}).textColour);
    const QColor numberText = qt::colour(layout::controlDesign(Lblnro(0)).textColour);
    const QColor nameText = qt::colour(layout::controlDesign(Lblnimi(0)).textColour);
    const QColor around = qt::colour(layout::windowDesign().backColour);
    const QColor spotColour = qt::colour(layout::controlDesign({Control::Lblalusta}).backColour);
    const QColor confirmedColour = expectedBackColour(Colour::Yellow);
    // The drawn number, by a stop or by hand, while its name is awaited.
    const int spot = phaseOf(m) == Phase::Placing ? m.targetSlot : -1;
    const int padding = arranged.textPadding();
    int marked = 0;
    // The numbers not in use have no cell: a count other than the model's puts the cells elsewhere, leaves one
    // unpainted or paints one in the empty end.
    for (int i = 0; i < m.playerCount; ++i) {
        const int frame = i == spot ? AudienceBoard::spotlightWidth(arranged)
                                    : AudienceBoard::confirmedWidth(arranged);
        const QRect slot = toQt(arranged.slot(i));
        // A frame runs round both cells; a number alone is lit yellow when it is clicked.
        const QColor atCorner = pixelAt(picture, slot.topLeft());
        const bool confirmedHere = i != spot && atCorner == confirmedColour &&
                                   pixelAt(picture, slot.topRight()) == confirmedColour && m.reserved[std::size_t(i)] != 0;
        if (i == spot && atCorner != spotColour)
            out << QStringLiteral("the drawn number %1 is not framed").arg(i + 1);
        if (confirmedHere)
            ++marked;
        if (confirmed != anyMark && confirmedHere != (i == confirmed))
            out << QStringLiteral("the name of %1 marked %2, not %3").arg(i + 1).arg(confirmedHere).arg(i == confirmed);
        const bool framed = i == spot || confirmedHere;
        for (ControlRef r : {Lblnro(i), Lblnimi(i)}) {
            const Cell cell = expectedCell(arranged, m, r);
            const QString name = QString::fromStdString(layout::objectName(r));
            const bool number = r.control == Control::Lblnro;
            const QColor back = expectedBackColour(m.controls.backColor(r));
            // Inside a frame, if the slot has one.
            const QRect inner = framed ? cell.rect.adjusted(number ? frame : 0, frame, number ? 0 : -frame, -frame) : cell.rect;
            // A hidden cell would show the lines' colour.
            const QPoint corner(number ? inner.left() + 1 : inner.right() - 1, inner.bottom() - 1);
            if (!m.controls.visible(r))
                out << name + QStringLiteral(" not visible in the model while in use");
            if (pixelAt(picture, corner) != back)
                out << name + QStringLiteral(" painted ") + pixelAt(picture, corner).name();
            if (pixelAt(picture, cell.rect.topLeft() - QPoint(1, 1)) != lines)
                out << name + QStringLiteral(" has no line at its top left corner");
            if (!number) {
                const QString rule = nameRuleMismatch(arranged, QString::fromStdString(m.controls.caption(r)), cell);
                if (!rule.isEmpty())
                    out << name + QStringLiteral(": ") + rule;
            }
            const QRect ink = inkIn(picture, cellPixels(picture, inner), back);
            const QString inkWrong =
                inkMismatch(ink, cell.text.isEmpty() ? QRect() : expectedInk(picture, cell, number, padding, inner));
            if (!inkWrong.isEmpty())
                out << name + QStringLiteral(" \"%1\": ").arg(cell.text) + inkWrong;
            else if (!cell.text.isEmpty() && !inkReaches(picture, ink, number ? numberText : nameText))
                out << name + QStringLiteral(" \"%1\": its letters are not in the text's colour").arg(cell.text);
        }
    }
    if (marked > 1)
        out << QStringLiteral("%1 names marked as the last confirmed").arg(marked);
    // Around the board the window's ground, at the picture's edges and below a short last column.
    for (const QPoint& p : {QPoint(1, 1), QPoint(a.width() - 2, a.height() - 2), QPoint(1, a.height() / 2),
                            QPoint(a.width() - 2, a.height() / 2)})
        if (pixelAt(picture, p) != around)
            out << QStringLiteral("the picture's edge at %1,%2 is not the window's ground").arg(p.x()).arg(p.y());
    const arrangement::Rect empty = arranged.emptyEnd();
    if (empty.width > 0 && pixelAt(picture, QPoint(empty.x, empty.y) + QPoint(1, 1)) != around)
        out << QStringLiteral("the empty end of the last column is not the window's ground");
    // The count, in the middle of its strip, in the title's colour.
    const QString count = AudienceBoard::countText(m.reservedCount, m.playerCount);
    const QFont countFont = AudienceBoard::letters(arranged.countLetters);
    const QRect strip = toQt(arranged.countArea);
    const QFontMetricsF metrics(countFont);
    const QPointF baseline(strip.x() + (strip.width() - metrics.horizontalAdvance(count)) / 2,
                           AudienceBoard::baseline(strip, countFont, count, false, 0).y());
    const QRect countInk = inkIn(picture, cellPixels(picture, strip), around);
    const QString countWrong = inkMismatch(countInk, outlineInk(count, countFont, baseline, strip, picture.devicePixelRatio()));
    if (!countWrong.isEmpty())
        out << QStringLiteral("the count \"%1\": ").arg(count) + countWrong;
    else if (!inkReaches(picture, countInk, qt::colour(layout::controlDesign({Control::Lblots}).textColour)))
        out << QStringLiteral("the count's letters are not in the title's colour");
    return out.join('\n');
}

#define CHECK_AUDIENCE_MARKED(operatorWindow, confirmed)                                                           \
    do {                                                                                                         \
        AudienceWindow* audience = shownAudienceWindow();                                                        \
        QVERIFY(audience != nullptr);                                                                            \
        const QString mismatches = audienceMismatches(*audience, (operatorWindow)->model(), (confirmed));         \
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches));                                                  \
    } while (false)
#define CHECK_AUDIENCE(operatorWindow) CHECK_AUDIENCE_MARKED(operatorWindow, anyMark)

void chooseCount(OperatorWindow& operatorWindow, int players)
{
    if (players == 100)
        clickControl(operatorWindow, Cmdmaara(3));
    while (operatorWindow.model().playerCount > players)
        clickControl(operatorWindow, {Control::Cmdless});
    while (operatorWindow.model().playerCount < players)
        clickControl(operatorWindow, {Control::Cmdmore});
}

// What a key from a presenter's remote should do.
enum class RemoteDoes { Nothing, StartsTheSpin, StopsIt, Blanks, Types, ClosesTheView };

// A board with a name on it in `phase` (Setup has none), for keys that must never lose it; with the name box
// holding a name half typed and the keyboard when `typing`, else with the keyboard on "Ok".
void reachWithAName(OperatorWindow& operatorWindow, Phase phase, bool typing)
{
    using namespace std::chrono_literals;
    if (phase == Phase::Setup)
        return;
    if (phase == Phase::Full) {
        chooseCount(operatorWindow, 2);
        openBoard(operatorWindow);
        giveByHand(operatorWindow, 0, QStringLiteral("Aino"));
        giveByHand(operatorWindow, 1, QStringLiteral("Eino"));
        return;
    }
    openBoard(operatorWindow);
    giveByHand(operatorWindow, 0, QStringLiteral("Aino"));
    switch (phase) {
    case Phase::Spinning:
    case Phase::Placing:
        clickControl(operatorWindow, {Control::Cmdstart});
        advanceClock(operatorWindow, 50ms);
        if (phase == Phase::Spinning)
            break;
        clickControl(operatorWindow, {Control::Cmdstop});
        advanceClock(operatorWindow, 20ms);
        // Hiding Cmdstop moved the keyboard on to the name box; otherwise the operator has tabbed on to "Ok".
        if (typing)
            typeName(operatorWindow, QStringLiteral("Ville"));
        else
            operatorWindow.widget({Control::Cmdok})->setFocus(Qt::TabFocusReason);
        break;
    case Phase::AskNew: clickControl(operatorWindow, Lblnro(5)); break;
    case Phase::AskRemove: clickControl(operatorWindow, Lblnro(0)); break;
    default: break;
    }
}

QStringList namesOf(const WindowModel& m)
{
    QStringList names;
    for (int i = 0; i < 100; ++i)
        names << QString::fromStdString(m.controls.caption(Lblnimi(i)));
    return names;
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
// waits for the compositor to settle who has it: on a busy machine Weston gave it back to the operator's window
// more than a second after the audience window closed, and the test's next key, sent earlier, reached no
// shortcut of an inactive window.
bool operatorHasFocus(OperatorWindow& operatorWindow)
{
    const bool wayland = QGuiApplication::platformName() == QLatin1String("wayland");
    const bool has = QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == operatorWindow.windowHandle(); },
                                     wayland ? 5000 : 1000);
    return has || wayland;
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

// The regions one widget is painted in.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    QList<QRegion> regions;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            regions << static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

} // namespace

Q_DECLARE_METATYPE(RemoteDoes)
Q_DECLARE_METATYPE(tapsola::Phase)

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
        OpenWindow operatorWindow = openWindow(Time::Manual);
        QScreen* other = otherScreen(*operatorWindow);
        openBoard(*operatorWindow);
        const WindowModel before = operatorWindow->model();
        QVERIFY(operatorHasFocus(*operatorWindow));
        pressKey(*operatorWindow, Qt::Key_F5);
        AudienceWindow* audience = shownAudienceWindow();
        QVERIFY(audience != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(audience));
        QCOMPARE(audience->screen(), other);
        QVERIFY(audience->isFullScreen());
        QVERIFY(QTest::qWaitFor([&] { return audience->geometry() == other->geometry(); }));
        QCOMPARE(audience->windowTitle(), QStringLiteral("Tapsola – yleisönäkymä"));
        QCOMPARE(audience->cursor().shape(), Qt::BlankCursor);
        QVERIFY(operatorHasFocus(*operatorWindow));
        CHECK_AUDIENCE(operatorWindow);

        // F5 again, in either window, closes it; the draw never noticed.
        pressKey(*operatorWindow, Qt::Key_F5);
        QVERIFY(shownAudienceWindow() == nullptr);
        QVERIFY(operatorHasFocus(*operatorWindow));
        pressKey(*operatorWindow, Qt::Key_F5);
        audience = shownAudienceWindow();
        QVERIFY(audience != nullptr);
        QPointer<AudienceWindow> closing = audience;
        QVERIFY(focusOn(audience));
        QTest::keyClick(audience->windowHandle(), Qt::Key_F5);
        QVERIFY(shownAudienceWindow() == nullptr);
        QVERIFY(QTest::qWaitFor([&] { return closing == nullptr; }));
        QVERIFY(operatorHasFocus(*operatorWindow));
        QVERIFY(operatorWindow->model() == before);
    }

    void shiftF5MovesItFullScreenToTheNextScreen()
    {
        // Qt asks the compositor for the output; Debian 13's Weston did not always grant it in these tests.
        if (QGuiApplication::platformName() == QLatin1String("wayland"))
            QSKIP("on Wayland the compositor decides which output a window is on; Shift+F5 can only ask");
        OpenWindow operatorWindow = openWindow(Time::Manual);
        QScreen* mine = operatorWindow->screen();
        QScreen* other = otherScreen(*operatorWindow);
        pressKey(*operatorWindow, Qt::Key_F5, Qt::ShiftModifier);
        AudienceWindow* audience = shownAudienceWindow();
        QVERIFY(audience != nullptr);
        QVERIFY(QTest::qWaitFor([&] { return audience->screen() == other; }));
        for (QScreen* next : {mine, other}) {
            pressKey(*operatorWindow, Qt::Key_F5, Qt::ShiftModifier);
            QCOMPARE(shownAudienceWindow(), audience);
            QVERIFY(QTest::qWaitFor([&] { return audience->screen() == next; }));
            QVERIFY(audience->isFullScreen());
            QVERIFY(QTest::qWaitFor([&] { return audience->geometry() == audience->screen()->geometry(); }));
            QVERIFY(operatorHasFocus(*operatorWindow));
            CHECK_AUDIENCE(operatorWindow);
        }
    }

    // A key held down acts once: the keyboard's repeat neither closes the view that F5 opened nor moves it on
    // from screen to screen. Acting on each of the four presses would end elsewhere.
    void aHeldKeyActsOnce()
    {
        OpenWindow operatorWindow = openWindow(Time::Manual);
        holdKey(*operatorWindow->windowHandle(), Qt::Key_F5);
        AudienceWindow* audience = shownAudienceWindow();
        QVERIFY2(audience != nullptr, "F5 held closed the view it opened");
        QVERIFY(operatorHasFocus(*operatorWindow));
        if (QGuiApplication::platformName() == QLatin1String("wayland"))
            return; // the compositor decides which output a window is on
        QScreen* other = otherScreen(*operatorWindow);
        QVERIFY(QTest::qWaitFor([&] { return audience->screen() == other; }));
        holdKey(*operatorWindow->windowHandle(), Qt::Key_F5, Qt::ShiftModifier);
        QCOMPARE(shownAudienceWindow(), audience);
        QVERIFY2(QTest::qWaitFor([&] { return audience->screen() == operatorWindow->screen(); }),
                 "Shift+F5 held moved the view more than once");
        QVERIFY(operatorHasFocus(*operatorWindow));
    }

    // The projector switched to another resolution, and turned on its side: the same rule at the new size.
    void followsAChangeOfScreenSize()
    {
        if (!offscreen())
            QSKIP("the screens are changed through the offscreen platform");
        OpenWindow operatorWindow = openWindow(Time::Manual);
        AudienceWindow* audience = openOnFullBoard(operatorWindow);
        QVERIFY(audience != nullptr);
        QCOMPARE(arrangedIn(*audience, 100).columns, 5);
        CHECK_AUDIENCE(operatorWindow);
        for (const auto& [width, height] : {std::pair{1280, 720}, {1080, 1920}, {3840, 2160}}) {
            setScreens({laptop, screenConfig(QStringLiteral("projector"), 1366, width, height)});
            // In device-independent pixels, which a scale factor makes fewer.
            QSize size;
            QVERIFY(QTest::qWaitFor([&] {
                QScreen* projector = screenNamed(QStringLiteral("projector"));
                if (projector == nullptr || qAbs(projector->geometry().width() * projector->devicePixelRatio() - width) > 1)
                    return false;
                size = projector->geometry().size();
                return audience->size() == size;
            }));
            QCOMPARE(boardOf(*audience)->geometry(), audience->rect());
            QCOMPARE(boardOf(*audience)->shownCount(), QStringLiteral("Varattu: 0 / 100"));
            CHECK_AUDIENCE(operatorWindow);
        }
    }

    void showsEveryCountOnEveryScreen_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QList<int>>("counts");
        QList<int> every;
        for (int n = 2; n <= slotCount; ++n)
            every << n;
        // Where the columns change and the ends.
        const QList<int> some{2, 3, 13, 25, 26, 50, 51, 75, 76, 99, 100};
        QTest::newRow("1920x1080, every count") << 1920 << 1080 << every;
        QTest::newRow("1366x768") << 1366 << 768 << some;
        QTest::newRow("3840x2160") << 3840 << 2160 << some;
        QTest::newRow("1080x1920, portrait") << 1080 << 1920 << some;
    }

    // Every number and name drawn in its cell for each count, opened afresh after a restart.
    void showsEveryCountOnEveryScreen()
    {
        if (!offscreen())
            QSKIP("the screens are set through the offscreen platform");
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QList<int>, counts);
        setScreens({laptop, screenConfig(QStringLiteral("projector"), 1366, width, height)});
        OpenWindow operatorWindow = openWindow(Time::Manual);
        operatorWindow.audience().open();
        AudienceWindow* audience = shownAudienceWindow();
        QVERIFY(audience != nullptr && QTest::qWaitForWindowExposed(audience));
        QVERIFY(QTest::qWaitFor([&] { return audience->size() == audience->screen()->geometry().size(); }));
        for (int players : counts) {
            chooseCount(*operatorWindow, players);
            openBoard(*operatorWindow);
            // A name in the last slot, given by hand.
            giveByHand(*operatorWindow, players - 1, QStringLiteral("Anna Virtanen"));
            QCOMPARE(boardOf(*audience)->geometry(), audience->rect());
            CHECK_AUDIENCE(operatorWindow);
            clickControl(*operatorWindow, {Control::Lblalusta});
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
        OpenWindow operatorWindow = openWindow(Time::Manual);
        operatorWindow.audience().open();
        QVERIFY(QTest::qWaitForWindowExposed(shownAudienceWindow()));
        CHECK_AUDIENCE(operatorWindow);
        chooseCount(*operatorWindow, players);
        CHECK_AUDIENCE(operatorWindow);
        openBoard(*operatorWindow);
        CHECK_AUDIENCE(operatorWindow);
        // The name last confirmed, which the room sees marked; -1 for none.
        int confirmed = -1;
        for (int round = 0; round < std::min(players, 3); ++round) {
            clickControl(*operatorWindow, {Control::Cmdstart});
            // The next spin takes the mark away.
            confirmed = -1;
            CHECK_AUDIENCE_MARKED(operatorWindow, confirmed);
            for (int frame = 0; frame < 3; ++frame) {
                advanceClock(*operatorWindow, frameInterval(*operatorWindow));
                CHECK_AUDIENCE_MARKED(operatorWindow, confirmed);
            }
            clickControl(*operatorWindow, {Control::Cmdstop});
            const int drawn = operatorWindow->model().litSlot;
            // The drawn number framed at once, before the name box opens.
            QCOMPARE(boardOf(*shownAudienceWindow())->spotlit(), drawn);
            CHECK_AUDIENCE_MARKED(operatorWindow, confirmed);
            advanceClock(*operatorWindow, 20ms);
            CHECK_AUDIENCE_MARKED(operatorWindow, confirmed);
            // What the operator types is not the room's until it is committed.
            typeName(*operatorWindow, QStringLiteral("Pelaaja %1").arg(round + 1));
            QCOMPARE(operatorWindow->model().controls.caption(Lblnimi(drawn)), std::string());
            CHECK_AUDIENCE_MARKED(operatorWindow, confirmed); // no letters in the drawn name's cell
            clickControl(*operatorWindow, {Control::Cmdok});
            QCOMPARE(QString::fromStdString(operatorWindow->model().controls.caption(Lblnimi(drawn))).left(7),
                     QStringLiteral("Pelaaja"));
            confirmed = drawn;
            QCOMPARE(boardOf(*shownAudienceWindow())->spotlit(), -1);
            QCOMPARE(boardOf(*shownAudienceWindow())->shownCount(), QStringLiteral("Varattu: %1 / %2").arg(round + 1).arg(players));
            CHECK_AUDIENCE_MARKED(operatorWindow, confirmed); // the name's letters in its cell, marked
        }
        // A number chosen by hand: asked about, the last name keeps its mark; accepted, the number is the drawn
        // one until its name comes.
        const int free = [&] {
            for (int i = players - 1; i >= 0; --i)
                if (!operatorWindow->model().reserved[static_cast<std::size_t>(i)])
                    return i;
            return -1;
        }();
        if (free >= 0) {
            clickControl(*operatorWindow, Lblnro(free));
            CHECK_AUDIENCE_MARKED(operatorWindow, confirmed);
            QCOMPARE(boardOf(*shownAudienceWindow())->spotlit(), -1);
            clickControl(*operatorWindow, {Control::Cmdyes});
            confirmed = -1;
            QCOMPARE(boardOf(*shownAudienceWindow())->spotlit(), free);
            CHECK_AUDIENCE_MARKED(operatorWindow, confirmed);
            advanceClock(*operatorWindow, 20ms);
            typeName(*operatorWindow, QStringLiteral("Annettu Nimi"));
            clickControl(*operatorWindow, {Control::Cmdok});
            confirmed = free;
            CHECK_AUDIENCE_MARKED(operatorWindow, confirmed);
        }
        // A number taken back is free again: the count drops, and its mark goes with its name.
        const int taken = confirmed;
        QVERIFY(taken >= 0);
        const int before = operatorWindow->model().reservedCount;
        clickControl(*operatorWindow, Lblnro(taken));
        CHECK_AUDIENCE_MARKED(operatorWindow, confirmed);
        clickControl(*operatorWindow, {Control::Cmdyes2});
        confirmed = -1;
        QCOMPARE(boardOf(*shownAudienceWindow())->shownCount(), QStringLiteral("Varattu: %1 / %2").arg(before - 1).arg(players));
        CHECK_AUDIENCE_MARKED(operatorWindow, confirmed);
        // A restart empties it, down to the title.
        clickControl(*operatorWindow, {Control::Lblalusta});
        CHECK_AUDIENCE(operatorWindow);
        QVERIFY(!titleOf(*shownAudienceWindow())->isHidden());
    }

    // Ctrl+Z brings the board back to the room as it stood: after a restart (the count changed in Setup
    // meanwhile), laid out again for the old count with every name; after a removal, the name in its cell.
    void followsAnUndo()
    {
        OpenWindow operatorWindow = openWindow(Time::Manual);
        // Where the keyboard is: Weston gives it to the view when it maps it, and the view passes keys on.
        auto pressUndo = [&] {
            QWindow* focused = QGuiApplication::focusWindow();
            QTest::keyClick(focused != nullptr ? focused : operatorWindow->windowHandle(), Qt::Key_Z,
                            Qt::ControlModifier);
        };
        operatorWindow.audience().open();
        QVERIFY(QTest::qWaitForWindowExposed(shownAudienceWindow()));
        chooseCount(*operatorWindow, 30);
        openBoard(*operatorWindow);
        giveByHand(*operatorWindow, 2, QStringLiteral("Ville"));
        giveByHand(*operatorWindow, 27, QStringLiteral("Åsa"));
        const WindowModel board = operatorWindow->model();
        CHECK_AUDIENCE(operatorWindow);

        clickControl(*operatorWindow, {Control::Lblalusta});
        clickControl(*operatorWindow, Cmdmaara(3));
        QVERIFY(!titleOf(*shownAudienceWindow())->isHidden());
        pressUndo();
        QCOMPARE(phaseOf(operatorWindow->model()), Phase::Ready);
        QVERIFY(operatorWindow->model().controls == board.controls);
        QVERIFY(titleOf(*shownAudienceWindow())->isHidden());
        CHECK_AUDIENCE(operatorWindow); // 30 cells, "Ville" and "Åsa" in theirs
        // The room's count back with the board, and no mark left of before the restart.
        QCOMPARE(boardOf(*shownAudienceWindow())->shownCount(), QStringLiteral("Varattu: 2 / 30"));
        QCOMPARE(boardOf(*shownAudienceWindow())->spotlit(), -1);
        QCOMPARE(boardOf(*shownAudienceWindow())->confirmed(), -1);

        clickControl(*operatorWindow, Lblnro(27));
        clickControl(*operatorWindow, {Control::Cmdyes2});
        CHECK_AUDIENCE(operatorWindow);
        QCOMPARE(boardOf(*shownAudienceWindow())->shownCount(), QStringLiteral("Varattu: 1 / 30"));
        pressUndo();
        QCOMPARE(operatorWindow->model().controls.caption(Lblnimi(27)), std::string("Åsa"));
        CHECK_AUDIENCE(operatorWindow);
        QCOMPARE(boardOf(*shownAudienceWindow())->shownCount(), QStringLiteral("Varattu: 2 / 30"));
        QCOMPARE(boardOf(*shownAudienceWindow())->spotlit(), -1);
    }

    // Ctrl+Z pressed in the view, which a compositor may have given the keyboard, acts in the operator's window.
    void ctrlZInItActsAsInTheOperatorsWindow()
    {
        if (QGuiApplication::platformName() == QLatin1String("wayland"))
            QSKIP("Weston 10 moves the keyboard between windows only by its own choice");
        OpenWindow operatorWindow = openWindow(Time::Manual);
        openBoard(*operatorWindow);
        giveByHand(*operatorWindow, 5, QStringLiteral("Ville"));
        const WindowModel board = operatorWindow->model();
        clickControl(*operatorWindow, {Control::Lblalusta});
        operatorWindow.audience().open();
        AudienceWindow* audience = shownAudienceWindow();
        QVERIFY(QTest::qWaitForWindowExposed(audience));
        QVERIFY(focusOn(audience));
        QTest::keyClick(audience->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(phaseOf(operatorWindow->model()), Phase::Ready);
        QVERIFY(operatorWindow->model().controls == board.controls);
        CHECK_AUDIENCE(operatorWindow);
    }

    // Names too long for their cells, typed and pasted (5000 characters, which only in part is laid out): each
    // cut at its cell's edge, the line beside it and the next column's number untouched, and the whole name
    // still the model's.
    void cutsALongNameAtItsCell()
    {
        OpenWindow operatorWindow = openWindow(Time::Manual);
        chooseCount(*operatorWindow, 26);
        openBoard(*operatorWindow);
        operatorWindow.audience().open();
        AudienceWindow* audience = shownAudienceWindow();
        QVERIFY(audience != nullptr && QTest::qWaitForWindowExposed(audience));
        QVERIFY(arrangedIn(*audience, 26).columns >= 2);
        const QString names[] = {QString(60, QLatin1Char('W')), QString(5000, QLatin1Char('M'))};
        for (const QString& long_ : names) {
            clickControl(*operatorWindow, {Control::Cmdstart});
            advanceClock(*operatorWindow, frameInterval(*operatorWindow));
            clickControl(*operatorWindow, {Control::Cmdstop});
            advanceClock(*operatorWindow, 20ms);
            const int drawn = operatorWindow->model().litSlot;
            if (long_.size() < 100) {
                typeName(*operatorWindow, long_);
            } else {
                typeName(*operatorWindow, QString());
                static_cast<QLineEdit*>(operatorWindow->widget({Control::Txtnimi}))->insert(long_);
            }
            clickControl(*operatorWindow, {Control::Cmdok});
            QCOMPARE(operatorWindow->model().controls.caption(Lblnimi(drawn)).size(), std::size_t(long_.size()));
            CHECK_AUDIENCE(operatorWindow);
            QWidget* board = boardOf(*audience);
            const arrangement::Arrangement arranged = arrangedIn(*audience, 26);
            const Cell name = expectedCell(arranged, operatorWindow->model(), Lblnimi(drawn));
            // Shortened at the smallest letters, and marked as the name last confirmed.
            QVERIFY(name.text.size() < 1000 && name.text.endsWith(QChar(0x2026)) && long_.startsWith(name.text.chopped(1)));
            QCOMPARE(double(name.font.pixelSize()), std::ceil(arranged.smallestLetters - 1e-9));
            QCOMPARE(boardOf(*audience)->confirmed(), drawn);
            QImage picture = board->grab().toImage();
            picture = picture.convertToFormat(QImage::Format_RGB32);
            const QColor lines = qt::colour(layout::controlDesign({Control::Line1}).textColour);
            const QColor back = expectedBackColour(operatorWindow->model().controls.backColor(Lblnimi(drawn)));
            // Letters up to the cell's padding at its right end, inside the mark's frame, and none in the padding.
            const int frame = AudienceBoard::confirmedWidth(arranged);
            const int padding = arranged.textPadding();
            const QRect cell = cellPixels(picture, name.rect.adjusted(0, frame, -frame, -frame));
            QVERIFY(!inkIn(picture, QRect(cell.right() - padding - 2 * cell.height(), cell.top(), 2 * cell.height(), cell.height()), back).isEmpty());
            const QRect clear(name.rect.right() + 1 - padding + 2, name.rect.top() + frame, padding - frame - 2, name.rect.height() - 2 * frame);
            QVERIFY(clear.width() > 0);
            QVERIFY(inkIn(picture, cellPixels(picture, clear), back).isEmpty());
            // The line to the right of the cell, unless it is the board's edge, and what lies beyond it.
            const QPoint beyond(name.rect.right() + 1, name.rect.top());
            if (beyond.x() < board->width()) {
                for (int y = name.rect.top(); y <= name.rect.bottom(); ++y)
                    QCOMPARE(pixelAt(picture, QPoint(beyond.x(), y)), lines);
                const ControlRef nextNumber = Lblnro(drawn + arranged.rows);
                if (nextNumber.index < arranged.count) {
                    const Cell next = expectedCell(arranged, operatorWindow->model(), nextNumber);
                    const QRect left(next.rect.left(), next.rect.top(), next.rect.width() / 3, next.rect.height());
                    const QColor nextBack = expectedBackColour(operatorWindow->model().controls.backColor(nextNumber));
                    QVERIFY(inkIn(picture, cellPixels(picture, left), nextBack).isEmpty());
                }
            }
        }
    }

    void keepsEveryNumberClearOfItsFrame_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("640x480") << 640 << 480;
        QTest::newRow("800x600") << 800 << 600;
        QTest::newRow("1024x768") << 1024 << 768;
        QTest::newRow("1280x720") << 1280 << 720;
        QTest::newRow("1366x768") << 1366 << 768;
        QTest::newRow("1920x1080") << 1920 << 1080;
        QTest::newRow("1920x1200") << 1920 << 1200;
        QTest::newRow("2560x1440") << 2560 << 1440;
        QTest::newRow("3840x2160") << 3840 << 2160;
        QTest::newRow("1080x1920, portrait") << 1080 << 1920;
    }

    // The drawn number's thick frame and a confirmed name's thin one are drawn inside the slot: every number in
    // use, at every count, keeps its letters inside either frame and at least a pixel away from its left side,
    // so that "100." reads as whole as "1." does. (Above and below, the digits stand where a name's capitals
    // and tails leave them, and may come to the frame.)
    void keepsEveryNumberClearOfItsFrame()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QStringList touching;
        for (int players = 2; players <= slotCount; ++players) {
            const arrangement::Arrangement a = arrangement::arrange(players, width, height);
            const QFont font = AudienceBoard::letters(a.letters());
            const int frame = std::max(AudienceBoard::spotlightWidth(a), AudienceBoard::confirmedWidth(a));
            for (int i = 0; i < players; ++i) {
                const QRect cell = toQt(a.number(i));
                const QRect inner = cell.adjusted(frame, frame, 0, -frame);
                const QString text = qt::text(layout::controlDesign(Lblnro(i)).caption).trimmed();
                const QRect ink = outlineInk(text, font, AudienceBoard::baseline(cell, font, text, true, a.textPadding()),
                                             QRectF(-1e6, -1e6, 2e6, 2e6), 1.0);
                if (!inner.contains(ink) || ink.left() <= inner.left())
                    touching << QStringLiteral("%1 of %2 (ink %3,%4 %5x%6 inside a frame from %7,%8 %9x%10)")
                                    .arg(text).arg(players).arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())
                                    .arg(inner.x()).arg(inner.y()).arg(inner.width()).arg(inner.height());
            }
        }
        QVERIFY2(touching.isEmpty(), qPrintable(touching.mid(0, 5).join(QStringLiteral("; "))));
    }

    void paintsOnlyWhatChanged_data()
    {
        QTest::addColumn<int>("players");
        QTest::newRow("25 players") << 25;
        QTest::newRow("100 players") << 100;
    }

    // A spin frame repaints the slot put out and the slot lit, nothing else (not the count, not the marks);
    // the stop repaints the drawn slot for its frame; the count's strip is repainted only when a name is
    // committed; and while nothing moves nothing is painted.
    void paintsOnlyWhatChanged()
    {
        QFETCH(int, players);
        OpenWindow operatorWindow = openWindow(Time::Manual);
        chooseCount(*operatorWindow, players);
        openBoard(*operatorWindow);
        operatorWindow.audience().open();
        AudienceWindow* audience = shownAudienceWindow();
        QVERIFY(audience != nullptr && QTest::qWaitForWindowExposed(audience));
        const arrangement::Arrangement a = arrangedIn(*audience, players);
        const QRect count = toQt(a.countArea);
        settle();
        PaintRecorder board(boardOf(*audience));
        // A compositor's own answers to a new window (its activation, its configure) may come a moment after
        // it is exposed (Weston 14's did, repainting the board once): from a quiet moment on.
        QVERIFY(QTest::qWaitFor([&] {
            board.regions.clear();
            QTest::qWait(300);
            return board.regions.empty();
        }, 5000));
        auto slotsOf = [&](std::initializer_list<int> which) {
            QRegion r;
            for (int i : which)
                if (i >= 0)
                    r += toQt(a.slot(i));
            return r;
        };
        // Idle with the board open: a minute of ticks paints nothing.
        advanceClock(*operatorWindow, 60s);
        settle();
        QCOMPARE(board.regions.size(), 0);

        // A name committed, then the next spin: the mark on it goes with the spin's start.
        clickControl(*operatorWindow, {Control::Cmdstart});
        int lit = -1;
        for (int frame = 0; frame < 20; ++frame) {
            board.regions.clear();
            const int before = operatorWindow->model().hasLit ? operatorWindow->model().litSlot : -1;
            advanceClock(*operatorWindow, frameInterval(*operatorWindow));
            settle();
            lit = operatorWindow->model().litSlot;
            QRegion painted;
            for (const QRegion& r : board.regions)
                painted += r;
            QVERIFY2((painted - slotsOf({before, lit})).isEmpty(), qPrintable(QStringLiteral("frame %1").arg(frame)));
            QVERIFY(!painted.intersects(count));
        }
        board.regions.clear();
        clickControl(*operatorWindow, {Control::Cmdstop});
        settle();
        QRegion stopped;
        for (const QRegion& r : board.regions)
            stopped += r;
        QVERIFY(stopped.intersects(toQt(a.slot(lit))));
        QVERIFY((stopped - slotsOf({lit})).isEmpty());
        advanceClock(*operatorWindow, 20ms);
        typeName(*operatorWindow, QStringLiteral("Pelaaja"));
        board.regions.clear();
        clickControl(*operatorWindow, {Control::Cmdok});
        settle();
        QRegion committed;
        for (const QRegion& r : board.regions)
            committed += r;
        QVERIFY(committed.intersects(count));
        QVERIFY((committed - slotsOf({lit}) - count).isEmpty());
        board.regions.clear();
        advanceClock(*operatorWindow, 60s);
        settle();
        QCOMPARE(board.regions.size(), 0);
        // The next spin's start takes the name's mark away: its slot alone.
        clickControl(*operatorWindow, {Control::Cmdstart});
        settle();
        QRegion started;
        for (const QRegion& r : board.regions)
            started += r;
        QVERIFY(started.intersects(toQt(a.slot(lit))));
        QVERIFY((started - slotsOf({lit})).isEmpty());
    }

    void paintsOncePerFrameWhileSpinning()
    {
        OpenWindow operatorWindow = openWindow(Time::Manual);
        AudienceWindow* audience = openOnFullBoard(operatorWindow);
        QVERIFY(audience != nullptr);
        QVERIFY(operatorHasFocus(*operatorWindow));
        clickControl(*operatorWindow, {Control::Cmdstart});
        settle();
        PassCounter room(audience);
        PassCounter operatorPasses(operatorWindow.get());
        constexpr int frames = 30;
        for (int k = 0; k < frames; ++k) {
            advanceClock(*operatorWindow, frameInterval(*operatorWindow));
            settle();
        }
        // One more for a late repaint of the window's own; on Wayland a few, since the compositor moves the
        // keyboard between the windows as it pleases and each window repaints in its new active look.
        const int spare = QGuiApplication::platformName() == QLatin1String("wayland") ? 3 : 1;
        QVERIFY2(room.passes >= frames / 2 && room.passes <= frames + spare, qPrintable(QString::number(room.passes)));
        QVERIFY2(operatorPasses.passes <= frames + spare, qPrintable(QString::number(operatorPasses.passes)));
    }

    void clicksInItChangeNothing()
    {
        OpenWindow operatorWindow = openWindow(Time::Manual);
        openBoard(*operatorWindow);
        operatorWindow.audience().open();
        AudienceWindow* audience = shownAudienceWindow();
        QVERIFY(QTest::qWaitForWindowExposed(audience));
        QVERIFY(operatorHasFocus(*operatorWindow));
        // The zoom keys zoom the operator's window only: the room's picture keeps its size and arrangement.
        // On Wayland only its size: which output it is on Qt learns from the compositor, which may tell it
        // (or move it, as Weston 14 did) after the view is first shown.
        const bool placedByCompositor = QGuiApplication::platformName() == QLatin1String("wayland");
        const QRect room = audience->geometry();
        QWidget* board = boardOf(*audience);
        const QRect boardAt = board->geometry();
        const QImage picture = shownPicture(*board);
        pressKey(*operatorWindow, Qt::Key_Plus, Qt::ControlModifier);
        pressKey(*operatorWindow, Qt::Key_Minus, Qt::ControlModifier);
        pressKey(*operatorWindow, Qt::Key_Plus, Qt::ControlModifier);
        if (placedByCompositor)
            QCOMPARE(audience->size(), room.size());
        else
            QCOMPARE(audience->geometry(), room);
        QCOMPARE(board->geometry(), boardAt);
        QCOMPARE(shownPicture(*board), picture);

        // Clicked into, as the operator may: its clicks reach no operation.
        const WindowModel before = operatorWindow->model();
        QVERIFY(focusOn(audience));
        const QRect slot = toQt(arrangedIn(*audience, operatorWindow->model().playerCount).number(3));
        QTest::mouseClick(audience->windowHandle(), Qt::LeftButton, Qt::NoModifier, slot.center());
        QTest::mouseDClick(audience->windowHandle(), Qt::LeftButton, Qt::NoModifier, slot.center());
        QVERIFY(operatorWindow->model() == before);
        CHECK_AUDIENCE(operatorWindow);
    }

    // A compositor may give the view the keyboard whatever the program asks (GNOME's Wayland after Shift+F5).
    // A whole draw by keys and the copy then act exactly as in the operator's window, and each key asks for the
    // keyboard back for it. For comparison, the same keys pressed in the operator's window after the same
    // comings and goings of the keyboard: the view has it before every key, and the operator's window gets it
    // back.
    void keysInItActAsInTheOperatorsWindow()
    {
        using namespace std::chrono_literals;
        if (QGuiApplication::platformName() == QLatin1String("wayland"))
            QSKIP("Weston 10 moves the keyboard between windows only by its own choice; the desktop tests press "
                  "keys in the view where GNOME's Wayland keeps the keyboard there");
        auto focusOnWindow = [](QWidget& w) {
            w.activateWindow();
            return QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == w.windowHandle(); }, 2000);
        };
        // What the operator's window shows after each key, and whether the keyboard came back to it each time.
        auto play = [&](bool inView, QStringList& shown, bool& keyboardBack) {
            OpenWindow operatorWindow = openWindow(Time::Manual);
            openBoard(*operatorWindow);
            operatorWindow.audience().open();
            AudienceWindow* audience = shownAudienceWindow();
            QVERIFY(QTest::qWaitForWindowExposed(audience));
            QVERIFY(focusOn(audience));
            QWindow* target = inView ? audience->windowHandle() : operatorWindow->windowHandle();
            const auto* box = static_cast<QLineEdit*>(operatorWindow->widget({Control::Txtnimi}));
            keyboardBack = true;
            auto press = [&](auto key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
                QVERIFY(focusOnWindow(*audience));
                QVERIFY(inView || focusOnWindow(*operatorWindow));
                QTest::keyClick(target, key, modifiers);
                keyboardBack = keyboardBack && QTest::qWaitFor([&] {
                    return QGuiApplication::focusWindow() == operatorWindow->windowHandle();
                }, 2000);
                const WindowModel& m = operatorWindow->model();
                shown << QStringLiteral("phase %1, lit %2, box %3 %4, focus %5, selected %6")
                             .arg(QString::fromUtf8(phaseName(phaseOf(m)).data()))
                             .arg(m.litSlot)
                             .arg(box->isVisible())
                             .arg(box->text(), operatorWindow->focusWidget()->objectName(), box->selectedText());
            };
            press(Qt::Key_A, Qt::AltModifier);
            advanceClock(*operatorWindow, 50ms);
            press(Qt::Key_P, Qt::AltModifier);
            const std::int16_t drawn = operatorWindow->model().litSlot;
            QVERIFY(drawn >= 0);
            advanceClock(*operatorWindow, 20ms);
            QVERIFY(box->isVisible());
            press(Qt::Key_Backtab, Qt::ShiftModifier);
            press(Qt::Key_Tab);
            for (char letter : std::string("Ville"))
                press(letter);
            QVERIFY(box->text().endsWith(QStringLiteral("Ville")));
            press(Qt::Key_O, Qt::AltModifier);
            QCOMPARE(QString::fromStdString(operatorWindow->model().controls.caption(Lblnimi(drawn))), box->text());
            QCOMPARE(operatorWindow->model().controls.backColor(Lblnro(drawn)), Colour::Red);
            QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
            press(Qt::Key_C, Qt::ControlModifier);
            shown << QGuiApplication::clipboard()->text();
            QVERIFY(QGuiApplication::clipboard()->text().startsWith(QString::number(drawn + 1) + QLatin1Char('\t')));
            CHECK_AUDIENCE(operatorWindow);

            // The view's own keys stay its own: F11 there puts the view full screen, not the operator's window.
            if (inView) {
                audience->setFullScreen(false);
                QVERIFY(QTest::qWaitFor([&] { return !audience->isFullScreen(); }));
                QVERIFY(focusOnWindow(*audience));
                QTest::keyClick(audience->windowHandle(), Qt::Key_F11);
                QVERIFY(QTest::qWaitFor([&] { return audience->isFullScreen(); }));
                QVERIFY(!operatorWindow->zoomControls().fullScreen());
            }
        };
        QStringList inOperators, inView;
        bool backFromOperators = false, backFromView = false;
        play(false, inOperators, backFromOperators);
        if (QTest::currentTestFailed())
            return;
        play(true, inView, backFromView);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(inView, inOperators);
        QVERIFY(backFromView);
    }

    // Alt held in the view on the way to the desktop's Alt+F4 leaves the keyboard where it is, so that the
    // desktop closes the view and not the operator's window; the key pressed with it still acts.
    void aModifierAloneInItMovesNoKeyboard_data()
    {
        QTest::addColumn<Qt::Key>("modifier");
        QTest::addColumn<Qt::KeyboardModifiers>("held");
        QTest::newRow("Alt") << Qt::Key_Alt << Qt::KeyboardModifiers(Qt::AltModifier);
        QTest::newRow("Ctrl") << Qt::Key_Control << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Shift") << Qt::Key_Shift << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("Super") << Qt::Key_Super_L << Qt::KeyboardModifiers(Qt::MetaModifier);
    }

    void aModifierAloneInItMovesNoKeyboard()
    {
        if (QGuiApplication::platformName() == QLatin1String("wayland"))
            QSKIP("Weston 10 moves the keyboard between windows only by its own choice; the desktop tests hold "
                  "Alt in the view under GNOME and KWin");
        QFETCH(Qt::Key, modifier);
        QFETCH(Qt::KeyboardModifiers, held);
        OpenWindow operatorWindow = openWindow(Time::Manual);
        openBoard(*operatorWindow);
        operatorWindow.audience().open();
        QPointer<AudienceWindow> audience = shownAudienceWindow();
        QVERIFY(QTest::qWaitForWindowExposed(audience));
        QVERIFY(focusOn(audience));
        QWindow* view = audience->windowHandle();
        QTest::keyPress(view, modifier, held);
        QTest::qWait(300);
        QCOMPARE(QGuiApplication::focusWindow(), view);
        QCOMPARE(QApplication::activeWindow(), audience.data());
        QTest::keyRelease(view, modifier, Qt::NoModifier);
        QCOMPARE(QGuiApplication::focusWindow(), view);
        QCOMPARE(phaseOf(operatorWindow->model()), Phase::Ready);
        // The desktop's close of the view, with the keyboard on it: the view goes, the program and its board stay.
        if (modifier == Qt::Key_Alt) {
            QTest::keyPress(view, Qt::Key_Alt, Qt::AltModifier);
            view->close();
            QVERIFY(QTest::qWaitFor([&] { return audience == nullptr; }));
            QVERIFY(operatorWindow->isVisible());
            QVERIFY(nextWakeup(*operatorWindow).has_value());
            QCOMPARE(phaseOf(operatorWindow->model()), Phase::Ready);
            return;
        }
        // A key with the modifier acts in the operator's window, and the keyboard goes back to it.
        QTest::keyClick(view, Qt::Key_A, Qt::AltModifier);
        QCOMPARE(phaseOf(operatorWindow->model()), Phase::Spinning);
        QVERIFY(operatorHasFocus(*operatorWindow));
    }

    // The keys that presentation remotes send, in every phase, pressed in the operator's window and in the
    // room's view: Page Down runs the draw, B and "." blank the view, and none of them loses or changes a name;
    // while the name box has the keyboard, B and "." type and Page Down does nothing.
    void aPresentersRemote_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<bool>("typing");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<bool>("inView");
        QTest::addColumn<RemoteDoes>("does");
        using D = RemoteDoes;
        struct Place {
            const char* name;
            Phase phase;
            bool typing;
        };
        const Place places[] = {{"Setup", Phase::Setup, false},      {"Ready", Phase::Ready, false},
                                {"Spinning", Phase::Spinning, false}, {"Placing", Phase::Placing, false},
                                {"typing a name", Phase::Placing, true}, {"AskNew", Phase::AskNew, false},
                                {"AskRemove", Phase::AskRemove, false}, {"Full", Phase::Full, false}};
        struct Key {
            const char* name;
            Qt::Key key;
            bool alsoInView;
        };
        const Key keys[] = {{"Page Down", Qt::Key_PageDown, true}, {"Page Up", Qt::Key_PageUp, true},
                            {"B", Qt::Key_B, true},                {"period", Qt::Key_Period, true},
                            {"F5", Qt::Key_F5, true},              {"Esc", Qt::Key_Escape, true},
                            {"Right", Qt::Key_Right, false},       {"Left", Qt::Key_Left, false}};
        for (const Place& place : places) {
            for (const Key& key : keys) {
                D does = D::Nothing;
                if (key.key == Qt::Key_PageDown && place.phase == Phase::Ready)
                    does = D::StartsTheSpin;
                else if (key.key == Qt::Key_PageDown && place.phase == Phase::Spinning)
                    does = D::StopsIt;
                else if (key.key == Qt::Key_B || key.key == Qt::Key_Period)
                    does = place.typing ? D::Types : D::Blanks;
                else if (key.key == Qt::Key_F5)
                    does = D::ClosesTheView;
                for (bool inView : {false, true}) {
                    if (inView && !key.alsoInView)
                        continue;
                    QTest::addRow("%s, %s in the %s", place.name, key.name, inView ? "view" : "operator's window")
                        << place.phase << place.typing << key.key << inView << does;
                }
            }
        }
    }

    void aPresentersRemote()
    {
        QFETCH(Phase, phase);
        QFETCH(bool, typing);
        QFETCH(Qt::Key, key);
        QFETCH(bool, inView);
        QFETCH(RemoteDoes, does);
        if (inView && QGuiApplication::platformName() == QLatin1String("wayland"))
            QSKIP("Weston 10 moves the keyboard between windows only by its own choice");
        OpenWindow operatorWindow = openWindow(Time::Manual);
        reachWithAName(*operatorWindow, phase, typing);
        QCOMPARE(phaseOf(operatorWindow->model()), phase);
        auto* box = static_cast<QLineEdit*>(operatorWindow->widget({Control::Txtnimi}));
        operatorWindow.audience().open();
        QPointer<AudienceWindow> audience = shownAudienceWindow();
        QVERIFY(QTest::qWaitForWindowExposed(audience));
        if (inView)
            QVERIFY(focusOn(audience));
        else
            QVERIFY(operatorHasFocus(*operatorWindow));
        QCOMPARE(box->isVisible() && operatorWindow->focusWidget() == box, typing);
        const WindowModel before = operatorWindow->model();
        const QString text = box->text();

        QTest::keyClick(inView ? audience->windowHandle() : operatorWindow->windowHandle(), key);
        const WindowModel& after = operatorWindow->model();
        QCOMPARE(namesOf(after), namesOf(before));
        QCOMPARE(box->text(), does == RemoteDoes::Types ? text + QTest::keyToAscii(key) : text);
        switch (does) {
        case RemoteDoes::StartsTheSpin: QCOMPARE(phaseOf(after), Phase::Spinning); break;
        case RemoteDoes::StopsIt: QCOMPARE(phaseOf(after), Phase::Placing); break;
        case RemoteDoes::Types: QCOMPARE(phaseOf(after), phase); break;
        default: QVERIFY(after == before);
        }
        if (does == RemoteDoes::ClosesTheView) {
            QVERIFY(shownAudienceWindow() == nullptr);
        } else {
            QCOMPARE(shownAudienceWindow(), audience.data());
            QCOMPARE(audience->isBlank(), does == RemoteDoes::Blanks);
            if (does != RemoteDoes::Blanks)
                CHECK_AUDIENCE(operatorWindow);
        }
        CHECK_MIRROR(*operatorWindow);
    }

    // Blank is black over the whole view and nothing else; the same key brings the picture back, and a view
    // closed and opened again shows the picture.
    void blankIsBlackUntilAskedAgain()
    {
        OpenWindow operatorWindow = openWindow(Time::Manual);
        AudienceWindow* audience = openOnFullBoard(operatorWindow);
        // Where the keyboard is: Weston gives it to the view, which passes keys on.
        auto press = [&](Qt::Key key) {
            QWindow* has = QGuiApplication::focusWindow();
            QTest::keyClick(has != nullptr ? has : operatorWindow->windowHandle(), key);
        };
        QVERIFY(audience != nullptr);
        QVERIFY(operatorHasFocus(*operatorWindow));
        settle();
        const QImage operatorPicture = shownPicture(*operatorWindow);
        const WindowModel before = operatorWindow->model();
        press(Qt::Key_B);
        settle();
        const QImage black = shownPicture(*audience);
        QCOMPARE(inkIn(black, black.rect(), Qt::black), QRect());
        QVERIFY(operatorWindow->model() == before);
        // Not on Wayland, where Weston moves the keyboard between the windows by its own choice, and the
        // operator's window's focus frame with it.
        if (QGuiApplication::platformName() != QLatin1String("wayland"))
            QCOMPARE(shownPicture(*operatorWindow), operatorPicture);
        // Drawn black also while the board under it changes, which then paints nothing.
        struct PaintCounter : QObject {
            int paints = 0;
            bool eventFilter(QObject*, QEvent* e) override
            {
                paints += e->type() == QEvent::Paint ? 1 : 0;
                return false;
            }
        } boardPaints;
        boardOf(*audience)->installEventFilter(&boardPaints);
        clickControl(*operatorWindow, {Control::Cmdstart});
        for (int frame = 0; frame < 3; ++frame) {
            advanceClock(*operatorWindow, frameInterval(*operatorWindow));
            settle();
        }
        QCOMPARE(boardPaints.paints, 0);
        const QImage spinning = shownPicture(*audience);
        QCOMPARE(inkIn(spinning, spinning.rect(), Qt::black), QRect());
        press(Qt::Key_Period);
        QVERIFY(!audience->isBlank());
        advanceClock(*operatorWindow, frameInterval(*operatorWindow));
        settle();
        QVERIFY(boardPaints.paints > 0);
        CHECK_AUDIENCE(operatorWindow);
        press(Qt::Key_B);
        QVERIFY(audience->isBlank());
        press(Qt::Key_F5);
        QVERIFY(shownAudienceWindow() == nullptr);
        press(Qt::Key_F5);
        audience = shownAudienceWindow();
        QVERIFY(audience != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(audience));
        QVERIFY(!audience->isBlank());
        CHECK_AUDIENCE(operatorWindow);
    }

    // The pointer over the view: hidden in a new view, shown when it moves there, hidden again once it has
    // kept still a moment; nothing waits while it is hidden or elsewhere.
    void thePointerHidesWhenStill()
    {
        OpenWindow operatorWindow = openWindow(Time::Manual);
        openBoard(*operatorWindow);
        operatorWindow.audience().open();
        AudienceWindow* audience = shownAudienceWindow();
        QVERIFY(QTest::qWaitForWindowExposed(audience));
        auto* still = audience->findChild<QTimer*>(QStringLiteral("pointerStillness"));
        QVERIFY(still != nullptr);
        QCOMPARE(audience->cursor().shape(), Qt::BlankCursor);
        QVERIFY(!still->isActive());
        // Over a number's cell, which takes no mouse of its own.
        const QPoint over = toQt(arrangedIn(*audience, operatorWindow->model().playerCount).number(3)).center();
        QTest::mouseMove(audience->windowHandle(), over);
        QTRY_COMPARE(audience->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(still->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(audience->cursor().shape(), Qt::BlankCursor, 5000);
        QVERIFY(!still->isActive());
        QTest::mouseMove(audience->windowHandle(), over + QPoint(5, 5));
        QTRY_COMPARE(audience->cursor().shape(), Qt::ArrowCursor);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(audience, &leave);
        QVERIFY(!still->isActive());
    }

    // A projector that mirrors the laptop shows the laptop's picture: one screen. The view opens as on one
    // screen, not full screen over the operator's controls, which would have the names typed blind; Shift+F5
    // goes round the screens that show pictures of their own.
    void mirroredScreensAreOne()
    {
        if (!offscreen())
            QSKIP("the screens are plugged and unplugged through the offscreen platform");
        const QJsonObject mirror = screenConfig(QStringLiteral("mirror"), 0, 1366, 768);
        for (const QJsonArray& screens : {QJsonArray{laptop, mirror}, QJsonArray{mirror, laptop}}) {
            setScreens(screens);
            OpenWindow operatorWindow = openWindow(Time::Manual);
            openBoard(*operatorWindow);
            pressKey(*operatorWindow, Qt::Key_F5);
            AudienceWindow* audience = shownAudienceWindow();
            QVERIFY(audience != nullptr);
            QVERIFY(QTest::qWaitForWindowExposed(audience));
            QVERIFY(!audience->isFullScreen());
            QVERIFY(operatorWindow->screen()->geometry().contains(audience->frameGeometry()));
            QVERIFY(operatorHasFocus(*operatorWindow));
            CHECK_AUDIENCE(operatorWindow);
            pressKey(*operatorWindow, Qt::Key_F5);
            QVERIFY(shownAudienceWindow() == nullptr);
        }
        // With a projector of its own besides: full screen there, and Shift+F5 goes to the laptop and back.
        setScreens({laptop, mirror, projector});
        OpenWindow operatorWindow = openWindow(Time::Manual);
        pressKey(*operatorWindow, Qt::Key_F5);
        AudienceWindow* audience = shownAudienceWindow();
        QVERIFY(audience != nullptr);
        QCOMPARE(audience->screen()->name(), QStringLiteral("projector"));
        pressKey(*operatorWindow, Qt::Key_F5, Qt::ShiftModifier);
        QVERIFY(QTest::qWaitFor([&] { return audience->screen()->geometry() == operatorWindow->screen()->geometry(); }));
        pressKey(*operatorWindow, Qt::Key_F5, Qt::ShiftModifier);
        QVERIFY(QTest::qWaitFor([&] { return audience->screen()->name() == QStringLiteral("projector"); }));
    }

    void screenGoneMidSpinClosesItAndTheDrawGoesOn()
    {
        if (!offscreen())
            QSKIP("the screens are plugged and unplugged through the offscreen platform");
        OpenWindow operatorWindow = openWindow(Time::Manual);
        openBoard(*operatorWindow);
        clickControl(*operatorWindow, {Control::Cmdstart});
        operatorWindow.audience().open();
        QPointer<AudienceWindow> audience = shownAudienceWindow();
        QVERIFY(QTest::qWaitForWindowExposed(audience));
        QCOMPARE(audience->screen()->name(), QStringLiteral("projector"));
        advanceClock(*operatorWindow, frameInterval(*operatorWindow));

        // Closed at the next turn of the event loop, outside Qt's removal of the screen.
        setScreens({laptop});
        QVERIFY(QTest::qWaitFor([&] { return audience == nullptr; }));
        QVERIFY(shownAudienceWindow() == nullptr);
        CHECK_TIMER(*operatorWindow, Control::Tmr2, true);
        advanceClock(*operatorWindow, frameInterval(*operatorWindow));
        QVERIFY(operatorHasFocus(*operatorWindow));
        CHECK_MIRROR(*operatorWindow);
        clickControl(*operatorWindow, {Control::Cmdstop});
        QCOMPARE(phaseOf(operatorWindow->model()), Phase::Placing);

        // One screen: beside the operator's window where there is room, not full screen, on the screen.
        pressKey(*operatorWindow, Qt::Key_F5);
        audience = shownAudienceWindow();
        QVERIFY(audience != nullptr);
        QVERIFY(!audience->isFullScreen());
        QVERIFY(screenNamed(QStringLiteral("laptop"))->geometry().contains(audience->frameGeometry()));
        QVERIFY(operatorHasFocus(*operatorWindow));
        CHECK_AUDIENCE(operatorWindow);

        // A screen plugged in changes nothing until Shift+F5.
        const QRect where = audience->geometry();
        setScreens({laptop, projector});
        settle();
        QCOMPARE(audience->geometry(), where);
        QCOMPARE(audience->screen()->name(), QStringLiteral("laptop"));
        pressKey(*operatorWindow, Qt::Key_F5, Qt::ShiftModifier);
        QCOMPARE(audience->screen()->name(), QStringLiteral("projector"));
        QVERIFY(audience->isFullScreen());
    }

    void closingTheOperatorsWindowClosesIt()
    {
        OpenWindow operatorWindow = openWindow(Time::Manual);
        // Its own close button closes only it.
        operatorWindow.audience().open();
        QPointer<AudienceWindow> audience = shownAudienceWindow();
        QVERIFY(audience != nullptr);
        audience->windowHandle()->close();
        QVERIFY(shownAudienceWindow() == nullptr);
        QVERIFY(QTest::qWaitFor([&] { return audience == nullptr; }));
        QVERIFY(operatorWindow->isVisible());
        QVERIFY(nextWakeup(*operatorWindow).has_value());
        openBoard(*operatorWindow);
        CHECK_MIRROR(*operatorWindow);

        operatorWindow.audience().open();
        audience = shownAudienceWindow();
        // Shown, as a hand can close the operator's window at the earliest: Weston 14 crashed when the view went
        // a few milliseconds after it was made, before its asking for full screen was answered.
        QVERIFY(QTest::qWaitForWindowExposed(audience));
        operatorWindow->close();
        // At once, or right after the operator's window if the view has the keyboard.
        QVERIFY(QTest::qWaitFor([&] { return audience == nullptr || !audience->isVisible(); }, 1000));
        QVERIFY(!nextWakeup(*operatorWindow));
    }

    void theWindowWithTheKeyboardGoesLast_data()
    {
        QTest::addColumn<bool>("inTheView");
        QTest::newRow("keyboard in the view") << true;
        QTest::newRow("keyboard in the operator's window") << false;
    }

    // As a window with the keyboard goes, the compositor hands the keyboard to another with a configure event,
    // which Weston 14 sends even when that window has gone meanwhile, and crashes. At the program's end, its
    // windows go the one with the keyboard last.
    void theWindowWithTheKeyboardGoesLast()
    {
        QFETCH(bool, inTheView);
        OpenWindow operatorWindow = openWindow(Time::Manual);
        openBoard(*operatorWindow);
        operatorWindow.audience().open();
        QPointer<AudienceWindow> audience = shownAudienceWindow();
        QVERIFY(QTest::qWaitForWindowExposed(audience));
        QWindow* view = audience->windowHandle();
        QWindow* operatorHandle = operatorWindow->windowHandle();
        if (QGuiApplication::platformName() == QLatin1String("wayland")) {
            QVERIFY(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() != nullptr; }));
            if ((QGuiApplication::focusWindow() == view) != inTheView)
                QSKIP("Weston 10 moves the keyboard between windows only by its own choice");
        } else if (inTheView) {
            QVERIFY(focusOn(audience));
        } else {
            QVERIFY(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == operatorHandle; }));
        }
        QStringList gone;
        QObject watching;
        connect(operatorHandle, &QWindow::visibleChanged, &watching, [&](bool shown) {
            if (!shown)
                gone << QStringLiteral("operator's window");
        });
        connect(view, &QWindow::visibleChanged, &watching, [&](bool shown) {
            if (!shown)
                gone << QStringLiteral("view");
        });
        operatorWindow->close();
        QVERIFY(QTest::qWaitFor([&] { return audience == nullptr || !audience->isVisible(); }, 1000));
        const QStringList order = inTheView ? QStringList{QStringLiteral("operator's window"), QStringLiteral("view")}
                                            : QStringList{QStringLiteral("view"), QStringLiteral("operator's window")};
        QCOMPARE(gone, order);
    }

    // The operator's window tells everything; the room's window adds nothing a screen reader reads.
    void isNotPresented()
    {
        OpenWindow operatorWindow = openWindow(Time::Manual);
        openBoard(*operatorWindow);
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(operatorWindow.get());
        const int children = window->childCount();
        operatorWindow.audience().open();
        AudienceWindow* audience = shownAudienceWindow();
        QVERIFY(QTest::qWaitForWindowExposed(audience));
        QAccessibleInterface* room = QAccessible::queryAccessibleInterface(audience);
        QVERIFY(room == nullptr || (!room->isValid() && room->childCount() == 0));
        auto* board = audience->findChild<QWidget*>(QStringLiteral("board"));
        QVERIFY(board != nullptr);
        QAccessibleInterface* kept = QAccessible::queryAccessibleInterface(board);
        QVERIFY(kept == nullptr || !kept->isValid());
        QCOMPARE(window->childCount(), children);
    }
};

TAPSOLA_TEST_MAIN(AudienceTest)
#include "audience_test.moc"
