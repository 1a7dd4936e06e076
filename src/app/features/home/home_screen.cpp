/*
 * Shows the home menu as eight self-painted tiles whose content is derived from the application's
 * state holders. A change in any watched holder runs rebuild, which recomputes the whole item list
 * and hands it to placeTiles; a resize runs placeTiles alone, on the items already there.
 * Separately, when the current match becomes a different one, _refreshData rereads it from the
 * database and has the dependent holders load their data, and their signals come back through
 * rebuild. Tiles and items are paired by list position, so both must keep the same order.
 */
#include "features/home/home_screen.h"

#include "core/database/database_helper.h"
#include "core/responsive/responsive.h"
#include "core/theme/color_manager.h"
#include "core/theme/icone.h"
#include "providers/auth_provider.h"
#include "providers/gara_provider.h"
#include "providers/giocatori_provider.h"
#include "providers/home_providers.h"
#include "providers/imposta_gara_provider.h"
#include "providers/provider_scope.h"
#include "providers/tesserati_provider.h"
#include "router/app_router.h"
#include "widgets/tastiera.h"

#include <QAbstractButton>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

// Pixel measures for one tile, all chosen together from the window size rather than from the
// tile's own size.
struct Sizes {
    int icon, label, badgeIcon, badgePadding, badgeOffset;
};

Sizes sizesFor(QSize window)
{
    const ResponsiveSize r(window);
    return r.responsiveValue(Sizes{36, 11, 24, 4, 6}, Sizes{42, 12, 28, 6, 7}, Sizes{48, 13, 32, 8, 8});
}

// A tile that paints itself entirely from its copy of the item, so nothing changes on screen until
// set is called again.
class MenuButton : public QAbstractButton {
public:
    MenuButton(const _MenuItem& item, QWidget* parent)
        : QAbstractButton(parent)
        , m_item(item)
    {
        setObjectName(QStringLiteral("homeTile%1").arg(item.place));
        setAccessibleName(item.label);
        setCursor(Qt::PointingHandCursor);
    }
    // Called on every rebuild and every resize; it replaces the whole item, including the object
    // name, which follows the item's place.
    void set(const _MenuItem& item, bool disabled, QSize window)
    {
        m_item = item;
        m_window = window;
        setObjectName(QStringLiteral("homeTile%1").arg(item.place));
        setEnabled(item.attivo(disabled));
        setAccessibleName(item.label);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Sizes s = sizesFor(m_window);
        // A disabled tile loses its own colour for grey, and the gradient below is derived from
        // whichever was chosen.
        const QColor base = isEnabled() ? m_item.color : QColor(0x9E, 0x9E, 0x9E);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, base.lighter(115));
        g.setColorAt(1, base.darker(120));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(rect(), 14, 14);
        // The pressed state is a translucent black layer over the finished background, drawn
        // before icon and label so that these stay bright.
        if (isDown()) {
            p.setBrush(QColor(0, 0, 0, 40));
            p.drawRoundedRect(rect(), 14, 14);
        }
        p.setFont(Icone::font(s.icon));
        p.setPen(Qt::white);
        // Icon and label are placed around the middle line. With a height of 200 and an icon of
        // 36, the icon's band runs from 60 to 104 and the label starts at 106.
        const int mid = height() / 2;
        p.drawText(QRect(0, mid - s.icon - 4, width(), s.icon + 8), Qt::AlignCenter, Icone::glifo(m_item.icon));
        QFont f = font();
        f.setPixelSize(s.label);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(4, mid + 6, width() - 8, s.label * 2), Qt::AlignHCenter | Qt::AlignTop, m_item.label);
        drawBadge(p, s);
        if (hasFocus()) {
            // Where the keyboard is: a white ring inside the tile.
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Qt::white, 3));
            p.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 11, 11);
        }
    }

