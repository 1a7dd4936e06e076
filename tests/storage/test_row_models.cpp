// Row models: type rules of fromMap, tolerant readings, derived values, set rules and results.

#include "models/account.h"
#include "models/atleta.h"
#include "models/formazione.h"
#include "models/gara.h"
#include "models/nota_gara.h"
#include "models/osservazione.h"
#include "models/persona.h"
#include "models/piattaforma.h"
#include "models/regola_atleti.h"
#include "models/regole_set.h"
#include "models/row_reader.h"
#include "models/scout.h"
#include "models/set_gara.h"
#include "models/sincro.h"
#include "models/ufficiale_gara.h"
#include "models/validazione_giocatori.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>

namespace {

// Takes the map by value, so the base rows stay untouched and calls can be nested. An invalid
// QVariant removes the key instead of storing it, which lets one helper make both the "wrong type"
// and the "column absent" rows. A valid but empty text is inserted, so "" and a missing column
// stay two different cases.
QVariantMap with(QVariantMap m, const QString& key, const QVariant& v)
{
    if (v.isValid())
        m.insert(key, v);
    else
        m.remove(key);
    return m;
}

// A default-constructed QVariant is invalid, so passing it to with() takes the column out of the
// row.
const QVariant kMissing;

// The smallest row Gara::fromMap accepts: the id alone. Tests add one column at a time to it, so a
// failure points to that column.
QVariantMap garaRow()
{
    return {{QStringLiteral("GaraId"), qint64(1001)}};
}

// Integers are written as qint64 because fromMap judges by the stored type, and that is the type
// QtSql's SQLite driver gives for an INTEGER column. SetGoldenSet is left out, so the plain "set"
// case also shows that this flag may be absent.
QVariantMap setRow()
{
    return {{"SetId", qint64(1)},          {"SetRifGara", qint64(5)},       {"SetNumero", qint64(2)},
            {"SetSquadraSxAB", "A"},        {"SetPossessoPallaAB", "B"},      {"SetDecisivo", qint64(0)},
            {"SetTerminato", qint64(0)},    {"SetStato", qint64(1)}};
}

// scoutRoundTripAndRole compares toMap() with this whole map, so it must hold exactly the columns
// Scout writes, with the same types. A key added here that toMap() does not write, or one left
// out, breaks that test.
QVariantMap scoutRow()
{
    return {{"ScoutId", qint64(40)},
            {"ScoutRifGara", qint64(5)},
            {"ScoutSquadraSxAB", "A"},
            {"ScoutNumeroSet", qint64(1)},
            {"ScoutDataOra", "2025-03-06T18:30:00.000"},
            {"ScoutSquadra", "C"},
            {"ScoutPuntiCasa", qint64(3)},
            {"ScoutPuntiOspite", qint64(2)},
            {"ScoutFormazioneCasaOffset", qint64(1)},
            {"ScoutFormazioneOspiteOffset", qint64(0)},
            {"ScoutPossessoPallaAB", "A"},
            {"ScoutAzioneTipo", "PU"},
            {"ScoutAzioneVars", "Ruolo=A&x=1"},
            {"ScoutRicorsivo", qint64(1)}};
}

// AtletaEscluso is left out and the row is still expected to read, so that column is optional.
// Another case adds it as text and expects a refusal: optional in presence, strict in type.
QVariantMap atletaRow()
{
    return {{"AtletaId", qint64(1)},     {"AtletaMatricola", "M1"},     {"AtletaRifGara", qint64(5)},
            {"AtletaCasa", qint64(1)},   {"AtletaNumeroMaglia", qint64(7)}, {"AtletaCapitano", qint64(1)},
            {"AtletaLibero1", qint64(0)}, {"AtletaLibero2", qint64(0)},  {"AtletaInfortunato", qint64(0)}};
}

using FromMap = std::function<QString(const QVariantMap&)>; // empty text: success

// Hides the model type behind one signature, so a single data table can drive every model's
// fromMap. Only the error text comes back and an empty one stands for success, so a failing
// fromMap has to give a message that is not empty or it would count as accepted.
template <typename T>
FromMap reader()
{
    return [](const QVariantMap& m) {
        const auto r = T::fromMap(m);
        return r.ok() ? QString() : r.errorMessage();
    };
}

// Builds a position whose own shirt is 4, with the substitution fields chosen by the caller. In
// formazioneShirts a result of 4 therefore means that no substitution counts.
Formazione formazione(std::optional<qint64> sostituto, std::optional<qint64> sz, std::optional<qint64> libero,
                      std::optional<QString> punteggio2)
{
    Formazione f;
    f.numeroMaglia = 4;
    f.cambioNumeroMaglia = sostituto;
    f.cambioNumeroMagliaSZ = sz;
    f.cambioNumeroMagliaLibero = libero;
    f.cambioPunteggio2 = punteggio2;
    return f;
}

} // namespace

// addColumn and QFETCH carry their values through Qt's meta-type system, and this declares the
// function type to it. The macro specialises a Qt template, so it has to stand outside the
// anonymous namespace.
Q_DECLARE_METATYPE(FromMap)

