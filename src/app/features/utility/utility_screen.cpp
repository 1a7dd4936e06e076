#include "features/utility/utility_screen.h"

#include "widgets/placeholder_page.h"

UtilityScreen::UtilityScreen(ProviderScope& scope, bool sincro, QWidget* parent)
    : QWidget(parent)
    , m_sincro(sincro)
{
    (void)scope;
    setObjectName(QStringLiteral("UtilityScreen"));
    PlaceholderPage::build(this, QStringLiteral("Utility"), sincro ? QStringLiteral("Coda di sincronizzazione") : QString());
}
