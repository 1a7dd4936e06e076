/*
 * Shows the state of the session, network, synchronisation, match, scoreboard, clock and battery
 * in one strip. Provider signals, timer ticks and path changes all end in rebuild, which reads the
 * current states again and sets the widgets from them. Static rule functions choose the title,
 * menu cell, battery colour and badge text without touching a widget. The buttons hand navigation
 * to ShellNavigation, except the account button, which opens an overlay whose user-name row counts
 * taps to switch a mode.
 */
#include "widgets/app_top_bar.h"

#include "core/constants/app_constants.h"
#include "core/network/platform_logo_service.h"
#include "core/theme/color_manager.h"
#include "core/theme/icone.h"
#include "core/utils/clock.h"
#include "core/utils/fire_and_forget.h"
#include "providers/piattaforme_provider.h"
#include "platform/native_plugins.h"
#include "providers/auth_provider.h"
#include "providers/connectivity_provider.h"
#include "providers/gara_provider.h"
#include "providers/home_providers.h"
#include "providers/provider_scope.h"
#include "providers/sync_provider.h"
#include "providers/tabellone_provider/tabellone_provider.h"
#include "widgets/bottone_contenitore.h"
#include "widgets/messenger.h"
#include "widgets/overlay_dialog.h"
#include "widgets/shell_navigation.h"
#include "widgets/tastiera.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <type_traits>

// ---------------------------------------------------------------------------------------------
// Battery

BatteryLevel::BatteryLevel(ProviderScope&)
{
    // The source is chosen inside the reader, each time it runs, so a plug-in registered after
    // construction is still picked up.
    m_reader = [] () -> std::optional<int> {
        // The host's battery plug-in when it registered one, else the kernel's power-supply class.
        if (NativePlugins::has(QStringLiteral("battery"))) {
            const auto answer = NativePlugins::call(QStringLiteral("battery"), QStringLiteral("getBatteryLevel"));
            // Once a plug-in is registered its failure is final: the kernel files are not tried in
            // its place.
            if (!answer)
                return std::nullopt;
            const QJsonValue v = QJsonDocument::fromJson(*answer).object().value(QStringLiteral("level"));
            // toInt() turns a missing value into 0, which would pass for an empty battery, hence
            // the type test.
            if (!v.isDouble())
                return std::nullopt;
            return v.toInt();
        }
        return readPowerSupply(QStringLiteral("/sys/class/power_supply"));
    };
}

