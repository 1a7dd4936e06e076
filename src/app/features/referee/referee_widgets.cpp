/*
 * Draws the scoring screen's controls and keeps what they show apart from how it is painted.
 * Values enter through the imposta methods, which in most widgets compare them with those already
 * held, store them and ask for a repaint; the paint handlers then work from the stored fields
 * alone. Taps travel the other way, as signals or, for the court tiles, through callbacks. The
 * court also places child widgets: it keeps the previous set of tiles so that it can tell a
 * rotation, which glides, from other changes, which jump. Text size, movement and tap detection go
 * through the small helpers at the top.
 */
#include "features/referee/referee_widgets.h"

#include "core/theme/icone.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <QVariantAnimation>

namespace {

// The largest font size (down from `massimo`) at which `testo` fits `area`.
QFont fontCheSta(QFont base, const QString& testo, const QSizeF& area, qreal massimo)
{
    // Tries one pixel less at each turn until both width and height fit. The size is not tested
    // again at 6, so very long text in a tiny area can still overflow: from 8, sizes 8 and 7 are
    // measured, then 6 is taken as it is.
    qreal dim = massimo;
    while (dim > 6) {
        base.setPixelSize(qRound(qreal(dim)));
        const QFontMetricsF fm(base);
        if (fm.horizontalAdvance(testo) <= area.width() && fm.height() <= area.height())
            break;
        dim -= 1;
    }
    // Sets the size once more for the cases where the loop ends without a fit or never runs, as
    // with a maximum of 6 or less; the result never goes below 6.
    base.setPixelSize(qRound(qreal(std::max<qreal>(dim, 6))));
    return base;
}

// Moves `w` to `destinazione`: gliding over `ms` milliseconds, or at once when `ms` is 0. A glide
// still running is stopped first, so two quick changes never fight over the same widget.
void sposta(QWidget* w, QPointer<QPropertyAnimation>& animazione, const QRect& destinazione, int ms)
{
    if (animazione)
        animazione->stop();
    // With no distance to cover there is nothing to animate, so an unchanged target costs no timer
    // and leaves no animation behind.
    if (ms <= 0 || w->geometry() == destinazione) {
        w->setGeometry(destinazione);
        return;
    }
    // The animation is a child of the widget, so it cannot outlive it, and it deletes itself once
    // stopped. That is why the caller holds it in a QPointer, which turns null on deletion instead
    // of dangling.
    auto* a = new QPropertyAnimation(w, "geometry", w);
    a->setDuration(ms);
    a->setEasingCurve(QEasingCurve::InOutCubic);
    // Starting from the present geometry lets a glide that was interrupted halfway go on from
    // where the widget is now, without a jump back.
    a->setStartValue(w->geometry());
    a->setEndValue(destinazione);
    animazione = a;
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

// True for a left-button release inside the widget. A press that is dragged off and let go outside
// does not count, which gives the scorer a way to back out of a tap.
bool tocco(QWidget* w, QMouseEvent* e)
{
    return e->button() == Qt::LeftButton && w->rect().contains(e->position().toPoint());
}

} // namespace

// ---- point pause --------------------------------------------------------------------------------

PuntoCooldownNotifier::PuntoCooldownNotifier(ProviderScope&)
    : m_timer(new QTimer(this))
{
    // Single shot, so each start leads to one return to false; a repeating timer would keep
    // announcing the end of the pause.
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] { publish(false); });
}

PuntoCooldownNotifier::~PuntoCooldownNotifier()
{
    m_timer->stop();
}

// Begins the pause, or begins it again in full if one is running. The old timeout is stopped first
// so it cannot end the new pause early, and true is published before the timer is armed, so
// listeners hear the start before the end even with a duration of zero.
void PuntoCooldownNotifier::start(std::chrono::milliseconds durata)
{
    m_timer->stop();
    publish(true);
    m_timer->start(durata);
}

// The field is stored before the signal goes out, so a listener that reads the state while
// handling it sees the new value. It emits even when the value is unchanged, as on a restart
// during a pause.
void PuntoCooldownNotifier::publish(bool attivo)
{
    m_attivo = attivo;
    Q_EMIT changed();
}

// ---- buttons ------------------------------------------------------------------------------------

