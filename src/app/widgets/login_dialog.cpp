/*
 * Builds the platform login form, keeps it in step with the authentication state and places it in
 * its window. build() creates the widgets for a compact or a regular layout, and adaptTo() runs it
 * again when the window height crosses the limit, so whatever must last is kept in members or read
 * from the old fields first. A change of state leads to refresh(), which sets the busy and error
 * display and ends in relayout(), where the size and position are worked out. submit() checks the
 * fields and starts the login without waiting for it. The scope must outlive the form, since even
 * the destructor uses it.
 */
#include "widgets/login_dialog.h"

#include "core/network/platform_logo_service.h"
#include "core/theme/icone.h"
#include "core/utils/fire_and_forget.h"
#include "providers/auth_provider.h"
#include "providers/provider_scope.h"
#include "widgets/busy_indicator.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kBlueGrey(0x60, 0x7D, 0x8B);

// Falls back to blue grey when the state has no platform, so the header, the button and the icons
// have a colour then too.
QColor colorOf(const AuthState& s)
{
    return s.piattaforma ? s.piattaforma->color() : kBlueGrey;
}

} // namespace

LoginDialog::LoginDialog(ProviderScope& scope, QWidget* parent)
    : QFrame(parent)
    , m_scope(scope)
{
    setObjectName(QStringLiteral("LoginDialog"));
    setAccessibleName(QStringLiteral("Accesso"));
    setAttribute(Qt::WA_StyledBackground, true);
    // The rule is tied to the object name because labels and the divider are QFrames as well: a
    // plain QFrame selector would give them the white rounded box too.
    setStyleSheet(QStringLiteral("QFrame#LoginDialog { background: white; border-radius: 16px; }"));
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 4);
    setGraphicsEffect(shadow);

    // The parent's window decides the first layout: a height of 399 gives the compact one, 400 the
    // regular one. Without a parent there is no height to go by, and the regular one is used.
    const QWidget* w = parent ? parent->window() : nullptr;
    m_compact = w ? compactFor(w->height()) : false;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Must come before the first refresh(), which uses the button, the spinner and the error label
    // without a null check.
    build();

    AuthNotifier& auth = scope.get<AuthNotifier>();
    connect(&auth, &AuthNotifier::changed, this, &LoginDialog::refresh);
    loadLogo();
    refresh();
}

// The field can still be read here: child widgets are deleted by the QWidget base destructor,
// after this body has run.
LoginDialog::~LoginDialog()
{
    // Going away keeps what the user name field holds for the next form.
    if (m_username)
        m_scope.get<UltimoUsername>().value = m_username->text();
}

// The result is in the coordinates of the area. Regular: 1000x700 with a preferred height of 380
// gives a width of min(420, 920) = 420 and the rectangle (290, 160, 420, 380). Compact: 800x360
// with a preferred height of 120 gives a width of min(700, 776) = 700 and (50, 4, 700, 120). A
// form too tall for the area is held to the area's height less 80, or less 8 when compact.
QRect LoginDialog::placement(const QSize& area, bool compact, int preferredHeight)
{
    if (compact) {
        const int width = qMin(700, area.width() - 24);
        return QRect((area.width() - width) / 2, 4, width, qMin(preferredHeight, area.height() - 8));
    }
    const int width = qMin(420, area.width() - 80);
    const int height = qMin(preferredHeight, area.height() - 80);
    return QRect((area.width() - width) / 2, (area.height() - height) / 2, width, height);
}

// A resize that stays on one side of the limit changes nothing; going from 420 to 380 rebuilds.
// refresh() has to follow build(), because the new button, spinner and error label do not yet show
// the current state.
void LoginDialog::adaptTo(int windowHeight)
{
    const bool compact = compactFor(windowHeight);
    if (compact == m_compact)
        return;
    m_compact = compact;
    build();
    refresh();
}

