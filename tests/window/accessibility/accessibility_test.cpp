// The window as an assistive technology reads it, through Qt's accessibility interfaces in this process.
// Runs twice: with an assistive technology listening (on Linux a private accessibility bus with Qt told to
// serve it; see run_with_atspi.sh), and with none, where nothing may be sent.

#include "accessible_view.h"
#include "application.h"
#include "operations.h"
#include "operator_window.h"
#include "window_checks.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <map>
#include <vector>

using namespace tapsola;
using namespace tapsola::test;

Q_DECLARE_METATYPE(tapsola::ControlRef)

namespace {

// What the update handler saw: the kind of event, its object, for announcements and description changes the
// text told, and whether the event names a valid interface: the platform bridges drop those that do not
// (Qt 6.8 shows them to the handler all the same).
struct Told {
    QAccessible::Event type;
    QObject* object;
    QString text;
    bool valid;
};
std::vector<Told> told;

void record(QAccessibleEvent* event)
{
    QString text;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (event->type() == QAccessible::Announcement)
        text = static_cast<QAccessibleAnnouncementEvent*>(event)->message();
#endif
    if (event->type() == QAccessible::DescriptionChanged && event->accessibleInterface() != nullptr)
        text = event->accessibleInterface()->text(QAccessible::Description);
    told.push_back({event->type(), event->object(), text, event->accessibleInterface() != nullptr});
}

// The cases that need an assistive technology listening run in the registration that has one.
#define REQUIRE_LISTENER()                                                                                       \
    do {                                                                                                         \
        if (!QAccessible::isActive())                                                                            \
            QSKIP("no assistive technology listens here; these cases run in the registration with one");        \
    } while (false)

bool isAnnouncement(QAccessible::Event type)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    return type == QAccessible::Announcement;
#else
    static_cast<void>(type);
    return false;
#endif
}

// What a reader hears as the news of an operation: from Qt 6.8 on an announcement, before it the focused
// control's new description.
bool isNews(const Told& t)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    return isAnnouncement(t.type);
#else
    return t.type == QAccessible::DescriptionChanged && t.object == QApplication::focusWidget() && !t.text.isEmpty();
#endif
}

QAccessibleInterface* accessible(QObject* o) { return QAccessible::queryAccessibleInterface(o); }

// The news told since `told` was cleared.
QStringList heardNews()
{
    QStringList heard;
    for (const Told& t : told)
        if (isNews(t))
            heard << t.text;
    return heard;
}

QString roleName(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::StaticText: return QStringLiteral("label");
    case QAccessible::Button: return QStringLiteral("button");
    case QAccessible::EditableText: return QStringLiteral("text");
    default: return QStringLiteral("role %1").arg(role);
    }
}

// One line per object the window presents: role, name, description in brackets, "off" when disabled.
// Before Qt 6.8 the news of the last operation stands as the focused control's description (see
// toldAtTheMomentsThatMatter); the tree is compared without it.
QStringList tree(OperatorWindow& operatorWindow)
{
    QStringList lines;
    QAccessibleInterface* window = accessible(&operatorWindow);
    for (int k = 0; k < window->childCount(); ++k) {
        QAccessibleInterface* child = window->child(k);
        QString line = roleName(child->role()) + ' ' + child->text(QAccessible::Name);
        const bool news = QT_VERSION < QT_VERSION_CHECK(6, 8, 0) && child->object() == QApplication::focusWidget()
                          && child->role() == QAccessible::Button
                          && !child->text(QAccessible::Description).contains(QStringLiteral("?"));
        if (const QString d = child->text(QAccessible::Description); !d.isEmpty() && !news)
            line += " [" + d + ']';
        if (child->state().disabled)
            line += QStringLiteral(" off");
        lines << line;
    }
    return lines;
}

// The slots as a reader hears them: numbers 1..count in order, each "vapaa" unless `other` says else.
QStringList slotLines(int count, bool enabled, const std::map<int, QString>& other = {})
{
    QStringList lines;
    for (int n = 1; n <= count; ++n) {
        const auto it = other.find(n);
        QString line = it != other.end() ? it->second : QStringLiteral("button %1 [vapaa]").arg(n);
        lines << (enabled ? line : line + QStringLiteral(" off"));
    }
    return lines;
}

QStringList setupRow(int players)
{
    return {"label Pelaajamäärä:", QStringLiteral("label  %1").arg(players), "button -1", "button 25", "button 50",
            "button 75", "button 100", "button +1", "button Jatka"};
}
const QStringList topRow = {"label TAPSOLA", "label Ver 1.01"};

