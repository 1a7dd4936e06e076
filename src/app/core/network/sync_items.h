#pragma once
// The texts of the synchronisation items: what one queued change looks like when it reaches the
// server's Sync.asp page. Everything here is pure (no database, no network), so the exact bytes of
// every kind can be checked on their own. `SyncService` stores these texts and sends them.
//
// Two forms exist:
//   query form   csr=..&GaraIdPortale=..&cosa=..&<note pairs>&<kind pairs>&<chain pair>&_=<ms>
//   form post    <query part>|POST|<body>   (signatures and the cancellation of the pre-match ones)
//
// Each item of a match is chained to the previous one ("PrimoSincro=1" for the first,
// "SincroIdPrecedente=<id>" after that) so that the server can ask again for a missing one.

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <type_traits>
#include <utility>

// Ordered key/value pairs of one item (order is what the server sees).
using SyncPairs = QList<std::pair<QString, QString>>;

// The few fields of a match row that an item needs. Built implicitly from the `Gara` row model
// (or anything with the same field names), so that queue operations take the match row directly.
struct SyncGaraRef {
    qint64 garaId = 0;
    std::optional<qint64> garaIdPortale;
    QString codiceSbloccoReferto; // empty when the match has none
    std::optional<QString> squadraCasaAB;
    qint64 rifStatoReferto = 0;

    SyncGaraRef() = default;

    template <typename G, typename = std::enable_if_t<!std::is_same_v<std::decay_t<G>, SyncGaraRef>>,
              typename = decltype(std::declval<const G&>().codiceSbloccoReferto)>
    SyncGaraRef(const G& g) // NOLINT: implicit on purpose
        : garaId(static_cast<qint64>(g.id))
        , garaIdPortale(optInt(g.idPortale))
        , codiceSbloccoReferto(optText(g.codiceSbloccoReferto).value_or(QString()))
        , squadraCasaAB(optText(g.squadraCasaAB))
        , rifStatoReferto(optInt(g.rifStatoReferto).value_or(0))
    {
    }

    // The identifier the server knows the match by: its portal id, else the local one.
    qint64 garaIdPortalePerSincro() const { return garaIdPortale.value_or(garaId); }
    // Whether this is one of the built-in test matches (never sent to a server).
    bool isTest() const;

private:
    template <typename T>
    static std::optional<qint64> optInt(const std::optional<T>& v)
    {
        return v ? std::optional<qint64>(static_cast<qint64>(*v)) : std::nullopt;
    }
    template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T>>>
    static std::optional<qint64> optInt(T v)
    {
        return static_cast<qint64>(v);
    }
    static std::optional<QString> optText(const std::optional<QString>& v) { return v; }
    static std::optional<QString> optText(const QString& v)
    {
        return v.isNull() ? std::nullopt : std::optional<QString>(v);
    }
};

// The marker of the built-in test matches.
inline constexpr const char* kCodiceGaraTest = "482917";

// The link of an item to the previous item of its match: none means it is the first.
using SyncChain = std::optional<qint64>;

