// F1's card of the window's keys: what it lists, what closes it (and that the key or click that closes it does
// nothing else), the draw going on under it, and its fit at every zoom, in full screen and at Qt's scale
// factors.

#include "audience_window.h"
#include "keys.h"
#include "keys_card.h"
#include "operator_window.h"
#include "qt_design.h"
#include "window_checks.h"
#include "zoom.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QShortcut>
#include <QTest>
#include <QWheelEvent>

#include <set>
#include <typeinfo>

using namespace tapsola;
using namespace tapsola::test;

namespace {

KeysCard* cardOf(OperatorWindow& operatorWindow)
{
    return operatorWindow.findChild<KeysCard*>(QString(), Qt::FindDirectChildrenOnly);
}

bool cardShown(OperatorWindow& operatorWindow)
{
    const KeysCard* card = cardOf(operatorWindow);
    return card != nullptr && card->isVisible();
}

QStringList textsOf(const QWidget& card)
{
    QStringList texts;
    for (const QLabel* label : card.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// Every key name of the table, as --help and the README name them.
std::set<QString> tableNames()
{
    std::set<QString> names;
    for (const keys::Group& g : keys::groups())
        for (const keys::Key& k : g.keys)
            for (std::string_view n : k.names)
                if (!n.empty())
                    names.insert(QString::fromUtf8(n.data(), static_cast<qsizetype>(n.size())));
    return names;
}

// A shortcut's keys as the table names them: Shift makes no difference to an access key, "=" is the
// unshifted "+" of many layouts, and the platform's other keys for copying (Ctrl+Ins) go by Ctrl+C.
QString tableName(const QKeySequence& keys)
{
    if (QKeySequence::keyBindings(QKeySequence::Copy).contains(keys))
        return QStringLiteral("Ctrl+C");
    QString name = keys.toString(QKeySequence::PortableText);
    if (name.contains(QLatin1String("Alt+")))
        name.remove(QLatin1String("Shift+"));
    if (name == QLatin1String("Ctrl++") || name == QLatin1String("Ctrl+="))
        return QStringLiteral("Ctrl+Plus");
    if (name == QLatin1String("Ctrl+-"))
        return QStringLiteral("Ctrl+Minus");
    if (name == QLatin1String("PgDown"))
        return QStringLiteral("Page Down");
    return name;
}

// What a key or click could change: the model, the view, the clipboard, the focus, the audience view.
struct Everything {
    WindowModel model;
    double zoom;
    bool fullScreen;
    bool audienceOpen;
    QString clipboard;
    QWidget* focus;

    bool operator==(const Everything&) const = default;
};

bool audienceOpen()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<AudienceWindow*>(w) != nullptr && w->isVisible())
            return true;
    return false;
}

Everything everything(OperatorWindow& operatorWindow)
{
    return {operatorWindow.model(), operatorWindow.zoomControls().zoom(), operatorWindow.zoomControls().fullScreen(),
            audienceOpen(), QGuiApplication::clipboard()->text(), QApplication::focusWidget()};
}

enum class Closer { Key, LeftClick, RightClick, DoubleClick };

// Room for a text in a label, and its place in the card: empty when it fits.
QString misfits(const KeysCard& card)
{
    QString wrong;
    const QRect inside = card.contentsRect();
    std::vector<QRect> taken;
    for (const QLabel* label : card.findChildren<QLabel*>()) {
        const QFontMetrics metrics(label->font());
        const QRect room = label->contentsRect();
        const QRect at = label->geometry();
        const QString what = QStringLiteral("\"%1\" at %2,%3 %4x%5: ")
                                 .arg(label->text()).arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height());
        if (metrics.horizontalAdvance(label->text()) > room.width() || metrics.height() > room.height())
            wrong += what + QStringLiteral("needs %1x%2\n")
                                .arg(metrics.horizontalAdvance(label->text()))
                                .arg(metrics.height());
        if (!inside.contains(at))
            wrong += what + QStringLiteral("outside the card's border\n");
        for (const QRect& other : taken)
            if (other.intersects(at))
                wrong += what + QStringLiteral("over another text\n");
        taken.push_back(at);
    }
    return wrong;
}

} // namespace

