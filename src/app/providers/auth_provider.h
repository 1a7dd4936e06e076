#pragma once
// The session: the platform in use and the portal account logged in on it (`authProvider`).
// `scope.get<AuthNotifier>()`; its `changed()` fires on every publication.
//
// Every operation publishes its outcome (and its failure, in Italian) in `AuthState`; nothing is
// thrown to the caller. A platform switch closes the open platform database first, resets every
// platform-bound holder, opens the new database and only then publishes the new session.

#include "core/network/api_client.h"
#include "core/sources.h"
#include "providers/piattaforme_provider.h"
#include "models/account.h"
#include "models/piattaforma.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

class ProviderScope;

struct AuthChange;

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

    // Given values replace their fields, absent ones keep them; `clearAccount` and `clearError`
    // empty theirs. The platform cannot be cleared here: an empty session is a fresh AuthState.
    AuthState copyWith(const AuthChange& change) const;

    bool operator==(const AuthState&) const = default;
};

struct AuthChange {
    std::optional<Piattaforma> piattaforma;
    std::optional<Account> account;
    std::optional<bool> isLoading;
    std::optional<QString> errorMessage;
    bool clearAccount = false;
    bool clearError = false;
};

class AuthNotifier : public SessionSource {
    Q_OBJECT
public:
    explicit AuthNotifier(ProviderScope& scope);

    // Nominal time limit of the login request.
    static constexpr int kLoginTimeoutMs = 30000;
    // The login's error when the password cannot be protected for this user on this computer.
    static inline const QString kPasswordNonProtetta = QStringLiteral(
        "Impossibile proteggere la password su questo computer: la chiave segreta dell'utente non è "
        "utilizzabile (il file secret.key nella cartella dei dati deve essere leggibile solo dal "
        "proprietario). L'accesso non è stato salvato.");

    const AuthState& state() const { return m_state; }

    std::optional<QString> dominioPiattaforma() const override;
    std::optional<QString> nomePiattaforma() const override;
    std::optional<qint64> utenteId() const override;

    // At start, while the splash shows: opens the application database, publishes the platform
    // in use (if any) at once, then opens its database and publishes its saved account.
    QCoro::Task<> loadSavedPlatform();

    // Makes `piattaforma` the platform in use: stores it, switches the platform database, resets
    // the platform-bound holders and publishes it with its valid saved account (if any).
    QCoro::Task<> selectPlatform(PiattaformaRemota piattaforma);

    // Leaves the platform (the stored choice stays for the next start): the session becomes empty
    // and the router shows the platform choice.
    QCoro::Task<> changePlatform();

    // Logs in on the platform's portal with the user name and the password as typed; the account
    // is stored whatever the portal says of it, with the password enciphered and protected.
    QCoro::Task<> login(QString username, QString password);

    // Forgets the stored account (the login dialog comes back); the platform stays.
    QCoro::Task<> logout();

    // Replaces the state and tells the watchers (always, even with an equal value).
    void publish(AuthState state);

    // The login's refusal in a build without the password-cipher key.
    static QString testoChiaveMancante();

private:
    struct LoginRequest {
        QUrl url;
        ApiPostOptions options;
    };
    // Refuses at once (said in errorMessage) when no platform is chosen or when this build has no
    // password-cipher key: the portal could not read the password it would be sent.
    std::optional<LoginRequest> beginLogin();
    static FormFields loginForm(const QString& username, const QString& password);
    void finishLogin(const ApiResult& result, const QString& username, const QString& password);
    void failLogin(const NetError& error);
    void _loadSavedAccount();
    // A damaged application database (it holds only the platform choice) is moved aside under a
    // new name, never deleted, and a new one is started; gives the notice for the user, or none
    // when the failure is not damage or the file could not be moved.
    std::optional<QString> _mettiDaParteDatabaseApp(const QString& errore);
    // The Italian text (naming the file) for a platform database that cannot be opened; logged.
    QString _testoDatabasePiattaforma(const QString& nome, const QString& errore);
    // The first stored account, or none (also on any failure).
    std::optional<Account> readAccount();
    // Puts the session back on a usable footing after a platform switch failed.
    void recoverFromFailedSwitch(const AuthState& before, bool storedChoiceReplaced, const QString& error);

    ProviderScope& m_scope;
    AuthState m_state;
    bool m_chiaveMancanteRegistrata = false;
};
