/*
 * Turns exceptions into error reports and hands them to a replaceable recorder, or to the
 * application log while none is set. For an exception thrown during event delivery, reportForEvent
 * describes the receiver and its ancestors; uiError flattens such a description to text and
 * searches that same text for the widget to blame. Other exceptions enter through unhandledError.
 * Both entries end in record and swallow whatever is thrown on the way, so reporting an error does
 * not raise another.
 */
#include "core/utils/error_hooks.h"

#include "core/utils/app_log.h"
#include "core/provider_scope.h"

#include <QDebug>
#include <QEvent>
#include <QMetaEnum>
#include <QObject>
#include <QRegularExpression>

namespace {

// Not owned. install() overwrites it, and the destructor clears it only while it still points to
// the dying object, so a later installation survives an earlier one's end.
ErrorHooks* g_installed = nullptr;

// An object's name in a creator chain: its class, and "-[objectName]" when it has one.
QString elementName(const QObject* o)
{
    // The chain parser in _estraiWidgetColpevole accepts only letters, digits and underscores in a
    // class name, so app::Card must become app_Card.
    QString name = QString::fromLatin1(o->metaObject()->className()).replace(QLatin1String("::"), QLatin1String("_"));
    const QString objectName = o->objectName();
    // A name holding "]" would close the bracket early and make the parser reject the element, so
    // it is left out.
    if (!objectName.isEmpty() && !objectName.contains(QLatin1Char(']')))
        name += QStringLiteral("-[") + objectName + QLatin1Char(']');
    return name;
}

// Classes of the toolkit itself ("QPushButton") are never the ones to blame when one of ours is
// among the ancestors.
bool isToolkitClass(const QObject* o)
{
    const char* n = o->metaObject()->className();
    // The capital after the Q matters: QLabel counts as toolkit, Quadro does not.
    return n[0] == 'Q' && n[1] >= 'A' && n[1] <= 'Z';
}

QString libraryForEvent(const QEvent* event)
{
    if (!event)
        return QStringLiteral("widgets");
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
        return QStringLiteral("gestures");
    case QEvent::Paint:
    case QEvent::Resize:
    case QEvent::LayoutRequest:
    case QEvent::Show:
        return QStringLiteral("rendering");
    default:
        return QStringLiteral("widgets");
    }
}

} // namespace

QString tipoErroreTesto(TipoErrore tipo)
{
    // With no default case the compiler can warn about a new enumerator; the return below covers
    // values outside the enumeration.
    switch (tipo) {
    case TipoErrore::network: return QStringLiteral("NETWORK");
    case TipoErrore::database: return QStringLiteral("DB");
    case TipoErrore::parse: return QStringLiteral("PARSE");
    case TipoErrore::ui: return QStringLiteral("UI");
    case TipoErrore::sync: return QStringLiteral("SYNC");
    case TipoErrore::unhandled: return QStringLiteral("UNHANDLED");
    }
    return QStringLiteral("UNHANDLED");
}

ErrorHooks::ErrorHooks(ProviderScope& scope)
    : m_scope(scope)
{
}

ErrorHooks::~ErrorHooks()
{
    if (g_installed == this)
        g_installed = nullptr;
}

void ErrorHooks::install()
{
    g_installed = this;
}

ErrorHooks* ErrorHooks::installed()
{
    return g_installed;
}

// Replaces any previous recorder; an empty one sends reports back to the application log.
void ErrorHooks::setRecorder(Recorder recorder)
{
    m_recorder = std::move(recorder);
}

void ErrorHooks::record(const ErrorReport& report)
{
    try {
        // A recorder takes the place of the log line below rather than adding to it.
        if (m_recorder) {
            m_recorder(report);
            return;
        }
        // No error log yet: the application log keeps the report. Unhandled errors are already
        // written there by their hook.
        if (report.tipo == TipoErrore::unhandled)
            return;
        // Builds, for example, "Errore UI in Card (gestures) | text"; an absent widget or module
        // leaves its part out.
        QString what = QStringLiteral("Errore ") + tipoErroreTesto(report.tipo);
        if (report.widget)
            what += QStringLiteral(" in ") + *report.widget;
        if (report.modulo)
            what += QStringLiteral(" (") + *report.modulo + QLatin1Char(')');
        m_scope.get<AppLog>().log(what + QStringLiteral(" | ") + report.message
                                      + (report.stack.isEmpty() ? QString() : QLatin1Char('\n') + report.stack),
                                  QStringLiteral("ERR"));
    } catch (...) {
        // Recording must never throw out of a hook.
    }
}

