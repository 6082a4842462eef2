/*
 * Drives the operator window with a pseudo-random stream of mouse, keyboard, input-method and tick
 * events, and compares display and state after each one. The data function supplies the seeds, and
 * each seed gives one run on a newly opened window under manual time. In each step one drawn
 * number picks a branch, the branch acts, and shared checks then read the window and its model.
 * The row name gives the seed, and the failure message the step and last action.
 */
#include "application.h"
#include "invariants.h"
#include "operator_window.h"
#include "window_checks.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <random>
#include <set>

using namespace tapsola;
using namespace tapsola::test;

// Thousands of random operator actions on the real window: clicks anywhere, keys, typing and timer
// ticks. After every step the widgets must show the model and the model must keep its invariants.
class RandomWindowTest : public QObject {
    Q_OBJECT

private slots:

    void widgetsFollowTheModel_data()
    {
        // QFETCH finds the column by name and type, so both must match the variable in the test.
        QTest::addColumn<unsigned>("seed");
        for (unsigned seed : {1u, 2u, 3u, 20261215u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }

    void widgetsFollowTheModel()
    {
        QFETCH(unsigned, seed);
        std::mt19937 random(seed);
        // Yields 0 to n - 1, so n must be above zero.
        auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        auto operatorWindow = openWindow(Time::Manual);
        const QSize area = operatorWindow->size();
        // Collected once, nested widgets included; the pointers are reused in later steps and need
        // these widgets to live as long as the run.
        const QList<QWidget*> controls = operatorWindow->findChildren<QWidget*>();
        const Qt::Key accessKeys[] = {Qt::Key_A, Qt::Key_P, Qt::Key_J, Qt::Key_O, Qt::Key_K, Qt::Key_E, Qt::Key_X};
        const Qt::Key keys[] = {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Space, Qt::Key_Enter, Qt::Key_Return};
        const QString typed[] = {QStringLiteral("Ville"), QStringLiteral("<b>x</b>"), QStringLiteral("&A"), QString()};
        std::set<Phase> seen;
        QString last;
        for (int step = 0; step < 1500; ++step) {
            // Of 100 values, 0-34 click anywhere, 35-54 aim at a control, 55-64 and 65-74 press
            // keys, 75-79 type and 80-99 tick.
            const int action = below(100);
            if (action < 35) {
                clickAt(*operatorWindow, QPoint(below(area.width()), below(area.height())));
                last = QStringLiteral("click anywhere");
            } else if (action < 55) {
                // Aim at a control, so buttons and the name box are hit often too.
                QWidget* w = controls[below(static_cast<int>(controls.size()))];
                // When the control is skipped no event is sent, yet the step's checks still run.
                if (w->isVisible() && !w->testAttribute(Qt::WA_TransparentForMouseEvents)) {
                    const QRect r = windowRect(w);
                    clickAt(*operatorWindow, QPoint(r.x() + below(r.width()), r.y() + below(r.height())));
                }
                last = QStringLiteral("click on ") + w->objectName();
            } else if (action < 65) {
                const Qt::Key key = accessKeys[below(std::size(accessKeys))];
                pressAccessKey(*operatorWindow, key, below(4) == 0 ? Qt::ShiftModifier : Qt::NoModifier);
                last = QStringLiteral("access key %1").arg(QKeySequence(key).toString());
            } else if (action < 75) {
                const Qt::Key key = keys[below(std::size(keys))];
                // Backtab is what Shift+Tab produces, hence the modifier.
                pressKey(*operatorWindow, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
                last = QStringLiteral("key %1").arg(QKeySequence(key).toString());
            } else if (action < 80) {
                const QString text = typed[below(std::size(typed))];
                if (QWidget* focus = QApplication::focusWidget()) {
                    if (!text.isEmpty()) {
                        QTest::keyClicks(focus, text);
                    } else {
                        // Letters beyond ASCII arrive as an input method's commit.
                        QInputMethodEvent commit;
                        commit.setCommitString(QStringLiteral("Öö ä 李"));
                        // sendEvent delivers before it returns and takes no ownership, so the
                        // event can live on the stack.
                        QCoreApplication::sendEvent(focus, &commit);
                    }
                }
                last = QStringLiteral("typing");
            } else {
                // Here action is 80 to 99: six values tick Tmr1, ten Tmr2 and four Tmr3.
                const Control timer = action < 86 ? Control::Tmr1 : action < 96 ? Control::Tmr2 : Control::Tmr3;
                advanceToTick(*operatorWindow, timer);
                last = QStringLiteral("tick");
            }
            const QString mismatches = widgetModelMismatches(*operatorWindow);
            // The two-argument arg() fills both places in one pass, so a percent sign in either
            // text is not taken for a placeholder.
            QVERIFY2(mismatches.isEmpty(), qPrintable(QStringLiteral("step %1 (%2):\n%3").arg(step).arg(last, mismatches)));
            const std::string broken = invariantViolations(operatorWindow->model());
            QVERIFY2(broken.empty(), qPrintable(QStringLiteral("step %1 (%2): ").arg(step).arg(last) +
                                                QString::fromStdString(broken)));
            // Sampled once per step, so a phase entered and left within one action is not counted.
            seen.insert(phaseOf(operatorWindow->model()));
        }
        // A run that never left Setup would prove little.
        QVERIFY2(seen.size() >= 5, qPrintable(QStringLiteral("%1 phases seen").arg(seen.size())));
    }
};

TAPSOLA_TEST_MAIN(RandomWindowTest)
#include "random_window_test.moc"
