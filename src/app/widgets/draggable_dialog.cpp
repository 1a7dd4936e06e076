#include "widgets/draggable_dialog.h"

#include "widgets/dialog_header.h"

#include <QMouseEvent>
#include <QWidget>

// Watches the header: a press with the left button starts a drag, every move while it is held
// shifts the dialog by the movement. Events on the header's own buttons never reach it.
class DraggableDialogMixin::Filter : public QObject {
public:
    explicit Filter(DraggableDialogMixin* owner)
        : m_owner(owner)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton)
                return false;
            m_dragging = true;
            m_last = e->globalPosition().toPoint();
            return true;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (!m_dragging || !(e->buttons() & Qt::LeftButton))
                return false;
            const QPoint now = e->globalPosition().toPoint();
            m_owner->dragBy(now - m_last);
            m_last = now;
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_dragging) {
                m_dragging = false;
                return true;
            }
            return false;
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    DraggableDialogMixin* m_owner;
    bool m_dragging = false;
    QPoint m_last;
};

DraggableDialogMixin::DraggableDialogMixin() = default;

DraggableDialogMixin::~DraggableDialogMixin()
{
    delete m_filter;
}

DialogHeader* DraggableDialogMixin::draggableHeader(DialogHeader* header)
{
    if (!header)
        return header;
    if (!m_filter)
        m_filter = new Filter(this);
    header->setCursor(Qt::SizeAllCursor);
    header->installEventFilter(m_filter);
    return header;
}

QWidget* DraggableDialogMixin::wrapDraggable(QWidget* dialog)
{
    m_dialog = dialog;
    return dialog;
}

void DraggableDialogMixin::dragBy(QPoint delta)
{
    if (delta.isNull())
        return;
    m_offset += delta;
    // No bounds: a dialog may be dragged partly or wholly out of the window.
    if (m_dialog)
        m_dialog->move(m_dialog->pos() + delta);
}
