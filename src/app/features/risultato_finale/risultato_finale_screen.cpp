#include "features/risultato_finale/risultato_finale_screen.h"

#include "widgets/placeholder_page.h"

RisultatoFinaleScreen::RisultatoFinaleScreen(ProviderScope& scope, int garaId, QWidget* parent)
    : QWidget(parent)
    , m_garaId(garaId)
{
    (void)scope;
    setObjectName(QStringLiteral("RisultatoFinaleScreen"));
    PlaceholderPage::build(this, QStringLiteral("Risultato finale"), QStringLiteral("Gara %1").arg(garaId));
}