private:
    // Draws at most one badge in the top right corner: a pill with text, or a disc with a status
    // glyph. An empty text or a missing status draws nothing.
    void drawBadge(QPainter& p, const Sizes& s)
    {
        if (m_item.statusType == StatusType::number && !m_item.statusText.isEmpty()) {
            QFont f = font();
            f.setBold(true);
            // A badgeIcon of 24 gives 9.6, cut to 9 pixels; the floor of 8 would matter only for
            // sizes below 20.
            f.setPixelSize(std::max(8, int(s.badgeIcon * 0.4)));
            const QFontMetrics fm(f);
            const QString test = m_item.isTest ? QStringLiteral("TEST ") : QString();
            // Measured on prefix and text together, because the pill is drawn before either of
            // them.
            const int w = fm.horizontalAdvance(test + m_item.statusText) + 2 * s.badgePadding;
            const int h = fm.height() + s.badgePadding;
            const QRect r(width() - s.badgeOffset - w, s.badgeOffset, w, h);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            // A radius of half the height makes the two ends semicircles.
            p.drawRoundedRect(r, h / 2.0, h / 2.0);
            p.setFont(f);
            int x = r.left() + s.badgePadding;
            if (!test.isEmpty()) {
                p.setPen(QColor(0xFF, 0xA0, 0x00));
                p.drawText(QRect(x, r.top(), w, h), Qt::AlignLeft | Qt::AlignVCenter, test);
                // The text starts where the prefix ended, which lets the two parts have different
                // colours.
                x += fm.horizontalAdvance(test);
            }
            p.setPen(isEnabled() ? m_item.color : QColor(0x9E, 0x9E, 0x9E));
            p.drawText(QRect(x, r.top(), w, h), Qt::AlignLeft | Qt::AlignVCenter, m_item.statusText);
        } else if (m_item.statusType == StatusType::check && m_item.checkStatus) {
            const int d = s.badgeIcon;
            const QRect r(width() - s.badgeOffset - d, s.badgeOffset, d, d);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(r);
            QString glyph;
            QColor c;
            switch (*m_item.checkStatus) {
            case CheckStatus::ok: glyph = Icone::glifo(QStringLiteral("check_circle")); c = QColor(0x43, 0xA0, 0x47); break;
            case CheckStatus::warning: glyph = Icone::glifo(QStringLiteral("warning")); c = QColor(0xFB, 0x8C, 0x00); break;
            // A red cross: an error must not look like the warning's exclamation mark.
            case CheckStatus::error: glyph = Icone::glifo(QStringLiteral("cancel")); c = QColor(0xE5, 0x39, 0x35); break;
            }
            p.setFont(Icone::font(int(d * 0.85)));
            p.setPen(c);
            p.drawText(r, Qt::AlignCenter, glyph);
        }
    }

    _MenuItem m_item;
    QSize m_window;
};

} // namespace

// Takes two sizes: the window decides device type, orientation and spacing, while the available
// area is what the tiles divide among themselves. Only a mobile window taller than wide changes
// the default columns and rows.
MenuGridLayout MenuGridLayout::per(QSize window, QSize available)
{
    const ResponsiveSize r(window);
    MenuGridLayout l;
    const bool mobile = r.deviceType() == DeviceType::mobile;
    if (mobile && window.height() > window.width()) {
        l.columns = 2;
        l.rows = 4;
    }
    l.margin = r.responsiveValue(8, 12, 16);
    l.spacing = r.responsiveValue(8, 10, 12);
    // Two margins and the gaps between tiles are taken off before dividing. For 400 x 800 with 2
    // columns, 4 rows, and margin and spacing of 8, a tile is (400 - 16 - 8) / 2 = 188 wide and
    // (800 - 16 - 24) / 4 = 190 high.
    l.tile = QSizeF((available.width() - 2.0 * l.margin - (l.columns - 1) * l.spacing) / l.columns,
                    (available.height() - 2.0 * l.margin - (l.rows - 1) * l.spacing) / l.rows);
    return l;
}

// Anything other than 0 and 1 counts as an error, negative values included.
CheckStatus HomeScreen::checkStatusDi(int livello)
{
    return livello == 0 ? CheckStatus::ok : livello == 1 ? CheckStatus::warning : CheckStatus::error;
}

