/*
 * Connects to the scope's NetLog when constructed and gathers each logged line, tag first, for a
 * test to read singly or joined.
 */
#pragma once
// Collects the lines the network layer logs, as "tag|message".

#include "core/network/net_log.h"
#include "providers/provider_scope.h"

#include <QObject>
#include <QStringList>

struct LogCapture {
    explicit LogCapture(ProviderScope& scope)
    {
        // The lambda holds `this`, so a capture must stay at its address while the log can still
        // emit.
        QObject::connect(&scope.get<NetLog>(), &NetLog::logged, &scope.get<NetLog>(),
                         [this](const QString& message, const QString& tag) { lines << tag + QStringLiteral("|") + message; });
    }
    QStringList lines;
    QString joined() const { return lines.join(QLatin1Char('\n')); }
};