class TestRowModels : public QObject {
    Q_OBJECT
private slots:
    // QTest pairs each slot with the one of the same name ending in _data: that one runs first to
    // fill the table, then the test runs once per row. Renaming one of the two without the other
    // breaks the pair.
    void fromMapTypeRules_data();
    void fromMapTypeRules();
    void garaTolerantNumbers_data();
    void garaTolerantNumbers();
    void garaDefaultsAndFlags();
    void garaDerivedValues();
    void garaCopyWith();
    void sincroReadsTimesAsText();
    void scoutRoundTripAndRole();
    void osservazioneTime_data();
    void osservazioneTime();
    void formazioneShirts();
    void piattaformaColourAndAnonymous();
    void regolaAtletiDescription();
    void personTypes();
    void validationLevel();
    void setRules_data();
    void setRules();
    void rulesFromMatch();
    void resultTypes_data();
    void resultTypes();
};

// Each row is a model's reader, a map and whether fromMap must accept it. The usual pattern is a
// good base row followed by the same row with one column removed or given another type, so the
// base row must stay acceptable for the refusals below it to mean anything.
void TestRowModels::fromMapTypeRules_data()
{
    QTest::addColumn<FromMap>("read");
    QTest::addColumn<QVariantMap>("row");
    QTest::addColumn<bool>("ok");

    QTest::newRow("gara minimal") << reader<Gara>() << garaRow() << true;
    QTest::newRow("gara without id") << reader<Gara>() << QVariantMap() << false;
    QTest::newRow("gara id as text") << reader<Gara>() << QVariantMap{{"GaraId", "1001"}} << false;
    // This number column is strict, unlike GaraMaxSostituzioni, which garaTolerantNumbers reads
    // even from text. The tolerance belongs to single columns and not to the whole model.
    QTest::newRow("gara number as text") << reader<Gara>() << with(garaRow(), "GaraNumero", "12") << false;
    QTest::newRow("gara text as number") << reader<Gara>() << with(garaRow(), "GaraCodice", qint64(12)) << false;
    // The date columns of a match accept whole and real numbers besides text, while a byte array
    // is refused two rows below.
    QTest::newRow("gara date stored as a number") << reader<Gara>() << with(garaRow(), "GaraDataOra", qint64(2025)) << true;
    QTest::newRow("gara date stored as a real") << reader<Gara>() << with(garaRow(), "GaraDataOraFine", 2025.5) << true;
    QTest::newRow("gara date of another type") << reader<Gara>() << with(garaRow(), "GaraDataOraInizio", QByteArray("x")) << false;
    // A match's selected flag does not fail on a text, whereas the set's flags SetTerminato and
    // SetGoldenSet are refused when they hold one.
    QTest::newRow("gara flag of another type") << reader<Gara>() << with(garaRow(), "GaraSelezionata", "1") << true;
    // The stored type decides, not the value: 25.0 is a whole number but arrives as a double, so
    // it is refused.
    QTest::newRow("gara real in a number") << reader<Gara>() << with(garaRow(), "GaraPointLimit", 25.0) << false;

    QTest::newRow("set") << reader<SetGara>() << setRow() << true;
    QTest::newRow("set without letter") << reader<SetGara>() << with(setRow(), "SetSquadraSxAB", kMissing) << false;
    QTest::newRow("set flag missing") << reader<SetGara>() << with(setRow(), "SetDecisivo", kMissing) << false;
    QTest::newRow("set flag as text") << reader<SetGara>() << with(setRow(), "SetTerminato", "0") << false;
    QTest::newRow("set golden flag as text") << reader<SetGara>() << with(setRow(), "SetGoldenSet", "1") << false;
    QTest::newRow("set id as text (read, not held)") << reader<SetGara>() << with(setRow(), "SetId", "x") << false;

    QTest::newRow("scout") << reader<Scout>() << scoutRow() << true;
    // Empty details are a valid value and only the absent column is an error. Treating the two
    // alike would refuse actions that have no details.
    QTest::newRow("scout empty details") << reader<Scout>() << with(scoutRow(), "ScoutAzioneVars", "") << true;
    QTest::newRow("scout details missing") << reader<Scout>() << with(scoutRow(), "ScoutAzioneVars", kMissing) << false;
    QTest::newRow("scout time missing") << reader<Scout>() << with(scoutRow(), "ScoutDataOra", kMissing) << false;

    QTest::newRow("atleta") << reader<Atleta>() << atletaRow() << true;
    QTest::newRow("atleta without escluso (older file)") << reader<Atleta>() << atletaRow() << true;
    QTest::newRow("atleta without capitano") << reader<Atleta>() << with(atletaRow(), "AtletaCapitano", kMissing) << false;
    QTest::newRow("atleta escluso as text") << reader<Atleta>() << with(atletaRow(), "AtletaEscluso", "1") << false;
    QTest::newRow("atleta camp3 as number") << reader<Atleta>() << with(atletaRow(), "AtletaRiferimentoCamp3", qint64(3)) << false;

    const QVariantMap persona{{"PersonaRifGara", qint64(5)}, {"PersonaRifTipoPersona", qint64(2)},
                              {"PersonaNome", "Rossi"},        {"PersonaMatricola", "X"},
                              {"PersonaComitato", "MI"}};
    QTest::newRow("persona") << reader<Persona>() << persona << true;
    QTest::newRow("persona without comitato") << reader<Persona>() << with(persona, "PersonaComitato", kMissing) << false;

    const QVariantMap uff{{"UfficialeGaraRifGara", qint64(5)}, {"UfficialeGaraNome", "Bianchi"},
                          {"UfficialeGaraRuolo", "1"},         {"UfficialeGaraMatricola", "U1"},
                          {"UfficialeGaraComitato", "MI"},     {"UfficialeGaraSJ", qint64(0)}};
    QTest::newRow("ufficiale") << reader<UfficialeGara>() << uff << true;
    QTest::newRow("ufficiale pin as number") << reader<UfficialeGara>() << with(uff, "UfficialeGaraInfoCertPin", qint64(1234)) << false;

    QTest::newRow("account") << reader<Account>() << QVariantMap{{"AccountValido", qint64(1)}} << true;
    // Models differ in what they insist on: Account needs AccountValido, while the next row shows
    // Piattaforma accepting a map with no columns at all.
    QTest::newRow("account without valido") << reader<Account>() << QVariantMap{} << false;
    QTest::newRow("piattaforma empty") << reader<Piattaforma>() << QVariantMap{} << true;
    QTest::newRow("piattaforma flag as text") << reader<Piattaforma>() << QVariantMap{{"PiattaformaFirmaDigitale", "1"}} << false;
    QTest::newRow("nota") << reader<NotaGara>() << QVariantMap{{"NoteGaraRifGara", qint64(1)}, {"NoteGaraRifUtente", qint64(2)}} << true;
    QTest::newRow("nota without user") << reader<NotaGara>() << QVariantMap{{"NoteGaraRifGara", qint64(1)}} << false;
    QTest::newRow("regola") << reader<RegolaAtleti>()
                            << QVariantMap{{"RegolaAtletiRifGara", qint64(1)}, {"RegolaAtletiTipoUnder", qint64(1)},
                                           {"RegolaAtletiAnno", qint64(2009)}}
                            << true;
    QTest::newRow("regola without year") << reader<RegolaAtleti>()
                                         << QVariantMap{{"RegolaAtletiRifGara", qint64(1)}, {"RegolaAtletiTipoUnder", qint64(1)}}
                                         << false;
    QTest::newRow("archivio") << reader<AtletaArchivio>() << QVariantMap{{"ArchivioAtletaMatricola", "A"}} << true;
    QTest::newRow("tipo risultato") << reader<TipoRisultato>()
                                    << QVariantMap{{"TipoRisultatoRifGara", qint64(1)}, {"TipoRisultatoSetCasa", qint64(3)},
                                                   {"TipoRisultatoSetOspite", qint64(0)}}
                                    << true;
    QTest::newRow("tipo risultato without match") << reader<TipoRisultato>()
                                                  << QVariantMap{{"TipoRisultatoSetCasa", qint64(3)}, {"TipoRisultatoSetOspite", qint64(0)}}
                                                  << false;
    // The row has no SincroDataOra and is still accepted; the attempt number is required, as the
    // next case shows.
    QTest::newRow("sincro") << reader<Sincro>()
                            << QVariantMap{{"SincroRifGara", qint64(1)}, {"SincroInElaborazione", qint64(0)},
                                           {"SincroTentativo", qint64(1)}}
                            << true;
    QTest::newRow("sincro without attempt") << reader<Sincro>()
                                            << QVariantMap{{"SincroRifGara", qint64(1)}, {"SincroInElaborazione", qint64(0)}}
                                            << false;
}

