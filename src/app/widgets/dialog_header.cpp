/*
 * Draws the coloured band at the head of a dialog, with its title, an optional icon and a close
 * control. The constructor lays these out in one of two ways, from the left or centred, and the
 * centred form keeps its close button outside the layout. Each resize therefore places that button
 * by hand and then fits the title again, which may shrink it, wrap it or change the band's minimum
 * height. The closing itself is left to the callback in the options.
 */
#include "widgets/dialog_header.h"

#include "core/theme/color_manager.h"
#include "core/theme/testo_adattato.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

// The nearest dialog among `w` and its parents, or null.
QDialog* dialogoDi(QWidget* w)
{
    while (w && !qobject_cast<QDialog*>(w))
        w = w->parentWidget();
    // The loop stops only at null or at a QDialog, so the static cast needs no second check.
    return static_cast<QDialog*>(w);
}

// A white pixmap of `icon` (the header draws every icon in white).
QPixmap whitePixmap(const QIcon& icon, int size, qreal dpr)
{
    QPixmap pm = icon.pixmap(QSize(size, size), dpr);
    if (pm.isNull())
        return pm;
    QPainter p(&pm);
    // SourceIn keeps the icon's alpha and replaces its colour, so the fill whitens the shape and
    // leaves the transparent parts transparent.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(pm.rect(), Qt::white);
    return pm;
}

QIcon closeIcon(int size)
{
    QPixmap pm(size * 2, size * 2);
    // Twice the pixels at a ratio of 2 keep the cross sharp on dense screens, while the drawing
    // below still uses logical units: for size 20 the pixmap is 40 pixels wide and the strokes run
    // from 5.4 to 14.6.
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, size / 10.0 + 0.5, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    const qreal m = size * 0.27;
    p.drawLine(QPointF(m, m), QPointF(size - m, size - m));
    p.drawLine(QPointF(size - m, m), QPointF(m, size - m));
    return QIcon(pm);
}

} // namespace

DialogHeader::DialogHeader(DialogHeaderOptions options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setAttribute(Qt::WA_StyledBackground, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The parameter has been moved into m_options, so everything from here on must read the
    // member.
    const bool compact = m_options.compact;
    const int vSpace = compact ? 6 : 8;
    const int hSpace = compact ? 8 : 24;
    const int gap = compact ? 4 : 8;

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("dialogHeaderTitle"));
    QFont f = m_title->font();
    f.setBold(true);
    f.setPixelSize(qRound(titleSize()));
    m_title->setFont(f);
    m_title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_title->setAccessibleName(m_options.title);
    m_title->setMinimumWidth(0);
    // Ignored keeps a long title from forcing the dialog wider: the label takes the width the row
    // leaves it and elideTitle() fits the text to that.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    QLabel* icon = nullptr;
    if (!m_options.icon.isNull()) {
        icon = new QLabel(this);
        icon->setPixmap(whitePixmap(m_options.icon, iconSize(), devicePixelRatioF()));
        icon->setFixedSize(iconSize(), iconSize());
        icon->setStyleSheet(QStringLiteral("background: transparent;"));
    }

    auto* row = new QHBoxLayout(this);
    row->setSpacing(0);
    if (!m_options.centered) {
        row->setContentsMargins(hSpace, vSpace, hSpace, vSpace);
        if (icon) {
            row->addWidget(icon);
            row->addSpacing(gap);
        }
        m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        row->addWidget(m_title, 1);
        // Trailing widgets take the place of the close button: with at least one of them, onClose
        // gets no button in this layout.
        if (!m_options.trailing.isEmpty()) {
            for (QWidget* w : m_options.trailing) {
                w->setParent(this);
                row->addWidget(w);
            }
        } else if (m_options.onClose) {
            row->addWidget(makeCloseButton());
        }
    } else {
        // The icon and title in the middle, clear of the close control on both sides.
        const int clear = 16 + closeIconSize();
        row->setContentsMargins(clear, vSpace, clear, vSpace);
        row->addStretch(1);
        if (icon) {
            row->addWidget(icon);
            row->addSpacing(gap);
        }
        m_title->setAlignment(Qt::AlignCenter);
        // Unlike the Ignored policy set above, Preferred gives the label its text's width, so icon
        // and title stay together between the two stretches.
        m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        row->addWidget(m_title);
        row->addStretch(1);
        // This layout has no place for trailing widgets; they still become children of the header,
        // which then owns them, but stay hidden.
        for (QWidget* w : m_options.trailing) {
            w->setParent(this);
            w->hide();
        }
        if (m_options.onClose)
            makeCloseButton(); // placed over the band's right end in resizeEvent
    }
    // m_close is set by makeCloseButton(), so this has to come after both branches.
    const int controlHeight = m_close && !compact ? closeIconSize() + 8 : closeIconSize();
    setMinimumHeight(qMax(controlHeight, QFontMetrics(f).height()) + 2 * vSpace);
    // No layout has run yet, so this first fit works on a provisional width; resizeEvent() repeats
    // it with the real one.
    elideTitle();
    // The dialog it heads is known by its title (screen readers, the accessibility tree).
    // The dialog is the nearest dialog above the header, not its window: a dialog drawn as a layer
    // inside the main window would otherwise leave its title on the main window.
    if (QDialog* dialog = dialogoDi(parent); dialog && dialog->accessibleName().isEmpty())
        dialog->setAccessibleName(m_options.title);
}