BottoneScalato::BottoneScalato(const QString& testo, QWidget* parent)
    : QPushButton(testo, parent)
{
    setAccessibleName(testo);
    setFlat(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(40, 24);
}

// The size given here is a ceiling for the text, not a fixed size: painting shrinks it to fit the
// button. Equal values return early, so this can be called at every refresh without causing
// repaints.
void BottoneScalato::impostaStile(const QColor& sfondo, const QColor& sfondoDisabilitato, qreal dimensione)
{
    if (sfondo == m_sfondo && sfondoDisabilitato == m_sfondoDisabilitato && dimensione == m_dimensione)
        return;
    m_sfondo = sfondo;
    m_sfondoDisabilitato = sfondoDisabilitato;
    m_dimensione = dimensione;
    update();
}

// Fills a rounded button ground and, with keyboard focus, adds a dashed ring 3 pixels inside the
// edge. The painter comes back with its pen and brush changed, so the caller must set its own
// before drawing text.
void dipingiFondoTasto(QPainter& p, const QWidget& tasto, const QColor& fondo)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fondo);
    p.drawRoundedRect(QRectF(tasto.rect()).adjusted(1, 1, -1, -1), 6, 6);
    if (tasto.hasFocus()) {
        p.setPen(QPen(QColor(255, 255, 255, 160), 1.5, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(tasto.rect()).adjusted(3, 3, -3, -3), 5, 5);
    }
}

// Replaces the whole QPushButton painting, so the disabled, pressed and focused looks must all be
// drawn here; the widget style adds nothing.
void BottoneScalato::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor fondo = isEnabled() ? m_sfondo : m_sfondoDisabilitato;
    if (isEnabled() && isDown())
        fondo = fondo.darker(115);
    dipingiFondoTasto(p, *this, fondo);
    QFont f = font();
    f.setBold(true);
    // The text keeps 6 pixels free at each side and 2 above and below: a button at its minimum of
    // 40 by 24 leaves 28 by 20 for the label.
    const QRectF area = QRectF(rect()).adjusted(6, 2, -6, -2);
    p.setFont(fontCheSta(f, text(), area.size(), m_dimensione));
    p.setPen(isEnabled() ? QColor(Qt::white) : QColor(0xEE, 0xEE, 0xEE));
    p.drawText(area, Qt::AlignCenter, text());
}

// ---- score -------------------------------------------------------------------------------------

