#pragma once
// The process-wide text log "referto.log": one line per entry with a time stamp and a tag naming
// the area that wrote it. A diagnostic aid only: nothing reads it back to decide, and no failure
// of the log ever reaches a caller. Reached as `scope.get<AppLog>()`.

#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

class ProviderScope;

class AppLog : public QObject {
    Q_OBJECT
public:
    explicit AppLog(ProviderScope& scope);
    ~AppLog() override;

    // Lines held before `init`, at most this many; later ones are dropped.
    static constexpr int kMaxEarlyLines = 200;
    // A log larger than this at start becomes the backup "referto.log.1".
    static constexpr qint64 kMaxBytes = 1048576;
    // Lines of a stack trace kept by `logError`.
    static constexpr int kStackLines = 12;
    // Queued lines reach the file together, at most this long after the first of them: each write
    // opens, appends to and closes the file on the UI thread, and a queue drain logs a line per
    // request.
    static constexpr int kFlushMs = 100;

    // Creates the folder and the file, rotates an oversized log, writes the start header and the
    // lines held so far. Never fails; does nothing once initialised.
    void init();
    bool isInitialised() const { return m_initialised; }

    // Formats one line now; the file work happens later, in call order. Callable from any thread
    // (lines from other threads join the chain on the log's own thread).
    void log(const QString& message, const QString& tag);

    // "message | Type: text", then the first 12 lines of `stack` as a second entry.
    void logError(const QString& message, const QString& errorType, const QString& errorText,
                  const QString& stack = QString(), const QString& tag = QStringLiteral("ERR"));
    void logError(const QString& message, const std::exception& error,
                  const QString& stack = QString(), const QString& tag = QStringLiteral("ERR"));
    // For a `catch (...)` site: the current exception, whatever its type.
    void logError(const QString& message, std::exception_ptr error,
                  const QString& stack = QString(), const QString& tag = QStringLiteral("ERR"));

    // The end of the log (at most 3,000 characters), after every write queued so far.
    QString getTail();
    // Opens the log folder in the file manager; false when unknown or it could not be opened.
    bool openFolder();

    std::optional<QString> folderPath() const;
    std::optional<QString> filePath() const;

    // Writes every queued line now (tests, and the end of the process).
    void flush();

    // The type name and text of an exception, as the log writes them.
    static QString typeName(const std::exception& error);
    static std::pair<QString, QString> describe(std::exception_ptr error);

private:
    QString _timestamp() const;
    void _accoda(const QString& line);
    void _ruotaSeNecessario();
    QString _getCartellaBase() const;
    void scheduleFlush();
    void appendFormatted(const QString& line);

    ProviderScope& m_scope;
    QString m_folder;
    QString m_file;
    bool m_initialised = false;
    QStringList m_early;
    QStringList m_pending;
    bool m_flushScheduled = false;
};
