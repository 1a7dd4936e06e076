// Settings, notes and colour presets: the table operations, the settings store and its readers.

#include "core/database/database_helper.h"
#include "fake_platform.h"
#include "models/color_preset.h"
#include "providers/color_preset_provider.h"
#include "providers/config_provider.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

namespace {

// Reads tblVar directly, because the map from getAllVars hides duplicate names and turns NULL into
// empty text. Ordering by VarId lets tests rely on the first and last row, and NULL is shown as
// "<null>" to keep it apart from an empty value. A platform database must be open.
QList<std::pair<QString, QString>> rowsOf(DatabaseHelper& helper)
{
    QSqlQuery q(*helper.database());
    q.exec(QStringLiteral("SELECT VarNome, VarValore FROM tblVar ORDER BY VarId"));
    QList<std::pair<QString, QString>> out;
    while (q.next())
        out.append({q.value(0).toString(), q.isNull(1) ? QStringLiteral("<null>") : q.value(1).toString()});
    return out;
}

// A name can have several rows in tblVar, so the result may be above 1; it is 0 when the name has
// no row.
int countRows(DatabaseHelper& helper, const QString& name)
{
    int n = 0;
    for (const auto& r : rowsOf(helper))
        n += r.first == name ? 1 : 0;
    return n;
}

// The empty settings map makes the colours take their defaults, so presets built here differ only
// in name and squadraA.
ColorPreset preset(const QString& nome, const QString& squadraA)
{
    ColorPreset p = ColorPreset::fromCurrentColors(nome, {});
    p.squadraA = squadraA;
    return p;
}

} // namespace

// The tests climb from the table operations of DatabaseHelper to ConfigNotifier, which keeps the
// settings in memory, and to the readers and presets built on them. Tests that touch the database
// or the store build their own scope, so no rows carry over between them. Order matters inside a
// test: the notifier loads the settings when it is first obtained, so rows it should see at once
// are written before that.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void varsOfNewDatabase();
    void setVarUpdatesOrInserts();
    void setVarBatchIsAllOrNothing();
    void notes();
    void colourPresetRows();
    void storeWithoutPlatformIsEmpty();
    void storeClearsDownloadedTestMatch();
    void storeUpdatesAndRebuildsOnPlatformReset();
    void invertAndResetColours();
    void readers();
    void presetsMatchNormalisedColours();
    void presetOperations();
};

void TestSettings::varsOfNewDatabase()
{
    TestScope ts;
    auto& helper = ts->get<DatabaseHelper>();
    QVERIFY(helper.initPlatformDatabase(QStringLiteral("P")).ok());
    const auto vars = helper.getAllVars();
    QVERIFY(vars.ok());
    // A new database is seeded with 18 settings. Later tests count from this number, so adding a
    // default setting changes their expected sizes too.
    QCOMPARE(vars->size(), 18);
    QCOMPARE(vars->value(QStringLiteral("LetteraCapitano")), QStringLiteral("C"));
    for (const char* absent : {"PunteggioSottoIlCampo", "IndicazioneSessoMisto", "GaraTestJson", "GaraTestNumero",
                               "TabellonePosizioneSquadre"})
        QVERIFY(!vars->contains(QLatin1String(absent)));

    // A missing value reads as the empty text; of two rows with one name the later wins.
    QSqlQuery q(*helper.database());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO tblVar (VarNome, VarValore) VALUES ('Vuota', NULL), ('Doppia', 'prima'), "
                                  "('Doppia', 'seconda')")));
    // The fallback "x" separates the two cases: a key missing from the map would return "x", while
    // a NULL value returns empty text.
    QCOMPARE(helper.getAllVars()->value(QStringLiteral("Vuota"), QStringLiteral("x")), QString());
    QCOMPARE(helper.getAllVars()->value(QStringLiteral("Doppia")), QStringLiteral("seconda"));
    // Every row of a name takes a new value.
    QVERIFY(helper.setVar(QStringLiteral("Doppia"), QStringLiteral("terza")).ok());
    QCOMPARE(countRows(helper, QStringLiteral("Doppia")), 2);
    // getAllVars would show only the later of the two rows, so the rows themselves are checked.
    for (const auto& r : rowsOf(helper)) {
        if (r.first == QLatin1String("Doppia"))
            QCOMPARE(r.second, QStringLiteral("terza"));
    }
}

