/*
 * Implements a translucent layer that covers the host window and keeps a white panel placed on it,
 * and the coroutines with which callers await a dialog's answer. Every change of size, content or
 * settings ends in posiziona(), the one place that computes the panel's rectangle. The frame
 * follows its host through an event filter, takes the keyboard focus when shown and hands it back
 * when finished. The alerts and pickers share one pattern: build an OverlayDialog, let its buttons
 * write the answer to shared storage, open it, await attendiChiusura() and return what was stored.
 */
#include "features/referee/dialogs/set_dialog_frame.h"

#include "core/utils/attesa_segnale.h"
#include "features/auth/overlay_dialog.h"
#include "features/referee/dialogs/set_dialogs_model.h"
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
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Pixels kept free on each side of the panel, and so also its size limit: in a window 400 wide the
// panel gets at most 368.
constexpr int kMargine = 16;

} // namespace

SetDialogFrame::SetDialogFrame(QWidget* context, bool dismissible, Forma forma)
    : QDialog(context ? context->window() : nullptr)
    , m_host(context ? context->window() : nullptr)
    , m_dismissible(dismissible)
    , m_forma(forma)
{
    // A child of the window, drawn over its content: the layer takes every click behind the panel.
    setWindowFlags(Qt::Widget);
    setModal(true);
    // Read before anything here asks for the focus, else the dialog would remember one of its own
    // controls. The guarded pointer covers a control deleted in the meantime; a hidden or disabled
    // one does not get the focus back.
    m_origineFocus = QApplication::focusWidget();
    connect(this, &QDialog::finished, this, [this] {
        if (m_origineFocus && m_origineFocus->isVisible() && m_origineFocus->isEnabled())
            m_origineFocus->setFocus(Qt::OtherFocusReason);
    });
    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("setDialogPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground, true);
    m_panel->setStyleSheet(QStringLiteral("QFrame#setDialogPanel { background: white; border: 1px solid #74777f; border-radius: 12px; }"));
    m_panelLayout = new QVBoxLayout(m_panel);
    // No margin at the top and sides, so that the title bar reaches the panel's edges; other
    // content has to bring its own.
    m_panelLayout->setContentsMargins(0, 0, 0, 12);
    m_panelLayout->setSpacing(10);
    // Lets the panel itself hold the focus, which showEvent() relies on when there is no suitable
    // control.
    m_panel->setFocusPolicy(Qt::StrongFocus);
    m_panel->installEventFilter(this);
    // A child widget is not resized with its parent unless a layout does it, so the host's Resize
    // events are watched to keep the layer covering the whole window.
    if (m_host)
        m_host->installEventFilter(this);
    OverlayDialog::invioAlPredefinito(this);
    wrapDraggable(m_panel);
}

DialogHeader* SetDialogFrame::aggiungiIntestazione(const QString& titolo, const QIcon& icona)
{
    setAccessibleName(titolo);
    DialogHeaderOptions o;
    o.title = titolo;
    // The compact form is read once, when the header is built; a later resize of the window does
    // not change it.
    o.compact = isCompact();
    o.icon = icona;
    o.onClose = [this] { reject(); };
    DialogHeader* header = draggableHeader(new DialogHeader(o, m_panel));
    m_panelLayout->addWidget(header);
    return header;
}

DialogHeader* SetDialogFrame::aggiungiIntestazione(const QString& titolo)
{
    return aggiungiIntestazione(titolo, QIcon());
}

void SetDialogFrame::setPanelHeight(int height)
{
    // Replaces the height the content asks for, but posiziona() still cuts it to the window less
    // the margins. It has no effect once fractions are set or in the filling form.
    m_altezza = height;
    posiziona();
}

void SetDialogFrame::setPanelFrazione(double larghezza, double altezza)
{
    // Fractions take precedence over the form, the width and the height. In a window of 1000 x
    // 600, 0.9 and 0.9 give 900 x 540; a width of 0.98 would be 980 and is cut to 968.
    m_frazione = std::make_pair(larghezza, altezza);
    posiziona();
}

void SetDialogFrame::setPanelWidth(int width)
{
    m_larghezza = width;
    posiziona();
}

bool SetDialogFrame::isCompact() const
{
    // Without a host the answer is false, so the normal form is used.
    return m_host && SetDialogsLook::isCompact(m_host->size());
}

void SetDialogFrame::posiziona()
{
    // setGeometry() can lead back here through resizeEvent(); the comparison makes that nested
    // pass skip the call.
    if (m_host && geometry() != m_host->rect())
        setGeometry(m_host->rect());
    const QRect area = rect().adjusted(kMargine, kMargine, -kMargine, -kMargine);
    QRect r;
    if (m_frazione) {
        r = QRect(0, 0, std::min(area.width(), int(rect().width() * m_frazione->first)),
                  std::min(area.height(), int(rect().height() * m_frazione->second)));
        r.moveCenter(area.center());
    } else if (m_forma == Forma::riempie) {
        r = area;
    } else {
        const int w = std::min(m_larghezza, area.width());
        // Brings the layout up to date first, so that the hints below reflect the current content.
        // Wrapped texts grow taller as the panel narrows, hence the height is asked for the width
        // already limited to the window.
        m_panelLayout->activate();
        int h = m_panelLayout->hasHeightForWidth() ? m_panelLayout->totalHeightForWidth(w)
                                                   : m_panelLayout->totalSizeHint().height();
        if (m_altezza)
            h = *m_altezza;
        h = std::min(h, area.height());
        r = QRect(0, 0, w, h);
        r.moveCenter(area.center());
    }
    // The drag offset is added last, so a new computation keeps the panel where the user moved it
    // instead of centring it again.
    m_panel->setGeometry(r.translated(dragOffset()));
}

void SetDialogFrame::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    posiziona();
    raise();
    // The keyboard goes to the dialog, not to the screen under the layer: to the control the dialog
    // named, else its default button, else the panel.
    if (!isAncestorOf(QApplication::focusWidget())) {
        // Qt shows the children before it sends the parent's show event, so isVisible() is already
        // meaningful here. A named control that is hidden or disabled is passed over in favour of
        // the default button.
        QWidget* primo = m_fuocoIniziale && m_fuocoIniziale->isVisible() && m_fuocoIniziale->isEnabled()
            ? m_fuocoIniziale.data()
            : nullptr;
        if (!primo)
            if (QPushButton* b = OverlayDialog::predefinito(m_panel); b && b->isEnabled())
                primo = b;
        (primo ? primo : m_panel)->setFocus(Qt::OtherFocusReason);
    }
}

