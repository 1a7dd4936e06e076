// A set's life: first server, court sides, start, confirmed end, the next set, the golden set.

#include "providers/referee_provider/referee_provider.h"

#include "providers/referee_provider/referee_coda.h"
#include "models/row_reader.h"
#include "providers/referee_provider/referee_rules.h"

#include <QLocale>

using namespace RefereeRules;

// Changes the set row and queues the new server, but writes no event, unlike assegnaCampo.
Esito RefereeNotifier::setPossessoPalla(const QString& ab)
{
    if (!letteraValida(ab))
        return valoreNonValido(__func__, ab);
    const auto gara = garaCorrente();
    if (!gara || !m_state.currentSet())
        return Esito::rifiutato();
    Lavoro l = nuovoLavoro(*gara);
    // The queued step runs after the lambda that appends it has ended, so it captures copies of
    // the match, the set number and the letter.
    const Gara g = *gara;
    const int n = l.numeroSet;
    if (const auto errore = inTransazione(l, __func__, [&](RefereeDb& d) {
            d.esegui(QStringLiteral("UPDATE tblSet SET SetPossessoPallaAB = ? WHERE SetRifGara = ? AND SetNumero = ?"),
                     {ab, gara->id, n});
            l.coda.append([g, n, ab](RefereeCoda& s) { return s.queuePossessoPalla(g, n, ab); });
        }))
        return *errore;
    return concludi(l);
}

// Stores the left-hand team and records the choice as an "AC" event in the same transaction.
Esito RefereeNotifier::assegnaCampo(const QString& ab)
{
    if (!letteraValida(ab))
        return valoreNonValido(__func__, ab);
    const auto gara = garaCorrente();
    if (!gara || !m_state.currentSet())
        return Esito::rifiutato();
    Lavoro l = nuovoLavoro(*gara);
    if (const auto errore = inTransazione(l, __func__, [&](RefereeDb& d) {
            d.esegui(QStringLiteral("UPDATE tblSet SET SetSquadraSxAB = ? WHERE SetRifGara = ? AND SetNumero = ?"),
                     {ab, gara->id, l.numeroSet});
            l.set->squadraSxAB = ab;
            Scout ac = eventoCorrente(l, QStringLiteral("AC"), std::nullopt);
            // The choice of sides belongs to the time before play, so the event is given a 0-0
            // score, no rotation and no server, whatever eventoCorrente filled in.
            ac.puntiCasa = 0;
            ac.puntiOspite = 0;
            ac.formazioneCasaOffset = 0;
            ac.formazioneOspiteOffset = 0;
            ac.possessoPallaAB = QString();
            scriviEvento(l, ac, 0, false);
        }))
        return *errore;
    return concludi(l);
}

