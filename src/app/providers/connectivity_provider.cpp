#include "providers/connectivity_provider.h"

#include "platform/connectivity_monitor.h"
#include "platform/host_resolver.h"
#include "providers/provider_scope.h"

#include <QPointer>
#include <QUrl>

#include <coroutine>
#include <utility>


const QString ConnectivityProvider::kDefaultPublicHost = QStringLiteral("www.google.com");

namespace {

const ProviderScope::Serve<ConnectivitySource, ConnectivityProvider> serveConnectivity;

} // namespace

// The first answer of several look-ups: true at the first success, false once all have failed.
// The coroutine that awaits it resumes from the event loop once the race is decided, or at once,
// with no answer, when the provider goes (abandon): a look-up still pending then must not keep its
// coroutine suspended for ever.
class ConnectivityProvider::LookupRace : public QObject {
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
            QMetaObject::invokeMethod(this, [this] { resume(); }, Qt::QueuedConnection);
        }
    }
    void abandon()
    {
        m_abandoned = true;
        resume();
    }

    // The answer, or none when the race was abandoned.
    struct Awaiter {
        LookupRace& race;
        bool await_ready() const noexcept { return race.decided || race.m_abandoned; }
        void await_suspend(std::coroutine_handle<> waiting) noexcept { race.m_waiting = waiting; }
        std::optional<bool> await_resume() const noexcept
        {
            return race.m_abandoned ? std::nullopt : std::optional<bool>(race.result);
        }
    };
    Awaiter operator co_await() { return Awaiter{*this}; }

private:
    void resume()
    {
        if (const std::coroutine_handle<> waiting = std::exchange(m_waiting, {}))
            waiting.resume();
    }

    int m_pending;
    bool m_abandoned = false;
    std::coroutine_handle<> m_waiting;
};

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

ConnectivityProvider::~ConnectivityProvider()
{
    // A chain waiting for a look-up ends here instead of staying suspended for ever.
    if (m_race)
        m_race->abandon();
}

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
                // No answer: the provider is being destroyed.
                const std::optional<bool> internet = co_await testInternet();
                if (!internet || !self)
                    co_return;
                kinds = *internet ? QStringList{QStringLiteral("ethernet")} : QStringList{QStringLiteral("none")};
            }
        }
        const std::optional<bool> internet = co_await testInternet();
        if (!internet || !self)
            co_return;
        const NetworkState next = mapKinds(*kinds, *internet);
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

QCoro::Task<std::optional<bool>> ConnectivityProvider::testInternet()
{
    const QStringList names = namesToResolve();
    // The race and its time limits live as long as this wait; a look-up that answers later finds
    // it gone and is ignored.
    const auto race = std::make_unique<LookupRace>(static_cast<int>(names.size()));
    const QPointer<LookupRace> weak(race.get());
    const int timeoutMs = m_scope.clock().ms(kLookupTimeoutMs);
    // The kind QTimer::singleShot would choose for this interval.
    const Qt::TimerType timerType = timeoutMs >= 2000 ? Qt::CoarseTimer : Qt::PreciseTimer;
    for (const QString& name : names) {
        // Each look-up ends once: by its answer or by its time limit, whichever comes first.
        auto ended = std::make_shared<bool>(false);
        auto end = [weak, ended](bool success) {
            if (*ended || !weak)
                return;
            *ended = true;
            weak->oneEnded(success);
        };
        auto* limit = new QTimer(race.get());
        limit->setSingleShot(true);
        limit->setTimerType(timerType);
        connect(limit, &QTimer::timeout, race.get(), [end] { end(false); });
        limit->start(timeoutMs);
        m_resolver->lookup(name, this, end);
    }
    m_race = race.get();
    const std::optional<bool> internet = co_await *race;
    m_race = nullptr;
    co_return internet;
}

void ConnectivityProvider::scheduleCheck()
{
    const bool online = m_state && m_state->hasInternet;
    m_recheck.start(m_scope.clock().ms(online ? kOnlineRecheckMs : kOfflineRecheckMs));
}

