#include "features/tesserati/tesserati_screen.h"

#include "widgets/placeholder_page.h"

TesseratiScreen::TesseratiScreen(ProviderScope& scope, QWidget* parent)
    : QWidget(parent)
{
    (void)scope;
    setObjectName(QStringLiteral("TesseratiScreen"));
    PlaceholderPage::build(this, QStringLiteral("Tesserati"), QString());
}
