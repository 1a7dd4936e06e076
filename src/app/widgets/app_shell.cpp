/*
 * Stacks the top bar over the current page and reacts to three sources: the session, the block
 * message and the version message. A session change first adds or removes the login layer, then
 * decides whether the chosen match may be loaded again. A message is read from its provider when
 * the signal arrives, checked against what was shown before and turned into a modal alert.
 * Whatever page is swapped in, the login layer is raised above it again.
 */
#include "widgets/app_shell.h"

#include "core/theme/color_manager.h"
#include "core/theme/icone.h"
#include "widgets/login_dialog.h"
#include "providers/auth_provider.h"
#include "providers/gara_provider.h"
#include "providers/gare_provider.h"
#include "providers/provider_scope.h"
#include "providers/sync_provider.h"
#include "widgets/app_top_bar.h"

#include <QHBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Black at 50% over the whole shell: it takes every click and wheel turn, and holds the login
// form where the form's placement puts it.
class LoginLayer : public QWidget {
public:
    LoginLayer(ProviderScope& scope, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("loginLayer"));
        // Mouse events end at the layer instead of climbing to the shell behind it.
        setAttribute(Qt::WA_NoMousePropagation);
        m_dialog = new LoginDialog(scope, this);
    }
    LoginDialog* dialog() const { return m_dialog; }

    // The dialog adapts to the window height first, because isCompact and sizeHint feed the
    // placement. The rectangle is in window coordinates and is then mapped into the layer, which
    // need not start at the window's origin.
    void place()
    {
        m_dialog->adaptTo(window()->height());
        const QSize area = window()->size();
        const QRect r = LoginDialog::placement(area, m_dialog->isCompact(), m_dialog->sizeHint().height());
        m_dialog->setGeometry(QRect(mapFrom(window(), r.topLeft()), r.size()));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 128));
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        place();
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }

private:
    LoginDialog* m_dialog = nullptr;
};

} // namespace

