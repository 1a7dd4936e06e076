/*
 * Shows the settings as editable fields, switches and colour swatches, next to a live drawing of
 * the court and the saved colour combinations. Data goes round in one direction: a control writes
 * to a notifier, the notifier's changed signal calls rebuild, and rebuild hands one snapshot of
 * the settings to the functions in m_updaters, which refresh the controls. buildBody runs once, at
 * the first readable settings, and registers those functions while it creates the widgets. Dialogs
 * and the download of a test match finish later, so their continuations check that the screen
 * still exists.
 */
#include "features/config/config_screen.h"

#include "core/theme/color_manager.h"
#include "core/theme/icone.h"
#include "core/utils/fire_and_forget.h"
#include "models/color_preset.h"
#include "providers/color_preset_provider.h"
#include "providers/gare_provider.h"
#include "providers/provider_scope.h"
#include "widgets/login_guard.h"
#include "widgets/tastiera.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------------------------
// Rules

namespace ConfigRules {

// Decides whether a typed value is worth saving; blank text and the value already shown give no
// result, so leaving a field untouched writes nothing. With "180" shown, " 200 " gives "200" and
// "180" gives no value; with lettera set, "k" typed over "C" gives "K".
std::optional<QString> daSalvare(const QString& typed, const QString& shown, bool lettera)
{
    const QString t = typed.trimmed();
    if (t.isEmpty() || t == shown)
        return std::nullopt;
    return lettera ? t.toUpper() : t;
}

// Sizes a player's tile from the height of the court, in pixels: the width follows the court, the
// height follows the width, and the two text sizes follow the tile height relative to 72. Each
// step starts from the clamped result of the one before. A court 150 high gives a tile of 57 by
// 45.6 with texts of about 17.7 and 8 (7.6 raised to its minimum); one 200 high stops at 68 by 54
// with texts of 21 and 9.
TileSizes tileSizes(qreal height)
{
    const qreal w = std::clamp(0.38 * height, 32.0, 68.0);
    const qreal h = std::clamp(0.8 * w, 26.0, 54.0);
    const qreal k = h / 72.0;
    return {w, h, std::clamp(28 * k, 14.0, 28.0), std::clamp(12 * k, 8.0, 12.0)};
}

} // namespace ConfigRules

// Opens the picker without blocking; the answer arrives through done, as the chosen colour on
// acceptance and as no value on rejection. If the parent is destroyed first, the dialog goes with
// it and done is not called, so a caller must not depend on getting an answer.
void ColorPickerService::pick(QWidget* parent, const QString& title, const QColor& start,
                              std::function<void(std::optional<QColor>)> done)
{
    auto* dlg = new QColorDialog(start, parent);
    dlg->setOption(QColorDialog::DontUseNativeDialog);
    // Keeps OK and Cancel in the dialog, since the colour is delivered only on acceptance.
    dlg->setOption(QColorDialog::NoButtons, false);
    dlg->setWindowTitle(title);
    dlg->setAccessibleName(title);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    // The handler holds its own copy of done, because pick has already returned when finished is
    // emitted.
    QObject::connect(dlg, &QColorDialog::finished, dlg, [dlg, done](int r) {
        if (r == QDialog::Accepted)
            done(dlg->currentColor());
        else
            done(std::nullopt);
    });
    dlg->open();
}

namespace {

// Builds a titled frame and hands its content layout back through body, for the caller to fill.
// The frame itself is not in a layout yet; the caller has to add it to one.
QFrame* card(const QString& title, QWidget* parent, QVBoxLayout** body)
{
    auto* c = new QFrame(parent);
    // The name ties the border rule to this frame alone; a plain QFrame selector would also match
    // the labels inside, since QLabel derives from QFrame.
    c->setObjectName(QStringLiteral("card"));
    c->setStyleSheet(QStringLiteral("QFrame#card { border: 1px solid #CFD8DC; border-radius: 8px; background: white; }"));
    auto* col = new QVBoxLayout(c);
    col->setContentsMargins(0, 0, 0, 8);
    col->setSpacing(6);
    auto* h = new QLabel(title, c);
    h->setStyleSheet(QStringLiteral("font-weight: bold; background: #ECEFF1; padding: 6px 10px; "
                                    "border-top-left-radius: 8px; border-top-right-radius: 8px;"));
    col->addWidget(h);
    *body = new QVBoxLayout;
    (*body)->setContentsMargins(10, 2, 10, 2);
    col->addLayout(*body);
    return c;
}

QLabel* rowLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(13);
    l->setFont(f);
    return l;
}

// The colour of a setting, with the fallback used when it is absent or empty.
QColor colore(const ConfigMap& vars, const char* key, QRgb fallback)
{
    return ConfigHelpers::getColor(vars, QString::fromLatin1(key), QColor::fromRgba(fallback));
}