class KeysCardTest : public QObject {
    Q_OBJECT

private slots:
    // Every key of the table on the card, its keys beside what they do; nothing more on it than the table.
    void f1ShowsEveryKey()
    {
        auto operatorWindow = openWindow(Time::Manual);
        QVERIFY(!cardShown(*operatorWindow));
        pressKey(*operatorWindow, Qt::Key_F1);
        QVERIFY(cardShown(*operatorWindow));
        KeysCard* card = cardOf(*operatorWindow);
        const QStringList texts = textsOf(*card);
        QStringList expected{qt::text(keys::cardTitle), qt::text(keys::cardClosing)};
        for (const keys::Group& g : keys::groups()) {
            expected << qt::text(g.finnish);
            for (const keys::Key& k : g.keys) {
                expected << qt::text(k.shown) << qt::text(k.finnish);
                // On one line: the key's text and what it does side by side.
                const QList<QLabel*> labels = card->findChildren<QLabel*>();
                const auto key = std::find_if(labels.begin(), labels.end(),
                                              [&](QLabel* l) { return l->text() == qt::text(k.shown); });
                QVERIFY2(key != labels.end(), qPrintable(qt::text(k.shown)));
                const QRect keyAt = (*key)->geometry();
                bool besideIt = false;
                for (QLabel* l : card->findChildren<QLabel*>())
                    besideIt = besideIt || (l->text() == qt::text(k.finnish) &&
                                            std::abs(l->geometry().center().y() - keyAt.center().y()) <= 1 &&
                                            l->geometry().left() > keyAt.right());
                QVERIFY2(besideIt, qPrintable(qt::text(k.shown) + QStringLiteral(" without its line")));
            }
        }
        QStringList sortedTexts = texts;
        sortedTexts.sort();
        expected.sort();
        QCOMPARE(sortedTexts, expected);
        // The window's look: its grey, its labels' colours.
        QCOMPARE(card->palette().color(QPalette::Window), QColor(128, 128, 128));
        QVERIFY(card->autoFillBackground());
        for (QLabel* l : card->findChildren<QLabel*>())
            QVERIFY(l->palette().color(QPalette::Active, QPalette::WindowText) != QColor(128, 128, 128));
        QCOMPARE(card->focusPolicy(), Qt::NoFocus);
    }

    // Each key that the window answers to is on the card: every shortcut in it, the access keys among them.
    void everyShortcutIsListed()
    {
        auto operatorWindow = openWindow(Time::Manual);
        const std::set<QString> names = tableNames();
        const QList<QShortcut*> shortcuts = operatorWindow->findChildren<QShortcut*>();
        QVERIFY(shortcuts.size() >= 14);
        for (const QShortcut* s : shortcuts)
            for (const QKeySequence& k : s->keys())
                QVERIFY2(names.count(tableName(k)) == 1,
                         qPrintable(k.toString(QKeySequence::PortableText) + QStringLiteral(" is not on the card")));
        for (const QString letter : {"A", "P", "J", "O", "K", "E"})
            QVERIFY2(names.count(QStringLiteral("Alt+") + letter) == 1, qPrintable(letter));
    }

