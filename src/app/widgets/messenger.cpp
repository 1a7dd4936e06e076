/*
 * Draws one short notice at a time near the bottom edge of a host widget and takes it away by
 * timer, button or replacement. Every way of showing a notice passes through the two-argument
 * `showNotice`, which clears the previous one with `hideCurrent` and resets the look; the richer
 * variants add colour, action or selectable text afterwards, so their extra steps must follow that
 * call. The constructor leaves a pointer to the messenger in a property of the host, and `of`
 * finds it by walking up the parents.
 */
#include "widgets/messenger.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVariant>

namespace {

// White text on the notice's ground, for the text and its buttons alike.
QString foglio(const QColor& sfondo)
{
    return QStringLiteral("QWidget#messenger { background: %1; border-radius: 4px; }"
                          "QLabel { color: white; background: transparent; }"
                          "QPushButton { color: white; background: transparent; font-weight: bold; "
                          "border: 1px solid rgba(255, 255, 255, 160); border-radius: 4px; padding: 4px 10px; }")
        .arg(sfondo.name());
}

} // namespace

Messenger::Messenger(QWidget* host)
    : QWidget(host)
{
    setObjectName(QStringLiteral("messenger"));
    // A QWidget subclass does not paint its stylesheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(foglio(QColor(0x32, 0x32, 0x32)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    m_label = new QLabel(this);
    m_label->setWordWrap(true);
    row->addWidget(m_label, 1);
    m_action = new QPushButton(this);
    m_action->setObjectName(QStringLiteral("messengerAction"));
    m_dismiss = new QPushButton(QStringLiteral("Chiudi"), this);
    m_dismiss->setObjectName(QStringLiteral("messengerDismiss"));
    m_dismiss->setAccessibleName(QStringLiteral("Chiudi avviso"));
    for (QPushButton* b : {m_action, m_dismiss}) {
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->hide();
        row->addWidget(b);
    }
    connect(m_dismiss, &QPushButton::clicked, this, &Messenger::hideCurrent);
    connect(m_action, &QPushButton::clicked, this, [this] {
        // The action may show a notice of its own: this one goes first.
        const std::function<void()> action = std::move(m_onAction);
        // Clears `m_onAction` too, which is why the callback was moved to a local first.
        hideCurrent();
        if (action)
            action();
    });
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("messengerTimer"));
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &Messenger::hideCurrent);
    host->installEventFilter(this);
    host->setProperty("orventoMessenger", QVariant::fromValue<QObject*>(this));
    // An explicit hide keeps the empty bar from appearing together with its host.
    hide();
}

void Messenger::showNotice(const QString& text, int durationMs, const QColor& background)
{
    showNotice(text, durationMs);
    // Both settings come after the shared call because that call puts back AutoText and the dark
    // ground.
    m_label->setTextFormat(Qt::PlainText);
    setStyleSheet(foglio(background));
}

void Messenger::showNotice(const QString& text, int durationMs)
{
    hideCurrent();
    m_label->setTextFormat(Qt::AutoText);
    setStyleSheet(foglio(QColor(0x32, 0x32, 0x32)));
    m_label->setText(text);
    m_label->setAccessibleName(text);
    place();
    show();
    raise();
    // A zero or negative duration becomes 1 ms, so the notice still goes away by itself.
    m_timer->start(qMax(1, durationMs));
}

void Messenger::showNoticeWithAction(const QString& text, const QColor& background, const QString& actionLabel,
                                     std::function<void()> action)
{
    // The 1 ms is never waited for: the timer is stopped before control returns to the event loop.
    // The callback is stored only after this call, since `hideCurrent` inside it would erase it.
    showNotice(text, 1, background);
    m_timer->stop(); // until dismissed
    m_onAction = std::move(action);
    m_action->setText(actionLabel);
    m_action->setAccessibleName(actionLabel);
    m_action->show();
    m_dismiss->show();
    // The buttons take room from the text, so the height is worked out again now that they are
    // shown.
    place();
}

void Messenger::showSelectableNotice(const QString& text, int durationMs, const QColor& background)
{
    showNotice(text, durationMs, background);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_label->setCursor(Qt::IBeamCursor);
}

void Messenger::hideCurrent()
{
    m_timer->stop();
    m_label->clear();
    m_label->setTextInteractionFlags(Qt::NoTextInteraction);
    m_label->unsetCursor();
    m_onAction = nullptr;
    m_action->hide();
    m_dismiss->hide();
    hide();
}

QString Messenger::currentText() const
{
    // Visibility is asked relative to the host, so a notice counts as shown even while the window
    // itself is hidden.
    return isVisibleTo(parentWidget()) ? m_label->text() : QString();
}

Messenger* Messenger::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property("orventoMessenger");
        if (v.isValid())
            return qobject_cast<Messenger*>(v.value<QObject*>());
    }
    return nullptr;
}

bool Messenger::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

void Messenger::place()
{
    QWidget* host = parentWidget();
    if (!host)
        return;
    // A host 1000 wide gives width 640 at x = 180; one 400 wide gives 376 at x = 12. The height
    // follows the wrapped text at that width, and the size hint serves when the layout gives no
    // such height.
    const int width = qMin(host->width() - 24, 640);
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((host->width() - width) / 2, host->height() - height - 12, width, height);
}
