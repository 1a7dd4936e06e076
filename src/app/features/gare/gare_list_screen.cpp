#include "features/gare/gare_list_screen.h"

#include "widgets/placeholder_page.h"

GareListScreen::GareListScreen(ProviderScope& scope, QWidget* parent)
    : QWidget(parent)
{
    (void)scope;
    setObjectName(QStringLiteral("GareListScreen"));
    PlaceholderPage::build(this, QStringLiteral("Gare"), QString());
}
