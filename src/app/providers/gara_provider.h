#pragma once
// The current match (`currentGaraProvider`): a `Gara` or none, none at start.
// `scope.get<CurrentGaraProvider>()`; every replacement notifies, also with the same match.

#include "models/gara.h"

#include <QObject>

#include <optional>

class ProviderScope;

class CurrentGaraProvider : public QObject {
    Q_OBJECT
public:
    explicit CurrentGaraProvider(ProviderScope& scope);

    const std::optional<Gara>& state() const { return m_gara; }
    // Replaces the current match and tells the watchers.
    void set(std::optional<Gara> gara);

signals:
    void changed();

private:
    std::optional<Gara> m_gara;
};
