#pragma once
// The current match (`currentGaraProvider`): a `Gara` or none, none at start.
// `scope.get<CurrentGaraProvider>()`; every replacement notifies, also with the same match.

#include "core/sources.h"
#include "models/gara.h"

#include <QObject>

#include <optional>

class ProviderScope;

class CurrentGaraProvider : public MatchSource {
    Q_OBJECT
public:
    explicit CurrentGaraProvider(ProviderScope& scope);

    const std::optional<Gara>& state() const { return m_gara; }
    std::optional<qint64> garaId() const override { return m_gara ? std::optional<qint64>(m_gara->id) : std::nullopt; }
    // Replaces the current match and tells the watchers.
    void set(std::optional<Gara> gara);

private:
    std::optional<Gara> m_gara;
};
