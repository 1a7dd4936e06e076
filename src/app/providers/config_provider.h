#pragma once
// The settings of the platform in use (tblVar) published as one map, and typed readers over it.
// Reached as `scope.get<ConfigNotifier>()`; rebuilt (loaded again) on every platform switch.

#include "core/database/db_result.h"
#include "core/sources.h"

#include <QColor>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

class ProviderScope;

using ConfigMap = QMap<QString, QString>;

struct ConfigState {
    // None while loading or after a failed load; readers then use an empty map.
    std::optional<ConfigMap> value;
    bool isLoading = false;

    ConfigMap vars() const { return value.value_or(ConfigMap()); }
    bool operator==(const ConfigState&) const = default;
};

class ConfigNotifier : public QObject, public SettingsSource {
    Q_OBJECT
public:
    explicit ConfigNotifier(ProviderScope& scope);

    const ConfigState& state() const { return m_state; }
    // The current map, empty when there is none.
    ConfigMap vars() const override { return m_state.vars(); }

    // Loads the settings again (what a rebuild does); an empty map without a platform database.
    void build();
    // Reads all rows again and publishes them; a failure is returned and nothing is published.
    DbStatus reload();
    // Stores one setting and publishes the map with it; failures are swallowed.
    void updateVar(const QString& key, const QString& value);
    // Swaps the colours of team A and team B (boxes, texts, liberos); the court stays.
    void invertiColoriSquadre();
    // Writes the ten default colours.
    void resetColoriPredefiniti();

signals:
    void changed();

private:
    void publish(ConfigState state);
    // Publishes a copy of the current map with `values` set.
    void publishWith(const ConfigMap& values);

    ProviderScope& m_scope;
    ConfigState m_state;
};

namespace ConfigHelpers {
// The stored text (also when empty); the fallback only when the key is absent.
QString getString(const ConfigMap& vars, const QString& key, const QString& fallback = QString());
// The stored text as a whole number (optional sign, decimal digits); else the fallback.
int getInt(const ConfigMap& vars, const QString& key, int fallback);
// True only when the stored text is exactly "1".
bool getBool(const ConfigMap& vars, const QString& key);
// The colour of a present, non-empty text; otherwise the fallback (grey 0xFF9E9E9E by default).
QColor getColor(const ConfigMap& vars, const QString& key, std::optional<QColor> fallback = std::nullopt);
// Mixed-team sex shown by a coloured border ("IndicazioneSessoMisto" is "bordo").
bool sessoConBordo(const ConfigMap& vars);
} // namespace ConfigHelpers
