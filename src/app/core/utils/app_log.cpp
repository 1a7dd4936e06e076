#include "core/utils/app_log.h"

#include "core/database/permessi_archivio.h"
#include "core/utils/cifre.h"
#include "platform/platform.h"
#include "core/provider_scope.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QSysInfo>
#include <QUrl>

#include <cxxabi.h>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <typeinfo>
#include <vector>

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

constexpr qint64 kSlotMs = 15 * 60 * 1000;
constexpr qint64 kDayMs = 24 * 60 * 60 * 1000;
// Well beyond the years 1000..9999 either way, and far from overflowing the arithmetic below.
constexpr qint64 kFastLimitMs = Q_INT64_C(400000000000000);

qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Days since 1970-01-01 to the proleptic Gregorian date (the calendar QDate uses for these years).
void civilFromDays(qint64 days, int& year, int& month, int& day)
{
    days += 719468; // from 0000-03-01
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shifted = (5 * dayOfYear + 2) / 153; // March = 0
    day = int(dayOfYear - (153 * shifted + 2) / 5 + 1);
    month = int(shifted < 10 ? shifted + 3 : shifted - 9);
    year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

} // namespace

void AppLog::Stamp::append(qint64 ms, QByteArray& out)
{
    if (ms > -kFastLimitMs && ms < kFastLimitMs) {
        const qint64 slot = floorDiv(ms, kSlotMs);
        if (slot != m_slot) {
            const qint64 start = slot * kSlotMs;
            const int first = QDateTime::fromMSecsSinceEpoch(start).offsetFromUtc();
            const int last = QDateTime::fromMSecsSinceEpoch(start + kSlotMs - 1).offsetFromUtc();
            m_slot = slot;
            m_offsetMs = qint64(first) * 1000;
            m_mixed = first != last;
        }
        if (!m_mixed) {
            const qint64 local = ms + m_offsetMs;
            const qint64 days = floorDiv(local, kDayMs);
            int year = 0;
            int month = 0;
            int day = 0;
            civilFromDays(days, year, month, day);
            if (year >= 1000 && year <= 9999) {
                qint64 inDay = local - days * kDayMs;
                const int millis = int(inDay % 1000);
                inDay /= 1000;
                char text[] = "0000-00-00 00:00:00.000";
                char* p = text;
                scriviCifre(p, year, 4);
                ++p;
                scriviCifre(p, month, 2);
                ++p;
                scriviCifre(p, day, 2);
                ++p;
                scriviCifre(p, int(inDay / 3600), 2);
                ++p;
                scriviCifre(p, int(inDay / 60 % 60), 2);
                ++p;
                scriviCifre(p, int(inDay % 60), 2);
                ++p;
                scriviCifre(p, millis, 3);
                out.append(text, sizeof text - 1);
                return;
            }
        }
    }
    // Odd years, and a quarter of an hour in which the offset changes.
    out += QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
}

QString AppLog::Stamp::text(qint64 ms)
{
    QByteArray out;
    append(ms, out);
    return QString::fromUtf8(out);
}

// The one thread that writes the file. Callers hand it entries under `mutex`; it takes them all
// at once, formats them in call order and appends them with one open of the file. Its own state
// (`file`, `early`, `stamp`) is touched by it alone.
struct AppLog::Writer {
    struct Entry {
        qint64 ms = 0;
        QString tag;
        QString message;
        std::function<QString()> build; // set: builds the message here
        QString openFile; // set: the file is ready; `message` is the start header
    };

    Writer()
        : thread([this] { run(); })
    {
    }

