// Keeps the display awake on Linux desktops through the session bus: the screen saver's own
// interface where a desktop provides it, else the desktop portal's idle inhibition.

#include "platform/display_keep_awake.h"

#include "platform/app_environment.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QVariantMap>

namespace nuvra {

namespace {

// Used both as the service name and as the interface name in the calls below.
const QString screen_saver_service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screen_saver_path = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString portal_service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portal_path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portal_inhibit_interface = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString portal_request_interface = QStringLiteral("org.freedesktop.portal.Request");
const QString application_name = QStringLiteral("Nuvra Media Player");
const QString inhibit_reason = QStringLiteral("Playing media");
// The portal's flag for "the session must not become idle" (which blanks the screen).
constexpr uint portal_idle_flag = 8;
// A desktop service that does not answer must not freeze the window for long.
constexpr int call_timeout_ms = 3000;

// The state is held_: it tells which service granted the inhibition, and so whether cookie_ or
// request_handle_ is the one to give back. Both request() and release() block on the bus, so each
// can hold up the calling thread until the service answers or the timeout passes.
class DBusDisplayKeepAwake : public DisplayKeepAwake {
public:
    // Destroying the object while an inhibition is held withdraws it; with nothing held this does
    // nothing.
    ~DBusDisplayKeepAwake() override { release(); }

    // Holds one inhibition at most: a request while one is held changes nothing.
    void request() override {
        if (held_ != Held::nothing)
            return;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            report_once(QStringLiteral("no session bus"));
            return;
        }
        // Without a bus interface, or when a query fails (its value is then false), the service
        // counts as absent and control falls through to the next choice, ending at the report.
        QDBusConnectionInterface *names = bus.interface();
        if (names && names->isServiceRegistered(screen_saver_service).value()) {
            QDBusMessage call =
                QDBusMessage::createMethodCall(screen_saver_service, screen_saver_path,
                                               screen_saver_service, QStringLiteral("Inhibit"));
            call << application_name << inhibit_reason;
            const QDBusReply<uint> reply = bus.call(call, QDBus::Block, call_timeout_ms);
            // A screen saver service that refuses ends the attempt; the portal is tried only when
            // that service is not registered. Since held_ is still nothing, a later request()
            // starts again from the beginning.
            if (!reply.isValid()) {
                report_once(reply.error().message());
                return;
            }
            // The cookie identifies this inhibition to the service, and UnInhibit has to be given
            // the same number.
            cookie_ = reply.value();
            held_ = Held::screen_saver;
            return;
        }
        if (names && names->isServiceRegistered(portal_service).value()) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                portal_service, portal_path, portal_inhibit_interface, QStringLiteral("Inhibit"));
            // QtDBus derives the call's signature from the argument types, here string, unsigned
            // integer and string-to-variant map. The flag must therefore stay a uint: an int would
            // give a signature the portal does not accept.
            call << QString() << portal_idle_flag
                 << QVariantMap{{QStringLiteral("reason"), inhibit_reason}};
            const QDBusReply<QDBusObjectPath> reply = bus.call(call, QDBus::Block, call_timeout_ms);
            if (!reply.isValid()) {
                report_once(reply.error().message());
                return;
            }
            // The portal answers with the path of a request object that stands for the inhibition;
            // closing that object ends it.
            request_handle_ = reply.value().path();
            held_ = Held::portal;
            return;
        }
        report_once(QStringLiteral("no screen saver or portal service"));
    }

    void release() override {
        if (held_ == Held::nothing)
            return;
        QDBusConnection bus = QDBusConnection::sessionBus();
        QDBusMessage call;
        // The message takes its copy of the cookie or the handle here, before both are cleared
        // below.
        if (held_ == Held::screen_saver) {
            call =
                QDBusMessage::createMethodCall(screen_saver_service, screen_saver_path,
                                               screen_saver_service, QStringLiteral("UnInhibit"));
            call << cookie_;
        } else {
            call = QDBusMessage::createMethodCall(
                portal_service, request_handle_, portal_request_interface, QStringLiteral("Close"));
        }
        // The state is reset whether or not the service can be reached, so a failed release is not
        // repeated and the next request() asks for a new inhibition.
        held_ = Held::nothing;
        cookie_ = 0;
        request_handle_.clear();
        if (bus.isConnected())
            bus.call(call, QDBus::Block, call_timeout_ms);
    }

private:
    enum class Held { nothing, screen_saver, portal };

    // Prints the first failure in this object's life and drops later ones, even for another
    // reason, so that repeated requests do not fill the output.
    void report_once(const QString &reason) {
        if (reported_)
            return;
        reported_ = true;
        print_line(QStringLiteral("Could not keep the display awake: ") + reason);
    }

    Held held_ = Held::nothing;
    // Meaningful only while held_ is screen_saver; zero is not a marker for "no cookie".
    uint cookie_ = 0;
    QString request_handle_;
    bool reported_ = false;
};

} // namespace

// Never null here, even without a session bus: that shows only when request() is called.
std::unique_ptr<DisplayKeepAwake> create_display_keep_awake() {
    return std::make_unique<DBusDisplayKeepAwake>();
}

} // namespace nuvra