void TestSettings::setVarUpdatesOrInserts()
{
    TestScope ts;
    auto& helper = ts->get<DatabaseHelper>();
    QVERIFY(helper.initPlatformDatabase(QStringLiteral("P")).ok());
    QVERIFY(helper.setVar(QStringLiteral("PunteggioSottoIlCampo"), QStringLiteral("1")).ok());
    QVERIFY(helper.setVar(QStringLiteral("PunteggioSottoIlCampo"), QStringLiteral("0")).ok());
    // The first setVar found no row and inserted one, the second updated it: 18 seeded rows plus
    // one make 19.
    QCOMPARE(countRows(helper, QStringLiteral("PunteggioSottoIlCampo")), 1);
    QCOMPARE(rowsOf(helper).size(), 19);
    QCOMPARE(rowsOf(helper).last().second, QStringLiteral("0"));
    // An existing setting keeps its place.
    QVERIFY(helper.setVar(QStringLiteral("SecondiIntervalloSet"), QStringLiteral("200")).ok());
    // The row must be updated in place. Deleting and inserting it again would give it a new VarId
    // and move it from first to last.
    QCOMPARE(rowsOf(helper).first(), std::make_pair(QStringLiteral("SecondiIntervalloSet"), QStringLiteral("200")));
    // A value with a quote is bound, not spliced.
    QVERIFY(helper.setVar(QStringLiteral("x'; DROP TABLE tblVar; --"), QStringLiteral("'")).ok());
    QCOMPARE(helper.getAllVars()->value(QStringLiteral("x'; DROP TABLE tblVar; --")), QStringLiteral("'"));
}

void TestSettings::setVarBatchIsAllOrNothing()
{
    TestScope ts;
    auto& helper = ts->get<DatabaseHelper>();
    QVERIFY(helper.initPlatformDatabase(QStringLiteral("P")).ok());
    // An empty batch is a success that writes nothing.
    QVERIFY(helper.setVarBatch(QList<std::pair<QString, QString>>{}).ok());
    QCOMPARE(rowsOf(helper).size(), 18);

    QVERIFY(helper.setVarBatch(QList<std::pair<QString, QString>>{{"--colore-campo", "#000"}, {"Nuova", "1"}}).ok());
    QCOMPARE(helper.getAllVars()->value(QStringLiteral("--colore-campo")), QStringLiteral("#000"));
    QCOMPARE(helper.getAllVars()->value(QStringLiteral("Nuova")), QStringLiteral("1"));

    // A failing entry (a NULL name breaks the NOT NULL of VarNome) undoes the whole batch.
    QVERIFY(!helper.setVarBatch(QList<std::pair<QString, QString>>{{"--colore-campo", "#111"}, {QString(), "x"}}).ok());
    QCOMPARE(helper.getAllVars()->value(QStringLiteral("--colore-campo")), QStringLiteral("#000"));
}