enum class Situation { Setup, Board, Spinning, Stopped, NameBoxOpen, Taken, AskNew, AskRemove, Restarted, Full };

// Reaches the situation through the window as a person would; the spin lights slot `lit` (0-based).
void reach(OperatorWindow& operatorWindow, Situation s, int& lit)
{
    lit = -1;
    if (s == Situation::Setup)
        return;
    if (s == Situation::Full) {
        clickControl(operatorWindow, {Control::Cmdless});
        for (int k = 0; k < 22; ++k)
            clickControl(operatorWindow, {Control::Cmdless});
        openBoard(operatorWindow);
        giveByHand(operatorWindow, 0, QStringLiteral("Anna"));
        giveByHand(operatorWindow, 1, QStringLiteral("Ville"));
        return;
    }
    clickControl(operatorWindow, {Control::Cmdmore});
    openBoard(operatorWindow);
    if (s == Situation::Board)
        return;
    if (s == Situation::Taken || s == Situation::AskRemove || s == Situation::Restarted) {
        giveByHand(operatorWindow, 3, QStringLiteral("Ville"));
        if (s == Situation::AskRemove)
            clickControl(operatorWindow, Lblnimi(3));
        if (s == Situation::Restarted)
            clickControl(operatorWindow, {Control::Lblalusta});
        return;
    }
    if (s == Situation::AskNew) {
        clickControl(operatorWindow, Lblnro(10));
        return;
    }
    clickControl(operatorWindow, {Control::Cmdstart});
    advanceToTick(operatorWindow, Control::Tmr2);
    lit = operatorWindow.model().litSlot;
    if (s == Situation::Spinning)
        return;
    clickControl(operatorWindow, {Control::Cmdstop});
    if (s == Situation::NameBoxOpen)
        advanceToTick(operatorWindow, Control::Tmr3);
}

QStringList expectedTree(Situation s, int lit)
{
    const QString drawn = QStringLiteral("button %1 [arvottu]").arg(lit + 1);
    const QString box = QStringLiteral("text Nimi numerolle %1").arg(lit + 1);
    const QStringList restart = {QStringLiteral("button Aloita arvonta alusta")};
    const QString taken = QStringLiteral("button 4, Ville [varattu]");
    switch (s) {
    case Situation::Setup: return topRow + slotLines(100, false) + setupRow(25);
    case Situation::Restarted: return topRow + slotLines(100, false) + setupRow(26);
    case Situation::Board: return topRow + QStringList{"button Aloita arvonta"} + slotLines(26, true) + restart;
    case Situation::Spinning: return topRow + QStringList{"button Pysäytä arvonta"} + slotLines(26, false) + restart;
    case Situation::Stopped: return topRow + slotLines(26, false, {{lit + 1, drawn}}) + restart;
    case Situation::NameBoxOpen: {
        QStringList lines = topRow + slotLines(26, false, {{lit + 1, drawn}}) + restart;
        lines.insert(lines.indexOf(drawn + " off") + 1, box);
        lines.insert(lines.indexOf(box) + 1, QStringLiteral("button Ok"));
        return lines;
    }
    case Situation::Taken:
        return topRow + QStringList{"button Aloita arvonta"} + slotLines(26, true, {{4, taken}}) + restart;
    case Situation::AskNew: {
        const QString q = QStringLiteral("11: Syötä uusi nimi?");
        return topRow + QStringList{"label " + q, "button Kyllä [" + q + ']', "button Ei [" + q + ']'}
               + slotLines(26, false) + restart;
    }
    case Situation::AskRemove: {
        const QString q = QStringLiteral("4: Poista varaus ja nimi?");
        return topRow + QStringList{"label " + q, "button Kyllä [" + q + ']', "button Ei [" + q + ']'}
               + slotLines(26, false, {{4, taken}}) + restart;
    }
    case Situation::Full:
        return topRow
               + slotLines(2, true, {{1, "button 1, Anna [varattu]"}, {2, "button 2, Ville [varattu]"}})
               + restart;
    }
    return {};
}

} // namespace