// Returns the first battery, in name order, with a usable capacity: with BAT0 and BAT1 both
// readable, the result is BAT0's level and not an average. An entry that cannot be read, or whose
// number lies outside 0 to 100, is skipped and does not end the scan.
std::optional<int> BatteryLevel::readPowerSupply(const QString& root)
{
    const QDir dir(root);
    // The kernel lists its power supplies as symbolic links to directories. QDir::Dirs includes
    // such links; adding NoSymLinks would leave the list empty.
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        QFile type(dir.filePath(name + QStringLiteral("/type")));
        // The kernel ends these files with a newline, so both contents are trimmed before they are
        // compared or parsed.
        if (!type.open(QIODevice::ReadOnly) || type.readAll().trimmed() != "Battery")
            continue;
        QFile cap(dir.filePath(name + QStringLiteral("/capacity")));
        if (!cap.open(QIODevice::ReadOnly))
            continue;
        bool ok = false;
        const int level = cap.readAll().trimmed().toInt(&ok);
        if (ok && level >= 0 && level <= 100)
            return level;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Operator-mode taps

bool TamboTapCounter::tap(qint64 nowMs)
{
    // The pause is measured from the previous tap and not from the first, so a slow series still
    // counts while each gap stays within kMaxPausaMs. A gap of exactly that length is accepted.
    if (m_last && nowMs - *m_last > kMaxPausaMs)
        m_count = 0;
    m_last = nowMs;
    // Counted after the possible restart, so the tap that follows a long pause is number one of a
    // new series.
    ++m_count;
    if (m_count < kTapNecessari)
        return false;
    // A completed series starts again from zero, so the tap right after it does not report true
    // once more unless a single tap is enough.
    m_count = 0;
    return true;
}

// Forgets the time as well as the count, so the next tap is not measured against an earlier
// series.
void TamboTapCounter::reset()
{
    m_count = 0;
    m_last.reset();
}

// ---------------------------------------------------------------------------------------------
// Pure rules

QString AppTopBar::Titolo::testo() const
{
    // The plain twin of the HTML that rebuild assembles: the same parts in the same order, used
    // there to measure and cut the title. A change to one belongs in the other too. With the label
    // "FIRME GARA", a test match and the reference "A12", the result is "FIRME GARA TEST A12".
    QString t = label;
    if (home)
        t += QStringLiteral(" - [") + AppConstants::versione() + QLatin1Char(']');
    // The test mark belongs to the reference and never appears without one.
    if (!riferimento.isEmpty()) {
        if (test)
            t += QStringLiteral(" TEST");
        t += QLatin1Char(' ') + riferimento;
    }
    return t;
}

// The first matching prefix decides the label, and suffisso whether the match reference may follow
// it. With the reference "A12", "/firme" gives "FIRME GARA" and carries the reference, while
// "/utility" leaves it out. The last branch takes every path without a prefix of its own, "/"
// among them, and marks the title as home.
AppTopBar::Titolo AppTopBar::titolo(const QString& path, const std::optional<Gara>& gara)
{
    const QString rif = gara ? gara->riferimento() : QString();
    const bool haRif = !rif.isEmpty();
    Titolo t;
    bool suffisso = true;
    auto starts = [&](const char* p) { return path.startsWith(QLatin1String(p)); };
    if (starts("/gare")) {
        t.label = QStringLiteral("GARE");
        suffisso = false;
    } else if (starts("/imposta-gara")) {
        t.label = QStringLiteral("IMPOSTA GARA");
    } else if (starts("/giocatori")) {
        t.label = haRif ? QStringLiteral("GIOCATORI GARA") : QStringLiteral("GIOCATORI");
    } else if (starts("/tesserati")) {
        t.label = haRif ? QStringLiteral("TESSERATI GARA") : QStringLiteral("TESSERATI");
    } else if (starts("/firme")) {
        t.label = haRif ? QStringLiteral("FIRME GARA") : QStringLiteral("FIRME");
    } else if (starts("/referee") || starts("/risultato")) {
        t.label = QStringLiteral("REFERTO GARA");
    } else if (starts("/utility")) {
        t.label = QStringLiteral("UTILITY");
        suffisso = false;
    } else if (starts("/config")) {
        t.label = QStringLiteral("CONFIG");
        suffisso = false;
    } else {
        t.label = QStringLiteral("Orvento by Dastrel");
        t.home = true;
        suffisso = false;
    }
    // haRif also proves that gara holds a value, because rif is empty without one; the dereference
    // below relies on it.
    if (suffisso && haRif) {
        t.test = gara->isTest();
        t.riferimento = rif;
    }
    return t;
}

// The numbers are cells of the menu grid, counted row by row in two rows of four: 5 is the second
// cell of the second row, shared by "/referee" and "/risultato". A path such as "/" matches no
// prefix and lights no cell.
std::optional<int> AppTopBar::_activeMenuIndex(const QString& path)
{
    static const std::pair<const char*, int> table[] = {
        {"/gare", 0},     {"/imposta-gara", 1}, {"/giocatori", 2}, {"/tesserati", 3}, {"/firme", 4},
        {"/referee", 5},  {"/risultato", 5},    {"/utility", 6},   {"/config", 7},
    };
    for (const auto& [prefix, index] : table) {
        if (path.startsWith(QLatin1String(prefix)))
            return index;
    }
    return std::nullopt;
}

// Each limit belongs to the band below it: 51 is green, 50 and 21 are orange, 20 is red. A
// negative level also gets red, but rebuild hides the gauge for it.
QColor AppTopBar::coloreBatteria(int level)
{
    if (level > 50)
        return QColor(0x4C, 0xAF, 0x50);
    if (level > 20)
        return QColor(0xFF, 0x98, 0x00);
    return QColor(0xF4, 0x43, 0x36);
}

// 99 is still written out and 100 becomes "99+", which bounds the width of the badge.
QString AppTopBar::testoBadge(int count)
{
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

// The most telling text wins: the description, then the user name, then a generic word. An empty
// string counts as missing, so an account with an empty description still falls back to its user
// name.
QString AppTopBar::accountTooltip(ProviderScope& scope)
{
    const AuthState& s = scope.get<AuthNotifier>().state();
    if (s.isAnonimo())
        return QStringLiteral("Anonimo");
    if (s.account) {
        if (s.account->descrizione && !s.account->descrizione->isEmpty())
            return *s.account->descrizione;
        if (s.account->username && !s.account->username->isEmpty())
            return *s.account->username;
    }
    return QStringLiteral("Utente");
}

// ---------------------------------------------------------------------------------------------
// Painted pieces

namespace {

class MenuGrid : public QWidget {
public:
    // The grid covers its button, so the mouse must act on the button as if the grid were not
    // there.
    MenuGrid(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    // Both fields are set from outside by rebuild, which then has to call update() itself, since a
    // plain assignment repaints nothing.
    std::optional<int> active;
    int cell = 14;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 38));
        p.drawRoundedRect(rect(), 8, 8);
        // At cell 14 the gap is 3 and the block 65 x 31, centred in the 80 x 42 button; at cell 10
        // the gap is 2 and the block 46 x 22, in a button of 56 x 30.
        const int gap = cell / 4;
        const int w = 4 * cell + 3 * gap, h = 2 * cell + gap;
        const QPoint o((width() - w) / 2, (height() - h) / 2);
        for (int i = 0; i < 8; ++i) {
            // The remainder gives the column and the quotient the row, both from zero: cell 5 is
            // column 1, row 1.
            const QRectF r(o.x() + (i % 4) * (cell + gap), o.y() + (i / 4) * (cell + gap), cell, cell);
            const bool on = active && *active == i;
            if (on) {
                p.setBrush(QColor(255, 255, 255, 60));
                p.drawRoundedRect(r.adjusted(-1.5, -1.5, 1.5, 1.5), 4, 4);
            }
            p.setBrush(QColor(255, 255, 255, on ? 242 : 89));
            p.drawRoundedRect(r, 3, 3);
        }
    }
};

class BatteryPainter : public QWidget {
public:
    BatteryPainter(QWidget* parent) : QWidget(parent) {}
    void set(double fraction, QColor color)
    {
        if (fraction == m_fraction && color == m_color)
            return; // repaints only on a change
        m_fraction = fraction;
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal W = width(), H = height();
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(Qt::NoBrush);
        // The last 4 px on the right are left for the terminal. The offset of 0.75 is half the
        // pen's width and keeps the outline inside the widget.
        p.drawRoundedRect(QRectF(0.75, 0.75, W - 4 - 1.5, H - 1.5), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(W - 4, H * 0.3, 3, H * 0.4), 1, 1);
        // set() stores the fraction unchecked, so it is limited here; the initial -1 becomes 0 and
        // draws no filling.
        const double f = std::clamp(m_fraction, 0.0, 1.0);
        // What is left after the terminal and an inset of 2.5 at either end: a gauge 28 wide has
        // 19 to fill, so half a charge draws 9.5.
        const qreal cw = (W - 4 - 5) * f;
        if (cw > 0) {
            p.setBrush(m_color);
            p.drawRoundedRect(QRectF(2.5, 2.5, cw, H - 5), 2, 2);
        }
    }

private:
    // Starts outside 0 to 1, so the first real level counts as a change and is painted.
    double m_fraction = -1;
    QColor m_color;
};

// Starts hidden and belongs to no layout: rebuild sets its text and visibility, placeBadge its
// position.
QLabel* badge(QWidget* parent, QColor color)
{
    auto* l = new QLabel(parent);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 8px; "
                                    "font-weight: bold; font-size: 9pt; padding: 0 3px; }")
                         .arg(color.name()));
    l->setMinimumWidth(16);
    l->setFixedHeight(16);
    // The badge lies over part of its button, so a click on it has to reach the button beneath.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->hide();
    return l;
}

