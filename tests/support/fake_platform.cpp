/*
 * Builds a platform of fakes over one temporary folder and puts it, with a scaled clock, into a
 * state container for a test. The base-class pointers of FakePlatform and its fake-typed ones lead
 * to the same objects, so what a test changes on a fake shows through the platform too.
 */
#include "fake_platform.h"

#include <QCoreApplication>
#include <QDir>

FakeUserFolders::FakeUserFolders(const QString& r)
    : root(r)
    , appData(QDir(r).filePath(QStringLiteral("appdata")))
{
}

QString FakeUserFolders::applicationSupport() const
{
    return QDir(root).filePath(QStringLiteral("support"));
}

QString FakeUserFolders::documents() const
{
    return QDir(root).filePath(QStringLiteral("documents"));
}

QString FakeUserFolders::temporary() const
{
    return QDir(root).filePath(QStringLiteral("tmp"));
}

FakePlatform::FakePlatform()
{
    fakeSystemInfo = std::make_shared<FakeSystemInfo>();
    fakeFolders = std::make_shared<FakeUserFolders>(dir.path());
    fakeSystemUi = std::make_shared<FakeSystemUi>();
    fakeSecretProtector = std::make_shared<FakeSecretProtector>();
    systemInfo = fakeSystemInfo;
    folders = fakeFolders;
    systemUi = fakeSystemUi;
    secretProtector = fakeSecretProtector;
}

TestScope::TestScope(double scale)
    : platform(std::make_shared<FakePlatform>())
    , clock(std::make_shared<Clock>())
{
    // Scaled before the scope is built, so nothing in it starts on unscaled durations.
    clock->setDurationScale(scale);
    scope = std::make_unique<ProviderScope>(platform, clock);
}

TestScope::~TestScope()
{
    scope.reset();
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents();
}