void SetDialogFrame::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    posiziona();
}

bool SetDialogFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Only observes: both branches fall through to the base class, so the host and the panel still
    // handle their own events.
    if (watched == m_host && event->type() == QEvent::Resize)
        posiziona();
    // A filter runs before the watched object handles the event, so the measuring is queued until
    // the panel has dealt with its LayoutRequest. With `this` as context the call is dropped if
    // the dialog is deleted first. The filling form does not depend on the content and needs no
    // update.
    if (watched == m_panel && event->type() == QEvent::LayoutRequest && m_forma == Forma::centrata)
        QMetaObject::invokeMethod(this, [this] { posiziona(); }, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}

void SetDialogFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Black at 110 of 255, about 43 percent, so the screen underneath stays recognisable.
    p.fillRect(rect(), QColor(0, 0, 0, 110));
}

void SetDialogFrame::mousePressEvent(QMouseEvent* event)
{
    // Presses that the panel's children ignore also travel up to here, so the position decides
    // whether the click was really outside.
    if (m_dismissible && !m_panel->geometry().contains(event->position().toPoint()))
        reject();
    // Accepted in either case, so that the press does not go on to the window below.
    event->accept();
}

void SetDialogFrame::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && !m_dismissible) {
        // Not closed by Escape, but for Escape on its focused close control.
        DialogHeader::premiChiudiAFuoco(this);
        // Returning without the base class is what keeps the dialog open, since QDialog rejects on
        // Escape. A dismissible dialog takes the base path.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

namespace SetDialogs {

// The guarded pointer is taken by value, so it lives in the coroutine's frame while it is
// suspended, after the caller's temporary is gone.
QCoro::Task<std::optional<int>> attendiChiusura(QPointer<QDialog> dialog)
{
    if (!dialog)
        co_return std::nullopt;
    // One answer only: the first of the finish and the destruction (a dialog that finishes and is
    // then deleted resumes the waiter once).
    const std::optional<int> esito = co_await AttesaSegnale<int>(dialog.data(), &QDialog::finished);
    // A rejected dialog finishes with 0 and so still yields a code; only a negative code is turned
    // into none, like a destruction.
    co_return esito && *esito >= 0 ? esito : std::nullopt;
}

namespace {

QLabel* titoloAvviso(const QString& titolo, QWidget* parent)
{
    auto* l = new QLabel(titolo, parent);
    QFont f = l->font();
    f.setBold(true);
    f.setPixelSize(18);
    l->setFont(f);
    return l;
}

} // namespace

QCoro::Task<void> avviso(QPointer<QWidget> context, QString titolo, QString testo)
{
    if (!context)
        co_return;
    QPointer<OverlayDialog> d = new OverlayDialog(context, false);
    d->setAccessibleName(titolo);
    d->panelLayout()->addWidget(titoloAvviso(titolo, d->panel()));
    auto* corpo = new QLabel(testo, d->panel());
    corpo->setWordWrap(true);
    d->panelLayout()->addWidget(corpo);
    auto* riga = new QHBoxLayout();
    riga->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), d->panel());
    ok->setDefault(true);
    riga->addWidget(ok);
    d->panelLayout()->addLayout(riga);
    QObject::connect(ok, &QPushButton::clicked, d.data(), &QDialog::accept);
    d->open();
    // The result code is dropped: the caller only learns that the alert has closed.
    co_await attendiChiusura(QPointer<QDialog>(d.data()));
}

