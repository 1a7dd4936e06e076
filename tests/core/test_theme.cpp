// Colour texts and the window-size tests.
#include "core/responsive/responsive.h"
#include "core/theme/app_theme.h"
#include "core/theme/color_manager.h"
#include "core/theme/icone.h"
#include "core/theme/testo_adattato.h"
#include "core/utils/traduzioni_qt.h"
#include "../leggibilita/leggibilita.h"

#include <QApplication>
#include <QCheckBox>
#include <QStyleOptionButton>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QImage>
#include <QPushButton>
#include <QStyle>
#include <QRadioButton>
#include <QtTest>

// Checks the colour conversions, the breakpoints, the application-wide style and the icon and text
// helpers against fixed expectations, many of them by reading pixels back from drawn widgets.
// QTest pairs a slot with the `_data` slot of the same name and runs it once per row, handing over
// the columns by name. The style tests share one qApp, so each applies the light theme itself
// before building its widgets and does not depend on the slot that ran before. Where a window is
// grabbed, the test first waits until it is exposed or active.
class TestTheme : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Three digits are doubled, letter case does not matter and a # is dropped wherever it stands.
    // Five or eight digits, an empty text and letters outside hex all give the same fallback blue
    // instead of an invalid QColor.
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
        // Eight digits are not read as a colour with alpha: this must give the blue, not 9bc1ff.
        QTest::newRow("eight digits") << "#ff9bc1ff" << blue;
    }
    void hexToColor()
    {
        QFETCH(QString, text);
        QFETCH(QColor, color);
        const QColor c = ColorManager::hexToColor(text);
        QCOMPARE(c, color);
        // QColor equality covers alpha already; the separate check states the rule that the result
        // is opaque, the fallback included.
        QCOMPARE(c.alpha(), 255);
    }

    void colorToHexAndNormalize()
    {
        QCOMPARE(ColorManager::colorToHex(ColorManager::hexToColor(QStringLiteral("#E19B4E"))),
                 QStringLiteral("#e19b4e"));
        // Alpha has no place in the text: black at alpha 10 still gives six digits.
        QCOMPARE(ColorManager::colorToHex(QColor(0, 0, 0, 10)), QStringLiteral("#000000"));
        QCOMPARE(ColorManager::normalizeHex(QStringLiteral("#9BC1FF")), QStringLiteral("#9bc1ff"));
        QCOMPARE(ColorManager::normalizeHex(QStringLiteral("#666")), QStringLiteral("#666666"));
        QCOMPARE(ColorManager::normalizeHex(QStringLiteral("##AbC")), QStringLiteral("#aabbcc"));
        // Unlike hexToColor, normalizeHex does not fall back to the blue: a text that is no colour
        // is only lower-cased and given its #.
        QCOMPARE(ColorManager::normalizeHex(QStringLiteral("Rosso")), QStringLiteral("#rosso"));
    }

    // Two scales are tested on the same widths and they change at different points: ScreenType at
    // 768 and 1280, DeviceType at 600 and 1024. The rows sit on both sides of each limit, and the
    // limit itself belongs to the larger class: 1023 is still a tablet device, 1024 is a desktop
    // one.
    void breakpoints_data()
    {
        QTest::addColumn<QSize>("size");
        // The enums travel as int, which QTest stores, compares and prints without further
        // declarations.
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("device");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<bool>("portrait");
        QTest::newRow("599 phone") << QSize(599, 800) << int(ScreenType::phone) << int(DeviceType::mobile) << false << true;
        // Width equals height here, so the window is neither landscape nor portrait.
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
        // This follows ScreenType, not DeviceType: at 1279 the device is already desktop, yet the
        // value is still 64.
        QCOMPARE(Responsive::value(size), screen == int(ScreenType::desktop) ? 96 : 64);
        const ResponsiveSize r(size);
        QCOMPARE(int(r.deviceType()), device);
        QCOMPARE(r.isMobile(), size.width() < 600);
        QCOMPARE(r.isLandscape(), landscape);
        QCOMPARE(r.isPortrait(), portrait);
        // The expected value is picked by the enum's number, so this line needs mobile to be 0 and
        // tablet to be 1. At width 767 the device is a tablet, hence 42.
        QCOMPARE(r.responsiveValue(36, 42, 48), device == 0 ? 36 : device == 1 ? 42 : 48);
    }

    // The child is 100 pixels wide, which by itself would count as a phone. Its 1300-pixel window
    // must decide instead, giving desktop and the third value, 16.
    void sizeComesFromTheWindow()
    {
        QWidget window;
        window.resize(1300, 700);
        auto* child = new QWidget(&window);
        child->resize(100, 100);
        QVERIFY(Responsive::isDesktop(child));
        QCOMPARE(ResponsiveExtensions::responsiveValue(child, 8, 12, 16), 16);
        // The same child is asked again after the window changes, so an answer remembered from the
        // first calls would fail. At 700 the screen is a phone, being below 768.
        window.resize(700, 900);
        QVERIFY(ResponsiveExtensions::isPortrait(child));
        QCOMPARE(int(Responsive::getScreenType(child)), int(ScreenType::phone));
    }

    void themeApplies()
    {
        const AppThemeData a = AppTheme::lightTheme();
        QCOMPARE(a.style, QStringLiteral("Fusion"));
        // The blue is read from the returned data here and from the application after apply()
        // below, so a failure tells which of the two steps lost it.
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
        // Six pixels in from the left at mid height: past the button's edge and short of the
        // centred label, so the pixel shows the ground.
        auto fondo = [](QPushButton* b) { return b->grab().toImage().pixelColor(6, b->height() / 2); };
        // The most saturated pixel of the label: its colour.
        auto inchiostro = [](QPushButton* b) {
            // Smoothed glyph edges blend the text colour with a pale ground and lose saturation,
            // so the maximum lands on the core of a stroke. On a filled blue button the ground
            // itself could win, so this suits only the text buttons.
            const QImage img = b->grab().toImage();
            QColor best = img.pixelColor(0, 0);
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (img.pixelColor(x, y).hsvSaturation() > best.hsvSaturation())
                        best = img.pixelColor(x, y);
            return best;
        };
        // The filled button is the control: it proves that the sampled point shows the ground,
        // without which the two inequalities below would say little.
        QCOMPARE(fondo(pieno), blu);
        QVERIFY(fondo(elimina) != blu);
        QVERIFY(fondo(rimuovi) != blu);
        const QColor rosso = inchiostro(elimina);
        const QColor arancio = inchiostro(rimuovi);
        // Bands instead of exact values, because font smoothing shifts the glyph's pixels. Green
        // does most to tell the tones apart: below 80 for the red, between 60 and 160 for the
        // orange.
        QVERIFY2(rosso.red() > 150 && rosso.blue() < 80 && rosso.green() < 80, qPrintable(rosso.name()));
        QVERIFY2(arancio.red() > 200 && arancio.green() > 60 && arancio.green() < 160 && arancio.blue() < 60,
                 qPrintable(arancio.name()));
    }

    // Qt's own texts (standard buttons, file pickers, context menus) come in Italian.
    void qtTextsInItalian()
    {
        // The missing folder is tried first, while the texts are still English. Once the real call
        // has installed Italian, the unchanged "Cancel" could no longer be checked.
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
        // The rows come from Icone::nomi(), so a name added to that list is tested without a
        // change here.
        QTest::addColumn<QString>("nome");
        for (const QString& n : Icone::nomi())
            QTest::newRow(qPrintable(n)) << n;
    }

    void iconsFromTheBundledFont()
    {
        QFETCH(QString, nome);
        QCOMPARE(Icone::famiglia(), QStringLiteral("Material Icons"));
        const QString g = Icone::glifo(nome);
        // One UTF-16 unit is required because inFont() takes a single QChar; a character written
        // as a surrogate pair would fail here. The check also guards the at(0) below against an
        // empty text.
        QCOMPARE(g.size(), 1);
        QVERIFY(QFontMetrics(Icone::font(32)).inFont(g.at(0)));
        const QImage img = Icone::pixmap(nome, 32, Qt::black, 1.0).toImage();
        // Counts the pixels that are more than half opaque; each comparison adds 0 or 1.
        int ink = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                ink += qAlpha(img.pixel(x, y)) > 128;
        const int area = img.width() * img.height();
        // For a 32 by 32 image the area is 1024, so the ink must be above 25 and below 921 pixels.
        QVERIFY2(ink > area / 40 && ink < area * 9 / 10, qPrintable(QString::number(ink)));
        // The same glyph through QIcon, at the size a button asks for.
        const QImage viaIcon = Icone::icona(nome, Qt::black).pixmap(QSize(32, 32)).toImage();
        QCOMPARE(viaIcon.size(), QSize(32, 32));
    }

    // Whoever gives a button a light ground without a text colour still gets a readable label: the
    // theme turns the raised buttons' white into dark text, through the button's own style sheet
    // or a parent's, and back to white when the ground turns dark again. The rows' style sheets set
    // no text colour on purpose: that omission is what the theme must survive.
    void lightButtonsGetDarkText_data()
    {
        // `proprio` goes on the button and `genitore` on the window before it is shown; `poi`,
        // when not empty, replaces `proprio` once the window is on screen.
        QTest::addColumn<QString>("proprio");
        QTest::addColumn<QString>("genitore");
        QTest::addColumn<QString>("poi");
        QTest::newRow("raised, theme's blue") << "" << "" << "";
        QTest::newRow("own white ground") << "QPushButton { background: white; }" << "" << "";
        QTest::newRow("own pale blue ground") << "QPushButton { background: #BBDEFB; border: 1px solid gray; }" << "" << "";
        QTest::newRow("parent's white ground") << "" << "QPushButton { background: white; }" << "";
        // The exception among the rows: this sheet names its own text colour, and the pair must
        // stay readable with the theme applied.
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
        // The sheet is swapped only after the window is exposed, so the theme has to react to a
        // button already in use and not just to a new one. Pending events are then processed
        // before the contrast is measured.
        if (!poi.isEmpty()) {
            b->setStyleSheet(poi);
            QApplication::processEvents();
        }
        const double c = Leggibilita::contrastoTesto(b);
        QVERIFY2(c >= Leggibilita::kMinimo, qPrintable(QString::number(c)));
    }

    // A check box's square stands out from the page around it, checked or not; a disabled one may
    // be fainter, yet it is still seen.
    void checkBoxEdgeStandsOut_data()
    {
        QTest::addColumn<bool>("radio");
        QTest::addColumn<bool>("spuntata");
        QTest::addColumn<bool>("attiva");
        // Two kinds of button in four states make eight rows. The tag also becomes part of the
        // picture's name in the test.
        for (const bool radio : {false, true}) {
            const char* tipo = radio ? "radio" : "check box";
            QTest::addRow("%s, unchecked", tipo) << radio << false << true;
            QTest::addRow("%s, checked", tipo) << radio << true << true;
            QTest::addRow("%s, unchecked, disabled", tipo) << radio << false << false;
            QTest::addRow("%s, checked, disabled", tipo) << radio << true << false;
        }
    }

    void checkBoxEdgeStandsOut()
    {
        QFETCH(bool, radio);
        QFETCH(bool, spuntata);
        QFETCH(bool, attiva);
        AppTheme::apply(*qApp, AppTheme::lightTheme());
        QWidget w;
        auto* h = new QHBoxLayout(&w);
        QAbstractButton* box = radio ? static_cast<QAbstractButton*>(new QRadioButton(QStringLiteral("Libero 1"), &w))
                                     : new QCheckBox(QStringLiteral("Bordo colorato"), &w);
        box->setCheckable(true);
        box->setChecked(spuntata);
        box->setEnabled(attiva);
        h->addWidget(box);
        w.resize(240, 60);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Grabbed from the window: what is around the box is the page it is read against.
        const QImage img = w.grab().toImage();
        // The tag becomes a plain name: "radio, checked, disabled" gives
        // checkbox_radio_checked_disabled. The call stands before the checks, so a failing row
        // gets its picture too.
        Leggibilita::foto(box, QStringLiteral("checkbox_%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1String(", "), QLatin1String("_"))));
        QStyleOptionButton opt;
        // subElementRect() works from the widget's rectangle and state, which initFrom() copies
        // into the option. Its result is in the box's own coordinates; adding pos() moves it into
        // the window's, which is enough because the box is a direct child of the window. The
        // coordinates then index the image directly, which needs a device pixel ratio of 1.
        opt.initFrom(box);
        const QRect q = box->style()->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator,
                                                     &opt, box).translated(box->pos());
        // Rejects an empty or tiny indicator, whose samples would mean nothing, and keeps the page
        // sample two pixels to its left inside the image.
        QVERIFY(q.width() > 6 && q.left() >= 2);
        const QColor pagina = img.pixelColor(q.left() - 2, q.center().y());
        // Each of the four sides: the strongest pixel across the edge, against the page.
        const QList<QList<QPoint>> lati{
            {q.topLeft() + QPoint(0, q.height() / 2), q.topLeft() + QPoint(1, q.height() / 2)},
            {QPoint(q.right(), q.center().y()), QPoint(q.right() - 1, q.center().y())},
            {QPoint(q.center().x(), q.top()), QPoint(q.center().x(), q.top() + 1)},
            {QPoint(q.center().x(), q.bottom()), QPoint(q.center().x(), q.bottom() - 1)}};
        const double minimo = attiva ? Leggibilita::kMinimo : Leggibilita::kMinimoDisattivo;
        for (const QList<QPoint>& lato : lati) {
            // The edge line may fall on the outermost pixel or on the next one in, so the better
            // of the two counts. Each side must pass by itself: a square with three visible sides
            // fails.
            double c = 0;
            for (const QPoint& punto : lato)
                c = std::max(c, ColorManager::contrasto(img.pixelColor(punto), pagina));
            QVERIFY2(c >= minimo, qPrintable(QStringLiteral("%1 at %2,%3").arg(c).arg(lato.first().x()).arg(lato.first().y())));
        }
    }

    // A button that has the keyboard focus shows it: a ring at its edge that stands out from the
    // button's own ground and from the page. Without the focus the button looks as it always did.
    void focusedButtonIsMarked_data()
    {
        QTest::addColumn<QString>("stile");
        QTest::addColumn<bool>("testo");
        QTest::newRow("raised, theme's blue") << "" << false;
        // With `border: none` in the button's own sheet, the ring cannot rely on an ordinary
        // border being there.
        QTest::newRow("dialog's blue") << "QPushButton { background: #1976D2; color: white; border: none; border-radius: 6px; padding: 6px 14px; }" << false;
        QTest::newRow("dialog's green") << "QPushButton { background: #2E7D32; color: white; border: none; border-radius: 6px; padding: 6px 14px; }" << false;
        QTest::newRow("light ground") << "QPushButton { background: white; color: #1565C0; border: 1px solid #1565C0; }" << false;
        QTest::newRow("text button") << "" << true;
    }

    void focusedButtonIsMarked()
    {
        QFETCH(QString, stile);
        QFETCH(bool, testo);
        AppTheme::apply(*qApp, AppTheme::lightTheme());
        QWidget w;
        auto* h = new QHBoxLayout(&w);
        // Created before `b` because the default Tab order follows creation: Tab then leads from
        // `prima` to `b`, and Backtab leads back.
        auto* prima = new QPushButton(QStringLiteral("Annulla"), &w);
        auto* b = new QPushButton(QStringLiteral("Conferma"), &w);
        b->setStyleSheet(stile);
        if (testo)
            AppTheme::bottoneTesto(b);
        h->addWidget(prima);
        h->addWidget(b);
        w.resize(360, 80);
        w.show();
        // Keyboard focus belongs to the active window; without this step hasFocus() would stay
        // false.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Puts the focus on the other button, so that the first picture of `b` is surely the
        // unfocused one.
        prima->setFocus();
        // Grabbed from the window, where a button without a ground of its own shows the page.
        const auto foto = [&] { return w.grab(b->geometry()).toImage(); };
        const QImage senza = foto();
        // From the keyboard, as a scorer moves through a dialog.
        QTest::keyClick(prima, Qt::Key_Tab);
        QTRY_VERIFY(b->hasFocus());
        const QImage con = foto();
        Leggibilita::foto(&w, QStringLiteral("fuoco_%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));
        // A single pixel from the gap between the two buttons, the second one past the right edge
        // of `prima`. It shows the page only while the layout leaves at least two pixels between
        // them.
        const QColor pagina = w.grab(QRect(prima->geometry().right() + 2, b->y() + b->height() / 2, 1, 1)).toImage().pixelColor(0, 0);
        const int y = b->height() / 2;
        // Taken from the unfocused picture, six pixels in, so the ring cannot colour the
        // reference.
        const QColor fondo = senza.pixelColor(6, y);
        double controFondo = 0;
        double controPagina = 0;
        // The ring is sought in the three outermost columns at mid height. The two maxima are kept
        // apart and may come from different pixels: one line can stand out from the button and its
        // neighbour from the page.
        for (int x = 0; x < 3; ++x) {
            controFondo = std::max(controFondo, ColorManager::contrasto(con.pixelColor(x, y), fondo));
            controPagina = std::max(controPagina, ColorManager::contrasto(con.pixelColor(x, y), pagina));
        }
        QVERIFY2(controFondo >= 3.0 && controPagina >= 3.0,
                 qPrintable(QStringLiteral("against the button %1, against the page %2").arg(controFondo).arg(controPagina)));
        // The focus gone, the button is drawn as before.
        QTest::keyClick(b, Qt::Key_Backtab);
        QTRY_VERIFY(prima->hasFocus());
        // The whole picture is compared, so even one pixel left over from the ring fails.
        QCOMPARE(foto(), senza);
    }

    // A text is shrunk towards the minimum before anything is cut; only what the minimum cannot
    // hold is elided, and the result always fits the width.
    void textFittedToItsBox_data()
    {
        // `ridotto` expects a font below the starting 16 pixels, `intero` the text returned
        // unchanged.
        QTest::addColumn<QString>("testo");
        QTest::addColumn<int>("larghezza");
        QTest::addColumn<bool>("ridotto");
        QTest::addColumn<bool>("intero");
        QTest::newRow("fits as it is") << "PALLAVOLO" << 400 << false << true;
        QTest::newRow("fits once shrunk") << "PALLAVOLO BORGO ANTICO SAN MARTINO" << 260 << true << true;
        QTest::newRow("elided at the minimum") << "PALLAVOLO BORGO ANTICO SAN MARTINO" << 90 << true << false;
        // With width 0 the returned text may take up no room, yet the font must still stop at the
        // minimum of 11.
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
        // Fractional metrics are used because whole-pixel ones could round away a small overflow.
        QVERIFY(QFontMetricsF(t.font).horizontalAdvance(t.testo) <= larghezza);
        // Bold must survive the fitting, since a change of weight would change the measured width
        // too.
        QCOMPARE(t.font.bold(), true);
    }

    // An unknown name gives an empty text and a fully transparent picture, so a screen shows
    // nothing in place of the font's missing-character box.
    void unknownIconIsEmpty()
    {
        QVERIFY(Icone::glifo(QStringLiteral("non-esiste")).isEmpty());
        const QImage img = Icone::pixmap(QStringLiteral("non-esiste"), 16, Qt::black, 1.0).toImage();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                QCOMPARE(qAlpha(img.pixel(x, y)), 0);
        // The HTML must name the icon font itself, because the surrounding text's font would not
        // draw the glyph as this icon.
        QVERIFY(Icone::html(QStringLiteral("warning"), Qt::red).contains(QStringLiteral("Material Icons")));
    }
};

QTEST_MAIN(TestTheme)
#include "test_theme.moc"
