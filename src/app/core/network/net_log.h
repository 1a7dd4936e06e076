#pragma once
// The network layer's door to the application log (`AppLog`): every line the HTTP client and the
// network configuration write goes through here. Observers (diagnostics, tests) can follow the
// lines through `logged`.

#include <QObject>
#include <QString>

#include <functional>

class ProviderScope;

class NetLog : public QObject {
    Q_OBJECT
public:
    explicit NetLog(ProviderScope& scope);

    void log(const QString& message, const QString& tag);
    // A line whose message is built later, off the caller's thread (see `AppLog::logLater`); with
    // an observer of `logged` it is built now, once, for both.
    void logLater(const QString& tag, std::function<QString()> message);
    // "message | type: text" as one line, with the tag (default "ERR").
    void logError(const QString& message, const QString& type, const QString& text,
                  const QString& tag = QStringLiteral("ERR"));
    // Path of the application log's file, empty when it has none.
    QString filePath() const;

signals:
    void logged(const QString& message, const QString& tag);

private:
    ProviderScope& m_scope;
};
