#include "features/imposta_gara/imposta_gara_screen.h"

#include "widgets/placeholder_page.h"

ImpostaGaraScreen::ImpostaGaraScreen(ProviderScope& scope, int garaId, QWidget* parent)
    : QWidget(parent)
    , m_garaId(garaId)
{
    (void)scope;
    setObjectName(QStringLiteral("ImpostaGaraScreen"));
    PlaceholderPage::build(this, QStringLiteral("Imposta gara"), QStringLiteral("Gara %1").arg(garaId));
}
