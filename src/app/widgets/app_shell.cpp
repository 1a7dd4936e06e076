#include "widgets/app_shell.h"

#include "core/theme/color_manager.h"
#include "features/auth/login_dialog.h"
#include "providers/auth_provider.h"
#include "providers/gara_provider.h"
#include "providers/gare_provider.h"
#include "providers/provider_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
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
        setAttribute(Qt::WA_NoMousePropagation);
        m_dialog = new LoginDialog(scope, this);
    }
    LoginDialog* dialog() const { return m_dialog; }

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

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("appTopBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(QStringLiteral("QWidget#appTopBar { background: %1; }"
                                      "QLabel { color: white; background: transparent; }")
                           .arg(ColorManager::colorToHex(ColorManager::appBlue())));
    bar->setFixedHeight(48);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 16, 0);
    auto* title = new QLabel(QStringLiteral("Orvento"), bar);
    QFont f = title->font();
    f.setBold(true);
    f.setPixelSize(18);
    title->setFont(f);
    row->addWidget(title);
    row->addStretch(1);
    m_pathLabel = new QLabel(bar);
    m_pathLabel->setObjectName(QStringLiteral("appTopBarPath"));
    row->addWidget(m_pathLabel);
    m_layout->addWidget(bar);

    setPath(path);
    setContent(content);

    connect(&scope.get<AuthNotifier>(), &AuthNotifier::changed, this, &AppShell::followSession);
    followSession();
}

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
        m_loginLayer->deleteLater();
        m_loginLayer = nullptr;
    }
    // A usable session with no current match: the match chosen last becomes current again.
    if (!covered && !m_scope.get<CurrentGaraProvider>().state())
        m_scope.get<GareNotifier>().caricaGaraSelezionata();
}

LoginDialog* AppShell::loginDialog() const
{
    auto* layer = static_cast<LoginLayer*>(m_loginLayer.data());
    return layer ? layer->dialog() : nullptr;
}

void AppShell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_loginLayer) {
        m_loginLayer->setGeometry(rect());
        m_loginLayer->raise();
    }
}

void AppShell::setContent(QWidget* content)
{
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
    if (m_loginLayer)
        m_loginLayer->raise();
}

void AppShell::setPath(const QString& path)
{
    m_path = path;
    m_pathLabel->setText(path);
}
