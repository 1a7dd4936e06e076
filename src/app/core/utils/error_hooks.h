#pragma once
// The two process-wide hooks that turn every error nobody caught into a report:
// - a UI error: an exception that escapes an event handler, caught by the application's `notify`;
// - an unhandled error: an exception that escapes a fire-and-forget coroutine (`lanciaTask`).
// Both hand a report to one recorder (`setRecorder`); until the error log is wired in, the
// recorder writes to the application log.

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

class ProviderScope;
class QObject;
class QEvent;

// A category of error report, stored as its text form.
enum class TipoErrore { network, database, parse, ui, sync, unhandled };
QString tipoErroreTesto(TipoErrore tipo);

// What the hooks record: message, stack text, category, the area where the error was caught
// (`modulo`) and the screen element to blame (`widget`).
struct ErrorReport {
    QString message;
    QString stack;
    TipoErrore tipo = TipoErrore::unhandled;
    std::optional<QString> modulo;
    std::optional<QString> widget;
};

// A UI error report, as the event dispatch hands it to the hook.
struct UiErrorReport {
    QString exceptionType;
    QString exceptionText;          // the text form of the exception
    std::optional<QString> stack;   // stack trace text, when one is known
    QString library;                // the area where it was caught, e.g. "widgets"
    std::optional<QString> context; // what was being done
    // The diagnostic entries, present only for errors that the dispatch itself describes.
    std::optional<QStringList> diagnostics;
    // Further diagnostic entries, produced on demand.
    std::function<QStringList()> collector;
};

class ErrorHooks {
public:
    // One per scope: `scope.get<ErrorHooks>()`.
    explicit ErrorHooks(ProviderScope& scope);
    ~ErrorHooks();

    // Makes these the process-wide hooks (the start-up does it once; tests may install their own).
    void install();
    static ErrorHooks* installed();

    // Where the reports go. The default writes them to the application log.
    using Recorder = std::function<void(const ErrorReport&)>;
    void setRecorder(Recorder recorder);

    // The UI hook: prints the report, serialises it, finds the widget to blame and records it.
    void uiError(const UiErrorReport& report);
    // The unhandled hook: records the error and writes it to the application log; always true.
    bool unhandledError(std::exception_ptr error, const QString& stack = QString());

    // The report of an exception thrown while `receiver` handled `event`.
    static UiErrorReport reportForEvent(std::exception_ptr error, const QObject* receiver,
                                        const QEvent* event);

    // The text form of a UI error report; never empty.
    static QString _serializzaDettagliKestro(const UiErrorReport& report);
    // The name of the screen element to blame, found in a serialised report; none when absent.
    static std::optional<QString> _estraiWidgetColpevole(const QString& text);

    // The two sentences with which a report names the widget to blame.
    static QString fraseWidgetColpevole() { return QStringLiteral("The relevant error-causing widget was"); }
    static QString fraseWidgetInCostruzione() { return QStringLiteral("The widget being handled was"); }

private:
    void record(const ErrorReport& report);

    ProviderScope& m_scope;
    Recorder m_recorder;
};