namespace SyncItems {

// ---- encoding -------------------------------------------------------------------------------

// Percent-encodes as a URI component: UTF-8, letters, digits and - _ . ! ~ * ' ( ) kept, every
// other byte %XX in upper case (a space is %20, "+" is %2B).
QString encodeComponent(const QString& text);
// As `encodeComponent`, and then every "'" becomes %27 (values of query-form items).
QString encodeValue(const QString& text);
// Percent-encodes as a query component of an HTML form: as `encodeComponent` but a space is "+".
QString encodeQueryComponent(const QString& text);

// A text as an SQL literal for the server: between single quotes, with every quote inside doubled
// so that a name like D'Angelo stays one literal.
QString sqlLiteral(const QString& text);
// As `sqlLiteral`, or the bare word null for a missing value.
QString sqlLiteralOrNull(const std::optional<QString>& text);
// "1" or "0".
inline QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// ---- building -------------------------------------------------------------------------------

// Joins the note pairs and the kind's pairs: notes first; a key present in both keeps the note's
// place and takes the kind's value.
SyncPairs mergePairs(const SyncPairs& notePairs, const SyncPairs& kindPairs);

// The query-form text of one item.
QString buildSincroDati(const QString& csr, qint64 garaIdPortale, const QString& cosa, const SyncPairs& pairs,
                        SyncChain previous, qint64 nowMs);

// The form-post text of a signature ("Firma", with `quale`, `valore` and the extra pairs).
QString buildFirmaDati(const QString& csr, qint64 garaIdPortale, const QString& quale, const QString& valore,
                       const SyncPairs& extraPostParams, SyncChain previous);
// The form-post text of the cancellation of the pre-match signatures.
QString buildAnnullaFirmeDati(const QString& csr, qint64 garaIdPortale, SyncChain previous);

// The letter of a side: home gets the match's letter ("A" when none; empty stays empty), away
// gets the other one.
QString squadraAB(const std::optional<QString>& squadraCasaAB, bool isCasa);

// A birth date as the quoted eight digits the server expects ("'20010305'"), from day/month/year
// or year-month-day text; "''" when it cannot be read.
QString formatDataNascitaPerSync(const QString& data);

// ---- the pairs of each kind -----------------------------------------------------------------
// `cosa` of every kind, so callers and tests never spell it twice.
namespace Cosa {
inline const QString SquadraCasaAB = QStringLiteral("SquadraCasaAB");
inline const QString UfficialiGara = QStringLiteral("UfficialiGara");
inline const QString GaraConCambioCampo = QStringLiteral("GaraConCambioCampo");
inline const QString InsertPersonaSJ = QStringLiteral("InsertPersonaSJ");
inline const QString InsertAtleta = QStringLiteral("InsertAtleta");
inline const QString ModificaAtleta = QStringLiteral("ModificaAtleta");
inline const QString TogliAtleta = QStringLiteral("TogliAtleta");
inline const QString EliminaAtleta = QStringLiteral("EliminaAtleta");
inline const QString AssegnaTesserato = QStringLiteral("AssegnaTesserato");
inline const QString AssegnaNuovoTesserato = QStringLiteral("AssegnaNuovoTesserato");
inline const QString EliminaTesserato = QStringLiteral("EliminaTesserato");
inline const QString InsSet = QStringLiteral("InsSet");
inline const QString PossessoPalla = QStringLiteral("PossessoPalla");
inline const QString RuotaFormazioneDX = QStringLiteral("RuotaFormazioneDX");
inline const QString RuotaFormazioneSX = QStringLiteral("RuotaFormazioneSX");
inline const QString SvuotaFormazione = QStringLiteral("SvuotaFormazione");
inline const QString InsFormazione = QStringLiteral("InsFormazione");
inline const QString CancFormazione = QStringLiteral("CancFormazione");
inline const QString InsFormazionePrec = QStringLiteral("InsFormazionePrec");
inline const QString SalvaScout = QStringLiteral("SalvaScout");
inline const QString EliminaScout = QStringLiteral("EliminaScout");
inline const QString ModificaFormazioneAtleta = QStringLiteral("ModificaFormazioneAtleta");
inline const QString ModificaStatoReferto = QStringLiteral("ModificaStatoReferto");
inline const QString SalvaOsservazione = QStringLiteral("SalvaOsservazione");
inline const QString EliminaOsservazione = QStringLiteral("EliminaOsservazione");
inline const QString Firma = QStringLiteral("Firma");
inline const QString AnnullaFirmePrePartita = QStringLiteral("AnnullaFirmePrePartita");
} // namespace Cosa

// The staff field of a side: "Squadra" + "Casa"/"Ospite" + "Matricola" + role code.
QString campoTesserato(bool isCasa, const QString& ruolo);

// One logged event as the server stores it (every column of the event row).
struct ScoutSync {
    QString squadraSxAB;          // letter of the team on the left
    int numeroSet = 0;
    QString dataOra;              // event time in the sync form (see formatDataOraSync)
    std::optional<QString> squadra; // "C", "O" or none
    int puntiCasa = 0;
    int puntiOspite = 0;
    int formazioneCasaOffset = 0;
    int formazioneOspiteOffset = 0;
    QString possessoPallaAB;
    QString azioneTipo;           // two-letter action code
    QString azioneVars;           // details as a query string
    bool ricorsivo = false;
    int setStato = 0;
    bool setTerminato = false;
};
SyncPairs salvaScoutPairs(const ScoutSync& s);

// The optional parts of the undo of an event.
struct EliminaScoutOpzioni {
    std::optional<int> numeroSet;
    std::optional<QString> dataOra; // sync form
    std::optional<int> puntiCasa;
    std::optional<int> puntiOspite;
    SyncPairs extraDati;
};
SyncPairs eliminaScoutPairs(const QString& codice, const EliminaScoutOpzioni& o);

// Event time in the form the server expects: "yyyyMMdd HH:mm:ss".
QString formatDataOraSync(const QDateTime& t);

} // namespace SyncItems
