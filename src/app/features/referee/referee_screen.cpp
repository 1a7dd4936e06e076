#include "features/referee/referee_screen.h"

#include "widgets/placeholder_page.h"

RefereeScreen::RefereeScreen(ProviderScope& scope, int garaId, QWidget* parent)
    : QWidget(parent)
    , m_garaId(garaId)
{
    (void)scope;
    setObjectName(QStringLiteral("RefereeScreen"));
    PlaceholderPage::build(this, QStringLiteral("Referto"), QStringLiteral("Gara %1").arg(garaId));
}