ScoreBox::ScoreBox(QWidget* parent)
    : QWidget(parent)
    , _colorAnim(new QVariantAnimation(this))
{
    _colorAnim->setDuration(400);
    _colorAnim->setStartValue(QColor::fromRgba(0xFFFFF9C4));
    _colorAnim->setEndValue(QColor(Qt::white));
    _colorAnim->setEasingCurve(QEasingCurve::OutCubic);
    // The animation paints nothing by itself; each step only asks for a repaint, and the paint
    // handler reads the current colour.
    connect(_colorAnim, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

bool ScoreBox::inFlash() const
{
    return _colorAnim->state() == QAbstractAnimation::Running;
}

// Stores the score and the serve mark, and flashes the box when the score has gone up.
void ScoreBox::imposta(int punteggio, bool servizio, qreal fontSize)
{
    // Must run before the previous score is overwritten below. From 14 to 15 it flashes; from 15
    // back to 14, or from 25 to 0, it does not, and neither does the first value shown. Stopping
    // first makes a second quick point flash from the start again.
    if (!m_primo && punteggio > _previousScore) {
        _colorAnim->stop();
        _colorAnim->start();
    }
    m_primo = false;
    _previousScore = punteggio;
    // Named at every call: the first score, 0, equals the initial value and returns early below.
    setAccessibleName(QString::number(punteggio));
    if (punteggio == m_punteggio && servizio == m_servizio && fontSize == m_fontSize)
        return;
    m_punteggio = punteggio;
    m_servizio = servizio;
    m_fontSize = fontSize;
    update();
}

void ScoreBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Outside the flash the ground is plain white, which is also the animation's end value, so the
    // last step passes into the resting look without a visible change.
    const QColor fondo = inFlash() ? _colorAnim->currentValue().value<QColor>() : QColor(Qt::white);
    QRectF r = QRectF(rect());
    // A pen is centred on its outline, so the rectangle is drawn in by half the pen width, 2 for
    // the 4-pixel serve border and 0.75 for the thin one; otherwise the outer half would be cut
    // off at the widget's edge.
    if (m_servizio) {
        p.setPen(QPen(Qt::black, 4));
        r.adjust(2, 2, -2, -2);
    } else {
        p.setPen(QPen(QColor::fromRgba(0xFF757575), 1.5));
        r.adjust(0.75, 0.75, -0.75, -0.75);
    }
    p.setBrush(fondo);
    p.drawRoundedRect(r, 4, 4);
    // The digits keep their place whichever border is drawn: 4 of border, or 1.5 plus 2.5 inside.
    const QRectF testo = QRectF(rect()).adjusted(4, 4, -4, -4);
    QFont f = font();
    f.setBold(true);
    p.setFont(fontCheSta(f, QString::number(m_punteggio), testo.size(), m_fontSize));
    p.setPen(Qt::black);
    p.drawText(testo, Qt::AlignCenter, QString::number(m_punteggio));
}

PunteggioCliccabile::PunteggioCliccabile(QWidget* parent)
    : QWidget(parent)
    , m_sx(new ScoreBox(this))
    , m_dx(new ScoreBox(this))
{
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(m_sx);
    l->addWidget(m_dx);
    setAccessibleName(QStringLiteral("Punteggio"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void PunteggioCliccabile::imposta(int sx, int dx, bool servizioSx, bool servizioDx, bool cliccabile, bool compatto,
                                  bool stretto)
{
    // The narrow flag wins over the compact one for width and font, while gap and height follow
    // the compact flag alone. Compact gives 2 x 60 + 4 = 124 in all, the normal layout 2 x 80 + 8
    // = 168, and compact with narrow 2 x 52 + 4 = 108.
    const int larghezza = stretto ? 52 : compatto ? 60 : 80;
    const qreal font = stretto ? 20 : compatto ? 24 : 48;
    const int gap = compatto ? 4 : 8;
    // The cast relies on the constructor having installed a QHBoxLayout; another kind of layout
    // there would make it invalid.
    static_cast<QHBoxLayout*>(layout())->setSpacing(gap);
    for (ScoreBox* b : {m_sx, m_dx}) {
        b->setFixedWidth(larghezza);
        // A fixed height sets both the minimum and the maximum, so the compact layout has to
        // release both before the boxes can follow the height of their row again.
        if (compatto)
            b->setMinimumHeight(0), b->setMaximumHeight(QWIDGETSIZE_MAX);
        else
            b->setFixedHeight(70);
    }
    setFixedWidth(2 * larghezza + gap);
    m_sx->imposta(sx, servizioSx, font);
    m_dx->imposta(dx, servizioDx, font);
    m_cliccabile = cliccabile;
    setCursor(cliccabile ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// The two boxes do not handle the mouse, so Qt passes their events up and the pair behaves as one
// target, the gap included.
void PunteggioCliccabile::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_cliccabile && tocco(this, e))
        Q_EMIT toccato();
    QWidget::mouseReleaseEvent(e);
}

// ---- top bar ------------------------------------------------------------------------------------

BoxSquadra::BoxSquadra(bool sinistra, QWidget* parent)
    : QWidget(parent)
    , m_sinistra(sinistra)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void BoxSquadra::imposta(const QString& nome, int setVinti, const QString& lettera, bool sorteggioFatto,
                         std::optional<QColor> coloreNome, bool compatto)
{
    if (nome == m_nome && setVinti == m_setVinti && lettera == m_lettera && sorteggioFatto == m_sorteggio
        && coloreNome == m_coloreNome && compatto == m_compatto)
        return;
    m_nome = nome;
    m_setVinti = setVinti;
    m_lettera = lettera;
    m_sorteggio = sorteggioFatto;
    m_coloreNome = coloreNome;
    m_compatto = compatto;
    setAccessibleName(nome);
    update();
}

// Paints in layers: the white shape, the letter's circle at the outer end, the sets-won square at
// the inner end, then the name in the space left. The right-hand box is the mirror image of the
// left-hand one.
void BoxSquadra::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    const qreal h = r.height();
    // White box with a semicircular outer end.
    QPainterPath forma;
    // The arc starts at the top of a circle as tall as the box and sweeps half a turn:
    // counterclockwise for the left end, clockwise for the right. Its last point is the bottom
    // edge, where the straight line goes on.
    if (m_sinistra) {
        forma.moveTo(r.right(), r.top());
        forma.lineTo(r.left() + h / 2, r.top());
        forma.arcTo(QRectF(r.left(), r.top(), h, h), 90, 180);
        forma.lineTo(r.right(), r.bottom());
    } else {
        forma.moveTo(r.left(), r.top());
        forma.lineTo(r.right() - h / 2, r.top());
        forma.arcTo(QRectF(r.right() - h, r.top(), h, h), 90, -180);
        forma.lineTo(r.left(), r.bottom());
    }
    forma.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(forma);

    // The circle stays 4 pixels from the rounded edge. The bar is 56 high with margins of 4, so
    // the box has 48 and the circle 40; in the compact layout it is 38, 30 and 22.
    const qreal cerchio = h - 8;
    const QRectF rCerchio = m_sinistra ? QRectF(r.left() + 4, r.top() + 4, cerchio, cerchio)
                                       : QRectF(r.right() - 4 - cerchio, r.top() + 4, cerchio, cerchio);
    p.setBrush(QColor(0x37, 0x47, 0x4F));
    p.drawEllipse(rCerchio);
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(qRound(qreal(m_compatto ? 11 : 18)));
    p.setFont(f);
    // The letter stays red until the draw has been made, then turns white.
    p.setPen(m_sorteggio ? QColor(Qt::white) : QColor(0xE5, 0x39, 0x35));
    p.drawText(rCerchio, Qt::AlignCenter, letteraMostrata());

    const qreal quadro = h;
    const QRectF rSet = m_sinistra ? QRectF(r.right() - quadro, r.top(), quadro, quadro)
                                   : QRectF(r.left(), r.top(), quadro, quadro);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x42, 0x42, 0x42));
    p.drawRect(rSet);
    f.setPixelSize(qRound(qreal(m_compatto ? 13 : 24)));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(rSet, Qt::AlignCenter, QString::number(m_setVinti));

    // The name gets what lies between circle and square, less 8 pixels at each end. In a left-hand
    // box 300 wide and 48 high the circle ends at 44 and the square starts at 252, so the name
    // starts at 52 and has 192.
    const QRectF rNome = m_sinistra ? QRectF(rCerchio.right() + 8, r.top(), rSet.left() - rCerchio.right() - 16, h)
                                    : QRectF(rSet.right() + 8, r.top(), rCerchio.left() - rSet.right() - 16, h);
    f.setPixelSize(qRound(qreal(m_compatto ? 11 : 18)));
    p.setFont(f);
    p.setPen(m_coloreNome.value_or(QColor(0x21, 0x21, 0x21)));
    const QString testo = QFontMetricsF(f).elidedText(m_nome, Qt::ElideRight, rNome.width());
    p.drawText(rNome, (m_sinistra ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, testo);
}

void BoxSquadra::mouseReleaseEvent(QMouseEvent* e)
{
    if (tocco(this, e))
        Q_EMIT toccato();
    QWidget::mouseReleaseEvent(e);
}

TeamBar::TeamBar(QWidget* parent)
    : QWidget(parent)
    , m_sx(new BoxSquadra(true, this))
    , m_dx(new BoxSquadra(false, this))
    , m_set(new QPushButton(this))
{
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(6, 4, 6, 4);
    l->setSpacing(0);
    // Equal stretch on both sides shares out the spare width, so a long team name is shortened
    // inside its own box and does not push the set button off centre.
    l->addWidget(m_sx, 1);
    l->addWidget(m_set);
    l->addWidget(m_dx, 1);
    m_set->setObjectName(QStringLiteral("etichettaSet"));
    m_set->setCursor(Qt::PointingHandCursor);
    m_set->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    connect(m_sx, &BoxSquadra::toccato, this, &TeamBar::toccoSinistra);
    connect(m_dx, &BoxSquadra::toccato, this, &TeamBar::toccoDestra);
    connect(m_set, &QPushButton::clicked, this, &TeamBar::toccoSet);
}

// Hands each side its own values and updates the set label, then stops early unless the layout has
// changed. Both ways out pass through finisci, so a change of bar colour alone is still painted.
void TeamBar::imposta(const DatiSchermo& d, const QColor& coloreBarra, bool compatto)
{
    m_sx->imposta(d.sxNome, d.sxSetVinti, d.sxAB, d.sorteggioFatto, coloreNomeRegole(d.regoleSx), compatto);
    m_dx->imposta(d.dxNome, d.dxSetVinti, d.dxAB, d.sorteggioFatto, coloreNomeRegole(d.regoleDx), compatto);
    const QString set = d.goldenSet ? QStringLiteral("Golden Set") : QStringLiteral("Set %1").arg(d.numeroSet);
    if (m_set->text() != set) {
        m_set->setText(set);
        m_set->setAccessibleName(set);
    }
    setFixedHeight(compatto ? 38 : 56);
    // A style sheet is parsed again whenever it is set: only when the layout changes.
    if (m_compatto == compatto) {
        finisci(coloreBarra);
        return;
    }
    m_compatto = compatto;
    m_set->setStyleSheet(QStringLiteral("QPushButton { background: #E0E0E0; color: #212121; font-weight: bold; "
                                        "text-decoration: underline; font-size: %1px; border: none; padding: 0 %2px; }")
                             .arg(compatto ? 11 : 16)
                             .arg(compatto ? 8 : 16));
    finisci(coloreBarra);
}

void TeamBar::finisci(const QColor& coloreBarra)
{
    if (coloreBarra != m_colore) {
        m_colore = coloreBarra;
        update();
    }
}

void TeamBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_colore);
}