// Replaces the whole content widget, both on the first call and on a change of layout. The
// platform's name and colour are read from the state at this moment. Messages under the fields are
// not carried over: their new labels start hidden until the next submit().
void LoginDialog::build()
{
    // The texts typed survive a change of layout.
    const QString user = m_username ? m_username->text() : m_scope.get<UltimoUsername>().value;
    const QString pass = m_password ? m_password->text() : QString();
    // Takes the old fields, labels and buttons with it, along with their signal connections. The
    // member pointers to them dangle until they are set again below, so the texts have to be read
    // before this line. On the first call the pointer is null and nothing happens.
    delete m_content;
    m_content = new QWidget(this);
    layout()->addWidget(m_content);
    auto* col = new QVBoxLayout(m_content);
    col->setContentsMargins(0, 0, 0, m_compact ? 8 : 16);
    col->setSpacing(m_compact ? 6 : 12);

    const AuthState& s = m_scope.get<AuthNotifier>().state();
    const QColor color = colorOf(s);

    // Header on the platform's colour.
    auto* header = new QWidget(m_content);
    header->setObjectName(QStringLiteral("loginHeader"));
    header->setAttribute(Qt::WA_StyledBackground, true);
    header->setStyleSheet(QStringLiteral("QWidget#loginHeader { background: %1; border-top-left-radius: 16px; "
                                         "border-top-right-radius: 16px; } QLabel { color: white; }")
                              .arg(color.name()));
    auto* hrow = new QHBoxLayout(header);
    hrow->setContentsMargins(12, m_compact ? 6 : 12, 12, m_compact ? 6 : 12);
    m_logo = new QLabel(header);
    m_logo->setObjectName(QStringLiteral("loginLogo"));
    const int logoSize = m_compact ? 28 : 40;
    m_logo->setFixedSize(logoSize, logoSize);
    m_logo->setAlignment(Qt::AlignCenter);
    // The label's own style sheet takes precedence over the header's white QLabel rule, which
    // would otherwise put white text on this white box.
    m_logo->setStyleSheet(QStringLiteral("background: white; border-radius: 6px; color: %1;").arg(color.name()));
    hrow->addWidget(m_logo);
    m_nome = new QLabel(header);
    m_nome->setObjectName(QStringLiteral("loginPiattaforma"));
    QFont nf = m_nome->font();
    nf.setBold(true);
    nf.setPixelSize(m_compact ? 14 : 18);
    m_nome->setFont(nf);
    // With the width hint ignored, a long name cannot widen the form. The text is cut to a fixed
    // width below, and the tooltip keeps it whole.
    m_nome->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    const QString nome = s.piattaforma ? s.piattaforma->nome.value_or(QString()) : QStringLiteral("Piattaforma");
    m_nome->setText(QFontMetrics(nf).elidedText(nome, Qt::ElideRight, m_compact ? 360 : 220));
    m_nome->setToolTip(nome);
    hrow->addWidget(m_nome, 1);
    auto* cambia = new QPushButton(QStringLiteral("Cambia Piattaforma"), header);
    cambia->setObjectName(QStringLiteral("cambiaPiattaforma"));
    cambia->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; border: 1px solid "
                                         "white; border-radius: 6px; padding: 4px 8px; }"));
    connect(cambia, &QPushButton::clicked, this,
            [this] { fireAndForget(m_scope.get<AuthNotifier>().changePlatform()); });
    hrow->addWidget(cambia);
    col->addWidget(header);

    auto* form = new QVBoxLayout();
    form->setContentsMargins(m_compact ? 12 : 20, 0, m_compact ? 12 : 20, 0);
    form->setSpacing(m_compact ? 4 : 8);
    col->addLayout(form);

    auto makeError = [this](const QString& name) {
        auto* l = new QLabel(m_content);
        l->setObjectName(name);
        l->setStyleSheet(QStringLiteral("color: #c62828; font-size: 12px;"));
        l->hide();
        return l;
    };
    m_username = new QLineEdit(user, m_content);
    m_username->setObjectName(QStringLiteral("loginUsername"));
    m_username->setAccessibleName(QStringLiteral("Username"));
    m_password = new QLineEdit(pass, m_content);
    m_password->setObjectName(QStringLiteral("loginPassword"));
    m_password->setAccessibleName(QStringLiteral("Password"));
    // Taken from the member rather than set to hidden, so a password made visible stays visible
    // when the layout changes.
    m_password->setEchoMode(m_hidePassword ? QLineEdit::Password : QLineEdit::Normal);
    m_usernameError = makeError(QStringLiteral("usernameError"));
    m_passwordError = makeError(QStringLiteral("passwordError"));
    m_eye = new QToolButton(m_content);
    m_eye->setObjectName(QStringLiteral("mostraPassword"));
    m_eye->setIconSize(QSize(20, 20));
    // As tall as the field it sits by: the two columns of the compact row stay level.
    m_eye->setFixedHeight(m_password->sizeHint().height());
    // The icon and the name tell what a press will do, not the present state: "Mostra password"
    // while the text is hidden. The click handler keeps its own copy of this lambda, which works
    // after build() returns because it captures only `this`.
    auto eyeName = [this] {
        const QString name = m_hidePassword ? QStringLiteral("Mostra password") : QStringLiteral("Nascondi password");
        m_eye->setIcon(Icone::icona(m_hidePassword ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                                    QColor(0x61, 0x61, 0x61)));
        m_eye->setAccessibleName(name);
        m_eye->setToolTip(name);
    };
    eyeName();
    connect(m_eye, &QToolButton::clicked, this, [this, eyeName] {
        m_hidePassword = !m_hidePassword;
        m_password->setEchoMode(m_hidePassword ? QLineEdit::Password : QLineEdit::Normal);
        eyeName();
    });

    m_login = new QPushButton(QStringLiteral("Accedi"), m_content);
    m_login->setObjectName(QStringLiteral("loginAccedi"));
    m_login->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; "
                                          "padding: 6px 16px; font-weight: bold; } QPushButton:disabled { "
                                          "background: #bdbdbd; }")
                               .arg(color.name()));
    m_spinner = new BusyIndicator(m_compact ? 18 : 24, m_content);
    m_spinner->setObjectName(QStringLiteral("loginSpinner"));
    m_spinner->setColor(color);
    m_spinner->hide();

    m_error = new QLabel(m_content);
    m_error->setObjectName(QStringLiteral("loginError"));
    // The text is always read as markup, so refresh() has to escape the message before setting it.
    m_error->setTextFormat(Qt::RichText);

    // The compact row has no room for labels above the fields, so placeholders name them, and each
    // message sits in the column of its field.
    if (m_compact) {
        m_username->setPlaceholderText(QStringLiteral("Username"));
        m_password->setPlaceholderText(QStringLiteral("Password"));
        auto* row = new QHBoxLayout();
        auto* ucol = new QVBoxLayout();
        ucol->addWidget(m_username);
        ucol->addWidget(m_usernameError);
        auto* pcol = new QVBoxLayout();
        auto* prow = new QHBoxLayout();
        prow->addWidget(m_password, 1);
        prow->addWidget(m_eye);
        pcol->addLayout(prow);
        pcol->addWidget(m_passwordError);
        row->addLayout(ucol, 1);
        row->addLayout(pcol, 1);
        auto* brow = new QHBoxLayout();
        brow->addWidget(m_spinner);
        brow->addWidget(m_login);
        row->addLayout(brow);
        form->addLayout(row);
        m_error->setStyleSheet(QStringLiteral("color: #c62828; font-size: 11px;"));
        // Keeps a long message from widening the form; refresh() also shortens it to one line in
        // this layout.
        m_error->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        form->addWidget(m_error);
    } else {
        auto* ulabel = new QLabel(Icone::html(QStringLiteral("person"), color, 16) + QStringLiteral(" Username"), m_content);
        // Named without the icon's glyph, which a screen reader would spell out.
        ulabel->setAccessibleName(QStringLiteral("Username"));
        ulabel->setBuddy(m_username);
        form->addWidget(ulabel);
        form->addWidget(m_username);
        form->addWidget(m_usernameError);
        auto* plabel = new QLabel(Icone::html(QStringLiteral("lock"), color, 16) + QStringLiteral(" Password"), m_content);
        plabel->setAccessibleName(QStringLiteral("Password"));
        plabel->setBuddy(m_password);
        form->addWidget(plabel);
        auto* prow = new QHBoxLayout();
        prow->addWidget(m_password, 1);
        prow->addWidget(m_eye);
        form->addLayout(prow);
        form->addWidget(m_passwordError);
        m_error->setWordWrap(true);
        m_error->setStyleSheet(QStringLiteral("background: #ffebee; color: #b71c1c; border: 1px solid #ef9a9a; "
                                              "border-radius: 8px; padding: 8px;"));
        form->addWidget(m_error);
        auto* divider = new QFrame(m_content);
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(QStringLiteral("color: #e0e0e0;"));
        form->addWidget(divider);
        auto* brow = new QHBoxLayout();
        brow->addStretch(1);
        brow->addWidget(m_spinner);
        brow->addWidget(m_login);
        form->addLayout(brow);
    }

    // Enter moves on from the user name to the password, and from there submits.
    connect(m_username, &QLineEdit::returnPressed, this, [this] { m_password->setFocus(); });
    connect(m_password, &QLineEdit::returnPressed, this, &LoginDialog::submit);
    connect(m_login, &QPushButton::clicked, this, &LoginDialog::submit);
    // Focus given to the dialog as a whole goes to the user name field. The proxy is set on each
    // build because the earlier field has been deleted; the focus also returns to this field after
    // a change of layout.
    setFocusProxy(m_username);
    m_username->setFocus(Qt::OtherFocusReason);
    // The new label starts empty. A logo path found earlier is still in m_logoPath, so no second
    // download is needed.
    refreshLogo();
}