// A clickable colour sample for one setting. The colour is a plain field without a setter, so
// whoever changes it must also call update() to have it repainted.
class Swatch : public QAbstractButton {
public:
    Swatch(const QString& key, QWidget* parent)
        : QAbstractButton(parent)
        , m_key(key)
    {
        setObjectName(QStringLiteral("swatch") + key);
        setAccessibleName(key);
        setToolTip(key);
        setFixedSize(30, 22);
        setCursor(Qt::PointingHandCursor);
    }
    QString key() const { return m_key; }
    QColor color;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 0, 0, 115), 1));
        p.setBrush(color);
        // The inset of half a pixel keeps the one-pixel outline inside the widget instead of
        // cutting it at the edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }

private:
    QString m_key;
};

// Draws a small court with four sample tiles from the settings in vars, with built-in colours for
// those that are absent. It keeps its own copy of the map because painting happens later than the
// assignment; after setting vars, call update().
class CampoPreview : public QWidget {
public:
    CampoPreview(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("campoPreview"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumHeight(120);
    }
    ConfigMap vars;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return w / 2; }

protected:
    // Keeps the height at half the width but not below 120: a width of 400 gives 200, a width of
    // 200 gives 120. Fixing the height can cause another resize event, but the width is the same
    // then, so the result no longer changes.
    void resizeEvent(QResizeEvent*) override { setFixedHeight(std::max(120, width() / 2)); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colore(vars, "--colore-campo-esterno", 0xFF61995E));
        p.drawRoundedRect(rect(), 4, 4);
        // The 12 pixels left on each side are the outer area; the tiles are placed and sized from
        // this inner rectangle, not from the widget.
        const QRectF court = QRectF(rect()).adjusted(12, 12, -12, -12);
        p.setBrush(colore(vars, "--colore-campo", 0xFFE19B4E));
        p.setPen(QPen(Qt::white, 2));
        p.drawRect(court);
        const qreal W = court.width(), H = court.height();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // Three upright lines two pixels wide: the centre line, moved back by one pixel so that it
        // straddles the middle, and the lines at one third and two thirds of the width.
        for (qreal x : {W / 2 - 1, W / 3, 2 * W / 3})
            p.drawRect(QRectF(court.left() + x, court.top(), 2, H));
        const auto s = ConfigRules::tileSizes(H);
        const QString cap = ConfigHelpers::getString(vars, QStringLiteral("LetteraCapitano"), QStringLiteral("C"));
        const bool bordo = ConfigHelpers::sessoConBordo(vars);
        // One sample tile. teamB puts it in the right-hand third of the court instead of the left,
        // and lower in the bottom row; corner, centre and lr are texts, bg and fg are setting
        // names, and bgDef is the background used when bg is absent.
        struct T {
            bool teamB, lower;
            QString corner, centre, lr;
            const char *bg, *fg;
            QRgb bgDef;
            QChar sex;
        };
        // Each team gets one "M" and one "F", so both ways of marking the sex can be judged
        // against both teams' colours.
        const T tiles[] = {
            {false, false, cap, "1", "2", "--colore-squadra-a", "--colore-testo-squadra-a", 0xFFBCFDF7, 'M'},
            {false, true, "L1", "3", "4", "--colore-libero-a", "--colore-testo-libero-a", 0xFF9BC1FF, 'F'},
            {true, false, cap, "5", "6", "--colore-squadra-b", "--colore-testo-squadra-b", 0xFFEEEEEE, 'F'},
            {true, true, "L1", "7", "8", "--colore-libero-b", "--colore-testo-libero-b", 0xFF9BC1FF, 'M'},
        };
        for (const T& t : tiles) {
            // Centres the tile in its third of the court. On a court 376 wide and 176 high the
            // tile is 66.88 wide, so it starts (125.33 - 66.88) / 2, about 29.2 pixels, into the
            // third; vertically it stays a tenth of the height, 17.6, away from the top or bottom
            // line.
            const qreal x = court.left() + (t.teamB ? 2 * W / 3 : 0) + (W / 3 - s.w) / 2;
            const qreal y = t.lower ? court.bottom() - 0.1 * H - s.h : court.top() + 0.1 * H;
            const QRectF r(x, y, s.w, s.h);
            // soft shadow
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 40));
            p.drawRoundedRect(r.translated(0, 2).adjusted(-1, -1, 1, 1), 8, 8);
            const QColor fg = colore(vars, t.fg, 0xFF666666);
            // The sex is marked in one way at a time: here by a thick coloured border, or, with
            // the thin grey border, by a letter drawn further down.
            if (bordo)
                p.setPen(QPen(t.sex == 'M' ? QColor(0x29, 0xB6, 0xF6) : QColor(0xF0, 0x62, 0x92), 3));
            else
                p.setPen(QPen(QColor(0x75, 0x75, 0x75), 1));
            p.setBrush(colore(vars, t.bg, t.bgDef));
            p.drawRoundedRect(r, 8, 8);
            QFont f = font();
            f.setBold(true);
            // drawText uses the current pen, so the border's pen has to be replaced before the
            // texts are drawn.
            p.setPen(fg);
            f.setPixelSize(int(s.small));
            p.setFont(f);
            p.drawText(r.adjusted(5, 3, -5, -3), Qt::AlignLeft | Qt::AlignTop, t.corner);
            p.drawText(r.adjusted(5, 3, -5, -3), Qt::AlignRight | Qt::AlignBottom, t.lr);
            if (!bordo) {
                // Two pixels smaller than the corner text; at that text's smallest size, 8, this
                // gives exactly the minimum of 6.
                f.setPixelSize(std::max(6, int(s.small) - 2));
                p.setFont(f);
                p.drawText(r.adjusted(5, 3, -5, -3), Qt::AlignLeft | Qt::AlignBottom, QString(t.sex));
            }
            f.setPixelSize(int(s.large));
            p.setFont(f);
            p.drawText(r, Qt::AlignCenter, t.centre);
        }
    }
};