// Success is an empty error text, so the comparison covers both directions. When a row that should
// be refused is accepted, the printed message is empty; when a good row is refused, it shows
// fromMap's reason.
void TestRowModels::fromMapTypeRules()
{
    QFETCH(FromMap, read);
    QFETCH(QVariantMap, row);
    QFETCH(bool, ok);
    const QString error = read(row);
    QVERIFY2(error.isEmpty() == ok, qPrintable(error));
}

void TestRowModels::garaTolerantNumbers_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<std::optional<qint64>>("expected");
    QTest::newRow("int") << QVariant(qint64(6)) << std::optional<qint64>(6);
    QTest::newRow("text") << QVariant("6") << std::optional<qint64>(6);
    QTest::newRow("text with blanks") << QVariant(" 6 ") << std::optional<qint64>(6);
    QTest::newRow("signed text") << QVariant("-3") << std::optional<qint64>(-3);
    QTest::newRow("hex text") << QVariant("0x1A") << std::optional<qint64>(26);
    QTest::newRow("decimal text") << QVariant("6.5") << std::optional<qint64>();
    QTest::newRow("word") << QVariant("sei") << std::optional<qint64>();
    QTest::newRow("real") << QVariant(6.9) << std::optional<qint64>(6);
    QTest::newRow("negative real") << QVariant(-2.5) << std::optional<qint64>(-2);
    QTest::newRow("missing") << QVariant() << std::optional<qint64>();
    QTest::newRow("bool") << QVariant(true) << std::optional<qint64>();
}

