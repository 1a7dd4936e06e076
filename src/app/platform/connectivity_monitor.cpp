/*
 * Reports the active connection kinds, asking the host's plug-in when one is registered and
 * otherwise deriving them from the network interfaces. A reachability notice from Qt runs the same
 * check again and emits changed with its result.
 */
#include "platform/connectivity_monitor.h"

#include "platform/native_plugins.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkInterface>
#include <QNetworkInformation>

namespace {

// Each kind appears once, in the order its first interface is met: two Ethernet cards and one
// Wi-Fi adapter give "ethernet" and "wifi".
QStringList kindsFromInterfaces()
{
    QStringList kinds;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& i : interfaces) {
        // An interface counts only when it is up, running, not loopback and has an address.
        const auto flags = i.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack) || i.addressEntries().isEmpty())
            continue;
        QString kind;
        switch (i.type()) {
        case QNetworkInterface::Wifi:
        case QNetworkInterface::Ieee80216:
            kind = QStringLiteral("wifi");
            break;
        case QNetworkInterface::Ethernet:
            kind = QStringLiteral("ethernet");
            break;
        case QNetworkInterface::Ppp:
        case QNetworkInterface::Virtual:
            kind = QStringLiteral("vpn");
            break;
        default:
            kind = QStringLiteral("other");
            break;
        }
        if (!kinds.contains(kind))
            kinds << kind;
    }
    // Keeps the list from being empty, so no connection is stated explicitly.
    if (kinds.isEmpty())
        kinds << QStringLiteral("none");
    return kinds;
}

class SystemConnectivityMonitor : public ConnectivityMonitor {
public:
    SystemConnectivityMonitor()
    {
        // Change notices where the system offers them; without them the periodic re-checks of the
        // connectivity holder still find every change.
        if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
            // instance() is usable only after a backend has loaded. Passing this as context ends
            // the connection with the monitor. A check without an answer emits nothing.
            connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this, [this] {
                if (const auto kinds = check())
                    emit changed(*kinds);
            });
        }
    }

    std::optional<QStringList> check() override
    {
        const QString channel = QStringLiteral(ORVENTO_PLUGIN_CONNECTIVITY);
        if (!NativePlugins::has(channel))
            return kindsFromInterfaces();
        // Once a plug-in is registered, a failed call or a reply that is not an array gives none,
        // with no fallback to the interfaces.
        const auto answer = NativePlugins::call(channel, QStringLiteral("check"));
        if (!answer)
            return std::nullopt;
        const QJsonDocument doc = QJsonDocument::fromJson(*answer);
        if (!doc.isArray())
            return std::nullopt;
        QStringList kinds;
        // Entries that are not text are skipped; an empty array gives an empty list, not "none".
        for (const QJsonValue& v : doc.array())
            if (v.isString())
                kinds << v.toString();
        return kinds;
    }
};

} // namespace

std::shared_ptr<ConnectivityMonitor> createConnectivityMonitor()
{
    return std::make_shared<SystemConnectivityMonitor>();
}