// A strip of colour samples for one combination. The width has room for six: squares of 14 with
// five gaps of 2 make 94 pixels, and a seventh colour would fall outside the widget.
class PresetSquares : public QWidget {
public:
    PresetSquares(const QList<QColor>& colors, QWidget* parent) : QWidget(parent), m_colors(colors)
    {
        setFixedSize(6 * 14 + 5 * 2, 14);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 0, 0, 66), 0.5));
        for (int i = 0; i < m_colors.size(); ++i) {
            p.setBrush(m_colors[i]);
            // Squares start 16 pixels apart, the side plus the gap. The quarter-pixel inset keeps
            // the half-pixel outline within each square's 14 pixels.
            p.drawRoundedRect(QRectF(i * 16 + 0.25, 0.25, 13.5, 13.5), 2, 2);
        }
    }

private:
    QList<QColor> m_colors;
};

// A dialog answered through `finished`; `result` 1 for the confirming button.
QDialog* conferma(QWidget* parent, const QString& objectName, const QString& title, QWidget* content,
                  const QString& ok)
{
    // Nothing is shown here: the caller connects to finished and then calls open(). The content
    // may come without a parent, because adding it to the layout makes it a child of the dialog.
    // Deletion on close is deferred to the event loop, so a handler of finished can still read the
    // widgets inside the content.
    auto* dlg = new QDialog(parent);
    dlg->setObjectName(objectName);
    dlg->setWindowTitle(title);
    dlg->setAccessibleName(title);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    auto* col = new QVBoxLayout(dlg);
    auto* t = new QLabel(title, dlg);
    t->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    col->addWidget(t);
    col->addWidget(content);
    auto* box = new QDialogButtonBox(dlg);
    auto* annulla = box->addButton(QStringLiteral("ANNULLA"), QDialogButtonBox::RejectRole);
    auto* conf = box->addButton(ok, QDialogButtonBox::AcceptRole);
    annulla->setAutoDefault(false);
    conf->setDefault(true);
    QObject::connect(box, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    col->addWidget(box);
    return dlg;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The screen

ConfigScreen::ConfigScreen(ProviderScope& scope, QWidget* parent)
    : QWidget(parent)
    , m_scope(scope)
{
    Tastiera::invioPremeIlBottone(this);
    setObjectName(QStringLiteral("ConfigScreen"));
    // The stack shows either the status line or the body. The body joins it later, so m_body stays
    // null until the settings can be read.
    m_stack = new QStackedLayout(this);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("configStatus"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setTextFormat(Qt::PlainText);
    m_stack->addWidget(m_status);
    // Both notifiers lead to rebuild, because the list of combinations depends on the settings and
    // on the presets together.
    connect(&scope.get<ConfigNotifier>(), &ConfigNotifier::changed, this, &ConfigScreen::rebuild);
    connect(&scope.get<ColorPresetNotifier>(), &ColorPresetNotifier::changed, this, &ConfigScreen::rebuild);
    // The first pass is made by hand: settings loaded before the connections were made would send
    // no signal.
    rebuild();
}

// Chooses the page to show and refreshes the body. While the settings are loading or unreadable
// only the status page is raised; a body built earlier stays in the stack with its controls, and
// is refreshed again at the next readable value.
void ConfigScreen::rebuild()
{
    const ConfigState& s = m_scope.get<ConfigNotifier>().state();
    if (s.isLoading) {
        m_status->setText(QStringLiteral("Caricamento..."));
        m_stack->setCurrentWidget(m_status);
        return;
    }
    if (!s.value) {
        m_status->setText(QStringLiteral("Errore: impostazioni non leggibili"));
        m_stack->setCurrentWidget(m_status);
        return;
    }
    // The body must be built only once, since a second run would register another set of updaters
    // beside the first.
    if (!m_body)
        buildBody();
    m_stack->setCurrentWidget(m_body);
    // A copy rather than a reference into the notifier, so that the updaters all work on the same
    // settings even if the notifier's state changes meanwhile.
    const ConfigMap vars = *s.value;
    for (const auto& u : m_updaters)
        u(vars);
}

// Creates the controls and, beside them, the updaters that fill them. The local helpers capture by
// reference because they are called only while this method runs; the functions kept in m_updaters
// and in the connections outlive it, so they must capture widgets and keys by value.
void ConfigScreen::buildBody()
{
    m_body = new QWidget(this);
    m_stack->addWidget(m_body);
    auto* row = new QHBoxLayout(m_body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // ---- left: test-match code and parameters ----
    auto* scroll = new QScrollArea(m_body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* left = new QWidget(scroll);
    auto* lcol = new QVBoxLayout(left);
    lcol->setContentsMargins(16, 16, 16, 16);
    lcol->setSpacing(12);
    scroll->setWidget(left);

    // The layout being filled at the moment. addRow captures this variable by reference, so once
    // the second call of card() has pointed it at "Parametri", the rows are added there.
    QVBoxLayout* b = nullptr;
    lcol->addWidget(card(QStringLiteral("Codice Gara Test"), left, &b));
    auto* crow = new QHBoxLayout;
    crow->setSpacing(8);
    m_codice = new QLineEdit(left);
    m_codice->setObjectName(QStringLiteral("codiceGaraTest"));
    m_codice->setPlaceholderText(QStringLiteral("Inserisci codice"));
    m_codice->setAccessibleName(QStringLiteral("Codice Gara Test"));
    m_carica = new QPushButton(QStringLiteral("Carica"), left);
    m_carica->setObjectName(QStringLiteral("caricaGaraTest"));
    m_carica->setEnabled(false);
    // Keeps the button in step with both the text and the download: typing while a download runs
    // must neither enable it again nor bring back its usual caption.
    auto aggiornaCarica = [this] {
        m_carica->setEnabled(!m_codice->text().trimmed().isEmpty() && !m_download);
        m_carica->setText(m_download ? QStringLiteral("Carico...") : QStringLiteral("Carica"));
    };
    connect(m_codice, &QLineEdit::textChanged, this, aggiornaCarica);
    connect(m_codice, &QLineEdit::returnPressed, this, [this] {
        // Enter does not pass through the button, so its disabled state does not stop a second
        // download here. An empty code is filtered out inside _caricaGaraTest.
        if (!m_download)
            fireAndForget(_caricaGaraTest());
    });
    connect(m_carica, &QPushButton::clicked, this, [this] { fireAndForget(_caricaGaraTest()); });
    crow->addWidget(m_codice, 1);
    crow->addWidget(m_carica);
    b->addLayout(crow);

    lcol->addWidget(card(QStringLiteral("Parametri"), left, &b));
    auto addRow = [&](const QString& label, QWidget* control) {
        auto* r = new QHBoxLayout;
        auto* l = rowLabel(label, left);
        l->setWordWrap(true); // the label gives way to the control in a narrow column
        l->setBuddy(control);
        control->setAccessibleName(label);
        r->addWidget(l, 1);
        r->addWidget(control);
        b->addLayout(r);
    };
    // This reference names the scope's notifier, not a local object, so the handlers below may
    // keep it; the notifier has to outlive the screen.
    ConfigNotifier& config = m_scope.get<ConfigNotifier>();
    // Makes a narrow field bound to one setting, for a single letter or for digits only. The
    // default is just displayed when the setting has no value; it is not written to the
    // configuration.
    auto textField = [&](const QString& label, const QString& key, const QString& defaultValue, bool lettera) {
        auto* e = new QLineEdit(left);
        e->setObjectName(key);
        e->setFixedWidth(80);
        e->setAlignment(Qt::AlignCenter);
        if (lettera) {
            e->setMaxLength(1);
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[a-zA-Z]?")), e));
            e->setInputMethodHints(Qt::ImhUppercaseOnly);
        } else {
            // Both patterns also accept an empty field, so editingFinished is emitted for it as
            // well; daSalvare then declines to save the blank.
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
            e->setInputMethodHints(Qt::ImhDigitsOnly);
        }
        // The value last shown by the updater, shared with the editingFinished handler. It starts
        // without a value, so the first update counts as a new one.
        auto shown = std::make_shared<std::optional<QString>>();
        m_updaters.push_back([e, key, defaultValue, shown](const ConfigMap& vars) {
            // With "180" shown and "20" half typed, a change to another setting leaves "20" in
            // place; if this setting becomes "240", the text is replaced.
            const QString v = ConfigHelpers::getString(vars, key, defaultValue);
            // A new shown value replaces the text; the same one leaves what the user types.
            if (*shown != v && e->text() != v)
                e->setText(v);
            *shown = v;
        });
        // This signal comes with Enter and also with the loss of focus. Comparing with the shown
        // value keeps a mere visit to the field from writing the setting.
        connect(e, &QLineEdit::editingFinished, this, [&config, e, key, shown, lettera] {
            if (auto v = ConfigRules::daSalvare(e->text(), shown->value_or(QString()), lettera))
                config.updateVar(key, *v);
        });
        addRow(label, e);
    };
    textField(QStringLiteral("Secondi Intervallo Set"), QStringLiteral("SecondiIntervalloSet"), QStringLiteral("180"), false);
    textField(QStringLiteral("Secondi Intervallo Golden Set"), QStringLiteral("SecondiIntervalloGoldenSet"),
              QStringLiteral("300"), false);
    textField(QStringLiteral("Minuti tolleranza orario futuro"), QStringLiteral("MinutiTolleranzaOrarioFuturo"),
              QStringLiteral("1"), false);
    textField(QStringLiteral("Secondi pausa tra punti"), QStringLiteral("SecondiPausaTraPunti"), QStringLiteral("3"), false);
    auto switchField = [&](const QString& label, const QString& key) {
        auto* c = new QCheckBox(left);
        c->setObjectName(key);
        m_updaters.push_back([c, key](const ConfigMap& vars) {
            // Without the blocker, applying the stored value would emit toggled, which would write
            // the setting back in the middle of a refresh.
            const QSignalBlocker block(c);
            c->setChecked(ConfigHelpers::getBool(vars, key));
        });
        connect(c, &QCheckBox::toggled, this,
                [&config, key](bool on) { config.updateVar(key, on ? QStringLiteral("1") : QStringLiteral("0")); });
        addRow(label, c);
    };
    switchField(QStringLiteral("Punteggio sotto il campo"), QStringLiteral("PunteggioSottoIlCampo"));
    switchField(QStringLiteral("Avviso Capitano in campo"), QStringLiteral("AvvisoCapitantoInCampo"));
    switchField(QStringLiteral("Suggerimento Libero"), QStringLiteral("SuggerimentoLibero"));
    {
        auto* seg = new QWidget(left);
        seg->setObjectName(QStringLiteral("IndicazioneSessoMisto"));
        auto* sr = new QHBoxLayout(seg);
        sr->setContentsMargins(0, 0, 0, 0);
        sr->setSpacing(0);
        // A button group is exclusive by default, so checking one segment releases the other.
        auto* group = new QButtonGroup(seg);
        auto* lettera = new QPushButton(QStringLiteral("M o F"), seg);
        auto* bordo = new QPushButton(QStringLiteral("Bordo colorato"), seg);
        lettera->setObjectName(QStringLiteral("sessoLettera"));
        bordo->setObjectName(QStringLiteral("sessoBordo"));
        for (auto* p : {lettera, bordo}) {
            p->setCheckable(true);
            p->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            p->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #90A4AE; padding: 4px 8px; background: white; }"
                                            "QPushButton:checked { background: #BBDEFB; }"));
            group->addButton(p);
            sr->addWidget(p);
        }
        m_updaters.push_back([lettera, bordo](const ConfigMap& vars) {
            // Only the exact text "bordo" selects the coloured border; an absent or different
            // value shows "M o F".
            const bool isBordo = ConfigHelpers::getString(vars, QStringLiteral("IndicazioneSessoMisto")) == QLatin1String("bordo");
            // Both buttons are silenced so that a refresh writes nothing. The new segment is
            // checked first because an exclusive group refuses to uncheck the button that is
            // currently checked.
            const QSignalBlocker bl(lettera), bb(bordo);
            (isBordo ? bordo : lettera)->setChecked(true);
            (isBordo ? lettera : bordo)->setChecked(false);
        });
        // One path for a click, a key and an accessibility action: the segment that becomes checked.
        connect(lettera, &QPushButton::toggled, this, [&config](bool on) {
            // The segment being released emits toggled too, with false; ignoring it leaves one
            // write for each switch.
            if (on)
                config.updateVar(QStringLiteral("IndicazioneSessoMisto"), QStringLiteral("lettera"));
        });
        connect(bordo, &QPushButton::toggled, this, [&config](bool on) {
            if (on)
                config.updateVar(QStringLiteral("IndicazioneSessoMisto"), QStringLiteral("bordo"));
        });
        addRow(QStringLiteral("Sesso nei campionati misti"), seg);
    }
    // The default "C" is repeated in CampoPreview, which draws this letter on the court; the two
    // have to be changed together.
    textField(QStringLiteral("Lettera per Capitano"), QStringLiteral("LetteraCapitano"), QStringLiteral("C"), true);
    lcol->addStretch(1);
    row->addWidget(scroll, 4);

    auto* divider = new QFrame(m_body);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("color: #CFD8DC; background: #CFD8DC;"));
    row->addWidget(divider);

    // ---- right: colours ----
    auto* right = new QWidget(m_body);
    auto* rrow = new QHBoxLayout(right);
    rrow->setContentsMargins(12, 12, 12, 12);
    rrow->setSpacing(12);
    auto* cards = new QVBoxLayout;
    cards->setSpacing(8);
    // Makes a swatch bound to one setting. The key is used three times: to read the colour, as the
    // title of the picker, and to save the choice.
    auto swatch = [&](const QString& key) {
        auto* s = new Swatch(key, right);
        m_updaters.push_back([s](const ConfigMap& vars) {
            s->color = ConfigHelpers::getColor(vars, s->key());
            s->update();
        });
        connect(s, &Swatch::clicked, this, [this, s] {
            // The picker answers later, perhaps when the screen is gone, so the callback goes
            // through this guarded pointer. A cancelled choice arrives without a colour and leaves
            // the setting as it was.
            QPointer<ConfigScreen> self(this);
            const QString key = s->key();
            m_scope.get<ColorPickerService>().pick(this, key, s->color, [self, key](std::optional<QColor> c) {
                if (self && c)
                    self->m_scope.get<ConfigNotifier>().updateVar(key, ColorManager::colorToHex(*c));
            });
        });
        return s;
    };
    auto inlineRow = [&](QVBoxLayout* body, const QString& label, const QString& bg, const QString& fg) {
        auto* r = new QHBoxLayout;
        r->setSpacing(6);
        auto* l = rowLabel(label, right);
        // The same width for each row's label lines up the swatches of "Atleta" and "Libero".
        l->setFixedWidth(52);
        r->addWidget(l);
        r->addWidget(swatch(bg));
        r->addSpacing(12);
        r->addWidget(rowLabel(QStringLiteral("Testo"), right));
        r->addWidget(swatch(fg));
        r->addStretch(1);
        body->addLayout(r);
    };
    // The letter completes the setting names: 'a' gives "--colore-squadra-a" and
    // "--colore-testo-squadra-a", the same keys that CampoPreview reads. The upper-case form is
    // used only in the card's title.
    for (const char team : {'a', 'b'}) {
        const QString t = QString(QChar(team));
        QVBoxLayout* body = nullptr;
        cards->addWidget(card(QStringLiteral("Colori Squadra ") + t.toUpper(), right, &body));
        inlineRow(body, QStringLiteral("Atleta"), QStringLiteral("--colore-squadra-") + t,
                  QStringLiteral("--colore-testo-squadra-") + t);
        inlineRow(body, QStringLiteral("Libero"), QStringLiteral("--colore-libero-") + t,
                  QStringLiteral("--colore-testo-libero-") + t);
    }
    {
        QVBoxLayout* body = nullptr;
        cards->addWidget(card(QStringLiteral("Colori Campo"), right, &body));
        auto* r = new QHBoxLayout;
        r->setSpacing(6);
        r->addWidget(rowLabel(QStringLiteral("Interno"), right));
        r->addWidget(swatch(QStringLiteral("--colore-campo")));
        r->addSpacing(12);
        r->addWidget(rowLabel(QStringLiteral("Esterno"), right));
        r->addWidget(swatch(QStringLiteral("--colore-campo-esterno")));
        r->addStretch(1);
        body->addLayout(r);
    }
    auto* inverti = new QPushButton(QStringLiteral("Inverti colori squadre"), right);
    inverti->setObjectName(QStringLiteral("invertiColori"));
    // The swatches and the preview are not touched here; they follow through their updaters when
    // the notifier reports the change.
    connect(inverti, &QPushButton::clicked, this, [this] { m_scope.get<ConfigNotifier>().invertiColoriSquadre(); });
    cards->addWidget(inverti);
    cards->addStretch(1);
    rrow->addLayout(cards, 5);

    auto* rcol = new QVBoxLayout;
    rcol->setSpacing(12);
    auto* preview = new CampoPreview(right);
    m_updaters.push_back([preview](const ConfigMap& vars) {
        preview->vars = vars;
        preview->update();
    });
    rcol->addWidget(preview, 0, Qt::AlignTop);

    // Saved combinations
    auto* head = new QHBoxLayout;
    auto* titolo = new QLabel(QStringLiteral("COMBINAZIONI"), right);
    titolo->setStyleSheet(QStringLiteral("font-weight: bold;"));
    head->addWidget(titolo, 1);
    auto* salva = new QPushButton(QStringLiteral("Salva colori"), right);
    salva->setIcon(Icone::icona(QStringLiteral("save"), ColorManager::appBlue()));
    salva->setObjectName(QStringLiteral("salvaColori"));
    salva->setAccessibleName(QStringLiteral("Salva colori"));
    salva->setFixedHeight(28);
    head->addWidget(salva);
    rcol->addLayout(head);
    // Stays empty for now; the last updater registered below puts the list of combinations in it.
    auto* listHost = new QScrollArea(right);
    listHost->setWidgetResizable(true);
    listHost->setFrameShape(QFrame::NoFrame);
    rcol->addWidget(listHost, 1);
    rrow->addLayout(rcol, 6);
    row->addWidget(right, 6);

    connect(salva, &QPushButton::clicked, this, [this] {
        // Created without a parent; conferma makes it part of the dialog, which then owns it.
        auto* box = new QWidget;
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(QStringLiteral("Nome combinazione"), box);
        auto* nome = new QLineEdit(box);
        nome->setObjectName(QStringLiteral("nomeCombinazione"));
        label->setBuddy(nome);
        l->addWidget(label);
        l->addWidget(nome);
        QDialog* dlg = conferma(this, QStringLiteral("salvaColoriDialog"), QStringLiteral("Salva colori"), box,
                                QStringLiteral("SALVA"));
        connect(nome, &QLineEdit::returnPressed, dlg, &QDialog::accept);
        QPointer<ConfigScreen> self(this);
        // A blank name closes the dialog without saving. The text field can still be read here,
        // because the dialog is deleted only after finished has been handled.
        connect(dlg, &QDialog::finished, this, [self, nome](int r) {
            const QString n = nome->text().trimmed();
            if (self && r == QDialog::Accepted && !n.isEmpty())
                self->m_scope.get<ColorPresetNotifier>().salvaColoriAttuali(n);
        });
        dlg->open();
        nome->setFocus();
    });

    // Rebuilds the whole list of combinations at each refresh and decides whether the save button
    // is visible. The preset state is fetched anew on every run, since rebuild passes only the
    // settings.
    m_updaters.push_back([this, salva, listHost](const ConfigMap& vars) {
        const ColorPresetState& ps = m_scope.get<ColorPresetNotifier>().state();
        // The condition covers both loading and error: in either case the current colours are
        // checked against an empty list instead of the presets in the state.
        salva->setVisible(ColorPresets::coloriModificati(vars, ps.isLoading || ps.error ? QList<ColorPreset>() : ps.presets));
        auto* list = new QWidget;
        list->setObjectName(QStringLiteral("combinazioni"));
        auto* lc = new QVBoxLayout(list);
        lc->setContentsMargins(0, 0, 0, 0);
        lc->setSpacing(4);
        if (ps.isLoading) {
            lc->addWidget(new QLabel(QStringLiteral("Caricamento..."), list));
        } else if (ps.error) {
            auto* e = new QLabel(QStringLiteral("Errore: ") + *ps.error, list);
            // An error text may contain characters that look like markup; plain text shows them as
            // they are.
            e->setTextFormat(Qt::PlainText);
            e->setWordWrap(true);
            lc->addWidget(e);
        } else {
            // The built-in combination always takes row 0 under its own title, ahead of the saved
            // ones. The index alone tells it apart in the loop: it has no delete button and its id
            // is not read.
            ColorPreset def = ColorPresets::predefinito();
            def.nome = QStringLiteral("Colori Predefiniti");
            QList<ColorPreset> all{def};
            all += ps.presets;
            for (int i = 0; i < all.size(); ++i) {
                // A copy, because the click handlers below keep the combination after this local
                // list is gone.
                const ColorPreset p = all[i];
                auto* c = new QPushButton(list);
                // Saved combinations are expected to carry an id, which tells their rows apart by
                // object name and later identifies the one to delete.
                c->setObjectName(i == 0 ? QStringLiteral("presetPredefiniti") : QStringLiteral("preset%1").arg(*p.id));
                c->setAccessibleName(p.nome);
                c->setMinimumHeight(36);
                c->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: 1px solid #E0E0E0; border-radius: 8px; background: white; }"
                                                "QPushButton:hover { background: #F5F5F5; }"));
                auto* r = new QHBoxLayout(c);
                r->setContentsMargins(8, 2, 4, 2);
                r->setSpacing(6);
                r->addWidget(new PresetSquares(p.swatchColors(), c));
                // The label lies on top of the button but does not handle mouse presses, so a
                // click on the name still reaches the row's button.
                auto* n = new QLabel(c);
                QFont f = n->font();
                f.setPixelSize(12);
                n->setFont(f);
                n->setTextFormat(Qt::PlainText);
                n->setText(p.nome);
                n->setMinimumWidth(10);
                // With its preferred width ignored, a long name is cut off instead of widening the
                // row and the column.
                n->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                r->addWidget(n, 1);
                // The two kinds of row go to different notifiers: the built-in colours are
                // restored by ConfigNotifier, a saved combination is applied by
                // ColorPresetNotifier.
                if (i == 0) {
                    connect(c, &QPushButton::clicked, this, [this] { m_scope.get<ConfigNotifier>().resetColoriPredefiniti(); });
                } else {
                    connect(c, &QPushButton::clicked, this, [this, p] { m_scope.get<ColorPresetNotifier>().applicaPreset(p); });
                    // A button inside the row's button: it takes the mouse click for itself, so
                    // deleting a combination does not also apply it.
                    auto* del = new QToolButton(c);
                    del->setObjectName(QStringLiteral("eliminaPreset%1").arg(*p.id));
                    del->setIcon(Icone::icona(QStringLiteral("delete"), QColor(0xE5, 0x39, 0x35)));
                    del->setToolTip(QStringLiteral("Elimina"));
                    del->setAccessibleName(QStringLiteral("Elimina"));
                    del->setFixedSize(28, 28);
                    del->setAutoRaise(true);
                    connect(del, &QToolButton::clicked, this, [this, p] {
                        // The name is put into a plain text label, so markup in it is shown
                        // literally. The label has no parent until conferma places it in the
                        // dialog.
                        auto* t = new QLabel(QStringLiteral("Eliminare \u201C%1\u201D?").arg(p.nome));
                        t->setTextFormat(Qt::PlainText);
                        QDialog* dlg = conferma(this, QStringLiteral("eliminaCombinazioneDialog"),
                                                QStringLiteral("Elimina combinazione"), t, QStringLiteral("ELIMINA"));
                        QPointer<ConfigScreen> self(this);
                        // Copied for the answer, which comes later: by then a refresh may have
                        // replaced the list, and this row's handler with it. For the same reason
                        // the dialog belongs to the screen and not to the row.
                        const qint64 id = *p.id;
                        connect(dlg, &QDialog::finished, this, [self, id](int res) {
                            if (self && res == QDialog::Accepted)
                                self->m_scope.get<ColorPresetNotifier>().elimina(id);
                        });
                        dlg->open();
                    });
                    r->addWidget(del);
                }
                lc->addWidget(c);
            }
        }
        // Takes up the spare height, so that a short list stays at the top.
        lc->addStretch(1);
        listHost->setWidget(list); // the previous list is deleted
    });
}

