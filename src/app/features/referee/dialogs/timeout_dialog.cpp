/*
 * Asks for confirmation of a time-out and then counts it down, as a number over a shrinking disc.
 * Confirming runs the callback at once, swaps the buttons and starts two independent clocks: an
 * animation that drives the disc and a timer that lowers the number and closes the dialog at zero.
 * Closing goes through done, which stops both clocks first. The coroutine answers with whether the
 * confirmation happened, not with how the dialog was closed.
 */
#include "features/referee/dialogs/timeout_dialog.h"

#include "core/theme/app_theme.h"
#include "core/theme/color_manager.h"
#include "widgets/dialog_header.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <numbers>

namespace {

// A stopwatch on a transparent ground: the header draws its icon in white.
QIcon iconaTimer()
{
    const int n = 48;
    QPixmap pm(n, n);
    // A new pixmap has undefined content, so it is cleared before anything is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawEllipse(QRectF(9, 12, 30, 30));
    p.drawLine(QPointF(24, 27), QPointF(24, 18));
    p.drawLine(QPointF(19, 5), QPointF(29, 5));
    p.drawLine(QPointF(24, 5), QPointF(24, 11));
    p.drawLine(QPointF(37, 12), QPointF(40, 9));
    return QIcon(pm);
}

} // namespace

DiscoTimeout::DiscoTimeout(QWidget* parent)
    : QWidget(parent)
{
    // The disc is only decoration: mouse events pass through to what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DiscoTimeout::setProgresso(qreal progresso)
{
    if (progresso == m_progresso)
        return;
    m_progresso = progresso;
    update();
}

// The angle still to run, in radians: the full 2π at progress 0, 1.5π at 0.25, nothing at 1.
qreal DiscoTimeout::ampiezza(qreal progresso)
{
    return (1.0 - progresso) * 2.0 * std::numbers::pi;
}

void DiscoTimeout::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The largest circle that fits, centred: in 200 x 160 its side is 160 and it starts 20 from
    // the left.
    const qreal lato = std::min(width(), height());
    const QRectF cerchio((width() - lato) / 2.0, (height() - lato) / 2.0, lato, lato);
    QColor sfondo = ColorManager::appBlue();
    sfondo.setAlphaF(0.10);
    QColor settore = ColorManager::appBlue();
    settore.setAlphaF(0.35);
    p.setPen(Qt::NoPen);
    p.setBrush(sfondo);
    p.drawEllipse(cerchio);
    const qreal sweep = ampiezza(m_progresso);
    // At the end only the pale background circle is left.
    if (sweep <= 0.001)
        return;
    // Qt counts angles anticlockwise from 3 o'clock; the sector starts at progress x 2π - π/2
    // measured clockwise (straight up at progress 0) and runs clockwise over the sweep.
    const qreal inizioGradi = (m_progresso * 2.0 * std::numbers::pi - std::numbers::pi / 2.0) * 180.0 / std::numbers::pi;
    const qreal sweepGradi = sweep * 180.0 / std::numbers::pi;
    QPainterPath settoreTorta;
    settoreTorta.moveTo(cerchio.center());
    // At progress 0.25 the start is 0 degrees and the sweep 270: the sector runs clockwise from 3
    // o'clock back to the top, so the disc empties clockwise from the top. Both values are negated
    // because Qt's positive direction is the opposite one.
    settoreTorta.arcTo(cerchio, -inizioGradi, -sweepGradi);
    settoreTorta.closeSubpath();
    p.setBrush(settore);
    p.drawPath(settoreTorta);
}

