#include "features/home/home_screen.h"

#include "widgets/placeholder_page.h"

HomeScreen::HomeScreen(ProviderScope& scope, QWidget* parent)
    : QWidget(parent)
{
    (void)scope;
    setObjectName(QStringLiteral("HomeScreen"));
    PlaceholderPage::build(this, QStringLiteral("Home"), QString());
}
