// Import of a match document into the match tables, and the import of a portal match.
#include "providers/gare_provider.h"

#include "core/constants/app_constants.h"
#include "core/database/database_helper.h"
#include "core/network/api_client.h"
#include "core/network/endpoints.h"
#include "core/network/sync_items.h"
#include "core/utils/error_logger.h"
#include "providers/auth_provider.h"
#include "providers/gare_json_reading.h"
#include "providers/portale_provider.h"
#include "providers/provider_scope.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>

namespace {

using namespace GareJson;

// A document that cannot be written: a value of an unexpected kind, or a refused statement.
struct ErroreScrittura {
    // Carried unchanged to the catch in _inserisciGaraImportata, which returns it as the status of
    // the whole write.
    DbError errore;
};

// Stops the write of the whole document by throwing, so the readers below need no error result of
// their own. They must therefore run inside a try that catches ErroreScrittura. The Type kind is
// what later lets importaGara log the failure as a parse error and not as a database one.
[[noreturn]] void errTipo(const QString& messaggio)
{
    throw ErroreScrittura{{DbError::Kind::Type, messaggio}};
}

// Strict reader: when comeRicevuto gives nothing for the value, the import ends with an error
// naming the key. What it does return can still be a null QVariant, which callers pass on to the
// column as it is.
QVariant ricevuto(const QJsonObject& o, const char* key)
{
    const auto v = comeRicevuto(o.value(QLatin1String(key)));
    if (!v)
        errTipo(QStringLiteral("'%1': valore non ammesso").arg(QLatin1String(key)));
    return *v;
}

// The fallback replaces only a null or invalid result. A value that ricevuto does not admit still
// throws, so a malformed field is not hidden behind the default.
QVariant ricevutoOr(const QJsonObject& o, const char* key, const QVariant& fallback)
{
    const QVariant v = ricevuto(o, key);
    return v.isNull() || !v.isValid() ? fallback : v;
}

// An empty optional becomes an invalid QVariant, for which isNull() is true. The fallback chains
// of the match row test exactly that.
QVariant optVar(const std::optional<qint64>& n)
{
    return n ? QVariant(*n) : QVariant();
}

// Only a missing text becomes null here; an empty text stays an empty text.
QVariant optVar(const std::optional<QString>& s)
{
    return s ? QVariant(*s) : QVariant();
}

// Lenient counterpart of ricevuto: where intero finds no integer the column gets null and the
// import goes on.
QVariant interoDi(const QJsonObject& o, const char* key)
{
    return optVar(intero(o.value(QLatin1String(key))));
}

// Number-from-text reading: the text form read as a decimal integer (30.0 gives none).
QVariant numeroDaTesto(const QJsonObject& o, const char* key)
{
    // Static, so the pattern is compiled once and not for every field read. It allows a sign and
    // digits only, so "+30" passes while "30.0" and "30 pt" do not.
    static const QRegularExpression re(QStringLiteral("^[+-]?\\d+$"));
    // A missing text becomes an empty one, which the pattern refuses because it needs at least one
    // digit; absent and unreadable therefore both end as null.
    const QString t = testo(o.value(QLatin1String(key))).value_or(QString());
    if (!re.match(t).hasMatch())
        return QVariant();
    // The pattern does not bound the length: twenty nines match it but do not fit in 64 bits, and
    // then ok turns false and the result is null instead of a wrong number.
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    return ok ? QVariant(n) : QVariant();
}

// Flag reading: true/false, an integer, "1"/"true"/"0"/"false" in any case; else none.
std::optional<qint64> boolToInt(const QJsonValue& v)
{
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    if (v.isDouble()) {
        // The variant's type tells an integer from a fraction. An integer is passed on unchanged,
        // so 5 gives 5 and not 1, while 1.5 gives none.
        const QVariant n = v.toVariant();
        if (n.typeId() == QMetaType::LongLong || n.typeId() == QMetaType::Int)
            return n.toLongLong();
        return std::nullopt;
    }
    // Only these four words count once lowered: "TRUE" gives 1, but "yes" or "2" falls through to
    // none, which callers turn into null or their own default.
    if (v.isString()) {
        const QString t = v.toString().toLower();
        if (t == QLatin1String("1") || t == QLatin1String("true"))
            return 1;
        if (t == QLatin1String("0") || t == QLatin1String("false"))
            return 0;
    }
    return std::nullopt;
}

// Strict test for JSON true. The number 1, the text "true", null and a missing key all give 0,
// unlike boolToInt, which reads the first two as 1 and can also answer none.
qint64 veroTest(const QJsonValue& v)
{
    return v == QJsonValue(true) ? 1 : 0;
}

// No error is raised here for a value without a text form; the column simply becomes null.
QVariant testoDi(const QJsonObject& o, const char* key)
{
    return optVar(testo(o.value(QLatin1String(key))));
}

// A missing list counts as an empty one, so the loop over it writes no rows. A value of another
// kind ends the import, because treating it as empty would silently drop its rows.
QJsonArray lista(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (assente(v))
        return {};
    if (!v.isArray())
        errTipo(QStringLiteral("'%1' non è una lista").arg(QLatin1String(key)));
    return v.toArray();
}

// One entry that is not an object fails the whole document; entries are not skipped. The list name
// serves only the error text.
QJsonObject voce(const QJsonValue& v, const char* lista)
{
    if (!v.isObject())
        errTipo(QStringLiteral("voce di '%1' non valida").arg(QLatin1String(lista)));
    return v.toObject();
}

// "Nome" of the persons and archives: a text or absent, trimmed.
QVariant nomeTrim(const QJsonObject& o, const char* lista)
{
    // Stricter than testoDi: a number given as a name is an error, not converted. A name made only
    // of spaces is trimmed to an empty text, not to null.
    const QJsonValue v = o.value(QStringLiteral("Nome"));
    if (assente(v))
        return QVariant();
    if (!v.isString())
        errTipo(QStringLiteral("'Nome' di '%1' non è un testo").arg(QLatin1String(lista)));
    return v.toString().trimmed();
}

// Puts Cognome before Nome, or uses Nome alone when there is no Cognome. The final trim removes
// the space left when Nome is missing. With neither present the result is an empty text and not
// null.
QString nomeUfficiale(const QJsonObject& o)
{
    const QString cognome = testo(o.value(QStringLiteral("Cognome"))).value_or(QString());
    const QString nome = testo(o.value(QStringLiteral("Nome"))).value_or(QString());
    return (cognome.isEmpty() ? nome : cognome + QLatin1Char(' ') + nome).trimmed();
}

// Turns a refused statement into an exception, so the long sequence of writes below can go on
// without testing each result. It opens no transaction: undoing the rows already written is up to
// the caller.
class Scrittore {
public:
    explicit Scrittore(DatabaseHelper& db)
        : m_db(db)
    {
    }
    // Builds the column list and the placeholders in the same pass as the values, so their order
    // cannot differ: two pairs a and b give "(a, b) VALUES (?, ?)". Table and column names go
    // straight into the SQL text and must be constants of the code; only the values are bound.
    void insert(const QString& tabella, const QList<std::pair<const char*, QVariant>>& valori)
    {
        QStringList colonne;
        QStringList segni;
        QVariantList dati;
        for (const auto& [c, v] : valori) {
            colonne << QLatin1String(c);
            segni << QStringLiteral("?");
            dati << v;
        }
        const auto r = m_db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(tabella, colonne.join(QStringLiteral(", ")), segni.join(QStringLiteral(", "))),
                                    dati);
        if (!r)
            throw ErroreScrittura{r.error()};
    }
    // For statements that do not fit insert; the same rule holds, with data passed in valori and
    // not in the SQL text.
    void execute(const QString& sql, const QVariantList& valori)
    {
        const auto r = m_db.execute(sql, valori);
        if (!r)
            throw ErroreScrittura{r.error()};
    }

private:
    // A reference only, so the helper must outlive the writer; here the writer is a local of one
    // function.
    DatabaseHelper& m_db;
};

