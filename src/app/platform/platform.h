#pragma once
// Thin layers over what the operating system gives: one interface each, a Linux implementation
// (`*_linux.cpp`), a Windows one (`*_win.cpp`, built for the Windows target only) and fakes for
// tests (tests/support). `Platform` bundles the instances a scope uses.

#include <QString>
#include <QStringList>

#include <memory>

class ProxySettingsSource;

// System and device data (error reports, User-Agent).
class SystemInfo {
public:
    virtual ~SystemInfo() = default;
    // The system's version text for the User-Agent; empty when it cannot be read.
    virtual QString systemVersion() const = 0;
    // The system's product name, e.g. "Windows 11 Pro".
    virtual QString productName() const = 0;
    // The computer's name.
    virtual QString computerName() const = 0;
};

// Per-user folders. Each returns an absolute path; the folder may not exist yet.
class UserFolders {
public:
    virtual ~UserFolders() = default;
    // Per-user application-support folder (the databases live here).
    virtual QString applicationSupport() const = 0;
    // The roaming application-data folder named by "APPDATA"; empty when unset.
    virtual QString roamingAppData() const = 0;
    virtual QString documents() const = 0;
    virtual QString temporary() const = 0;
};

// System UI control: full-screen mode, bar colours, orientations, wake lock. On a desktop most of
// these are no-ops; they never fail loudly.
class SystemUi {
public:
    virtual ~SystemUi() = default;
    virtual void setImmersiveSticky() = 0;
    virtual void setTransparentBars() = 0;
    virtual void allowLandscapeOnly() = 0;
    virtual void setWakeLock(bool on) = 0;
};

class SecretProtector; // platform/secret_protector.h

class Platform {
public:
    virtual ~Platform() = default;

    std::shared_ptr<SystemInfo> systemInfo;
    std::shared_ptr<UserFolders> folders;
    std::shared_ptr<SystemUi> systemUi;
    std::shared_ptr<SecretProtector> secretProtector;
    std::shared_ptr<ProxySettingsSource> proxySettings; // may be null: no system proxy settings

    // The implementations of the machine the library runs on.
    static std::shared_ptr<Platform> createDefault();
};
