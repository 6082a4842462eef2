// The window as a Windows screen reader reads it: through UI Automation, from Qt's windows platform plugin,
// with a real window handle. Built for Windows only and run under Wine by packaging/windows/test.sh on a
// virtual X display.
//
// Only the client calls that Wine 8.0 implements are used: UiaNodeFromHandle, UiaGetPropertyValue,
// UiaNavigate, UiaHUiaNodeFromVariant and UiaNodeRelease. Its IUIAutomation object is not registered and its
// pattern calls (UiaGetPatternProvider, InvokePattern_Invoke) are stubs that abort the process, so nothing
// here presses a control; packaging/windows/README.md ("Screen readers") has the details.
//
// Runs twice. As the program runs, with the window's thread single-threaded (Qt's OleInitialize): the
// window element only, because under Wine 8.0 a client that goes below it hangs the program. With
// -gui-mta the window's thread joins the multithreaded apartment first: Wine then calls Qt's providers
// on the client's threads instead of marshalling the calls back to the window's thread, and the whole tree
// can be read. The window's thread is parked meanwhile, answering only the messages sent to its window, so
// Qt's providers never run beside it.

#include "application.h"
#include "operator_window.h"
#include "spoken.h"
#include "window_checks.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <windows.h>

#include <ole2.h>
#include <uiautomationclient.h>
#include <uiautomationcore.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

using namespace tapsola;
using namespace tapsola::test;

namespace {

// The client half of uiautomationcore.dll. MinGW has no import library for it, and its headers declare none
// of these functions, structures and constants (its uiautomationcoreapi.h even names a parameter `new`,
// which C++ rejects): they are declared here as Microsoft documents them, and the functions resolved from
// the DLL, as Qt resolves the provider half.
DECLARE_HANDLE(HUIANODE);
constexpr int conditionTypeTrue = 0;
constexpr int treeScopeElement = 1;
constexpr int automationElementModeFull = 1;
constexpr int buttonControlType = 50000;
constexpr int editControlType = 50004;
constexpr int textControlType = 50020;
constexpr int windowControlType = 50032;
struct UiaCondition {
    int conditionType;
};
struct UiaCacheRequest {
    UiaCondition* viewCondition;
    int scope;
    PROPERTYID* properties;
    int propertyCount;
    PATTERNID* patterns;
    int patternCount;
    int mode;
};

struct UiaClientApi {
    HRESULT(WINAPI* nodeFromHandle)(HWND, HUIANODE*) = nullptr;
    HRESULT(WINAPI* getPropertyValue)(HUIANODE, PROPERTYID, VARIANT*) = nullptr;
    HRESULT(WINAPI* navigate)(HUIANODE, NavigateDirection, UiaCondition*, UiaCacheRequest*, SAFEARRAY**, BSTR*) = nullptr;
    HRESULT(WINAPI* nodeFromVariant)(VARIANT*, HUIANODE*) = nullptr;
    BOOL(WINAPI* nodeRelease)(HUIANODE) = nullptr;
};
UiaClientApi uia;

template <typename F>
bool resolve(HMODULE dll, const char* name, F& f)
{
    // Through void(*)(), which GCC accepts as a cast between unrelated function types.
    f = reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(dll, name)));
    return f != nullptr;
}

enum class GuiApartment { SingleThreaded, MultiThreaded };
GuiApartment guiApartment = GuiApartment::SingleThreaded;

bool underWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

QString hresult(HRESULT hr) { return QStringLiteral("0x%1").arg(static_cast<quint32>(hr), 8, 16, QLatin1Char('0')); }

struct NodeRelease {
    void operator()(HUIANODE__* node) const { uia.nodeRelease(node); }
};
using Node = std::unique_ptr<HUIANODE__, NodeRelease>;

// What a client reads of one element.
struct Element {
    QString automationId;
    int controlType = 0;
    QString name;
    QString description; // FullDescription, where Qt puts an object's description
    QString helpText;
    bool enabled = false;
    QString frameworkId;
    int processId = 0;
};

struct Reading {
    Element window;
    std::vector<Element> children; // in the order of the client's walk
    QString failure;               // the first call that failed; empty when all succeeded
};

class ClientCalls {
public:
    explicit ClientCalls(QString& failure) : failure_(failure) {}

