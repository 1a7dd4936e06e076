/*
 * Stores and clears match signatures in tblGara and queues the changes for the server. Each write
 * shares one transaction with its queue entry, so the local row and the queue change together or
 * not at all. Only after the transaction has succeeded is the match held by CurrentGaraProvider
 * brought up to date. Signatures are addressed by field names without the "Gara" prefix, which is
 * added when the column name is built. Failures go to the error log in full, while the caller gets
 * a shorter text.
 */
#include "features/firme/firme_operazioni.h"

#include "core/database/database_helper.h"
#include "core/network/sync_service.h"
#include "core/utils/error_hooks.h"
#include "core/utils/error_logger.h"
#include "providers/gara_provider.h"
#include "providers/provider_scope.h"
#include "providers/referee_provider/referee_provider.h"

#include <QLocale>
#include <QTime>

namespace FirmeOperazioni {

namespace {

const QString kRifiutoFormazioni = QStringLiteral("Impossibile annullare le firme: ci sono giocatori in formazione");

// Wraps a plain text as a database error, so that a missing match or a failed golden set can leave
// a transaction the same way as an SQL failure.
DbError errore(const QString& testo)
{
    return DbError{DbError::Kind::Sql, testo};
}

// Gives the reason shown to the user, without the technical message. A missing match made by
// errore has kind Sql, so it reads "archivio locale non disponibile" here, while the log has "Gara
// 7 non trovata".
QString motivoBreve(const DbError& e)
{
    switch (e.kind) {
    case DbError::Kind::State:
        return QStringLiteral("nessun database della piattaforma aperto");
    case DbError::Kind::Type:
        return QStringLiteral("dati della gara non leggibili");
    case DbError::Kind::Sql:
        break;
    }
    return QStringLiteral("archivio locale non disponibile");
}

// Logs the full message under the match id and returns the short one; both start with the same
// prefix.
Esito fallito(ProviderScope& scope, qint64 garaId, const QString& prefisso, const DbError& e)
{
    ErrorLogOptions opzioni;
    opzioni.modulo = QStringLiteral("firme");
    opzioni.gareId = garaId;
    scope.get<ErrorLogger>().logError(prefisso + e.message, std::nullopt, TipoErrore::database, opzioni);
    return Esito::fallito(prefisso + motivoBreve(e));
}

// A missing row is an error and not an empty match, so callers may use the value as soon as the
// result tests true.
DbResult<Gara> leggiGara(DatabaseHelper& db, qint64 garaId)
{
    auto r = db.select(QStringLiteral("SELECT * FROM tblGara WHERE GaraId = ?"), {garaId});
    if (!r)
        return r.error();
    if (r->isEmpty())
        return errore(QStringLiteral("Gara %1 non trovata").arg(garaId));
    return Gara::fromMap(r->first());
}

// The stored row becomes the current match when the current match is that match.
void aggiornaCorrente(ProviderScope& scope, qint64 garaId)
{
    auto& corrente = scope.get<CurrentGaraProvider>();
    if (!corrente.state() || corrente.state()->id != garaId)
        return;
    // If the reread fails the old state stays in place and no error is raised, because the write
    // itself has already succeeded.
    auto riletta = leggiGara(scope.get<DatabaseHelper>(), garaId);
    if (riletta)
        corrente.set(*riletta);
}

// campiFirma copies this list on its first call, so that call must not happen while globals are
// still being initialised.
const QStringList kPrePartita = {QStringLiteral("SquadraCasaFirmaCapitano"),
                                 QStringLiteral("SquadraOspiteFirmaCapitano"),
                                 QStringLiteral("SquadraCasaFirmaAllenatore"),
                                 QStringLiteral("SquadraOspiteFirmaAllenatore")};

} // namespace

// The accepted field names: "FirmaSegnapunti" here stands for the column "GaraFirmaSegnapunti". A
// name added to the list also needs a branch in firmaDi and in conFirma; without it the first
// returns no value and the second an unchanged match.
const QStringList& campiFirma()
{
    static const QStringList campi = kPrePartita
                                     + QStringList{QStringLiteral("FirmaPrimoArbitro"),
                                                   QStringLiteral("FirmaSecondoArbitro"),
                                                   QStringLiteral("FirmaSegnapunti"),
                                                   QStringLiteral("FirmaGsPrimoArbitro"),
                                                   QStringLiteral("FirmaGsSecondoArbitro"),
                                                   QStringLiteral("FirmaGsSegnapunti")};
    return campi;
}

// Reads a signature from the match in memory, not from the database. An unknown name gives no
// value, so it looks the same as a signature that is absent.
std::optional<QString> firmaDi(const Gara& g, const QString& campo)
{
    if (campo == QLatin1String("SquadraCasaFirmaCapitano"))
        return g.squadraCasaFirmaCapitano;
    if (campo == QLatin1String("SquadraOspiteFirmaCapitano"))
        return g.squadraOspiteFirmaCapitano;
    if (campo == QLatin1String("SquadraCasaFirmaAllenatore"))
        return g.squadraCasaFirmaAllenatore;
    if (campo == QLatin1String("SquadraOspiteFirmaAllenatore"))
        return g.squadraOspiteFirmaAllenatore;
    if (campo == QLatin1String("FirmaPrimoArbitro"))
        return g.firmaPrimoArbitro;
    if (campo == QLatin1String("FirmaSecondoArbitro"))
        return g.firmaSecondoArbitro;
    if (campo == QLatin1String("FirmaSegnapunti"))
        return g.firmaSegnapunti;
    if (campo == QLatin1String("FirmaGsPrimoArbitro"))
        return g.firmaGsPrimoArbitro;
    if (campo == QLatin1String("FirmaGsSecondoArbitro"))
        return g.firmaGsSecondoArbitro;
    if (campo == QLatin1String("FirmaGsSegnapunti"))
        return g.firmaGsSegnapunti;
    return std::nullopt;
}

// Returns a changed copy and writes nothing to the database. Passing no value clears the
// signature, and an unknown name returns the match as it was.
Gara conFirma(const Gara& g, const QString& campo, const std::optional<QString>& v)
{
    Change<QString> c(v);
    if (campo == QLatin1String("SquadraCasaFirmaCapitano"))
        return g.copyWith({.squadraCasaFirmaCapitano = c});
    if (campo == QLatin1String("SquadraOspiteFirmaCapitano"))
        return g.copyWith({.squadraOspiteFirmaCapitano = c});
    if (campo == QLatin1String("SquadraCasaFirmaAllenatore"))
        return g.copyWith({.squadraCasaFirmaAllenatore = c});
    if (campo == QLatin1String("SquadraOspiteFirmaAllenatore"))
        return g.copyWith({.squadraOspiteFirmaAllenatore = c});
    if (campo == QLatin1String("FirmaPrimoArbitro"))
        return g.copyWith({.firmaPrimoArbitro = c});
    if (campo == QLatin1String("FirmaSecondoArbitro"))
        return g.copyWith({.firmaSecondoArbitro = c});
    if (campo == QLatin1String("FirmaSegnapunti"))
        return g.copyWith({.firmaSegnapunti = c});
    if (campo == QLatin1String("FirmaGsPrimoArbitro"))
        return g.copyWith({.firmaGsPrimoArbitro = c});
    if (campo == QLatin1String("FirmaGsSecondoArbitro"))
        return g.copyWith({.firmaGsSecondoArbitro = c});
    if (campo == QLatin1String("FirmaGsSegnapunti"))
        return g.copyWith({.firmaGsSegnapunti = c});
    return g;
}

// Writes one signature and, on request, creates the golden set in the same transaction. An empty
// value is refused: clearing a signature is the job of annullaFirma.
Esito salvaFirma(ProviderScope& scope, const Gara& gara, const QString& campo, const QString& valore,
                 FirmaPostAction postAction)
{
    // The column comes from the fixed list: no other name ever reaches the statement.
    if (!campiFirma().contains(campo) || valore.isEmpty())
        return Esito::rifiutato();
    const QString colonna = QStringLiteral("Gara") + campo;
    const QString prefisso = QStringLiteral("Errore salvataggio firma: ");
    DatabaseHelper& db = scope.get<DatabaseHelper>();
    // Carries the golden set's own text out of the lambda, which can only return a DbStatus. When
    // it is filled, the text reaches the caller as it is and is not logged a second time.
    QString erroreGoldenSet;
    const DbStatus st = db.transaction([&]() -> DbStatus {
        if (auto r = db.execute(QStringLiteral("UPDATE tblGara SET %1 = ? WHERE GaraId = ?").arg(colonna),
                                {valore, gara.id});
            !r)
            return r.error();
        else if (*r == 0)
            return errore(QStringLiteral("Gara %1 non trovata").arg(gara.id));
        SyncPairs extra;
        if (postAction == FirmaPostAction::creaGoldenSet) {
            // The error returned on failure also undoes the signature written just above, so no
            // signature is kept without its golden set. On success the number goes along with the
            // queued signature: a result of 3 is sent as gs = 1 and gsN = 3.
            const EsitoDi<int> n = scope.get<RefereeNotifier>().creaGoldenSet(gara);
            if (!n) {
                erroreGoldenSet = n.testo();
                return errore(n.testo());
            }
            extra = {{QStringLiteral("gs"), QStringLiteral("1")}, {QStringLiteral("gsN"), QString::number(*n)}};
        }
        // The scoresheet state as stored now (the row in memory may be older).
        auto stored = leggiGara(db, gara.id);
        // Reading inside the transaction, after the update, means the row already contains the new
        // signature.
        if (!stored)
            return stored.error();
        return scope.get<SyncService>().queueFirma(valore, *stored, colonna, extra);
    });
    if (!st.ok()) {
        if (!erroreGoldenSet.isEmpty())
            return Esito::fallito(prefisso + erroreGoldenSet); // already in the error log
        return fallito(scope, gara.id, prefisso, st.error());
    }
    aggiornaCorrente(scope, gara.id);
    return Esito::fatto();
}

// Sets the signature to NULL and queues the cancellation in the same transaction. The name is
// checked against campiFirma because a column cannot be a bound parameter and is pasted into the
// statement.
Esito annullaFirma(ProviderScope& scope, const Gara& gara, const QString& campo)
{
    if (!campiFirma().contains(campo))
        return Esito::rifiutato();
    const QString colonna = QStringLiteral("Gara") + campo;
    DatabaseHelper& db = scope.get<DatabaseHelper>();
    const DbStatus st = db.transaction([&]() -> DbStatus {
        if (auto r = db.execute(QStringLiteral("UPDATE tblGara SET %1 = NULL WHERE GaraId = ?").arg(colonna), {gara.id});
            !r)
            return r.error();
        return scope.get<SyncService>().queueAnnullaFirma(gara, colonna);
    });
    if (!st.ok())
        return fallito(scope, gara.id, QStringLiteral("Errore annullamento firma: "), st.error());
    aggiornaCorrente(scope, gara.id);
    return Esito::fatto();
}

// Counts the line-up rows with a shirt number above zero. Rows holding 0 or NULL do not count:
// numbers 5, 0 and NULL give 1.
EsitoDi<qint64> contaFormazioniConMaglia(ProviderScope& scope, qint64 garaId)
{
    auto r = scope.get<DatabaseHelper>().select(
        QStringLiteral("SELECT COUNT(*) AS n FROM tblFormazione WHERE FormazioneRifGara = ? AND FormazioneNumeroMaglia > 0"),
        {garaId});
    if (!r)
        return fallito(scope, garaId, QStringLiteral("Errore lettura formazioni: "), r.error());
    return r->isEmpty() ? 0 : r->first().value(QStringLiteral("n")).toLongLong();
}

// Clears the four pre-match signatures together and records the fact as an observation. It is
// refused as soon as one line-up row has a shirt number, and the check comes before the
// transaction, so a refusal changes nothing.
Esito annullaFirmePrePartita(ProviderScope& scope, const Gara& gara)
{
    const auto n = contaFormazioniConMaglia(scope, gara.id);
    // The read error was already logged by contaFormazioniConMaglia, so its outcome is passed on
    // as it is.
    if (!n)
        return n.esito();
    if (*n > 0)
        return Esito::rifiutato(kRifiutoFormazioni);
    // The C locale keeps the digits independent of the device language, and the time comes from
    // the scope's clock. At five past nine the text starts with "09:05". The same string goes into
    // the local row and to the server, so the two agree.
    const QString testo = QLocale::c().toString(scope.clock().now().time(), QStringLiteral("HH:mm"))
                          + QStringLiteral(" annullate firme per modifiche ai dati");
    DatabaseHelper& db = scope.get<DatabaseHelper>();
    SyncService& sync = scope.get<SyncService>();
    // Clearing, observation and both queue entries succeed or fail as one. The observation is
    // queued before the cancellation of the signatures.
    const DbStatus st = db.transaction([&]() -> DbStatus {
        if (auto r = db.execute(QStringLiteral("UPDATE tblGara SET GaraSquadraCasaFirmaCapitano = NULL, "
                                               "GaraSquadraOspiteFirmaCapitano = NULL, "
                                               "GaraSquadraCasaFirmaAllenatore = NULL, "
                                               "GaraSquadraOspiteFirmaAllenatore = NULL WHERE GaraId = ?"),
                                {gara.id});
            !r)
            return r.error();
        if (auto r = db.insert(QStringLiteral("INSERT INTO tblOsservazione (OsservazioneRifGara, OsservazioneTesto) "
                                              "VALUES (?, ?)"),
                               {gara.id, testo});
            !r)
            return r.error();
        // The observation is tied to no team, set or score: the team is sent empty, and time, set
        // and points as the literal text "null". The local row holds only the match and the text.
        if (auto r = sync.addSync(QStringLiteral("SalvaOsservazione"), gara,
                                  {{QStringLiteral("esegui"), QStringLiteral("insert")},
                                   {QStringLiteral("OsservazioneSquadraAB"), QString()},
                                   {QStringLiteral("OsservazioneOrario"), QStringLiteral("null")},
                                   {QStringLiteral("OsservazioneNumeroSet"), QStringLiteral("null")},
                                   {QStringLiteral("OsservazionePuntiCasa"), QStringLiteral("null")},
                                   {QStringLiteral("OsservazionePuntiOspite"), QStringLiteral("null")},
                                   {QStringLiteral("OsservazioneTesto"), testo},
                                   {QStringLiteral("OsservazioneGoldenSet"), QStringLiteral("0")}});
            !r)
            return r;
        return sync.queueAnnullaFirme(gara);
    });
    if (!st.ok())
        return fallito(scope, gara.id, QStringLiteral("Errore annullamento firme: "), st.error());
    // Unlike aggiornaCorrente, this neither compares ids nor rereads the row: the caller's copy
    // becomes the current match. The caller must therefore pass the current match with its other
    // fields up to date. The initialisers have to follow the order in which the fields are
    // declared.
    scope.get<CurrentGaraProvider>().set(gara.copyWith({.squadraCasaFirmaAllenatore = std::nullopt,
                                                        .squadraCasaFirmaCapitano = std::nullopt,
                                                        .squadraOspiteFirmaAllenatore = std::nullopt,
                                                        .squadraOspiteFirmaCapitano = std::nullopt}));
    return Esito::fatto();
}

} // namespace FirmeOperazioni