    ~Writer()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_one();
        thread.join(); // the writer first writes what is left
    }

    void push(Entry&& entry)
    {
        bool first = false;
        {
            std::lock_guard lock(mutex);
            first = queue.empty();
            queue.push_back(std::move(entry));
            ++queued;
        }
        // A writer gathering a batch is not woken for each line.
        if (first)
            wake.notify_one();
    }

    void flush()
    {
        if (std::this_thread::get_id() == thread.get_id())
            return; // a message built on the writer cannot wait for the writer
        std::unique_lock lock(mutex);
        const quint64 target = queued;
        if (done >= target)
            return;
        flushWanted = true;
        wake.notify_one();
        written.wait(lock, [&] { return done >= target; });
    }

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return !queue.empty() || stopping || flushWanted; });
            if (queue.empty() && stopping)
                return;
            // Let the lines of the next moments join this write, unless someone waits for it.
            if (!stopping && !flushWanted)
                wake.wait_for(lock, std::chrono::milliseconds(kFlushMs), [&] { return stopping || flushWanted; });
            std::vector<Entry> batch;
            batch.swap(queue);
            const quint64 last = queued;
            flushWanted = false;
            lock.unlock();
            write(batch);
            batch.clear(); // the messages' work is released outside the lock
            lock.lock();
            done = last;
            written.notify_all();
        }
    }

    void write(std::vector<Entry>& batch)
    {
        QByteArray bytes;
        for (Entry& e : batch) {
            if (!e.openFile.isEmpty()) {
                file = e.openFile;
                bytes += e.message.toUtf8();
                bytes += '\n';
                for (const QByteArray& line : early)
                    bytes += line;
                early.clear();
                continue;
            }
            const bool held = file.isEmpty();
            if (held && early.size() >= size_t(kMaxEarlyLines))
                continue;
            QString text;
            if (e.build) {
                try {
                    text = e.build();
                } catch (...) {
                    continue; // a line that cannot be built is left out
                }
            } else {
                text = std::move(e.message);
            }
            QByteArray& out = held ? early.emplace_back() : bytes;
            stamp.append(e.ms, out);
            out += " [";
            out += e.tag.toUtf8();
            out += "] ";
            out += text.toUtf8();
            out += '\n';
        }
        if (bytes.isEmpty() || file.isEmpty())
            return;
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            return; // these lines are lost; later writes try again
        f.write(bytes);
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable written;
    std::vector<Entry> queue;
    quint64 queued = 0; // entries handed over so far
    quint64 done = 0; // entries written (or dropped) so far
    bool flushWanted = false;
    bool stopping = false;

    QString file;
    std::vector<QByteArray> early;
    Stamp stamp;

    std::thread thread; // last: it starts once the rest exists
};

AppLog::AppLog(ProviderScope& scope)
    : m_scope(scope)
    , m_writer(std::make_unique<Writer>())
{
}

AppLog::~AppLog()
{
    m_writer.reset();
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
    // The log names referees, their registration numbers and the user: private to the user like
    // the databases (also a folder or a file left looser by an earlier version).
    (void)PermessiArchivio::restringiCartella(folder);
    for (const QString& f : {file, file + QStringLiteral(".1")})
        if (QFileInfo::exists(f))
            (void)PermessiArchivio::restringiFile(f);
    m_folder = folder;
    m_file = file;
    m_initialised = true;

    _ruotaSeNecessario();

    // The writer starts the file with the header, then the lines held so far.
    const auto& info = m_scope.platform().systemInfo;
    const QString osVersion = info ? info->systemVersion() : QString();
    Writer::Entry open;
    open.openFile = m_file;
    open.message = QStringLiteral("\n===== AVVIO APP ") + m_scope.clock().now().toString(Qt::ISODateWithMs)
                   + QStringLiteral(" (") + osName() + QLatin1Char(' ') + osVersion + QStringLiteral(") =====");
    m_writer->push(std::move(open));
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
        return;
    }
    (void)PermessiArchivio::restringiFile(m_file);
}

void AppLog::log(const QString& message, const QString& tag)
{
    Writer::Entry e;
    e.ms = m_scope.clock().nowMs();
    e.tag = tag;
    e.message = message;
    m_writer->push(std::move(e));
}

void AppLog::logLater(const QString& tag, std::function<QString()> message)
{
    Writer::Entry e;
    e.ms = m_scope.clock().nowMs();
    e.tag = tag;
    e.build = std::move(message);
    m_writer->push(std::move(e));
}

void AppLog::flush()
{
    m_writer->flush();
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
