// Colour texts and the window-size tests.
#include "core/responsive/responsive.h"
#include "core/theme/app_theme.h"
#include "core/theme/color_manager.h"

#include <QApplication>
#include <QStyle>
#include <QtTest>

class TestTheme : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hexToColor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        const QColor blue(0x15, 0x65, 0xC0);
        QTest::newRow("short") << "#666" << QColor(0x66, 0x66, 0x66);
        QTest::newRow("upper") << "#9BC1FF" << QColor(0x9B, 0xC1, 0xFF);
        QTest::newRow("lower without #") << "9bc1ff" << QColor(0x9B, 0xC1, 0xFF);
        QTest::newRow("several #") << "##9b#c1ff" << QColor(0x9B, 0xC1, 0xFF);
        QTest::newRow("five digits") << "#12345" << blue;
        QTest::newRow("empty") << "" << blue;
        QTest::newRow("not hex") << "#zzzzzz" << blue;
        QTest::newRow("eight digits") << "#ff9bc1ff" << blue;
    }
    void hexToColor()
    {
        QFETCH(QString, text);
        QFETCH(QColor, color);
        const QColor c = ColorManager::hexToColor(text);
        QCOMPARE(c, color);
        QCOMPARE(c.alpha(), 255);
    }

    void colorToHexAndNormalize()
    {
        QCOMPARE(ColorManager::colorToHex(ColorManager::hexToColor(QStringLiteral("#E19B4E"))),
                 QStringLiteral("#e19b4e"));
        QCOMPARE(ColorManager::colorToHex(QColor(0, 0, 0, 10)), QStringLiteral("#000000"));
        QCOMPARE(ColorManager::normalizeHex(QStringLiteral("#9BC1FF")), QStringLiteral("#9bc1ff"));
        QCOMPARE(ColorManager::normalizeHex(QStringLiteral("#666")), QStringLiteral("#666666"));
        QCOMPARE(ColorManager::normalizeHex(QStringLiteral("##AbC")), QStringLiteral("#aabbcc"));
        QCOMPARE(ColorManager::normalizeHex(QStringLiteral("Rosso")), QStringLiteral("#rosso"));
    }

    void breakpoints_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("device");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<bool>("portrait");
        QTest::newRow("599 phone") << QSize(599, 800) << int(ScreenType::phone) << int(DeviceType::mobile) << false << true;
        QTest::newRow("600 tablet device") << QSize(600, 600) << int(ScreenType::phone) << int(DeviceType::tablet) << false << false;
        QTest::newRow("767") << QSize(767, 500) << int(ScreenType::phone) << int(DeviceType::tablet) << true << false;
        QTest::newRow("768") << QSize(768, 500) << int(ScreenType::tablet) << int(DeviceType::tablet) << true << false;
        QTest::newRow("1023") << QSize(1023, 700) << int(ScreenType::tablet) << int(DeviceType::tablet) << true << false;
        QTest::newRow("1024") << QSize(1024, 700) << int(ScreenType::tablet) << int(DeviceType::desktop) << true << false;
        QTest::newRow("1279") << QSize(1279, 700) << int(ScreenType::tablet) << int(DeviceType::desktop) << true << false;
        QTest::newRow("1280") << QSize(1280, 800) << int(ScreenType::desktop) << int(DeviceType::desktop) << true << false;
    }
    void breakpoints()
    {
        QFETCH(QSize, size);
        QFETCH(int, screen);
        QFETCH(int, device);
        QFETCH(bool, landscape);
        QFETCH(bool, portrait);
        QCOMPARE(int(Responsive::getScreenType(size)), screen);
        QCOMPARE(Responsive::value(size), screen == int(ScreenType::desktop) ? 96 : 64);
        const ResponsiveSize r(size);
        QCOMPARE(int(r.deviceType()), device);
        QCOMPARE(r.isMobile(), size.width() < 600);
        QCOMPARE(r.isLandscape(), landscape);
        QCOMPARE(r.isPortrait(), portrait);
        QCOMPARE(r.responsiveValue(36, 42, 48), device == 0 ? 36 : device == 1 ? 42 : 48);
    }

    void sizeComesFromTheWindow()
    {
        QWidget window;
        window.resize(1300, 700);
        auto* child = new QWidget(&window);
        child->resize(100, 100);
        QVERIFY(Responsive::isDesktop(child));
        QCOMPARE(ResponsiveExtensions::responsiveValue(child, 8, 12, 16), 16);
        window.resize(700, 900);
        QVERIFY(ResponsiveExtensions::isPortrait(child));
        QCOMPARE(int(Responsive::getScreenType(child)), int(ScreenType::phone));
    }

    void themeApplies()
    {
        const AppThemeData a = AppTheme::lightTheme();
        QCOMPARE(a.style, QStringLiteral("Fusion"));
        QCOMPARE(a.palette.color(QPalette::Highlight), QColor(0x15, 0x65, 0xC0));
        AppTheme::apply(*qApp, a);
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), QColor(0x15, 0x65, 0xC0));
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("border-radius: 8px")));
    }
};

QTEST_MAIN(TestTheme)
#include "test_theme.moc"