// The length of a second is a parameter, which lets the countdown run faster. It is held to at
// least 1 ms, since a timer with interval 0 would fire on every pass of the event loop.
TimeoutDialog::TimeoutDialog(QWidget* context, const QString& nomeSquadra, std::function<void()> onConfermato,
                             int msPerSecondo)
    : SetDialogFrame(context, false)
    , m_onConfermato(std::move(onConfermato))
    , m_msPerSecondo(std::max(1, msPerSecondo))
{
    const bool compatto = isCompact();
    const QString titolo = QStringLiteral("Timeout per %1").arg(nomeSquadra);
    setAccessibleName(titolo);
    DialogHeaderOptions o;
    o.title = titolo;
    o.compact = compatto;
    o.icon = iconaTimer();
    // The header's close button stays usable during the countdown, so its outcome depends on
    // whether the time-out was already confirmed.
    o.onClose = [this] { done(m_confermato ? QDialog::Accepted : QDialog::Rejected); };
    m_header = draggableHeader(new DialogHeader(o, panel()));
    panelLayout()->addWidget(m_header);

    const int lato = compatto ? 120 : 160;
    auto* quadrato = new QWidget(panel());
    quadrato->setFixedSize(lato, lato);
    auto* griglia = new QGridLayout(quadrato);
    griglia->setContentsMargins(0, 0, 0, 0);
    // Created before the label: the two share one grid cell, and the later sibling is drawn on
    // top.
    m_disco = new DiscoTimeout(quadrato);
    m_etichetta = new QLabel(QString::number(m_secondi), quadrato);
    m_etichetta->setObjectName(QStringLiteral("secondiTimeout"));
    m_etichetta->setAlignment(Qt::AlignCenter);
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setBold(true);
    f.setPixelSize(compatto ? 36 : 52);
    m_etichetta->setFont(f);
    m_etichetta->setStyleSheet(QStringLiteral("color: #0D47A1; background: transparent;"));
    griglia->addWidget(m_disco, 0, 0);
    griglia->addWidget(m_etichetta, 0, 0);
    auto* centro = new QHBoxLayout();
    centro->addStretch(1);
    centro->addWidget(quadrato);
    centro->addStretch(1);
    panelLayout()->addSpacing(compatto ? 4 : 12);
    panelLayout()->addLayout(centro);
    panelLayout()->addSpacing(compatto ? 4 : 12);

    auto* bottoni = new QHBoxLayout();
    const int m = compatto ? 10 : 20;
    bottoni->setContentsMargins(m, 0, m, 0);
    bottoni->addStretch(1);
    m_annulla = new QPushButton(QStringLiteral("Annulla"), panel());
    m_annulla->setAutoDefault(false);
    AppTheme::bottoneTesto(m_annulla);
    m_conferma = SetDialogs::bottone(QStringLiteral("Conferma"), ColorManager::appBlue().name(), panel(), compatto);
    m_chiudi = SetDialogs::bottone(QStringLiteral("Chiudi"), ColorManager::appBlue().name(), panel(), compatto);
    m_chiudi->hide();
    m_conferma->setDefault(true);
    bottoni->addWidget(m_annulla);
    bottoni->addWidget(m_conferma);
    bottoni->addWidget(m_chiudi);
    panelLayout()->addLayout(bottoni);
    connect(m_annulla, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(m_conferma, &QPushButton::clicked, this, [this] { conferma(); });
    connect(m_chiudi, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });

    // Only prepared here; the countdown starts in conferma.
    m_timer = new QTimer(this);
    m_timer->setInterval(m_msPerSecondo);
    connect(m_timer, &QTimer::timeout, this, [this] { tick(); });
    setPanelWidth(compatto ? 300 : 360);
}

// Covers a dialog destroyed with its parent, without passing through done.
TimeoutDialog::~TimeoutDialog()
{
    ferma();
}

bool TimeoutDialog::countdownAttivo() const
{
    return m_timer->isActive();
}

void TimeoutDialog::conferma()
{
    // A second call is ignored, so the callback runs once and the countdown is not restarted.
    if (m_confermato)
        return;
    m_animazione = new QVariantAnimation(this);
    m_animazione->setStartValue(0.0);
    m_animazione->setEndValue(1.0);
    // In milliseconds, on the same scale as the timer, so a shortened second speeds up the disc
    // and the number together.
    m_animazione->setDuration(kSecondi * m_msPerSecondo);
    connect(m_animazione, &QVariantAnimation::valueChanged, m_disco,
            [this](const QVariant& v) { m_disco->setProgresso(v.toReal()); });
    m_animazione->start();
    // Set before the callback, so that closing from the header while it runs already counts as
    // accepted.
    m_confermato = true;
    m_annulla->hide();
    m_conferma->hide();
    m_chiudi->show();
    m_chiudi->setFocus();
    // Recorded now: closing the dialog later does not take the time-out back.
    if (m_onConfermato)
        m_onConfermato();
    // If the callback has closed the dialog, ferma has already run and this starts the timer
    // again; the first tick then finds the dialog hidden and stops it.
    m_timer->start();
}

void TimeoutDialog::tick()
{
    if (!isVisible()) {
        m_timer->stop();
        return;
    }
    --m_secondi;
    m_etichetta->setText(QString::number(std::max(0, m_secondi)));
    if (m_secondi <= 0) {
        m_timer->stop();
        done(QDialog::Accepted);
    }
}

// Can be called repeatedly, as happens when done is followed by the destructor: the animation
// pointer is cleared after the first call. Stopping the animation also ends its updates to the
// disc.
void TimeoutDialog::ferma()
{
    if (m_timer)
        m_timer->stop();
    if (m_animazione) {
        m_animazione->stop();
        m_animazione->deleteLater();
        m_animazione = nullptr;
    }
}

// QDialog's accept and reject end here too, so the clocks stop whichever way the dialog closes,
// and before finished is emitted.
void TimeoutDialog::done(int esito)
{
    ferma();
    SetDialogFrame::done(esito);
}

QCoro::Task<bool> showTimeoutDialog(QWidget* contesto, QString nomeSquadra, std::function<void()> onConfermato,
                                    int msPerSecondo)
{
    // With no context nothing opens and the callback is not called.
    if (!contesto)
        co_return false;
    // Once confirmed the answer is true however the dialog goes, even when it is destroyed with
    // its window: the time-out has been recorded.
    auto esito = std::make_shared<bool>(false);
    // The flag is raised before the caller's function, so the answer is already true if that
    // function closes the dialog.
    auto azione = [esito, onConfermato = std::move(onConfermato)] {
        *esito = true;
        if (onConfermato)
            onConfermato();
    };
    QPointer<TimeoutDialog> dialog = new TimeoutDialog(contesto, nomeSquadra, std::move(azione), msPerSecondo);
    QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), [d = dialog.data()] { d->deleteLater(); });
    dialog->open();
    co_await SetDialogs::attendiChiusura(QPointer<QDialog>(dialog.data()));
    co_return *esito;
}