// The buttons show only an icon, so the tooltip doubles as the accessible name. Callers whose text
// depends on the state pass an empty one and leave both to rebuild.
QToolButton* iconButton(QWidget* parent, const QString& name, const QString& tooltip)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 8px; color: white; background: transparent; }"
                                    "QToolButton:hover { background: rgba(255,255,255,40); }"));
    return b;
}

// Lets the badge stand out 5 px past the icon's right edge and 4 px above its top. The size is
// adjusted first because the position depends on the width. Both widgets must share a parent,
// since the icon's geometry is in its parent's coordinates.
void placeBadge(QLabel* badge, QWidget* icon)
{
    badge->adjustSize();
    badge->move(icon->geometry().right() + 6 - badge->width(), icon->geometry().top() - 4);
    badge->raise();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The bar

AppTopBar::AppTopBar(ProviderScope& scope, const QString& path, QWidget* parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_path(path)
{
    Tastiera::invioPremeIlBottone(this);
    setObjectName(QStringLiteral("appTopBar"));
    setFixedHeight(52);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 6, 8, 6);
    row->setSpacing(4);

    m_logo = iconButton(this, QStringLiteral("topBarLogo"), QStringLiteral("Cambia piattaforma"));
    m_logo->setStyleSheet(QStringLiteral("QToolButton { background: white; border-radius: 8px; color: #757575; }"));
    connect(m_logo, &QToolButton::clicked, this, [this] { m_scope.get<ShellNavigation>().apriSceltaPiattaforma(this); });
    row->addWidget(m_logo);

    m_menu = iconButton(this, QStringLiteral("topBarMenu"), QStringLiteral("Menu principale"));
    // Found again in rebuild as the button's first child widget and cast to its type, so no other
    // widget may be put into this button before it.
    new MenuGrid(m_menu);
    connect(m_menu, &QToolButton::clicked, this, [this] { m_scope.get<ShellNavigation>().go(QStringLiteral("/")); });
    row->addWidget(m_menu);

    m_batteryBox = new QWidget(this);
    m_batteryBox->setObjectName(QStringLiteral("topBarBattery"));
    auto* br = new QHBoxLayout(m_batteryBox);
    br->setContentsMargins(0, 0, 0, 0);
    br->setSpacing(3);
    m_batteryGauge = new BatteryPainter(m_batteryBox);
    m_batteryText = new QLabel(m_batteryBox);
    m_batteryText->setStyleSheet(QStringLiteral("color: white; font-weight: 500;"));
    br->addWidget(m_batteryGauge);
    br->addWidget(m_batteryText);
    // Stays hidden until rebuild finds a level that is not negative.
    m_batteryBox->hide();
    row->addWidget(m_batteryBox);

    m_account = iconButton(this, QStringLiteral("topBarAccount"), QString());
    connect(m_account, &QToolButton::clicked, this, &AppTopBar::_showAccountInfo);
    row->addWidget(m_account);

    m_net = new QLabel(this);
    m_net->setObjectName(QStringLiteral("topBarConnectivity"));
    m_net->setAlignment(Qt::AlignCenter);
    row->addWidget(m_net);

    m_sync = iconButton(this, QStringLiteral("topBarSync"), QString());
    connect(m_sync, &QToolButton::clicked, this,
            [this] { m_scope.get<ShellNavigation>().go(QStringLiteral("/utility?sincro=1")); });
    row->addWidget(m_sync);
    // Not added to the row: it floats over the button, which is why every move of the icons needs
    // a placeBadge call.
    m_syncBadge = badge(this, QColor(0xE5, 0x39, 0x35));
    m_syncBadge->setObjectName(QStringLiteral("topBarSyncBadge"));

    m_tabelloneBtn = iconButton(this, QStringLiteral("topBarTabellone"), QString());
    connect(m_tabelloneBtn, &QToolButton::clicked, this, [this] { m_scope.get<ShellNavigation>().apriTabellone(this); });
    row->addWidget(m_tabelloneBtn);
    m_tabelloneBadge = badge(this, QColor(0x38, 0x8E, 0x3C));

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("topBarTitle"));
    m_title->setTextFormat(Qt::RichText);
    m_title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_title->setMinimumWidth(0);
    // With this policy the title's own width does not count in the layout, so a long title is cut
    // instead of widening the bar.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_title, 1);
    row->addSpacing(12);

    m_clock = new QLabel(this);
    m_clock->setObjectName(QStringLiteral("topBarClock"));
    m_clock->setTextFormat(Qt::RichText);
    row->addWidget(m_clock);

    // Both timers are only prepared here; showEvent starts them, so a bar that is never shown does
    // no periodic work.
    m_clockTimer.setInterval(1000);
    connect(&m_clockTimer, &QTimer::timeout, this, &AppTopBar::_updateTime);
    m_batteryTimer.setInterval(30000);
    connect(&m_batteryTimer, &QTimer::timeout, this, &AppTopBar::_updateBattery);

    // The type is taken from the argument, so one lambda connects providers of different classes,
    // each through its own changed signal.
    auto watch = [this](auto* holder) { connect(holder, &std::remove_pointer_t<decltype(holder)>::changed, this, &AppTopBar::rebuild); };
    watch(&scope.get<AuthNotifier>());
    watch(&scope.get<SelectedPiattaformaProvider>());
    watch(&scope.get<ConnectivityProvider>());
    watch(&scope.get<PlatformLogoProvider>());
    watch(&scope.get<SyncStatusProvider>());
    watch(&scope.get<SyncPendingCountProvider>());
    watch(&scope.get<CurrentGaraProvider>());
    watch(&scope.get<TabelloneNotifier>());
    // Runs last because it uses all the widgets created above, and the signals report changes
    // only.
    rebuild();
}

