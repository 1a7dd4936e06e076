/*
 * Turns icon names into glyphs of the bundled font and paints them as pixmaps, scalable icons or
 * rich text. A name is looked up in one table by `glifo`, and the painted forms all go through
 * `dipingi`, which draws the character as text. The font family and the table are built on first
 * use and then kept for the life of the process. An unknown name is no error: the painted result
 * is simply transparent.
 */
#include "core/theme/icone.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QLabel>
#include <QPainter>

namespace {

// The code points of the icons in use (the font's own names).
const QHash<QString, char16_t>& tabella()
{
    // Built once and returned by reference: `glifo` compares an iterator with the end taken from a
    // second call, which is valid only on the same hash.
    static const QHash<QString, char16_t> t {
        { QStringLiteral("account_circle"), 0xe853 },
        { QStringLiteral("add"), 0xe145 },
        { QStringLiteral("arrow_back"), 0xe5c4 },
        { QStringLiteral("arrow_downward"), 0xe5db },
        { QStringLiteral("arrow_upward"), 0xe5d8 },
        { QStringLiteral("assignment"), 0xe85d },
        { QStringLiteral("badge"), 0xea67 },
        { QStringLiteral("block"), 0xe14b },
        { QStringLiteral("build"), 0xe869 },
        { QStringLiteral("calendar_today"), 0xe935 },
        { QStringLiteral("cancel"), 0xe5c9 },
        { QStringLiteral("cast"), 0xe307 },
        { QStringLiteral("check"), 0xe5ca },
        { QStringLiteral("check_circle"), 0xe86c },
        { QStringLiteral("chevron_right"), 0xe5cc },
        { QStringLiteral("close"), 0xe5cd },
        { QStringLiteral("cloud"), 0xe2bd },
        { QStringLiteral("cloud_done"), 0xe2bf },
        { QStringLiteral("cloud_off"), 0xe2c1 },
        { QStringLiteral("cloud_upload"), 0xe2c3 },
        { QStringLiteral("content_copy"), 0xe14d },
        { QStringLiteral("delete"), 0xe872 },
        { QStringLiteral("description"), 0xe873 },
        { QStringLiteral("do_not_disturb_on"), 0xe644 },
        { QStringLiteral("drag_handle"), 0xe25d },
        { QStringLiteral("edit"), 0xe3c9 },
        { QStringLiteral("error"), 0xe000 },
        { QStringLiteral("event"), 0xe878 },
        { QStringLiteral("fiber_manual_record"), 0xe061 },
        { QStringLiteral("flag"), 0xe153 },
        { QStringLiteral("gavel"), 0xe90e },
        { QStringLiteral("groups"), 0xf233 },
        { QStringLiteral("history"), 0xe889 },
        { QStringLiteral("home"), 0xe88a },
        { QStringLiteral("hourglass_empty"), 0xe88b },
        { QStringLiteral("inbox"), 0xe156 },
        { QStringLiteral("info"), 0xe88e },
        { QStringLiteral("insert_drive_file"), 0xe24d },
        { QStringLiteral("lock"), 0xe897 },
        { QStringLiteral("person"), 0xe7fd },
        { QStringLiteral("people"), 0xe7fb },
        { QStringLiteral("picture_as_pdf"), 0xe415 },
        { QStringLiteral("play_arrow"), 0xe037 },
        { QStringLiteral("public"), 0xe80b },
        { QStringLiteral("radio_button_checked"), 0xe837 },
        { QStringLiteral("radio_button_unchecked"), 0xe836 },
        { QStringLiteral("refresh"), 0xe5d5 },
        { QStringLiteral("remove"), 0xe15b },
        { QStringLiteral("remove_circle_outline"), 0xe15d },
        { QStringLiteral("save"), 0xe161 },
        { QStringLiteral("science"), 0xea4b },
        { QStringLiteral("settings"), 0xe8b8 },
        { QStringLiteral("settings_ethernet"), 0xe8be },
        { QStringLiteral("signal_cellular_alt"), 0xe202 },
        { QStringLiteral("sports_volleyball"), 0xea31 },
        { QStringLiteral("stop"), 0xe047 },
        { QStringLiteral("swap_horiz"), 0xe8d4 },
        { QStringLiteral("sync"), 0xe627 },
        { QStringLiteral("sync_problem"), 0xe629 },
        { QStringLiteral("tv"), 0xe333 },
        { QStringLiteral("visibility"), 0xe8f4 },
        { QStringLiteral("visibility_off"), 0xe8f5 },
        { QStringLiteral("vpn_key"), 0xe0da },
        { QStringLiteral("warning"), 0xe002 },
        { QStringLiteral("wifi"), 0xe63e },
        { QStringLiteral("wifi_off"), 0xe648 },
    };
    return t;
}

// Fits the glyph to the shorter side and centres it: a 40 x 24 rectangle gets a 24 pixel font.
// Painter state is restored, since the painter may belong to a widget that goes on drawing.
void dipingi(QPainter* p, const QRect& r, const QString& nome, const QColor& colore)
{
    const QString g = Icone::glifo(nome);
    if (g.isEmpty())
        return;
    p->save();
    p->setRenderHint(QPainter::TextAntialiasing);
    p->setFont(Icone::font(qMin(r.width(), r.height())));
    p->setPen(colore);
    p->drawText(r, Qt::AlignCenter, g);
    p->restore();
}

// Keeps only the name and colour and draws the glyph again for each request, so that it is sharp
// at every size instead of being a stretched image.
class MotoreIcona final : public QIconEngine {
public:
    MotoreIcona(QString nome, QColor colore)
        : m_nome(std::move(nome))
        , m_colore(colore)
    {
    }
    void paint(QPainter* p, const QRect& r, QIcon::Mode mode, QIcon::State) override
    {
        QColor c = m_colore;
        // Fades in proportion to the colour's own opacity: opaque becomes 0.38, half transparent
        // 0.19. The other modes and the on/off state change nothing.
        if (mode == QIcon::Disabled)
            c.setAlphaF(c.alphaF() * 0.38);
        dipingi(p, r, m_nome, c);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pm(size * scale);
        pm.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is modified and returned.
            QPainter p(&pm);
            paint(&p, QRect(QPoint(), pm.size()), mode, state);
        }
        // Set after painting, so that the drawing above works in the pixmap's real pixels; set
        // earlier, the painter's coordinates would be scaled as well.
        pm.setDevicePixelRatio(scale);
        return pm;
    }
    // `QIcon` calls this when a shared icon must detach; the copy is owned by the caller.
    QIconEngine* clone() const override { return new MotoreIcona(m_nome, m_colore); }

private:
    QString m_nome;
    QColor m_colore;
};

} // namespace

