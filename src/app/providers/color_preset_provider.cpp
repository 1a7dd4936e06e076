#include "providers/color_preset_provider.h"

#include "core/database/database_helper.h"
#include "providers/provider_scope.h"

namespace ColorPresets {

DbResult<QList<ColorPreset>> elenco(ProviderScope& scope)
{
    auto rows = scope.get<DatabaseHelper>().getAllColorPresets();
    if (!rows)
        return rows.error();
    QList<ColorPreset> out;
    for (const QVariantMap& row : *rows) {
        auto p = ColorPreset::fromMap(row);
        if (!p)
            return p.error();
        out.append(std::move(*p));
    }
    return out;
}

DbResult<qint64> salvaCorrenti(ProviderScope& scope, const QString& nome)
{
    const ColorPreset p = ColorPreset::fromCurrentColors(nome, scope.get<ConfigNotifier>().vars());
    return scope.get<DatabaseHelper>().insertColorPreset(p.toMap());
}

DbStatus applica(ProviderScope& scope, const ColorPreset& preset)
{
    if (auto s = scope.get<DatabaseHelper>().setVarBatch(preset.toColorMap()); !s)
        return s;
    return scope.get<ConfigNotifier>().reload();
}

DbStatus elimina(ProviderScope& scope, qint64 id)
{
    return scope.get<DatabaseHelper>().deleteColorPreset(id);
}

ColorPreset predefinito()
{
    return ColorPreset::fromCurrentColors(QString(), {});
}

bool coloriModificati(const ConfigMap& vars, const QList<ColorPreset>& presets)
{
    if (predefinito().matchesColors(vars))
        return false;
    for (const ColorPreset& p : presets) {
        if (p.matchesColors(vars))
            return false;
    }
    return true;
}

} // namespace ColorPresets