    bool ok() const { return failure_.isEmpty(); }

    Node fromHandle(HWND hwnd)
    {
        HUIANODE node = nullptr;
        check(uia.nodeFromHandle(hwnd, &node), QStringLiteral("UiaNodeFromHandle"));
        if (ok() && node == nullptr)
            failure_ = QStringLiteral("UiaNodeFromHandle gave no element");
        return Node(node);
    }

    // The element next to `from` in `direction`, none at the end. UiaNavigate returns it as the first
    // column of the first row of its cache data.
    Node step(HUIANODE from, NavigateDirection direction)
    {
        UiaCondition all{conditionTypeTrue};
        UiaCacheRequest request{&all, treeScopeElement, nullptr, 0, nullptr, 0, automationElementModeFull};
        SAFEARRAY* data = nullptr;
        BSTR structure = nullptr;
        check(uia.navigate(from, direction, &all, &request, &data, &structure), QStringLiteral("UiaNavigate"));
        SysFreeString(structure);
        HUIANODE node = nullptr;
        if (ok() && data != nullptr) {
            LONG at[2] = {0, 0};
            VARIANT v;
            VariantInit(&v);
            check(SafeArrayGetElement(data, at, &v), QStringLiteral("SafeArrayGetElement"));
            if (ok())
                check(uia.nodeFromVariant(&v, &node), QStringLiteral("UiaHUiaNodeFromVariant"));
            VariantClear(&v);
        }
        if (data != nullptr)
            SafeArrayDestroy(data);
        return Node(node);
    }

    Element element(HUIANODE node)
    {
        Element e;
        e.automationId = string(node, UIA_AutomationIdPropertyId);
        e.controlType = integer(node, UIA_ControlTypePropertyId);
        e.name = string(node, UIA_NamePropertyId);
        e.description = string(node, UIA_FullDescriptionPropertyId);
        e.helpText = string(node, UIA_HelpTextPropertyId);
        e.enabled = boolean(node, UIA_IsEnabledPropertyId);
        e.frameworkId = string(node, UIA_FrameworkIdPropertyId);
        e.processId = integer(node, UIA_ProcessIdPropertyId);
        return e;
    }

private:
    void check(HRESULT hr, const QString& call)
    {
        if (ok() && FAILED(hr))
            failure_ = call + QStringLiteral(" failed: ") + hresult(hr);
    }

    // The property's value of type vt, copied out of the VARIANT; false, with the failure noted, when the
    // call failed or gave another type (a property that the element does not support comes as VT_UNKNOWN).
    bool property(HUIANODE node, PROPERTYID id, VARTYPE vt, const std::function<void(const VARIANT&)>& take)
    {
        if (!ok())
            return false;
        VARIANT v;
        VariantInit(&v);
        check(uia.getPropertyValue(node, id, &v), QStringLiteral("UiaGetPropertyValue(%1)").arg(id));
        if (ok() && v.vt != vt)
            failure_ = QStringLiteral("UiaGetPropertyValue(%1) gave type %2").arg(id).arg(v.vt);
        if (ok())
            take(v);
        VariantClear(&v);
        return ok();
    }
    QString string(HUIANODE node, PROPERTYID id)
    {
        QString s;
        property(node, id, VT_BSTR, [&](const VARIANT& v) {
            s = QString::fromWCharArray(v.bstrVal, static_cast<qsizetype>(SysStringLen(v.bstrVal)));
        });
        return s;
    }
    int integer(HUIANODE node, PROPERTYID id)
    {
        int i = 0;
        property(node, id, VT_I4, [&](const VARIANT& v) { i = v.lVal; });
        return i;
    }
    bool boolean(HUIANODE node, PROPERTYID id)
    {
        bool b = false;
        property(node, id, VT_BOOL, [&](const VARIANT& v) { b = v.boolVal != VARIANT_FALSE; });
        return b;
    }

    QString& failure_;
};