namespace Icone {

QString famiglia()
{
    static const QString f = [] {
        // A failed load gives an id without families, and the empty result is kept: there is no
        // second attempt. The first call needs an existing `QGuiApplication`, as the font database
        // does.
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/MaterialIcons-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return f;
}

QFont font(int pixel)
{
    QFont f(famiglia());
    // Qt refuses pixel sizes of zero or less, which an empty rectangle would otherwise produce.
    f.setPixelSize(qMax(1, pixel));
    // Without merging, a character lacking in this font is not borrowed from some other font of
    // the system.
    f.setStyleStrategy(QFont::NoFontMerging);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QStringList nomi()
{
    // The order is that of the hash, hence arbitrary; sort the names before showing them.
    return tabella().keys();
}

QString glifo(const QString& nome)
{
    const auto it = tabella().constFind(nome);
    if (it == tabella().constEnd())
        return {};
    // One `QChar` is enough because the table's codes are 16-bit values, with no surrogate pairs.
    return QString(QChar(*it));
}

QPixmap pixmap(const QString& nome, int lato, const QColor& colore, qreal rapportoPixel)
{
    // Zero, the default, or a negative ratio stands for the application's ratio, or 1 when there
    // is no application object.
    if (rapportoPixel <= 0)
        rapportoPixel = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // A side of 24 at ratio 1.5 gives 36 x 36 real pixels, which the ratio set at the end makes
    // count as 24 x 24 in layouts.
    QPixmap pm(QSize(lato, lato) * rapportoPixel);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        dipingi(&p, QRect(QPoint(), pm.size()), nome, colore);
    }
    pm.setDevicePixelRatio(rapportoPixel);
    return pm;
}

QIcon icona(const QString& nome, const QColor& colore)
{
    // The `QIcon` takes ownership of the engine.
    return QIcon(new MotoreIcona(nome, colore));
}

QString html(const QString& nome, const QColor& colore, int pixel)
{
    // With no positive size the fragment inherits the font size of the text around it.
    const QString size = pixel > 0 ? QStringLiteral(" font-size:%1px;").arg(pixel) : QString();
    // The colour is written with its opacity first: opaque 1565C0 becomes "#ff1565c0". The
    // arguments are replaced in a single pass, so a "%" inside one of them is not expanded again.
    return QStringLiteral("<span style=\"font-family:'%1'; color:%2;%3\">%4</span>")
        .arg(famiglia(), colore.name(QColor::HexArgb), size, glifo(nome));
}

void suEtichetta(QLabel* label, const QString& nome, int lato, const QColor& colore)
{
    // Uses the label's own pixel ratio rather than the application's, which can differ when
    // several screens are attached.
    label->setPixmap(pixmap(nome, lato, colore, label->devicePixelRatioF()));
    label->setAlignment(Qt::AlignCenter);
}

} // namespace Icone