void TestRowModels::garaTolerantNumbers()
{
    QFETCH(QVariant, value);
    QFETCH(std::optional<qint64>, expected);
    const auto g = Gara::fromMap(with(garaRow(), QStringLiteral("GaraMaxSostituzioni"), value));
    // The read must succeed on every row: a value that cannot be understood leaves the field empty
    // and does not make the whole match unreadable.
    QVERIFY(g.ok());
    QCOMPARE(g->maxSostituzioni, expected);
}

void TestRowModels::garaDefaultsAndFlags()
{
    // A map decoded from the server's JSON keeps whole numbers whole.
    const QJsonObject json = QJsonDocument::fromJson(R"({"GaraId": 12, "GaraNumero": 7, "GaraCodice": "X"})").object();
    // The whole number matters because a double is refused in strict columns, as the 25.0 in
    // GaraPointLimit shows.
    const auto fromJson = Gara::fromMap(json.toVariantMap());
    QVERIFY2(fromJson.ok(), qPrintable(fromJson.errorMessage()));
    QCOMPARE(fromJson->numero, std::optional<qint64>(7));

    // Dereferenced without a check because "gara minimal" already expects this row to read. Absent
    // counters and states become 0 and the selected flag false, but conCambioCampo stays empty, so
    // "not said" can be told from "no".
    const Gara g = *Gara::fromMap(garaRow());
    QCOMPARE(g.id, 1001);
    QCOMPARE(g.rifStatoReferto, 0);
    QCOMPARE(g.stato, 0);
    QCOMPARE(g.puntiCasa, 0);
    QCOMPARE(g.puntiOspite, 0);
    QVERIFY(!g.selezionata);
    QVERIFY(!g.conCambioCampo.has_value());

    QCOMPARE(Gara::fromMap(with(garaRow(), "GaraConCambioCampo", qint64(0)))->conCambioCampo, std::optional<bool>(false));
    // A present value other than 1 reads as false, not as empty: 2 gives the same answer as 0, and
    // 1 gives true.
    QCOMPARE(Gara::fromMap(with(garaRow(), "GaraConCambioCampo", qint64(2)))->conCambioCampo, std::optional<bool>(false));
    QCOMPARE(Gara::fromMap(with(garaRow(), "GaraConCambioCampo", qint64(1)))->conCambioCampo, std::optional<bool>(true));
    QVERIFY(Gara::fromMap(with(garaRow(), "GaraSelezionata", qint64(1)))->selezionata);
}

void TestRowModels::garaDerivedValues()
{
    // An invalid argument makes with() remove the column, so gara(QVariant(), QVariant()) is a
    // match with neither code nor number.
    auto gara = [](QVariant codice, QVariant numero, QVariant sblocco = QVariant()) {
        QVariantMap m = garaRow();
        m = with(m, "GaraCodice", codice);
        m = with(m, "GaraNumero", numero);
        m = with(m, "GaraCodiceSbloccoReferto", sblocco);
        return *Gara::fromMap(m);
    };
    // The reference is the code, or the number when the code is empty. Only a truly empty code
    // falls back: two blanks are kept as they are, although the match has the number 1234. With
    // both absent the result is an empty text.
    QCOMPARE(gara("", qint64(1234)).riferimento(), QStringLiteral("1234"));
    QVERIFY(!gara("", qint64(1234)).hasCodice());
    QCOMPARE(gara("  ", qint64(1234)).riferimento(), QStringLiteral("  "));
    QCOMPARE(gara(QVariant(), QVariant()).riferimento(), QString());
    QCOMPARE(gara("AB12", qint64(3)).riferimento(), QStringLiteral("AB12"));

    // The digits count only as an exact text: with a blank on each side the match is not a test,
    // and neither is one without the column.
    QVERIFY(gara(QVariant(), QVariant(), "482917").isTest());
    QVERIFY(!gara(QVariant(), QVariant()).isTest());
    QVERIFY(!gara(QVariant(), QVariant(), " 482917 ").isTest());
}

