// The root of the UI: the splash's fixed time, the hand-over to the router, and the system Back
// action swallowed with its notice.
#include "app.h"
#include "core/network/api_client.h"
#include "core/utils/app_log.h"
#include "core/utils/error_hooks.h"
#include "main.h"
#include "core/constants/app_constants.h"
#include "core/database/database_helper.h"
#include "core/network/network_config.h"
#include "features/auth/platform_selection_screen.h"
#include "features/home/home_screen.h"
#include "features/splash/splash_screen.h"
#include "fake_platform.h"
#include "providers/auth_provider.h"
#include "router/app_router.h"
#include "widgets/messenger.h"

#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <QScreen>
#include <QtTest>

namespace {

void pressBackButton(QWidget* target)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)),
                      Qt::BackButton, Qt::BackButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)),
                        Qt::BackButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// Saves a picture of `w` when ORVENTO_SCREENSHOT_DIR names a folder (for a look by eye).
void screenshot(QWidget* w, const QString& name)
{
    const QString dir = QProcessEnvironment::systemEnvironment().value(QStringLiteral("ORVENTO_SCREENSHOT_DIR"));
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name));
}

} // namespace

class TestRoot : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splashForItsFixedTimeThenThePlatformChoice()
    {
        TestScope scope(0.5); // 3 s -> 1.5 s: long enough to look at it before it ends
        Orvento root(*scope);
        root.resize(1280, 800);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QVERIFY(root.splash());
        QCOMPARE(root.splash()->findChild<QLabel*>(QStringLiteral("splashTitle"))->text(), QStringLiteral("Orvento"));
        QCOMPARE(root.splash()->findChild<QLabel*>(QStringLiteral("splashVersion"))->text(), AppConstants::versione());
        // The logo as Qt's own image reader gives it, pixel for pixel (the splash decodes the PNG
        // itself, and a swapped channel or a lost alpha would show here).
        const QLabel* logo = root.splash()->findChild<QLabel*>(QStringLiteral("splashLogo"));
        QVERIFY(!logo->pixmap().isNull());
        const QImage atteso = QPixmap(QStringLiteral(":/assets/images/logo_dastrel.png"))
                                  .scaledToWidth(logo->pixmap().width(), Qt::SmoothTransformation)
                                  .toImage()
                                  .convertToFormat(QImage::Format_ARGB32);
        const QImage mostrato = logo->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(mostrato.size(), atteso.size());
        int diversi = 0;
        for (int y = 0; y < atteso.height(); ++y) {
            for (int x = 0; x < atteso.width(); ++x) {
                const QRgb a = atteso.pixel(x, y), m = mostrato.pixel(x, y);
                if (qAbs(qRed(a) - qRed(m)) > 2 || qAbs(qGreen(a) - qGreen(m)) > 2 || qAbs(qBlue(a) - qBlue(m)) > 2
                    || qAbs(qAlpha(a) - qAlpha(m)) > 2)
                    ++diversi;
            }
        }
        QCOMPARE(diversi, 0);
        // The saved session has loaded at once (a fresh installation: no platform); the splash
        // still counts its full, fixed time.
        QTRY_VERIFY(scope->has<AuthNotifier>() && !scope->get<AuthNotifier>().state().isLoading);
        QVERIFY(!root.isReady());
        QVERIFY(root.splash()->isCounting());
        QCOMPARE(root.splash()->delayMs(), scope->clock().ms(3000));
        QTRY_VERIFY(root.splash()->titleOpacity() > 0.0);
        screenshot(&root, QStringLiteral("splash.png"));
        QTRY_VERIFY_WITH_TIMEOUT(root.isReady(), 3000);
        QTRY_VERIFY(!root.splash()); // released
        AppRouter& router = scope->get<AppRouter>();
        QCOMPARE(router.location(), QStringLiteral("/piattaforma"));
        QVERIFY(qobject_cast<PlatformSelectionScreen*>(router.currentPage()));
        QVERIFY(router.currentPage()->isVisible());
        screenshot(&root, QStringLiteral("piattaforma.png"));
    }

    void savedAnonymousPlatformOpensHome()
    {
        TestScope scope(0.01);
        {
            DatabaseHelper& db = scope->get<DatabaseHelper>();
            auto app = db.initDatabaseApp();
            QVERIFY(app.ok());
            QSqlQuery q(*app);
            QVERIFY(q.exec(QStringLiteral("INSERT INTO tblPiattaforma (PiattaformaNome, PiattaformaInUso) "
                                          "VALUES ('Utilizzo Anonimo', 1)")));
        }
        Orvento root(*scope);
        root.resize(1280, 800);
        root.show();
        QTRY_VERIFY(root.isReady());
        AppRouter& router = scope->get<AppRouter>();
        QCOMPARE(router.location(), QStringLiteral("/"));
        QVERIFY(qobject_cast<HomeScreen*>(router.currentPage()));
        QVERIFY(router.shell());
        QCOMPARE(router.shell()->path(), QStringLiteral("/"));
    }

    void startUpInOrder()
    {
        TestScope scope(0.01);
        std::unique_ptr<QWidget> window;
        bool failed = false;
        HostWindow host;
        host.size = QSize(1024, 700);
        auto task = appMain(*scope, host, window, failed);
        QTRY_VERIFY(window);
        QVERIFY(!failed);
        QVERIFY(scope->get<AppLog>().isInitialised());
        QCOMPARE(AppConstants::versione(), QStringLiteral("4.2.7+26"));
        QCOMPARE(ErrorHooks::installed(), &scope->get<ErrorHooks>());
        QCOMPARE(scope.platform->fakeSystemUi->calls,
                 (QStringList{"immersive", "bars", "landscape", "wake:on"}));
        QVERIFY(scope->get<ApiClient>().userAgent().startsWith(QStringLiteral("OrventoDastrel/4.2.7+26 (Windows; ")));
        QCOMPARE(window->windowTitle(), QStringLiteral("orvento"));
        // The host's size, within the screen (the offscreen screen is smaller than 1024 wide).
        QCOMPARE(window->size(), host.size.boundedTo(window->screen()->availableGeometry().size()));
        QVERIFY(window->isVisible());
        auto* root = window->findChild<Orvento*>();
        QVERIFY(root);
        QCOMPARE(ProviderScope::of(root), scope.scope.get());
        // The network configuration starts with the root's first frame, before the session's
        // first request.
        QTRY_VERIFY(scope->get<NetworkConfig>().isInitialising() || scope->get<NetworkConfig>().isReady());
        QTRY_VERIFY(root->isReady());
        screenshot(window.get(), QStringLiteral("startup.png"));
        // No database is opened by the start-up itself: the root's deferred step opens them.
        QVERIFY(scope->get<DatabaseHelper>().platformDatabaseName() == std::nullopt);
        window.reset();
    }

    void resumedReappliesTheSystemUi()
    {
        TestScope scope(0.01);
        Orvento root(*scope);
        auto& calls = scope.platform->fakeSystemUi->calls;
        calls.clear();
        root.onApplicationStateChanged(Qt::ApplicationInactive);
        root.onApplicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(calls, QStringList{QStringLiteral("immersive")});
        // Staying active is no return to the foreground.
        root.onApplicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(calls.size(), 1);
        root.onApplicationStateChanged(Qt::ApplicationHidden);
        root.onApplicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(calls.size(), 2);
    }

    void splashEndsOnlyWhileShown()
    {
        TestScope scope(0.01);
        int calls = 0;
        {
            SplashScreen hidden(*scope, [&] { ++calls; });
            hidden.show();
            hidden.hide();
            QTest::qWait(80);
        }
        QCOMPARE(calls, 0);
        auto* gone = new SplashScreen(*scope, [&] { ++calls; });
        gone->show();
        delete gone;
        QTest::qWait(80);
        QCOMPARE(calls, 0);
        SplashScreen shown(*scope, [&] { ++calls; });
        shown.show();
        QTRY_COMPARE(calls, 1);
        QTest::qWait(80);
        QCOMPARE(calls, 1);
    }

    void backIsSwallowedWithANotice()
    {
        TestScope scope(0.01);
        Orvento root(*scope);
        root.resize(1000, 700);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));

        // During the splash: consumed, nothing shown.
        QKeyEvent altLeft(QEvent::KeyPress, Qt::Key_Left, Qt::AltModifier);
        QVERIFY(QApplication::sendEvent(root.splash(), &altLeft)); // consumed by the root
        QVERIFY(!root.messenger());

        QTRY_VERIFY(root.isReady());
        QWidget* page = scope->get<AppRouter>().currentPage();
        pressBackButton(page);
        QCOMPARE(root.messenger()->currentText(), Orvento::avvisoIndietro());
        QCOMPARE(Messenger::of(page), root.messenger());
        // Again: the notice is replaced by the same one.
        QTest::keyClick(page, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(root.messenger()->currentText(), Orvento::avvisoIndietro());
        QCOMPARE(scope->get<AppRouter>().location(), QStringLiteral("/piattaforma"));
        // It goes after its 2 seconds (scaled).
        QTRY_COMPARE(root.messenger()->currentText(), QString());
    }
};

QTEST_MAIN(TestRoot)
#include "test_root.moc"
