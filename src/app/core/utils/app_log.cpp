#include "core/utils/app_log.h"

#include "platform/platform.h"
#include "providers/provider_scope.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <cxxabi.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

QString demangle(const char* name)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                               std::free);
    return QString::fromUtf8(status == 0 && out ? out.get() : name);
}

QString osName()
{
    const QString product = QSysInfo::productType();
    return product == QLatin1String("windows") ? product : QSysInfo::kernelType();
}

} // namespace

AppLog::AppLog(ProviderScope& scope)
    : m_scope(scope)
{
}

AppLog::~AppLog()
{
    flush();
}

QString AppLog::_getCartellaBase() const
{
    const auto& folders = m_scope.platform().folders;
    const QString appData = folders ? folders->roamingAppData() : QString();
    if (!appData.isEmpty())
        return QDir(appData).filePath(QStringLiteral("Orvento"));
    return folders ? folders->applicationSupport() : QString();
}

void AppLog::init()
{
    if (m_initialised)
        return;
    const QString base = _getCartellaBase();
    if (base.isEmpty())
        return;
    const QString folder = QDir(base).filePath(QStringLiteral("logs"));
    if (!QDir().mkpath(folder))
        return;
    const QString file = QDir(folder).filePath(QStringLiteral("referto.log"));
    if (!QFileInfo::exists(file)) {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
    }
    m_folder = folder;
    m_file = file;
    m_initialised = true;

    _ruotaSeNecessario();

    const QStringList early = m_early;
    m_early.clear();
    const auto& info = m_scope.platform().systemInfo;
    const QString osVersion = info ? info->systemVersion() : QString();
    _accoda(QStringLiteral("\n===== AVVIO APP ") + m_scope.clock().now().toString(Qt::ISODateWithMs)
            + QStringLiteral(" (") + osName() + QLatin1Char(' ') + osVersion
            + QStringLiteral(") ====="));
    for (const QString& line : early)
        _accoda(line);
}

void AppLog::_ruotaSeNecessario()
{
    const QFileInfo info(m_file);
    if (!info.exists() || info.size() <= kMaxBytes)
        return;
    const QString backup = m_file + QStringLiteral(".1");
    if (QFileInfo::exists(backup) && !QFile::remove(backup))
        return;
    if (!QFile::rename(m_file, backup))
        return;
    QFile fresh(m_file);
    if (!fresh.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Keep writing to the old file under its new name rather than lose the log.
        m_file = backup;
    }
}

QString AppLog::_timestamp() const
{
    // "yyyy-MM-dd HH:mm:ss.zzz", written by hand: a format string is parsed again on every call,
    // and every request of a queue drain logs a line.
    const QDateTime now = m_scope.clock().now();
    const QDate d = now.date();
    const QTime t = now.time();
    const int year = d.year();
    if (year < 0 || year > 9999) {
        char text[48];
        const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", year, d.month(),
                                    d.day(), t.hour(), t.minute(), t.second(), t.msec());
        return QString::fromLatin1(text, n);
    }
    // Digits put in place (a formatted print costs more than the rest of the line).
    QString text(QStringLiteral("0000-00-00 00:00:00.000"));
    QChar* out = text.data();
    const auto put = [out](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            out[at + i] = QChar(u'0' + value % 10);
    };
    put(0, year, 4);
    put(5, d.month(), 2);
    put(8, d.day(), 2);
    put(11, t.hour(), 2);
    put(14, t.minute(), 2);
    put(17, t.second(), 2);
    put(20, t.msec(), 3);
    return text;
}

void AppLog::log(const QString& message, const QString& tag)
{
    QString line = _timestamp();
    line.reserve(line.size() + tag.size() + message.size() + 3);
    line += QLatin1StringView(" [");
    line += tag;
    line += QLatin1StringView("] ");
    line += message;
    if (QThread::currentThread() != thread()) {
        // A worker thread (the scoreboard server): the line joins the chain on the log's thread.
        QMetaObject::invokeMethod(this, [this, line] { appendFormatted(line); }, Qt::QueuedConnection);
        return;
    }
    appendFormatted(line);
}