void TestRowModels::garaCopyWith()
{
    QVariantMap row = garaRow();
    row.insert("GaraSquadraCasaAB", "B");
    row.insert("GaraFirmaPrimoArbitro", "data:image/svg+xml;base64,AAA");
    row.insert("GaraGoldenSet", qint64(1));
    row.insert("GaraSquadraCasaNome", "Casa");
    const Gara g = *Gara::fromMap(row);

    QCOMPARE(g.copyWith({}), g);

    // A field named with nullopt is cleared, while a field not named keeps its value, so goldenSet
    // and the home team's name survive. Designated initialisers must follow the order in which the
    // members are declared; reordering those members stops this from compiling.
    const Gara cleared = g.copyWith({.firmaPrimoArbitro = std::nullopt, .squadraCasaAB = std::nullopt});
    QVERIFY(!cleared.squadraCasaAB);
    QVERIFY(!cleared.firmaPrimoArbitro);
    QCOMPARE(cleared.goldenSet, std::optional<qint64>(1));
    QCOMPARE(cleared.squadraCasaNome, QStringLiteral("Casa"));

    // Zero is a value and not a request to clear: goldenSet goes from 1 to 0 and is still present.
    const Gara changed = g.copyWith({.conCambioCampo = true, .goldenSet = 0, .squadraCasaAB = QStringLiteral("A")});
    QCOMPARE(changed.squadraCasaAB, QStringLiteral("A"));
    QCOMPARE(changed.goldenSet, std::optional<qint64>(0));
    QCOMPARE(changed.conCambioCampo, std::optional<bool>(true));
    QCOMPARE(changed.firmaPrimoArbitro, g.firmaPrimoArbitro);
}

// Times stored as integers come back as their plain decimal digits, with no conversion to a date
// and no scaling, so 10-digit and 13-digit values both survive unchanged. An absent time gives an
// empty text and not an error.
void TestRowModels::sincroReadsTimesAsText()
{
    const auto s = Sincro::fromMap({{"SincroId", qint64(3)},
                                    {"SincroRifGara", qint64(9)},
                                    {"SincroDataOra", qint64(1767000000)},
                                    {"SincroInElaborazione", qint64(0)},
                                    {"SincroDataOraFineElaborazione", qint64(1767000000123)},
                                    {"SincroTentativo", qint64(2)},
                                    {"SincroCompletata", qint64(1)}});
    QVERIFY(s.ok());
    QCOMPARE(s->dataOra, QStringLiteral("1767000000"));
    QCOMPARE(s->dataOraFineElaborazione, QStringLiteral("1767000000123"));
    QVERIFY(s->completata);
    const auto missingTime = Sincro::fromMap({{"SincroRifGara", qint64(9)}, {"SincroInElaborazione", qint64(0)},
                                              {"SincroTentativo", qint64(1)}});
    QCOMPARE(missingTime->dataOra, QString());
}

void TestRowModels::scoutRoundTripAndRole()
{
    const QVariantMap row = scoutRow();
    const Scout s = *Scout::fromMap(row);
    // Compares the whole map, so a column lost, added or written with a changed value on the way
    // back shows up here.
    QCOMPARE(s.toMap(), row);
    QCOMPARE(s.toMap().value("ScoutRicorsivo"), QVariant(qint64(1)));
    Scout fresh = s;
    fresh.id.reset();
    fresh.ricorsivo = false;
    // The key must stay in the map even when the id is empty. It is checked apart from the value
    // because value() also returns an invalid QVariant for an absent key, so the next check alone
    // could not tell the two.
    QVERIFY(fresh.toMap().contains("ScoutId"));
    QVERIFY(!fresh.toMap().value("ScoutId").isValid());
    QCOMPARE(fresh.toMap().value("ScoutRicorsivo"), QVariant(qint64(0)));

    // varValore looks for the Ruolo entry among pairs joined by "&". The name is case-sensitive
    // and needs its "=": "Ruolo=" gives an empty text, while "Ruolo" alone gives nothing. The
    // value starts after the first "=", so "Ruolo=A=B" yields "A=B".
    auto ruolo = [&](const QString& vars) {
        Scout x = s;
        x.azioneVars = vars;
        return x.varValore();
    };
    QCOMPARE(ruolo("Ruolo=A&x=1"), QStringLiteral("A"));
    QCOMPARE(ruolo("x=1&Ruolo="), QString(""));
    QCOMPARE(ruolo("Ruolo"), std::nullopt);
    QCOMPARE(ruolo("ruolo=A"), std::nullopt);
    QCOMPARE(ruolo(""), std::nullopt);
    QCOMPARE(ruolo("Ruolo=A=B"), QStringLiteral("A=B"));

    Osservazione o;
    o.rifGara = 5;
    o.dataOra = QStringLiteral("18:30");
    o.goldenSet = false;
    // Fields left at their defaults take part in the equality too, so toMap and fromMap must agree
    // on how an empty field is written. The golden flag has three states: false is written as 0,
    // and an empty one as an invalid value.
    QCOMPARE(Osservazione::fromMap(o.toMap()).value(), o);
    QCOMPARE(o.toMap().value("OsservazioneGoldenSet"), QVariant(qint64(0)));
    o.goldenSet.reset();
    QVERIFY(!o.toMap().value("OsservazioneGoldenSet").isValid());
}

