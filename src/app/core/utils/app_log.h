#pragma once
// The process-wide text log "referto.log": one line per entry with a time stamp and a tag naming
// the area that wrote it. A diagnostic aid only: nothing reads it back to decide, and no failure
// of the log ever reaches a caller. Reached as `scope.get<AppLog>()`.

#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <limits>
#include <memory>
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
    // Queued lines reach the file together, at most this long after the first of them (each
    // write opens, appends to and closes the file; a queue drain logs a line per request).
    static constexpr int kFlushMs = 100;

    // Creates the folder and the file, rotates an oversized log, writes the start header and the
    // lines held so far. Never fails; does nothing once initialised.
    void init();
    bool isInitialised() const { return m_initialised; }

    // Takes the time now and hands the line to the log's writer thread, which formats it and
    // writes it: lines reach the file in call order, whatever thread logs them. Callable from any
    // thread; cheap for the caller.
    void log(const QString& message, const QString& tag);
    // As `log`, with the time taken now and the message built later by `message` on the writer
    // thread (work the caller's thread should not pay for, such as masking an address). `message`
    // must own what it uses (copies of values, no pointer to an object that may go first) and must
    // not call the log.
    void logLater(const QString& tag, std::function<QString()> message);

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

    // Returns once every line logged before the call is in the file (tests, the tail, the end
    // of the process). Callable from any thread but the writer's.
    void flush();

    // The type name and text of an exception, as the log writes them.
    static QString typeName(const std::exception& error);
    static std::pair<QString, QString> describe(std::exception_ptr error);

    // The local time of an instant as "yyyy-MM-dd HH:mm:ss.zzz", as
    // QDateTime::fromMSecsSinceEpoch(ms).toString() writes it, without asking the time zone for
    // every line: the offset from UTC is asked once per quarter of an hour (zones change on
    // quarter hours; a quarter with a change in it, and years outside 1000..9999, take Qt's way).
    // One per thread: it keeps its last answer.
    class Stamp {
    public:
        // Appends the 23 characters (more for Qt's odd years) to `out`.
        void append(qint64 msSinceEpoch, QByteArray& out);
        QString text(qint64 msSinceEpoch);

    private:
        qint64 m_slot = std::numeric_limits<qint64>::min();
        qint64 m_offsetMs = 0;
        bool m_mixed = false;
    };

private:
    struct Writer;

    void _ruotaSeNecessario();
    QString _getCartellaBase() const;

    ProviderScope& m_scope;
    QString m_folder;
    QString m_file;
    bool m_initialised = false;
    std::unique_ptr<Writer> m_writer;
};
