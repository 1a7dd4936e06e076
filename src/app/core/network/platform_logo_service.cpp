/*
 * Resolves a platform name to a local image path, fetching the image over HTTP when the disk has
 * none, and publishes the result for the platform in use. PlatformLogoService turns the name into
 * a checked path and uses the file system itself as the cache. PlatformLogoProvider listens to the
 * session, asks the service for the cached path first and awaits a download otherwise. Its
 * generation counter ties an answer to the name that asked for it, so a late answer cannot replace
 * a newer one.
 */
#include "core/network/platform_logo_service.h"

#include "core/network/endpoints.h"
#include "core/network/network_config.h"
#include "platform/platform.h"
#include "core/network/server_centrale.h"
#include "core/provider_scope.h"
#include "core/sources.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace {

const QString kAnonymous = QStringLiteral("Utilizzo Anonimo");

} // namespace

PlatformLogoService::PlatformLogoService(ProviderScope& scope)
    : m_scope(scope)
{
}

QString PlatformLogoService::centralServer() const
{
    if (!m_centralServer.isEmpty())
        return m_centralServer;
    // Read afresh on each call, so a changed address applies from the next download.
    return Endpoints::centralServer(ServerCentrale::memorizzato(m_scope), m_scope.get<SettingsSource>().vars());
}

bool PlatformLogoService::isSafeName(const QString& nome)
{
    if (nome.isEmpty() || nome.contains(QLatin1String("..")))
        return false;
    // Path separators, a drive prefix and the other characters Windows refuses in file names.
    static const QRegularExpression forbidden(QStringLiteral("[<>:\"/\\\\|?*\\x00-\\x1F]"));
    return !forbidden.match(nome).hasMatch();
}

std::optional<QString> PlatformLogoService::logosDir() const
{
    // A mere cache lookup comes through here too, so it also creates the folder; mkpath succeeds
    // when the folder already exists.
    if (!m_scope.platform().folders)
        return std::nullopt;
    const QString documents = m_scope.platform().folders->documents();
    if (documents.isEmpty())
        return std::nullopt;
    const QString dir = QDir(documents).filePath(QStringLiteral("logos"));
    if (!QDir().mkpath(dir))
        return std::nullopt;
    return dir;
}

std::optional<QString> PlatformLogoService::logoPath(const QString& nome) const
{
    if (!isSafeName(nome))
        return std::nullopt;
    const auto dir = logosDir();
    if (!dir)
        return std::nullopt;
    const QString path = QDir(*dir).filePath(QStringLiteral("Logo_") + nome + QStringLiteral(".png"));
    // Belt and braces: the file must sit directly in the logos folder.
    if (QFileInfo(path).absolutePath() != QFileInfo(*dir).absoluteFilePath())
        return std::nullopt;
    return path;
}

std::optional<QString> PlatformLogoService::getCachedLogoPath(const QString& nome) const
{
    const auto path = logoPath(nome);
    if (!path || !QFileInfo::exists(*path))
        return std::nullopt;
    return path;
}

// The name is taken by value because the coroutine outlives the caller's expression while it waits
// for the reply.
QCoro::Task<std::optional<QString>> PlatformLogoService::downloadAndCacheLogo(QString nome)
{
    const auto path = logoPath(nome);
    if (!path)
        co_return std::nullopt;
    if (QFileInfo::exists(*path))
        co_return path;

    // The manager is the reply's parent, so the reply is freed with it on every return below and
    // must not be used after that.
    std::unique_ptr<QNetworkAccessManager> client(m_scope.get<NetworkConfig>().createHttpClient());
    QNetworkReply* reply = client->get(QNetworkRequest(QUrl(Endpoints::logo(centralServer(), nome))));
    co_await reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200 || !reply->isOpen())
        co_return std::nullopt;
    const QByteArray body = reply->readAll();
    if (body.isEmpty())
        co_return std::nullopt;
    // QSaveFile writes to a temporary file and renames it on commit. A short write or failed
    // commit therefore leaves nothing under the final name, where a partial file would pass for a
    // cached logo from then on.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit())
        co_return std::nullopt;
    co_return path;
}

PlatformLogoProvider::PlatformLogoProvider(ProviderScope& scope)
    : m_scope(scope)
{
    // Only the name of the platform in use matters; other session changes leave the logo alone.
    auto& auth = scope.get<SessionSource>();
    auto follow = [this, &auth] { setPlatformName(auth.nomePiattaforma()); };
    connect(&auth, &SessionSource::changed, this, follow);
    follow();
}

void PlatformLogoProvider::setPlatformName(const std::optional<QString>& nome)
{
    // m_name starts as none, so without m_started a first call with none would return here and
    // never emit.
    if (m_started && nome == m_name)
        return;
    m_started = true;
    m_name = nome;
    // Raised before the branch so that a change to no platform also outdates a running download: a
    // load started as 1 finds 2 and drops its result.
    const int generation = ++m_generation;
    if (!nome || nome->isEmpty() || *nome == kAnonymous) {
        m_loading = false;
        m_path.reset();
        emit changed();
        return;
    }
    // The previous path stays in state() until load replaces it.
    m_loading = true;
    emit changed();
    load(*nome, generation);
}

QCoro::Task<void> PlatformLogoProvider::load(QString nome, int generation)
{
    QPointer<PlatformLogoProvider> self(this);
    auto& service = m_scope.get<PlatformLogoService>();
    std::optional<QString> path = service.getCachedLogoPath(nome);
    if (!path)
        path = co_await service.downloadAndCacheLogo(nome);
    // The provider may have been destroyed during the wait, so self is tested before any member is
    // read.
    if (!self || generation != m_generation)
        co_return;
    m_path = path;
    m_loading = false;
    emit changed();
}