void AppLog::appendFormatted(const QString& line)
{
    if (m_initialised) {
        _accoda(line);
        return;
    }
    if (m_early.size() < kMaxEarlyLines)
        m_early.append(line);
}

void AppLog::_accoda(const QString& line)
{
    if (m_file.isEmpty())
        return;
    m_pending.append(line);
    scheduleFlush();
}

void AppLog::scheduleFlush()
{
    if (m_flushScheduled)
        return;
    m_flushScheduled = true;
    QTimer::singleShot(kFlushMs, this, [this] { flush(); });
}

void AppLog::flush()
{
    m_flushScheduled = false;
    if (m_pending.isEmpty() || m_file.isEmpty())
        return;
    const QStringList lines = std::exchange(m_pending, {});
    QFile f(m_file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return; // these lines are lost; later writes try again
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += '\n';
    }
    f.write(bytes);
    f.flush();
}

void AppLog::logError(const QString& message, const QString& errorType, const QString& errorText,
                      const QString& stack, const QString& tag)
{
    log(message + QStringLiteral(" | ") + errorType + QStringLiteral(": ") + errorText, tag);
    if (!stack.isNull()) {
        const QStringList lines = stack.split(QLatin1Char('\n'));
        log(lines.mid(0, kStackLines).join(QLatin1Char('\n')), tag);
    }
}

void AppLog::logError(const QString& message, const std::exception& error, const QString& stack,
                      const QString& tag)
{
    logError(message, typeName(error), QString::fromUtf8(error.what()), stack, tag);
}

void AppLog::logError(const QString& message, std::exception_ptr error, const QString& stack,
                      const QString& tag)
{
    const auto [type, text] = describe(error);
    logError(message, type, text, stack, tag);
}

QString AppLog::typeName(const std::exception& error)
{
    return demangle(typeid(error).name());
}

std::pair<QString, QString> AppLog::describe(std::exception_ptr error)
{
    if (!error)
        return {QStringLiteral("Null"), QStringLiteral("null")};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return {typeName(e), QString::fromUtf8(e.what())};
    } catch (const QString& s) {
        return {QStringLiteral("QString"), s};
    } catch (const char* s) {
        return {QStringLiteral("const char*"), QString::fromUtf8(s)};
    } catch (...) {
        const std::type_info* t = abi::__cxa_current_exception_type();
        return {t ? demangle(t->name()) : QStringLiteral("unknown"), QString()};
    }
}

QString AppLog::getTail()
{
    flush();
    if (m_file.isEmpty())
        return QStringLiteral("Log non disponibile.");
    QFile f(m_file);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("Impossibile leggere il log: ") + f.errorString();
    constexpr qsizetype kTail = 3000;
    // The log is never rotated while the application runs: read only its end. 4 bytes per
    // character at most, so the last 12,000 bytes always hold the last 3,000 characters.
    constexpr qint64 kTailBytes = 4 * kTail;
    QByteArray bytes;
    bool cut = false;
    if (f.size() > kTailBytes) {
        if (!f.seek(f.size() - kTailBytes))
            return QStringLiteral("Impossibile leggere il log: ") + f.errorString();
        bytes = f.read(kTailBytes);
        // Start at a character boundary.
        qsizetype start = 0;
        while (start < bytes.size() && (static_cast<unsigned char>(bytes[start]) & 0xC0) == 0x80)
            ++start;
        bytes.remove(0, start);
        cut = true;
    } else {
        bytes = f.readAll();
    }
    const QString text = QString::fromUtf8(bytes);
    if (cut || text.size() > kTail)
        return QStringLiteral("...\n") + text.right(kTail);
    return text;
}

bool AppLog::openFolder()
{
    if (m_folder.isEmpty())
        return false;
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(m_folder)))
        return true;
    log(QStringLiteral("Apertura cartella log fallita: ") + m_folder, QStringLiteral("LOG"));
    return false;
}

std::optional<QString> AppLog::folderPath() const
{
    if (m_folder.isEmpty())
        return std::nullopt;
    return m_folder;
}

std::optional<QString> AppLog::filePath() const
{
    if (m_file.isEmpty())
        return std::nullopt;
    return m_file;
}
