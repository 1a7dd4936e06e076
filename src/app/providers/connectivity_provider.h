#pragma once
// The application-wide view of the network: the kind of connection and whether the internet
// actually answers (a host name can be resolved). It combines the system's adapter report with its
// own look-ups, so a Wi-Fi without internet is told apart from a working one and a missing adapter
// report does not hide a working network.
//
// A state is published at start and at every adapter change the monitor reports (even an equal
// one); the periodic re-checks (every 60 s while online, 10 s while offline) publish only a change.

#include "core/sources.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <deque>
#include <memory>
#include <optional>

class ConnectivityMonitor;
class HostResolver;
class ProviderScope;

enum class NetworkType { none, wifi, wifiNoInternet, mobile, ethernet, vpn, other };

struct NetworkState {
    NetworkType type = NetworkType::none;
    bool hasInternet = false;
    bool operator==(const NetworkState&) const = default;
};

class ConnectivityProvider : public ConnectivitySource {
    Q_OBJECT
public:
    static constexpr qint64 kOnlineRecheckMs = 60000;
    static constexpr qint64 kOfflineRecheckMs = 10000;
    static constexpr qint64 kLookupTimeoutMs = 5000;
    // The well-known public host of the internet test when no setting names another one.
    static const QString kDefaultPublicHost;

    // Without a monitor or resolver the system's are used.
    explicit ConnectivityProvider(ProviderScope& scope, std::shared_ptr<ConnectivityMonitor> monitor = {},
                                  std::shared_ptr<HostResolver> resolver = {});
    ~ConnectivityProvider() override;

    // The last published state; none until the first evaluation has published.
    std::optional<NetworkState> state() const { return m_state; }
    bool isLoading() const { return !m_state.has_value(); }
    std::optional<bool> hasInternet() const override
    {
        return m_state ? std::optional<bool>(m_state->hasInternet) : std::nullopt;
    }

    // The platform's domain, whose host the internet test also resolves (empty: only the public host).
    void setDominioPiattaforma(const QString& dominio) override { m_dominio = dominio; }
    void setPublicHost(const QString& host) { m_publicHost = host; }

    // The state for a list of connection kinds and the answer of the internet test.
    static NetworkState mapKinds(const QStringList& kinds, bool hasInternet);
    // The names the internet test resolves.
    QStringList namesToResolve() const;

private:
    class LookupRace;
    struct Job {
        std::optional<QStringList> kinds;
        bool soloSeCambiato = false;
    };
    void enqueue(Job job);
    QCoro::Task<void> runChain();
    // Whether a name resolves; none when the provider went away while it waited.
    QCoro::Task<std::optional<bool>> testInternet();
    void scheduleCheck();

    ProviderScope& m_scope;
    std::shared_ptr<ConnectivityMonitor> m_monitor;
    std::shared_ptr<HostResolver> m_resolver;
    std::optional<NetworkState> m_state;
    std::deque<Job> m_queue;
    bool m_running = false;
    QTimer m_recheck;
    LookupRace* m_race = nullptr; // the internet test being awaited, if any
    QString m_dominio;
    QString m_publicHost;
};