// Without a colon, one digit is the hour and in three or four digits the last two are the minutes:
// "930" becomes 09:30. With a colon, exactly two numeric parts are needed and each is padded to
// two digits. Hours stop at 23 and minutes at 59; anything else gives no value, never a corrected
// time.
void TestRowModels::osservazioneTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QString>>("expected");
    const std::optional<QString> none;
    QTest::newRow("9") << "9" << std::optional<QString>("09:00");
    QTest::newRow("930") << "930" << std::optional<QString>("09:30");
    QTest::newRow("0930") << "0930" << std::optional<QString>("09:30");
    QTest::newRow("7:5 with blanks") << " 7:5 " << std::optional<QString>("07:05");
    QTest::newRow("23:59") << "23:59" << std::optional<QString>("23:59");
    QTest::newRow("24:00") << "24:00" << none;
    QTest::newRow("12:60") << "12:60" << none;
    QTest::newRow("12345") << "12345" << none;
    QTest::newRow("1:2:3") << "1:2:3" << none;
    QTest::newRow("ab:cd") << "ab:cd" << none;
    QTest::newRow("12:") << "12:" << none;
    QTest::newRow("empty") << "" << none;
    // Qt's own number parsing accepts a leading plus, so the text must be checked for digits and
    // not just converted.
    QTest::newRow("sign") << "+9" << none;
}

void TestRowModels::osservazioneTime()
{
    QFETCH(QString, text);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(Osservazione::normalizzaOra(text), expected);
}

void TestRowModels::formazioneShirts()
{
    // Exceptional substitute and libero.
    const Formazione a = formazione(9, 11, 1, std::nullopt);
    // Both substitutes are set, 9 and 11, and the exceptional one wins under the libero. On court
    // the libero's shirt 1 comes before either of them.
    QCOMPARE(a.numeroMagliaSottoLibero(), 11);
    QCOMPARE(a.numeroMagliaInCampo(), 1);
    // The regular substitute has left again.
    const Formazione b = formazione(9, std::nullopt, std::nullopt, QStringLiteral("12:10"));
    QVERIFY(b.haRientro());
    QCOMPARE(b.numeroMagliaSottoLibero(), 4);
    // Score of the return empty: the substitute is still in.
    const Formazione c = formazione(9, std::nullopt, std::nullopt, QString());
    QVERIFY(!c.haRientro());
    QCOMPARE(c.numeroMagliaInCampo(), 9);
    // Zero or less is no substitution.
    const Formazione d = formazione(0, -1, 0, std::nullopt);
    QCOMPARE(d.numeroMagliaInCampo(), 4);

    // copyWith cannot clear.
    const Formazione e = b.copyWith(std::nullopt, QStringLiteral("5:3"));
    QCOMPARE(e.cambioNumeroMaglia, std::optional<qint64>(9));
    QCOMPARE(e.cambioPunteggio, QStringLiteral("5:3"));
    QCOMPARE(e.cambioPunteggio2, QStringLiteral("12:10"));
}

void TestRowModels::piattaformaColourAndAnonymous()
{
    auto colour = [](const QVariant& text) {
        return Piattaforma::fromMap(with({}, "PiattaformaColore", text))->color().rgba();
    };
    // This blue is also what unreadable texts give, so the red case is the one that tells a parsed
    // colour from the fallback. Every "#" is dropped and exactly six hexadecimal digits must
    // remain: three digits, eight digits and a sign followed by five digits all fall back.
    const QRgb blue = 0xFF1E88E5;
    QCOMPARE(colour("#1e88e5"), blue);
    QCOMPARE(colour("1E88E5"), blue);
    QCOMPARE(colour("#1E#88E5"), blue);
    QCOMPARE(colour("#ff0000"), QRgb(0xFFFF0000));
    QCOMPARE(colour("#abc"), blue);
    QCOMPARE(colour("#ff00ff00"), blue);
    QCOMPARE(colour("zzzzzz"), blue);
    QCOMPARE(colour("+12345"), blue);
    QCOMPARE(colour(QVariant()), blue);

    QVERIFY(Piattaforma::fromMap({})->isAnonimo());
    // A domain made only of blanks counts as no domain.
    QVERIFY(Piattaforma::fromMap({{"PiattaformaDominio", "   "}})->isAnonimo());
    QVERIFY(!Piattaforma::fromMap({{"PiattaformaDominio", "portale.example"}})->isAnonimo());
}

void TestRowModels::regolaAtletiDescription()
{
    RegolaAtleti under;
    under.tipoUnder = true;
    under.anno = 2009;
    under.minimoAReferto = 2;
    under.sempreInCampo = 1;
    // The age is the reference year minus the rule's year: 2025 - 2009 = 16 in March. On 1
    // September the following year is already used, 2026 - 2009 = 17. Without a date the
    // description shows the bare year.
    QCOMPARE(under.getDescrizione(QDateTime(QDate(2025, 3, 6), QTime(18, 0))),
             QStringLiteral("Under 16 (>=2009): Min 2 a referto"));
    QCOMPARE(under.getDescrizione(QDateTime(QDate(2025, 9, 1), QTime(18, 0))),
             QStringLiteral("Under 17 (>=2009): Min 2 a referto"));
    QCOMPARE(under.getDescrizione(std::nullopt, true), QStringLiteral("Under 2009: Min 2 a referto, Min 1 in campo"));

    // A minimum of 0 is left out, yet the colon and the blank after it remain. The maximum in the
    // "over" rule below behaves differently: 0 is a real limit there and is printed as "Max 0".
    RegolaAtleti empty = under;
    empty.minimoAReferto = 0;
    QCOMPARE(empty.getDescrizione(std::nullopt), QStringLiteral("Under 2009: "));

    RegolaAtleti over;
    over.anno = 1990;
    over.massimoAReferto = 0;
    over.massimoInCampo = 2;
    QCOMPARE(over.getDescrizione(std::nullopt), QStringLiteral("Over 1990: Max 0 a referto"));
    // 2025 - 1990 = 35. The passed flag adds the on-court limit, which the line above leaves out
    // although massimoInCampo is 2. The empty QTime becomes midnight because the date is valid.
    QCOMPARE(over.getDescrizione(QDateTime(QDate(2025, 1, 1), QTime()), true),
             QStringLiteral("Over 35 (<=1990): Max 0 a referto, Max 2 in campo"));
}