// Creates the set row if there is none, marks the match as started for set 1, brings over carried
// penalty points and writes the "SS" event, all in one transaction.
Esito RefereeNotifier::iniziaSet(const QDateTime& ora)
{
    const auto gara = garaCorrente();
    if (!gara)
        return Esito::rifiutato();
    Lavoro l = nuovoLavoro(*gara);
    const int n = l.numeroSet;
    try {
        RefereeDb d = db();
        // The state goes from 0 before the start to 1 in play and 2 once the end is confirmed. A
        // second start would put the score back to the carried points, so only state 0 is let
        // through.
        if (l.set && l.set->stato != 0)
            return Esito::rifiutato();
        // A set whose sides and first server come from a coin toss cannot start before the toss
        // has chosen the server: its first rally would otherwise rotate the scoring team as if
        // it had won the serve back.
        if (l.set && l.set->possessoPallaAB.isEmpty()
            && isSetConSorteggio(*l.set, d.leggiRisultati(gara->id), gara->conCambioCampo.value_or(false)))
            return Esito::rifiutato(QStringLiteral("Scegliere la squadra al servizio prima di iniziare il set."));

        RefereeTransazione t(d);
        // Sets after the first usually have a row from _creaSetSuccessivo. Without one, the left
        // side is "A" in set 1 and the home team's letter in the others.
        if (!l.set) {
            const QString sx = n == 1 ? QStringLiteral("A") : l.casaAB;
            d.inserisciSetNuovo(gara->id, n, sx);
            const Gara g = *gara;
            l.coda.append([g, n, sx](RefereeCoda& s) { return s.queueInsSet(g, n, sx, false); });
            // The steps below write through `l.set`, so the copy must exist as soon as the row
            // does.
            SetGara nuovo;
            nuovo.numero = n;
            nuovo.squadraSxAB = sx;
            nuovo.puntiCasa = 0;
            nuovo.puntiOspite = 0;
            l.set = nuovo;
        }
        const QString inizio = formatDataOraEvento(ora);
        // Only the first set touches the match row; later starts must not overwrite the match's
        // start time.
        if (n == 1) {
            d.esegui(QStringLiteral("UPDATE tblGara SET GaraRifStatoReferto = 2, GaraStato = 1, GaraDataOraInizio = ? "
                                    "WHERE GaraId = ?"),
                     {inizio, gara->id});
        }
        // The points carried by a penalty given while the previous set's end was pending: the
        // previous set's row holds them (written by the sanction and by the set end, recomputed by
        // the undo), whatever was recorded after that penalty.
        QPair<int, int> riporto{0, 0};
        // Set 1 has no previous row. If set 1 ended with 1 point carried for the home team, set 2
        // starts at 1-0; a missing row or a null column counts as 0.
        if (n >= 2) {
            const auto righe = d.seleziona(QStringLiteral("SELECT SetPuntiSetSuccessivoCasa, SetPuntiSetSuccessivoOspite FROM "
                                                          "tblSet WHERE SetRifGara = ? AND SetNumero = ?"),
                                           {gara->id, n - 1});
            if (!righe.isEmpty()) {
                riporto.first = static_cast<int>(
                    RowReader::asIntOrNull(righe.first().value(QStringLiteral("SetPuntiSetSuccessivoCasa"))).value_or(0));
                riporto.second = static_cast<int>(
                    RowReader::asIntOrNull(righe.first().value(QStringLiteral("SetPuntiSetSuccessivoOspite"))).value_or(0));
            }
        }
        d.esegui(QStringLiteral("UPDATE tblSet SET SetStato = 1, SetDataOraInizio = ?, SetPuntiCasa = ?, "
                                "SetPuntiOspite = ? WHERE SetRifGara = ? AND SetNumero = ?"),
                 {inizio, riporto.first, riporto.second, gara->id, n});
        // The working copy must show the started set before eventoCorrente builds the event from
        // `l`.
        l.set->stato = 1;
        l.set->dataOraInizio = inizio;
        l.set->puntiCasa = riporto.first;
        l.set->puntiOspite = riporto.second;

        // The serving letter in this event matters beyond this set: _creaSetSuccessivo reads it to
        // give the first serve of the next set to the other team.
        Scout ss = eventoCorrente(l, QStringLiteral("SS"), std::nullopt);
        ss.dataOra = inizio;
        // With offset 0 zona returns the line-up position itself, so each player starts in the
        // zone of the line-up.
        ss.formazioneCasaOffset = 0;
        ss.formazioneOspiteOffset = 0;
        scriviEvento(l, ss, 1, false);
        confermaLavoro(t, l);
    } catch (const RefereeErrore& e) {
        return fallimento(e, __func__);
    }
    // The first set's start changes the match's state.
    return n == 1 ? concludiERicarica(l) : concludi(l);
}