void ErrorHooks::uiError(const UiErrorReport& report)
{
    try {
        // The flattened text serves twice: it is stored as the report's stack and it is what the
        // widget search reads.
        const QString serialised = _serializzaDettagliKestro(report);
        qWarning().noquote() << "Errore UI:" << report.exceptionType + QStringLiteral(": ")
                                                    + report.exceptionText
                             << '\n' << serialised;
        ErrorReport r;
        r.message = report.exceptionText;
        r.stack = serialised;
        r.tipo = TipoErrore::ui;
        r.modulo = report.library;
        r.widget = _estraiWidgetColpevole(serialised);
        record(r);
    } catch (...) {
    }
}

// Returns true even when describing or recording the error failed.
bool ErrorHooks::unhandledError(std::exception_ptr error, const QString& stack)
{
    try {
        const auto [type, text] = AppLog::describe(error);
        ErrorReport r;
        // An exception that carries no text, such as a thrown int, is recorded under its type
        // name.
        r.message = text.isEmpty() ? type : text;
        r.stack = stack;
        r.tipo = TipoErrore::unhandled;
        record(r);
        // Written even when a recorder took the report; record skips this kind without one, so the
        // log does not get it twice. An empty stack is passed as a null string because logError
        // tests isNull() and would otherwise add a blank second entry.
        m_scope.get<AppLog>().logError(QStringLiteral("Errore non gestito"), type, text,
                                       stack.isEmpty() ? QString() : stack, QStringLiteral("ERR"));
    } catch (...) {
    }
    return true;
}

UiErrorReport ErrorHooks::reportForEvent(std::exception_ptr error, const QObject* receiver,
                                         const QEvent* event)
{
    UiErrorReport report;
    const auto [type, text] = AppLog::describe(error);
    report.exceptionType = type;
    report.exceptionText = text;
    report.library = libraryForEvent(event);
    QString eventName = QStringLiteral("null");
    if (event) {
        const QMetaEnum types = QMetaEnum::fromType<QEvent::Type>();
        const char* key = types.valueToKey(event->type());
        // valueToKey returns null for types outside the enumeration, such as
        // application-registered events; those appear as their number.
        eventName = key ? QString::fromLatin1(key) : QString::number(int(event->type()));
    }
    // Diagnostics and collector stay unset here, and the serialiser skips both.
    if (!receiver) {
        report.context = QStringLiteral("while dispatching the event ") + eventName;
        return report;
    }
    report.context = QStringLiteral("while dispatching the event ") + eventName
        + QStringLiteral(" to ") + elementName(receiver);

    // The nearest ancestor outside the toolkit is blamed, the receiver itself included: for a
    // QPushButton inside a Card, the Card. If every ancestor is a toolkit class, the receiver
    // keeps the blame.
    const QObject* blamed = receiver;
    for (const QObject* o = receiver; o; o = o->parent()) {
        if (!isToolkitClass(o)) {
            blamed = o;
            break;
        }
    }
    QStringList diagnostics;
    // Phrase, colon, line break, then name is the layout the first pattern of
    // _estraiWidgetColpevole expects, so change both together. The blamed widget goes first
    // because that pattern takes the first match.
    diagnostics << fraseWidgetColpevole() + QStringLiteral(":\n  ") + elementName(blamed);
    if (blamed != receiver)
        diagnostics << fraseWidgetInCostruzione() + QStringLiteral(":\n  ") + elementName(receiver);
    report.diagnostics = diagnostics;

    QStringList chain;
    for (const QObject* o = receiver; o; o = o->parent())
        chain << elementName(o);
    const QString creator = QStringLiteral("creator: ") + chain.join(QStringLiteral(" \u2190 "));
    // The chain is built now and captured by value, so the collector can still run after the
    // receiver is destroyed.
    report.collector = [creator] { return QStringList{creator}; };
    return report;
}