void TestSettings::notes()
{
    auto platform = std::make_shared<FakePlatform>();
    // A fixed clock makes the time stamp of the notes predictable down to the millisecond.
    auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2025, 3, 6), QTime(18, 30, 5, 120)));
    ProviderScope scope(platform, clock);
    auto& helper = scope.get<DatabaseHelper>();
    QVERIFY(helper.initPlatformDatabase(QStringLiteral("P")).ok());
    QCOMPARE(*helper.countNoteGara(5), 0);
    const auto id = helper.insertNotaGara(5, 77, 2, QStringLiteral("10-8"), QStringLiteral("SOST"), true,
                                          QStringLiteral("A"), QStringLiteral("x=1"));
    QVERIFY2(id.ok(), qPrintable(id.errorMessage()));
    // This note leaves out set, score and team, to check below that missing values are not stored
    // as zero.
    QVERIFY(helper.insertNotaGara(5, 77, std::nullopt, std::nullopt, QStringLiteral("ATL"), false, std::nullopt,
                                  QString())
                .ok());
    // A note of another match: three rows exist now, but the count for match 5 must stay at 2.
    QVERIFY(helper.insertNotaGara(6, 77, std::nullopt, std::nullopt, QStringLiteral("ATL"), false, std::nullopt, QString()).ok());
    QCOMPARE(*helper.countNoteGara(5), 2);

    QSqlQuery q(*helper.database());
    QVERIFY(q.exec(QStringLiteral("SELECT * FROM tblNoteGara ORDER BY NoteGaraId")) && q.next());
    const QVariantMap row = helper.rowMap(q);
    // The stamp is ISO text with a three-digit millisecond part and no zone suffix.
    QCOMPARE(row.value("NoteGaraDataOra").toString(), QStringLiteral("2025-03-06T18:30:05.120"));
    QCOMPARE(row.value("NoteGaraCasa").toInt(), 1);
    QCOMPARE(row.value("NoteGaraRifUtente").toInt(), 77);
    QVERIFY(q.next());
    const QVariantMap second = helper.rowMap(q);
    // An invalid variant means no value at all; a set number of 0 would be valid and fail here.
    QVERIFY(!second.value("NoteGaraSetNumero").isValid());
    QCOMPARE(second.value("NoteGaraCasa").toInt(), 0);
}

void TestSettings::colourPresetRows()
{
    TestScope ts;
    auto& helper = ts->get<DatabaseHelper>();
    QVERIFY(helper.initPlatformDatabase(QStringLiteral("P")).ok());
    const qint64 a = *helper.insertColorPreset(preset("Uno", "#111111").toMap());
    const qint64 b = *helper.insertColorPreset(preset("Due", "#222222").toMap());
    const qint64 c = *helper.insertColorPreset(preset("Tre", "#333333").toMap());
    // Deleting the middle preset leaves a gap, so the list must come back as a, c, d, in order of
    // insertion.
    QVERIFY(helper.deleteColorPreset(b).ok());
    const qint64 d = *helper.insertColorPreset(preset("Quattro", "#444444").toMap());
    const auto rows = helper.getAllColorPresets();
    QVERIFY(rows.ok());
    QList<qint64> ids;
    for (const QVariantMap& r : *rows)
        ids << r.value("ColorPresetId").toLongLong();
    QCOMPARE(ids, (QList<qint64>{a, c, d}));
    // Reading the row back through fromMap checks that toMap and the table agree on the column
    // names.
    const auto back = ColorPreset::fromMap(rows->first());
    QVERIFY(back.ok());
    QCOMPARE(back->nome, QStringLiteral("Uno"));
    QCOMPARE(back->squadraA, QStringLiteral("#111111"));

    // A row without a NOT NULL column fails; a key that is no column is refused.
    QVariantMap missing = preset("X", "#000").toMap();
    missing.remove("ColorPresetCampo");
    QVERIFY(!helper.insertColorPreset(missing).ok());
    QVariantMap foreign = preset("X", "#000").toMap();
    // Column names cannot be bound as parameters, so keys have to be checked before they enter the
    // statement. Spliced in as it stands, this key would close the column list and add a second
    // statement.
    foreign.insert(QStringLiteral("ColorPresetNome) VALUES ('a'); DROP TABLE tblVar; --"), 1);
    QVERIFY(!helper.insertColorPreset(foreign).ok());
    // Neither refused insert may leave a row behind: a, c and d are still the only ones.
    QCOMPARE(helper.getAllColorPresets()->size(), 3);
}

