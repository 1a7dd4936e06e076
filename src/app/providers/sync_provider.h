#pragma once
// The synchroniser's four publications, republished as state holders for the screens:
//  - SyncStatusProvider: the service-wide status (top bar icon);
//  - SyncPendingCountProvider: the current match's pending items (top bar badge);
//  - SyncBlockMessageProvider: the server's block text (shell alert "Gara bloccata");
//  - SyncVersioneMessageProvider: the server's version text (shell alert "Aggiornare l'app").
// Each holds no value until the synchroniser first publishes after the holder was created, and
// emits changed() on every publication, repeats included.

#include "core/network/sync_service.h"

#include <QObject>
#include <QString>

#include <optional>

class ProviderScope;

class SyncStatusProvider : public QObject {
    Q_OBJECT
public:
    explicit SyncStatusProvider(ProviderScope& scope);
    std::optional<SyncStatus> state() const { return m_state; }
signals:
    void changed();

private:
    std::optional<SyncStatus> m_state;
};

class SyncPendingCountProvider : public QObject {
    Q_OBJECT
public:
    explicit SyncPendingCountProvider(ProviderScope& scope);
    std::optional<int> state() const { return m_state; }
signals:
    void changed();

private:
    std::optional<int> m_state;
};

class SyncBlockMessageProvider : public QObject {
    Q_OBJECT
public:
    explicit SyncBlockMessageProvider(ProviderScope& scope);
    std::optional<QString> state() const { return m_state; }
signals:
    void changed();

private:
    std::optional<QString> m_state;
};

class SyncVersioneMessageProvider : public QObject {
    Q_OBJECT
public:
    explicit SyncVersioneMessageProvider(ProviderScope& scope);
    std::optional<QString> state() const { return m_state; }
signals:
    void changed();

private:
    std::optional<QString> m_state;
};
