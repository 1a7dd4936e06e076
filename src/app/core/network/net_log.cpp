#include "core/network/net_log.h"

#include "providers/provider_scope.h"

#include <QDebug>

NetLog::NetLog(ProviderScope& scope)
    : m_scope(scope)
{
}

void NetLog::log(const QString& message, const QString& tag)
{
    qInfo().noquote() << QStringLiteral("[%1] %2").arg(tag, message);
    emit logged(message, tag);
}

void NetLog::logError(const QString& message, const QString& type, const QString& text,
                      const QString& tag)
{
    log(message + QStringLiteral(" | ") + type + QStringLiteral(": ") + text, tag);
}

QString NetLog::filePath() const
{
    return {};
}