// Turns the pending end into stored data: set row, match row, "SE" event and, unless the match is
// over, the next set. It all goes through one transaction, so the set count and the sets cannot
// drift apart.
Esito RefereeNotifier::confermaFineSet(const QString& oraFine)
{
    if (!oraValida(oraFine))
        return valoreNonValido(__func__, oraFine);
    const auto gara = garaCorrente();
    if (!gara || !m_state.fineSetPending)
        return Esito::rifiutato();
    const FineSetInfo fine = *m_state.fineSetPending;
    std::optional<SetGara> finito;
    // The set is looked up by the number in the pending end and not taken from the current set; if
    // it is not among the loaded sets the call is refused.
    for (const SetGara& s : m_state.sets) {
        if (s.numero == fine.numeroSet)
            finito = s;
    }
    if (!finito)
        return Esito::rifiutato();
    Lavoro l = nuovoLavoro(*gara);
    // The work is pointed at the finished set, so that the event and the updates below refer to
    // it.
    l.numeroSet = fine.numeroSet;
    l.set = finito;
    l.avvisi.clearFineSetPending = true;
    // The scorer gives only the time; the day is the current one. "21:05" is stored as that day
    // followed by " 21:05:00".
    const QString testoFine = testoFineSet(adesso().date(), oraFine);
    try {
        RefereeDb d = db();
        RefereeTransazione t(d);
        // The carried columns are written only when there are points to carry; otherwise the row
        // keeps what it has.
        const bool riporta = fine.puntiNextSetCasa > 0 || fine.puntiNextSetOspite > 0;
        if (riporta) {
            d.esegui(QStringLiteral("UPDATE tblSet SET SetTerminato = 1, SetStato = 2, SetDataOraFine = ?, "
                                    "SetPuntiSetSuccessivoCasa = ?, SetPuntiSetSuccessivoOspite = ? WHERE SetRifGara = ? "
                                    "AND SetNumero = ?"),
                     {testoFine, fine.puntiNextSetCasa, fine.puntiNextSetOspite, gara->id, fine.numeroSet});
        } else {
            d.esegui(QStringLiteral("UPDATE tblSet SET SetTerminato = 1, SetStato = 2, SetDataOraFine = ? WHERE "
                                    "SetRifGara = ? AND SetNumero = ?"),
                     {testoFine, gara->id, fine.numeroSet});
        }

        // The match row: the golden set's score, or the winner's set count; and the match end.
        QStringList colonne;
        // Columns and values are collected side by side and bound by position, so they must be
        // added in the same order, with the match id last. "GaraStato = 2" holds its own value and
        // adds none to the list.
        QVariantList valori;
        // A golden set stores its score in columns of its own and does not raise either team's
        // count of sets won.
        if (finito->goldenSet.value_or(false)) {
            colonne << QStringLiteral("GaraGoldenSetCasa = ?") << QStringLiteral("GaraGoldenSetOspite = ?");
            valori << fine.puntiCasa << fine.puntiOspite;
        } else if (fine.puntiCasa != fine.puntiOspite) {
            // A level score has no winner and leaves both counts as they are.
            const bool vinceCasa = fine.puntiCasa > fine.puntiOspite;
            const QString colonna = vinceCasa ? QStringLiteral("GaraPuntiCasa") : QStringLiteral("GaraPuntiOspite");
            // The count is read from the match row inside the transaction and raised by one; a
            // null counts as 0, so the first set won gives 1.
            const auto righe = d.seleziona(QStringLiteral("SELECT %1 FROM tblGara WHERE GaraId = ? LIMIT 1").arg(colonna),
                                           {gara->id});
            const qint64 vinti = righe.isEmpty() ? 0 : RowReader::asIntOrNull(righe.first().value(colonna)).value_or(0);
            colonne << colonna + QStringLiteral(" = ?");
            valori << vinti + 1;
        }
        if (fine.garaTerminata) {
            colonne << QStringLiteral("GaraStato = 2") << QStringLiteral("GaraDataOraFine = ?");
            valori << testoFine;
        }
        if (!colonne.isEmpty()) {
            valori << gara->id;
            d.esegui(QStringLiteral("UPDATE tblGara SET %1 WHERE GaraId = ?").arg(colonne.join(QStringLiteral(", "))),
                     valori);
        }

        Scout se = eventoCorrente(l, QStringLiteral("SE"), std::nullopt, oraFine, true);
        // The event gets the same time text as the set row, and the score of the pending end.
        se.dataOra = testoFine;
        se.puntiCasa = fine.puntiCasa;
        se.puntiOspite = fine.puntiOspite;
        scriviEvento(l, se, 2, true);
        l.set->stato = 2;
        l.set->terminato = true;

        // Must come before confermaLavoro, so that the next set and its queued server belong to
        // the same work as the confirmed end.
        if (!fine.garaTerminata)
            _creaSetSuccessivo(l, fine, *finito);
        confermaLavoro(t, l);
    } catch (const RefereeErrore& e) {
        return fallimento(e, __func__);
    }
    return concludi(l);
}