// The window element, and with `children` every element below it, walked as a screen reader walks them.
Reading readWindow(HWND hwnd, bool children)
{
    Reading r;
    ClientCalls calls(r.failure);
    Node window = calls.fromHandle(hwnd);
    if (!calls.ok())
        return r;
    r.window = calls.element(window.get());
    if (!children)
        return r;
    // A walk that never ends would be a fault of its own; far more than the window has.
    constexpr std::size_t most = 1000;
    for (Node child = calls.step(window.get(), NavigateDirection_FirstChild); child && calls.ok();
         child = calls.step(child.get(), NavigateDirection_NextSibling)) {
        r.children.push_back(calls.element(child.get()));
        if (r.children.size() > most) {
            r.failure = QStringLiteral("the walk did not end after %1 elements").arg(most);
            break;
        }
    }
    return r;
}

// Until `done` is set or the time is up, this thread answers only the messages sent to its windows (a
// client's WM_GETOBJECT) and runs nothing else: no Qt event, no timer.
bool parkUntil(HANDLE done, std::chrono::milliseconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        const DWORD woke = MsgWaitForMultipleObjects(1, &done, FALSE, static_cast<DWORD>(left.count()), QS_SENDMESSAGE);
        if (woke == WAIT_OBJECT_0)
            return true;
        if (woke != WAIT_OBJECT_0 + 1)
            return false;
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

// Reads the window as a client on a thread of its own: UI Automation is not to be called on the thread
// that owns the window, and under Wine such a call waits for that same thread forever.
bool readAsClient(OperatorWindow& operatorWindow, bool children, Reading& out)
{
    const auto hwnd = reinterpret_cast<HWND>(operatorWindow.winId());
    auto reading = std::make_shared<Reading>();
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread client([=] {
        if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
            *reading = readWindow(hwnd, children);
            CoUninitialize();
        } else {
            reading->failure = QStringLiteral("CoInitializeEx failed on the client's thread");
        }
        SetEvent(done);
    });
    constexpr std::chrono::seconds bound(60);
    bool finished = false;
    if (guiApartment == GuiApartment::SingleThreaded) {
        // Wine hands each call of the client to Qt's providers on this thread, through its message queue.
        finished = waitUntil([done] { return WaitForSingleObject(done, 0) == WAIT_OBJECT_0; },
                             static_cast<int>(std::chrono::milliseconds(bound).count()));
    } else {
        finished = parkUntil(done, bound);
    }
    if (!finished) {
        // The handle and the result stay with the hung thread.
        client.detach();
        return false;
    }
    client.join();
    CloseHandle(done);
    out = *reading;
    return true;
}

#define READ_AS_CLIENT(operatorWindow, children, reading)                                                                 \
    do {                                                                                                         \
        QVERIFY2(readAsClient(operatorWindow, children, reading), "the client got no answer within 60 s");               \
        QVERIFY2((reading).failure.isEmpty(), qPrintable((reading).failure));                                    \
    } while (false)

// The automation id that Qt gives an object: the object names from the window down, joined by dots.
QString automationId(const QObject* o)
{
    QStringList names;
    for (; o != nullptr && !o->objectName().isEmpty(); o = o->parent())
        names.prepend(o->objectName());
    return names.join(QLatin1Char('.'));
}

QString controlTypeName(int type)
{
    switch (type) {
    case buttonControlType: return QStringLiteral("Button");
    case editControlType: return QStringLiteral("Edit");
    case textControlType: return QStringLiteral("Text");
    case windowControlType: return QStringLiteral("Window");
    default: return QStringLiteral("type %1").arg(type);
    }
}

// The control type that Qt's windows plugin reports for the roles the window uses.
int controlTypeOf(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button: return buttonControlType;
    case QAccessible::EditableText: return editControlType;
    case QAccessible::StaticText: return textControlType;
    default: return -static_cast<int>(role); // no control type known here: never equal to a read one
    }
}

// One line per element: object name, control type, name, the description in brackets, the help text,
// "off" when disabled.
QString line(const QString& id, int type, const QString& name, const QString& description, const QString& help,
             bool enabled)
{
    QString s = id.section(QLatin1Char('.'), -1) + ' ' + controlTypeName(type) + " \"" + name + '"';
    if (!description.isEmpty())
        s += " [" + description + ']';
    if (!help.isEmpty())
        s += " help \"" + help + '"';
    if (!enabled)
        s += QStringLiteral(" off");
    return s;
}
QString line(const Element& e) { return line(e.automationId, e.controlType, e.name, e.description, e.helpText, e.enabled); }

