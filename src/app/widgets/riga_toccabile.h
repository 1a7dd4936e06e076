#pragma once
// A line of a list that reports a tap, or Space/Enter when it has the focus: the rows of the
// dialogs that open something for the thing they show.

#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>

#include <functional>

class RigaToccabile : public QFrame {
public:
    // Without `tocco` the line is plain: no hand cursor, no focus.
    RigaToccabile(std::function<void()> tocco, QWidget* parent)
        : QFrame(parent)
        , m_tocco(std::move(tocco))
    {
        if (m_tocco) {
            setCursor(Qt::PointingHandCursor);
            setFocusPolicy(Qt::StrongFocus);
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (m_tocco && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_tocco();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        const int k = event->key();
        if (m_tocco && (k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter)) {
            m_tocco();
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> m_tocco;
};
