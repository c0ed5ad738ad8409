// The Linux keep-awake backend against a private session bus, with stand-ins for the desktop's
// screen saver and portal services recording what they were asked.

#include "test_support.h"

#include "media/system_power_manager.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QVariantMap>

#include <memory>

namespace {

// Runs SystemPowerManager against fake desktop services on a private bus and compares the calls
// they record with the expected ones. main stores the bus address here before the tests run, and
// an empty address makes init skip them. A FakeService gets its objects first and publishes its
// name afterwards; the manager's calls are then answered in the service's thread and written to a
// CallLog that the test reads. The log is declared before the service, so it outlives the objects
// holding a pointer to it.
QString bus_address;

// Calls recorded by the stand-in services, which answer in their own thread.
class CallLog {
public:
    void add(const QString &call) {
        QMutexLocker lock(&mutex_);
        calls_.append(call);
    }
    // Hands out a copy made under the lock, so the caller can inspect it while the service thread
    // goes on adding.
    QStringList calls() {
        QMutexLocker lock(&mutex_);
        return calls_;
    }

private:
    QMutex mutex_;
    QStringList calls_;
};

// The class info sets the interface name under which the slots are exported. Slot names and
// argument types make up the D-Bus methods, so renaming a slot changes what callers can reach.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    explicit FakeScreenSaver(CallLog *log) : log_(log) {}

public slots:
    uint Inhibit(const QString &application, const QString &reason) {
        // Counted up before use: starting from 41, the first hold gets 42 and the next 43, which
        // lets a test tell which hold was given back.
        ++last_cookie_;
        log_->add(QString("Inhibit %1 (%2, %3)").arg(last_cookie_).arg(application, reason));
        return last_cookie_;
    }
    void UnInhibit(uint cookie) { log_->add(QString("UnInhibit %1").arg(cookie)); }

private:
    CallLog *log_;
    uint last_cookie_ = 41;
};

class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")

public:
    explicit FakePortal(CallLog *log) : log_(log) {}

public slots:
    QDBusObjectPath Inhibit(const QString &window, uint flags, const QVariantMap &options) {
        log_->add(QString("Inhibit window='%1' flags=%2 reason=%3")
                      .arg(window)
                      .arg(flags)
                      .arg(options.value("reason").toString()));
        // Has to equal the path where the test registers its FakeRequest, since the hold is ended
        // by calling Close on the object named here.
        return QDBusObjectPath("/org/freedesktop/portal/desktop/request/1_1/t");
    }

private:
    CallLog *log_;
};

class FakeRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

public:
    explicit FakeRequest(CallLog *log) : log_(log) {}

public slots:
    void Close() { log_->add("Close"); }

private:
    CallLog *log_;
};

// Owns a bus name on a connection of its own, with its objects answering in a thread of their
// own (the code under test calls it synchronously from this thread).
class FakeService {
public:
    explicit FakeService(const QString &name) : name_(name) {
        thread_.start();
        // The service name doubles as the connection name, which gives the service a connection
        // separate from the one the manager uses.
        bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus_address, name));
    }
    // The order matters. The name and paths are withdrawn first, then the connection is dropped,
    // then the thread is stopped and waited for. Only after that are the objects deleted, when no
    // call can be running in them.
    ~FakeService() {
        bus_->unregisterService(name_);
        for (const QString &path : paths_)
            bus_->unregisterObject(path);
        bus_.reset();
        QDBusConnection::disconnectFromBus(name_);
        thread_.quit();
        thread_.wait();
        objects_.clear();
    }
    bool add(const QString &path, std::unique_ptr<QObject> object) {
        // Done before registering, so that calls are delivered in the service's thread. In the
        // test's thread they could not be answered while the manager blocks waiting for the reply.
        object->moveToThread(&thread_);
        const bool ok = bus_->registerObject(path, object.get(), QDBusConnection::ExportAllSlots);
        paths_.append(path);
        objects_.push_back(std::move(object));
        return ok;
    }
    bool publish() { return bus_->registerService(name_); }