void TestSettings::storeWithoutPlatformIsEmpty()
{
    TestScope ts;
    auto& config = ts->get<ConfigNotifier>();
    // Without a database the state holds an empty map instead of no value, so readers can use it
    // straight away.
    QVERIFY(config.state().value.has_value());
    QVERIFY(config.vars().isEmpty());
    // Operations without a database change nothing and report nothing.
    QSignalSpy spy(&config, &ConfigNotifier::changed);
    config.updateVar(QStringLiteral("a"), QStringLiteral("b"));
    config.invertiColoriSquadre();
    config.resetColoriPredefiniti();
    QCOMPARE(spy.count(), 0);
    QVERIFY(config.vars().isEmpty());
    // Unlike the silent operations above, reload returns an error when no database is open.
    QVERIFY(config.reload().isStateError());
    // On an empty map a reader returns the fallback given by its caller.
    QCOMPARE(ConfigHelpers::getInt(config.vars(), QStringLiteral("SecondiPausaTraPunti"), 3), 3);
}

void TestSettings::storeClearsDownloadedTestMatch()
{
    TestScope ts;
    auto& helper = ts->get<DatabaseHelper>();
    QVERIFY(helper.initPlatformDatabase(QStringLiteral("P")).ok());
    // Written before the notifier is obtained, because the clearing happens when it loads the
    // settings.
    QVERIFY(helper.setVar(QStringLiteral("GaraTestJson"), QStringLiteral("{\"GaraId\":0}")).ok());
    auto& config = ts->get<ConfigNotifier>();
    QVERIFY(!config.vars().contains(QStringLiteral("GaraTestJson")));
    QVERIFY(!config.vars().contains(QStringLiteral("GaraTestNumero")));
    const auto stored = *helper.getAllVars();
    // The stored match is blanked, not deleted: a missing row would return the fallback "x" here.
    QCOMPARE(stored.value(QStringLiteral("GaraTestJson"), QStringLiteral("x")), QString());
    QCOMPARE(stored.value(QStringLiteral("GaraTestNumero"), QStringLiteral("x")), QString());
    // A new database has no row with this name, so the clearing must have inserted one, and only
    // one.
    QCOMPARE(countRows(helper, QStringLiteral("GaraTestNumero")), 1);
}

void TestSettings::storeUpdatesAndRebuildsOnPlatformReset()
{
    TestScope ts;
    auto& helper = ts->get<DatabaseHelper>();
    // Obtained before any database is open, so it starts empty and has to catch up on the reset
    // below.
    auto& config = ts->get<ConfigNotifier>();
    QVERIFY(config.vars().isEmpty());
    QVERIFY(helper.initPlatformDatabase(QStringLiteral("P")).ok());
    QSignalSpy spy(&config, &ConfigNotifier::changed);
    ts->resetPlatformBound();
    // The reset rebuilds the state inside the same notifier: the reference and the spy stay
    // usable, and listeners are told once.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(config.vars().size(), 18);

    // One update must do three things: signal once, change the map in memory and write the row.
    config.updateVar(QStringLiteral("PunteggioSottoIlCampo"), QStringLiteral("1"));
    QCOMPARE(spy.count(), 2);
    QVERIFY(ConfigHelpers::getBool(config.vars(), QStringLiteral("PunteggioSottoIlCampo")));
    QCOMPARE(helper.getAllVars()->value(QStringLiteral("PunteggioSottoIlCampo")), QStringLiteral("1"));

    // Another platform: its own settings.
    QVERIFY(helper.initPlatformDatabase(QStringLiteral("Q")).ok());
    ts->resetPlatformBound();
    QVERIFY(!config.vars().contains(QStringLiteral("PunteggioSottoIlCampo")));

    // A preset applied outside the store is picked up by reload.
    QVERIFY(helper.setVar(QStringLiteral("--colore-campo"), QStringLiteral("#123")).ok());
    QVERIFY(config.reload().ok());
    QCOMPARE(config.vars().value(QStringLiteral("--colore-campo")), QStringLiteral("#123"));
    QVERIFY(!config.state().isLoading);
}

