/*
 * Tightens the mode bits of a folder or file and tests whether either can be written, with one
 * implementation for POSIX systems and another for Windows. The two tightening calls share
 * restringi, which checks the path's kind and owner before it changes anything. The write tests
 * answer with std::nullopt on success and an error text on refusal, so a filled optional means
 * failure.
 */
#include "core/database/permessi_archivio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace PermessiArchivio {

#ifndef Q_OS_WIN
namespace {

QString octal(mode_t mode)
{
    // The mask drops the file type bits and the width of 3 keeps leading zeros: 0100644 becomes
    // "0644", 0100007 becomes "0007".
    return QStringLiteral("0%1").arg(mode & 0777, 3, 8, QLatin1Char('0'));
}

Esito restringi(const QString& path, bool cartella)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // A path that is missing or can't be examined yields an empty Esito, which fallito() reports
    // as no failure.
    if (::lstat(native.constData(), &st) != 0)
        return {};
    // Only what is ours and of the expected kind: a link could point anywhere.
    if (st.st_uid != ::getuid() || (cartella ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)))
        return {};
    // Only the group's and the others' bits go: the owner's stay as they are, so a file that its
    // owner made read-only stays read-only.
    if ((st.st_mode & 077) == 0)
        return {};
    Esito e;
    e.prima = octal(st.st_mode);
    // 0644 becomes 0600 and 0755 becomes 0700; a file at 0444 ends at 0400.
    if (::chmod(native.constData(), st.st_mode & 0700) != 0) {
        e.errore = QString::fromLocal8Bit(std::strerror(errno));
        return e;
    }
    e.ristretto = true;
    return e;
}

} // namespace

Esito restringiCartella(const QString& path)
{
    return restringi(path, true);
}

Esito restringiFile(const QString& path)
{
    return restringi(path, false);
}

std::optional<QString> cartellaNonScrivibile(const QString& folder)
{
    const QString probe = QDir(folder).filePath(QStringLiteral(".prova-scrittura-")
                                                + QUuid::createUuid().toString(QUuid::Id128).left(12));
    const QByteArray native = QFile::encodeName(probe);
    // O_EXCL refuses a name already taken, so the unlink below removes only a file made here.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    // One byte really written: a full disk refuses it even where creating an empty file works.
    const bool scritto = ::write(fd, "x", 1) == 1 && ::fsync(fd) == 0;
    // Saved at once, since close and unlink may overwrite errno before the text is built.
    const int erroreScrittura = errno;
    ::close(fd);
    ::unlink(native.constData());
    if (!scritto)
        return QString::fromLocal8Bit(std::strerror(erroreScrittura));
    return std::nullopt;
}

std::optional<QString> fileNonScrivibile(const QString& path)
{
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return std::nullopt;
}

#else

Esito restringiCartella(const QString&)
{
    return {};
}

Esito restringiFile(const QString&)
{
    return {};
}

std::optional<QString> cartellaNonScrivibile(const QString& folder)
{
    QFile probe(QDir(folder).filePath(QStringLiteral(".prova-scrittura-")
                                      + QUuid::createUuid().toString(QUuid::Id128).left(12)));
    if (!probe.open(QIODevice::NewOnly | QIODevice::WriteOnly))
        return probe.errorString();
    const bool scritto = probe.write("x", 1) == 1 && probe.flush();
    // Taken before close and remove, which can reset the file object's error.
    const QString errore = probe.errorString();
    probe.close();
    probe.remove();
    if (!scritto)
        return errore;
    return std::nullopt;
}

std::optional<QString> fileNonScrivibile(const QString& path)
{
    if (!QFileInfo(path).isWritable())
        return QStringLiteral("file in sola lettura");
    return std::nullopt;
}

#endif

} // namespace PermessiArchivio
