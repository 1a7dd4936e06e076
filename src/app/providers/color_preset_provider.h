#pragma once
// The operations on the saved colour presets that the settings screen drives: save the current
// colours under a name, apply a preset, list and delete them, and tell whether the current
// colours are modified (neither the default set nor a saved preset).

#include "core/database/db_result.h"
#include "models/color_preset.h"
#include "providers/config_provider.h"

#include <QList>
#include <QObject>

#include <optional>

class ProviderScope;

namespace ColorPresets {
// Ascending by identifier (the order of saving).
DbResult<QList<ColorPreset>> elenco(ProviderScope& scope);
// Saves the current colours of the settings as a new preset; gives its identifier.
DbResult<qint64> salvaCorrenti(ProviderScope& scope, const QString& nome);
// Stores the preset's ten colours in one transaction, then reloads the settings.
DbStatus applica(ProviderScope& scope, const ColorPreset& preset);
DbStatus elimina(ProviderScope& scope, qint64 id);
// The default colour set as a preset without name.
ColorPreset predefinito();
// True when the colours match neither the default set nor any of `presets`.
bool coloriModificati(const ConfigMap& vars, const QList<ColorPreset>& presets);
} // namespace ColorPresets

// `colorPresetProvider`: the saved combinations of the open platform database, by identifier.
// `scope.get<ColorPresetNotifier>()`; loaded at first use and again at every platform switch. Its
// operations swallow every failure: the published list (and the settings) stay as they were.
struct ColorPresetState {
    bool isLoading = false;
    QList<ColorPreset> presets;
    std::optional<QString> error;
    bool operator==(const ColorPresetState&) const = default;
};

class ColorPresetNotifier : public QObject {
    Q_OBJECT
public:
    explicit ColorPresetNotifier(ProviderScope& scope);

    const ColorPresetState& state() const { return m_state; }
    // The list held now; none while loading or after a failure.
    QList<ColorPreset> presets() const { return m_state.presets; }

    void build();
    void salvaColoriAttuali(const QString& nome);
    void applicaPreset(const ColorPreset& preset);
    void elimina(qint64 id);

signals:
    void changed();

private:
    void publish(ColorPresetState state);
    ProviderScope& m_scope;
    ColorPresetState m_state;
};
