#include "features/firme/firme_screen.h"

#include "widgets/placeholder_page.h"

FirmeScreen::FirmeScreen(ProviderScope& scope, QWidget* parent)
    : QWidget(parent)
{
    (void)scope;
    setObjectName(QStringLiteral("FirmeScreen"));
    PlaceholderPage::build(this, QStringLiteral("Firme"), QString());
}