// Downloads the test match for the typed code and reports the outcome in a dialog. The part before
// co_await runs directly in the caller's call; the rest runs when the result is there, and the
// event loop goes on in between.
QCoro::Task<> ConfigScreen::_caricaGaraTest()
{
    const QString codice = m_codice->text().trimmed();
    if (codice.isEmpty() || m_download)
        co_return;
    // Asked before anything is changed, so that a blocked request leaves the field and the button
    // as they were.
    if (bloccaSeAnonimo(this, m_scope))
        co_return;
    m_codice->clearFocus();
    // Set before the wait: it stops a second start from Enter or a click and keeps aggiornaCarica
    // from enabling the button while the user types.
    m_download = true;
    m_carica->setEnabled(false);
    m_carica->setText(QStringLiteral("Carico..."));
    // Both are taken before the wait, because the screen may be destroyed during it and its
    // members must not be read until that has been checked.
    QPointer<ConfigScreen> self(this);
    ProviderScope& scope = m_scope;
    const Esito esito = co_await scope.get<GareNotifier>().caricaGaraTestDaServer(codice);
    // Has to come before any use of a member; if the screen is gone, the result is dropped without
    // a message.
    if (!self)
        co_return;
    // Cleared on success and on failure alike, and before the field is changed below, since
    // clearing the field runs aggiornaCarica, which reads this flag.
    m_download = false;
    m_carica->setText(QStringLiteral("Carica"));
    m_carica->setEnabled(!m_codice->text().trimmed().isEmpty());
    auto* msg = new QLabel;
    msg->setTextFormat(Qt::PlainText);
    msg->setWordWrap(true);
    msg->setObjectName(QStringLiteral("alertText"));
    QString title;
    QString icon;
    QColor color;
    if (esito.isFatto()) {
        // The number shown comes from the configuration, read after the download, and not from the
        // typed code or from the result.
        const QString numero = ConfigHelpers::getString(scope.get<ConfigNotifier>().vars(), QStringLiteral("GaraTestNumero"));
        // Emptying the field also disables the button, through textChanged. After a failure the
        // code is left in place for another attempt.
        m_codice->clear();
        title = QStringLiteral("Gara Test");
        icon = QStringLiteral("check_circle");
        color = QColor(0x43, 0xA0, 0x47);
        msg->setText(QStringLiteral("Gara di Test %1 scaricata con successo.\n\nPer caricarla nel dispositivo, vai nella "
                                    "sezione GARE e premi il tasto \"Gara Test\".")
                         .arg(numero));
    } else {
        title = QStringLiteral("Errore");
        icon = QStringLiteral("warning");
        color = QColor(0xE5, 0x39, 0x35);
        msg->setText(esito.testo());
    }
    // One dialog serves both outcomes; only the object name, the title, the icon and the text
    // differ.
    auto* dlg = new QDialog(this);
    dlg->setObjectName(esito.isFatto() ? QStringLiteral("alertGaraTest") : QStringLiteral("alertErrore"));
    dlg->setWindowTitle(title);
    dlg->setAccessibleName(title);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    auto* col = new QVBoxLayout(dlg);
    auto* ic = new QLabel(dlg);
    Icone::suEtichetta(ic, icon, 44, color);
    col->addWidget(ic);
    auto* t = new QLabel(title, dlg);
    t->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    t->setAlignment(Qt::AlignCenter);
    col->addWidget(t);
    // The message was created before the dialog existed; from here on the dialog owns it and
    // deletes it on closing.
    msg->setParent(dlg);
    col->addWidget(msg);
    auto* ok = new QPushButton(QStringLiteral("OK"), dlg);
    connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
    col->addWidget(ok, 0, Qt::AlignRight);
    // Returns at once, so the coroutine ends while the message is still on screen; the dialog
    // deletes itself when closed.
    dlg->open();
}