// Translates the Funzione code of a team's person into the number stored in PersonaRifTipoPersona.
// The lookup falls back to 1, the number of "Atl", for an unknown or missing code. Step 8 does not
// use this table but writes 4 and 7 itself, the numbers given here to "S" and "U", so a change
// here must be repeated there.
const QHash<QString, qint64>& tipiPersona()
{
    static const QHash<QString, qint64> t = {
        {QStringLiteral("Atl"), 1}, {QStringLiteral("A"), 2},  {QStringLiteral("D"), 3},  {QStringLiteral("S"), 4},
        {QStringLiteral("AA"), 5},  {QStringLiteral("VA"), 6}, {QStringLiteral("U"), 7},  {QStringLiteral("FT"), 8},
        {QStringLiteral("M"), 9},   {QStringLiteral("AP"), 10},
    };
    return t;
}

} // namespace

// Writes one match document as rows of the match tables, starting with the match row, which the
// staff assignments of step 6 update later. It neither removes an earlier copy nor opens a
// transaction. A failure halfway leaves the rows written so far, so it has to run inside a
// transaction, as importaGara does. The readers and the writer report by exception, and the catch
// at the end turns that into the returned status.
DbStatus GareNotifier::_inserisciGaraImportata(const QJsonObject& g)
{
    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    Scrittore w(db);
    try {
        // Read before anything is written, because every row below carries this number as its link
        // to the match.
        const auto garaIdOpt = intero(g.value(QStringLiteral("GaraId")));
        if (!garaIdOpt)
            errTipo(QStringLiteral("GaraId mancante nei dati ricevuti"));
        const qint64 garaId = *garaIdOpt;
        // A match is a test one when its unlock code equals the marker. The same marker is
        // excluded by the search for earlier copies in importaGara.
        const bool isTest = testo(g.value(QStringLiteral("CodiceSbloccoReferto"))) == QLatin1String(Gara::testMarker);

        // 1. The match row.
        QVariant idPortale = interoDi(g, "GaraIdPortale");
        // Without a portal number of its own, a normal match takes its GaraId: a document with
        // GaraId 812 and no GaraIdPortale is stored with 812 in both columns. importaGara finds
        // the earlier copy by this column, so a null here would leave that copy unseen at the next
        // import. A test match keeps null.
        if (idPortale.isNull() && !isTest)
            idPortale = garaId;
        QVariant maxBattute = interoDi(g, "MaxBattutePerTurno");
        // A limit below 1 is stored as null: 0 and -1 both become null, while 8 stays 8.
        if (!maxBattute.isNull() && maxBattute.toLongLong() < 1)
            maxBattute = QVariant();
        const QVariant maxGiocatori = interoDi(g, "MaxGiocatori");
        // The limit of each team falls back on the common one. With MaxGiocatori 14, MaxGiocatori1
        // 12 and no MaxGiocatori2, the columns get 14, 12 and 14.
        QVariant maxGiocatori1 = interoDi(g, "MaxGiocatori1");
        if (maxGiocatori1.isNull())
            maxGiocatori1 = maxGiocatori;
        QVariant maxGiocatori2 = interoDi(g, "MaxGiocatori2");
        if (maxGiocatori2.isNull())
            maxGiocatori2 = maxGiocatori;
        // Text and absence are kept apart because step 9 needs both: the line-ups of the home team
        // use the raw text, and have a null letter only when the value is absent.
        const QString casaABTesto = testo(g.value(QStringLiteral("SquadraCasaAB"))).value_or(QString());
        const bool casaABAssente = assente(g.value(QStringLiteral("SquadraCasaAB")));
        // The match row accepts only A or B; anything else, the empty text included, is stored as
        // null.
        const QVariant casaAB = (casaABTesto == QLatin1String("A") || casaABTesto == QLatin1String("B"))
                                    ? QVariant(casaABTesto)
                                    : QVariant();
        // A missing or unreadable flag counts as 0, and this value also decides the default of
        // GaraConCambioCampo below.
        const qint64 opzionale = boolToInt(g.value(QStringLiteral("CampionatoCambioCampoOpzionale"))).value_or(0);
        // Three outcomes: a value in the document wins; without one, the result is 1 if the
        // optional flag is 0, and null otherwise. A value that is present but unreadable also
        // gives null, and does not fall back to 1.
        QVariant conCambioCampo;
        const QJsonValue ccc = g.value(QStringLiteral("GaraConCambioCampo"));
        if (!assente(ccc))
            conCambioCampo = optVar(boolToInt(ccc));
        else if (opzionale == 0)
            conCambioCampo = qint64(1);
        // The object may be missing, and then all its columns are null. A value of another kind is
        // an error, since toObject() would turn it into an empty object and lose the rules
        // silently.
        const QJsonValue mistoV = g.value(QStringLiteral("RegoleMisto"));
        if (!assente(mistoV) && !mistoV.isObject())
            errTipo(QStringLiteral("'RegoleMisto' non è un oggetto"));
        const QJsonObject misto = mistoV.toObject();
        const bool haMisto = mistoV.isObject();
        // Leaves the fields unread when there is no object. When there is one, its fields are as
        // strict as those of the match and a bad one stops the import.
        auto mistoDi = [&](const char* k) { return haMisto ? ricevuto(misto, k) : QVariant(); };

        // All the values are read while the argument list is built, so a field that throws does so
        // before the statement runs. Fields read by ricevuto are strict, while those read by
        // interoDi, numeroDaTesto or boolToInt become null when unreadable. Choose the reader of a
        // new column with that difference in mind.
        w.insert(QStringLiteral("tblGara"),
                 {
                     {"GaraId", garaId},
                     {"GaraIdPortale", idPortale},
                     {"GaraRifStatoReferto", ricevutoOr(g, "StatoReferto", qint64(0))},
                     {"GaraStato", ricevutoOr(g, "Stato", qint64(0))},
                     {"GaraMaxSostituzioni", interoDi(g, "MaxSostituzioni")},
                     {"GaraMaxBattutePerTurno", maxBattute},
                     {"GaraMaxTimeout", interoDi(g, "MaxTimeout")},
                     {"GaraMaxGiocatori", maxGiocatori},
                     {"GaraMaxGiocatori1", maxGiocatori1},
                     {"GaraMaxGiocatori2", maxGiocatori2},
                     {"GaraMaxLiberi", interoDi(g, "MaxLiberi")},
                     {"GaraCambioCampoUltimoSet", ricevuto(g, "CambioCampoUltimoSet")},
                     {"GaraCampionatoNome", ricevuto(g, "CampionatoNome")},
                     {"GaraCampionatoSerie", ricevuto(g, "CampionatoSerie")},
                     {"GaraCampionatoManifestazione", ricevuto(g, "CampionatoManifestazione")},
                     {"GaraCampionatoDivisione", ricevuto(g, "CampionatoDivisione")},
                     {"GaraCampionatoFase", ricevuto(g, "CampionatoFase")},
                     {"GaraPointLimit", ricevuto(g, "PointLimit")},
                     {"GaraPointLimitUltimoSet", ricevuto(g, "PointLimitUltimoSet")},
                     {"GaraScartoVincita", ricevuto(g, "ScartoVincita")},
                     {"GaraGoldenSet", ricevuto(g, "GoldenSet")},
                     {"GaraGoldenSetPointLimit", ricevuto(g, "GoldenSetPointLimit")},
                     {"GaraGoldenSetDistanzaVincitaSet", ricevuto(g, "GoldenSetDistanzaVincitaSet")},
                     {"GaraGoldenSetCambioCampo", ricevuto(g, "GoldenSetCambioCampo")},
                     {"GaraPointLimitMax", numeroDaTesto(g, "PointLimitMax")},
                     {"GaraPointLimitMaxUltimoSet", numeroDaTesto(g, "PointLimitMaxUltimoSet")},
                     {"GaraGoldenSetPointLimitMax", numeroDaTesto(g, "GoldenSetPointLimitMax")},
                     {"GaraDataOra", ricevuto(g, "DataOra")},
                     {"GaraDataOraInizio", ricevuto(g, "DataOraInizio")},
                     {"GaraDataOraFine", ricevuto(g, "DataOraFine")},
                     {"GaraNumero", ricevuto(g, "Numero")},
                     {"GaraCodice", ricevutoOr(g, "Codice", QString(""))},
                     {"GaraImpiantoCodice", ricevuto(g, "ImpiantoCodice")},
                     {"GaraImpiantoNome", ricevuto(g, "ImpiantoNome")},
                     {"GaraImpiantoLuogo", ricevuto(g, "ImpiantoLuogo")},
                     {"GaraSocietaCasaCodice", ricevuto(g, "SocietaCasaCodice")},
                     {"GaraSquadraCasaId", ricevuto(g, "SquadraCasaId")},
                     {"GaraSquadraCasaNome", ricevuto(g, "SquadraCasaNome")},
                     {"GaraSquadraCasaNome2", ricevuto(g, "SquadraCasaNome2")},
                     {"GaraSocietaOspiteCodice", ricevuto(g, "SocietaOspiteCodice")},
                     {"GaraSquadraOspiteId", ricevuto(g, "SquadraOspiteId")},
                     {"GaraSquadraOspiteNome", ricevuto(g, "SquadraOspiteNome")},
                     {"GaraSquadraOspiteNome2", ricevuto(g, "SquadraOspiteNome2")},
                     {"GaraSquadraCasaAB", casaAB},
                     {"GaraPuntiCasa", ricevutoOr(g, "SquadraCasaPunti", qint64(0))},
                     {"GaraPuntiOspite", ricevutoOr(g, "SquadraOspitePunti", qint64(0))},
                     {"GaraSquadraCasaFirmaCapitano", ricevuto(g, "SquadraCasaFirmaCapitano")},
                     {"GaraSquadraOspiteFirmaCapitano", ricevuto(g, "SquadraOspiteFirmaCapitano")},
                     {"GaraSquadraCasaFirmaAllenatore", ricevuto(g, "SquadraCasaFirmaAllenatore")},
                     {"GaraSquadraOspiteFirmaAllenatore", ricevuto(g, "SquadraOspiteFirmaAllenatore")},
                     {"GaraFirmaPrimoArbitro", ricevuto(g, "FirmaPrimoArbitro")},
                     {"GaraFirmaSecondoArbitro", ricevuto(g, "FirmaSecondoArbitro")},
                     {"GaraFirmaSegnapunti", ricevuto(g, "FirmaSegnapunti")},
                     {"GaraFirmaGsPrimoArbitro", ricevuto(g, "FirmaGsPrimoArbitro")},
                     {"GaraFirmaGsSecondoArbitro", ricevuto(g, "FirmaGsSecondoArbitro")},
                     {"GaraFirmaGsSegnapunti", ricevuto(g, "FirmaGsSegnapunti")},
                     {"GaraCodiceSbloccoReferto", ricevuto(g, "CodiceSbloccoReferto")},
                     {"GaraCampionatoCambioCampoOpzionale", opzionale},
                     {"GaraConCambioCampo", conCambioCampo},
                     {"GaraConAllenatorePraticante", optVar(boolToInt(g.value(QStringLiteral("GaraConAllenatorePraticante"))))},
                     {"GaraRegoleMistoBloccante", haMisto ? optVar(boolToInt(misto.value(QStringLiteral("Bloccante")))) : QVariant()},
                     {"GaraRegoleMistoMinF", mistoDi("MinF")},
                     {"GaraRegoleMistoMaxF", mistoDi("MaxF")},
                     {"GaraRegoleMistoInCampoMinF", mistoDi("InCampoMinF")},
                     {"GaraRegoleMistoInCampoMaxF", mistoDi("InCampoMaxF")},
                     {"GaraRegoleMistoMinM", mistoDi("MinM")},
                     {"GaraRegoleMistoMaxM", mistoDi("MaxM")},
                     {"GaraRegoleMistoInCampoMinM", mistoDi("InCampoMinM")},
                     {"GaraRegoleMistoInCampoMaxM", mistoDi("InCampoMaxM")},
                 });

        // 2. Result types.
        for (const QJsonValue& e : lista(g, "Risultati")) {
            // The rows of this list and of those below are inserted in document order, and entries
            // are not checked for duplicates here.
            const QJsonObject r = voce(e, "Risultati");
            w.insert(QStringLiteral("tblTipoRisultato"), {{"TipoRisultatoRifGara", garaId},
                                                          {"TipoRisultatoSetCasa", ricevuto(r, "C")},
                                                          {"TipoRisultatoSetOspite", ricevuto(r, "O")}});
        }
        // 3. Athlete rules.
        for (const QJsonValue& e : lista(g, "RegoleAtleti")) {
            const QJsonObject r = voce(e, "RegoleAtleti");
            // Selects which pair of columns is filled. With 1 the two minimum columns are read and
            // the maximum ones are null; with 0 it is the other way round. As only JSON true gives
            // 1, a rule without TipoUnder is stored as a maximum rule. The fields of the unused
            // pair are not read, so a bad value there does not stop the import.
            const qint64 under = veroTest(r.value(QStringLiteral("TipoUnder")));
            w.insert(QStringLiteral("tblRegolaAtleti"),
                     {{"RegolaAtletiRifGara", garaId},
                      {"RegolaAtletiTipoBlocco", ricevutoOr(r, "TipoBlocco", qint64(0))},
                      {"RegolaAtletiTipoUnder", under},
                      {"RegolaAtletiAnno", ricevuto(r, "Anno")},
                      {"RegolaAtletiMinimoAReferto", under ? ricevuto(r, "MinimoAReferto") : QVariant()},
                      {"RegolaAtletiSempreInCampo", under ? ricevuto(r, "SempreInCampo") : QVariant()},
                      {"RegolaAtletiMassimoAReferto", under ? QVariant() : ricevuto(r, "MassimoAReferto")},
                      {"RegolaAtletiMassimoInCampo", under ? QVariant() : ricevuto(r, "MassimoInCampo")}});
        }
        // 4. Athlete archives, home then away.
        for (const auto& [chiave, casa] : {std::pair{"SquadraCasaArchivioAtleti", 1}, std::pair{"SquadraOspiteArchivioAtleti", 0}}) {
            // The key serves both to find the list and to name it in error texts, while casa is
            // stored as 1 for the home team and 0 for the away team.
            for (const QJsonValue& e : lista(g, chiave)) {
                const QJsonObject a = voce(e, chiave);
                w.insert(QStringLiteral("tblArchivioAtleta"), {{"ArchivioAtletaRifGara", garaId},
                                                               {"ArchivioAtletaCasa", qint64(casa)},
                                                               {"ArchivioAtletaMatricola", ricevuto(a, "Matricola")},
                                                               {"ArchivioAtletaNome", nomeTrim(a, chiave)},
                                                               {"ArchivioAtletaDataNascita", ricevuto(a, "DataNascita")},
                                                               {"ArchivioAtletaSesso", testoDi(a, "Sesso")}});
            }
        }
        // 5. Persons of each team.
        for (const auto& [chiave, casa] : {std::pair{"SquadraCasaPersone", 1}, std::pair{"SquadraOspitePersone", 0}}) {
            for (const QJsonValue& e : lista(g, chiave)) {
                const QJsonObject p = voce(e, chiave);
                // May be none; the lookup below then searches for an empty code, which the table
                // does not have, and gives 1.
                const auto funzione = testo(p.value(QStringLiteral("Funzione")));
                // Team members and the available officials of step 8 share this table. Here
                // PersonaCasa is 1 or 0, there it is null, and that is what tells the two groups
                // apart.
                w.insert(QStringLiteral("tblPersona"),
                         {{"PersonaRifGara", garaId},
                          {"PersonaRifTipoPersona", tipiPersona().value(funzione.value_or(QString()), 1)},
                          {"PersonaSJ", veroTest(p.value(QStringLiteral("SJ")))},
                          {"PersonaCasa", qint64(casa)},
                          {"PersonaNome", nomeTrim(p, chiave)},
                          {"PersonaMatricola", ricevuto(p, "Matricola")},
                          {"PersonaDataNascita", ricevuto(p, "DataNascita")},
                          {"PersonaSesso", testoDi(p, "Sesso")},
                          {"PersonaComitato", QString("")},
                          {"PersonaRiferimentoCamp3", ricevuto(p, "RiferimentoCamp3")}});
            }
        }
        // 6. Team lists: athletes and staff assignments.
        static const QStringList ruoliStaff = {QStringLiteral("A"),  QStringLiteral("VA"), QStringLiteral("FT"),
                                               QStringLiteral("M"),  QStringLiteral("D"),  QStringLiteral("AP")};
        // Each entry goes one of two ways by its Ruolo: "Atl", "L1" and "L2" become a row of
        // tblAtleta, while a staff role fills a column of the match row. An entry with any other
        // role, or none, writes nothing and raises no error.
        for (const auto& [chiave, casa] : {std::pair{"SquadraCasaTesserati", 1}, std::pair{"SquadraOspiteTesserati", 0}}) {
            for (const QJsonValue& e : lista(g, chiave)) {
                const QJsonObject t = voce(e, chiave);
                const QString ruolo = testo(t.value(QStringLiteral("Ruolo"))).value_or(QString());
                if (ruolo == QLatin1String("Atl") || ruolo == QLatin1String("L1") || ruolo == QLatin1String("L2")) {
                    // Both libero flags come from the one role, so at most one of them is 1: "L1"
                    // gives 1 and 0, "L2" gives 0 and 1, "Atl" gives 0 and 0.
                    w.insert(QStringLiteral("tblAtleta"),
                             {{"AtletaMatricola", ricevuto(t, "Matricola")},
                              {"AtletaRifGara", garaId},
                              {"AtletaCasa", qint64(casa)},
                              {"AtletaNumeroMaglia", ricevuto(t, "NumeroMaglia")},
                              {"AtletaCapitano", veroTest(t.value(QStringLiteral("Capitano")))},
                              {"AtletaLibero1", qint64(ruolo == QLatin1String("L1"))},
                              {"AtletaLibero2", qint64(ruolo == QLatin1String("L2"))},
                              {"AtletaInfortunato", veroTest(t.value(QStringLiteral("Infortunato")))},
                              {"AtletaEscluso", veroTest(t.value(QStringLiteral("Escluso")))},
                              {"AtletaNumeroMagliaCambiato", ricevuto(t, "NumeroMagliaCambiato")},
                              {"AtletaRiferimentoCamp3", ricevuto(t, "RiferimentoCamp3")}});
                } else if (ruoliStaff.contains(ruolo)) {
                    // The column name comes from the fixed list of roles above, never from the data.
                    const QString colonna = (casa ? QStringLiteral("GaraSquadraCasaMatricola")
                                                  : QStringLiteral("GaraSquadraOspiteMatricola"))
                                            + ruolo;
                    // Updates the row inserted in step 1, so that step has to come first. For the
                    // away team and role "VA" the column is GaraSquadraOspiteMatricolaVA. Each
                    // role has a single column per team, so when a role occurs twice the last
                    // entry wins. A role added to ruoliStaff needs its two columns in tblGara.
                    w.execute(QStringLiteral("UPDATE tblGara SET %1 = ? WHERE GaraId = ?").arg(colonna),
                              {ricevuto(t, "Matricola"), garaId});
                }
            }
        }
        // 7. Match officials.
        for (const QJsonValue& e : lista(g, "UfficialiGara")) {
            const QJsonObject u = voce(e, "UfficialiGara");
            // The missing texts of an official are stored as empty and not as null. The PIN column
            // takes nothing from the document, and its value goes through protectSecret like a
            // secret.
            w.insert(QStringLiteral("tblUfficialeGara"),
                     {{"UfficialeGaraRifGara", garaId},
                      {"UfficialeGaraNome", nomeUfficiale(u)},
                      {"UfficialeGaraRuolo", ricevuto(u, "Ruolo")},
                      {"UfficialeGaraMatricola", ricevuto(u, "Matricola")},
                      {"UfficialeGaraComitato", ricevutoOr(u, "Comitato", QString(""))},
                      {"UfficialeGaraSJ", veroTest(u.value(QStringLiteral("SJ")))},
                      {"UfficialeGaraPasswordCrypt", ricevutoOr(u, "PasswordCrypt", QString(""))},
                      {"UfficialeGaraInfoCertAlias", ricevutoOr(u, "InfoCertAlias", QString(""))},
                      {"UfficialeGaraInfoCertPin", db.protectSecret(QString(""))}});
        }
        // 8. The officials' pool.
        for (const QJsonValue& e : lista(g, "UfficialiGaraDisponibili")) {
            const QJsonObject p = voce(e, "UfficialiGaraDisponibili");
            const QString funzione = testo(p.value(QStringLiteral("Funzione"))).value_or(QString());
            // Only "S" gives type 4; every other function, a missing one included, gives 7.
            // PersonaFunzione keeps the text as it was read, so the difference is not lost.
            w.insert(QStringLiteral("tblPersona"),
                     {{"PersonaRifGara", garaId},
                      {"PersonaRifTipoPersona", qint64(funzione == QLatin1String("S") ? 4 : 7)},
                      {"PersonaSJ", qint64(0)},
                      {"PersonaCasa", QVariant()},
                      {"PersonaNome", nomeUfficiale(p)},
                      {"PersonaMatricola", ricevuto(p, "Matricola")},
                      {"PersonaComitato", ricevutoOr(p, "Comitato", QString(""))},
                      {"PersonaPasswordCrypt", ricevutoOr(p, "PasswordCrypt", QString(""))},
                      {"PersonaFunzione", funzione}});
        }
        // 9. Sets with their line-ups and events.
        const QVariant letteraCasa = casaABAssente ? QVariant() : QVariant(casaABTesto);
        // The away letter is the opposite of the home one: A gives B, and B gives A. It has no
        // null case, so with no home letter in the document the away line-ups are stored under A
        // while the home ones have a null letter.
        const QString letteraOspite = casaABTesto == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A");
        // Observations get new identifiers when they are inserted in step 10, so a number carried
        // over in the text of an event would point to the wrong row or to none.
        static const QRegularExpression osservazioneId(QStringLiteral("&?OsservazioneId=\\d+"));
        for (const QJsonValue& e : lista(g, "Set")) {
            const QJsonObject s = voce(e, "Set");
            // Read once and written to the set, its line-ups and its events alike, since the match
            // and this number are what ties them together.
            const QVariant numero = ricevuto(s, "Numero");
            // Kept as raw JSON to derive SetTerminato, while SetStato stores the same field
            // through ricevuto. Only the number 2 marks the set as ended; 1, 3 and the text "2"
            // give 0.
            const QJsonValue stato = s.value(QStringLiteral("Stato"));
            w.insert(QStringLiteral("tblSet"),
                     {{"SetRifGara", garaId},
                      {"SetNumero", numero},
                      {"SetPuntiCasa", ricevuto(s, "SquadraCasaPunti")},
                      {"SetPuntiSetSuccessivoCasa", ricevuto(s, "SquadraCasaPuntiSetSuccessivo")},
                      {"SetPuntiOspite", ricevuto(s, "SquadraOspitePunti")},
                      {"SetPuntiSetSuccessivoOspite", ricevuto(s, "SquadraOspitePuntiSetSuccessivo")},
                      {"SetSquadraSxAB", ricevutoOr(s, "SquadraSxAB", QString(""))},
                      {"SetPossessoPallaAB", ricevutoOr(s, "PossessoPallaAB", QString(""))},
                      {"SetGoldenSet", veroTest(s.value(QStringLiteral("SetGoldenSet")))},
                      {"SetDecisivo", veroTest(s.value(QStringLiteral("SetDecisivo")))},
                      {"SetTerminato", qint64(stato.isDouble() && stato.toDouble() == 2 ? 1 : 0)},
                      {"SetStato", ricevuto(s, "Stato")},
                      {"SetDataOraInizio", ricevuto(s, "DataOraInizio")},
                      {"SetDataOraFine", ricevuto(s, "DataOraFine")}});
            // Joins two scores into one text: 12 and 9 become "12-9". The home value alone decides
            // whether there is a score at all. If it is absent the result is null, even with an
            // away value; if only the away value is missing the text ends at the dash, as in
            // "12-".
            auto punteggio = [](const QJsonObject& f, const char* casa, const char* ospite) -> QVariant {
                if (assente(f.value(QLatin1String(casa))))
                    return QVariant();
                return testo(f.value(QLatin1String(casa))).value_or(QString()) + QLatin1Char('-')
                       + testo(f.value(QLatin1String(ospite))).value_or(QString());
            };
            for (const auto& [chiave, lettera] :
                 {std::pair{"SquadraCasaFormazione", letteraCasa}, std::pair{"SquadraOspiteFormazione", QVariant(letteraOspite)}}) {
                for (const QJsonValue& fe : lista(s, chiave)) {
                    const QJsonObject f = voce(fe, chiave);
                    // Each of the three kinds of change has its own pair of score fields, and a
                    // change without a home score leaves its column null.
                    w.insert(QStringLiteral("tblFormazione"),
                             {{"FormazioneRifGara", garaId},
                              {"FormazioneSquadraAB", lettera},
                              {"FormazioneSetNumero", numero},
                              {"FormazionePosizione", ricevuto(f, "Posizione")},
                              {"FormazioneNumeroMaglia", ricevuto(f, "NumeroMaglia")},
                              {"FormazioneCambioNumeroMaglia", ricevuto(f, "NumeroMagliaSost")},
                              {"FormazioneCambioNumeroMagliaSZ", ricevuto(f, "NumeroMagliaSostSZ")},
                              {"FormazioneCambioNumeroMagliaLibero", ricevuto(f, "NumeroMagliaLibero")},
                              {"FormazioneCambioPunteggio", punteggio(f, "PuntiSostCasa", "PuntiSostOspite")},
                              {"FormazioneCambioPunteggio2", punteggio(f, "PuntiSost2Casa", "PuntiSost2Ospite")},
                              {"FormazioneCambioPunteggioSZ", punteggio(f, "PuntiSostSZCasa", "PuntiSostSZOspite")}});
                }
            }
            for (const QJsonValue& ee : lista(s, "Scout")) {
                const QJsonObject ev = voce(ee, "Scout");
                QVariant vars;
                // Works on a copy from which every match of the pattern is removed:
                // "X=1&OsservazioneId=57" becomes "X=1". An event without a text keeps null, while
                // one that held nothing but the identifier ends up with an empty text.
                if (const auto t = testo(ev.value(QStringLiteral("AzioneVars"))))
                    vars = QString(*t).remove(osservazioneId);
                w.insert(QStringLiteral("tblScout"),
                         {{"ScoutRifGara", garaId},
                          {"ScoutSquadraSxAB", ricevuto(ev, "SquadraSxAB")},
                          {"ScoutNumeroSet", numero},
                          {"ScoutDataOra", ricevuto(ev, "DataOra")},
                          {"ScoutSquadra", ricevuto(ev, "Squadra")},
                          {"ScoutPuntiCasa", ricevuto(ev, "SquadraCasaPunti")},
                          {"ScoutPuntiOspite", ricevuto(ev, "SquadraOspitePunti")},
                          {"ScoutFormazioneCasaOffset", ricevuto(ev, "FormazioneCasaOffset")},
                          {"ScoutFormazioneOspiteOffset", ricevuto(ev, "FormazioneOspiteOffset")},
                          {"ScoutPossessoPallaAB", ricevuto(ev, "PossessoPallaAB")},
                          {"ScoutAzioneTipo", ricevuto(ev, "AzioneTipo")},
                          {"ScoutAzioneVars", vars},
                          {"ScoutRicorsivo", ricevuto(ev, "Ricorsivo")}});
            }
        }
        // 10. Observations (new identifiers on the device).
        for (const QJsonValue& e : lista(g, "OsservazioniDati")) {
            const QJsonObject o = voce(e, "OsservazioniDati");
            // The time of an observation comes under the key Orario. Its golden set column holds 1
            // or null and not 0, unlike the flags written through veroTest, so a query on it must
            // test for null.
            w.insert(QStringLiteral("tblOsservazione"),
                     {{"OsservazioneRifGara", garaId},
                      {"OsservazioneNumeroSet", ricevuto(o, "NumeroSet")},
                      {"OsservazioneDataOra", ricevuto(o, "Orario")},
                      {"OsservazioneSquadraAB", ricevuto(o, "SquadraAB")},
                      {"OsservazionePuntiCasa", ricevuto(o, "PuntiCasa")},
                      {"OsservazionePuntiOspite", ricevuto(o, "PuntiOspite")},
                      {"OsservazioneTesto", ricevuto(o, "Testo")},
                      {"OsservazioneGoldenSet",
                       o.value(QStringLiteral("GoldenSet")) == QJsonValue(true) ? QVariant(qint64(1)) : QVariant()}});
        }
        // 11. Roster notes, under the session's user.
        const AuthState& auth = m_scope.get<AuthNotifier>().state();
        // Takes the session as it is at the time of writing, not the copy importaGara made at its
        // start. With no account the user is null and the notes are still written.
        const QVariant utente = auth.account ? optVar(auth.account->utenteId) : QVariant();
        for (const QJsonValue& e : lista(g, "NoteGara")) {
            const QJsonObject n = voce(e, "NoteGara");
            // The user column is filled from the session; nothing in the entry is read for it.
            w.insert(QStringLiteral("tblNoteGara"), {{"NoteGaraRifGara", garaId},
                                                     {"NoteGaraRifUtente", utente},
                                                     {"NoteGaraDataOra", ricevuto(n, "DataOra")},
                                                     {"NoteGaraSetNumero", ricevuto(n, "SetNumero")},
                                                     {"NoteGaraPunteggio", ricevuto(n, "Punteggio")},
                                                     {"NoteGaraCosa", ricevuto(n, "Cosa")},
                                                     {"NoteGaraCasa", ricevuto(n, "Casa")},
                                                     {"NoteGaraAB", ricevuto(n, "AB")},
                                                     {"NoteGaraVars", ricevuto(n, "Vars")}});
        }
        // 12. The queue, stored as already completed; its time arrives in milliseconds.
        for (const QJsonValue& e : lista(g, "tblSincro")) {
            const QJsonObject q = voce(e, "tblSincro");
            const QJsonValue ms = q.value(QStringLiteral("SincroDataOra"));
            QVariant secondi;
            // A missing time stays null, and a time that is not a number ends the import. The
            // value loses its fraction first and is then divided as an integer, so 1999.7 becomes
            // 1999 and then 1 second, cut and not rounded.
            if (!assente(ms)) {
                if (!ms.isDouble())
                    errTipo(QStringLiteral("'SincroDataOra' non è un numero"));
                secondi = static_cast<qint64>(std::trunc(ms.toDouble())) / 1000;
            }
            // The two state flags are fixed here and not read from the entry, so an item the
            // document describes as still open or in progress is stored as closed. The attempt
            // count, the error and the processing times are kept as received.
            w.insert(QStringLiteral("tblSincro"),
                     {{"SincroRifGara", garaId},
                      {"SincroDataOra", secondi},
                      {"SincroDati", ricevuto(q, "SincroDati")},
                      {"SincroInElaborazione", qint64(0)},
                      {"SincroDataOraInizioElaborazione", ricevuto(q, "SincroDataOraInizioElaborazione")},
                      {"SincroDataOraFineElaborazione", ricevuto(q, "SincroDataOraFineElaborazione")},
                      {"SincroTentativo", ricevuto(q, "SincroTentativo")},
                      {"SincroError", ricevuto(q, "SincroError")},
                      {"SincroCompletata", qint64(1)}});
        }
    } catch (const ErroreScrittura& e) {
        // Only the failures raised by the readers and the writer end here; an exception of another
        // type passes on to the caller.
        return e.errore;
    }
    return {};
}

