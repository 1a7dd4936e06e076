#include "widgets/app_shell.h"

#include "core/theme/color_manager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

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
}

void AppShell::setPath(const QString& path)
{
    m_path = path;
    m_pathLabel->setText(path);
}
