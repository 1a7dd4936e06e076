/*
 * Moves the ten colours of a preset between the database row, the settings map and the model. One
 * table, kColumns, ties each colour's column, settings key and field together, and the loops below
 * run over it, so loading, saving, exporting and comparing cover the same ten colours. The usual
 * path is fromCurrentColors to capture the settings, toMap to store them, fromMap to load them
 * again and toColorMap to put them back.
 */
#include "models/color_preset.h"

#include "core/database/schema.h"
#include "core/theme/color_manager.h"
#include "models/row_reader.h"

#include <array>

namespace {

// Column suffix, settings key and field, in the order of the table.
struct Slot {
    const char* column;
    const char* key;
    // Pointer to member: p.*(s.field) reaches the same colour in whichever preset p is, for
    // reading or writing.
    QString ColorPreset::*field;
};
// A new colour needs a row here and a larger array size. With the size raised but no row added,
// the last entry would hold null pointers, which the loops would use.
const std::array<Slot, 10> kColumns{{
    {"ColorPresetCampoEsterno", "--colore-campo-esterno", &ColorPreset::campoEsterno},
    {"ColorPresetCampo", "--colore-campo", &ColorPreset::campo},
    {"ColorPresetSquadraA", "--colore-squadra-a", &ColorPreset::squadraA},
    {"ColorPresetTestoSquadraA", "--colore-testo-squadra-a", &ColorPreset::testoSquadraA},
    {"ColorPresetSquadraB", "--colore-squadra-b", &ColorPreset::squadraB},
    {"ColorPresetTestoSquadraB", "--colore-testo-squadra-b", &ColorPreset::testoSquadraB},
    {"ColorPresetLiberoA", "--colore-libero-a", &ColorPreset::liberoA},
    {"ColorPresetLiberoB", "--colore-libero-b", &ColorPreset::liberoB},
    {"ColorPresetTestoLiberoA", "--colore-testo-libero-a", &ColorPreset::testoLiberoA},
    {"ColorPresetTestoLiberoB", "--colore-testo-libero-b", &ColorPreset::testoLiberoB},
}};

} // namespace

DbResult<ColorPreset> ColorPreset::fromMap(const QVariantMap& row)
{
    RowReader r(row);
    ColorPreset p;
    p.id = r.optInt(QStringLiteral("ColorPresetId"));
    p.nome = r.reqText(QStringLiteral("ColorPresetNome"));
    // Each colour is read as required text, unlike the id, which may be missing.
    for (const Slot& s : kColumns)
        p.*(s.field) = r.reqText(QLatin1String(s.column));
    return r.result(std::move(p));
}

QVariantMap ColorPreset::toMap() const
{
    QVariantMap m;
    if (id)
        m.insert(QStringLiteral("ColorPresetId"), *id);
    m.insert(QStringLiteral("ColorPresetNome"), nome);
    for (const Slot& s : kColumns)
        m.insert(QLatin1String(s.column), this->*(s.field));
    return m;
}

QList<QColor> ColorPreset::swatchColors() const
{
    // Listed by hand because the sample has its own order and leaves out the four text colours, so
    // it doesn't follow changes to kColumns.
    return {ColorManager::hexToColor(squadraA), ColorManager::hexToColor(liberoA),
            ColorManager::hexToColor(squadraB), ColorManager::hexToColor(liberoB),
            ColorManager::hexToColor(campo),    ColorManager::hexToColor(campoEsterno)};
}

QMap<QString, QString> ColorPreset::toColorMap() const
{
    QMap<QString, QString> m;
    for (const Slot& s : kColumns)
        m.insert(QLatin1String(s.key), this->*(s.field));
    return m;
}

bool ColorPreset::matchesColors(const QMap<QString, QString>& settings) const
{
    for (const Slot& s : kColumns) {
        // Both sides are normalised, so two spellings that normalizeHex makes equal count as a
        // match. The id and the name play no part, and the first difference ends the search.
        if (ColorManager::normalizeHex(this->*(s.field))
            != ColorManager::normalizeHex(settings.value(QLatin1String(s.key))))
            return false;
    }
    return true;
}

ColorPreset ColorPreset::fromCurrentColors(const QString& nome, const QMap<QString, QString>& settings)
{
    ColorPreset p;
    p.nome = nome;
    for (const Slot& s : kColumns) {
        const QString key = QLatin1String(s.key);
        // The default fills in only for an absent key; a key that is present keeps its value as it
        // is, even when empty. The id stays none, as the preset isn't stored yet.
        p.*(s.field) = settings.contains(key) ? settings.value(key) : Schema::defaultColor(key);
    }
    return p;
}
