/*
 * Hands each line to AppLog and then repeats it through `logged`. The one exception is a deferred
 * line without an observer, which goes to AppLog unbuilt and emits nothing.
 */
#include "core/network/net_log.h"

#include "core/utils/app_log.h"
#include "core/provider_scope.h"

#include <QMetaMethod>

NetLog::NetLog(ProviderScope& scope)
    : m_scope(scope)
{
}

void NetLog::log(const QString& message, const QString& tag)
{
    m_scope.get<AppLog>().log(message, tag);
    emit logged(message, tag);
}

void NetLog::logLater(const QString& tag, std::function<QString()> message)
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&NetLog::logged);
    if (isSignalConnected(signal)) {
        log(message(), tag);
        return;
    }
    m_scope.get<AppLog>().logLater(tag, std::move(message));
}

void NetLog::logError(const QString& message, const QString& type, const QString& text,
                      const QString& tag)
{
    m_scope.get<AppLog>().logError(message, type, text, QString(), tag);
    // AppLog gets the parts separately; observers get them joined, as in "Rilevamento proxy
    // fallito | Error: timeout".
    emit logged(message + QStringLiteral(" | ") + type + QStringLiteral(": ") + text, tag);
}

QString NetLog::filePath() const
{
    return m_scope.get<AppLog>().filePath().value_or(QString());
}
