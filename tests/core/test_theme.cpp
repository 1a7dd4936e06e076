// Colour texts and the window-size tests.
#include "core/responsive/responsive.h"
#include "core/theme/app_theme.h"
#include "core/theme/color_manager.h"
#include "core/theme/icone.h"
#include "core/theme/testo_adattato.h"
#include "core/utils/traduzioni_qt.h"
#include "../leggibilita/leggibilita.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QImage>
#include <QPushButton>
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

    // Raised buttons are filled blue; a text button has no fill and its label in its tone, so a
    // red "Elimina" or an orange "Rimuovi" never sits on blue.
    void textButtonsAreNotFilled()
    {
        AppTheme::apply(*qApp, AppTheme::lightTheme());
        QWidget w;
        auto* h = new QHBoxLayout(&w);
        auto* pieno = new QPushButton(QStringLiteral("Salva"), &w);
        auto* elimina = new QPushButton(QStringLiteral("Elimina"), &w);
        auto* rimuovi = new QPushButton(QStringLiteral("Rimuovi"), &w);
        AppTheme::bottoneTesto(elimina, AppTheme::Tono::Errore);
        AppTheme::bottoneTesto(rimuovi, AppTheme::Tono::Avviso);
        h->addWidget(pieno);
        h->addWidget(elimina);
        h->addWidget(rimuovi);
        w.resize(420, 80);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QColor blu(0x15, 0x65, 0xC0);
        auto fondo = [](QPushButton* b) { return b->grab().toImage().pixelColor(6, b->height() / 2); };
        // The most saturated pixel of the label: its colour.
        auto inchiostro = [](QPushButton* b) {
            const QImage img = b->grab().toImage();
            QColor best = img.pixelColor(0, 0);
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (img.pixelColor(x, y).hsvSaturation() > best.hsvSaturation())
                        best = img.pixelColor(x, y);
            return best;
        };
        QCOMPARE(fondo(pieno), blu);
        QVERIFY(fondo(elimina) != blu);
        QVERIFY(fondo(rimuovi) != blu);
        const QColor rosso = inchiostro(elimina);
        const QColor arancio = inchiostro(rimuovi);
        QVERIFY2(rosso.red() > 150 && rosso.blue() < 80 && rosso.green() < 80, qPrintable(rosso.name()));
        QVERIFY2(arancio.red() > 200 && arancio.green() > 60 && arancio.green() < 160 && arancio.blue() < 60,
                 qPrintable(arancio.name()));
    }

    // Qt's own texts (standard buttons, file pickers, context menus) come in Italian.
    void qtTextsInItalian()
    {
        QVERIFY(!TraduzioniQt::installa(*qApp, QStringLiteral("/nonexistent")));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
        QVERIFY(TraduzioniQt::installa(*qApp));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annulla"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Open"), QStringLiteral("Apri"));
    }

    // The bundled icon font is loaded and holds every icon the screens ask for: each one paints a
    // real glyph (some ink, far from a filled box), never the empty box of a missing character.
    void iconsFromTheBundledFont_data()
    {
        QTest::addColumn<QString>("nome");
        for (const QString& n : Icone::nomi())
            QTest::newRow(qPrintable(n)) << n;
    }

    void iconsFromTheBundledFont()
    {
        QFETCH(QString, nome);
        QCOMPARE(Icone::famiglia(), QStringLiteral("Material Icons"));
        const QString g = Icone::glifo(nome);
        QCOMPARE(g.size(), 1);
        QVERIFY(QFontMetrics(Icone::font(32)).inFont(g.at(0)));
        const QImage img = Icone::pixmap(nome, 32, Qt::black, 1.0).toImage();
        int ink = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                ink += qAlpha(img.pixel(x, y)) > 128;
        const int area = img.width() * img.height();
        QVERIFY2(ink > area / 40 && ink < area * 9 / 10, qPrintable(QString::number(ink)));
        // The same glyph through QIcon, at the size a button asks for.
        const QImage viaIcon = Icone::icona(nome, Qt::black).pixmap(QSize(32, 32)).toImage();
        QCOMPARE(viaIcon.size(), QSize(32, 32));
    }

    // Whoever gives a button a light ground without a text colour still gets a readable label: the
    // theme turns the raised buttons' white into dark text, through the button's own style sheet
    // or a parent's, and back to white when the ground turns dark again.
    void lightButtonsGetDarkText_data()
    {
        QTest::addColumn<QString>("proprio");
        QTest::addColumn<QString>("genitore");
        QTest::addColumn<QString>("poi");
        QTest::newRow("raised, theme's blue") << "" << "" << "";
        QTest::newRow("own white ground") << "QPushButton { background: white; }" << "" << "";
        QTest::newRow("own pale blue ground") << "QPushButton { background: #BBDEFB; border: 1px solid gray; }" << "" << "";
        QTest::newRow("parent's white ground") << "" << "QPushButton { background: white; }" << "";
        QTest::newRow("own colours kept") << "QPushButton { background: #2E7D32; color: white; }" << "" << "";
        QTest::newRow("white, then dark ground")
            << "QPushButton { background: white; }" << "" << "QPushButton { background: #0D2A5C; }";
    }

    void lightButtonsGetDarkText()
    {
        QFETCH(QString, proprio);
        QFETCH(QString, genitore);
        QFETCH(QString, poi);
        AppTheme::apply(*qApp, AppTheme::lightTheme());
        QWidget w;
        w.setStyleSheet(genitore);
        auto* h = new QHBoxLayout(&w);
        auto* b = new QPushButton(QStringLiteral("Bordo colorato"), &w);
        b->setStyleSheet(proprio);
        h->addWidget(b);
        w.resize(300, 80);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        if (!poi.isEmpty()) {
            b->setStyleSheet(poi);
            QApplication::processEvents();
        }
        const double c = Leggibilita::contrastoTesto(b);
        QVERIFY2(c >= Leggibilita::kMinimo, qPrintable(QString::number(c)));
    }

    // A text is shrunk towards the minimum before anything is cut; only what the minimum cannot
    // hold is elided, and the result always fits the width.
    void textFittedToItsBox_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<int>("larghezza");
        QTest::addColumn<bool>("ridotto");
        QTest::addColumn<bool>("intero");
        QTest::newRow("fits as it is") << "PALLAVOLO" << 400 << false << true;
        QTest::newRow("fits once shrunk") << "PALLAVOLO BORGO ANTICO SAN MARTINO" << 260 << true << true;
        QTest::newRow("elided at the minimum") << "PALLAVOLO BORGO ANTICO SAN MARTINO" << 90 << true << false;
        QTest::newRow("no room at all") << "PALLAVOLO" << 0 << true << false;
    }

    void textFittedToItsBox()
    {
        QFETCH(QString, testo);
        QFETCH(int, larghezza);
        QFETCH(bool, ridotto);
        QFETCH(bool, intero);
        QFont f;
        f.setPixelSize(16);
        f.setBold(true);
        const TestoAdattato t = adattaTesto(testo, f, larghezza, 11);
        QCOMPARE(t.font.pixelSize() < 16, ridotto);
        QVERIFY(t.font.pixelSize() >= 11);
        QCOMPARE(t.testo == testo, intero);
        QVERIFY(QFontMetricsF(t.font).horizontalAdvance(t.testo) <= larghezza);
        QCOMPARE(t.font.bold(), true);
    }

    void unknownIconIsEmpty()
    {
        QVERIFY(Icone::glifo(QStringLiteral("non-esiste")).isEmpty());
        const QImage img = Icone::pixmap(QStringLiteral("non-esiste"), 16, Qt::black, 1.0).toImage();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                QCOMPARE(qAlpha(img.pixel(x, y)), 0);
        QVERIFY(Icone::html(QStringLiteral("warning"), Qt::red).contains(QStringLiteral("Material Icons")));
    }
};

QTEST_MAIN(TestTheme)
#include "test_theme.moc"