private:
    QString name_;
    QThread thread_;
    std::unique_ptr<QDBusConnection> bus_;
    QStringList paths_;
    std::vector<std::unique_ptr<QObject>> objects_;
};

const QString reason_suffix = " (Nuvra Media Player, Playing media)";

} // namespace

class TestDisplayKeepAwakeDBus : public QObject {
    Q_OBJECT

private slots:
    void init() {
        if (bus_address.isEmpty())
            QSKIP("dbus-daemon is not installed: no private session bus to test against");
    }

    void screen_saver_holds_one_cookie_at_a_time() {
        CallLog log;
        FakeService service("org.freedesktop.ScreenSaver");
        QVERIFY(
            service.add("/org/freedesktop/ScreenSaver", std::make_unique<FakeScreenSaver>(&log)));
        QVERIFY(service.publish());

        {
            // The inner block ends the manager's life while the log and the service still exist,
            // so the call made by its destructor can be checked.
            SystemPowerManager manager;
            manager.allow_sleep(); // nothing held: nothing sent
            QVERIFY(log.calls().isEmpty());

            manager.prevent_sleep();
            manager.prevent_sleep(); // the window asks again at every play
            manager.prevent_sleep();
            // Three requests in a row send one Inhibit, because the manager already holds a cookie
            // after the first.
            QCOMPARE(log.calls(), QStringList{"Inhibit 42" + reason_suffix});

            manager.allow_sleep();
            manager.allow_sleep();
            QCOMPARE(log.calls(), QStringList({"Inhibit 42" + reason_suffix, "UnInhibit 42"}));

            manager.prevent_sleep(); // a new play after a pause takes a new cookie
            QCOMPARE(log.calls().size(), 3);
            QCOMPARE(log.calls().last(), "Inhibit 43" + reason_suffix);
        } // gone while holding one: it is given back
        QCOMPARE(log.calls().last(), QString("UnInhibit 43"));
        QCOMPARE(log.calls().size(), 4);
    }

    void falls_back_to_the_portal_without_a_screen_saver() {
        CallLog log;
        // Only the portal name is owned on the bus here, so a call to the screen saver finds no
        // one.
        FakeService service("org.freedesktop.portal.Desktop");
        QVERIFY(service.add("/org/freedesktop/portal/desktop", std::make_unique<FakePortal>(&log)));
        QVERIFY(service.add("/org/freedesktop/portal/desktop/request/1_1/t",
                            std::make_unique<FakeRequest>(&log)));
        QVERIFY(service.publish());

        SystemPowerManager manager;
        manager.prevent_sleep();
        manager.prevent_sleep();
        QCOMPARE(log.calls(), QStringList{"Inhibit window='' flags=8 reason=Playing media"});
        manager.allow_sleep();
        QCOMPARE(log.calls(),
                 QStringList({"Inhibit window='' flags=8 reason=Playing media", "Close"}));
        manager.allow_sleep();
        QCOMPARE(log.calls().size(), 2);
    }

    // No fake service is running, so both attempts fail, yet the message is printed once for the
    // manager.
    void missing_services_are_reported_once() {
        nuvra::test::StdoutCapture output;
        SystemPowerManager manager;
        manager.prevent_sleep();
        manager.allow_sleep();
        manager.prevent_sleep();
        manager.allow_sleep();
        QCOMPARE(
            output.lines(),
            QStringList{"Could not keep the display awake: no screen saver or portal service"});
    }
};

int main(int argc, char **argv) {
    nuvra::test::home();
    // Lives outside the block below, so the bus is still running while the QApplication is
    // destroyed.
    nuvra::test::PrivateSessionBus bus;
    bus_address = bus.address();
    int result = 0;
    {
        QApplication app(argc, argv);
        TestDisplayKeepAwakeDBus tc;
        QTEST_SET_MAIN_SOURCE_PATH
        result = QTest::qExec(&tc, argc, argv);
    }
    return result;
}

#include "tst_display_keep_awake_dbus.moc"