// Unknown letters and unknown codes come back as their own text, "XY" and "42", so a caller always
// has something to show.
void TestRowModels::personTypes()
{
    QCOMPARE(TipoPersona::nome(QStringLiteral("VA")), QStringLiteral("Vice Allenatore"));
    QCOMPARE(TipoPersona::nome(QStringLiteral("XY")), QStringLiteral("XY"));
    QCOMPARE(TipoPersona::lettere(10), QStringLiteral("AP"));
    QCOMPARE(TipoPersona::nomeDaCodice(7), QStringLiteral("Ufficiale di gara"));
    QCOMPARE(TipoPersona::nomeDaCodice(42), QStringLiteral("42"));

    const auto a = *AtletaArchivio::fromMap({{"ArchivioAtletaMatricola", "M9"}});
    // The result is an ordered list of pairs and is checked by position. The archive row holds
    // only the number, yet all four entries are present, so absent data does not shift the others.
    const auto json = a.toJson();
    QCOMPARE(json.size(), 4);
    QCOMPARE(json.at(0).first, QStringLiteral("Matricola"));
    QCOMPARE(json.at(1).second.toString(), QString());
    QVERIFY(json.at(2).second.isNull());
    QCOMPARE(json.at(3).first, QStringLiteral("Sesso"));
}

// The level is the worst finding: 0 with nothing, 1 with warnings only, 2 as soon as there is an
// error, even though the warning is still in the list.
void TestRowModels::validationLevel()
{
    ValidazioneGiocatori v;
    QCOMPARE(v.statoMenu(), 0);
    v.avvisi << QStringLiteral("a");
    QCOMPARE(v.statoMenu(), 1);
    v.errori << QStringLiteral("e");
    QCOMPARE(v.statoMenu(), 2);
}

// A set ends when either side has reached the limit and leads by the margin: 26-24 ends it, 25-24
// does not. A cap above the limit ends it with any lead once reached, so 30-29 is over while 29-28
// is not. A cap equal to or below the limit is ignored: with a cap of 25, 25-24 still needs two
// points.
void TestRowModels::setRules_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<qint64>("margin");
    QTest::addColumn<std::optional<qint64>>("cap");
    QTest::addColumn<qint64>("home");
    QTest::addColumn<qint64>("away");
    QTest::addColumn<bool>("over");
    const std::optional<qint64> none;
    struct Case {
        const char* name;
        qint64 limit, margin;
        std::optional<qint64> cap;
        qint64 h, a;
        bool over;
    };
    const Case cases[] = {
        {"25-23", 25, 2, none, 25, 23, true},   {"25-24", 25, 2, none, 25, 24, false},
        {"26-24", 25, 2, none, 26, 24, true},   {"24-26", 25, 2, none, 24, 26, true},
        {"30-28", 25, 2, none, 30, 28, true},   {"29-28", 25, 2, none, 29, 28, false},
        {"0-0", 25, 2, none, 0, 0, false},      {"24-24", 25, 2, none, 24, 24, false},
        {"cap 29-28", 25, 2, 30, 29, 28, false}, {"cap 30-28", 25, 2, 30, 30, 28, true},
        {"cap 30-29", 25, 2, 30, 30, 29, true}, {"cap 29-29", 25, 2, 30, 29, 29, false},
        {"cap 25 dropped", 25, 2, 25, 25, 24, false}, {"cap 20 dropped", 25, 2, 20, 25, 24, false},
        {"15-13", 15, 2, none, 15, 13, true},   {"15-14", 15, 2, none, 15, 14, false},
    };
    for (const Case& c : cases)
        QTest::newRow(c.name) << c.limit << c.margin << c.cap << c.h << c.a << c.over;
}

void TestRowModels::setRules()
{
    QFETCH(qint64, limit);
    QFETCH(qint64, margin);
    QFETCH(std::optional<qint64>, cap);
    QFETCH(qint64, home);
    QFETCH(qint64, away);
    QFETCH(bool, over);
    QCOMPARE(RegoleSet(limit, margin, cap).isFinito(home, away), over);
}

