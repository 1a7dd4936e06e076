#include "features/config/config_screen.h"

#include "widgets/placeholder_page.h"

ConfigScreen::ConfigScreen(ProviderScope& scope, QWidget* parent)
    : QWidget(parent)
{
    (void)scope;
    setObjectName(QStringLiteral("ConfigScreen"));
    PlaceholderPage::build(this, QStringLiteral("Impostazioni"), QString());
}
