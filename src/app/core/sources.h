#pragma once
// What core/ follows of the state held above it, each reached as `scope.get<...Source>()`: the
// session, the match on screen, the connection and the platform's settings. The holders of
// providers/ serve them (ProviderScope::Serve), so core/ reads them without knowing those holders.
// Each QObject source emits `changed()` whenever its holder publishes.

#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

// The session: the platform in use and the signed-in user.
class SessionSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The platform's domain (with scheme); none without a platform.
    virtual std::optional<QString> dominioPiattaforma() const = 0;
    // The platform's name; none without a platform, empty when the platform has none.
    virtual std::optional<QString> nomePiattaforma() const = 0;
    // The user's identifier; none without an account.
    virtual std::optional<qint64> utenteId() const = 0;

signals:
    void changed();
};

// The match on screen.
class MatchSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Its identifier; none without a match.
    virtual std::optional<qint64> garaId() const = 0;

signals:
    void changed();
};

// The connection to the internet.
class ConnectivitySource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether the internet answers; none until the first check has ended.
    virtual std::optional<bool> hasInternet() const = 0;
    // The platform's domain, whose host the internet check also resolves (empty: none).
    virtual void setDominioPiattaforma(const QString& dominio) = 0;

signals:
    void changed();
};

// The settings of the platform in use, by key.
class SettingsSource {
public:
    virtual ~SettingsSource() = default;

    // The current settings; empty when there are none.
    virtual QMap<QString, QString> vars() const = 0;
};
