#pragma once
// A local copy of each platform's logo, kept as "Logo_<name>.png" in the folder "logos" of the
// user's documents folder: downloaded once from the central server, then shown offline. A file,
// once written, is used for good. Every failure gives none and is not reported.
//
// A platform name becomes part of a file name, so a name that could leave the logos folder or that
// Windows refuses in file names (path separators, "..", a drive prefix, reserved characters) gets
// no file at all.

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class ProviderScope;

class PlatformLogoService : public QObject {
    Q_OBJECT
public:
    explicit PlatformLogoService(ProviderScope& scope);

    // The central server's base address: the one set here, else the setting (Endpoints::centralServer).
    void setCentralServer(const QString& base) { m_centralServer = base; }
    QString centralServer() const;

    // The logo file's path when it exists.
    std::optional<QString> getCachedLogoPath(const QString& nomePiattaforma) const;
    // The logo file's path, downloading it first when missing; none when there is no logo.
    QCoro::Task<std::optional<QString>> downloadAndCacheLogo(QString nomePiattaforma);

    // Whether the name can be part of a logo file name.
    static bool isSafeName(const QString& nomePiattaforma);

private:
    // The logos folder, created when missing; none when it cannot be.
    std::optional<QString> logosDir() const;
    std::optional<QString> logoPath(const QString& nomePiattaforma) const;

    ProviderScope& m_scope;
    QString m_centralServer;
};

// The logo file of the platform in use (`platformLogoProvider`): none for no platform, an empty
// name or the anonymous platform; else the cached file, downloaded when missing. It follows the
// session's platform name and is recomputed only when that name changes.
class PlatformLogoProvider : public QObject {
    Q_OBJECT
public:
    explicit PlatformLogoProvider(ProviderScope& scope);

    std::optional<QString> state() const { return m_path; }
    bool isLoading() const { return m_loading; }
    void setPlatformName(const std::optional<QString>& nome);

signals:
    void changed();

private:
    QCoro::Task<void> load(QString nome, int generation);

    ProviderScope& m_scope;
    std::optional<QString> m_name;
    std::optional<QString> m_path;
    bool m_loading = false;
    bool m_started = false;
    int m_generation = 0;
};