namespace {

QCoro::Task<std::optional<bool>> domanda(QPointer<QWidget> context, QString titolo, QString testo, QString no,
                                         QString si, QString coloreSi, bool chiudibileFuori)
{
    if (!context)
        co_return std::nullopt;
    // Three states in one value: true, false, or empty while nobody has answered. It is shared
    // because the handlers belong to the dialog while the coroutine reads it after the close.
    auto risposta = std::make_shared<std::optional<bool>>();
    QPointer<OverlayDialog> d = OverlayDialog::confirm(context, titolo, testo, no, si, [risposta] { *risposta = true; });
    d->setDismissible(chiudibileFuori);
    // "No" is an answer; a click outside is none.
    for (QPushButton* b : d->panel()->findChildren<QPushButton*>()) {
        // The buttons are recognised by their text, so `no` and `si` must be different strings.
        if (b->text() == no)
            QObject::connect(b, &QPushButton::clicked, d.data(), [risposta] { *risposta = false; });
        if (b->text() == si && !coloreSi.isEmpty()) {
            b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                            "border-radius: 6px; padding: 6px 14px; font-weight: bold; }")
                                 .arg(coloreSi));
        }
    }
    co_await attendiChiusura(QPointer<QDialog>(d.data()));
    co_return *risposta;
}

} // namespace

QCoro::Task<std::optional<bool>> conferma(QPointer<QWidget> context, QString titolo, QString testo, QString no,
                                          QString si, QString coloreSi)
{
    // The final true lets a click outside close the question, which then returns none.
    co_return co_await domanda(std::move(context), std::move(titolo), std::move(testo), std::move(no), std::move(si),
                               std::move(coloreSi), true);
}

QCoro::Task<std::optional<bool>> confermaEsplicita(QPointer<QWidget> context, QString titolo, QString testo,
                                                   QString no, QString si)
{
    co_return co_await domanda(std::move(context), std::move(titolo), std::move(testo), std::move(no), std::move(si),
                               QString(), false);
}

