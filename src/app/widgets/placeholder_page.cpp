/*
 * Fills an empty page with a bold heading and, if given, a grey line under it, held in the
 * vertical centre by equal stretches above and below.
 */
#include "widgets/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace PlaceholderPage {

void build(QWidget* page, const QString& title, const QString& detail)
{
    // Installs the layout on `page` itself, so the page must not have one yet.
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addStretch(1);
    auto* heading = new QLabel(title, page);
    heading->setObjectName(QStringLiteral("placeholderTitle"));
    heading->setAlignment(Qt::AlignCenter);
    QFont f = heading->font();
    f.setPixelSize(28);
    f.setBold(true);
    heading->setFont(f);
    layout->addWidget(heading);
    // An empty `detail` adds no label, so no blank row pushes the heading off centre.
    if (!detail.isEmpty()) {
        auto* line = new QLabel(detail, page);
        line->setObjectName(QStringLiteral("placeholderDetail"));
        line->setAlignment(Qt::AlignCenter);
        line->setStyleSheet(QStringLiteral("color: #5f6368;"));
        layout->addWidget(line);
    }
    layout->addStretch(1);
}

} // namespace PlaceholderPage