void TestSettings::invertAndResetColours()
{
    TestScope ts;
    auto& helper = ts->get<DatabaseHelper>();
    QVERIFY(helper.initPlatformDatabase(QStringLiteral("P")).ok());
    QVERIFY(helper.setVar(QStringLiteral("--colore-squadra-a"), QStringLiteral("#111")).ok());
    // Both changes to the table come before the notifier is obtained, so it loads them as its
    // starting state.
    QSqlQuery(*helper.database()).exec(QStringLiteral("DELETE FROM tblVar WHERE VarNome = '--colore-libero-b'"));
    auto& config = ts->get<ConfigNotifier>();
    const ConfigMap before = config.vars();

    config.invertiColoriSquadre();
    ConfigMap v = config.vars();
    // The two values change places: A had "#111" and B had "#eee", so B now holds "#111" and A
    // "#eee".
    QCOMPARE(v.value("--colore-squadra-b"), QStringLiteral("#111"));
    QCOMPARE(v.value("--colore-squadra-a"), QStringLiteral("#eee"));
    // Team B's libero had no row: team A takes the default of team B's key.
    QCOMPARE(v.value("--colore-libero-a"), QStringLiteral("#9BC1FF"));
    QCOMPARE(v.value("--colore-campo"), before.value("--colore-campo"));
    // Memory and table must agree after the swap, including the key that had no row.
    QCOMPARE(*helper.getAllVars(), v);

    // A second swap brings the colours back. Team B's libero is left out of the loop because it
    // had no value at the start to compare with.
    config.invertiColoriSquadre();
    v = config.vars();
    for (const char* key : {"--colore-squadra-a", "--colore-squadra-b", "--colore-testo-squadra-a", "--colore-libero-a"})
        QCOMPARE(v.value(QLatin1String(key)), before.value(QLatin1String(key)));

    config.resetColoriPredefiniti();
    QCOMPARE(config.vars().value("--colore-squadra-a"), QStringLiteral("#bcfdf7"));
    QCOMPARE(helper.getAllVars()->value("--colore-squadra-a"), QStringLiteral("#bcfdf7"));
    // After the reset the settings as a whole must match the default preset, not just the one
    // colour checked above.
    QVERIFY(ColorPresets::predefinito().matchesColors(config.vars()));
}

void TestSettings::readers()
{
    const ConfigMap vars{{"Vuoto", ""}, {"Parola", "tre"}, {"Zero", "05"}, {"Meno", "-4"}, {"Vero", "1"},
                         {"True", "true"}, {"Colore", "#f00"}, {"Malformato", "#zz"}, {"IndicazioneSessoMisto", "bordo"},
                         {"Spazi", " 5"}, {"Enorme", "99999999999"}};
    // A key present with empty text counts as set for getString, so the fallback is not used;
    // getInt below falls back on the same entry.
    QCOMPARE(ConfigHelpers::getString(vars, "Vuoto", "C"), QString());
    QCOMPARE(ConfigHelpers::getString(vars, "Assente", "C"), QStringLiteral("C"));
    QCOMPARE(ConfigHelpers::getInt(vars, "Vuoto", 3), 3);
    QCOMPARE(ConfigHelpers::getInt(vars, "Parola", 3), 3);
    QCOMPARE(ConfigHelpers::getInt(vars, "Zero", 3), 5);
    QCOMPARE(ConfigHelpers::getInt(vars, "Meno", 3), -4);
    // A leading space makes the number invalid instead of being trimmed, while a leading zero or a
    // minus sign is accepted.
    QCOMPARE(ConfigHelpers::getInt(vars, "Spazi", 3), 3);
    // 99999999999 is above 2147483647, the largest 32-bit int, so the fallback is returned instead
    // of a wrapped number.
    QCOMPARE(ConfigHelpers::getInt(vars, "Enorme", 3), 3);
    QVERIFY(ConfigHelpers::getBool(vars, "Vero"));
    // The stored form of true is "1"; the word "true" reads as false.
    QVERIFY(!ConfigHelpers::getBool(vars, "True"));
    QVERIFY(!ConfigHelpers::getBool(vars, "Assente"));
    // The short form doubles each digit, so "#f00" is ff0000, and with full opacity rgba gives
    // 0xFFFF0000.
    QCOMPARE(ConfigHelpers::getColor(vars, "Colore").rgba(), QRgb(0xFFFF0000));
    QCOMPARE(ConfigHelpers::getColor(vars, "Assente").rgba(), QRgb(0xFF9E9E9E));
    QCOMPARE(ConfigHelpers::getColor(vars, "Vuoto", QColor(Qt::black)).rgba(), QRgb(0xFF000000));
    // A malformed colour does not read like an absent one: it gives 1565C0, where the absent key
    // gave 9E9E9E.
    QCOMPARE(ConfigHelpers::getColor(vars, "Malformato").rgba(), QRgb(0xFF1565C0));
    QVERIFY(ConfigHelpers::sessoConBordo(vars));
    QVERIFY(!ConfigHelpers::sessoConBordo({}));
}

