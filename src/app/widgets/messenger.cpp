#include "widgets/messenger.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVariant>

Messenger::Messenger(QWidget* host)
    : QWidget(host)
{
    setObjectName(QStringLiteral("messenger"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#messenger { background: #323232; border-radius: 4px; }"
                                 "QLabel { color: white; background: transparent; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    m_label = new QLabel(this);
    m_label->setWordWrap(true);
    row->addWidget(m_label);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &Messenger::hideCurrent);
    host->installEventFilter(this);
    host->setProperty("orventoMessenger", QVariant::fromValue<QObject*>(this));
    hide();
}

void Messenger::showNotice(const QString& text, int durationMs, const QColor& background)
{
    showNotice(text, durationMs);
    m_label->setTextFormat(Qt::PlainText);
    setStyleSheet(QStringLiteral("QWidget#messenger { background: %1; border-radius: 4px; }"
                                 "QLabel { color: white; background: transparent; }")
                      .arg(background.name()));
}

void Messenger::showNotice(const QString& text, int durationMs)
{
    hideCurrent();
    m_label->setTextFormat(Qt::AutoText);
    setStyleSheet(QStringLiteral("QWidget#messenger { background: #323232; border-radius: 4px; }"
                                 "QLabel { color: white; background: transparent; }"));
    m_label->setText(text);
    m_label->setAccessibleName(text);
    place();
    show();
    raise();
    m_timer->start(qMax(1, durationMs));
}

void Messenger::hideCurrent()
{
    m_timer->stop();
    m_label->clear();
    hide();
}

QString Messenger::currentText() const
{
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
    const int width = qMin(host->width() - 24, 640);
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((host->width() - width) / 2, host->height() - height - 12, width, height);
}
