#include "core/theme/app_theme.h"

#include "core/theme/color_manager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>

#include <algorithm>

namespace {

// Light tones of the application's blue, as a tonal palette would give them.
const QColor kPrimary(0x15, 0x65, 0xC0);
const QColor kOnPrimary(0xFF, 0xFF, 0xFF);
const QColor kSurface(0xFA, 0xF9, 0xFF);
const QColor kSurfaceVariant(0xE0, 0xE2, 0xEC);
const QColor kOnSurface(0x1A, 0x1B, 0x20);
const QColor kOnSurfaceVariant(0x44, 0x47, 0x4F);
const QColor kOutline(0x74, 0x77, 0x7F);
// The keyboard focus mark of buttons: black is the one colour that stands out (3:1 or more) both
// from the blue, green, red and grey grounds of the buttons and from the light page around them.
const QColor kFuoco(0x00, 0x00, 0x00);

// The theme's widget style: Fusion, with the marks Fusion draws too faintly for a venue's light.
// - A check box's or radio button's edge: Fusion derives it from the window colour, light grey on
//   white (1.6:1); here
//   it is the theme's outline (4.5:1), or the blue with the keyboard focus. Disabled: fainter.
// - The keyboard focus on a push or tool button: Fusion's frame is the blue at a third of its
//   strength, lost on a blue button; here a 2 px ring at the button's edge. Only when the focus
//   came from the keyboard, as Fusion does: a tap leaves no ring behind.
class StileApp : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const override
    {
        if (pe == PE_FrameFocusRect && (qobject_cast<const QPushButton*>(w) || qobject_cast<const QToolButton*>(w))) {
            if (!(opt->state & State_KeyboardFocusChange))
                return;
            p->save();
            p->setRenderHint(QPainter::Antialiasing, true);
            p->setPen(QPen(kFuoco, 2));
            p->setBrush(Qt::NoBrush);
            const QRectF r = QRectF(w->rect()).adjusted(1, 1, -1, -1);
            const qreal raggio = std::min<qreal>(6, r.height() / 2);
            p->drawRoundedRect(r, raggio, raggio);
            p->restore();
            return;
        }
        QProxyStyle::drawPrimitive(pe, opt, p, w);
        if (pe == PE_IndicatorCheckBox || pe == PE_IndicatorRadioButton) {
            // Over Fusion's own edge, on the same pixels.
            const bool fuoco = (opt->state & State_HasFocus) && (opt->state & State_KeyboardFocusChange);
            QColor bordo = fuoco ? opt->palette.color(QPalette::Highlight) : kOutline;
            if (!(opt->state & State_Enabled))
                bordo.setAlpha(120);
            p->save();
            p->setRenderHint(QPainter::Antialiasing, true);
            p->translate(0.5, 0.5);
            p->setPen(QPen(bordo, 1));
            p->setBrush(Qt::NoBrush);
            if (pe == PE_IndicatorRadioButton)
                p->drawEllipse(QRectF(opt->rect.adjusted(0, 0, -1, -1)));
            else
                p->drawRect(opt->rect.adjusted(0, 0, -1, -1));
            p->restore();
        }
    }
};

} // namespace