// ---- court --------------------------------------------------------------------------------------

PlayerPosition::PlayerPosition(QWidget* parent)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void PlayerPosition::imposta(const DatiTessera& t, bool compatto)
{
    if (t == m_dati && compatto == m_compatto)
        return;
    m_dati = t;
    m_compatto = compatto;
    setAccessibleName(QStringLiteral("Maglia %1").arg(t.maglia));
    update();
}

void PlayerPosition::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The tile is smaller than its widget to leave room for the shadow, which reaches 3 pixels
    // below it; the 4 kept free at the bottom hold it without clipping.
    const QRectF r = QRectF(rect()).adjusted(2, 1, -3, -4);
    // Shadow: black at 30%, 2 down.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRoundedRect(r.translated(0, 2).adjusted(-1, 0, 1, 1), 8, 8);
    p.setBrush(m_dati.sfondo);
    if (m_dati.bordoSesso)
        p.setPen(QPen(*m_dati.bordoSesso, 3));
    else
        p.setPen(QPen(QColor::fromRgba(0xFF757575), 1));
    p.drawRoundedRect(r, 8, 8);

    // Size of the corner texts. The bottom-left one is drawn 2 smaller, so it comes to 7 in the
    // compact layout and 10 otherwise.
    const qreal marca = m_compatto ? 9 : 12;
    QFont f = font();
    f.setBold(true);
    p.setPen(m_dati.testo);
    const QRectF dentro = r.adjusted(5, 2, -5, -2);
    if (!m_dati.marca.isEmpty()) {
        f.setPixelSize(qRound(qreal(marca)));
        p.setFont(f);
        p.drawText(dentro, Qt::AlignLeft | Qt::AlignTop, m_dati.marca);
    }
    f.setPixelSize(qRound(qreal(m_compatto ? 18 : 28)));
    p.setFont(f);
    p.drawText(r, Qt::AlignCenter, QString::number(m_dati.maglia));
    f.setPixelSize(qRound(qreal(marca - 2)));
    f.setBold(false);
    p.setFont(f);
    if (!m_dati.basso.isEmpty())
        p.drawText(dentro, Qt::AlignLeft | Qt::AlignBottom, m_dati.basso);
    // The second shirt number is optional and goes bottom right; without one the corner stays
    // empty.
    if (m_dati.altro.maglia) {
        f.setPixelSize(qRound(qreal(marca)));
        f.setBold(true);
        p.setFont(f);
        const QString testo = QString::number(*m_dati.altro.maglia);
        p.drawText(dentro, Qt::AlignRight | Qt::AlignBottom, testo);
        if (m_dati.altro.barrato) {
            const QFontMetricsF fm(f);
            const qreal w = fm.horizontalAdvance(testo);
            // The text rests on the bottom edge, so its baseline is one descent above it, and half
            // the ascent higher is about the middle of the digits. With ascent 11 and descent 3
            // the line lies 7.5 above the edge.
            const qreal y = dentro.bottom() - fm.descent() - fm.ascent() / 2 + 1;
            p.setPen(QPen(m_dati.testo, 2));
            p.drawLine(QPointF(dentro.right() - w - 1, y), QPointF(dentro.right() + 1, y));
        }
    }
}