QAbstractButton* DialogHeader::makeCloseButton()
{
    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("dialogHeaderClose"));
    button->setIcon(closeIcon(closeIconSize()));
    button->setIconSize(QSize(closeIconSize(), closeIconSize()));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(QStringLiteral("Chiudi"));
    button->setAccessibleName(QStringLiteral("Chiudi"));
    if (m_options.compact) {
        // The bare icon reacting to a tap.
        button->setFixedSize(closeIconSize(), closeIconSize());
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"));
    } else {
        button->setMinimumSize(closeIconSize() + 8, closeIconSize() + 8);
        button->setStyleSheet(QStringLiteral(
            "QToolButton { border: none; padding: 0; background: transparent; border-radius: 16px; }"
            "QToolButton:hover { background: rgba(255,255,255,40); }"));
    }
    auto onClose = m_options.onClose;
    // The lambda holds its own copy of the callback and does not read m_options at the click.
    connect(button, &QToolButton::clicked, this, [onClose] {
        if (onClose)
            onClose();
    });
    m_close = button;
    return button;
}

qreal DialogHeader::radius() const
{
    return m_options.radius.value_or(m_options.compact ? 8.0 : 12.0);
}

qreal DialogHeader::titleSize() const
{
    return m_options.fontSize.value_or(m_options.compact ? 13.0 : 16.0);
}

QColor DialogHeader::bandColor()
{
    return ColorManager::appBlue();
}

void DialogHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    // The radius is capped at half the shorter side, or the corner arcs would overlap: a band 20
    // high gets at most 10.
    const qreal rad = qMin(radius(), qMin(r.width(), r.height()) / 2.0);
    QPainterPath path;
    path.moveTo(r.left(), r.bottom() + 1);
    path.lineTo(r.left(), r.top() + rad);
    // Angles count anticlockwise from three o'clock: from 180, a sweep of -90 climbs from the left
    // edge to the top, and the second arc goes from the top down to the right edge. The bottom
    // corners stay square.
    path.arcTo(QRectF(r.left(), r.top(), 2 * rad, 2 * rad), 180, -90);
    path.lineTo(r.right() + 1 - rad, r.top());
    path.arcTo(QRectF(r.right() + 1 - 2 * rad, r.top(), 2 * rad, 2 * rad), 90, -90);
    path.lineTo(r.right() + 1, r.bottom() + 1);
    path.closeSubpath();
    p.fillPath(path, bandColor());
}

void DialogHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only the centred form needs this, since in the other one the row places the button. It sits
    // 8 pixels from the right edge, halfway down, raised above its siblings.
    if (m_options.centered && m_close) {
        const QSize s = m_close->sizeHint().expandedTo(m_close->minimumSize());
        m_close->setGeometry(width() - 8 - s.width(), (height() - s.height()) / 2, s.width(), s.height());
        m_close->raise();
    }
    elideTitle();
}

void DialogHeader::elideTitle()
{
    int available = m_title->width() > 0 ? m_title->width() : width();
    if (m_options.centered) {
        const int gap = m_options.compact ? 4 : 8;
        // Repeats the constructor's side margins and gap, so the two must change together. With
        // both icon sizes at 24, not compact, a header 400 wide leaves 400 - 80 - 32 = 288. The
        // label's own width would not do here, because it follows the text being fitted.
        available = width() - 2 * (16 + closeIconSize())
            - (m_options.icon.isNull() ? 0 : iconSize() + gap);
        m_title->setMaximumWidth(qMax(0, available));
    }
    // Shrunk towards a legible minimum; a title that still does not fit goes on two lines, and only
    // what two lines cannot hold is elided: a title names what the dialog is about (the team of a
    // time-out), the scorer must read it whole.
    QFont f = m_title->font();
    // Each fit starts again from the full size, so a title shrunk in a narrow dialog grows back
    // when the dialog widens.
    f.setPixelSize(qRound(titleSize()));
    const int larghezza = qMax(0, available);
    const TestoAdattato t = adattaTesto(m_options.title, f, larghezza, m_options.compact ? 11 : 13);
    m_title->setFont(t.font);
    // A returned text that differs from the title means it did not fit on one line even when
    // shrunk.
    const bool aCapo = t.testo != m_options.title && larghezza > 0;
    m_title->setWordWrap(aCapo);
    const QFontMetrics fm(t.font);
    // Wrapping at words leaves the first line partly empty, so four average characters are held
    // back from the two widths: at 200 wide with 7-pixel characters, the text is cut at 372.
    m_title->setText(aCapo ? fm.elidedText(m_options.title, Qt::ElideRight, 2 * larghezza - fm.averageCharWidth() * 4)
                           : t.testo);
    const int vSpace = m_options.compact ? 6 : 8;
    const int controlHeight = m_close && !m_options.compact ? closeIconSize() + 8 : closeIconSize();
    // One line is measured with the full-size font, so shrinking the title does not make the band
    // lower; two lines use the fitted font.
    const int altezza = qMax(controlHeight, aCapo ? 2 * fm.lineSpacing() : QFontMetrics(f).height()) + 2 * vSpace;
    // A new minimum can resize the header and lead back here through resizeEvent(); an unchanged
    // height ends that round.
    if (minimumHeight() != altezza)
        setMinimumHeight(altezza);
}

// Presses the close button if it has the keyboard focus and belongs to this very dialog. False
// means nothing was pressed, so the caller can still handle the key in its own way.
bool DialogHeader::premiChiudiAFuoco(QDialog* dialog)
{
    auto* chiudi = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    // The dialog's own header, not one of a dialog opened over it.
    if (!chiudi || chiudi->objectName() != QLatin1String("dialogHeaderClose") || dialogoDi(chiudi) != dialog
        || !chiudi->isVisible() || !chiudi->isEnabled())
        return false;
    // The click runs onClose, which may close the dialog, so nothing after it touches the button.
    chiudi->click();
    return true;
}