AppThemeData AppTheme::lightTheme()
{
    AppThemeData t;
    t.style = QStringLiteral("Fusion");

    QPalette p;
    p.setColor(QPalette::Window, kSurface);
    p.setColor(QPalette::WindowText, kOnSurface);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, kSurfaceVariant);
    p.setColor(QPalette::Text, kOnSurface);
    p.setColor(QPalette::PlaceholderText, kOnSurfaceVariant);
    p.setColor(QPalette::Button, kSurface);
    p.setColor(QPalette::ButtonText, kPrimary);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, kPrimary);
    p.setColor(QPalette::HighlightedText, kOnPrimary);
    p.setColor(QPalette::Link, kPrimary);
    p.setColor(QPalette::ToolTipBase, kOnSurface);
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, kSurfaceVariant);
    p.setColor(QPalette::Mid, kOutline);
    p.setColor(QPalette::Dark, kOnSurfaceVariant);
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, 80));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x1A, 0x1B, 0x20, 0x61));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x1A, 0x1B, 0x20, 0x61));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x1A, 0x1B, 0x20, 0x61));
    t.palette = p;

    const QString primary = ColorManager::colorToHex(kPrimary);
    const QString variant = ColorManager::colorToHex(kSurfaceVariant);
    const QString outline = ColorManager::colorToHex(kOutline);
    t.styleSheet = QStringLiteral(
        // Title bars of screens: centred title on the surface, a slight shadow line below.
        "QWidget#titleBar { background: %1; border-bottom: 2px solid %3; }\n"
        "QLabel#titleBarTitle { font-size: 20px; }\n"
        // Cards: raised panels with a margin of 8.
        "QFrame[card=\"true\"] { background: white; border: 1px solid %3; border-radius: 12px;"
        " margin: 8px; }\n"
        // Text fields: filled, outlined, radius 8, inner space 16 x 12.
        "QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox, QDateEdit {"
        " background: %3; border: 1px solid %4; border-radius: 8px; padding: 12px 16px; }\n"
        "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus,"
        " QSpinBox:focus, QDateEdit:focus { border: 2px solid %2; }\n"
        // Raised buttons: inner space 24 x 12, radius 8.
        "QPushButton { background: %2; color: white; border: none; border-radius: 8px;"
        " padding: 12px 24px; font-weight: 500; }\n"
        "QPushButton:hover { background: #1e74d6; }\n"
        "QPushButton:pressed { background: #0f4f99; }\n"
        "QPushButton:disabled { background: %3; color: #8a8c94; }\n"
        // A button given a light ground of its own (its style sheet or a parent's) without a text
        // colour: dark text instead of the raised buttons' white (see `TestoSuFondoChiaro`).
        "QPushButton[fondoChiaro=\"true\"] { color: %5; }\n"
        "QPushButton[fondoChiaro=\"true\"]:disabled { color: #6f7179; }\n"
        "QPushButton[flat=\"true\"] { background: transparent; color: %2; padding: 8px 12px; }\n"
        // Text buttons: no fill, the label in the tone's colour; destructive ones in red.
        "QPushButton[testo=\"true\"] { background: transparent; color: %2; padding: 8px 12px; }\n"
        "QPushButton[testo=\"true\"]:hover { background: rgba(21, 101, 192, 20); }\n"
        "QPushButton[testo=\"true\"]:pressed { background: rgba(21, 101, 192, 45); }\n"
        "QPushButton[testo=\"true\"]:focus { border: 1px solid %2; }\n"
        "QPushButton[testo=\"true\"]:disabled { background: transparent; color: #8a8c94; }\n"
        "QPushButton[testo=\"true\"][tono=\"errore\"] { color: #ba1a1a; }\n"
        "QPushButton[testo=\"true\"][tono=\"errore\"]:hover { background: rgba(186, 26, 26, 20); }\n"
        "QPushButton[testo=\"true\"][tono=\"avviso\"] { color: #e65100; }\n"
        "QPushButton[testo=\"true\"][tono=\"avviso\"]:hover { background: rgba(230, 81, 0, 20); }\n"
        "QToolTip { color: white; background: #1a1b20; border: none; padding: 4px 8px; }\n")
                       .arg(QStringLiteral("#faf9ff"), primary, variant, outline, ColorManager::colorToHex(kOnSurface));

    QFont font = QApplication::font();
    const QString family = loadFonts();
    if (!family.isEmpty())
        font.setFamily(family);
    font.setPointSizeF(10.5);
    t.font = font;
    return t;
}

namespace {

// Names every dialog that comes up without an accessible name after its title (the window title,
// else the heading of the application's dialog frame): Qt's own message boxes and pickers too.
class NomiDialoghi : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->accessibleName().isEmpty())
                dialog->setAccessibleName(AppTheme::titoloDialogo(dialog));
        return false;
    }
};

