/*
 * Holds the platform's settings as one in-memory map and publishes it whenever it changes. Single
 * edits and colour batches are written to the database first and merged into the map only if the
 * write succeeds, so a failed write leaves the published values alone. A platform reset runs
 * build() again, while reload() rereads the rows on request. The ConfigHelpers readers work on any
 * such map and turn its text into typed values.
 */
#include "providers/config_provider.h"

#include "core/database/database_helper.h"
#include "core/database/schema.h"
#include "core/theme/color_manager.h"
#include "providers/provider_scope.h"

#include <QRegularExpression>

namespace {
const ProviderScope::Serve<SettingsSource, ConfigNotifier> serveSettings;
} // namespace

ConfigNotifier::ConfigNotifier(ProviderScope& scope)
    : m_scope(scope)
{
    m_scope.onPlatformReset(this, [this] { build(); });
    build();
}

void ConfigNotifier::publish(ConfigState state)
{
    // Stored before the signal, so slots that read state() or vars() see the new values.
    m_state = std::move(state);
    emit changed();
}

void ConfigNotifier::publishWith(const ConfigMap& values)
{
    ConfigMap map = vars();
    for (auto it = values.begin(); it != values.end(); ++it)
        map.insert(it.key(), it.value());
    publish({map, false});
}

void ConfigNotifier::build()
{
    auto& db = m_scope.get<DatabaseHelper>();
    if (!db.hasPlatformDatabase()) {
        publish({ConfigMap(), false});
        return;
    }
    auto vars = db.getAllVars();
    if (!vars) {
        publish({std::nullopt, false});
        return;
    }
    ConfigMap map = *vars;
    // A downloaded test match lasts only as long as the holder that saw it.
    const QString json = QStringLiteral("GaraTestJson");
    const QString numero = QStringLiteral("GaraTestNumero");
    // Both keys leave the map when either is present, and the results of the writes are ignored,
    // so the published map lacks them even if blanking the rows fails. reload() does not do this
    // and keeps a match stored since.
    if (map.contains(json) || map.contains(numero)) {
        map.remove(json);
        map.remove(numero);
        (void)db.setVar(json, QString());
        (void)db.setVar(numero, QString());
    }
    publish({map, false});
}

DbStatus ConfigNotifier::reload()
{
    // Copying the state keeps the old map readable during the reload; a failure then only lowers
    // the loading flag and returns the error.
    ConfigState loading = m_state;
    loading.isLoading = true;
    publish(loading);
    auto vars = m_scope.get<DatabaseHelper>().getAllVars();
    if (!vars) {
        ConfigState back = m_state;
        back.isLoading = false;
        publish(back);
        return vars.error();
    }
    publish({*vars, false});
    return {};
}

void ConfigNotifier::updateVar(const QString& key, const QString& value)
{
    if (!m_scope.get<DatabaseHelper>().setVar(key, value))
        return;
    publishWith({{key, value}});
}

void ConfigNotifier::invertiColoriSquadre()
{
    // Both reads of a pair use this untouched copy, so the second does not see the first one's
    // result. With a red and b absent, a gets b's default and b gets red.
    const ConfigMap current = vars();
    ConfigMap swapped;
    for (const char* part : {"squadra-", "testo-squadra-", "libero-", "testo-libero-"}) {
        const QString a = QStringLiteral("--colore-") + QLatin1String(part) + QLatin1Char('a');
        const QString b = QStringLiteral("--colore-") + QLatin1String(part) + QLatin1Char('b');
        swapped.insert(a, current.contains(b) ? current.value(b) : Schema::defaultColor(b));
        swapped.insert(b, current.contains(a) ? current.value(a) : Schema::defaultColor(a));
    }
    if (!m_scope.get<DatabaseHelper>().setVarBatch(swapped))
        return;
    publishWith(swapped);
}

void ConfigNotifier::resetColoriPredefiniti()
{
    // The same defaults are gathered twice: as pairs for the batch write and as a map for
    // publishWith().
    QList<std::pair<QString, QString>> defaults;
    ConfigMap values;
    for (const QString& key : Schema::colorKeys()) {
        defaults.append({key, Schema::defaultColor(key)});
        values.insert(key, Schema::defaultColor(key));
    }
    if (!m_scope.get<DatabaseHelper>().setVarBatch(defaults))
        return;
    publishWith(values);
}

namespace ConfigHelpers {

QString getString(const ConfigMap& vars, const QString& key, const QString& fallback)
{
    const auto it = vars.find(key);
    return it == vars.end() ? fallback : it.value();
}

int getInt(const ConfigMap& vars, const QString& key, int fallback)
{
    // The pattern is stricter than toInt(), which tolerates surrounding spaces: "+5" gives 5, but
    // " 5" gives the fallback. "99999999999" passes the pattern, overflows int and ends at the
    // fallback through ok.
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    const auto it = vars.find(key);
    if (it == vars.end() || !re.match(it.value()).hasMatch())
        return fallback;
    bool ok = false;
    const int n = it.value().toInt(&ok, 10);
    return ok ? n : fallback;
}

bool getBool(const ConfigMap& vars, const QString& key)
{
    return vars.value(key) == QLatin1String("1");
}

QColor getColor(const ConfigMap& vars, const QString& key, std::optional<QColor> fallback)
{
    // An absent key also reads as empty text, so both cases take the fallback. Other text goes to
    // hexToColor(), and the fallback plays no part even if it is malformed.
    const QString text = vars.value(key);
    if (text.isEmpty())
        return fallback.value_or(QColor::fromRgba(0xFF9E9E9E));
    return ColorManager::hexToColor(text);
}

bool sessoConBordo(const ConfigMap& vars)
{
    return vars.value(QStringLiteral("IndicazioneSessoMisto")) == QLatin1String("bordo");
}

} // namespace ConfigHelpers
