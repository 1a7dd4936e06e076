/*
 * Four small holders each subscribe to one SyncService signal when built, store the latest value
 * and then tell the screens. The scope must be able to supply the service at that moment, and
 * signals sent earlier are not replayed.
 */
#include "providers/sync_provider.h"

#include "providers/provider_scope.h"

SyncStatusProvider::SyncStatusProvider(ProviderScope& scope)
{
    // Passing the holder as context object ends the connection when the holder is destroyed.
    connect(&scope.get<SyncService>(), &SyncService::statusChanged, this, [this](SyncStatus s) {
        m_state = s;
        emit changed();
    });
}

SyncPendingCountProvider::SyncPendingCountProvider(ProviderScope& scope)
{
    connect(&scope.get<SyncService>(), &SyncService::pendingCountChanged, this, [this](int n) {
        m_state = n;
        emit changed();
    });
}

SyncBlockMessageProvider::SyncBlockMessageProvider(ProviderScope& scope)
{
    connect(&scope.get<SyncService>(), &SyncService::blockMessage, this, [this](const QString& m) {
        m_state = m;
        emit changed();
    });
}

SyncVersioneMessageProvider::SyncVersioneMessageProvider(ProviderScope& scope)
{
    connect(&scope.get<SyncService>(), &SyncService::versioneMessage, this, [this](const QString& m) {
        m_state = m;
        emit changed();
    });
}