Q_DECLARE_METATYPE(Situation)

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QAccessible::installUpdateHandler(record);
        // Where the accessibility bus says a screen reader is in use, Qt serves it once it has read that and
        // connected, a moment after the start; not being served there is a fault, not a reason to skip.
        if (qEnvironmentVariableIsSet("TAPSOLA_ATSPI_LISTENING"))
            QVERIFY(waitUntil([] { return QAccessible::isActive(); }));
    }
    void init() { told.clear(); }

    void treeShowsWhatIsShown_data()
    {
        QTest::addColumn<Situation>("situation");
        QTest::newRow("setup") << Situation::Setup;
        QTest::newRow("board of 26") << Situation::Board;
        QTest::newRow("spinning") << Situation::Spinning;
        QTest::newRow("stopped, name box not yet open") << Situation::Stopped;
        QTest::newRow("name box open") << Situation::NameBoxOpen;
        QTest::newRow("a slot taken") << Situation::Taken;
        QTest::newRow("asking to give a number") << Situation::AskNew;
        QTest::newRow("asking to take a number back") << Situation::AskRemove;
        QTest::newRow("after restart") << Situation::Restarted;
        QTest::newRow("every number taken") << Situation::Full;
    }
    void treeShowsWhatIsShown()
    {
        QFETCH(Situation, situation);
        REQUIRE_LISTENER();
        OpenWindow operatorWindow = openWindow(Time::Manual);
        int lit = -1;
        reach(*operatorWindow, situation, lit);
        CHECK_MIRROR(*operatorWindow);
        const QStringList actual = tree(*operatorWindow);
        if (actual != expectedTree(situation, lit))
            qWarning().noquote() << "the tree read:\n" + actual.join('\n');
        QCOMPARE(actual, expectedTree(situation, lit));

        // Every presented object is shown, named, and knows its place; nothing else of the window is there.
        QAccessibleInterface* window = accessible(operatorWindow.get());
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Tapsola"));
        QSet<QObject*> presented;
        for (int k = 0; k < window->childCount(); ++k) {
            QAccessibleInterface* child = window->child(k);
            presented.insert(child->object());
            QVERIFY(!child->state().invisible);
            QVERIFY(!child->text(QAccessible::Name).trimmed().isEmpty());
            QCOMPARE(child->parent(), window);
            QCOMPARE(window->indexOfChild(child), k);
            QCOMPARE(child->childCount(), 0);
        }
        for (QWidget* w : operatorWindow->findChildren<QWidget*>()) {
            const bool line = w->objectName().startsWith(QStringLiteral("Line1"));
            const bool name = w->objectName().startsWith(QStringLiteral("Lblnimi"));
            if (line || name || w->objectName() == QStringLiteral("board") || w->isHidden())
                QVERIFY2(!presented.contains(w), qPrintable(w->objectName()));
        }
    }

    // A slot covers its number and its name: a reader's pointer anywhere over it finds the slot.
    void pointingAtASlotFindsIt()
    {
        REQUIRE_LISTENER();
        OpenWindow operatorWindow = openWindow(Time::Manual);
        openBoard(*operatorWindow);
        giveByHand(*operatorWindow, 20, QStringLiteral("Anna"));
        QAccessibleInterface* window = accessible(operatorWindow.get());
        for (ControlRef r : {Lblnro(20), Lblnimi(20)}) {
            const QWidget* w = operatorWindow->widget(r);
            const QPoint middle = w->mapToGlobal(w->rect().center());
            QAccessibleInterface* found = window->childAt(middle.x(), middle.y());
            QVERIFY(found != nullptr);
            QCOMPARE(found->text(QAccessible::Name), QStringLiteral("21, Anna"));
        }
    }

    // The whole name, though the label holds only what can be seen of a long one.
    void aSlotSaysTheWholeName()
    {
        REQUIRE_LISTENER();
        OpenWindow operatorWindow = openWindow(Time::Manual);
        openBoard(*operatorWindow);
        const QString longName = QString(5000, QChar('a')) + QStringLiteral(" loppu");
        giveByHand(*operatorWindow, 2, longName);
        QVERIFY(static_cast<QLabel*>(operatorWindow->widget(Lblnimi(2)))->text().size() < longName.size());
        QCOMPARE(accessible(operatorWindow->widget(Lblnro(2)))->text(QAccessible::Name), "3, " + longName);
    }

    // Pressing through the accessibility interface is a click: the same operation, or nothing where a
    // click would reach none. Compared with a twin window clicked with the mouse.
    void pressIsAClick_data()
    {
        QTest::addColumn<Situation>("situation");
        QTest::addColumn<ControlRef>("target");
        QTest::newRow("free slot on the board") << Situation::Board << Lblnro(7);
        QTest::newRow("taken slot") << Situation::Taken << Lblnro(3);
        QTest::newRow("slot while spinning") << Situation::Spinning << Lblnro(7);
        QTest::newRow("slot while asking") << Situation::AskNew << Lblnro(3);
        QTest::newRow("slot on setup") << Situation::Setup << Lblnro(0);
        QTest::newRow("restart on the board") << Situation::Taken << ControlRef{Control::Lblalusta};
        QTest::newRow("restart while the name box is open") << Situation::NameBoxOpen
                                                             << ControlRef{Control::Lblalusta};
    }
    void pressIsAClick()
    {
        QFETCH(Situation, situation);
        QFETCH(ControlRef, target);
        OpenWindow pressed = openWindow(Time::Manual);
        OpenWindow clicked = openWindow(Time::Manual);
        int lit = -1;
        reach(*pressed, situation, lit);
        reach(*clicked, situation, lit);
        QCOMPARE(pressed->model(), clicked->model());
        const WindowModel before = pressed->model();

        QAccessibleInterface* iface = accessible(pressed->widget(target));
        QAccessibleActionInterface* actions = iface->actionInterface();
        QVERIFY(actions != nullptr);
        QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        actions->doAction(QAccessibleActionInterface::pressAction());
        clickControl(*clicked, target);

        QCOMPARE(pressed->model(), clicked->model());
        QCOMPARE(pressed->model() == before, !acceptsClick(before, target));
        CHECK_MIRROR(*pressed);
    }

    // A name set by a screen reader (as AT-SPI's SetTextContents does) is the name committed.
    void aNameSetByAReaderIsCommitted()
    {
        OpenWindow operatorWindow = openWindow(Time::Manual);
        openBoard(*operatorWindow);
        openNameBoxByHand(*operatorWindow, 6);
        accessible(operatorWindow->widget({Control::Txtnimi}))->setText(QAccessible::Value, QStringLiteral("Anna"));
        QCOMPARE(operatorWindow->model().controls.txtnimiText(), std::string("Anna"));
        accessible(operatorWindow->widget({Control::Cmdok}))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Qt presses a button for a reader as an animated click, a moment later.
        QTRY_COMPARE(operatorWindow->model().controls.caption(Lblnimi(6)), std::string("Anna"));
        QCOMPARE(accessible(operatorWindow->widget(Lblnro(6)))->text(QAccessible::Name), QStringLiteral("7, Anna"));
        CHECK_MIRROR(*operatorWindow);
    }

    // A spin tells nothing: not a tick's colour, not a slot's state.
    void spinTellsNothing()
    {
        REQUIRE_LISTENER();
        OpenWindow operatorWindow = openWindow(Time::Manual);
        openBoard(*operatorWindow);
        clickControl(*operatorWindow, {Control::Cmdstart});
        told.clear();
        for (int k = 0; k < 500; ++k)
            advanceToTick(*operatorWindow, Control::Tmr2);
        advanceClock(*operatorWindow, std::chrono::seconds(1));
        settle();
        QVERIFY(operatorWindow->model().hasLit == 1);
        QCOMPARE(told.size(), std::size_t{0});
    }

    // Of what is not presented (name labels, grid lines, the board's panel) nothing is reported, though Qt
    // reports every change of a widget: greyed at a start, renamed at a commit, shown again at a restart.
    void nothingToldOfWhatIsNotPresented()
    {
        REQUIRE_LISTENER();
        OpenWindow operatorWindow = openWindow(Time::Manual);
        openBoard(*operatorWindow);
        told.clear();
        clickControl(*operatorWindow, {Control::Cmdstart});
        advanceToTick(*operatorWindow, Control::Tmr2);
        clickControl(*operatorWindow, {Control::Cmdstop});
        advanceToTick(*operatorWindow, Control::Tmr3);
        typeName(*operatorWindow, QStringLiteral("Anna"));
        clickControl(*operatorWindow, {Control::Cmdok});
        clickControl(*operatorWindow, {Control::Lblalusta});
        clickControl(*operatorWindow, {Control::Cmdcont});
        QStringList reported;
        bool slotsReported = false;
        for (const Told& t : told) {
            const QString name = t.object != nullptr ? t.object->objectName() : QString();
            slotsReported = slotsReported || (t.valid && name.startsWith(QStringLiteral("Lblnro")));
            const bool unpresented = name.startsWith(QStringLiteral("Lblnimi"))
                                     || name.startsWith(QStringLiteral("Line1")) || name == QStringLiteral("board");
            if (unpresented && t.valid)
                reported << QStringLiteral("%1 on %2").arg(t.type).arg(name);
        }
        QVERIFY(slotsReported); // the slots themselves are
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join(", ")));
    }

    // At the moments that matter the news is told once: an announcement with Qt 6.8, before it the focused
    // control's description.
    void toldAtTheMomentsThatMatter_data()
    {
        QTest::addColumn<Situation>("situation");
        QTest::addColumn<ControlRef>("target");
        QTest::addColumn<QString>("news"); // "#" stands for the lit number
        QTest::newRow("stop") << Situation::Spinning << ControlRef{Control::Cmdstop} << "# arvottu";
        QTest::newRow("commit") << Situation::NameBoxOpen << ControlRef{Control::Cmdok}
                                << "#, Syötä nimi ja klikkaa ok";
        QTest::newRow("give a number?") << Situation::Board << Lblnro(12) << "13: Syötä uusi nimi?";
        QTest::newRow("take it back?") << Situation::Taken << Lblnimi(3) << "4: Poista varaus ja nimi?";
        QTest::newRow("taken back") << Situation::AskRemove << ControlRef{Control::Cmdyes2} << "4 vapautettu";
        QTest::newRow("restart") << Situation::Taken << ControlRef{Control::Lblalusta} << "Arvonta aloitettu alusta";
        QTest::newRow("declined") << Situation::AskNew << ControlRef{Control::Cmdno} << "";
        QTest::newRow("start") << Situation::Board << ControlRef{Control::Cmdstart} << "";
    }
    void toldAtTheMomentsThatMatter()
    {
        QFETCH(Situation, situation);
        QFETCH(ControlRef, target);
        QFETCH(QString, news);
        REQUIRE_LISTENER();
        OpenWindow operatorWindow = openWindow(Time::Manual);
        int lit = -1;
        reach(*operatorWindow, situation, lit);
        news.replace('#', QString::number(lit + 1));
        told.clear();
        clickControl(*operatorWindow, target);
        const QStringList heard = heardNews();
        QCOMPARE(heard, news.isEmpty() ? QStringList() : QStringList{news});
    }

    // Ctrl+Z tells what came back, once, and the slot that got its name back tells its name and state.
    void toldWhatAnUndoBroughtBack_data()
    {
        QTest::addColumn<Situation>("situation");
        QTest::addColumn<QString>("news");
        QTest::newRow("restart undone") << Situation::Restarted << "Arvonta palautettu";
        QTest::newRow("removal undone") << Situation::AskRemove << "4, Ville";
    }
    void toldWhatAnUndoBroughtBack()
    {
        QFETCH(Situation, situation);
        QFETCH(QString, news);
        REQUIRE_LISTENER();
        OpenWindow operatorWindow = openWindow(Time::Manual);
        int lit = -1;
        reach(*operatorWindow, situation, lit);
        if (situation == Situation::AskRemove)
            clickControl(*operatorWindow, {Control::Cmdyes2});
        told.clear();
        pressKey(*operatorWindow, Qt::Key_Z, Qt::ControlModifier);
        const QStringList heard = heardNews();
        int renamed = 0;
        QStringList described;
        QObject* slot = operatorWindow->widget(Lblnro(3));
        for (const Told& t : told) {
            if (t.object == slot && t.type == QAccessible::NameChanged)
                ++renamed;
            if (t.object == slot && t.type == QAccessible::DescriptionChanged)
                described << t.text;
        }
        QCOMPARE(heard, QStringList{news});
        QCOMPARE(renamed, 1);
        QCOMPARE(described, QStringList{"varattu"});
        QCOMPARE(accessible(slot)->text(QAccessible::Name), QStringLiteral("4, Ville"));
    }

    // What a reader is told reads the window as shown, whichever view the session hands the changes to first:
    // the parts made as the program makes them, subscribed in the order of the row.
    void toldTheSameWhicheverViewIsFirst_data()
    {
        QTest::addColumn<bool>("toldFirst");
        QTest::newRow("the window first") << false;
        QTest::newRow("what is told first") << true;
    }
    void toldTheSameWhicheverViewIsFirst()
    {
        QFETCH(bool, toldFirst);
        REQUIRE_LISTENER();
        Session session(std::make_unique<ManualClock>());
        OperatorWindow operatorWindow(session);
        session.setTypedTextSource([&operatorWindow] { return operatorWindow.typedName(); });
        AccessibleView view(operatorWindow);
        std::vector<Session::Subscription> subscriptions;
        if (toldFirst)
            subscriptions.push_back(session.subscribe(view));
        subscriptions.push_back(session.subscribe(operatorWindow));
        if (!toldFirst)
            subscriptions.push_back(session.subscribe(view));
        session.load();
        operatorWindow.showCentred();
        QVERIFY(QTest::qWaitForWindowExposed(&operatorWindow));
        operatorWindow.activateWindow();
        QVERIFY(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == operatorWindow.windowHandle(); }));

        openBoard(operatorWindow);
        told.clear();
        // The prompt's buttons are shown by the window's own mirroring of this click.
        clickControl(operatorWindow, Lblnro(12));
        const QString question = QStringLiteral("13: Syötä uusi nimi?");
        QCOMPARE(accessible(operatorWindow.widget({Control::Cmdyes}))->text(QAccessible::Description), question);
        QCOMPARE(accessible(operatorWindow.widget({Control::Cmdno}))->text(QAccessible::Description), question);
        const QStringList heard = heardNews();
        QCOMPARE(heard, QStringList{question});
        operatorWindow.close();
    }

    // A slot's own changes reach a reader that looks at it: its name at a commit, its state in words.
    void aSlotTellsItsChanges()
    {
        REQUIRE_LISTENER();
        OpenWindow operatorWindow = openWindow(Time::Manual);
        openBoard(*operatorWindow);
        QObject* slot = operatorWindow->widget(Lblnro(5));
        auto eventsOn = [&](QAccessible::Event type) {
            QStringList texts;
            for (const Told& t : told)
                if (t.object == slot && t.type == type)
                    texts << t.text;
            return texts;
        };
        clickControl(*operatorWindow, Lblnro(5));
        told.clear();
        // Yes to the prompt: the name box opens over it a moment later.
        clickControl(*operatorWindow, {Control::Cmdyes});
        advanceToTick(*operatorWindow, Control::Tmr3);
        QCOMPARE(eventsOn(QAccessible::DescriptionChanged), QStringList{"arvottu"});
        told.clear();
        typeName(*operatorWindow, QStringLiteral("Anna"));
        clickControl(*operatorWindow, {Control::Cmdok});
        QCOMPARE(eventsOn(QAccessible::NameChanged).size(), 1);
        QCOMPARE(eventsOn(QAccessible::DescriptionChanged), QStringList{"varattu"});
        QCOMPARE(accessible(slot)->text(QAccessible::Name), QStringLiteral("6, Anna"));
        told.clear();
        clickControl(*operatorWindow, {Control::Lblalusta});
        QCOMPARE(eventsOn(QAccessible::NameChanged).size(), 1);
        QCOMPARE(eventsOn(QAccessible::DescriptionChanged), QStringList{"vapaa"});
        QCOMPARE(accessible(slot)->text(QAccessible::Name), QStringLiteral("6"));
    }

    // With no assistive technology, the window tells nothing and sets no text for one. (From Qt 6.8 the
    // update handler sees Qt's own events of its widgets even then; those are Qt's, not told to anyone.)
    void quietWithoutAListener()
    {
        if (QAccessible::isActive())
            QSKIP("an assistive technology listens here; this case runs in the registration without one");
        OpenWindow operatorWindow = openWindow(Time::Manual);
        // The labels' first texts, set as the window is built, are Qt's events.
        told.clear();
        openBoard(*operatorWindow);
        giveByHand(*operatorWindow, 3, QStringLiteral("Ville"));
        clickControl(*operatorWindow, Lblnro(3));
        clickControl(*operatorWindow, {Control::Cmdyes2});
        clickControl(*operatorWindow, {Control::Cmdstart});
        advanceToTick(*operatorWindow, Control::Tmr2);
        clickControl(*operatorWindow, {Control::Cmdstop});
        clickControl(*operatorWindow, {Control::Lblalusta});
        QStringList ours;
        for (const Told& t : told) {
            const bool slot = t.object != nullptr && t.object->objectName().startsWith(QStringLiteral("Lblnro"));
            if (t.type == QAccessible::DescriptionChanged || (slot && t.type == QAccessible::NameChanged)
                || isAnnouncement(t.type))
                ours << QStringLiteral("%1 on %2").arg(t.type).arg(t.object ? t.object->objectName() : QString());
        }
        QVERIFY2(ours.isEmpty(), qPrintable(ours.join(", ")));
        for (QWidget* w : operatorWindow->findChildren<QWidget*>()) {
            QVERIFY(w->accessibleName().isEmpty());
            QVERIFY(w->accessibleDescription().isEmpty());
        }
    }
};

TAPSOLA_TEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
