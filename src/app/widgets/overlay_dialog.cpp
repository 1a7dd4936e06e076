/*
 * Lays a darkened layer with a centred panel over a window and keeps keyboard and mouse input
 * within it until the dialog is answered. Showing it covers the host, remembers where the focus
 * was and moves it inside; `focusNextPrevChild` then cycles through the controls that `focusable`
 * finds. Every answer ends in `done`, which lets the `finished` handlers run, gives the focus back
 * and leaves the deletion to the event loop. A separate event filter on the layer handles Enter
 * for the default button, and other layer dialogs can install it through `invioAlPredefinito`.
 */
#include "widgets/overlay_dialog.h"

#include "widgets/dialog_header.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Keeps a layer's default button marked and presses it on the Enter its fields pass up (see
// `OverlayDialog::invioAlPredefinito`).
class InvioAlPredefinito : public QObject {
public:
    explicit InvioAlPredefinito(QDialog* layer)
        : QObject(layer)
        , m_layer(layer)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only keys that reach the layer itself count: the focused field has had its turn and left
        // them unused.
        if (watched != m_layer)
            return false;
        if (event->type() == QEvent::Show) {
            fissa();
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* k = static_cast<QKeyEvent*>(event);
        // The keypad's Enter carries KeypadModifier, so that one is allowed; Ctrl+Enter, for
        // example, is left alone.
        if ((k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) || (k->modifiers() & ~Qt::KeypadModifier))
            return false;
        fissa();
        QPushButton* b = OverlayDialog::predefinito(m_layer);
        if (!b && m_predefinito && m_predefinito->isVisible()) {
            // Marked at the show and unmarked since by the dialog's own code through the focus.
            b = m_predefinito;
            b->setDefault(true);
        }
        // Without a default button the key goes on to the dialog's own handling.
        if (!b)
            return false;
        // A disabled button or an auto-repeated key presses nothing, yet the event is still
        // consumed below, so holding Enter down cannot click again and again.
        if (b->isEnabled() && !k->isAutoRepeat())
            b->click();
        event->accept();
        return true;
    }

private:
    // A default button that is also a default while focused would drop its mark as the focus
    // leaves it: it is made a default that stays.
    void fissa()
    {
        // A button that has the focus may be the default only because of that focus, so it is not
        // pinned. If several qualify, the last one found is remembered.
        for (QPushButton* b : m_layer->findChildren<QPushButton*>())
            if (b->isDefault() && !b->hasFocus()) {
                b->setAutoDefault(false);
                m_predefinito = b;
            }
    }

    QDialog* m_layer;
    QPointer<QPushButton> m_predefinito;
};

} // namespace

void OverlayDialog::invioAlPredefinito(QDialog* layer)
{
    static const char* const kInstallato = "orventoInvioAlPredefinito";
    if (!layer || layer->property(kInstallato).toBool())
        return;
    // The property marks the layer as served, so a second call adds no second filter. The filter
    // is a child of the layer and is deleted with it.
    layer->setProperty(kInstallato, true);
    layer->installEventFilter(new InvioAlPredefinito(layer));
}

QPushButton* OverlayDialog::predefinito(const QWidget* root)
{
    // The focused button is left out because it handles Enter by itself.
    for (QPushButton* b : root->findChildren<QPushButton*>())
        if (b->isDefault() && b->isVisible() && !b->hasFocus())
            return b;
    return nullptr;
}


// An explicit `parent` wins over the window of `context`, both as Qt parent and as the area to
// cover. With neither, `m_host` stays null and `fit` leaves the geometry alone.
OverlayDialog::OverlayDialog(QWidget* context, bool dismissible, QWidget* parent)
    : QDialog(parent ? parent : (context ? context->window() : nullptr))
    , m_host(parent ? parent : (context ? context->window() : nullptr))
    , m_dismissible(dismissible)
{
    // A child of the window, not a window of its own: it lies over the window's content.
    setWindowFlags(Qt::Widget);
    setAttribute(Qt::WA_StyledBackground, false);
    setObjectName(QStringLiteral("OverlayDialog"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("overlayPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground, true);
    m_panel->setStyleSheet(QStringLiteral("QFrame#overlayPanel { background: white; border: 1px solid #74777f; border-radius: 16px; }"));
    m_panel->setMaximumWidth(m_maxWidth);
    m_panelLayout = new QVBoxLayout(m_panel);
    m_panelLayout->setContentsMargins(20, 20, 20, 16);
    m_panelLayout->setSpacing(12);
    // The large stretch against 1 on each side lets the panel take nearly all the width in a
    // narrow window; once it reaches its maximum width, the rest is shared by the sides and keeps
    // it centred.
    row->addWidget(m_panel, 100);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);

    // The host's resize events are what keep the layer as large as the window, see `eventFilter`.
    if (m_host)
        m_host->installEventFilter(this);
    invioAlPredefinito(this);
    // The deletion is deferred, so the `finished` handlers and the rest of `done` can still use
    // the dialog.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
}

void OverlayDialog::setPanelMaxWidth(int width)
{
    m_maxWidth = width;
    m_panel->setMaximumWidth(width);
}

void OverlayDialog::fit()
{
    if (m_host)
        setGeometry(m_host->rect());
    raise();
}

void OverlayDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs after the base class, which may position the dialog on its own when it is shown.
    fit();
    // A screen reader names the dialog by its title: the window title, else the panel's heading.
    if (accessibleName().isEmpty()) {
        const auto* heading = m_panel->findChild<QLabel*>(QStringLiteral("overlayTitle"));
        setAccessibleName(!windowTitle().isEmpty() ? windowTitle() : heading ? heading->text() : QString());
    }
    QWidget* current = QApplication::focusWidget();
    // Only a widget outside the dialog is worth returning to; a focus already inside leaves the
    // remembered one as it was.
    if (current && !isAncestorOf(current))
        m_previousFocus = current;
    QWidget* first = nullptr;
    for (QPushButton* b : m_panel->findChildren<QPushButton*>())
        if (b->isDefault() && b->isVisibleTo(this) && b->isEnabled())
            first = b;
    // A dialog that names its own first control (a text field) has set the focus already.
    if (current && m_panel->isAncestorOf(current))
        first = current;
    if (!first) {
        const QList<QWidget*> list = focusable();
        // With nothing to focus in the panel the dialog takes the focus itself, so that Escape
        // still arrives here.
        first = list.isEmpty() ? static_cast<QWidget*>(this) : list.first();
    }
    first->setFocus(Qt::OtherFocusReason);
}

QList<QWidget*> OverlayDialog::focusable() const
{
    QList<QWidget*> out;
    // The focus chain gives the tab order the dialog's code set up.
    for (QWidget* w = m_panel->nextInFocusChain(); w && w != m_panel; w = w->nextInFocusChain()) {
        if (!m_panel->isAncestorOf(w))
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(m_panel) && w->isEnabled() && !out.contains(w))
            out << w;
    }
    return out;
}