QCoro::Task<std::optional<QTime>> scegliOrario(QPointer<QWidget> context, QTime iniziale, QString titolo)
{
    if (!context)
        co_return std::nullopt;
    QPointer<OverlayDialog> d = new OverlayDialog(context, true);
    d->setAccessibleName(titolo);
    d->setPanelMaxWidth(320);
    d->panelLayout()->addWidget(titoloAvviso(titolo, d->panel()));
    auto* editor = new QTimeEdit(iniziale, d->panel());
    editor->setObjectName(QStringLiteral("orarioPicker"));
    editor->setDisplayFormat(QStringLiteral("HH:mm"));
    editor->setAccessibleName(titolo);
    editor->setAlignment(Qt::AlignCenter);
    // Stepping up from 23 goes on to 00 instead of stopping.
    editor->setWrapping(true);
    QFont f = editor->font();
    f.setPixelSize(32);
    f.setBold(true);
    editor->setFont(f);
    editor->setMinimumHeight(56);
    d->panelLayout()->addWidget(editor);
    auto* riga = new QHBoxLayout();
    riga->addStretch(1);
    auto* annulla = new QPushButton(QStringLiteral("Annulla"), d->panel());
    auto* ok = new QPushButton(QStringLiteral("OK"), d->panel());
    // Enter in the time field takes the time typed, as "OK" does.
    ok->setDefault(true);
    riga->addWidget(annulla);
    riga->addWidget(ok);
    d->panelLayout()->addLayout(riga);
    auto scelto = std::make_shared<std::optional<QTime>>();
    QObject::connect(annulla, &QPushButton::clicked, d.data(), &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, d.data(), [d, editor, scelto] {
        // The editor shows hours and minutes but keeps the seconds it was given. They are dropped
        // here: a start value of 21:07:45 confirmed unchanged returns 21:07:00.
        const QTime t = editor->time();
        *scelto = QTime(t.hour(), t.minute());
        d->accept();
    });
    d->open();
    editor->setFocus();
    co_await attendiChiusura(QPointer<QDialog>(d.data()));
    co_return *scelto;
}

QString testoOrario(const QTime& t)
{
    // Both parts are padded to two digits, so 9:05 gives "09:05". An invalid QTime has hour and
    // minute -1 and gives "-1:-1".
    return QStringLiteral("%1:%2").arg(t.hour(), 2, 10, QLatin1Char('0')).arg(t.minute(), 2, 10, QLatin1Char('0'));
}

QPushButton* boxOrario(const QString& nomeAccessibile, bool compatto, QWidget* parent)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QStringLiteral("boxOrario"));
    b->setAccessibleName(nomeAccessibile);
    b->setToolTip(QStringLiteral("Tocca per cambiare l'orario"));
    b->setCursor(Qt::PointingHandCursor);
    // Buttons in a QDialog are auto-default by default; switched off, Enter is not diverted to
    // this box.
    b->setAutoDefault(false);
    QFont f = b->font();
    f.setBold(true);
    f.setPixelSize(compatto ? 30 : 44);
    b->setFont(f);
    // The selector uses the object name set above, so the two must change together. The padding is
    // vertical, then horizontal: 2 and 16 pixels when compact, else 6 and 28.
    b->setStyleSheet(QStringLiteral("QPushButton#boxOrario { border: 2px solid #1565C0; border-radius: 8px; "
                                    "background: #F5F9FF; color: #0D47A1; padding: %1px %2px; }")
                         .arg(compatto ? 2 : 6)
                         .arg(compatto ? 16 : 28));
    return b;
}

QPushButton* bottone(const QString& testo, const QString& colore, QWidget* parent, bool compatto)
{
    auto* b = new QPushButton(testo, parent);
    b->setAutoDefault(false);
    // Labels may be broken over two lines, as "Ulteriore Sanzione\na sq. A"; the accessible name
    // is one line. replace() works in place, hence the copy.
    b->setAccessibleName(QString(testo).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    b->setMinimumHeight(compatto ? 30 : 40);
    QFont f = b->font();
    f.setBold(true);
    f.setPixelSize(compatto ? 12 : 14);
    b->setFont(f);
    // With no colour the button keeps the platform's look, including its disabled state; a
    // coloured one needs its own disabled rule, or it would look the same when it cannot be
    // pressed.
    if (!colore.isEmpty()) {
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px; "
                                        "padding: 6px 14px; } QPushButton:disabled { background: #E0E0E0; color: #757575; }")
                             .arg(colore));
    }
    return b;
}

} // namespace SetDialogs