// Prepares the row of the set after `finito` from the plan of pianoSetSuccessivo. It opens no
// transaction of its own: confermaFineSet calls it inside its own and handles the errors.
void RefereeNotifier::_creaSetSuccessivo(Lavoro& l, const FineSetInfo& fine, const SetGara& finito)
{
    RefereeDb d = db();
    const int n = static_cast<int>(finito.numero);
    QString primoServizio;
    // The serve alternates from the team that served first, not from the one serving at the end,
    // so the first "SS" event is used. If "A" opened this set, "B" opens the next one unless there
    // is a toss.
    for (const Scout& s : l.scouts) {
        if (s.azioneTipo == QLatin1String("SS")) {
            primoServizio = s.possessoPallaAB;
            break;
        }
    }
    // With no start event, or one without a server, the letter held by the finished set is used.
    if (primoServizio.isEmpty())
        primoServizio = finito.possessoPallaAB;
    const PianoSetSuccessivo piano = pianoSetSuccessivo(n, d.leggiRisultati(l.gara.id),
                                                        l.gara.conCambioCampo.value_or(false), finito.squadraSxAB,
                                                        primoServizio);
    bool esiste = false;
    for (const SetGara& s : m_state.sets)
        esiste = esiste || s.numero == piano.numero;
    // An existing row is updated rather than added a second time; its state and its terminated
    // flag are not touched.
    if (esiste) {
        d.esegui(QStringLiteral("UPDATE tblSet SET SetSquadraSxAB = ?, SetPossessoPallaAB = ?, SetDecisivo = ?, "
                                "SetPuntiCasa = ?, SetPuntiOspite = ? WHERE SetRifGara = ? AND SetNumero = ?"),
                 {piano.squadraSxAB, piano.possessoPallaAB, piano.decisivo ? 1 : 0, fine.puntiNextSetCasa,
                  fine.puntiNextSetOspite, l.gara.id, piano.numero});
    } else {
        d.inserisci(QStringLiteral("tblSet"), {{QStringLiteral("SetRifGara"), l.gara.id},
                                               {QStringLiteral("SetNumero"), piano.numero},
                                               {QStringLiteral("SetPuntiCasa"), fine.puntiNextSetCasa},
                                               {QStringLiteral("SetPuntiOspite"), fine.puntiNextSetOspite},
                                               {QStringLiteral("SetSquadraSxAB"), piano.squadraSxAB},
                                               {QStringLiteral("SetPossessoPallaAB"), piano.possessoPallaAB},
                                               {QStringLiteral("SetDecisivo"), piano.decisivo ? 1 : 0},
                                               {QStringLiteral("SetTerminato"), 0},
                                               {QStringLiteral("SetStato"), 0}});
    }
    // When a toss decides, the letter is empty and nothing is queued; setPossessoPalla queues it
    // once the server is chosen.
    if (!piano.possessoPallaAB.isEmpty()) {
        // The queued step runs after this method has returned, so it must own copies and not refer
        // to `piano` or `l`.
        const Gara g = l.gara;
        const int numero = piano.numero;
        const QString servizio = piano.possessoPallaAB;
        l.coda.append([g, numero, servizio](RefereeCoda& s) { return s.queuePossessoPalla(g, numero, servizio); });
    }
    // The next set becomes the current one through the work's notices, which confermaFineSet hands
    // to concludi.
    l.avvisi.currentSetNumber = piano.numero;
}

// Goes back from a set end that is not yet confirmed by undoing the event that caused it.
Esito RefereeNotifier::annullaFineSet()
{
    if (!garaCorrente())
        return Esito::rifiutato();
    // The pending end is dropped first, so the undo runs without it. If the undo does nothing, the
    // check below brings the end back from the score.
    publish(m_state.copyWith({.clearFineSetPending = true}));
    const Esito esito = annullaUltimoScout();
    if (!esito.isFatto()) {
        // Nothing was undone: the stored score still ends the set, so the end stays pending.
        try {
            _ricontrollaFineSet();
        } catch (const RefereeErrore& e) {
            (void)fallimento(e, __func__);
        }
    }
    // The caller gets the result of the undo; an error in the check above does not replace it.
    return esito;
}

// Goes back into the previous set from the one in hand and undoes its last event, which takes back
// a confirmed end.
Esito RefereeNotifier::annullaFineSetPrecedente()
{
    // The first set has no previous one to return to.
    if (!garaCorrente() || m_state.currentSetNumber < 2)
        return Esito::rifiutato();
    const int n = m_state.currentSetNumber;
    // The set number must change before the undo, and the reload must follow it: the number alone
    // would leave the events of the old set in the state. From set 3 the undo works on set 2, and
    // if it undoes nothing the state returns to 3.
    publish(m_state.copyWith({.currentSetNumber = n - 1, .clearFineSetPending = true}));
    try {
        _reloadCurrentSetData();
        const Esito esito = annullaUltimoScout();
        if (!esito.isFatto()) {
            // Nothing was undone: stay on the set in hand.
            publish(m_state.copyWith({.currentSetNumber = n}));
            _reloadCurrentSetData();
        }
        // After a successful undo the previous set stays the current one.
        return esito;
    } catch (const RefereeErrore& e) {
        return fallimento(e, __func__);
    }
}

