#include "features/auth/platform_selection_screen.h"

#include "widgets/placeholder_page.h"

PlatformSelectionScreen::PlatformSelectionScreen(ProviderScope& scope, QWidget* parent)
    : QWidget(parent)
{
    (void)scope;
    setObjectName(QStringLiteral("PlatformSelectionScreen"));
    PlaceholderPage::build(this, QStringLiteral("Scelta piattaforma"), QString());
}
