// The view around the draw: zoom, full screen and the drawn order copied out. None of it may change the
// model or the draw; each is checked in the states where the draw is under way.

#include "layout.h"
#include "operations.h"
#include "operator_window.h"
#include "window_checks.h"
#include "zoom.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

using namespace tapsola;
using namespace tapsola::test;

namespace {

// The client area at a zoom, as the design's twips become pixels.
QSize clientSize(double z)
{
    const layout::WindowDesign& w = layout::windowDesign();
    return {qRound(w.clientWidth * z / 15.0), qRound(w.clientHeight * z / 15.0)};
}

// Mean absolute difference per colour channel, 0..255, of two pictures of one size.
double meanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                   std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    return sum / (3.0 * x.width() * x.height());
}

// A board with a name given by hand and a drawn number whose name box is open: the most the window shows.
int drawWithNameBoxOpen(OperatorWindow& operatorWindow)
{
    openBoard(operatorWindow);
    giveByHand(operatorWindow, 30, QStringLiteral("Anna"));
    clickControl(operatorWindow, {Control::Cmdstart});
    advanceToTick(operatorWindow, Control::Tmr2);
    settle();
    clickControl(operatorWindow, {Control::Cmdstop});
    advanceToTick(operatorWindow, Control::Tmr3);
    settle();
    return operatorWindow.model().targetSlot;
}

void pressZoomKey(OperatorWindow& operatorWindow, Qt::Key key, Qt::KeyboardModifiers extra = Qt::NoModifier)
{
    pressKey(operatorWindow, key, Qt::ControlModifier | extra);
    settle();
}

void turnWheel(OperatorWindow& operatorWindow, int angle, Qt::KeyboardModifiers modifiers)
{
    const QPointF at = operatorWindow.rect().center();
    QWheelEvent wheel(at, operatorWindow.mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    // To the window itself: the labels and buttons under the pointer pass a wheel on, and Qt propagates it
    // only for real input.
    QApplication::sendEvent(&operatorWindow, &wheel);
    settle();
}

bool screenHolds(double z)
{
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    return clientSize(z).width() <= room.width() && clientSize(z).height() <= room.height();
}

// Every letter the window shows is on the screen: the window's backing store holds what the window paints,
// and each visible label's and button's caption is drawn whole, its ink (the control painted with its caption
// against without it) as wide as its letters' outlines and as tall. One line per fault; empty when none.
QString lettersMissing(OperatorWindow& operatorWindow)
{
    QStringList out;
    const QImage shown = shownPicture(operatorWindow);
    const QImage painted = operatorWindow.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != painted.size())
        out << QStringLiteral("the window shows %1x%2 pixels, paints %3x%4").arg(shown.width()).arg(shown.height())
                   .arg(painted.width()).arg(painted.height());
    else {
        // The same letters may be anti-aliased a little differently on the two kinds of picture; a white box or
        // a stale picture differs by far more.
        QRect differ;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb a = shown.pixel(x, y);
                const QRgb b = painted.pixel(x, y);
                if (std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))}) > 32)
                    differ |= QRect(x, y, 1, 1);
            }
        if (!differ.isEmpty())
            out << QStringLiteral("the window shows other pixels than it paints at %1,%2 %3x%4")
                       .arg(differ.x()).arg(differ.y()).arg(differ.width()).arg(differ.height());
    }
    for (const layout::ControlDesign& d : layout::controlDesigns()) {
        QWidget* w = operatorWindow.widget(d.ref);
        auto* label = qobject_cast<QLabel*>(w);
        auto* button = qobject_cast<QPushButton*>(w);
        if ((label == nullptr && button == nullptr) || !w->isVisible())
            continue;
        const QString caption = label != nullptr ? label->text() : button->text();
        if (caption.trimmed().isEmpty())
            continue;
        auto show = [&](const QString& text) { label != nullptr ? label->setText(text) : button->setText(text); };
        const QImage with = w->grab().toImage();
        show(QString());
        const QImage without = w->grab().toImage();
        show(caption);
        QRect ink;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                if (with.pixel(x, y) != without.pixel(x, y))
                    ink |= QRect(x, y, 1, 1);
        // A button's access key is underlined, not drawn.
        const QString letters = button != nullptr ? QString(caption).remove(QLatin1Char('&')) : caption;
        // The font as the widget paints it, at its screen's dots per inch.
        const QFont font(w->font(), w);
        const QFontMetricsF metrics(font);
        const QRect outline = outlineInk(letters, font, QPointF(0, metrics.ascent()),
                                         QRectF(0, 0, metrics.horizontalAdvance(letters) * 2 + 100, metrics.height() * 2),
                                         with.devicePixelRatio());
        // Hinting may round each letter's width a little differently from its outline (by 3 pixels in
        // 125 in Windows' build of FreeType at the title's 19 pixels).
        const int slack = 2 + outline.height() / 25 + outline.width() / 40;
        // The underline spans its letter's advance, which can reach past the letters' outlines.
        const qsizetype key = caption.indexOf(QLatin1Char('&'));
        const double underline = button != nullptr && key >= 0 && key + 1 < caption.size()
                                     ? metrics.horizontalAdvance(caption[key + 1]) * with.devicePixelRatio()
                                     : 0.0;
        if (ink.isEmpty() || ink.width() < outline.width() - slack || ink.width() > outline.width() + slack + underline ||
            ink.height() < outline.height() - slack)
            out << QStringLiteral("%1 \"%2\": ink %3x%4, its outline %5x%6")
                       .arg(w->objectName(), caption).arg(ink.width()).arg(ink.height()).arg(outline.width())
                       .arg(outline.height());
    }
    return out.join(QLatin1Char('\n'));
}

