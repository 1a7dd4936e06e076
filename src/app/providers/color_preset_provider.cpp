/*
 * Keeps the saved colour presets of the platform database and the list published from them. The
 * free functions read and write through DatabaseHelper and hand failures back; the notifier calls
 * them and publishes a fresh state after a successful save or deletion. Applying a preset goes
 * through the settings instead, so its effect reaches watchers from ConfigNotifier.
 */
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
        // One unreadable row fails the whole list, so callers get every preset or an error, not a
        // shortened list.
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
    // The batch write changes only the database; without this reload the published settings would
    // keep the old colours.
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
    // The default set counts as unmodified even when no preset has been saved.
    if (predefinito().matchesColors(vars))
        return false;
    for (const ColorPreset& p : presets) {
        if (p.matchesColors(vars))
            return false;
    }
    return true;
}

} // namespace ColorPresets

ColorPresetNotifier::ColorPresetNotifier(ProviderScope& scope)
    : m_scope(scope)
{
    m_scope.onPlatformReset(this, [this] { build(); });
    build();
}

void ColorPresetNotifier::publish(ColorPresetState state)
{
    m_state = std::move(state);
    emit changed();
}

void ColorPresetNotifier::build()
{
    if (!m_scope.get<DatabaseHelper>().hasPlatformDatabase()) {
        publish({});
        return;
    }
    auto list = ColorPresets::elenco(m_scope);
    if (!list) {
        // The list stays empty here, so presets from a previous platform do not outlive a failed
        // load.
        ColorPresetState s;
        s.error = list.error().message;
        publish(s);
        return;
    }
    ColorPresetState s;
    s.presets = *list;
    publish(s);
}

void ColorPresetNotifier::salvaColoriAttuali(const QString& nome)
{
    if (!ColorPresets::salvaCorrenti(m_scope, nome))
        return;
    // Reading the table again picks up the identifier the database gave the new row.
    auto list = ColorPresets::elenco(m_scope);
    if (!list)
        return;
    ColorPresetState s;
    s.presets = *list;
    publish(s);
}

void ColorPresetNotifier::applicaPreset(const ColorPreset& preset)
{
    (void)ColorPresets::applica(m_scope, preset);
}

void ColorPresetNotifier::elimina(qint64 id)
{
    if (!ColorPresets::elimina(m_scope, id))
        return;
    auto list = ColorPresets::elenco(m_scope);
    if (!list)
        return;
    ColorPresetState s;
    s.presets = *list;
    publish(s);
}