// Passes the tile's present data to the handler, so the receiver knows which place was tapped even
// though a tile widget is reused for different players. With no handler set the tap does nothing.
void PlayerPosition::mouseReleaseEvent(QMouseEvent* e)
{
    if (onTap && tocco(this, e))
        onTap(m_dati);
    QWidget::mouseReleaseEvent(e);
}

BallWidget::BallWidget(QWidget* parent)
    : QWidget(parent)
{
    // The ball lies above the tiles; letting the mouse through keeps a player under it tappable.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("Palla"));
}

void BallWidget::paintEvent(QPaintEvent*)
{
    // Loaded at the first paint and shared by every ball after that, so repaints during a glide do
    // not read the image again.
    static const QPixmap immagine(QStringLiteral(":/assets/images/pallone_bianco.png"));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -3, -4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 100));
    p.drawEllipse(r.translated(2, 3));
    // The image is scaled into the square and clipped to a circle. If it cannot be loaded, the
    // code below draws a plain white ball with a letter.
    if (!immagine.isNull()) {
        QPainterPath cerchio;
        cerchio.addEllipse(r);
        p.setClipPath(cerchio);
        p.drawPixmap(r.toRect(), immagine);
        return;
    }
    p.setBrush(Qt::white);
    p.setPen(QPen(Qt::gray, 2));
    p.drawEllipse(r);
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(std::max(8, int(r.height() * 0.5)));
    p.setFont(f);
    p.setPen(Qt::gray);
    p.drawText(r, Qt::AlignCenter, QStringLiteral("V"));
}