void LoginDialog::loadLogo()
{
    // The platform's logo file: cached, or downloaded once; none for the anonymous use.
    const AuthState& s = m_scope.get<AuthNotifier>().state();
    if (!s.piattaforma || s.piattaforma->isAnonimo() || s.piattaforma->nome.value_or(QString()).isEmpty())
        return;
    // The form may be closed while the download runs; this pointer then becomes null and the task
    // ends without touching it.
    QPointer<LoginDialog> self(this);
    // The lambda captures nothing on purpose: captures live in the lambda object, which is gone
    // once loadLogo() returns, while parameters are kept in the coroutine's own frame. The scope
    // is still only a reference there.
    auto task = [](ProviderScope& scope, QString nome, QPointer<LoginDialog> target) -> QCoro::Task<> {
        const std::optional<QString> path = co_await scope.get<PlatformLogoService>().downloadAndCacheLogo(nome);
        if (!target)
            co_return;
        // May be empty when no logo was obtained; refreshLogo() then keeps the icon.
        target->m_logoPath = path;
        target->refreshLogo();
    };
    fireAndForget(task(m_scope, *s.piattaforma->nome, self));
}

void LoginDialog::refreshLogo()
{
    if (!m_logo)
        return;
    const std::optional<QString> path = m_logoPath;
    QPixmap pm;
    if (path)
        pm = QPixmap(*path);
    if (pm.isNull()) {
        // The volleyball icon while the logo loads, when there is none or it cannot be read.
        const AuthState& s = m_scope.get<AuthNotifier>().state();
        // Leaves 4 pixels on each side: an icon of 32 in the regular box of 40, of 20 in the
        // compact box of 28.
        Icone::suEtichetta(m_logo, QStringLiteral("sports_volleyball"), m_logo->width() - 8, colorOf(s));
        return;
    }
    // Fits the picture within the box less 4 pixels each way without distorting it: in the box of
    // 40, a 200x100 logo becomes 36x18.
    m_logo->setPixmap(pm.scaled(m_logo->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Carries the authentication state over to the existing widgets; it creates none. Login is
// disabled while loading, and a missing error message counts as an empty one, which hides the
// label.
void LoginDialog::refresh()
{
    const AuthState& s = m_scope.get<AuthNotifier>().state();
    m_login->setEnabled(!s.isLoading);
    m_spinner->setVisible(s.isLoading);
    const QString error = s.errorMessage.value_or(QString());
    // The compact text is shortened before it is escaped. The other way round, the cut could fall
    // inside an entity such as &amp; and the width would be measured on the markup. A form 700
    // wide leaves 660 pixels for the text, and the limit never drops below 100.
    if (m_compact)
        m_error->setText(
            m_error->fontMetrics().elidedText(error, Qt::ElideRight, qMax(100, width() - 40)).toHtmlEscaped());
    else if (error.isEmpty())
        m_error->clear(); // no icon left behind for a screen reader to spell out
    else
        m_error->setText(Icone::html(QStringLiteral("warning"), QColor(0xb7, 0x1c, 0x1c), 16) + QStringLiteral(" ")
                         + error.toHtmlEscaped());
    // The tooltip and the accessible name hold the full message, without the icon and even where
    // the visible text is cut.
    m_error->setToolTip(error);
    m_error->setAccessibleName(error);
    m_error->setVisible(!error.isEmpty());
    relayout();
}

void LoginDialog::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // Focus on any widget inside the form is left alone; focus elsewhere, such as on the screen
    // behind, is taken over.
    QWidget* focused = QApplication::focusWidget();
    if (m_username && (!focused || !isAncestorOf(focused)))
        m_username->setFocus(Qt::OtherFocusReason);
    // Earlier calls returned before placing the form because it was not visible; this one gives it
    // its geometry.
    relayout();
}

void LoginDialog::relayout()
{
    if (!m_content || !m_content->layout())
        return;
    // The inner layout is renewed before the outer one, whose size hint is built from it.
    // Activating both at once, instead of waiting for the event loop, makes the sizeHint() below
    // count messages just shown or hidden.
    m_content->layout()->invalidate();
    m_content->layout()->activate();
    layout()->invalidate();
    layout()->activate();
    updateGeometry();
    QWidget* host = parentWidget();
    if (!host || !isVisible())
        return;
    const QWidget* win = window();
    // The rectangle is worked out in window coordinates, but setGeometry() expects those of the
    // parent. With the parent 50 pixels below the window's top, a window position of (290, 160)
    // becomes (290, 110).
    const QRect r = placement(win->size(), m_compact, sizeHint().height());
    setGeometry(QRect(host->mapFrom(win, r.topLeft()), r.size()));
}

void LoginDialog::submit()
{
    // Only an empty field fails; blanks are sent as typed.
    const QString richiesto = QStringLiteral("Richiesto");
    bool ok = true;
    // Called for both fields before `ok` is looked at, so two empty fields show both messages at
    // once. A field that has been filled in loses its message here.
    auto check = [&](QLineEdit* field, QLabel* error, const QString& normal) {
        const bool empty = field->text().isEmpty();
        error->setText(m_compact ? richiesto : normal);
        error->setVisible(empty);
        ok = ok && !empty;
    };
    check(m_username, m_usernameError, QStringLiteral("Inserire username"));
    check(m_password, m_passwordError, QStringLiteral("Inserire password"));
    // Needed on both outcomes, since messages may have appeared or gone and the height changes
    // with them.
    relayout();
    if (!ok) {
        (m_username->text().isEmpty() ? m_username : m_password)->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Stored before the login starts, so the name is remembered whatever the outcome.
    m_scope.get<UltimoUsername>().value = m_username->text();
    fireAndForget(m_scope.get<AuthNotifier>().login(m_username->text(), m_password->text()));
}