QStringList lines(const std::vector<Element>& elements)
{
    QStringList out;
    for (const Element& e : elements)
        out << line(e);
    return out;
}

// The same lines from Qt's accessibility interfaces in this process: what the window presents.
QStringList presentedLines(OperatorWindow& operatorWindow)
{
    QStringList out;
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&operatorWindow);
    for (int k = 0; k < window->childCount(); ++k) {
        QAccessibleInterface* child = window->child(k);
        out << line(automationId(child->object()), controlTypeOf(child->role()), child->text(QAccessible::Name),
                    child->text(QAccessible::Description), child->text(QAccessible::Help), !child->state().disabled);
    }
    return out;
}

enum class Situation { Board, Taken, Asking, NameBox };

// The number the situations are about: 13, slot 12.
constexpr int slot = 12;

void reach(OperatorWindow& operatorWindow, Situation s)
{
    openBoard(operatorWindow);
    switch (s) {
    case Situation::Board: break;
    case Situation::Taken: giveByHand(operatorWindow, slot, QStringLiteral("Anna")); break;
    case Situation::Asking: clickControl(operatorWindow, Lblnro(slot)); break;
    case Situation::NameBox:
        clickControl(operatorWindow, Lblnro(slot));
        clickControl(operatorWindow, {Control::Cmdyes});
        advanceToTick(operatorWindow, Control::Tmr3);
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Situation)
Q_DECLARE_METATYPE(tapsola::Phase)

class UiaCheck : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Only the windows platform gives the window a handle for a client to start from.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("windows"));
        HMODULE dll = LoadLibraryW(L"uiautomationcore.dll");
        QVERIFY(dll != nullptr);
        QVERIFY(resolve(dll, "UiaNodeFromHandle", uia.nodeFromHandle));
        QVERIFY(resolve(dll, "UiaGetPropertyValue", uia.getPropertyValue));
        QVERIFY(resolve(dll, "UiaNavigate", uia.navigate));
        QVERIFY(resolve(dll, "UiaHUiaNodeFromVariant", uia.nodeFromVariant));
        QVERIFY(resolve(dll, "UiaNodeRelease", uia.nodeRelease));
        // Qt serves assistive technology only from a client's first request on.
        QVERIFY(!QAccessible::isActive());
    }

    // The top-level element, which a client reaches from the window handle; its request switches on Qt's
    // accessibility, and with it the window's own texts for a reader.
    void theWindowElement()
    {
        OpenWindow operatorWindow = openWindow(Time::Manual);
        reach(*operatorWindow, Situation::NameBox);
        Reading reading;
        READ_AS_CLIENT(*operatorWindow, false, reading);
        QVERIFY(QAccessible::isActive());
        const Element& w = reading.window;
        QCOMPARE(controlTypeName(w.controlType), QStringLiteral("Window"));
        QCOMPARE(w.name, operatorWindow->windowTitle());
        QCOMPARE(w.name, QStringLiteral("Tapsola"));
        QCOMPARE(w.automationId, automationId(operatorWindow.get()));
        QCOMPARE(w.frameworkId, QStringLiteral("Qt"));
        QCOMPARE(w.processId, static_cast<int>(GetCurrentProcessId()));
        QVERIFY(w.enabled);
        // Switched on with the name box already open: it is named for its number at once.
        QCOMPARE(operatorWindow->widget({Control::Txtnimi})->accessibleName(),
                 QString::fromStdString(spoken::nameBoxName(operatorWindow->model())));
    }

    void theTreeAsAClientReadsIt_data()
    {
        QTest::addColumn<Situation>("situation");
        QTest::addColumn<Phase>("phase");
        // Elements that must be there, as lines: object name, control type, name, [FullDescription], the help
        // text (a number's state again), "off" when disabled.
        QTest::addColumn<QStringList>("expected");
        const QString question = QStringLiteral("13: Syötä uusi nimi?");
        const QString restart = QStringLiteral("Lblalusta Button \"Aloita arvonta alusta\"");
        QTest::newRow("board open") << Situation::Board << Phase::Ready
                                    << QStringList{"Lblnro(12) Button \"13\" [vapaa] help \"vapaa\"", restart};
        QTest::newRow("a slot taken") << Situation::Taken << Phase::Ready
                                      << QStringList{"Lblnro(12) Button \"13, Anna\" [varattu] help \"varattu\"", restart};
        QTest::newRow("a prompt open") << Situation::Asking << Phase::AskNew
                                       << QStringList{"Lblsyota Text \"" + question + '"',
                                                      "Cmdyes Button \"Kyllä\" [" + question + ']',
                                                      "Cmdno Button \"Ei\" [" + question + ']',
                                                      "Lblnro(12) Button \"13\" [vapaa] help \"vapaa\" off", restart};
        QTest::newRow("name box open") << Situation::NameBox << Phase::Placing
                                       << QStringList{"Lblnro(12) Button \"13\" [arvottu] help \"arvottu\" off",
                                                      "Txtnimi Edit \"Nimi numerolle 13\"", restart};
    }
    void theTreeAsAClientReadsIt()
    {
        QFETCH(Situation, situation);
        QFETCH(Phase, phase);
        QFETCH(QStringList, expected);
        if (guiApartment == GuiApartment::SingleThreaded && underWine())
            QSKIP("under Wine 8.0 a client below the window element hangs a single-threaded window thread; "
                  "the run with -gui-mta reads the tree");
        OpenWindow operatorWindow = openWindow(Time::Manual);
        reach(*operatorWindow, situation);
        QCOMPARE(phaseOf(operatorWindow->model()), phase);
        Reading reading;
        READ_AS_CLIENT(*operatorWindow, true, reading);
        const QStringList read = lines(reading.children);

        // Everything the window presents reaches the client, in order, with its texts and control type.
        QCOMPARE(read, presentedLines(*operatorWindow));
        for (const QString& e : expected)
            QVERIFY2(read.contains(e), qPrintable(e + " is not among:\n" + read.join('\n')));

        // Each element is a shown control of this window; no grid line, no board panel, no name label: a
        // slot is its number's element alone, one for each slot in play.
        std::map<QString, QWidget*> byId;
        for (QWidget* w : operatorWindow->findChildren<QWidget*>())
            byId[automationId(w)] = w;
        std::multiset<int> slotsRead;
        for (const Element& e : reading.children) {
            const auto at = byId.find(e.automationId);
            QVERIFY2(at != byId.end(), qPrintable(e.automationId));
            const QWidget* w = at->second;
            QVERIFY2(!w->isHidden(), qPrintable(w->objectName()));
            QVERIFY2(!w->objectName().startsWith(QStringLiteral("Line1")), qPrintable(w->objectName()));
            QVERIFY2(!w->objectName().startsWith(QStringLiteral("Lblnimi")), qPrintable(w->objectName()));
            QVERIFY2(w->objectName() != QStringLiteral("board"), qPrintable(e.automationId));
            const std::optional<ControlRef> ref = operatorWindow->controlOf(w);
            if (ref && ref->control == Control::Lblnro)
                slotsRead.insert(ref->index);
        }
        std::multiset<int> inPlay;
        for (int i = 0; i < operatorWindow->model().playerCount; ++i)
            inPlay.insert(i);
        QVERIFY(slotsRead == inPlay);
        // Hidden controls of the situation are not there.
        for (Control c : {Control::Txtnimi, Control::Cmdyes, Control::Cmdno}) {
            const QString id = automationId(operatorWindow->widget({c}));
            const bool there = std::any_of(reading.children.begin(), reading.children.end(),
                                           [&](const Element& e) { return e.automationId == id; });
            QCOMPARE(there, !operatorWindow->widget({c})->isHidden());
        }
    }
};

int main(int argc, char** argv)
{
    // -gui-mta is this program's own option; Qt Test must not see it.
    std::vector<char*> args(argv, argv + argc);
    const auto mta = std::find_if(args.begin() + 1, args.end(), [](const char* a) { return std::strcmp(a, "-gui-mta") == 0; });
    if (mta != args.end()) {
        args.erase(mta);
        guiApartment = GuiApartment::MultiThreaded;
        // Before Qt's OleInitialize, which then fails and leaves the thread as it is.
        if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
            return 1;
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    Application app(count, args.data());
    UiaCheck test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, count, args.data());
}

#include "uia_check.moc"