// Fetches the document of a match and stores it in place of the earlier portal copy. The answer
// passes a chain of checks, each with its own refusal. If it carries a code to confirm, a trial
// write and a second request come next. The real write follows in one transaction, and only after
// it has succeeded is the match selected and the success message published. A refusal is returned
// without a log entry, while an unexpected failure is also recorded.
QCoro::Task<Esito> GareNotifier::importaGara(qint64 garaId, std::optional<QString> codiceSblocco)
{
    // A copy and not a reference: the session can change during the two waits on the network, and
    // the values used here have to stay those of one account.
    const AuthState auth = m_scope.get<AuthNotifier>().state();
    // The platform is part of the test because it is dereferenced just below to build the address.
    if (!auth.account || auth.account->valido != 1 || !auth.piattaforma)
        co_return Esito::rifiutato(QStringLiteral("Effettuare il login prima"));

    // The notifier can be destroyed while the coroutine is suspended. The pointer then becomes
    // null, so it must be tested after each co_await and before any member, m_scope included, is
    // used again.
    QPointer<GareNotifier> self(this);
    const QString pagina = Endpoints::datiPerReferto(auth.piattaforma->dominio.value_or(QString()));
    const qint64 utenteId = auth.account->utenteId.value_or(0);
    // Encoded because it is pasted into a query string: a character such as & in it would
    // otherwise begin a new parameter. Both requests use it.
    const QString pc = SyncItems::encodeComponent(auth.account->password.value_or(QString()));

    // Every unexpected failure is recorded and told in the one text of its kind.
    auto fallimento = [this, garaId](const QString& messaggio, TipoErrore tipo, bool locale) {
        // Records the failure and builds the result in one step. With locale true the user gets
        // the general import text; with false the text is empty, and the one caller that does so
        // discards the result. It uses this, so it may run only where self has been found alive.
        m_scope.get<ErrorLogger>().logError(QStringLiteral("importaGara: ") + messaggio, std::nullopt, tipo,
                                            {.gareId = garaId, .modulo = QStringLiteral("gara_provider.importaGara")});
        return Esito::fallito(locale ? GareTesti::messaggioErroreImport() : QString());
    };

    // The parts are already percent-encoded, which is why the address is later read with
    // fromEncoded and not encoded a second time.
    QString indirizzo = pagina + queryBase(utenteId) + QStringLiteral("&GaraId=") + QString::number(garaId)
                        + QStringLiteral("&pc=") + pc;
    // An empty unlock code counts as none, and the parameter is then left out altogether.
    if (codiceSblocco && !codiceSblocco->isEmpty())
        indirizzo += QStringLiteral("&csr=") + SyncItems::encodeComponent(*codiceSblocco);
    // Arguments are built before the co_await (GCC 12 mishandles temporaries inside it).
    const QUrl url_r = QUrl::fromEncoded(indirizzo.toUtf8());
    auto task_r = m_scope.get<ApiClient>().get(url_r);
    const ApiResult r = co_await std::move(task_r);
    // Nothing can be logged or published any more, as both need the destroyed object; the refusal
    // therefore carries no text.
    if (!self)
        co_return Esito::rifiutato();
    // Here the log and the user get different texts: the error goes to the log, and the result is
    // built from the network message instead of the one fallimento returns.
    if (!r.ok()) {
        (void)fallimento(r.error->text(), TipoErrore::unhandled, false);
        co_return Esito::fallito(GareTesti::messaggioErroreRete(*r.error));
    }
    // The server did answer, so this is a refusal that tells the status code and is not recorded
    // in the log.
    if (r.response.statusCode != 200)
        co_return Esito::rifiutato(QStringLiteral("Errore server: ") + QString::number(r.response.statusCode));

    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(r.response.testo().toUtf8(), &pe);
    if (pe.error != QJsonParseError::NoError)
        co_return fallimento(QStringLiteral("FormatException: ") + pe.errorString(), TipoErrore::parse, true);
    if (!doc.isObject())
        co_return fallimento(QStringLiteral("risposta non è un oggetto JSON"), TipoErrore::parse, true);
    const QJsonObject risposta = doc.object();
    // The order of the tests matters, because the first one that applies decides the answer: the
    // version message, then a requested logout, then a refusal marked by tipo, and only then the
    // match itself.
    if (!GareJson::assente(risposta.value(QStringLiteral("msgVersione"))))
        co_return Esito::rifiutato(GareJson::testo(risposta.value(QStringLiteral("msgVersione"))).value_or(QString()));
    if (const auto logout = PortaleNotifier::messaggioLogoutRichiesto(risposta)) {
        // The request is handed to the portal's notifier, which the whole application shares, and
        // the same text also becomes the answer to this import.
        m_scope.get<PortaleNotifier>().richiediLogout(*logout);
        co_return Esito::rifiutato(*logout);
    }
    // The mere presence of tipo marks a refusal, whatever its value; msg only supplies the text.
    if (!GareJson::assente(risposta.value(QStringLiteral("tipo")))) {
        const auto msg = GareJson::testo(risposta.value(QStringLiteral("msg")));
        co_return Esito::rifiutato(msg.value_or(QStringLiteral("Errore sconosciuto")));
    }
    const QJsonValue gareV = risposta.value(QStringLiteral("Gare"));
    // A missing or empty list means that the portal has no match to give, and is a plain refusal.
    // A list of the wrong shape, such as an object or [3], fails the next test and is logged as a
    // parse error.
    if (GareJson::assente(gareV) || (gareV.isArray() && gareV.toArray().isEmpty()))
        co_return Esito::rifiutato(QStringLiteral("Nessun dato gara ricevuto dal server"));
    if (!gareV.isArray() || !gareV.toArray().first().isObject())
        co_return fallimento(QStringLiteral("'Gare' non valido"), TipoErrore::parse, true);
    // Only the first match is imported; further entries are ignored.
    const QJsonObject gara = gareV.toArray().first().toObject();
    // From here on the number in the document is used, not the garaId that was asked for: the
    // removal, the confirmation and the selection all follow it. The log entries keep the
    // requested one.
    const auto idOpt = GareJson::intero(gara.value(QStringLiteral("GaraId")));
    if (!idOpt)
        co_return Esito::rifiutato(QStringLiteral("GaraId mancante nei dati ricevuti"));
    const qint64 id = *idOpt;

    // The earlier portal copy is replaced, and the new one written with its first scoresheet-state
    // item, in one transaction: a failure leaves the earlier copy as it was.
    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    // Removes the earlier copy, writes the new one and, if conCoda is set, queues its state item.
    // It has to run inside a transaction, because a failure after the removal would otherwise lose
    // the earlier copy. Its reference captures stay valid over the second request, since those
    // locals live in the coroutine's frame.
    auto scrivi = [&](bool conCoda) -> DbStatus {
        // The test for NULL is needed on its own: in SQL a comparison of NULL with <> is not true,
        // so a copy without an unlock code would not be found. Test matches are left out, and so
        // do not cause a removal.
        auto precedenti = db.select(QStringLiteral("SELECT GaraId FROM tblGara WHERE GaraIdPortale = ? AND "
                                                   "(GaraCodiceSbloccoReferto IS NULL OR GaraCodiceSbloccoReferto <> ?)"),
                                    {id, QLatin1String(Gara::testMarker)});
        if (!precedenti)
            return precedenti.error();
        // The removal has to come before the insert, which writes the same GaraId again. On a
        // first import there is nothing to remove and the step is skipped.
        if (!precedenti->isEmpty())
            if (auto st = _eliminaGaraInterna(id, true); !st)
                return st;
        if (auto st = _inserisciGaraImportata(gara); !st)
            return st;
        // accodaStatoReferto reports only success or failure, so an error is made up here; without
        // it the transaction would commit a match that lacks its queue item.
        if (conCoda && !accodaStatoReferto(id))
            return DbError{DbError::Kind::Sql, QStringLiteral("accodamento ModificaStatoReferto non riuscito")};
        return {};
    };
    // Sorts the failures for the log: a Type error comes from the content of the document, the
    // others from the database. The user sees the same import text in both cases.
    auto fallimentoScrittura = [&](const DbStatus& st) {
        return fallimento(st.errorMessage(),
                          st.error().kind == DbError::Kind::Type ? TipoErrore::parse : TipoErrore::database, true);
    };

    const QString csr = GareJson::testo(gara.value(QStringLiteral("CSRcrypt"))).value_or(QString());
    // A confirmation takes place only if the document carries CSRcrypt and its number is neither 1
    // nor 2; otherwise the code goes straight to the final write.
    const bool daConfermare = id != 1 && id != 2 && !csr.isEmpty();
    if (daConfermare) {
        // The portal confirms the unlock code before anything is replaced, so that a refused code
        // never costs the device its earlier copy. The document is first written and rolled back,
        // so that a document the device cannot store is never confirmed on the portal.
        const QString provaFallita = QStringLiteral("prova di scrittura");
        // The block returns an error even when every write succeeded, which makes the transaction
        // roll back. The State kind with this exact text is the sign of a good trial. The queue
        // item is left out, so it is attempted for the first time in the final write.
        const DbStatus prova = db.transaction([&]() -> DbStatus {
            if (auto st = scrivi(false); !st)
                return st;
            return DbError{DbError::Kind::State, provaFallita};
        });
        // Both kind and text are compared, since a real failure could be of the State kind too.
        // Calling error() needs no test first, because no path through the block returns success.
        if (!(prova.error().kind == DbError::Kind::State && prova.errorMessage() == provaFallita))
            co_return fallimentoScrittura(prova);

        // Goes to the same page as the first request, with the code taken from the document in
        // place of the one typed by the user.
        const QString conferma = pagina + queryBase(utenteId) + QStringLiteral("&GaraId=") + QString::number(id)
                                 + QStringLiteral("&CSRcrypt=") + SyncItems::encodeComponent(csr)
                                 + QStringLiteral("&pc=") + pc;
        // Arguments are built before the co_await (GCC 12 mishandles temporaries inside it).
    const QUrl url_c = QUrl::fromEncoded(conferma.toUtf8());
    auto task_c = m_scope.get<ApiClient>().get(url_c);
    const ApiResult c = co_await std::move(task_c);
        // The second wait needs its own test, as the first one says nothing about what happened
        // since.
        if (!self)
            co_return Esito::rifiutato();
        QJsonObject esito;
        // Stays true only for a complete answer: connection made, status 200 and a JSON object as
        // body. Each other case counts as no confirmation.
        bool letto = c.ok() && c.response.statusCode == 200;
        if (letto) {
            const QJsonDocument cd = QJsonDocument::fromJson(c.response.testo().toUtf8());
            letto = cd.isObject();
            esito = cd.object();
        }
        // Stopping here leaves the device as it was, because the trial has been rolled back and
        // the final write has not begun.
        if (!letto)
            co_return Esito::rifiutato(
                QStringLiteral("La gara non è stata presa in carico per mancanza conferma Codice di Sblocco"));
        // Only the text "ok" confirms. A missing esito counts as a refusal, told with msg, or with
        // the fixed text when msg is missing or empty.
        if (GareJson::testo(esito.value(QStringLiteral("esito"))).value_or(QString()) != QLatin1String("ok")) {
            const auto msg = GareJson::testo(esito.value(QStringLiteral("msg")));
            co_return Esito::rifiutato(msg && !msg->isEmpty() ? *msg : QStringLiteral("Conferma codice sblocco fallita"));
        }
    }

    // Repeats the write of the trial, this time with the queue item and without the forced error,
    // so that it is committed. Matches that need no confirmation are written here for the first
    // time.
    if (const DbStatus scritto = db.transaction([&] { return scrivi(true); }); !scritto)
        co_return fallimentoScrittura(scritto);

    // Comes after the commit, so the selection finds the new rows, and before the message, which
    // is added to m_state as the selection has left it.
    selezionaGara(id);
    publish(m_state.copyWith({.successMessage = QStringLiteral("Gara importata con successo")}));
    co_return Esito::fatto();
}
