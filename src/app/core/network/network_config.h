#pragma once
// Prepares the process for HTTPS on school, club and office networks: adds four public root
// certificates to the trusted roots (the system's roots stay), works out the proxy from the
// environment, the Windows Internet Settings or WinHTTP, and configures every HTTP client the
// application creates (proxy rule per request, refused untrusted certificates, logged).
// `init` runs once at start; afterwards only the last refused certificate changes.
//
// Reading the system's certificate list takes a noticeable time (over 100 ms on a laptop), so
// `init` reads it on a worker thread while the window comes up; every request awaits `ready`,
// which holds it back until the roots and the proxy are in place.

#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class NetLog;
class ProviderScope;
class QNetworkAccessManager;

class NetworkConfig : public QObject {
    Q_OBJECT
public:
    // Nominal limits every client keeps: to establish a connection, and for the answers of the
    // system tools that hold the proxy settings.
    static constexpr std::chrono::milliseconds kConnectTimeout{15000};
    static constexpr std::chrono::milliseconds kToolTimeout{5000};

    explicit NetworkConfig(ProviderScope& scope);
    ~NetworkConfig() override;

    // Roots, proxy detection, diagnostics in the log. Never fails.
    QCoro::Task<void> init();
    // Completes at once unless `init` is running, else when it has finished.
    QCoro::Task<void> ready();
    bool isReady() const { return m_ready; }
    // `init` has started and not yet finished.
    bool isInitialising() const { return m_running; }

    // "PROXY host:port; DIRECT" when a proxy is known and the URL's host does not bypass it,
    // otherwise "DIRECT".
    QString findProxy(const QUrl& url) const;
    QString getDiagnostica() const;

    // A new HTTP client with the process's settings; the caller owns it.
    QNetworkAccessManager* createHttpClient(QObject* parent = nullptr);

    std::optional<QString> proxy() const;
    QString proxyOrigin() const;
    QStringList bypass() const;
    std::optional<QString> lastCertificateError() const;

    // Records, logs and describes a server certificate that no trusted root vouches for.
    void rejectCertificate(const QSslCertificate& certificate, const QString& host, int port);

    // The pieces of the detection, exposed for the tests of their rules.
    // A proxy setting reduced to "host:port"; none when empty or without a port. Logs the
    // credentials warning through `log` when the setting holds a user name.
    static std::optional<QString> normalizzaProxy(const QString& setting, NetLog* log);
    static QStringList splitBypass(const QString& setting);
    static bool isBypass(const QString& host, const QStringList& bypass);
    // The value of `name` in the output of "reg query ... /v name", or none.
    static std::optional<QString> parseRegQuery(const QByteArray& output, const QString& name);
    // "host:port" from the output of "netsh winhttp show proxy", or none.
    static std::optional<QString> parseWinHttp(const QByteArray& output);
    static QString describeCertificate(const QSslCertificate& certificate, const QString& host, int port);

    // The four extra roots shipped with the application, in their order.
    static QStringList rootAssets();

    struct State;

private:
    QCoro::Task<void> detectProxy();
    QCoro::Task<std::optional<QString>> regQuery(const QString& name);
    // The system's roots and the application's four, read off the UI thread.
    static QList<QSslCertificate> loadRoots();
    static void applyRoots(const QList<QSslCertificate>& roots);

    ProviderScope& m_scope;
    std::shared_ptr<State> m_state;
    bool m_running = false;
    bool m_ready = false;

signals:
    // `init` has finished.
    void initialised();
};