// per() takes the match, then whether the set is the deciding one, then whether it is golden. A
// match without any rule columns gives 25 points and margin 2 in an ordinary and in a deciding
// set.
void TestRowModels::rulesFromMatch()
{
    const Gara plain = *Gara::fromMap(garaRow());
    QCOMPARE(RegoleSet::per(plain, false, false), RegoleSet(25, 2));
    QCOMPARE(RegoleSet::per(plain, true, false), RegoleSet(25, 2));
    QCOMPARE(RegoleSet::perSet(plain, std::nullopt), RegoleSet(25, 2));

    QVariantMap row = garaRow();
    row.insert("GaraPointLimit", qint64(25));
    row.insert("GaraPointLimitUltimoSet", qint64(15));
    row.insert("GaraScartoVincita", qint64(3));
    row.insert("GaraGoldenSetPointLimit", qint64(15));
    row.insert("GaraPointLimitMax", qint64(30));
    const Gara g = *Gara::fromMap(row);
    // The deciding set takes its own limit of 15 and the match's margin of 3, and drops the cap of
    // 30: equality with a rule built without a cap would otherwise fail. At 15-12 the lead is
    // exactly 3, so the set is over.
    QCOMPARE(RegoleSet::per(g, true, false), RegoleSet(15, 3));
    QVERIFY(RegoleSet::per(g, true, false).isFinito(15, 12));
    QCOMPARE(RegoleSet::per(g, false, true), RegoleSet(15, 3));
    // The ordinary set is the one that keeps the cap, and toString names it only when there is
    // one.
    QCOMPARE(RegoleSet::per(g, false, false).toString(), QStringLiteral("RegoleSet(25, scarto 3, max 30)"));
    QCOMPARE(RegoleSet(25, 2).toString(), QStringLiteral("RegoleSet(25, scarto 2)"));

    SetGara golden = *SetGara::fromMap(setRow());
    golden.goldenSet = true;
    QCOMPARE(RegoleSet::perSet(g, golden), RegoleSet(15, 3));
    SetGara deciding = golden;
    // The golden mark is cleared first, so that only the deciding flag can select the limit.
    deciding.goldenSet.reset();
    deciding.decisivo = true;
    QCOMPARE(RegoleSet::perSet(g, deciding), RegoleSet(15, 3));

    // A set marked golden in a match without a golden point limit takes the golden margin only.
    QVariantMap noLimit = garaRow();
    noLimit.insert("GaraGoldenSetDistanzaVincitaSet", qint64(4));
    // The limit stays at the default 25 while the margin becomes 4, so the two golden columns are
    // applied independently.
    QCOMPARE(RegoleSet::per(*Gara::fromMap(noLimit), false, true), RegoleSet(25, 4));
}

// Each pair is the sets won by home and away, and their sum is the number of sets played. When all
// sums are equal every set is compulsory: 2-0, 1-1 and 0-2 all give 2. The last possible set is
// the largest sum, 5 for 3-2. An empty list gives "not compulsory" and 0.
void TestRowModels::resultTypes_data()
{
    QTest::addColumn<QList<TipoRisultato>>("results");
    QTest::addColumn<bool>("obbligatori");
    QTest::addColumn<qint64>("ultimo");
    QTest::addColumn<bool>("sorteggioConCambio");
    QTest::addColumn<bool>("sorteggioSenzaCambio");
    auto list = [](std::initializer_list<std::pair<int, int>> l) {
        QList<TipoRisultato> out;
        for (auto [c, o] : l)
            out.append({c, o});
        return out;
    };
    QTest::newRow("best of five") << list({{3, 0}, {3, 1}, {3, 2}, {2, 3}, {1, 3}, {0, 3}}) << false << qint64(5) << true << false;
    QTest::newRow("always two") << list({{2, 0}, {1, 1}, {0, 2}}) << true << qint64(2) << false << false;
    QTest::newRow("always three") << list({{2, 1}, {1, 2}, {3, 0}, {0, 3}}) << true << qint64(3) << true << false;
    QTest::newRow("empty") << QList<TipoRisultato>() << false << qint64(0) << true << false;
}

void TestRowModels::resultTypes()
{
    QFETCH(QList<TipoRisultato>, results);
    QFETCH(bool, obbligatori);
    QFETCH(qint64, ultimo);
    QFETCH(bool, sorteggioConCambio);
    QFETCH(bool, sorteggioSenzaCambio);
    QCOMPARE(TipoRisultato::isSetObbligatori(results), obbligatori);
    QCOMPARE(TipoRisultato::ultimoSetPossibile(results), ultimo);
    // The same results are asked twice, with and without the change. In these rows the draw is
    // expected only with the change, and not for the match that always plays two sets.
    QCOMPARE(TipoRisultato::isSorteggioUltimoSet(results, true), sorteggioConCambio);
    QCOMPARE(TipoRisultato::isSorteggioUltimoSet(results, false), sorteggioSenzaCambio);
}

// Runs on a core application, so no display is needed; QColor, used by the platform test, is a
// plain value type that works without one. The moc file has to be included after the class because
// the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestRowModels)
#include "test_row_models.moc"
