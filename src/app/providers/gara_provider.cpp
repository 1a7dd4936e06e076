/*
 * Holds the current match and emits changed() at every set; a platform reset clears it through
 * set, but stays silent when none is held.
 */
#include "providers/gara_provider.h"

#include "providers/provider_scope.h"

namespace {
const ProviderScope::Serve<MatchSource, CurrentGaraProvider> serveMatch;
} // namespace

CurrentGaraProvider::CurrentGaraProvider(ProviderScope& scope)
{
    // A platform switch leaves no current match.
    scope.onPlatformReset(this, [this] {
        if (m_gara)
            set(std::nullopt);
    });
}

void CurrentGaraProvider::set(std::optional<Gara> gara)
{
    m_gara = std::move(gara);
    emit changed();
}
