// The undo: takes back the newest action of the current set, event by event along its chain,
// and undoes back to a chosen event across set ends.
//
// The events of one action are reversed and deleted in one transaction together with their
// items: a failure leaves either the whole action or none of it.

#include "providers/referee_provider/referee_provider.h"

#include "providers/referee_provider/referee_coda.h"
#include "models/row_reader.h"
#include "providers/referee_provider/referee_rules.h"
#include "providers/referee_provider/scout_descriptions.h"

#include <QPointer>
#include <QSet>

using namespace RefereeRules;

namespace {

bool eCodice(const Scout& s, const char* codice)
{
    return s.azioneTipo == QLatin1String(codice);
}

// Points a team needs to win the set when its opponent has p. With pointLimit 25 and scarto 2, p =
// 20 gives 25 and p = 24 gives 26. If max is 27, p = 26 would need 28 and is cut to 27, while p =
// 27 has already reached the cap, so one more point, 28, decides.
int obiettivo(const RegoleSet& r, int p)
{
    int t = std::max(static_cast<int>(r.pointLimit), p + static_cast<int>(r.scarto));
    if (r.max && *r.max < t)
        t = p < *r.max ? static_cast<int>(*r.max) : p + 1;
    return t;
}

// Returns a closure to be run later on the queue. It captures copies, so it does not depend on the
// event or the options still existing when it runs.
ElementoCoda eliminaScout(const Gara& gara, const QString& codice, const SyncItems::EliminaScoutOpzioni& o)
{
    return [gara, codice, o](RefereeCoda& s) { return s.queueEliminaScout(codice, gara, o); };
}

} // namespace

