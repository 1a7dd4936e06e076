/*
 * Keeps the host's handlers in a table by channel, guarded by one mutex, and calls them with C
 * strings and a fixed reply buffer.
 */
#include "platform/native_plugins.h"

#include <QHash>
#include <QMutex>

namespace {

struct Registered {
    OrventoPluginHandler handler = nullptr;
    void* userData = nullptr;
};

// Process-wide by nature: the host registers its plug-ins once for the life of the process.
QHash<QString, Registered>& registry()
{
    static QHash<QString, Registered> r;
    return r;
}
QMutex& registryMutex()
{
    static QMutex m;
    return m;
}

} // namespace

namespace NativePlugins {

void registerHandler(const QString& channel, OrventoPluginHandler handler, void* userData)
{
    QMutexLocker lock(&registryMutex());
    // Registering a channel again replaces its earlier handler.
    registry().insert(channel, {handler, userData});
}

bool has(const QString& channel)
{
    QMutexLocker lock(&registryMutex());
    return registry().contains(channel);
}

std::optional<QByteArray> call(const QString& channel, const QString& method,
                               const QByteArray& arguments)
{
    Registered r;
    {
        // The entry is copied so that the lock is released before the handler runs; a handler that
        // uses this registry would otherwise deadlock.
        QMutexLocker lock(&registryMutex());
        r = registry().value(channel);
    }
    if (!r.handler)
        return std::nullopt;
    QByteArray reply(64 * 1024, '\0');
    const QByteArray m = method.toUtf8();
    const QByteArray a = arguments + '\0';
    // Zero means success; any other code drops the reply.
    if (r.handler(m.constData(), a.constData(), reply.data(), int(reply.size()), r.userData) != 0)
        return std::nullopt;
    // Cuts the zero-filled buffer at the first NUL, leaving only the answer.
    reply.truncate(int(qstrlen(reply.constData())));
    return reply;
}

} // namespace NativePlugins