bool OverlayDialog::focusNextPrevChild(bool next)
{
    const QList<QWidget*> list = focusable();
    // Returning true with nothing to focus claims the Tab key, so the focus does not slip to the
    // screen underneath.
    if (list.isEmpty())
        return true;
    QWidget* current = QApplication::focusWidget();
    qsizetype i = list.indexOf(current);
    // When the focus is on none of the listed controls, the start is chosen so that Tab lands on
    // the first and Backtab on the last. With three controls, Tab starts from 2 and reaches (3 % 3
    // + 3) % 3 = 0; Backtab starts from 0 and reaches (-1 % 3 + 3) % 3 = 2. Adding n is needed
    // because % keeps the minus sign.
    if (i < 0)
        i = next ? list.size() - 1 : 0;
    const qsizetype n = list.size();
    list.at(((next ? i + 1 : i - 1) % n + n) % n)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void OverlayDialog::done(int result)
{
    if (m_done)
        return;
    // Set before the base call because `finished` is emitted inside it, and a handler that ends
    // the dialog again must find it already done. It is never reset, so an instance serves for one
    // answer.
    m_done = true;
    QDialog::done(result);
    // The pointer is null if that widget was deleted meanwhile; a hidden or disabled one is not
    // given the focus.
    if (m_previousFocus && m_previousFocus->isVisible() && m_previousFocus->isEnabled())
        m_previousFocus->setFocus(Qt::OtherFocusReason);
}

bool OverlayDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        fit();
    return QDialog::eventFilter(watched, event);
}

void OverlayDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 138));
}

void OverlayDialog::mousePressEvent(QMouseEvent* event)
{
    // The layer takes every click; outside the panel it refuses a dismissible dialog.
    if (m_dismissible && !m_panel->geometry().contains(event->position().toPoint()))
        reject();
    event->accept();
}

void OverlayDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && !m_dismissible) {
        // Not closed by Escape, but for Escape on its focused close control.
        DialogHeader::premiChiudiAFuoco(this);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

OverlayDialog* OverlayDialog::confirm(QWidget* context, const QString& title, const QString& text,
                                      const QString& no, const QString& yes, std::function<void()> onYes)
{
    auto* dialog = new OverlayDialog(context, true);
    dialog->setAccessibleName(title);
    auto* heading = new QLabel(title, dialog->panel());
    heading->setObjectName(QStringLiteral("overlayTitle"));
    QFont f = heading->font();
    f.setBold(true);
    f.setPixelSize(18);
    heading->setFont(f);
    auto* body = new QLabel(text, dialog->panel());
    body->setObjectName(QStringLiteral("overlayText"));
    body->setWordWrap(true);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* noButton = new QPushButton(no, dialog->panel());
    auto* yesButton = new QPushButton(yes, dialog->panel());
    yesButton->setDefault(true);
    buttons->addWidget(noButton);
    buttons->addWidget(yesButton);
    dialog->panelLayout()->addWidget(heading);
    dialog->panelLayout()->addWidget(body);
    dialog->panelLayout()->addLayout(buttons);
    QObject::connect(noButton, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(yesButton, &QPushButton::clicked, dialog, &QDialog::accept);
    // Runs inside `done`, before the focus returns and while the dialog still exists. An empty
    // `onYes` is allowed.
    QObject::connect(dialog, &QDialog::finished, dialog, [onYes = std::move(onYes)](int result) {
        if (result == QDialog::Accepted && onYes)
            onYes();
    });
    dialog->open();
    return dialog;
}
