// The keep-display-awake bookkeeping, with a recording stand-in for the platform call.

#include "test_support.h"

#include "media/system_power_manager.h"

namespace {

// Checks that the manager passes every prevent_sleep on to its platform backend but releases just
// once, by giving it a backend that appends the name of each call to a list the test owns.
struct RecordingBackend : nuvra::DisplayKeepAwake {
    QStringList *calls;
    explicit RecordingBackend(QStringList *log) : calls(log) {}
    void request() override { calls->append("request"); }
    void release() override { calls->append("release"); }
};

} // namespace

class TestSystemPowerManager : public QObject {
    Q_OBJECT

private slots:
    void requests_every_time_and_releases_once() {
        QStringList calls;
        // The list is declared before the manager, so it outlives the backend that keeps a pointer
        // to it.
        SystemPowerManager manager(std::make_unique<RecordingBackend>(&calls));
        QVERIFY(!manager.preventing_sleep);
        manager.allow_sleep(); // nothing to withdraw yet
        QVERIFY(calls.isEmpty());

        manager.prevent_sleep();
        manager.prevent_sleep();
        QVERIFY(manager.preventing_sleep);
        manager.allow_sleep();
        manager.allow_sleep();
        QVERIFY(!manager.preventing_sleep);
        // The second allow_sleep adds no entry, since the flag is already false by then.
        QCOMPARE(calls, QStringList({"request", "request", "release"}));
    }

    void does_nothing_without_a_platform_backend() {
        SystemPowerManager manager(nullptr);
        manager.prevent_sleep();
        // Without a backend the flag stays false even right after prevent_sleep.
        QVERIFY(!manager.preventing_sleep);
        manager.allow_sleep();
        QVERIFY(!manager.preventing_sleep);
    }
};

NUVRA_TEST_MAIN(TestSystemPowerManager)
#include "tst_system_power_manager.moc"