VolleyballCourt::VolleyballCourt(QWidget* parent)
    : QWidget(parent)
    , m_palla(new BallWidget(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(120, 80);
}

// Worked out afresh from the current size, layout and serving side, so it is never stale; in
// return, those fields must be updated before anything that calls it.
GeometriaCampo VolleyballCourt::geometria() const
{
    return geometriaCampo(QSizeF(size()), dimensionePalla(m_compatto), m_compatto, m_servizioSx);
}

// Turns a tile's cell into pixels. Each half of the court is a grid of 2 columns and 3 rows, and
// the tile is centred in its cell.
QRect VolleyballCourt::rettangoloTessera(const DatiTessera& t, bool sinistra) const
{
    const GeometriaCampo g = geometria();
    // One pixel less per half keeps a 2-pixel strip free at the centre line. A court 402 by 240
    // gives halves of 200 and cells of 100 by 80; cell (1, 2) on the left starts 100 across and
    // 160 down.
    const qreal meta = g.campo.width() / 2 - 1;
    const qreal x0 = sinistra ? g.campo.left() : g.campo.right() - meta;
    const qreal cw = meta / 2;
    const qreal ch = g.campo.height() / 3;
    const QRectF cella(x0 + t.cella.x() * cw, g.campo.top() + t.cella.y() * ch, cw, ch);
    QSizeF dim = m_compatto ? QSizeF(cw * 0.7, ch * 0.7) : QSizeF(90, 72);
    // The normal 90 by 72 tile fits a 100 by 80 cell; in a smaller cell it is cut down to the
    // cell, so neighbours do not overlap.
    dim = dim.boundedTo(cella.size());
    QRectF r(QPointF(0, 0), dim);
    r.moveCenter(cella.center());
    return r.toRect();
}

void VolleyballCourt::imposta(const QList<DatiTessera>& sx, const QList<DatiTessera>& dx,
                              std::optional<bool> servizioSx, bool compatto, const QColor& esterno,
                              const QColor& campo)
{
    // Both comparisons need the old fields, so they come before the assignments; the assignments
    // in turn come before the first geometry call, which reads them.
    const bool ridisegna = compatto != m_compatto || esterno != m_esterno || campo != m_campo;
    const bool pallaMossa = servizioSx != m_servizioSx;
    m_compatto = compatto;
    m_esterno = esterno;
    m_campo = campo;
    m_servizioSx = servizioSx;

    // The wanted tiles by key, each with its side. A key must be unique over both teams: a
    // repeated one replaces the earlier entry, so the right-hand list would win.
    QHash<QString, Voce> nuove;
    for (const DatiTessera& t : sx)
        nuove.insert(t.chiave, {t, true});
    for (const DatiTessera& t : dx)
        nuove.insert(t.chiave, {t, false});

    // Tiles that are gone are hidden (kept for when the place fills again).
    for (auto it = m_tessere.begin(); it != m_tessere.end(); ++it) {
        if (!nuove.contains(it.key()))
            it.value()->hide();
    }
    for (auto it = nuove.cbegin(); it != nuove.cend(); ++it) {
        PlayerPosition* w = m_tessere.value(it.key());
        const QRect destinazione = rettangoloTessera(it->dati, it->sinistra);
        // A tile not seen before is created in place, with no glide from the corner where a new
        // widget would start. Its tap goes through the court's own callback, looked up at tap
        // time, so that may be set later.
        if (!w) {
            w = new PlayerPosition(this);
            w->setObjectName(QStringLiteral("tessera_") + it.key());
            w->onTap = [this](const DatiTessera& t) {
                if (onTapTessera)
                    onTapTessera(t);
            };
            m_tessere.insert(it.key(), w);
            // A tile jumps when gliding would mislead or look wrong: when it comes back after
            // being hidden, when layout or colours change, or when it moves to the other half. The
            // last map still holds the previous state here.
            w->setGeometry(destinazione);
        } else if (w->isHidden() || ridisegna || !m_voci.contains(it.key())
                   || m_voci.value(it.key()).sinistra != it->sinistra) {
            sposta(w, w->animazione, destinazione, 0);
        } else if (m_voci.value(it.key()).dati.cella != it->dati.cella) {
            // The rotation: the tile glides to its new cell.
            sposta(w, w->animazione, destinazione, 700);
        }
        w->imposta(it->dati, compatto);
        // Needed for new tiles too: a child added to a parent that is already visible stays hidden
        // until shown.
        w->show();
    }
    // Replaced only after the loop, since the comparisons above need the earlier cells and sides.
    m_voci = nuove;

    const GeometriaCampo g = geometria();
    const QRect pallaFinale(g.palla.toPoint(), QSize(int(g.palla_b), int(g.palla_b)));
    // The ball glides only when the serve has changed and the layout has not; in other cases it is
    // put in place at once.
    sposta(m_palla, m_palla->animazione, pallaFinale, pallaMossa && !ridisegna ? 400 : 0);
    // Tiles created in the loop above are stacked over the ball, so it is brought back to the
    // front each time.
    m_palla->raise();
    if (ridisegna)
        update();
}

// Puts the current tiles and the ball in place without animation. Hidden tiles are left where they
// are, because they are placed anew when they return.
void VolleyballCourt::disponi(bool)
{
    for (auto it = m_voci.cbegin(); it != m_voci.cend(); ++it) {
        if (PlayerPosition* w = m_tessere.value(it.key()))
            sposta(w, w->animazione, rettangoloTessera(it->dati, it->sinistra), 0);
    }
    const GeometriaCampo g = geometria();
    sposta(m_palla, m_palla->animazione, QRect(g.palla.toPoint(), QSize(int(g.palla_b), int(g.palla_b))), 0);
}

// A running glide aims at a cell of the old size; placing everything at once stops it and uses the
// new measurements.
void VolleyballCourt::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    disponi(false);
}