// What every button of the application shares beyond its looks.
// - Watches every push button as it is styled or its style sheet changes: one whose ground is
//   light and whose label would be the raised buttons' white is marked `fondoChiaro`, and the
//   theme's rule for that mark gives it dark text; a mark whose ground turned dark is taken away.
// - Enter on a focused push or tool button presses that button. Qt leaves Enter on a button that
//   is not a dialog's default to the dialog, which presses its default button instead: a focused
//   "Chiudi" would confirm the dialog it should close.
class FiltroBottoni : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        // The style sheet's colours are in the palette once the style has polished the button: the
        // palette change it makes, a later style change, or the show that follows the first polish
        // (the Polish event itself comes before the style's polish).
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
        case QEvent::Show:
            if (auto* b = qobject_cast<QPushButton*>(watched); b && !m_inCorso) {
                m_inCorso = true;
                AppTheme::adattaTestoBottone(b);
                m_inCorso = false;
            }
            return false;
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(event);
            if ((k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) || k->modifiers() & ~Qt::KeypadModifier)
                return false;
            auto* b = qobject_cast<QAbstractButton*>(watched);
            // A key reaches a button only when it has the focus (or when nothing under it took it).
            if (!b || !b->isEnabled() || !b->isVisible()
                || (!qobject_cast<QPushButton*>(b) && !qobject_cast<QToolButton*>(b)))
                return false;
            if (!k->isAutoRepeat())
                b->click();
            return true;
        }
        default:
            return false;
        }
    }

private:
    bool m_inCorso = false;
};

} // namespace

void AppTheme::adattaTestoBottone(QPushButton* button)
{
    // The style sheet's ground and text colour of the enabled state are in the button's palette
    // once it is polished. A ground that is not really there (a text button, a transparent one)
    // leaves the label to whoever chose its colour.
    const QColor fondo = button->palette().color(QPalette::Active, QPalette::Button);
    if (fondo.alpha() < 128)
        return;
    const bool marcato = button->property("fondoChiaro").toBool();
    const bool biancoIlleggibile = ColorManager::contrasto(Qt::white, fondo) < 3.0;
    const QColor testo = button->palette().color(QPalette::Active, QPalette::ButtonText);
    bool marca = marcato;
    if (!marcato && biancoIlleggibile && ColorManager::contrasto(testo, fondo) < 3.0)
        marca = true;
    else if (marcato && !biancoIlleggibile)
        marca = false;
    if (marca == marcato)
        return;
    button->setProperty("fondoChiaro", marca);
    button->style()->unpolish(button);
    button->style()->polish(button);
}

QString AppTheme::titoloDialogo(const QWidget* dialog)
{
    if (!dialog->windowTitle().isEmpty())
        return dialog->windowTitle();
    for (const char* name : {"dialogHeaderTitle", "overlayTitle"})
        if (const auto* l = dialog->findChild<QLabel*>(QLatin1String(name)); l && !l->text().isEmpty())
            return l->accessibleName().isEmpty() ? l->text() : l->accessibleName();
    return {};
}

void AppTheme::nominaDialoghi(QApplication& app)
{
    static const char* const kInstallato = "orventoNomiDialoghi";
    if (app.property(kInstallato).toBool())
        return;
    app.setProperty(kInstallato, true);
    app.installEventFilter(new NomiDialoghi(&app));
}

void AppTheme::apply(QApplication& app, const AppThemeData& theme)
{
    nominaDialoghi(app);
    static const char* const kFiltroBottoni = "orventoFiltroBottoni";
    if (!app.property(kFiltroBottoni).toBool()) {
        app.setProperty(kFiltroBottoni, true);
        app.installEventFilter(new FiltroBottoni(&app));
    }
    if (QStyle* style = QStyleFactory::create(theme.style))
        QApplication::setStyle(new StileApp(style));
    QApplication::setPalette(theme.palette);
    QApplication::setFont(theme.font);
    app.setStyleSheet(theme.styleSheet);
}

QString AppTheme::loadFonts()
{
    static QString loaded = [] {
        if (QFontDatabase::families().contains(QStringLiteral("Roboto")))
            return QStringLiteral("Roboto");
        const QDir dir(QStringLiteral("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF"));
        QString family;
        for (const char* name : {"Roboto-Regular.ttf", "Roboto-Bold.ttf", "Roboto-Medium.ttf"}) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            if (!QFileInfo::exists(path))
                continue;
            const int id = QFontDatabase::addApplicationFont(path);
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (family.isEmpty() && !families.isEmpty())
                family = families.first();
        }
        return family;
    }();
    return loaded;
}

void AppTheme::bottoneTesto(QPushButton* button, Tono tono)
{
    button->setProperty("testo", true);
    button->setProperty("tono", tono == Tono::Errore   ? QStringLiteral("errore")
                                : tono == Tono::Avviso ? QStringLiteral("avviso")
                                                       : QStringLiteral("primario"));
    // The style sheet reads dynamic properties when the widget is polished: polish again.
    button->style()->unpolish(button);
    button->style()->polish(button);
}