AppShell::AppShell(ProviderScope& scope, QWidget* content, const QString& path, QWidget* parent)
    : QWidget(parent)
    , m_scope(scope)
{
    setObjectName(QStringLiteral("AppShell"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    // Created before setPath is called, since setPath writes to the bar.
    m_bar = new AppTopBar(scope, path, this);
    m_layout->addWidget(m_bar);

    setPath(path);
    setContent(content);

    AuthNotifier& auth = scope.get<AuthNotifier>();
    // Both slots hang on one signal and run in the order of connection: cover or uncover first,
    // then weigh a reload.
    connect(&auth, &AuthNotifier::changed, this, &AppShell::followSession);
    connect(&auth, &AuthNotifier::changed, this, &AppShell::onSessionChanged);
    // The signal reports changes only, so the present state is applied by hand; m_sessione then
    // becomes the baseline for the first change.
    followSession();
    const AuthState& s = auth.state();
    m_sessione = Sessione{s.puoUsareApp(), s.piattaforma ? s.piattaforma->nome : std::nullopt, s.isLoading};

    // Only values published while this shell lives are new; the last one is the reference for
    // the next (the same block text twice shows one alert).
    auto& blocco = scope.get<SyncBlockMessageProvider>();
    m_ultimoBlocco = blocco.state();
    connect(&blocco, &SyncBlockMessageProvider::changed, this, &AppShell::onBlockMessage);
    connect(&scope.get<SyncVersioneMessageProvider>(), &SyncVersioneMessageProvider::changed, this,
            &AppShell::onVersioneMessage);

    // After the first frame.
    QTimer::singleShot(0, this, &AppShell::_caricaGaraSeNecessario);
}

void AppShell::_caricaGaraSeNecessario()
{
    const AuthState& s = m_scope.get<AuthNotifier>().state();
    if (s.isLoading)
        return;
    if (s.puoUsareApp() && !m_scope.get<CurrentGaraProvider>().state() && !m_caricamentoAvviato) {
        // Set before the request, so further calls made while no match is current yet do not start
        // a second load.
        m_caricamentoAvviato = true;
        m_scope.get<GareNotifier>().caricaGaraSelezionata();
    }
}

void AppShell::onSessionChanged()
{
    const AuthState& s = m_scope.get<AuthNotifier>().state();
    const Sessione nuova{s.puoUsareApp(), s.piattaforma ? s.piattaforma->nome : std::nullopt, s.isLoading};
    // The old snapshot is copied before it is overwritten, and the new one is stored even when the
    // next test returns. A loss of access is thus remembered, and regaining it qualifies below.
    const std::optional<Sessione> prima = m_sessione;
    m_sessione = nuova;
    if (!nuova.puoUsare)
        return;
    // Access gained, another platform name or the end of loading allows a new load. A step from
    // not loading to loading under the same name does not.
    const bool qualifica = !prima || !prima->puoUsare || prima->nome != nuova.nome
        || (prima->isLoading && !nuova.isLoading);
    if (!qualifica)
        return;
    // Clearing the flag alone loads nothing: the call below still returns while the session is
    // loading or a match is current.
    m_caricamentoAvviato = false;
    _caricaGaraSeNecessario();
}

void AppShell::onBlockMessage()
{
    const std::optional<QString> testo = m_scope.get<SyncBlockMessageProvider>().state();
    if (testo == m_ultimoBlocco)
        return;
    // Stored before the visibility test, so a text that arrives while the shell is hidden counts
    // as seen. A cleared value is stored too, so the same text after a clear shows again.
    m_ultimoBlocco = testo;
    if (testo && !testo->isEmpty() && isVisible())
        _mostraAlertBlocco(*testo);
}

void AppShell::onVersioneMessage()
{
    const std::optional<QString> testo = m_scope.get<SyncVersioneMessageProvider>().state();
    // These cases return before the mark is set, so a text that arrives while the shell is hidden
    // does not use up the single showing.
    if (!testo || testo->isEmpty() || !isVisible())
        return;
    // The synchroniser publishes it once per run; a shell built later must not show it again.
    static const char* const kMostrata = "orventoAlertVersioneMostrata";
    if (m_scope.property(kMostrata).toBool())
        return;
    m_scope.setProperty(kMostrata, true);
    _mostraAlertVersione(*testo);
}

namespace {
// A modal alert that only its button closes (no Escape, no close control).
class AlertDialog : public QDialog {
public:
    using QDialog::QDialog;
    // Escape and QDialog's handling of a close event both go through reject(), so the empty body
    // stops both; accept() does not pass through here.
    void reject() override {}
};
} // namespace

QDialog* AppShell::alert(const QString& objectName, const QString& icon, const QColor& color, const QString& title,
                         const QString& text)
{
    auto* dlg = new AlertDialog(this, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dlg->setObjectName(objectName);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setModal(true);
    dlg->setWindowTitle(title);
    dlg->setAccessibleName(title);
    auto* col = new QVBoxLayout(dlg);
    col->setContentsMargins(24, 20, 24, 16);
    col->setSpacing(12);
    auto* ic = new QLabel(dlg);
    Icone::suEtichetta(ic, icon, 48, color);
    col->addWidget(ic);
    auto* t = new QLabel(title, dlg);
    t->setObjectName(QStringLiteral("alertTitle"));
    t->setAlignment(Qt::AlignCenter);
    t->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 18px;"));
    col->addWidget(t);
    auto* body = new QLabel(dlg);
    body->setObjectName(QStringLiteral("alertText"));
    // Keeps markup left over in the text literal instead of letting the label interpret it.
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setText(text);
    body->setMinimumWidth(360);
    col->addWidget(body);
    auto* ok = new QPushButton(QStringLiteral("OK"), dlg);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    col->addLayout(row);
    // open() returns at once, and the dialog deletes itself when closed, so callers must not keep
    // the returned pointer beyond that.
    dlg->open();
    return dlg;
}

QDialog* AppShell::_mostraAlertBlocco(const QString& testo)
{
    return alert(QStringLiteral("alertGaraBloccata"), QStringLiteral("block"), QColor(0xE5, 0x39, 0x35),
                 QStringLiteral("Gara bloccata"), _htmlToText(testo));
}

QDialog* AppShell::_mostraAlertVersione(const QString& testo)
{
    return alert(QStringLiteral("alertVersione"), QStringLiteral("refresh"), QColor(0xFB, 0x8C, 0x00),
                 QStringLiteral("Aggiornare l'app"),
                 _htmlToText(testo)
                     + QStringLiteral("\n\nFinché l'app non viene aggiornata i dati della gara restano solo su "
                                      "questo dispositivo e non arrivano al server."));
}

QString AppShell::_htmlToText(const QString& html)
{
    // The steps run in order, each on the result of the one before. Line breaks must be converted
    // before the tags are removed, or the tag pattern would swallow them: "A&amp;B<br>C" becomes
    // "A&B", a newline and "C".
    static const std::pair<const char*, const char*> steps[] = {
        {"<br />", "\n"}, {"<br/>", "\n"}, {"<br>", "\n"},  {"&deg;", "\u00B0"}, {"&amp;", "&"}, {"&lt;", "<"},
        {"&gt;", ">"},    {"&quot;", "\""}, {"&apos;", "'"}, {"&nbsp;", " "},
    };
    QString t = html;
    for (const auto& [from, to] : steps)
        t.replace(QString::fromUtf8(from), QString::fromUtf8(to), Qt::CaseSensitive);
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    t.remove(tag);
    return t;
}

// Acts only when the session and the presence of the layer disagree, so repeated signals leave an
// open form alone.
void AppShell::followSession()
{
    const bool covered = !m_scope.get<AuthNotifier>().state().puoUsareApp();
    if (covered && !m_loginLayer) {
        auto* layer = new LoginLayer(m_scope, this);
        m_loginLayer = layer;
        layer->setGeometry(rect());
        layer->show();
        layer->raise();
        layer->place();
    } else if (!covered && m_loginLayer) {
        // A successful login: the form goes away (it keeps the user name for the run).
        m_loginLayer->hide();
        // Deferred deletion lets a call still running inside the form finish; hiding has already
        // taken it off the screen. Clearing the pointer lets the next loss of access build a new
        // layer.
        m_loginLayer->deleteLater();
        m_loginLayer = nullptr;
    }
}

LoginDialog* AppShell::loginDialog() const
{
    // The cast holds because followSession is the one place that fills m_loginLayer, with a
    // LoginLayer.
    auto* layer = static_cast<LoginLayer*>(m_loginLayer.data());
    return layer ? layer->dialog() : nullptr;
}

void AppShell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layer is in no layout, so its size follows the shell by hand.
    if (m_loginLayer) {
        m_loginLayer->setGeometry(rect());
        m_loginLayer->raise();
    }
}

void AppShell::setContent(QWidget* content)
{
    // Without this test, passing the current page again would schedule it for deletion and then
    // show it.
    if (m_content == content)
        return;
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        content->setParent(this);
        m_layout->addWidget(content, 1);
        content->show();
    }
    // A newly parented page lands on top of its siblings and would cover the login form.
    if (m_loginLayer)
        m_loginLayer->raise();
}

void AppShell::setPath(const QString& path)
{
    m_path = path;
    m_bar->setPath(path);
}