// Adds a tie-break set after the existing ones, records a remark about it and reopens the match.
// Returns the number of the new set.
EsitoDi<int> RefereeNotifier::creaGoldenSet(const Gara& gara)
{
    // Declared outside the try block because the error text needs it too; it stays 1 if the
    // failure comes before the highest number is read.
    int n = 1;
    Lavoro l = nuovoLavoro(gara);
    const QString ora = QLocale::c().toString(adesso().time(), QStringLiteral("HH:mm:ss"));
    const QString testo = QStringLiteral("Si disputa SET DI SPAREGGIO (vedi referto n° 2)");
    try {
        RefereeDb d = db();
        RefereeTransazione t(d);
        const auto righe =
            d.seleziona(QStringLiteral("SELECT MAX(SetNumero) AS Massimo FROM tblSet WHERE SetRifGara = ?"), {gara.id});
        // MAX over no rows gives null, which counts as 0, so the number is 1; with five sets
        // stored it is 6.
        if (!righe.isEmpty())
            n = static_cast<int>(RowReader::asIntOrNull(righe.first().value(QStringLiteral("Massimo"))).value_or(0)) + 1;
        // Side and server stay empty because a toss decides them. The golden flag makes
        // isSetConSorteggio true, so iniziaSet refuses to start the set until a server is chosen.
        d.inserisci(QStringLiteral("tblSet"), {{QStringLiteral("SetRifGara"), gara.id},
                                               {QStringLiteral("SetNumero"), n},
                                               {QStringLiteral("SetSquadraSxAB"), QString()},
                                               {QStringLiteral("SetPossessoPallaAB"), QString()},
                                               {QStringLiteral("SetDecisivo"), 1},
                                               {QStringLiteral("SetTerminato"), 0},
                                               {QStringLiteral("SetStato"), 0},
                                               {QStringLiteral("SetGoldenSet"), 1},
                                               {QStringLiteral("SetPuntiCasa"), 0},
                                               {QStringLiteral("SetPuntiOspite"), 0}});
        d.inserisci(QStringLiteral("tblOsservazione"), {{QStringLiteral("OsservazioneRifGara"), gara.id},
                                                        {QStringLiteral("OsservazioneDataOra"), ora},
                                                        {QStringLiteral("OsservazioneTesto"), testo},
                                                        {QStringLiteral("OsservazioneGoldenSet"), 1}});
        // Takes back the end that confermaFineSet wrote: the match is in play again and has no end
        // time.
        d.esegui(QStringLiteral("UPDATE tblGara SET GaraRifStatoReferto = 2, GaraDataOraFine = NULL, GaraStato = 1 "
                                "WHERE GaraId = ?"),
                 {gara.id});
        // The new set is queued ahead of its remark. Both steps run later and so capture copies.
        l.coda = {[gara, n](RefereeCoda& s) { return s.queueInsSet(gara, n, QString(), true); },
            [gara, ora, testo](RefereeCoda& s) {
                return s.addSync(SyncItems::Cosa::SalvaOsservazione, gara,
                                 {{QStringLiteral("esegui"), QStringLiteral("insert")},
                                  {QStringLiteral("OsservazioneSquadraAB"), QString()},
                                  {QStringLiteral("OsservazioneOrario"), ora},
                                  {QStringLiteral("OsservazioneNumeroSet"), QStringLiteral("null")},
                                  {QStringLiteral("OsservazionePuntiCasa"), QStringLiteral("null")},
                                  {QStringLiteral("OsservazionePuntiOspite"), QStringLiteral("null")},
                                  {QStringLiteral("OsservazioneTesto"), testo},
                                  {QStringLiteral("OsservazioneGoldenSet"), QStringLiteral("1")}});
            }};
        confermaLavoro(t, l);
    } catch (const RefereeErrore& e) {
        const Esito esito = fallimento(e, __func__);
        // The set number tells the caller which set could not be created.
        return Esito::fallito(QStringLiteral("Set di spareggio n° %1 non creato. ").arg(n) + esito.testo());
    }
    // Unlike the other methods, this one does not call concludi; the caller gets just the number.
    return n;
}
