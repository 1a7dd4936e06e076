#pragma once
// Fakes of the platform layers, rooted in a private temporary folder.

#include "fake_secret_protector.h"
#include "platform/platform.h"
#include "providers/provider_scope.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class FakeSystemInfo : public SystemInfo {
public:
    QString version = QStringLiteral("10.0.22631");
    QString product = QStringLiteral("Windows 11 Pro");
    QString computer = QStringLiteral("PC-SEGNAPUNTI");
    QString systemVersion() const override { return version; }
    QString productName() const override { return product; }
    QString computerName() const override { return computer; }
};

class FakeUserFolders : public UserFolders {
public:
    explicit FakeUserFolders(const QString& root);
    QString root;
    QString appData; // "APPDATA"; empty means unset
    QString applicationSupport() const override;
    QString roamingAppData() const override { return appData; }
    QString documents() const override;
    QString temporary() const override;
};

class FakeSystemUi : public SystemUi {
public:
    QStringList calls;
    void setImmersiveSticky() override { calls << QStringLiteral("immersive"); }
    void setTransparentBars() override { calls << QStringLiteral("bars"); }
    void allowLandscapeOnly() override { calls << QStringLiteral("landscape"); }
    void setWakeLock(bool on) override { calls << (on ? QStringLiteral("wake:on") : QStringLiteral("wake:off")); }
};

// A platform of fakes in its own temporary folder, kept alive as long as the object.
class FakePlatform : public Platform {
public:
    FakePlatform();
    QTemporaryDir dir;
    std::shared_ptr<FakeSystemInfo> fakeSystemInfo;
    std::shared_ptr<FakeUserFolders> fakeFolders;
    std::shared_ptr<FakeSystemUi> fakeSystemUi;
    std::shared_ptr<FakeSecretProtector> fakeSecretProtector;
};

// A fresh state container on fakes and a clock whose durations are scaled down (1 s -> `scale` s).
struct TestScope {
    explicit TestScope(double scale = 0.01);
    TestScope(TestScope&&) = default;
    // Destroys the scope, then lets the event loop deliver what its going left queued (the waits
    // of flows and services resume, find their owners gone and end), as the application's loop
    // would: without it a test's last wait would stay suspended past the end of the process.
    ~TestScope();
    std::shared_ptr<FakePlatform> platform;
    std::shared_ptr<Clock> clock;
    std::unique_ptr<ProviderScope> scope;
    ProviderScope& operator*() { return *scope; }
    ProviderScope* operator->() { return scope.get(); }
};