AppTopBar::~AppTopBar() = default;

void AppTopBar::setPath(const QString& path)
{
    m_path = path;
    rebuild();
}

// Asked again at each paint, so after a change of platform an update() is enough to recolour the
// bar.
QColor AppTopBar::background() const
{
    const auto& p = m_scope.get<SelectedPiattaformaProvider>().state();
    return p ? p->color() : ColorManager::appBlue();
}

QWidget* AppTopBar::batteryWidget() const { return m_batteryBox; }
QWidget* AppTopBar::syncWidget() const { return m_sync; }
QString AppTopBar::syncTooltip() const { return m_sync->toolTip(); }
// isVisibleTo asks whether the badge would show if the bar did, so the answer does not depend on
// the window being on screen.
QString AppTopBar::syncBadge() const { return m_syncBadge->isVisibleTo(this) ? m_syncBadge->text() : QString(); }
// Gives the whole title even while the label shows it cut.
QString AppTopBar::titleText() const { return titolo(m_path, m_scope.get<CurrentGaraProvider>().state()).testo(); }
QString AppTopBar::clockText() const { return m_hhmm.isEmpty() ? QString() : m_hhmm + QLatin1Char(':') + m_ss; }

void AppTopBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The timers keep running when the bar is hidden, and this test stops a later show from
    // starting them anew. The direct calls fill the clock and the battery at once instead of after
    // 1 and 30 seconds.
    if (!m_clockTimer.isActive()) {
        _updateTime();
        m_clockTimer.start();
        _updateBattery();
        m_batteryTimer.start();
    }
}

void AppTopBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool compact = _isCompact(window() ? window()->height() : 0);
    // A change of density alters nearly every size and needs a full rebuild. Otherwise only the
    // badges, which no layout moves, have to follow their icons.
    if (compact != m_compact) {
        m_compact = compact;
        rebuild();
    } else {
        placeBadge(m_syncBadge, m_sync);
        placeBadge(m_tabelloneBadge, m_tabelloneBtn);
    }
}

void AppTopBar::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), background());
}

