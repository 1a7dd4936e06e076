#pragma once
// The session: the platform in use and the portal account logged in on it (`authProvider`).
// `scope.get<AuthNotifier>()`; its `changed()` fires on every publication, and the router starts
// again from "/" on each.

#include "models/account.h"
#include "models/piattaforma.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

class ProviderScope;

// The immutable login state. The initial value has no platform, no account, no error and is not
// loading.
struct AuthState {
    std::optional<Piattaforma> piattaforma;
    std::optional<Account> account;
    bool isLoading = false;
    std::optional<QString> errorMessage;

    // A platform is in use and it is the anonymous one (no domain). False without a platform.
    bool isAnonimo() const { return piattaforma.has_value() && piattaforma->isAnonimo(); }
    // May use the application: a valid account (`valido` 1), or else the anonymous platform.
    bool puoUsareApp() const
    {
        if (account && account->valido == 1)
            return true;
        return isAnonimo();
    }

    bool operator==(const AuthState&) const = default;
};

class AuthNotifier : public QObject {
    Q_OBJECT
public:
    explicit AuthNotifier(ProviderScope& scope);

    const AuthState& state() const { return m_state; }

    // At start, while the splash shows: opens the application database, publishes the platform
    // in use (if any) at once, then opens its database and publishes its saved account. Failures
    // are published as "Errore caricamento piattaforma: ..."; nothing is thrown.
    QCoro::Task<> loadSavedPlatform();

    // Replaces the state and tells the watchers (always, even with an equal value).
    void publish(AuthState state);

signals:
    void changed();

private:
    void _loadSavedAccount();

    ProviderScope& m_scope;
    AuthState m_state;
};
