#pragma once
// Fakes of the connectivity monitor and of the host-name resolver, for tests of the connectivity
// holder and of everything that watches it (the synchroniser, the top bar).
//
//   auto monitor = std::make_shared<FakeConnectivityMonitor>();
//   auto resolver = std::make_shared<FakeHostResolver>();
//   resolver->online = false;
//   scope.provide(new ConnectivityProvider(scope, monitor, resolver));

#include "platform/connectivity_monitor.h"
#include "platform/host_resolver.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>

class FakeConnectivityMonitor : public ConnectivityMonitor {
public:
    QStringList kinds{QStringLiteral("ethernet")};
    bool available = true; // false: the monitor cannot be asked
    int checks = 0;

    std::optional<QStringList> check() override
    {
        ++checks;
        if (!available)
            return std::nullopt;
        return kinds;
    }
    // The system reports an adapter change.
    void report(const QStringList& newKinds)
    {
        kinds = newKinds;
        emit changed(newKinds);
    }
};

class FakeHostResolver : public HostResolver {
public:
    bool online = true;         // every name resolves
    QSet<QString> resolvable;   // names that resolve even when not `online`
    QSet<QString> hanging;      // names whose look-up never answers
    QStringList lookups;        // every name asked, in order

    void lookup(const QString& host, QObject* context, std::function<void(bool)> done) override
    {
        lookups << host;
        if (hanging.contains(host))
            return;
        const bool found = online || resolvable.contains(host);
        // Answer from the event loop, as the system's resolver does.
        QTimer::singleShot(0, context, [done = std::move(done), found] { done(found); });
    }
};