// The seconds are kept apart because the clock draws them smaller: 9:05:07 is stored as "09:05"
// and "07".
void AppTopBar::_updateTime()
{
    const QTime t = m_scope.clock().now().time();
    m_hhmm = QStringLiteral("%1:%2").arg(t.hour(), 2, 10, QLatin1Char('0')).arg(t.minute(), 2, 10, QLatin1Char('0'));
    m_ss = QStringLiteral("%1").arg(t.second(), 2, 10, QLatin1Char('0'));
    // This makes rebuild run about once a second after the first show, so the title is also fitted
    // again to a width that has changed in the meantime.
    rebuild();
}

void AppTopBar::_updateBattery()
{
    // A failed reading keeps the last known level.
    if (const auto level = m_scope.get<BatteryLevel>().read())
        m_battery = *level;
    // Needed even after a failed reading only to redraw the same level; a successful one becomes
    // visible here.
    rebuild();
}

// Sets the widgets afresh from the current states, so it may be called at any time after
// construction and any number of times. The density is settled first because the sizes derive from
// it, and the badges are placed at the end, once their texts are known.
void AppTopBar::rebuild()
{
    // The density follows the height of the window around the bar. A bar without a parent is its
    // own window, and its own height says nothing about the room, so 0 is passed then.
    m_compact = _isCompact(window() && window() != this ? window()->height() : 0);
    const bool c = m_compact;
    const int icon = c ? 18 : 26;
    setFixedHeight(c ? 36 : 52);
    // The margins leave just the height of the buttons: 36 - 2 * 3 = 30 when compact, 52 - 2 * 5 =
    // 42 otherwise.
    layout()->setContentsMargins(6, c ? 3 : 5, 8, c ? 3 : 5);
    const AuthState& auth = m_scope.get<AuthNotifier>().state();

    // Logo
    m_logo->setFixedSize(c ? 30 : 30 + 12, c ? 30 : 42);
    const auto logo = m_scope.get<PlatformLogoProvider>().state();
    QPixmap pix;
    // A logo still loading is passed over, and a failed load() leaves the pixmap null, so an
    // unreadable file ends in the same fallback icon as no logo at all.
    if (!auth.isAnonimo() && logo && !m_scope.get<PlatformLogoProvider>().isLoading())
        pix.load(*logo);
    if (!pix.isNull()) {
        m_logo->setText(QString());
        m_logo->setIcon(QIcon(pix));
        m_logo->setIconSize(m_logo->size() - QSize(4, 4));
    } else {
        m_logo->setText(QString());
        m_logo->setIcon(Icone::icona(auth.isAnonimo() ? QStringLiteral("person") : QStringLiteral("sports_volleyball"),
                                     QColor(0x75, 0x75, 0x75)));
        m_logo->setIconSize(QSize(c ? 22 : 30, c ? 22 : 30));
    }

    // Menu
    m_menu->setFixedSize(c ? 56 : 80, c ? 30 : 42);
    auto* grid = static_cast<MenuGrid*>(m_menu->findChild<QWidget*>());
    // The grid is in no layout, so it is fitted to the button by hand after the button's size has
    // been set.
    grid->setGeometry(m_menu->rect());
    grid->cell = c ? 10 : 14;
    grid->active = _activeMenuIndex(m_path);
    grid->update();

    // Battery
    m_batteryBox->setVisible(m_battery >= 0);
    m_batteryGauge->setFixedSize(c ? 20 : 28, c ? 10 : 14);
    // The painter takes a fraction, the colour rule a percentage: 80 is passed as 0.8 to one and
    // as 80 to the other.
    static_cast<BatteryPainter*>(m_batteryGauge)->set(m_battery / 100.0, coloreBatteria(m_battery));
    m_batteryText->setText(QString::number(m_battery) + QLatin1Char('%'));
    QFont bf = m_batteryText->font();
    bf.setPixelSize(c ? 10 : 13);
    m_batteryText->setFont(bf);

    const QSize iconSize(icon, icon);
    // Account
    const QString tip = accountTooltip(m_scope);
    m_account->setToolTip(tip);
    m_account->setAccessibleName(tip);
    m_account->setIcon(Icone::icona(QStringLiteral("account_circle"), QColor(255, 255, 255, 178)));
    m_account->setIconSize(iconSize);
    m_account->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));

    // Connectivity
    auto& net = m_scope.get<ConnectivityProvider>();
    // These defaults describe NetworkType::none, whose case below changes nothing. A state that is
    // not known yet replaces all three in the else branch.
    QString glyph = QStringLiteral("wifi_off");
    QColor col(0xE5, 0x73, 0x73);
    QString what = QStringLiteral("Nessuna rete");
    if (net.state()) {
        const NetworkState s = *net.state();
        const QColor green(0x81, 0xC7, 0x84), orange(0xFF, 0xB7, 0x4D);
        // For the types that do not tell by themselves whether the internet is reachable. The two
        // Wi-Fi types do, so their colours are fixed.
        const QColor byNet = s.hasInternet ? green : orange;
        switch (s.type) {
        case NetworkType::none: break;
        case NetworkType::wifi: glyph = QStringLiteral("wifi"); col = green; what = QStringLiteral("Wi-Fi"); break;
        case NetworkType::wifiNoInternet: glyph = QStringLiteral("wifi"); col = orange; what = QStringLiteral("Wi-Fi senza internet"); break;
        case NetworkType::mobile: glyph = QStringLiteral("signal_cellular_alt"); col = byNet; what = QStringLiteral("Rete mobile"); break;
        case NetworkType::ethernet: glyph = QStringLiteral("settings_ethernet"); col = byNet; what = QStringLiteral("Ethernet"); break;
        case NetworkType::vpn: glyph = QStringLiteral("vpn_key"); col = byNet; what = QStringLiteral("VPN"); break;
        case NetworkType::other: glyph = QStringLiteral("public"); col = byNet; what = QStringLiteral("Rete"); break;
        }
    } else {
        glyph = QStringLiteral("hourglass_empty");
        col = Qt::white;
        what = QStringLiteral("Verifica rete");
    }
    Icone::suEtichetta(m_net, glyph, icon, col);
    m_net->setAccessibleName(what);
    m_net->setToolTip(what);

    // Synchronisation
    m_sync->setVisible(!auth.isAnonimo());
    // A status not known yet is read as idle and a missing count as 0, which together select the
    // "Sincronizzato" look.
    const SyncStatus status = m_scope.get<SyncStatusProvider>().state().value_or(SyncStatus::idle);
    const int count = m_scope.get<SyncPendingCountProvider>().state().value_or(0);
    QString sglyph, stip;
    QColor scol;
    switch (status) {
    case SyncStatus::idle:
        // The count changes the icon in the idle state only; in the others the status itself
        // decides, and the pending entries show in the badge alone.
        if (count == 0) {
            sglyph = QStringLiteral("cloud_done");
            scol = QColor(0x81, 0xC7, 0x84);
            stip = QStringLiteral("Sincronizzato");
        } else {
            sglyph = QStringLiteral("cloud_upload");
            scol = QColor(0xFF, 0xB7, 0x4D);
            stip = count == 1 ? QStringLiteral("1 sincronizzazione in attesa")
                              : QStringLiteral("%1 sincronizzazioni in attesa").arg(count);
        }
        break;
    case SyncStatus::syncing:
        sglyph = QStringLiteral("sync");
        scol = QColor(0xFF, 0xD5, 0x4F);
        stip = QStringLiteral("Sincronizzazione in corso...");
        break;
    case SyncStatus::error:
        sglyph = QStringLiteral("sync_problem");
        scol = QColor(0xE5, 0x73, 0x73);
        stip = QStringLiteral("Errore sincronizzazione");
        break;
    case SyncStatus::offline:
        sglyph = QStringLiteral("cloud_off");
        scol = QColor(0xE5, 0x73, 0x73);
        stip = QStringLiteral("Offline");
        break;
    }
    m_sync->setIcon(Icone::icona(sglyph, scol));
    m_sync->setIconSize(iconSize);
    m_sync->setToolTip(stip);
    m_sync->setAccessibleName(stip);
    m_sync->setStyleSheet(QStringLiteral("QToolButton { border: none; color: %1; }").arg(scol.name()));
    m_syncBadge->setText(testoBadge(count));
    // The badge is a sibling of the button, so hiding the button does not hide it and the
    // anonymous test is repeated. It does not look at the status: 3 pending entries while offline
    // show the offline icon with a 3.
    m_syncBadge->setVisible(!auth.isAnonimo() && count >= 1);

    // Scoreboard
    const TabelloneState& tab = m_scope.get<TabelloneNotifier>().state();
    m_tabelloneBtn->setIcon(Icone::icona(QStringLiteral("tv"), tab.attivo ? QColor(0x69, 0xF0, 0xAE) : QColor(255, 255, 255, 178)));
    m_tabelloneBtn->setIconSize(iconSize);
    const QString ttip = tab.attivo
        ? QStringLiteral("Tabellone attivo (%1 display collegati)").arg(tab.schermi)
        : QStringLiteral("Tabellone risultato per gli spettatori");
    m_tabelloneBtn->setToolTip(ttip);
    m_tabelloneBtn->setAccessibleName(ttip);
    m_tabelloneBtn->setStyleSheet(QStringLiteral("QToolButton { border: none; color: %1; }")
                                      .arg(tab.attivo ? QStringLiteral("#69F0AE") : QStringLiteral("rgba(255,255,255,178)")));
    m_tabelloneBadge->setText(testoBadge(tab.schermi));
    // Both conditions are needed: a count still present in the state of an inactive scoreboard is
    // not shown, nor is a zero.
    m_tabelloneBadge->setVisible(tab.attivo && tab.schermi >= 1);

    // Title: plain texts escaped, the version and the test mark styled.
    const Titolo t = titolo(m_path, m_scope.get<CurrentGaraProvider>().state());
    QString html = QStringLiteral("<span style='font-weight:500'>%1</span>").arg(t.label.toHtmlEscaped());
    if (t.home)
        html += QStringLiteral("<span style='font-weight:400'> - [%1]</span>").arg(AppConstants::versione().toHtmlEscaped());
    if (!t.riferimento.isEmpty()) {
        if (t.test)
            html += QStringLiteral(" <span style='color:#FFEB3B'>TEST</span>");
        html += QLatin1Char(' ') + t.riferimento.toHtmlEscaped();
    }
    QFont tf = font();
    tf.setPixelSize(c ? 14 : 18);
    m_title->setFont(tf);
    const QFontMetrics fm(tf);
    // One line: a title wider than its room is cut with an ellipsis (as plain text).
    if (m_title->width() > 0 && fm.horizontalAdvance(t.testo()) > m_title->width()) {
        // The cut is made on the plain text, because cutting HTML could split a tag or an entity;
        // the colour of the test mark is given up for it. The label keeps its format between
        // calls, so each branch sets the one that fits its text.
        m_title->setTextFormat(Qt::PlainText);
        m_title->setText(fm.elidedText(t.testo(), Qt::ElideRight, m_title->width()));
    } else {
        m_title->setTextFormat(Qt::RichText);
        m_title->setText(html);
    }
    m_title->setStyleSheet(QStringLiteral("color: white;"));
    m_title->setToolTip(QString());

    // Clock
    QFont cf = font();
    cf.setPixelSize(c ? 14 : 18);
    cf.setStyleHint(QFont::Monospace);
    m_clock->setFont(cf);
    // Before the first _updateTime there is no time and the label stays empty. Chained arg() calls
    // fill the lowest marker first: the time, then the pixel size, then the seconds.
    m_clock->setText(m_hhmm.isEmpty()
                         ? QString()
                         : QStringLiteral("<span style='color:white; font-family:monospace'>%1</span>"
                                          "<span style='color:rgba(255,255,255,217); font-size:%2px; font-family:monospace'>:%3</span>")
                               .arg(m_hhmm)
                               .arg(c ? 10 : 13)
                               .arg(m_ss));
    // Placed after the texts are set, since a badge with "99+" is wider than one with "1" and its
    // position is counted from its width.
    placeBadge(m_syncBadge, m_sync);
    placeBadge(m_tabelloneBadge, m_tabelloneBtn);
    // Repaints the bar itself, whose background depends on the selected platform and not on a
    // child widget.
    update();
}

