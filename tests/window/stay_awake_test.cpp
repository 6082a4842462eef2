// Staying awake through the session bus, on a private bus (dbus-run-session) where the test itself serves the
// desktop's interfaces, as many or as few of them as a desktop does: which one is asked, that the request and
// its release reach it, and that the program holds it exactly while the view is open or the operator's window
// full screen.

#include "window_checks.h"

#include "stay_awake.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace tapsola;
using namespace tapsola::test;

namespace {

// What a desktop's inhibitor was asked: the cookies it gave and the ones given back.
struct Asked {
    QList<uint> given;
    QList<uint> released;
    uint next = 40;

    bool holding() const { return given.size() > released.size(); }
};

class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    explicit FakeScreenSaver(Asked& asked) : asked_(asked) {}

public slots:
    uint Inhibit(const QString& application, const QString& reason)
    {
        if (application.isEmpty() || reason.isEmpty())
            return 0;
        asked_.given << ++asked_.next;
        return asked_.next;
    }
    void UnInhibit(uint cookie) { asked_.released << cookie; }

private:
    Asked& asked_;
};

class FakeSessionManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")

public:
    explicit FakeSessionManager(Asked& asked) : asked_(asked) {}

public slots:
    uint Inhibit(const QString& application, uint, const QString& reason, uint flags)
    {
        // 8: idle, the only thing to set aside.
        if (application.isEmpty() || reason.isEmpty() || flags != 8)
            return 0;
        asked_.given << ++asked_.next;
        return asked_.next;
    }
    void Uninhibit(uint cookie) { asked_.released << cookie; }

private:
    Asked& asked_;
};

// The desktop's side of the bus, on a connection of its own: serves what it is told to for as long as it lives.
class Desktop {
public:
    Desktop(bool screenSaver, bool sessionManager)
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop")))
    {
        if (screenSaver) {
            screenSaver_ = std::make_unique<FakeScreenSaver>(atScreenSaver);
            serve(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                  screenSaver_.get());
        }
        if (sessionManager) {
            sessionManager_ = std::make_unique<FakeSessionManager>(atSessionManager);
            serve(QStringLiteral("org.gnome.SessionManager"), QStringLiteral("/org/gnome/SessionManager"),
                  sessionManager_.get());
        }
    }
    ~Desktop()
    {
        for (const QString& name : names_)
            bus_.unregisterService(name);
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    }

    Asked atScreenSaver;
    Asked atSessionManager;

private:
    void serve(const QString& name, const QString& path, QObject* object)
    {
        QVERIFY(bus_.registerObject(path, object, QDBusConnection::ExportAllSlots));
        QVERIFY(bus_.registerService(name));
        names_ << name;
    }

    QDBusConnection bus_;
    std::unique_ptr<FakeScreenSaver> screenSaver_;
    std::unique_ptr<FakeSessionManager> sessionManager_;
    QStringList names_;
};

enum class Served { ScreenSaver, SessionManager, Nothing };

} // namespace

Q_DECLARE_METATYPE(Served)

class StayAwakeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus: run under dbus-run-session");
    }

    // The freedesktop screen saver first, as KDE Plasma and GNOME's settings daemon serve it; GNOME's session
    // manager where that alone serves; nothing held where neither does, and nothing goes wrong.
    void asksTheDesktopThatServes_data()
    {
        QTest::addColumn<bool>("screenSaver");
        QTest::addColumn<bool>("sessionManager");
        QTest::addColumn<Served>("used");
        QTest::newRow("the freedesktop screen saver") << true << false << Served::ScreenSaver;
        QTest::newRow("GNOME's session manager") << false << true << Served::SessionManager;
        QTest::newRow("both, the screen saver first") << true << true << Served::ScreenSaver;
        QTest::newRow("neither") << false << false << Served::Nothing;
    }

    void asksTheDesktopThatServes()
    {
        QFETCH(bool, screenSaver);
        QFETCH(bool, sessionManager);
        QFETCH(Served, used);
        Desktop desktop(screenSaver, sessionManager);
        if (QTest::currentTestFailed())
            return;
        Asked& at = used == Served::SessionManager ? desktop.atSessionManager : desktop.atScreenSaver;
        Asked& other = used == Served::SessionManager ? desktop.atScreenSaver : desktop.atSessionManager;
        StayAwake awake;
        for (int time = 1; time <= 2; ++time) {
            StayAwake::Hold first = awake.hold();
            StayAwake::Hold second = awake.hold();
            if (used == Served::Nothing) {
                QTest::qWait(300);
                QVERIFY(desktop.atScreenSaver.given.isEmpty() && desktop.atSessionManager.given.isEmpty());
                return;
            }
            // Once however many hold it.
            QTRY_COMPARE(at.given.size(), time);
            first.reset();
            QTest::qWait(100);
            QVERIFY(at.holding());
            second.reset();
            QTRY_COMPARE(at.released, at.given);
        }
        QVERIFY(other.given.isEmpty());
    }

    // Let go before the desktop has answered: the answer's hold is given back as soon as it comes.
    void aReleaseBeforeTheAnswerReachesTheDesktop()
    {
        Desktop desktop(true, false);
        StayAwake awake;
        awake.hold().reset();
        QTRY_COMPARE(desktop.atScreenSaver.given.size(), 1);
        QTRY_COMPARE(desktop.atScreenSaver.released, desktop.atScreenSaver.given);
        // And held again at once afterwards.
        StayAwake::Hold again = awake.hold();
        QTRY_COMPARE(desktop.atScreenSaver.given.size(), 2);
        QTest::qWait(100);
        QVERIFY(desktop.atScreenSaver.holding());
    }

    // The program: held while the view is open, or the operator's window full screen, and only then.
    void theProgramHoldsWhileTheViewIsOpenOrFullScreen()
    {
        Desktop desktop(true, false);
        Asked& at = desktop.atScreenSaver;
        OpenWindow operatorWindow = openWindow(Time::Manual);
        QTest::qWait(200);
        QVERIFY(at.given.isEmpty());
        pressKey(*operatorWindow, Qt::Key_F5);
        QTRY_VERIFY(at.holding());
        pressKey(*operatorWindow, Qt::Key_F5);
        QTRY_VERIFY(!at.holding());
        pressKey(*operatorWindow, Qt::Key_F11);
        QTRY_VERIFY(at.holding());
        pressKey(*operatorWindow, Qt::Key_F5);
        pressKey(*operatorWindow, Qt::Key_Escape);
        QTest::qWait(200);
        QVERIFY(at.holding());
        pressKey(*operatorWindow, Qt::Key_F5);
        QTRY_VERIFY(!at.holding());
        QCOMPARE(at.given.size(), 2);
        // Closing the program with the view just opened gives it back too, the desktop's answer still on its way.
        pressKey(*operatorWindow, Qt::Key_F5);
        QTRY_VERIFY(at.holding());
        operatorWindow = OpenWindow(Time::Manual);
        QTRY_VERIFY(!at.holding());
    }
};

TAPSOLA_TEST_MAIN(StayAwakeTest)
#include "stay_awake_test.moc"
