#include "providers/auth_provider.h"

#include "core/database/database_helper.h"
#include "providers/provider_scope.h"

#include <QSqlError>
#include <QSqlQuery>

AuthNotifier::AuthNotifier(ProviderScope& scope)
    : m_scope(scope)
{
}

void AuthNotifier::publish(AuthState state)
{
    m_state = std::move(state);
    emit changed();
}

QCoro::Task<> AuthNotifier::loadSavedPlatform()
{
    AuthState loading = m_state;
    loading.isLoading = true;
    loading.errorMessage.reset();
    publish(loading);

    auto fail = [this](const QString& error) {
        AuthState s = m_state;
        s.isLoading = false;
        s.errorMessage = QStringLiteral("Errore caricamento piattaforma: ") + error;
        publish(s);
    };

    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    auto app = db.initDatabaseApp();
    if (!app) {
        fail(app.errorMessage());
        co_return;
    }
    QSqlQuery q(*app);
    if (!q.exec(QStringLiteral("SELECT * FROM tblPiattaforma WHERE PiattaformaInUso = 1"))) {
        fail(q.lastError().text());
        co_return;
    }
    if (!q.next()) {
        AuthState s = m_state;
        s.isLoading = false;
        publish(s);
        co_return;
    }
    auto piattaforma = Piattaforma::fromMap(db.rowMap(q));
    q.finish();
    if (!piattaforma) {
        fail(piattaforma.errorMessage());
        co_return;
    }

    // The platform is published before its database is open; the splash covers the moment in
    // which it shows without its account.
    AuthState withPlatform = m_state;
    withPlatform.piattaforma = *piattaforma;
    withPlatform.isLoading = false;
    publish(withPlatform);

    auto platformDb = db.initPlatformDatabase(piattaforma->nome.value_or(QString()));
    if (!platformDb) {
        fail(platformDb.errorMessage());
        co_return;
    }
    _loadSavedAccount();
}

void AuthNotifier::_loadSavedAccount()
{
    // A failure here leaves the session without an account, unreported.
    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    auto conn = db.database();
    if (!conn)
        return;
    QSqlQuery q(*conn);
    if (!q.exec(QStringLiteral("SELECT * FROM tblAccount")) || !q.next())
        return;
    auto account = Account::fromMap(db.rowMap(q));
    if (!account)
        return;
    AuthState s = m_state;
    s.account = *account;
    publish(s);
}
