// The library's entry for a host that gives it a native parent window and runs the message loop
// itself (the Windows host): the view exists at once, the application starts from the event loop,
// the host is called back after the first frame, and shutdown releases everything.
#include "api/orvento_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QtTest>

class TestEmbedding : public QObject {
    Q_OBJECT
private slots:
    void viewFirstFrameAndShutdown()
    {
        static char nome[] = "orvento";
        static char* argv[] = {nome, nullptr};
        // Any non-null handle selects the embedded path; the offscreen platform has no foreign
        // windows, so the view stays a window of its own here.
        void* const genitore = reinterpret_cast<void*>(quintptr(0x1));
        QCOMPARE(orvento_app_create(1, argv, genitore, "orvento", 800, 600), 0);
        QVERIFY(orvento_app_view() != nullptr);
        // The host runs the loop: run refuses.
        QCOMPARE(orvento_app_run(), 1);

        int frames = 0;
        orvento_app_on_next_frame([](void* n) { ++*static_cast<int*>(n); }, &frames);
        orvento_app_force_redraw();
        // The empty view alone is no frame of the application.
        QCoreApplication::processEvents();
        QCOMPARE(frames, 0);

        QElapsedTimer t;
        t.start();
        while (frames == 0 && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCOMPARE(frames, 1);
        auto* view = QApplication::topLevelWidgets().value(0);
        QVERIFY(view);
        QVERIFY(view->findChild<QWidget*>(QStringLiteral("MainWindow")));

        // The callback runs once per request.
        orvento_app_force_redraw();
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCOMPARE(frames, 1);

        orvento_app_shutdown();
        QVERIFY(!QCoreApplication::instance());
        QVERIFY(orvento_app_view() == nullptr);
    }

    // Without a host window the library opens its own: a size asked larger than the screen must not
    // push the bottom row of buttons off a small laptop screen.
    void ownWindowFitsTheScreen()
    {
        static char nome[] = "orvento";
        static char* argv[] = {nome, nullptr};
        QCOMPARE(orvento_app_create(1, argv, nullptr, "orvento", 4000, 3000), 0);
        QSize finestra;
        QSize schermo;
        auto* attesa = new QTimer(qApp);
        QObject::connect(attesa, &QTimer::timeout, qApp, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == QLatin1String("MainWindow") && w->isVisible()) {
                    finestra = w->size();
                    schermo = w->screen()->availableGeometry().size();
                    QCoreApplication::quit();
                }
            }
        });
        attesa->start(20);
        QTimer::singleShot(20000, qApp, &QCoreApplication::quit);
        orvento_app_run();
        orvento_app_shutdown();
        QVERIFY2(finestra.isValid(), "the window never showed");
        QVERIFY2(finestra.width() <= schermo.width() && finestra.height() <= schermo.height(),
                 qPrintable(QStringLiteral("window %1x%2 on a screen of %3x%4")
                                .arg(finestra.width()).arg(finestra.height())
                                .arg(schermo.width()).arg(schermo.height())));
    }
};

QTEST_APPLESS_MAIN(TestEmbedding)
#include "test_embedding.moc"