// Works from its arguments alone. The items must be appended in order of place, since the screen
// gives the item at index i to tile i.
QList<_MenuItem> HomeScreen::menuItems(const std::optional<Gara>& gara, bool impostata, int livelloGiocatori,
                                       int livelloTesserati, int livelloFirme)
{
    const bool haGara = gara.has_value();
    const QString id = haGara ? QString::number(gara->id) : QString();
    auto item = [&](int place, const char* icon, const char* label, std::optional<QString> route, QColor color,
                    bool enabled) {
        _MenuItem m;
        m.place = place;
        m.icon = QString::fromUtf8(icon);
        m.label = QString::fromUtf8(label);
        m.route = std::move(route);
        m.color = color;
        m.enabled = enabled;
        return m;
    };
    // Without a match the item is returned with no badge, so a level left over from before is not
    // shown.
    auto level = [&](_MenuItem m, int livello) {
        if (haGara) {
            m.statusType = StatusType::check;
            m.checkStatus = checkStatusDi(livello);
        }
        return m;
    };
    QList<_MenuItem> out;
    _MenuItem gare = item(0, "sports_volleyball", "GARE", QStringLiteral("/gare"), QColor(0x1E, 0x88, 0xE5), true);
    if (haGara && !gara->riferimento().isEmpty()) {
        gare.statusType = StatusType::number;
        gare.statusText = gara->riferimento();
        gare.isTest = gara->isTest();
    }
    out << gare;
    // The route contains the match id, so without a match there is none; a match not yet set up
    // passes level 2 and shows the error cross.
    out << level(item(1, "assignment", "IMPOSTA GARA", haGara ? std::optional(QStringLiteral("/imposta-gara/") + id) : std::nullopt,
                      QColor(0x00, 0x89, 0x7B), haGara),
                 impostata ? 0 : 2);
    out << level(item(2, "people", "GIOCATORI", QStringLiteral("/giocatori"), QColor(0x43, 0xA0, 0x47), haGara),
                 livelloGiocatori);
    out << level(item(3, "badge", "TESSERATI", QStringLiteral("/tesserati"), QColor(0x8E, 0x24, 0xAA), haGara),
                 livelloTesserati);
    out << level(item(4, "edit", "FIRME", QStringLiteral("/firme"), QColor(0x6D, 0x4C, 0x41), haGara), livelloFirme);
    std::optional<QString> referto;
    // Either condition alone leads to the result page: id 57 with stato 1 and rifStatoReferto 3
    // gives /risultato/57, while with rifStatoReferto 2 it gives /referee/57.
    if (haGara)
        referto = (gara->stato == 2 || gara->rifStatoReferto > 2 ? QStringLiteral("/risultato/") : QStringLiteral("/referee/")) + id;
    out << item(5, "description", "REFERTO GARA", referto, QColor(0xE5, 0x39, 0x35), haGara);
    out << item(6, "build", "UTILITY", QStringLiteral("/utility"), QColor(0x54, 0x6E, 0x7A), true);
    out << item(7, "settings", "CONFIG", QStringLiteral("/config"), QColor(0x39, 0x49, 0xAB), true);
    return out;
}

HomeScreen::HomeScreen(ProviderScope& scope, QWidget* parent)
    : QWidget(parent)
    , m_scope(scope)
{
    Tastiera::invioPremeIlBottone(this);
    setObjectName(QStringLiteral("HomeScreen"));
    // The tiles are created once with empty items and reused; rebuild gives them their content.
    for (int i = 0; i < 8; ++i) {
        auto* b = new MenuButton(_MenuItem{}, this);
        connect(b, &QAbstractButton::clicked, this, [this, i] {
            // Item and disabled flag are read at the moment of the click, not when the tile was
            // made. The route is dereferenced on the strength of attivo, which must therefore be
            // false for an item without one.
            if (i < m_items.size() && m_items[i].attivo(m_disabled))
                m_scope.get<AppRouter>().go(*m_items[i].route);
        });
        m_tiles << b;
    }
    // The holders have different types, so the signal's address is taken from the type deduced for
    // each argument.
    auto watch = [this](auto* holder) {
        connect(holder, &std::remove_pointer_t<decltype(holder)>::changed, this, &HomeScreen::rebuild);
    };
    watch(&scope.get<SelectedPiattaformaProvider>());
    watch(&scope.get<AuthNotifier>());
    watch(&scope.get<IsGaraImpostataProvider>());
    watch(&scope.get<ValidazioneGiocatoriStatusProvider>());
    watch(&scope.get<ValidazioneTesseratiStatusProvider>());
    watch(&scope.get<ValidazioneFirmeStatusProvider>());
    watch(&scope.get<CurrentGaraProvider>());
    // Second connection to the same signal: Qt runs slots in connection order, so the tiles
    // already show the new match when its data starts loading.
    connect(&scope.get<CurrentGaraProvider>(), &CurrentGaraProvider::changed, this, &HomeScreen::onCurrentGara);
    rebuild();
    const auto& g = scope.get<CurrentGaraProvider>().state();
    // Set before the first refresh: that refresh sets the current match again, and onCurrentGara
    // must recognise the same id and not start another.
    m_lastGaraId = g ? std::optional<qint64>(g->id) : std::nullopt;
    _refreshData();
}

