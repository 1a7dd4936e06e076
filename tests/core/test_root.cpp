// The root of the UI: the splash's fixed time, the hand-over to the router, and the system Back
// action swallowed with its notice.
#include "app.h"
#include "core/constants/app_constants.h"
#include "features/auth/platform_selection_screen.h"
#include "features/splash/splash_screen.h"
#include "fake_platform.h"
#include "router/app_router.h"
#include "widgets/messenger.h"

#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProcessEnvironment>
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
        TestScope scope(0.1); // 3 s -> 300 ms
        Orvento root(*scope);
        root.resize(1280, 800);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QVERIFY(root.splash());
        QCOMPARE(root.splash()->findChild<QLabel*>(QStringLiteral("splashTitle"))->text(), QStringLiteral("Orvento"));
        QCOMPARE(root.splash()->findChild<QLabel*>(QStringLiteral("splashVersion"))->text(), AppConstants::versione());
        QVERIFY(!root.splash()->findChild<QLabel*>(QStringLiteral("splashLogo"))->pixmap().isNull());
        QTRY_VERIFY(root.splash()->titleOpacity() > 0.0);
        QTest::qWait(60);
        screenshot(&root, QStringLiteral("splash.png"));
        QTest::qWait(40);
        QVERIFY(!root.isReady()); // ~100 ms in: the splash is still there
        QTRY_VERIFY_WITH_TIMEOUT(root.isReady(), 3000);
        QTRY_VERIFY(!root.splash()); // released
        AppRouter& router = scope->get<AppRouter>();
        QCOMPARE(router.location(), QStringLiteral("/piattaforma"));
        QVERIFY(qobject_cast<PlatformSelectionScreen*>(router.currentPage()));
        QVERIFY(router.currentPage()->isVisible());
        screenshot(&root, QStringLiteral("piattaforma.png"));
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
        QVERIFY(!QApplication::sendEvent(root.splash(), &altLeft) || altLeft.isAccepted());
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