// ---------------------------------------------------------------------------------------------
// Account dialog

void AppTopBar::_showAccountInfo()
{
    // Taps made in an earlier opening must not complete a series in this one.
    m_taps.reset();
    // The dialog shows the session as it is at opening: its rows are built once and are not
    // connected to the providers, so later changes do not reach an open dialog.
    const AuthState auth = m_scope.get<AuthNotifier>().state();
    const auto& piatt = m_scope.get<SelectedPiattaformaProvider>().state();
    // Without a platform the header has a grey of its own, while the bar falls back to appBlue.
    const QColor colore = piatt ? piatt->color() : QColor(0x60, 0x7D, 0x8B);

    // A layer inside the window, closed by a tap outside its panel (or Escape): as a part of the
    // window it is in the window's accessibility tree, where a separate popup window is not.
    auto* dlg = new OverlayDialog(this, true);
    dlg->setObjectName(QStringLiteral("accountDialog"));
    dlg->setWindowTitle(QStringLiteral("Profilo Utente"));
    dlg->setAccessibleName(QStringLiteral("Profilo Utente"));
    dlg->setPanelMaxWidth(360);
    dlg->panel()->setMinimumWidth(300);
    // Kept so that _handleTamboTap can close the dialog from outside this method.
    m_accountDialog = dlg;
    // The header reaches the panel's edges; the panel's 1 px border stays visible around it.
    auto* col = dlg->panelLayout();
    col->setContentsMargins(1, 1, 1, 12);
    col->setSpacing(6);
    QWidget* corpo = dlg->panel();

    auto* header = new QWidget(corpo);
    header->setObjectName(QStringLiteral("accountHeader"));
    header->setAttribute(Qt::WA_StyledBackground, true);
    // The id selector keeps the background from spreading to the child widgets, while the QLabel
    // rule is there to reach them.
    header->setStyleSheet(QStringLiteral("QWidget#accountHeader { background: %1; border-top-left-radius: 15px; "
                                         "border-top-right-radius: 15px; } QLabel { color: white; }")
                              .arg(colore.name()));
    auto* hr = new QHBoxLayout(header);
    auto* box = new QLabel(header);
    box->setFixedSize(40, 40);
    Icone::suEtichetta(box, auth.isAnonimo() ? QStringLiteral("person") : QStringLiteral("sports_volleyball"), 28, colore);
    box->setStyleSheet(QStringLiteral("background: white; border-radius: 8px;"));
    hr->addWidget(box);
    auto* names = new QVBoxLayout;
    const QString nome = piatt && piatt->nome ? *piatt->nome : QStringLiteral("Piattaforma");
    auto* nomeL = new QLabel(nome, header);
    // The platform's name is data, so any markup in it is shown literally.
    nomeL->setTextFormat(Qt::PlainText);
    nomeL->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    names->addWidget(nomeL);
    names->addWidget(new QLabel(QStringLiteral("Profilo Utente"), header));
    hr->addLayout(names, 1);
    auto* chiudi = new QToolButton(header);
    chiudi->setIcon(Icone::icona(QStringLiteral("close"), Qt::white));
    chiudi->setIconSize(QSize(20, 20));
    chiudi->setToolTip(QStringLiteral("Chiudi"));
    chiudi->setAccessibleName(QStringLiteral("Chiudi"));
    chiudi->setAutoRaise(true);
    connect(chiudi, &QToolButton::clicked, dlg, &QDialog::reject);
    hr->addWidget(chiudi);
    col->addWidget(header);

    // Adds a row with a small caption above its value and returns it, so that the caller can name
    // it or attach a handler. Each row is a button, yet only the one with the user name is given
    // an action.
    auto riga = [&](const QString& label, const QString& value) {
        auto* w = new BottoneContenitore(corpo);
        w->setFlat(true);
        w->setCursor(Qt::PointingHandCursor);
        auto* l = new QVBoxLayout(w);
        auto* a = new QLabel(label, w);
        a->setStyleSheet(QStringLiteral("color: #616161; font-size: 11px;"));
        auto* b = new QLabel(value, w);
        b->setTextFormat(Qt::PlainText);
        b->setStyleSheet(QStringLiteral("color: #212121; font-size: 14px;"));
        l->addWidget(a);
        l->addWidget(b);
        w->setMinimumHeight(48);
        // Named with its value: the label alone tells a screen reader nothing.
        w->setAccessibleName(label + QStringLiteral(": ") + value);
        col->addWidget(w);
        return w;
    };
    if (auth.isAnonimo()) {
        riga(QStringLiteral("Utente"), QStringLiteral("Anonimo"));
        auto* note = new QLabel(QStringLiteral("Prova l'app senza account: gare di test, nessun invio al portale"), corpo);
        note->setWordWrap(true);
        note->setContentsMargins(12, 0, 12, 0);
        col->addWidget(note);
    }
    // A missing account, a missing name and an empty name all become an empty string, and none of
    // them gets a row.
    const QString username = auth.account && auth.account->username ? *auth.account->username : QString();
    if (!username.isEmpty()) {
        auto* w = riga(QStringLiteral("Utente"), username);
        w->setObjectName(QStringLiteral("accountUsernameRow"));
        // The name is captured by value, because the local variable is gone by the time a click
        // arrives.
        connect(w, &QPushButton::clicked, this, [this, username] { _handleTamboTap(username); });
    }
    // A description equal to the user name would only repeat the row above, so it is left out.
    if (auth.account && auth.account->descrizione && !auth.account->descrizione->isEmpty()
        && *auth.account->descrizione != username)
        riga(QStringLiteral("Descrizione"), *auth.account->descrizione);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(12, 8, 12, 0);
    auto* cambia = new QPushButton(QStringLiteral("Cambia Piattaforma"), corpo);
    // The button sits in the dialog's own panel, so dlg still exists when the click arrives. The
    // dialog is closed before the platform choice is opened.
    connect(cambia, &QPushButton::clicked, this, [this, dlg] {
        dlg->close();
        m_scope.get<ShellNavigation>().apriSceltaPiattaforma(this);
    });
    footer->addWidget(cambia);
    // An anonymous session has no account to leave, so it gets no logout button.
    if (!auth.isAnonimo()) {
        auto* logout = new QPushButton(QStringLiteral("Logout"), corpo);
        logout->setStyleSheet(QStringLiteral("QPushButton { background: #E53935; color: white; border-radius: 6px; padding: 6px 14px; }"));
        connect(logout, &QPushButton::clicked, this, [this, dlg] {
            dlg->close();
            // The logout is started and not waited for; the bar follows its outcome through
            // AuthNotifier's changed signal.
            fireAndForget(m_scope.get<AuthNotifier>().logout());
        });
        footer->addWidget(logout);
    }
    col->addLayout(footer);
    dlg->open();
}

// Runs at each click on the user-name row and does nothing until the counter reports a full
// series. The name must then contain the mode's word, whatever the case of the letters, before the
// mode is flipped. A full series on a name without the word is used up without any sign, and
// counting starts again.
void AppTopBar::_handleTamboTap(const QString& username)
{
    if (!m_taps.tap(m_scope.clock().nowMs()))
        return;
    TamboModeProvider& mode = m_scope.get<TamboModeProvider>();
    // An empty word would match every name: the built-in one stands in for it.
    const QString word = mode.word().isEmpty() ? TamboModeProvider::defaultWord() : mode.word();
    if (!username.toLower().contains(word.toLower()))
        return;
    // Read before set(), because the old value decides both the new state and the wording of the
    // notice.
    const bool eraAttiva = mode.state();
    mode.set(!eraAttiva);
    if (m_accountDialog)
        m_accountDialog->close();
    // Without a Messenger the mode has changed all the same; only the notice is left out.
    if (Messenger* m = Messenger::of(this))
        m->showNotice(eraAttiva ? QStringLiteral("Modalita Tambo disattivata") : QStringLiteral("Modalita Tambo attivata"), 2000);
}
