/*
 * Puts together the Linux platform object: a set of small services for system details, user
 * folders and screen control, plus the secret protector and proxy source built by their own
 * factories. The folders object comes before the protector because the protector takes its key's
 * place from it.
 */
#include "platform/platform.h"
#include "platform/secret_protector.h"
#include "platform/proxy_settings.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QSysInfo>

namespace {

class LinuxSystemInfo : public SystemInfo {
public:
    QString systemVersion() const override
    {
        return QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
    }
    QString productName() const override { return QSysInfo::prettyProductName(); }
    QString computerName() const override { return QSysInfo::machineHostName(); }
};

class LinuxUserFolders : public UserFolders {
public:
    QString applicationSupport() const override
    {
        // XDG data home, as the per-user application-support folder of a Linux desktop.
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        // The protector's key file, secret.key, lies in this folder, so another name here would
        // leave values protected earlier without their key.
        return QDir(base).filePath(QStringLiteral("orvento"));
    }
    QString roamingAppData() const override
    {
        // Gives an empty string when the variable is not set, as is usual on Linux.
        return QProcessEnvironment::systemEnvironment().value(QStringLiteral("APPDATA"));
    }
    QString documents() const override
    {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    QString temporary() const override { return QDir::tempPath(); }
};

class LinuxSystemUi : public SystemUi {
public:
    // These four calls do nothing here, so shared code can make them without asking for the
    // system.
    void setImmersiveSticky() override {}
    void setTransparentBars() override {}
    void allowLandscapeOnly() override {}
    void setWakeLock(bool) override {}
};

} // namespace

std::shared_ptr<Platform> Platform::createDefault()
{
    auto p = std::make_shared<Platform>();
    p->systemInfo = std::make_shared<LinuxSystemInfo>();
    p->folders = std::make_shared<LinuxUserFolders>();
    p->systemUi = std::make_shared<LinuxSystemUi>();
    p->secretProtector = createSystemSecretProtector(p->folders);
    p->proxySettings = createProxySettingsSource();
    return p;
}