void VolleyballCourt::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_esterno);
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    const GeometriaCampo g = geometria();
    const QRectF c = g.campo;
    p.setBrush(m_campo);
    p.setPen(QPen(Qt::white, 2));
    p.drawRect(c);
    // The net in the middle and an attack line on either side: on a court 300 wide, at 100, 150
    // and 200.
    for (qreal frazione : {1.0 / 3, 0.5, 2.0 / 3})
        p.drawLine(QPointF(c.left() + c.width() * frazione, c.top()), QPointF(c.left() + c.width() * frazione, c.bottom()));
}

// ---- footer -------------------------------------------------------------------------------------

EtichettaTroncata::EtichettaTroncata(QWidget* parent)
    : QWidget(parent)
{
    // Ignoring the width hint lets the label take whatever room is left, so a long event text
    // cannot widen the footer.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void EtichettaTroncata::setText(const QString& testo)
{
    if (testo == m_testo)
        return;
    m_testo = testo;
    setAccessibleName(testo);
    update();
}

QSize EtichettaTroncata::sizeHint() const
{
    return {100, fontMetrics().height() + 4};
}

void EtichettaTroncata::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    // The 4 pixels taken off here match the left inset of the drawing below, so the ellipsis ends
    // inside the widget.
    const QString t = fontMetrics().elidedText(m_testo, Qt::ElideRight, width() - 4);
    p.drawText(rect().adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, t);
}