void TestSettings::presetsMatchNormalisedColours()
{
    ConfigMap settings = ColorPresets::predefinito().toColorMap();
    // Starts as an exact copy of the settings, so the two edits below change how a colour is
    // written but not the colour.
    ColorPreset p = ColorPreset::fromCurrentColors("Mio", settings);
    p.liberoA = QStringLiteral("#9bc1ff");       // case of the digits
    p.testoSquadraA = QStringLiteral("#666666"); // six-digit form of "#666"
    QVERIFY(p.matchesColors(settings));
    // A key missing from the settings counts as a difference, although fromCurrentColors fills the
    // same gap with a default.
    settings.remove("--colore-campo");
    QVERIFY(!p.matchesColors(settings));
    QCOMPARE(ColorPreset::fromCurrentColors("X", settings).campo, QStringLiteral("#e19b4e"));

    const QList<QColor> swatch = preset("S", "#010203").swatchColors();
    QCOMPARE(swatch.size(), 6);
    // The swatch begins with squadraA, the one colour set here; the last entry checked comes from
    // the defaults.
    QCOMPARE(swatch.at(0).rgba(), QRgb(0xFF010203));
    QCOMPARE(swatch.at(5).rgba(), QRgb(0xFF61995E));

    // A preset not yet stored carries no id in its map, so an insert leaves the choice of id to
    // the database.
    QVERIFY(!p.toMap().contains("ColorPresetId"));
    p.id = 4;
    QCOMPARE(p.toMap().value("ColorPresetId").toLongLong(), 4);
    QCOMPARE(ColorPreset::fromMap(p.toMap()).value(), p);
    // A map with only the name is refused instead of being completed with default colours.
    QVERIFY(!ColorPreset::fromMap({{"ColorPresetNome", "x"}}).ok());
}

void TestSettings::presetOperations()
{
    TestScope ts;
    auto& helper = ts->get<DatabaseHelper>();
    QVERIFY(helper.initPlatformDatabase(QStringLiteral("P")).ok());
    auto& config = ts->get<ConfigNotifier>();
    // The default colours do not count as modified even when no preset has been saved.
    QVERIFY(!ColorPresets::coloriModificati(config.vars(), {}));

    config.updateVar(QStringLiteral("--colore-campo"), QStringLiteral("#000000"));
    QVERIFY(ColorPresets::coloriModificati(config.vars(), {}));
    const auto id = ColorPresets::salvaCorrenti(*ts, QStringLiteral("Notte"));
    QVERIFY(id.ok());
    const auto list = ColorPresets::elenco(*ts);
    QCOMPARE(list->size(), 1);
    // The colours are the same as before saving; they stop counting as modified because a saved
    // preset now matches them.
    QVERIFY(!ColorPresets::coloriModificati(config.vars(), *list));

    // The reset moves the field colour away from "#000000", so the check after applica cannot pass
    // on the old value.
    config.resetColoriPredefiniti();
    QVERIFY(ColorPresets::applica(*ts, list->first()).ok());
    // There is no reload here: applica itself must bring the notifier up to date.
    QCOMPARE(config.vars().value("--colore-campo"), QStringLiteral("#000000"));
    QVERIFY(ColorPresets::elimina(*ts, *id).ok());
    QVERIFY(ColorPresets::elenco(*ts)->isEmpty());
}

// QColor values work without a GUI application, so the guiless main is enough for the colour tests
// too.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
