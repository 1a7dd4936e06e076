#include "features/giocatori/giocatori_screen.h"

#include "widgets/placeholder_page.h"

GiocatoriScreen::GiocatoriScreen(ProviderScope& scope, QWidget* parent)
    : QWidget(parent)
{
    (void)scope;
    setObjectName(QStringLiteral("GiocatoriScreen"));
    PlaceholderPage::build(this, QStringLiteral("Giocatori"), QString());
}
