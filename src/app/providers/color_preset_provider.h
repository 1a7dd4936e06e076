#pragma once
// The operations on the saved colour presets that the settings screen drives: save the current
// colours under a name, apply a preset, list and delete them, and tell whether the current
// colours are modified (neither the default set nor a saved preset).

#include "core/database/db_result.h"
#include "models/color_preset.h"
#include "providers/config_provider.h"

#include <QList>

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