// Reverses the last event of the set according to its code, deletes its row and adds the matching
// items to coda. It opens no transaction: the caller must hold one around the call. nullopt means
// there was nothing to take back. ricaricaRoster is set to true but not reset, so one flag can
// serve a whole chain of calls. Codes without a branch, such as "TO", just lose their row.
std::optional<Scout> RefereeNotifier::annullaUnEvento(RefereeDb& d, const Gara& gara, int numeroSet,
                                                      QList<ElementoCoda>& coda, bool& ricaricaRoster)
{
    const QList<Scout> eventi = d.leggiScoutSet(gara.id, numeroSet);
    if (eventi.isEmpty() || !eventi.last().id)
        return std::nullopt;
    const Scout ev = eventi.last();
    // The events before this one, needed by the "SZ" branch to find what the lineup held earlier.
    const QList<Scout> precedenti = eventi.mid(0, eventi.size() - 1);
    const QString& dett = ev.azioneVars;
    // A missing or non-numeric detail comes back as nullopt, and the branches then skip the update
    // that depends on it.
    auto num = [&dett](const char* chiave) { return ScoutDettagli::numero(dett, QString::fromLatin1(chiave)); };
    auto val = [&dett](const char* chiave) { return ScoutDettagli::valore(dett, QString::fromLatin1(chiave)); };

    // A private Lavoro for the observation deletions of this event; its queue is merged into coda
    // at the end. The set number is overwritten so that it follows the parameter.
    Lavoro l = nuovoLavoro(gara);
    l.numeroSet = numeroSet;
    // An event without a side is treated as the home team's. The side is then needed in three
    // forms: co for events, the letter ab for lineup rows and casa (1 or 0) for athlete rows.
    const QString co = ev.squadra && !ev.squadra->isEmpty() ? *ev.squadra : QStringLiteral("C");
    const QString ab = letteraDiLato(l.casaAB, co);
    const int casa = co == QLatin1String("C") ? 1 : 0;
    const qint64 g = gara.id;
    // Ends in "AND ", so whoever uses it must add a further condition, and must bind match and set
    // number first.
    const QString chiaveSet = QStringLiteral("OsservazioneRifGara = ? AND OsservazioneNumeroSet = ? AND ");
    // Deletes by text pattern in this set and adds nothing to the queue.
    auto cancellaLocale = [&](const QString& modello) {
        d.esegui(QStringLiteral("DELETE FROM tblOsservazione WHERE ") + chiaveSet + QStringLiteral("OsservazioneTesto LIKE ?"),
                 {g, numeroSet, modello});
    };
    // Also ends in "AND ". Its three values are bound as match, letter, set, after the values of
    // the SET clause and before those of the added condition.
    const QString formazioni =
        QStringLiteral(" WHERE FormazioneRifGara = ? AND FormazioneSquadraAB = ? AND FormazioneSetNumero = ? AND ");

    SyncItems::EliminaScoutOpzioni opzioni;
    opzioni.numeroSet = static_cast<int>(ev.numeroSet);
    opzioni.dataOra = formatDataOraSyncFromString(ev.dataOra);
    QList<ElementoCoda> dopoSetSuccessivo; // the items of the next set's events, before the set end's own

    // These events store the id of the observation written with them, so that row can be addressed
    // exactly instead of through its text.
    if ((eCodice(ev, "PS") || eCodice(ev, "PG") || eCodice(ev, "GT")) && num("OsservazioneId")) {
        _eliminaOsservazioniConSync(l, QStringLiteral("OsservazioneRifGara = ? AND OsservazioneId = ?"),
                                    {g, *num("OsservazioneId")});
    }

    // The event holds the score after the point, so one is taken from the side that scored: 12-9
    // with squadra "C" goes back to 11-9. The set also returns to stato 1.
    if (eCodice(ev, "PT")) {
        d.esegui(QStringLiteral("UPDATE tblSet SET SetPuntiCasa = ?, SetPuntiOspite = ?, SetStato = 1 WHERE SetRifGara = ? AND "
                                "SetNumero = ?"),
                 {ev.puntiCasa - (co == QLatin1String("C") ? 1 : 0), ev.puntiOspite - (co == QLatin1String("O") ? 1 : 0), g,
                  numeroSet});
        // The queued item carries the score as the event recorded it, 12-9 in that example, not
        // the reduced one.
        opzioni.puntiCasa = static_cast<int>(ev.puntiCasa);
        opzioni.puntiOspite = static_cast<int>(ev.puntiOspite);
    } else if (eCodice(ev, "SS")) {
        d.esegui(QStringLiteral("UPDATE tblSet SET SetPuntiCasa = NULL, SetPuntiOspite = NULL, SetDataOraInizio = NULL, "
                                "SetStato = 0 WHERE SetRifGara = ? AND SetNumero = ?"),
                 {g, numeroSet});
        // Starting the first set also started the match, so the match loses its start time and
        // returns to stato 0 with it.
        if (numeroSet <= 1)
            d.esegui(QStringLiteral("UPDATE tblGara SET GaraDataOraInizio = NULL, GaraStato = 0 WHERE GaraId = ?"), {g});
    } else if (eCodice(ev, "SE")) {
        // The set row is needed to learn who won and whether it was a golden set. The update that
        // follows reopens the set but keeps its score, which is what the previous events of the
        // set build on.
        const auto righe = d.seleziona(QStringLiteral("SELECT * FROM tblSet WHERE SetRifGara = ? AND SetNumero = ?"),
                                       {g, numeroSet});
        d.esegui(QStringLiteral("UPDATE tblSet SET SetStato = 1, SetTerminato = 0, SetDataOraFine = NULL WHERE SetRifGara = ? "
                                "AND SetNumero = ?"),
                 {g, numeroSet});
        std::optional<SetGara> riga;
        if (!righe.isEmpty()) {
            const auto s = SetGara::fromMap(righe.first());
            // An unreadable row aborts the undo by exception, before the caller reaches its
            // commit.
            if (!s)
                throw RefereeErrore{s.errorMessage()};
            riga = *s;
        }
        const bool golden = riga && riga->goldenSet.value_or(false);
        // A golden set has its own result fields and signatures, so those are cleared and the
        // count of sets won is left as it was.
        if (golden) {
            d.esegui(QStringLiteral("UPDATE tblGara SET GaraGoldenSetCasa = NULL, GaraGoldenSetOspite = NULL, GaraDataOraFine = "
                                    "NULL, GaraFirmaGsPrimoArbitro = NULL, GaraFirmaGsSecondoArbitro = NULL, "
                                    "GaraFirmaGsSegnapunti = NULL, GaraRifStatoReferto = 2, GaraStato = 1 WHERE GaraId = ?"),
                     {g});
        } else if (riga) {
            // Missing points count as 0, so a set without a score is handled like a tie: the match
            // is reopened but no count is lowered.
            const qint64 pc = riga->puntiCasa.value_or(0);
            const qint64 po = riga->puntiOspite.value_or(0);
            const QString riapri = QStringLiteral("GaraDataOraFine = NULL, GaraFirmaPrimoArbitro = NULL, "
                                                  "GaraFirmaSecondoArbitro = NULL, GaraFirmaSegnapunti = NULL, "
                                                  "GaraRifStatoReferto = 2, GaraStato = 1");
            if (pc != po) {
                // Only a set with a winner added to a count.
                const QString colonna = pc > po ? QStringLiteral("GaraPuntiCasa") : QStringLiteral("GaraPuntiOspite");
                const auto gare = d.seleziona(QStringLiteral("SELECT %1 FROM tblGara WHERE GaraId = ?").arg(colonna), {g});
                if (!gare.isEmpty()) {
                    // The count is read, lowered by one and kept within 0 to 999. A set ended
                    // 25-20 with GaraPuntiCasa at 2 leaves 1; a null count becomes 0. colonna can
                    // be placed in the SQL text because it is one of two fixed names.
                    const qint64 vinti = RowReader::asIntOrNull(gare.first().value(colonna)).value_or(0);
                    d.esegui(QStringLiteral("UPDATE tblGara SET %1 = ?, %2 WHERE GaraId = ?").arg(colonna, riapri),
                             {std::clamp<qint64>(vinti - 1, 0, 999), g});
                }
            } else {
                d.esegui(QStringLiteral("UPDATE tblGara SET %1 WHERE GaraId = ?").arg(riapri), {g});
            }
        }
        // The announcement of the deciding set is looked for in the whole match, without a set
        // number. Taking back a golden set leaves it, since that set comes after the regular ones.
        if (!golden) {
            d.esegui(QStringLiteral("DELETE FROM tblOsservazione WHERE OsservazioneRifGara = ? AND OsservazioneTesto LIKE ?"),
                     {g, QStringLiteral("Si disputa SET DI SPAREGGIO %")});
        }
        // The next set and everything recorded in it go.
        const int successivo = numeroSet + 1;
        // The events must be read before the deletions below, because their codes, times and
        // scores are needed to build the queue items.
        const QList<Scout> eventiSuccessivo = d.leggiScoutSet(g, successivo);
        // Goes from newest to oldest, the order in which they would have been undone one by one.
        // Point events also carry their score, as in the "PT" branch.
        for (auto it = eventiSuccessivo.crbegin(); it != eventiSuccessivo.crend(); ++it) {
            SyncItems::EliminaScoutOpzioni o;
            o.numeroSet = successivo;
            o.dataOra = formatDataOraSyncFromString(it->dataOra);
            if (it->azioneTipo == QLatin1String("PT")) {
                o.puntiCasa = static_cast<int>(it->puntiCasa);
                o.puntiOspite = static_cast<int>(it->puntiOspite);
            }
            dopoSetSuccessivo.append(eliminaScout(gara, it->azioneTipo, o));
        }
        d.esegui(QStringLiteral("DELETE FROM tblScout WHERE ScoutRifGara = ? AND ScoutNumeroSet = ?"), {g, successivo});
        d.esegui(QStringLiteral("DELETE FROM tblFormazione WHERE FormazioneRifGara = ? AND FormazioneSetNumero = ?"),
                 {g, successivo});
        d.esegui(QStringLiteral("DELETE FROM tblSet WHERE SetRifGara = ? AND SetNumero = ?"), {g, successivo});
    } else if (eCodice(ev, "LI")) {
        // The libero came in, so the slot showing this number as libero is emptied.
        if (const auto in = num("AtletaId_In"))
            d.esegui(QStringLiteral("UPDATE tblFormazione SET FormazioneCambioNumeroMagliaLibero = NULL") + formazioni
                         + QStringLiteral("FormazioneCambioNumeroMagliaLibero = ?"),
                     {g, ab, numeroSet, *in});
    } else if (eCodice(ev, "LO")) {
        // Here AtletaId_Out is the libero who left and AtletaId_In the player who came back. That
        // player may stand in the slot as starter, substitute or exceptional substitute, hence one
        // number bound three times. With In 8 and Out 3, the row holding 8 in one of those columns
        // shows libero 3 again.
        const auto in = num("AtletaId_In");
        const auto out = num("AtletaId_Out");
        if (in && out)
            d.esegui(QStringLiteral("UPDATE tblFormazione SET FormazioneCambioNumeroMagliaLibero = ?") + formazioni
                         + QStringLiteral("(FormazioneNumeroMaglia = ? OR FormazioneCambioNumeroMaglia = ? OR "
                                          "FormazioneCambioNumeroMagliaSZ = ?)"),
                     {*out, g, ab, numeroSet, *in, *in, *in});
    } else if (eCodice(ev, "LS")) {
        // One libero replaced another: the slot holding the incoming number gets the outgoing one
        // back.
        const auto in = num("AtletaId_In");
        const auto out = num("AtletaId_Out");
        if (in && out)
            d.esegui(QStringLiteral("UPDATE tblFormazione SET FormazioneCambioNumeroMagliaLibero = ?") + formazioni
                         + QStringLiteral("FormazioneCambioNumeroMagliaLibero = ?"),
                     {*out, g, ab, numeroSet, *in});
    } else if (eCodice(ev, "SO")) {
        // A slot records a substitution in two stages, and the lineup tells which one to reverse.
        // Say 12 replaced starter 5, and 5 later returned. Undoing the return (In 5, Out 12) finds
        // row 5 with a second score.
        const auto in = num("AtletaId_In");
        const auto out = num("AtletaId_Out");
        if (in && out) {
            const auto rientro = d.seleziona(QStringLiteral("SELECT FormazioneId FROM tblFormazione") + formazioni
                                                 + QStringLiteral("FormazioneNumeroMaglia = ? AND FormazioneCambioPunteggio2 IS "
                                                                  "NOT NULL AND FormazioneCambioPunteggio2 <> ''"),
                                             {g, ab, numeroSet, *in});
            if (!rientro.isEmpty()) {
                // Starter's return: clearing the second score alone keeps the first substitution,
                // so the substitute counts as on court again.
                d.esegui(QStringLiteral("UPDATE tblFormazione SET FormazioneCambioPunteggio2 = NULL") + formazioni
                             + QStringLiteral("FormazioneNumeroMaglia = ? AND FormazioneCambioPunteggio2 IS NOT NULL AND "
                                              "FormazioneCambioPunteggio2 <> ''"),
                         {g, ab, numeroSet, *in});
            } else {
                // First entry: the row of starter Out that holds substitute In loses both the
                // number and the score of the change.
                d.esegui(QStringLiteral("UPDATE tblFormazione SET FormazioneCambioNumeroMaglia = NULL, "
                                        "FormazioneCambioPunteggio = NULL")
                             + formazioni + QStringLiteral("FormazioneNumeroMaglia = ? AND FormazioneCambioNumeroMaglia = ?"),
                         {g, ab, numeroSet, *out, *in});
            }
        }
    } else if (eCodice(ev, "SZ")) {
        ricaricaRoster = true;
        const auto in = num("AtletaId_In");
        const auto out = num("AtletaId_Out");
        if (in && out) {
            // Read before the update below, which overwrites the column this search relies on. The
            // row supplies the starter's number.
            const auto righe = d.seleziona(QStringLiteral("SELECT FormazioneNumeroMaglia FROM tblFormazione") + formazioni
                                               + QStringLiteral("FormazioneCambioNumeroMagliaSZ = ? ORDER BY FormazionePosizione"),
                                           {g, ab, numeroSet, *in});
            // Looks for an earlier exceptional substitution of the same side in this set that
            // brought the outgoing player in. If 7 gave way to 14 and 14 to 9, undoing the second
            // finds the first: the slot shows 14 again with the score of that moment. Undoing the
            // first finds none, so both columns become NULL.
            std::optional<QString> punteggioPrima;
            for (auto it = precedenti.crbegin(); it != precedenti.crend(); ++it) {
                if (it->azioneTipo == QLatin1String("SZ") && it->squadra.value_or(QStringLiteral("C")) == co
                    && ScoutDettagli::numero(it->azioneVars, QStringLiteral("AtletaId_In")) == *out) {
                    punteggioPrima = testoPunteggio(static_cast<int>(it->puntiCasa), static_cast<int>(it->puntiOspite));
                    break;
                }
            }
            d.esegui(QStringLiteral("UPDATE tblFormazione SET FormazioneCambioNumeroMagliaSZ = ?, "
                                    "FormazioneCambioPunteggioSZ = ?")
                         + formazioni + QStringLiteral("FormazioneCambioNumeroMagliaSZ = ?"),
                     {punteggioPrima ? QVariant(*out) : QVariant(), punteggioPrima ? QVariant(*punteggioPrima) : QVariant(),
                      g, ab, numeroSet, *in});
            const QString riammesso = QStringLiteral("AtletaEscluso = 0");
            // The outgoing player is readmitted in both cases.
            d.ripristinaAtleta(g, casa == 1, *out, riammesso);
            // Without an earlier exceptional substitution the slot may have held an ordinary
            // substitute. With starter 5, substitute 12 and exceptional entry 9, Out is 12 and the
            // starter is 5, so both are readmitted.
            if (!punteggioPrima && !righe.isEmpty()) {
                const auto titolare = RowReader::asIntOrNull(righe.first().value(QStringLiteral("FormazioneNumeroMaglia")));
                if (titolare && *titolare != *out)
                    d.ripristinaAtleta(g, casa == 1, *titolare, riammesso);
            }
            // Its own observation only: the newest with exactly its text.
            _eliminaOsservazioniConSync(
                l,
                QStringLiteral("OsservazioneId = (SELECT MAX(OsservazioneId) FROM tblOsservazione WHERE ") + chiaveSet
                    + QStringLiteral("OsservazioneTesto = ?)"),
                {g, numeroSet, QStringLiteral("n° %1 - n° %2 SOST. ECCEZ.").arg(*out).arg(*in)});
        }
    } else if (eCodice(ev, "IN")) {
        ricaricaRoster = true;
        if (const auto maglia = num("AtletaId")) {
            d.ripristinaAtleta(g, casa == 1, *maglia, QStringLiteral("AtletaInfortunato = 0"));
            // The leading "n° " keeps shirt 7 from matching the text of shirt 17, and the first
            // "%" allows other words before it.
            cancellaLocale(QStringLiteral("%n° %1 INF (%").arg(*maglia));
        }
    } else if (eCodice(ev, "DI")) {
        ricaricaRoster = true;
        if (const auto maglia = num("NumeroMaglia")) {
            d.ripristinaAtleta(g, casa == 1, *maglia, QStringLiteral("AtletaEscluso = 0"));
            // The text is matched by shirt number within this set, and the athlete is readmitted
            // along with it.
            _eliminaOsservazioniConSync(l, chiaveSet + QStringLiteral("OsservazioneTesto LIKE ?"),
                                        {g, numeroSet, QStringLiteral("%n° %1 DICH. INABILE%").arg(*maglia)});
        }
    } else if (eCodice(ev, "RD")) {
        ricaricaRoster = true;
        const auto vecchio = num("OldLibero");
        const auto nuovo = num("NewLibero");
        if (vecchio && nuovo) {
            // Both athletes are read before the updates: the one below clears the new libero's
            // changed number, which is still needed to recognise the observation text.
            const std::optional<AtletaMotore> vecchioAtleta = d.atletaDellaMaglia(g, casa == 1, *vecchio);
            const std::optional<AtletaMotore> nuovoAtleta = d.atletaDellaMaglia(g, casa == 1, *nuovo);
            // A declaration of inability holds for the rest of the match: one made in any earlier set
            // keeps the old libero out, whichever of his numbers it named.
            const auto dichiarazioni = d.seleziona(
                QStringLiteral("SELECT ScoutAzioneVars FROM tblScout WHERE ScoutRifGara = ? AND ScoutAzioneTipo = 'DI' "
                               "AND COALESCE(ScoutSquadra, 'C') = ? AND ScoutId < ?"),
                {g, co, *ev.id});
            const bool dichiaratoInabile = std::any_of(dichiarazioni.begin(), dichiarazioni.end(), [&](const QVariantMap& r) {
                const auto n = ScoutDettagli::numero(r.value(QStringLiteral("ScoutAzioneVars")).toString(),
                                                     QStringLiteral("NumeroMaglia"));
                // A declaration may name the shirt number in the event or another number of the
                // same athlete, so both are compared. The query stops at events older than this
                // one.
                return n && (*n == *vecchio || (vecchioAtleta && vecchioAtleta->haMaglia(*n)));
            });
            // With an earlier declaration the old libero stays excluded, since undoing the
            // redesignation does not undo the declaration.
            if (!dichiaratoInabile)
                d.ripristinaAtleta(g, casa == 1, *vecchio, QStringLiteral("AtletaEscluso = 0"));
            // The new libero becomes an ordinary player again: both libero marks and the changed
            // number are removed.
            d.esegui(QStringLiteral("UPDATE tblAtleta SET AtletaLibero1 = 0, AtletaLibero2 = 0, AtletaNumeroMagliaCambiato = "
                                    "NULL WHERE AtletaRifGara = ? AND AtletaCasa = ? AND AtletaNumeroMaglia = ?"),
                     {g, casa, *nuovo});
            // If the new libero stands in a slot of this set, the old one takes that place back.
            d.esegui(QStringLiteral("UPDATE tblFormazione SET FormazioneCambioNumeroMagliaLibero = ?") + formazioni
                         + QStringLiteral("FormazioneCambioNumeroMagliaLibero = ?"),
                     {*vecchio, g, ab, numeroSet, *nuovo});
            // The observation names the two liberos as the scorer saw them, which for a libero who
            // plays with another number is not the registered number the details hold.
            QSet<qint64> vecchi{*vecchio};
            if (vecchioAtleta && vecchioAtleta->magliaVisualizzata())
                vecchi.insert(*vecchioAtleta->magliaVisualizzata());
            QSet<qint64> nuovi{*nuovo};
            if (nuovoAtleta && nuovoAtleta->magliaVisualizzata())
                nuovi.insert(*nuovoAtleta->magliaVisualizzata());
            // Tries the pairs of possible numbers. With old libero 4 shown as 20 and new libero 9
            // shown as 9, the texts "n° 4 - n° 9" and "n° 20 - n° 9" are looked for; equal numbers
            // collapse in the sets.
            for (qint64 o : vecchi) {
                for (qint64 n : nuovi)
                    cancellaLocale(QStringLiteral("%n° %1 - n° %2 RIDES. LIBERO%").arg(o).arg(n));
            }
        }
    } else if (eCodice(ev, "RG") || eCodice(ev, "PE")) {
        // The score is recalculated if the sanction gave a point and the set is among those in
        // m_state. Other "RG" and "PE" events just lose their row.
        const bool nelloStato = std::any_of(m_state.sets.begin(), m_state.sets.end(),
                                            [&](const SetGara& s) { return s.numero == numeroSet; });
        if (val("PuntoPenalita") == QStringLiteral("1") && nelloStato) {
            const auto righe = d.seleziona(QStringLiteral("SELECT * FROM tblSet WHERE SetRifGara = ? AND SetNumero = ?"),
                                           {g, numeroSet});
            if (!righe.isEmpty()) {
                const auto s = SetGara::fromMap(righe.first());
                if (!s)
                    throw RefereeErrore{s.errorMessage()};
                int h = static_cast<int>(s->puntiCasa.value_or(0));
                int o = static_cast<int>(s->puntiOspite.value_or(0));
                const int hn = static_cast<int>(s->puntiSetSuccessivoCasa.value_or(0));
                const int on = static_cast<int>(s->puntiSetSuccessivoOspite.value_or(0));
                // A penalty point goes to the opponent of the sanctioned side, so a sanction on
                // "C" is taken from the away score.
                if (ev.squadra.value_or(QString()) == QLatin1String("C"))
                    o -= 1;
                else
                    h -= 1;
                // Points beyond the end of a set are stored as points of the next set. Adding them
                // back gives each side's full total, which is then split again.
                const int th = h + hn;
                const int to = o + on;
                const RegoleSet r = RegoleSet::per(gara, s->decisivo, s->goldenSet.value_or(false));
                // The targets are crossed: home's target depends on the away score, and the
                // reverse.
                const int tgh = obiettivo(r, o);
                const int tgo = obiettivo(r, h);
                int pc = 0, po = 0, pssc = 0, psso = 0;
                // Home still exceeds its target. With pointLimit 25, scarto 2 and no max, take
                // 25-20 with 3 home points carried over and a sanction on "O": h becomes 24, th 27
                // and tgh 25. The set stays 25-20 and 2 points are carried over. The next branch
                // mirrors this for the away side.
                if (th > to && th > tgh) {
                    pc = tgh;
                    pssc = th - tgh;
                    po = o;
                    psso = on;
                } else if (to > th && to > tgo) {
                    po = tgo;
                    psso = to - tgo;
                    pc = h;
                    pssc = hn;
                } else {
                    // Neither side goes beyond its target, so the totals belong to this set and
                    // nothing is carried over: 18-15 with a sanction on "C" becomes 18-14.
                    pc = th;
                    po = to;
                }
                d.esegui(QStringLiteral("UPDATE tblSet SET SetPuntiCasa = ?, SetPuntiOspite = ?, SetPuntiSetSuccessivoCasa = ?, "
                                        "SetPuntiSetSuccessivoOspite = ? WHERE SetRifGara = ? AND SetNumero = ?"),
                         {pc, po, pssc, psso, g, numeroSet});
                // The item carries the recalculated scores, so whoever receives it need not repeat
                // the split.
                opzioni.extraDati = {{QStringLiteral("pc"), QString::number(pc)},
                                     {QStringLiteral("po"), QString::number(po)},
                                     {QStringLiteral("pssc"), QString::number(pssc)},
                                     {QStringLiteral("psso"), QString::number(psso)}};
            }
        }
    } else if (eCodice(ev, "PS")) {
        // Losing the set replaced its score; the event's details hold the one from before, which
        // is put back if both values are there.
        const auto pc = num("PuntiCasa");
        const auto po = num("PuntiOspite");
        if (pc && po)
            d.esegui(QStringLiteral("UPDATE tblSet SET SetPuntiCasa = ?, SetPuntiOspite = ? WHERE SetRifGara = ? AND SetNumero = ?"),
                     {*pc, *po, g, numeroSet});
        _eliminaOsservazioniConSync(l, chiaveSet + QStringLiteral("OsservazioneTesto LIKE ?"),
                                    {g, numeroSet, QStringLiteral("INCOMPLETA%")});
    } else if (eCodice(ev, "AC")) {
        d.esegui(QStringLiteral("UPDATE tblSet SET SetSquadraSxAB = '' WHERE SetRifGara = ? AND SetNumero = ?"), {g, numeroSet});
    } else if (eCodice(ev, "CC")) {
        // The event stores the left side after the change of court, so the other letter is
        // restored: "A" gives "B", and other values give "A".
        d.esegui(QStringLiteral("UPDATE tblSet SET SetSquadraSxAB = ? WHERE SetRifGara = ? AND SetNumero = ?"),
                 {ev.squadraSxAB == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A"), g, numeroSet});
    } else if (eCodice(ev, "MP")) {
        const auto cp = num("CasaPrima");
        const auto op = num("OspitePrima");
        if (cp && op) {
            d.esegui(QStringLiteral("UPDATE tblSet SET SetPuntiCasa = ?, SetPuntiOspite = ? WHERE SetRifGara = ? AND SetNumero = ?"),
                     {*cp, *op, g, numeroSet});
            // The previous score is part of the condition, so of several corrections in the set
            // the observation matching this one's starting score is removed.
            d.esegui(QStringLiteral("DELETE FROM tblOsservazione WHERE ") + chiaveSet
                         + QStringLiteral("OsservazioneTesto LIKE ? AND OsservazionePuntiCasa = ? AND "
                                          "OsservazionePuntiOspite = ?"),
                     {g, numeroSet, QStringLiteral("ANNUL.%"), *cp, *op});
        }
    } else if (eCodice(ev, "GT")) {
        if (const auto prima = num("RifStatoRefertoPrecedente"))
            d.esegui(QStringLiteral("UPDATE tblGara SET GaraRifStatoReferto = ? WHERE GaraId = ?"), {*prima, g});
        // This event concerns the whole match, so the set number and time filled in above are
        // taken out of its item.
        opzioni.numeroSet.reset();
        opzioni.dataOra.reset();
    } else if (eCodice(ev, "PG")) {
        // A missing value counts as 2, which means play had begun, and the reset to not started is
        // skipped.
        const qint64 prima = num("rifstatorefertoprec").value_or(2);
        if (prima < 2) {
            // Lost before play began: the match goes back to not started (the set ends taken back
            // before this event reopened it as a match in play).
            d.esegui(QStringLiteral("UPDATE tblGara SET GaraDataOraInizio = NULL, GaraRifStatoReferto = ?, GaraStato = 0 "
                                    "WHERE GaraId = ?"),
                     {prima, g});
            // No set number in the condition: the sets of the whole match are put back to not
            // started.
            d.esegui(QStringLiteral("UPDATE tblSet SET SetStato = 0, SetTerminato = 0, SetDataOraInizio = NULL WHERE "
                                    "SetRifGara = ?"),
                     {g});
        }
        // The match was lost while this set had not begun, so the set is emptied on its own, even
        // when play had begun in an earlier one.
        if (val("SetNonIniziato") == QStringLiteral("1")) {
            d.esegui(QStringLiteral("UPDATE tblSet SET SetPuntiCasa = NULL, SetPuntiOspite = NULL, SetDataOraInizio = NULL, "
                                    "SetDataOraFine = NULL, SetStato = 0, SetTerminato = 0 WHERE SetRifGara = ? AND "
                                    "SetNumero = ?"),
                     {g, numeroSet});
        }
    }

    // Done for every code, with or without a branch. With the row gone, the next call finds the
    // preceding event as the last one, which is how the caller walks along the chain.
    d.esegui(QStringLiteral("DELETE FROM tblScout WHERE ScoutId = ?"), {*ev.id});

    // Items are added in the order observations, next set's events, then this event.
    coda += l.coda;
    coda += dopoSetSuccessivo;
    coda.append(eliminaScout(gara, ev.azioneTipo, opzioni));
    return ev;
}

// Takes back one user action, which may be several events. With ricontrollaFineSet false the check
// for a finished set is left to the caller, as annullaFinoAScout does between its steps.
Esito RefereeNotifier::annullaUltimoScout(bool ricontrollaFineSet)
{
    const auto gara = garaCorrente();
    if (!gara || m_state.currentScouts.isEmpty())
        return Esito::rifiutato();
    const int numeroSet = m_state.currentSetNumber;
    bool ricaricaRoster = false;
    try {
        // The newest event with its whole chain, and all their items, in one transaction.
        RefereeDb d = db();
        RefereeTransazione t(d);
        // This Lavoro gathers the items of the whole chain and reaches confermaLavoro together
        // with the transaction; an exception before that skips it.
        Lavoro l = nuovoLavoro(*gara);
        while (true) {
            const auto tolto = annullaUnEvento(d, *gara, numeroSet, l.coda, ricaricaRoster);
            // The chain goes on while the event just removed is marked ricorsivo or is a "CP". If
            // the newest of three is ricorsivo and the second is neither, two are removed and the
            // third stays. The search stays within numeroSet, so an empty set ends the chain too.
            if (!tolto || !(tolto->ricorsivo || tolto->azioneTipo == QLatin1String("CP")))
                break;
        }
        confermaLavoro(t, l);
    } catch (const RefereeErrore& e) {
        return fallimento(e, __func__);
    }
    // A second try, because the undo is already stored here. A failed reread goes to
    // rilettureFallita and the result is still fatto; reporting a failure would invite a repeat
    // that removes another action.
    try {
        if (ricaricaRoster)
            ricaricaRose(gara->id);
        _reloadCurrentSetData();
        _reloadCurrentGara();
        if (ricontrollaFineSet)
            _ricontrollaFineSet();
    } catch (const RefereeErrore& e) {
        rilettureFallita(e, nuovoLavoro(*gara));
    }
    return Esito::fatto();
}

// Undoes up to and including scoutId. Every step has its own transaction, so stopping midway keeps
// the steps already done. passi counts actions, not events, and dopoPasso is awaited after each of
// them.
QCoro::Task<EsitoAnnullamento> RefereeNotifier::annullaFinoAScout(qint64 scoutId,
                                                                 std::function<QCoro::Task<void>()> dopoPasso)
{
    EsitoAnnullamento esito;
    const auto gara = garaCorrente();
    if (!gara)
        co_return esito;
    const qint64 garaId = gara->id;
    // The notifier may be destroyed while the coroutine is suspended; this pointer then becomes
    // null and shows that the members must not be touched.
    QPointer<RefereeNotifier> self(this);
    // Only an event of the current match: an id of another match would otherwise empty this one.
    auto esiste = [this, garaId](qint64 id) {
        return !db().seleziona(QStringLiteral("SELECT ScoutId FROM tblScout WHERE ScoutId = ? AND ScoutRifGara = ?"),
                               {id, garaId})
                    .isEmpty();
    };
    try {
        // The condition is tested again on each pass because one action may remove several events,
        // the target among them.
        while (esiste(scoutId)) {
            RefereeDb d = db();
            const auto ultimi = d.seleziona(QStringLiteral("SELECT ScoutId FROM tblScout WHERE ScoutRifGara = ? AND ScoutNumeroSet "
                                                           "= ? ORDER BY ScoutId DESC LIMIT 1"),
                                            {garaId, m_state.currentSetNumber});
            if (!ultimi.isEmpty()) {
                const auto ultimo = RowReader::asIntOrNull(ultimi.first().value(QStringLiteral("ScoutId")));
                if (!ultimo)
                    break;
                // No check for a finished set between steps: intermediate scores are passing
                // states, and the check runs once after the loop.
                const Esito passo = annullaUltimoScout(false);
                if (!passo.isFatto()) {
                    esito.esito = passo;
                    break;
                }
                // A step that removed nothing would repeat for ever.
                if (esiste(*ultimo))
                    break;
                ++esito.passi;
                if (dopoPasso) {
                    co_await dopoPasso();
                    if (!self)
                        co_return esito;
                }
                continue;
            }
            // The current set has no events left. In a later set the empty set is removed and the
            // search continues in the one before; in set 1 there is nowhere further back to go.
            const int numero = m_state.currentSetNumber;
            if (numero <= 1)
                break;
            {
                // The inner block ends the transaction before the state is published and read
                // again.
                RefereeTransazione t(d);
                d.esegui(QStringLiteral("DELETE FROM tblFormazione WHERE FormazioneRifGara = ? AND FormazioneSetNumero = ?"),
                         {garaId, numero});
                d.esegui(QStringLiteral("DELETE FROM tblSet WHERE SetRifGara = ? AND SetNumero = ?"), {garaId, numero});
                t.commit();
            }
            // The set number moves back before the reload, and the next pass looks for events in
            // that earlier set.
            publish(m_state.copyWith({.currentSetNumber = numero - 1}));
            _reloadCurrentSetData();
        }
        // Also reached after a break, so steps done before a failed one are still checked.
        if (esito.passi > 0)
            _ricontrollaFineSet();
    } catch (const RefereeErrore& e) {
        // The failure of a step is kept if the later check throws as well.
        if (esito.esito.isFatto())
            esito.esito = fallimento(e, __func__);
    }
    co_return esito;
}
