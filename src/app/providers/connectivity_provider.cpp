#include "providers/connectivity_provider.h"

#include "platform/connectivity_monitor.h"
#include "platform/host_resolver.h"
#include "providers/provider_scope.h"

#include <QPointer>
#include <QUrl>

#include <qcoro/qcorosignal.h>

const QString ConnectivityProvider::kDefaultPublicHost = QStringLiteral("www.google.com");

namespace {

const ProviderScope::Serve<ConnectivitySource, ConnectivityProvider> serveConnectivity;

// The first answer of several look-ups: true at the first success, false once all have failed.
class LookupRace : public QObject {
    Q_OBJECT
public:
    explicit LookupRace(int pending)
        : m_pending(pending)
    {
    }
    bool decided = false;
    bool result = false;
    void oneEnded(bool success)
    {
        if (decided)
            return;
        if (success || --m_pending <= 0) {
            decided = true;
            result = success;
            emit finished(success);
        }
    }

signals:
    void finished(bool success);

private:
    int m_pending;
};

} // namespace

ConnectivityProvider::ConnectivityProvider(ProviderScope& scope, std::shared_ptr<ConnectivityMonitor> monitor,
                                           std::shared_ptr<HostResolver> resolver)
    : m_scope(scope)
    , m_monitor(monitor ? std::move(monitor) : createConnectivityMonitor())
    , m_resolver(resolver ? std::move(resolver) : createHostResolver())
    , m_publicHost(kDefaultPublicHost)
{
    m_recheck.setSingleShot(true);
    connect(&m_recheck, &QTimer::timeout, this, [this] { enqueue({std::nullopt, true}); });
    enqueue({std::nullopt, false});
    connect(m_monitor.get(), &ConnectivityMonitor::changed, this,
            [this](const QStringList& kinds) { enqueue({kinds, false}); });
}

ConnectivityProvider::~ConnectivityProvider() = default;

NetworkState ConnectivityProvider::mapKinds(const QStringList& kinds, bool hasInternet)
{
    NetworkType type;
    if (kinds.contains(QLatin1String("wifi")))
        type = NetworkType::wifi;
    else if (kinds.contains(QLatin1String("mobile")))
        type = NetworkType::mobile;
    else if (kinds.contains(QLatin1String("ethernet")))
        type = NetworkType::ethernet;
    else if (kinds.contains(QLatin1String("vpn")))
        type = NetworkType::vpn;
    else if (kinds.contains(QLatin1String("none")) || kinds.isEmpty())
        type = NetworkType::none;
    else
        type = NetworkType::other;
    if (type == NetworkType::none && hasInternet)
        type = NetworkType::ethernet;
    else if (type == NetworkType::wifi && !hasInternet)
        type = NetworkType::wifiNoInternet;
    return {type, hasInternet};
}

QStringList ConnectivityProvider::namesToResolve() const
{
    QStringList names{m_publicHost};
    if (!m_dominio.trimmed().isEmpty()) {
        const QString text = m_dominio.contains(QLatin1String("://")) ? m_dominio : QStringLiteral("https://") + m_dominio;
        const QString host = QUrl(text).host();
        if (!host.isEmpty() && !names.contains(host))
            names << host;
    }
    return names;
}

void ConnectivityProvider::enqueue(Job job)
{
    m_queue.push_back(std::move(job));
    if (!m_running)
        runChain();
}

QCoro::Task<void> ConnectivityProvider::runChain()
{
    m_running = true;
    QPointer<ConnectivityProvider> self(this);
    while (!m_queue.empty()) {
        const Job job = m_queue.front();
        m_queue.pop_front();

        std::optional<QStringList> kinds = job.kinds;
        if (!kinds) {
            kinds = m_monitor->check();
            if (!kinds) {
                const bool internet = co_await testInternet();
                if (!self)
                    co_return;
                kinds = internet ? QStringList{QStringLiteral("ethernet")} : QStringList{QStringLiteral("none")};
            }
        }
        const bool internet = co_await testInternet();
        if (!self)
            co_return;
        const NetworkState next = mapKinds(*kinds, internet);
        const bool publish = !m_state || !job.soloSeCambiato || *m_state != next;
        if (publish)
            m_state = next;
        scheduleCheck();
        if (publish) {
            emit changed();
            if (!self)
                co_return;
        }
    }
    m_running = false;
}

QCoro::Task<bool> ConnectivityProvider::testInternet()
{
    const QStringList names = namesToResolve();
    auto race = std::make_shared<LookupRace>(static_cast<int>(names.size()));
    const int timeoutMs = m_scope.clock().ms(kLookupTimeoutMs);
    for (const QString& name : names) {
        // Each look-up ends once: by its answer or by its time limit, whichever comes first.
        auto ended = std::make_shared<bool>(false);
        auto end = [race, ended](bool success) {
            if (*ended)
                return;
            *ended = true;
            race->oneEnded(success);
        };
        QTimer::singleShot(timeoutMs, race.get(), [end] { end(false); });
        m_resolver->lookup(name, this, end);
    }
    if (!race->decided)
        co_await qCoro(race.get(), &LookupRace::finished);
    co_return race->result;
}

void ConnectivityProvider::scheduleCheck()
{
    const bool online = m_state && m_state->hasInternet;
    m_recheck.start(m_scope.clock().ms(online ? kOnlineRecheckMs : kOfflineRecheckMs));
}

#include "connectivity_provider.moc"