Footer::Footer(QWidget* parent)
    : QWidget(parent)
    , m_cronologia(new QPushButton(QStringLiteral("Cronologia"), this))
    , m_ultimo(new QWidget(this))
    , m_descrizione(new EtichettaTroncata(m_ultimo))
    , m_annulla(new QPushButton(QStringLiteral("Annulla"), m_ultimo))
    , m_vuoto(new QWidget(this))
    , m_sanzioni(new QPushButton(QStringLiteral("VEDI SANZIONI"), this))
    , m_referto(new QPushButton(QStringLiteral("REFERTO PDF"), this))
{
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(4, 2, 4, 2);
    l->setSpacing(6);
    m_ultimo->setObjectName(QStringLiteral("ultimoEvento"));
    m_ultimo->setAttribute(Qt::WA_StyledBackground);
    // The selector names this one widget, so the border is not repeated on the label and button
    // inside it; it must match the object name set above.
    m_ultimo->setStyleSheet(QStringLiteral("#ultimoEvento { border: 1px solid #9E9E9E; border-radius: 4px; background: white; }"));
    auto* lu = new QHBoxLayout(m_ultimo);
    lu->setContentsMargins(1, 1, 1, 1);
    lu->setSpacing(4);
    lu->addWidget(m_descrizione, 1);
    lu->addWidget(m_annulla);
    m_annulla->setObjectName(QStringLiteral("annullaScout"));
    m_annulla->setAccessibleName(QStringLiteral("Annulla"));
    m_annulla->setIcon(Icone::icona(QStringLiteral("arrow_back"), Qt::white));
    m_annulla->setStyleSheet(QStringLiteral("QPushButton { background: #E53935; color: white; font-weight: bold; "
                                            "border: none; border-radius: 3px; padding: 2px 10px; }"));
    m_cronologia->setIcon(Icone::icona(QStringLiteral("history"), Qt::white));
    m_cronologia->setAccessibleName(QStringLiteral("Cronologia"));
    m_sanzioni->setAccessibleName(QStringLiteral("VEDI SANZIONI"));
    m_referto->setAccessibleName(QStringLiteral("REFERTO PDF"));
    m_vuoto->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_ultimo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    l->addWidget(m_cronologia);
    l->addWidget(m_ultimo, 1);
    l->addWidget(m_vuoto, 1);
    l->addWidget(m_sanzioni);
    l->addWidget(m_referto);
    // Starts with no event. The empty filler has the same stretch and takes the place, so the
    // buttons to its right do not move when an event appears.
    m_ultimo->hide();
}

// Refreshes the event and the penalties button at each call, and redoes fonts, style sheets and
// icons only when the layout changes.
void Footer::imposta(const std::optional<QString>& ultimoEvento, bool sanzioni, bool compatto)
{
    // Event and filler are always switched together, so one of them holds the middle space.
    m_ultimo->setVisible(ultimoEvento.has_value());
    m_vuoto->setVisible(!ultimoEvento.has_value());
    m_descrizione->setText(ultimoEvento.value_or(QString()));
    m_sanzioni->setEnabled(sanzioni);
    // The gavel follows the button's text: white on the blue ground, grey on the disabled one.
    const QColor martello = sanzioni ? QColor(Qt::white) : QColor(0x42, 0x42, 0x42);
    // The colour is remembered even in the compact layout, which shows no icon, so that the right
    // one is used when the wide layout returns.
    if (m_colorMartello != martello) {
        m_colorMartello = martello;
        if (!compatto)
            m_sanzioni->setIcon(Icone::icona(QStringLiteral("gavel"), martello));
    }
    if (m_compatto == compatto)
        return;
    m_compatto = compatto;
    QFont f = font();
    f.setPixelSize(qRound(qreal(compatto ? 10 : 13)));
    for (QWidget* w : {static_cast<QWidget*>(m_cronologia), static_cast<QWidget*>(m_descrizione),
                       static_cast<QWidget*>(m_annulla), static_cast<QWidget*>(m_sanzioni),
                       static_cast<QWidget*>(m_referto)})
        w->setFont(f);
    // Tight padding in the compact layout leaves the last event its room. The size of the type is
    // in the style sheet too: a button's own style sheet would otherwise bring back the
    // application's button font over the one set above.
    const QString imbottitura = QStringLiteral("QPushButton { font-size: %1px; %2 }")
                                    .arg(compatto ? 10 : 13)
                                    .arg(compatto ? QStringLiteral("padding: 1px 4px;") : QString());
    m_cronologia->setStyleSheet(imbottitura);
    m_sanzioni->setStyleSheet(imbottitura);
    m_referto->setStyleSheet(imbottitura);
    // Setting a style sheet replaces the earlier one entirely, so the red look is written out
    // again along with the new padding and text size.
    m_annulla->setStyleSheet(QStringLiteral("QPushButton { background: #E53935; color: white; font-weight: bold; "
                                            "border: none; border-radius: 3px; padding: 2px %1px; font-size: %2px; }")
                                 .arg(compatto ? 4 : 10)
                                 .arg(compatto ? 10 : 13));
    layout()->setSpacing(compatto ? 3 : 6);
    // An empty icon removes the picture and frees its width. The colour was brought up to date
    // above, before the early return.
    m_sanzioni->setIcon(compatto ? QIcon() : Icone::icona(QStringLiteral("gavel"), m_colorMartello));
    m_referto->setIcon(compatto ? QIcon() : Icone::icona(QStringLiteral("picture_as_pdf"), Qt::white));
}

QString Footer::testoUltimoEvento() const
{
    return m_descrizione->text();
}

// Asks whether the event box itself was hidden, not whether it is on screen, so the answer also
// holds while the footer is not shown.
bool Footer::haUltimoEvento() const
{
    return !m_ultimo->isHidden();
}