    void aKeyClosesItAndDoesNothingElse_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("boardOpen");
        // Each would act on the window with no card over it.
        QTest::newRow("Esc") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << false;
        QTest::newRow("F1") << int(Qt::Key_F1) << Qt::KeyboardModifiers() << false;
        QTest::newRow("F11") << int(Qt::Key_F11) << Qt::KeyboardModifiers() << false;
        QTest::newRow("F5") << int(Qt::Key_F5) << Qt::KeyboardModifiers() << false;
        QTest::newRow("Shift+F5") << int(Qt::Key_F5) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
        QTest::newRow("Ctrl+Plus") << int(Qt::Key_Plus) << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
        QTest::newRow("Alt+J") << int(Qt::Key_J) << Qt::KeyboardModifiers(Qt::AltModifier) << false;
        QTest::newRow("Space on -1") << int(Qt::Key_Space) << Qt::KeyboardModifiers() << false;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << Qt::KeyboardModifiers() << false;
        QTest::newRow("Alt+A") << int(Qt::Key_A) << Qt::KeyboardModifiers(Qt::AltModifier) << true;
        QTest::newRow("Ctrl+C") << int(Qt::Key_C) << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
        QTest::newRow("a letter") << int(Qt::Key_X) << Qt::KeyboardModifiers() << true;
    }

    // The key closes the card and is spent: under the card the operator did not see what it would do.
    void aKeyClosesItAndDoesNothingElse()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, boardOpen);
        auto operatorWindow = openWindow(Time::Manual);
        if (boardOpen) {
            openBoard(*operatorWindow);
            giveByHand(*operatorWindow, 4, QStringLiteral("Anna"));
        }
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        settle();
        const Everything before = everything(*operatorWindow);
        QVERIFY(before.focus != nullptr);
        pressKey(*operatorWindow, Qt::Key_F1);
        QVERIFY(cardShown(*operatorWindow));
        // A modifier alone keeps it: it waits for the key that the modifier is for.
        if (modifiers & Qt::ControlModifier)
            pressKey(*operatorWindow, Qt::Key_Control, Qt::ControlModifier);
        if (modifiers & Qt::AltModifier)
            pressKey(*operatorWindow, Qt::Key_Alt, Qt::AltModifier);
        QVERIFY(cardShown(*operatorWindow));
        pressKey(*operatorWindow, Qt::Key(key), modifiers);
        settle();
        QVERIFY(!cardShown(*operatorWindow));
        QVERIFY(everything(*operatorWindow) == before);

        // Closed, the keys are the window's again.
        pressKey(*operatorWindow, Qt::Key_F11);
        QVERIFY(operatorWindow->zoomControls().fullScreen());
        pressKey(*operatorWindow, Qt::Key_Escape);
        QVERIFY(!operatorWindow->zoomControls().fullScreen());
    }

    // F1 held: the keyboard's repeats of it neither close the card nor open it again.
    void f1HeldKeepsItOpen()
    {
        auto operatorWindow = openWindow(Time::Manual);
        holdKey(*operatorWindow->windowHandle(), Qt::Key_F1);
        QVERIFY(cardShown(*operatorWindow));
        pressKey(*operatorWindow, Qt::Key_F1);
        QVERIFY(!cardShown(*operatorWindow));
    }

    void aClickClosesItAndDoesNothingElse_data()
    {
        QTest::addColumn<int>("closer");
        QTest::addColumn<bool>("onTheCard");
        QTest::newRow("left on Jatka") << int(Closer::LeftClick) << false;
        QTest::newRow("right on Jatka") << int(Closer::RightClick) << false;
        QTest::newRow("double on Jatka") << int(Closer::DoubleClick) << false;
        QTest::newRow("left on the card") << int(Closer::LeftClick) << true;
    }

    void aClickClosesItAndDoesNothingElse()
    {
        QFETCH(int, closer);
        QFETCH(bool, onTheCard);
        auto operatorWindow = openWindow(Time::Manual);
        QWidget* jatka = operatorWindow->widget({Control::Cmdcont});
        const Everything before = everything(*operatorWindow);
        pressKey(*operatorWindow, Qt::Key_F1);
        KeysCard* card = cardOf(*operatorWindow);
        QVERIFY(card->isVisible());
        const QPoint at = onTheCard ? windowRect(card).center() : windowRect(jatka).center();
        QVERIFY(onTheCard || !windowRect(card).contains(at));
        QWindow* window = operatorWindow->windowHandle();
        switch (Closer(closer)) {
        case Closer::LeftClick: QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at); break;
        case Closer::RightClick: QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, at); break;
        case Closer::DoubleClick: QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, at); break;
        case Closer::Key: break;
        }
        settle();
        QVERIFY(!card->isVisible());
        // The whole of a double click too.
        QVERIFY(everything(*operatorWindow) == before);
        // No context menu or other window came of it.
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY2(w == operatorWindow.get() || !w->isVisible(), qPrintable(w->metaObject()->className()));

        // Closed, a click is the window's again, once a double click is over.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        clickControl(*operatorWindow, {Control::Cmdcont});
        QVERIFY(operatorWindow->model().controls.visible({Control::Cmdstart}));
    }

    // The spin goes on under the card, on the real clock, and stops when the operator says.
    void theSpinGoesOnUnderIt()
    {
        auto operatorWindow = openWindow(Time::Real);
        openBoard(*operatorWindow);
        pressAccessKey(*operatorWindow, Qt::Key_A);
        QVERIFY(timerOn(operatorWindow->model(), Control::Tmr2));
        pressKey(*operatorWindow, Qt::Key_F1);
        QVERIFY(cardShown(*operatorWindow));
        int moves = 0;
        int lit = operatorWindow->model().litSlot;
        QVERIFY(waitUntil([&] {
            if (operatorWindow->model().litSlot != lit) {
                lit = operatorWindow->model().litSlot;
                ++moves;
            }
            return moves >= 5;
        }));
        QVERIFY(cardShown(*operatorWindow));
        // The key that closes it stops nothing; the next one does.
        pressAccessKey(*operatorWindow, Qt::Key_P);
        QVERIFY(!cardShown(*operatorWindow));
        QVERIFY(timerOn(operatorWindow->model(), Control::Tmr2));
        pressAccessKey(*operatorWindow, Qt::Key_P);
        QVERIFY(!timerOn(operatorWindow->model(), Control::Tmr2));
        CHECK_MIRROR(*operatorWindow);
    }

    void theNameBoxKeepsItsTextAndFocus_data()
    {
        QTest::addColumn<int>("closer");
        QTest::newRow("a key") << int(Closer::Key);
        QTest::newRow("a click") << int(Closer::LeftClick);
    }

    void theNameBoxKeepsItsTextAndFocus()
    {
        QFETCH(int, closer);
        auto operatorWindow = openWindow(Time::Manual);
        openBoard(*operatorWindow);
        openNameBoxByHand(*operatorWindow, 12);
        typeName(*operatorWindow, QStringLiteral("Mai"));
        auto* box = static_cast<QLineEdit*>(operatorWindow->widget({Control::Txtnimi}));
        box->setCursorPosition(1);
        pressKey(*operatorWindow, Qt::Key_F1);
        QVERIFY(cardShown(*operatorWindow));
        QCOMPARE(QApplication::focusWidget(), box);
        if (Closer(closer) == Closer::Key)
            pressKey(*operatorWindow, Qt::Key_B);
        else
            clickAt(*operatorWindow, windowRect(cardOf(*operatorWindow)).topLeft() + QPoint(2, 2));
        QVERIFY(!cardShown(*operatorWindow));
        QCOMPARE(box->text(), QStringLiteral("Mai"));
        QCOMPARE(box->cursorPosition(), 1);
        QCOMPARE(QApplication::focusWidget(), box);
        QTest::keyClicks(box, QStringLiteral("ja"));
        pressAccessKey(*operatorWindow, Qt::Key_O);
        QCOMPARE(operatorWindow->model().controls.caption(Lblnimi(12)), std::string("Mjaai"));
    }

    // The room's view shows the board alone: nothing of the card reaches it.
    void theAudienceViewNeverShowsIt()
    {
        auto operatorWindow = openWindow(Time::Manual);
        openBoard(*operatorWindow);
        giveByHand(*operatorWindow, 4, QStringLiteral("Anna"));
        // Shown before the view opens: a compositor may give the view the keyboard (GNOME on Wayland).
        pressKey(*operatorWindow, Qt::Key_F1);
        KeysCard* card = cardOf(*operatorWindow);
        QVERIFY(card->isVisible());
        operatorWindow.audience().open();
        AudienceWindow* audience = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* a = qobject_cast<AudienceWindow*>(w); a != nullptr && a->isVisible())
                audience = a;
        QVERIFY(audience != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(audience));
        settle();
        QVERIFY(card->isVisible());
        QCOMPARE(card->window(), operatorWindow.get());
        QVERIFY(audience->findChildren<KeysCard*>().isEmpty());
        const QImage with = audience->grab().toImage();
        card->dismiss();
        settle();
        QCOMPARE(audience->grab().toImage(), with);
    }

    void itFitsAtEveryZoom_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<bool>("zoomedWhileShown");
        for (double z : zoom::steps)
            QTest::newRow(qPrintable(QStringLiteral("%1 %").arg(qRound(z * 100)))) << z << false << false;
        QTest::newRow("150 % while shown") << 1.5 << false << true;
        QTest::newRow("full screen") << 1.0 << true << false;
    }

    // Every text whole, inside the card's border and over no other, and the card inside the design's area, its
    // texts at the zoom's size.
    void itFitsAtEveryZoom()
    {
        QFETCH(double, zoom);
        QFETCH(bool, fullScreen);
        QFETCH(bool, zoomedWhileShown);
        auto operatorWindow = openWindow(Time::Manual);
        ZoomControls& view = operatorWindow->zoomControls();
        if (fullScreen) {
            view.setFullScreen(true);
            QVERIFY(QTest::qWaitFor([&] { return operatorWindow->size() == operatorWindow->screen()->size(); }));
        } else if (!zoomedWhileShown) {
            view.setZoom(zoom);
        }
        settle();
        pressKey(*operatorWindow, Qt::Key_F1);
        if (zoomedWhileShown) {
            // The wheel reaches the view under the card.
            QWheelEvent wheel(QPointF(5, 5), operatorWindow->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(operatorWindow.get(), &wheel);
            if (view.zoom() == 1.0)
                QSKIP("the screen holds no zoom above 100 %");
        }
        settle();
        KeysCard* card = cardOf(*operatorWindow);
        QVERIFY(card->isVisible());
        const Placement& p = view.placement();
        const QRect design(p.origin, p.clientSize());
        const QString where = QStringLiteral("card %1,%2 %3x%4 in %5x%6")
                                  .arg(card->x()).arg(card->y()).arg(card->width()).arg(card->height())
                                  .arg(design.width()).arg(design.height());
        QVERIFY2(design.contains(card->geometry()), qPrintable(where));
        QVERIFY(operatorWindow->rect().contains(card->geometry()));
        // Centred over the design.
        QVERIFY(std::abs(card->geometry().center().x() - design.center().x()) <= 1);
        QVERIFY(std::abs(card->geometry().center().y() - design.center().y()) <= 1);
        const QString wrong = misfits(*card);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        const double designPoints = layout::controlDesign({Control::Lblsyota}).font.points;
        const auto labels = card->findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [&](QLabel* l) { return qFuzzyCompare(l->font().pointSizeF(), designPoints * p.zoom); }));
        QCOMPARE(card->lineWidth(), p.lineWidth());
    }

    void itIsPaintedInTheWindowsLook_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::newRow("100 %") << 1.0;
        QTest::newRow("200 %") << 2.0;
    }

    // In the pixels that the window shows: the grey, a border, and each text whole in its own colour.
    void itIsPaintedInTheWindowsLook()
    {
        QFETCH(double, zoom);
        auto operatorWindow = openWindow(Time::Manual);
        operatorWindow->zoomControls().setZoom(zoom);
        pressKey(*operatorWindow, Qt::Key_F1);
        KeysCard* card = cardOf(*operatorWindow);
        QVERIFY(card->isVisible());
        const QImage picture = shownPicture(*card);
        const qreal ratio = picture.devicePixelRatio();
        const QColor grey(128, 128, 128);
        auto device = [ratio](const QRect& r) {
            return QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio).toAlignedRect();
        };
        const QRect inside = device(card->contentsRect());
        QCOMPARE(picture.pixelColor(inside.topLeft() + QPoint(2, 2)), grey);
        QVERIFY(picture.pixelColor(0, picture.height() / 2) != grey);
        for (QLabel* label : card->findChildren<QLabel*>()) {
            const QRect area = device(label->geometry());
            const QRect ink = inkIn(picture, area, grey);
            // The letters' own outlines, drawn with nothing to cut them.
            const int letters =
                outlineInk(label->text(), label->font(), QPointF(0, 100), QRectF(-100, 0, 10000, 1000), ratio).width();
            const QString what = QStringLiteral("\"%1\": ink %2 px wide in %3, its letters %4 px")
                                     .arg(label->text()).arg(ink.width()).arg(area.width()).arg(letters);
            QVERIFY2(!ink.isEmpty(), qPrintable(what));
            // Whole: as wide as its letters (to within hinting and anti-aliasing), short of the label's edges.
            QVERIFY2(std::abs(ink.width() - letters) <= 2 + letters / 50, qPrintable(what));
            QVERIFY2(ink.left() > area.left() && ink.top() > area.top() && ink.right() < area.right() &&
                         ink.bottom() < area.bottom(),
                     qPrintable(what + QStringLiteral(" at the label's edge, where its paint is cut")));
            QVERIFY2(inkReaches(picture, ink, label->palette().color(QPalette::Active, QPalette::WindowText)),
                     qPrintable(what + " not in its colour"));
        }
    }

    // A screen reader finds the card first in the window while it is shown, with its name, every line in its
    // description and its texts as its children; it stands for no control and is no unpresented part.
    void aScreenReaderReadsIt()
    {
        auto operatorWindow = openWindow(Time::Manual);
        KeysCard* card = cardOf(*operatorWindow);
        QVERIFY(!operatorWindow->controlOf(card));
        QVERIFY(!operatorWindow->isUnpresentedPart(card));
        QCOMPARE(operatorWindow->keysCard(), card);
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(operatorWindow.get());
        QVERIFY(window != nullptr);
        const int before = window->childCount();
        QAccessibleInterface* cardFace = QAccessible::queryAccessibleInterface(card);
        QVERIFY(cardFace != nullptr);
        QCOMPARE(window->indexOfChild(cardFace), -1);

        pressKey(*operatorWindow, Qt::Key_F1);
        QCOMPARE(window->childCount(), before + 1);
        QCOMPARE(window->child(0), cardFace);
        QCOMPARE(window->indexOfChild(cardFace), 0);
        QCOMPARE(cardFace->parent(), window);
        QCOMPARE(cardFace->role(), QAccessible::HelpBalloon);
        QCOMPARE(cardFace->text(QAccessible::Name), qt::text(keys::cardTitle));
        const QString description = cardFace->text(QAccessible::Description);
        for (const keys::Group& g : keys::groups())
            for (const keys::Key& k : g.keys)
                QVERIFY2(description.contains(qt::text(k.shown) + QStringLiteral(": ") + qt::text(k.finnish)),
                         qPrintable(qt::text(k.shown)));
        QCOMPARE(cardFace->childCount(), int(card->findChildren<QLabel*>().size()));
        QStringList read;
        for (int k = 0; k < cardFace->childCount(); ++k) {
            QCOMPARE(cardFace->child(k)->parent(), cardFace);
            read << cardFace->child(k)->text(QAccessible::Name);
        }
        QCOMPARE(read, textsOf(*card));

        pressKey(*operatorWindow, Qt::Key_Escape);
        QCOMPARE(window->childCount(), before);
        QCOMPARE(window->indexOfChild(cardFace), -1);
    }
};

TAPSOLA_TEST_MAIN(KeysCardTest)
#include "keys_card_test.moc"