// Gives null for a place outside the list.
QAbstractButton* HomeScreen::tile(int place) const
{
    return m_tiles.value(place);
}

MenuGridLayout HomeScreen::gridLayout() const
{
    return MenuGridLayout::per(Responsive::windowSize(this), size());
}

void HomeScreen::onCurrentGara()
{
    const auto& g = m_scope.get<CurrentGaraProvider>().state();
    const std::optional<qint64> id = g ? std::optional<qint64>(g->id) : std::nullopt;
    // Compares ids only, so an edited match with the same id does not reload. Clearing the match
    // resets the stored id, and choosing 5, none, then 5 again loads twice.
    const bool nuova = id && id != m_lastGaraId;
    m_lastGaraId = id;
    if (nuova)
        _refreshData();
}

void HomeScreen::_refreshData()
{
    ++m_refreshes;
    // A copy, because the set call below replaces the holder's state while this function is still
    // running.
    const auto gara = m_scope.get<CurrentGaraProvider>().state();
    if (!gara)
        return;
    const qint64 id = gara->id;
    // The calls below emit signals whose handlers could destroy this screen, so the pointer is
    // tested before m_scope is used again.
    QPointer<HomeScreen> self(this);
    auto rows = m_scope.get<DatabaseHelper>().select(QStringLiteral("SELECT * FROM tblGara WHERE GaraId = ?"), {id});
    // If the query fails, finds no row or the row cannot be converted, the match already held
    // stays current and the loads go on with its id.
    if (rows && !rows->isEmpty()) {
        if (auto letta = Gara::fromMap(rows->first()))
            m_scope.get<CurrentGaraProvider>().set(*letta);
    }
    if (!self)
        return;
    (void)m_scope.get<ImpostaGaraNotifier>().caricaDatiGara(id);
    if (!self)
        return;
    m_scope.get<GiocatoriNotifier>().caricaDati(id);
    if (!self)
        return;
    m_scope.get<TesseratiNotifier>().caricaDati(id);
}

// Recomputes everything whichever holder changed. m_disabled and m_items must both be up to date
// before placeTiles, which passes them to the tiles.
void HomeScreen::rebuild()
{
    m_disabled = !m_scope.get<AuthNotifier>().state().puoUsareApp();
    m_items = menuItems(m_scope.get<CurrentGaraProvider>().state(), m_scope.get<IsGaraImpostataProvider>().state(),
                        m_scope.get<ValidazioneGiocatoriStatusProvider>().state(),
                        m_scope.get<ValidazioneTesseratiStatusProvider>().state(),
                        m_scope.get<ValidazioneFirmeStatusProvider>().state());
    placeTiles();
    // Repaints the screen's own background, whose colour depends on the selected platform.
    update();
}

void HomeScreen::placeTiles()
{
    const QSize window = Responsive::windowSize(this);
    const MenuGridLayout l = gridLayout();
    for (int i = 0; i < m_tiles.size(); ++i) {
        auto* b = static_cast<MenuButton*>(m_tiles[i]);
        // value gives an empty item if the list is shorter than the tiles, and the cast holds
        // because only MenuButton objects are appended to m_tiles.
        b->set(m_items.value(i), m_disabled, window);
        // Tiles fill row by row: with 2 columns, tile 5 goes to column 1 of row 2.
        const int c = i % l.columns, r = i / l.columns;
        const qreal x = l.margin + c * (l.tile.width() + l.spacing);
        const qreal y = l.margin + r * (l.tile.height() + l.spacing);
        // Positions stay fractional until here, so rounding does not add up from one tile to the
        // next.
        b->setGeometry(QRectF(x, y, l.tile.width(), l.tile.height()).toRect());
    }
}

// The items are kept as they are; only geometry and the window-dependent sizes are worked out
// again.
void HomeScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeTiles();
}

// Fills the background with the platform's colour at 15% opacity, or with the application's blue
// when no platform is selected.
void HomeScreen::paintEvent(QPaintEvent*)
{
    const auto& p = m_scope.get<SelectedPiattaformaProvider>().state();
    QColor c = p ? p->color() : ColorManager::appBlue();
    c.setAlphaF(0.15);
    QPainter(this).fillRect(rect(), c);
}
