/*
 * Makes Enter click the focused button of a screen, through an event filter installed on that
 * screen. The key arrives there only after the button has ignored it and Qt has passed it up the
 * parents.
 */
#include "widgets/tastiera.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {

class InvioPremeIlBottone : public QObject {
public:
    explicit InvioPremeIlBottone(QWidget* screen)
        : QObject(screen)
        , m_screen(screen)
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_screen || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // The watched object is the screen, so the button has to be looked up through the current
        // focus.
        auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        if (!button || !button->isEnabled() || !button->isVisible() || !m_screen->isAncestorOf(button))
            return false;
        button->click();
        return true;
    }

private:
    QWidget* m_screen;
};

} // namespace

namespace Tastiera {

void invioPremeIlBottone(QWidget* screen)
{
    // `screen` must not be null; it owns the filter.
    screen->installEventFilter(new InvioPremeIlBottone(screen));
}

} // namespace Tastiera