QString ErrorHooks::_serializzaDettagliKestro(const UiErrorReport& report)
{
    QString out = QStringLiteral("Context: ") + report.context.value_or(QStringLiteral("null"))
        + QLatin1Char('\n');
    if (report.diagnostics) {
        for (const QString& entry : *report.diagnostics)
            out += entry + QLatin1Char('\n');
    }
    if (report.collector) {
        for (const QString& entry : report.collector())
            out += entry + QLatin1Char('\n');
    }
    if (report.stack) {
        out += QStringLiteral("--- Stack ---\n") + *report.stack + QLatin1Char('\n');
    }
    return out;
}

// Tries four patterns in turn and returns the first hit, so their order is the order of
// preference. The expressions are static and compiled once.
std::optional<QString> ErrorHooks::_estraiWidgetColpevole(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;

    // 1. The widget that the report blames, with its source location when one follows it.
    static const QRegularExpression blame(
        QStringLiteral("(?:%1|%2)[^:]*:[ \\t\\r\\f\\v]*\\n\\s*(\\S+)([^\\n]*)")
            .arg(QRegularExpression::escape(fraseWidgetColpevole()),
                 QRegularExpression::escape(fraseWidgetInCostruzione())),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression location(
        QStringLiteral("(?:file:///|/|\\\\)([^/\\\\:]+\\.cpp):(\\d+)(?::\\d+)?"));
    if (const auto m = blame.match(text); m.hasMatch()) {
        const QString name = m.captured(1).trimmed();
        if (!name.isEmpty()) {
            if (const auto loc = location.match(m.captured(2)); loc.hasMatch())
                return name + QStringLiteral(" @ ") + loc.captured(1) + QLatin1Char(':') + loc.captured(2);
            return name;
        }
    }

    // 2. A location in the application's own sources.
    static const QRegularExpression own(QStringLiteral("src/app/([^\\s):]+):(\\d+)(?::\\d+)?"));
    // Only the file name is kept: "src/app/core/a.cpp:12:3" gives "app:a.cpp:12".
    if (const auto m = own.match(text); m.hasMatch()) {
        const QString path = m.captured(1);
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        return QStringLiteral("app:") + (slash >= 0 ? path.mid(slash + 1) : path) + QLatin1Char(':')
            + m.captured(2);
    }

    // 3. The creator chain: element names separated by arrows, innermost first.
    static const QRegularExpression creator(QStringLiteral("(?:debugCreator|creator):\\s*"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (const auto m = creator.match(text); m.hasMatch()) {
        // A run of "?" separates too, since Qt writes that character for an arrow converted to
        // Latin-1.
        static const QRegularExpression separator(QStringLiteral("\\s*[\u2190\u2192?]+\\s*"));
        // Accepts a bare class name or one with a single suffix: Card, Card#1a2f, Card-[main] or
        // Card<int>.
        static const QRegularExpression element(QStringLiteral(
            "^[A-Za-z_][A-Za-z0-9_]*(?:#[0-9A-Fa-f]+|-\\[[^\\]]*\\]|<[^>]+>)?$"));
        QStringList names;
        const QStringList pieces = text.mid(m.capturedEnd()).split(separator);
        for (const QString& raw : pieces) {
            const QString piece = raw.trimmed();
            if (piece.isEmpty())
                continue;
            // The split ran over all the remaining text, so the first piece that is not an element
            // name ends the chain.
            if (!element.match(piece).hasMatch())
                break;
            names << piece;
        }
        if (!names.isEmpty()) {
            QString joined = names.join(QStringLiteral(" < "));
            // 397 characters plus three dots keep the result at 400.
            if (joined.size() > 400)
                joined = joined.left(397) + QStringLiteral("...");
            return joined;
        }
    }

    // 4. A render object.
    static const QRegularExpression render(QStringLiteral("(Render\\w+)#[0-9a-f]+"));
    // "RenderBox#1a2b" gives "RenderBox"; the hexadecimal part is required but not returned.
    if (const auto m = render.match(text); m.hasMatch())
        return m.captured(1);

    return std::nullopt;
}
