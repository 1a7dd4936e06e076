#include "providers/platform_reset.h"

#include "providers/gara_provider.h"
#include "providers/provider_scope.h"

void resetPlatformProviders(ProviderScope& scope)
{
    // The current match goes first, so that holders rebuilding next see none.
    scope.get<CurrentGaraProvider>().set(std::nullopt);
    // Then every holder bound to the platform database (match list, setup, rosters, engine,
    // settings, colour presets) registered for the reset.
    scope.resetPlatformBound();
}