#define CHECK_LETTERS(operatorWindow)                                                                                     \
    do {                                                                                                         \
        const QString missing = lettersMissing(operatorWindow);                                                           \
        QVERIFY2(missing.isEmpty(), qPrintable(missing));                                                        \
    } while (false)

} // namespace

class ZoomControlsTest : public QObject {
    Q_OBJECT

private slots:
    void everyZoomStepScalesTheWholeWindow_data()
    {
        QTest::addColumn<double>("zoom");
        for (double z : zoom::steps)
            QTest::newRow(qPrintable(QStringLiteral("%1 %").arg(qRound(z * 100)))) << z;
    }

    void everyZoomStepScalesTheWholeWindow()
    {
        QFETCH(double, zoom);
        auto operatorWindow = openWindow(Time::Manual);
        const int drawn = drawWithNameBoxOpen(*operatorWindow);
        const WindowModel model = operatorWindow->model();
        const QImage design = operatorWindow->grab().toImage();
        QWidget* focused = QApplication::focusWidget();

        operatorWindow->zoomControls().setZoom(zoom);
        settle();
        QCOMPARE(operatorWindow->zoomControls().zoom(), zoom);
        QCOMPARE(operatorWindow->size(), clientSize(zoom));
        QVERIFY(operatorWindow->model() == model);
        QCOMPARE(QApplication::focusWidget(), focused);
        CHECK_MIRROR(*operatorWindow);

        // Every grid line as thick as the others, and the rows evenly spaced.
        const int thickness = std::max(1, qRound(zoom));
        QList<int> rowTops;
        for (std::int16_t k = 0; k < arraySize(Control::Line1); ++k) {
            const QRect r = windowRect(operatorWindow->widget({Control::Line1, k}));
            QCOMPARE(std::min(r.width(), r.height()), thickness);
            if (r.height() == thickness)
                rowTops << r.top();
        }
        std::sort(rowTops.begin(), rowTops.end());
        QCOMPARE(rowTops.size(), layout::board::rows + 1);
        for (qsizetype k = 2; k < rowTops.size(); ++k)
            QVERIFY2(std::abs((rowTops[k] - rowTops[k - 1]) - (rowTops[k - 1] - rowTops[k - 2])) <= 1,
                     qPrintable(QStringLiteral("rows at %1, %2, %3").arg(rowTops[k - 2]).arg(rowTops[k - 1]).arg(rowTops[k])));

        // Every caption's font grown with the rest.
        for (const layout::ControlDesign& d : layout::controlDesigns()) {
            QWidget* w = operatorWindow->widget(d.ref);
            if (w != nullptr && d.kind != layout::ControlKind::Line)
                QCOMPARE(w->font().pointSizeF(), d.font.points * zoom);
        }

        // The name box over the drawn number's name, its button beside it.
        const QRect box = windowRect(operatorWindow->widget({Control::Txtnimi}));
        const QRect name = windowRect(operatorWindow->widget(Lblnimi(drawn)));
        QCOMPARE(box.topLeft(), name.topLeft());
        QCOMPARE(box.width(), name.width());
        QCOMPARE(windowRect(operatorWindow->widget({Control::Cmdok})).top(), name.top());

        // Scaled back to the design size, the picture is the design's: only the text's own rendering and the
        // edges' rounding differ (most at 125 %, where one-pixel lines scale back to a blur: about 6 of 255).
        const QImage back = operatorWindow->grab().toImage().scaled(design.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double difference = meanDifference(design, back);
        qInfo("mean difference from the design picture: %.2f of 255", difference);
        QVERIFY2(difference < 10.0, qPrintable(QStringLiteral("mean difference %1 of 255").arg(difference)));
    }

    // At every zoom step, in full screen and back, as often as the operator likes: every letter there.
    void everyLetterAtEveryZoomAndThroughFullScreen()
    {
        auto operatorWindow = openWindow(Time::Manual);
        drawWithNameBoxOpen(*operatorWindow);
        for (double z : zoom::steps) {
            operatorWindow->zoomControls().setZoom(z);
            if (operatorWindow->zoomControls().zoom() != z)
                continue; // larger than the screen holds
            CHECK_LETTERS(*operatorWindow);
        }
        operatorWindow->zoomControls().setZoom(1.0);
        settle();
        // The size: on Wayland the compositor, not the program, places the window.
        const QSize size = operatorWindow->size();
        for (int round = 0; round < 3; ++round) {
            pressKey(*operatorWindow, Qt::Key_F11);
            QVERIFY(QTest::qWaitFor([&] { return operatorWindow->isFullScreen(); }));
            CHECK_LETTERS(*operatorWindow);
            pressKey(*operatorWindow, Qt::Key_Escape);
            QVERIFY(QTest::qWaitFor([&] { return !operatorWindow->isFullScreen() && operatorWindow->size() == size; }));
            CHECK_LETTERS(*operatorWindow);
        }
    }

    void backToTheDesignSizeIsPixelForPixelTheStart()
    {
        auto operatorWindow = openWindow(Time::Manual);
        drawWithNameBoxOpen(*operatorWindow);
        const QImage start = operatorWindow->grab().toImage();
        const QSize size = operatorWindow->size();
        for (double z : {1.5, 3.0, 1.25})
            operatorWindow->zoomControls().setZoom(z);
        pressZoomKey(*operatorWindow, Qt::Key_0);
        QCOMPARE(operatorWindow->zoomControls().zoom(), 1.0);
        QCOMPARE(operatorWindow->size(), size);
        QCOMPARE(operatorWindow->grab().toImage(), start);
        CHECK_MIRROR(*operatorWindow);
    }

    void keysAndWheelStepTheZoom()
    {
        auto operatorWindow = openWindow(Time::Manual);
        openBoard(*operatorWindow);
        const WindowModel model = operatorWindow->model();
        // Up to the last step that fits the screen, and no further.
        QList<double> reached{1.0};
        for (Qt::Key key : {Qt::Key_Plus, Qt::Key_Equal, Qt::Key_Plus, Qt::Key_Plus, Qt::Key_Plus, Qt::Key_Plus, Qt::Key_Plus}) {
            pressZoomKey(*operatorWindow, key);
            if (operatorWindow->zoomControls().zoom() != reached.last())
                reached << operatorWindow->zoomControls().zoom();
        }
        for (qsizetype k = 1; k < reached.size(); ++k) {
            QCOMPARE(reached[k], zoom::steps[static_cast<std::size_t>(k)]);
            QVERIFY(screenHolds(reached[k]));
        }
        if (reached.size() < qsizetype(zoom::steps.size()))
            QVERIFY(!screenHolds(zoom::steps[static_cast<std::size_t>(reached.size())]));
        // Ctrl+Minus back through the same steps exactly.
        for (qsizetype k = reached.size() - 2; k >= 0; --k) {
            pressZoomKey(*operatorWindow, Qt::Key_Minus);
            QCOMPARE(operatorWindow->zoomControls().zoom(), reached[k]);
        }
        pressZoomKey(*operatorWindow, Qt::Key_Minus);
        QCOMPARE(operatorWindow->zoomControls().zoom(), 1.0);
        if (screenHolds(1.25)) {
            // The keypad's keys, and the wheel with Ctrl: one step per notch.
            pressZoomKey(*operatorWindow, Qt::Key_Plus, Qt::KeypadModifier);
            QCOMPARE(operatorWindow->zoomControls().zoom(), 1.25);
            pressZoomKey(*operatorWindow, Qt::Key_Minus, Qt::KeypadModifier);
            QCOMPARE(operatorWindow->zoomControls().zoom(), 1.0);
            turnWheel(*operatorWindow, 120, Qt::ControlModifier);
            QCOMPARE(operatorWindow->zoomControls().zoom(), 1.25);
            turnWheel(*operatorWindow, 60, Qt::ControlModifier);
            QCOMPARE(operatorWindow->zoomControls().zoom(), 1.25);
            turnWheel(*operatorWindow, -180, Qt::ControlModifier);
            QCOMPARE(operatorWindow->zoomControls().zoom(), 1.0);
        }
        // The wheel without Ctrl zooms nothing.
        turnWheel(*operatorWindow, 240, Qt::NoModifier);
        QCOMPARE(operatorWindow->zoomControls().zoom(), 1.0);
        QVERIFY(operatorWindow->model() == model);
    }

    // --zoom: the zoom asked for, or the largest step below it that fits the screen.
    void startZoomedFitsTheScreen_data()
    {
        QTest::addColumn<double>("asked");
        QTest::newRow("160 %") << 1.6;
        QTest::newRow("300 %") << 3.0;
        QTest::newRow("100 %") << 1.0;
    }

    void startZoomedFitsTheScreen()
    {
        QFETCH(double, asked);
        OpenWindow operatorWindow(Time::Manual);
        operatorWindow->zoomControls().startZoomed(asked);
        operatorWindow->showCentred();
        QVERIFY(QTest::qWaitForWindowExposed(operatorWindow.get()));
        const double z = operatorWindow->zoomControls().zoom();
        QCOMPARE(operatorWindow->size(), clientSize(z));
        // The design size even where the screen is smaller: there is no step below it.
        if (screenHolds(asked) || asked == 1.0) {
            QCOMPARE(z, asked);
        } else {
            QVERIFY(z < asked);
            QVERIFY(z == 1.0 || screenHolds(z));
            QVERIFY(std::find(zoom::steps.begin(), zoom::steps.end(), z) != zoom::steps.end());
            const std::optional<double> above = zoom::stepUp(z, {1138, 490}, {1e6, 1e6});
            QVERIFY(above && (*above >= asked || !screenHolds(*above)));
        }
    }

    void zoomKeepsTheWindowOnTheScreen()
    {
        auto operatorWindow = openWindow(Time::Manual);
        if (!screenHolds(1.25))
            QSKIP("the screen holds no step above the design size");
        const QRect available = operatorWindow->screen()->availableGeometry();
        operatorWindow->move(available.right() - 200, available.top() + 10);
        settle();
        const QPoint topLeft = operatorWindow->geometry().topLeft();
        operatorWindow->zoomControls().zoomIn();
        settle();
        QVERIFY2(available.contains(operatorWindow->frameGeometry()), "the window left the screen");
        QCOMPARE(operatorWindow->geometry().top(), topLeft.y());
    }

    // A spin, a stop and the name box go on exactly as they would without any zoom or full screen: the same
    // ticks give the same model, random source included.
    void theDrawGoesOnThroughEveryViewChange()
    {
        auto viewed = openWindow(Time::Manual);
        auto plain = openWindow(Time::Manual);
        const std::vector<std::function<void(OperatorWindow&)>> viewChanges = {
            [](OperatorWindow& s) { s.zoomControls().setZoom(2.0); },
            [](OperatorWindow& s) { s.zoomControls().setFullScreen(true); },
            [](OperatorWindow& s) { s.zoomControls().setFullScreen(false); },
            [](OperatorWindow& s) { s.zoomControls().zoomOut(); },
            [](OperatorWindow& s) { s.zoomControls().setFullScreen(true); },
            [](OperatorWindow& s) { s.zoomControls().setFullScreen(false); },
            [](OperatorWindow& s) { s.zoomControls().zoomReset(); },
        };
        auto step = [&](const std::function<void(OperatorWindow&)>& act, std::size_t k) {
            act(*viewed);
            act(*plain);
            viewChanges[k % viewChanges.size()](*viewed);
            settle();
            QVERIFY(viewed->model() == plain->model());
            // And the sessions run the same timers: each as its model has them, waking alike.
            QCOMPARE(timerMismatches(*viewed), QString());
            QCOMPARE(nextWakeup(*viewed), nextWakeup(*plain));
        };
        std::size_t k = 0;
        step([](OperatorWindow& s) { openBoard(s); }, k++);
        for (int draw = 0; draw < 3; ++draw) {
            step([](OperatorWindow& s) { clickControl(s, {Control::Cmdstart}); }, k++);
            for (int t = 0; t < 5; ++t)
                step([](OperatorWindow& s) { advanceClock(s, frameInterval(s)); }, k++);
            step([](OperatorWindow& s) { clickControl(s, {Control::Cmdstop}); }, k++);
            step([](OperatorWindow& s) { advanceClock(s, std::chrono::milliseconds(20)); }, k++);
            QVERIFY(viewed->widget({Control::Txtnimi})->isVisible());
            step([](OperatorWindow& s) { typeName(s, QStringLiteral("Pelaaja")); }, k++);
            step([](OperatorWindow& s) { clickControl(s, {Control::Cmdok}); }, k++);
            CHECK_MIRROR(*viewed);
        }
        QCOMPARE(viewed->model().reservedCount, 3);
    }

    void stillOneRepaintPerFrameWhileSpinningZoomedAndFullScreen()
    {
        auto operatorWindow = openWindow(Time::Manual);
        openBoard(*operatorWindow);
        clickControl(*operatorWindow, {Control::Cmdstart});
        for (bool fullScreen : {false, true}) {
            operatorWindow->zoomControls().setZoom(2.0);
            operatorWindow->zoomControls().setFullScreen(fullScreen);
            settle();
            const long woken = wakeups(*operatorWindow);
            // Each paint pass of the window begins with one UpdateRequest to it.
            struct Counter : QObject {
                long passes = 0;
                bool eventFilter(QObject*, QEvent* e) override
                {
                    passes += e->type() == QEvent::UpdateRequest ? 1 : 0;
                    return false;
                }
            } counter;
            operatorWindow->installEventFilter(&counter);
            for (int frame = 0; frame < 30; ++frame) {
                advanceClock(*operatorWindow, frameInterval(*operatorWindow));
                settle();
            }
            operatorWindow->removeEventFilter(&counter);
            const long passes = counter.passes;
            QCOMPARE(wakeups(*operatorWindow) - woken, 30);
            QVERIFY2(passes <= 30, qPrintable(QStringLiteral("%1 paint passes in 30 frames").arg(passes)));
            QVERIFY(passes >= 25);
        }
    }

    void nameBoxKeepsItsTextAndFocus()
    {
        auto operatorWindow = openWindow(Time::Manual);
        const int drawn = drawWithNameBoxOpen(*operatorWindow);
        typeName(*operatorWindow, QStringLiteral("Mai"));
        auto* box = static_cast<QLineEdit*>(operatorWindow->widget({Control::Txtnimi}));
        box->setCursorPosition(1);
        for (auto change : {std::function<void()>([&] { operatorWindow->zoomControls().setZoom(2.5); }),
                            std::function<void()>([&] { operatorWindow->zoomControls().setFullScreen(true); }),
                            std::function<void()>([&] { operatorWindow->zoomControls().setFullScreen(false); }),
                            std::function<void()>([&] { operatorWindow->zoomControls().zoomReset(); })}) {
            change();
            settle();
            QCOMPARE(box->text(), QStringLiteral("Mai"));
            QCOMPARE(box->cursorPosition(), 1);
            QCOMPARE(QApplication::focusWidget(), box);
            QCOMPARE(windowRect(box).topLeft(), windowRect(operatorWindow->widget(Lblnimi(drawn))).topLeft());
        }
        QTest::keyClicks(box, QStringLiteral("ja"));
        clickControl(*operatorWindow, {Control::Cmdok});
        QCOMPARE(operatorWindow->model().controls.caption(Lblnimi(drawn)), std::string("Mjaai"));
    }

    void fullScreenFitsCentredAndReturnsExactly()
    {
        auto operatorWindow = openWindow(Time::Manual);
        drawWithNameBoxOpen(*operatorWindow);
        operatorWindow->zoomControls().setZoom(1.25);
        settle();
        const QRect geometry = operatorWindow->geometry();
        const QImage before = operatorWindow->grab().toImage();
        // Held down, it acts once: the keyboard's repeat does not toggle it back.
        holdKey(*operatorWindow->windowHandle(), Qt::Key_F11);
        settle();
        QVERIFY(operatorWindow->zoomControls().fullScreen());
        QVERIFY(QTest::qWaitFor([&] { return operatorWindow->isFullScreen(); }));
        const QSize room = operatorWindow->size();
        const double fit = zoom::fitting({17070 / 15.0, 7350 / 15.0}, {double(room.width()), double(room.height())});
        QCOMPARE(operatorWindow->zoomControls().zoom(), fit);
        const QSize drawn = clientSize(fit);
        QVERIFY(drawn.width() <= room.width() && drawn.height() <= room.height());
        QVERIFY(drawn.width() >= room.width() - 1 || drawn.height() >= room.height() - 1);
        QCOMPARE(operatorWindow->zoomControls().origin(), QPoint((room.width() - drawn.width()) / 2, (room.height() - drawn.height()) / 2));
        // The margins show the window's own background.
        const QImage full = operatorWindow->grab().toImage();
        QCOMPARE(full.pixelColor(0, 0), operatorWindow->palette().color(QPalette::Window));
        QCOMPARE(full.pixelColor(full.width() - 1, full.height() - 1), operatorWindow->palette().color(QPalette::Window));
        // Zoom keys leave full screen's fit alone.
        pressZoomKey(*operatorWindow, Qt::Key_Minus);
        QCOMPARE(operatorWindow->zoomControls().zoom(), fit);
        CHECK_MIRROR(*operatorWindow);

        pressKey(*operatorWindow, Qt::Key_Escape);
        settle();
        QVERIFY(!operatorWindow->zoomControls().fullScreen());
        QCOMPARE(operatorWindow->zoomControls().zoom(), 1.25);
        QCOMPARE(operatorWindow->zoomControls().origin(), QPoint());
        QCOMPARE(operatorWindow->geometry(), geometry);
        QCOMPARE(operatorWindow->grab().toImage(), before);
        // Escape outside full screen does nothing at all.
        const WindowModel model = operatorWindow->model();
        pressKey(*operatorWindow, Qt::Key_Escape);
        settle();
        QVERIFY(!operatorWindow->zoomControls().fullScreen());
        QVERIFY(operatorWindow->model() == model);
        QCOMPARE(operatorWindow->geometry(), geometry);
    }

    void ctrlCCopiesTheDrawnOrder()
    {
        auto operatorWindow = openWindow(Time::Manual);
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(QStringLiteral("earlier"));
        // Nothing taken: the clipboard stays as it was.
        pressKey(*operatorWindow, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QStringLiteral("earlier"));

        openBoard(*operatorWindow);
        giveByHand(*operatorWindow, 11, QStringLiteral("Ville & <b>Co</b>"));
        giveByHand(*operatorWindow, 2, QStringLiteral("Åsa Öhman"));
        operatorWindow->widget({Control::Cmdstart})->setFocus();
        pressKey(*operatorWindow, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QStringLiteral("3\tÅsa Öhman\n12\tVille & <b>Co</b>\n"));

        // In the name box Ctrl+C copies the box's own selection.
        clickControl(*operatorWindow, Lblnro(20));
        clickControl(*operatorWindow, {Control::Cmdyes});
        advanceToTick(*operatorWindow, Control::Tmr3);
        typeName(*operatorWindow, QStringLiteral("Pekka"));
        auto* box = static_cast<QLineEdit*>(operatorWindow->widget({Control::Txtnimi}));
        box->setSelection(0, 3);
        pressKey(*operatorWindow, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QStringLiteral("Pek"));
        QCOMPARE(box->text(), QStringLiteral("Pekka"));
    }
};

TAPSOLA_TEST_MAIN(ZoomControlsTest)
#include "zoom_controls_test.moc"
