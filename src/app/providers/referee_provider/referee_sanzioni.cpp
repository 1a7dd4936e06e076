// Sanctions of a team or of a person; the penalty point with its serve, rotation and carried points.

#include "providers/referee_provider/referee_provider.h"

#include "providers/referee_provider/referee_rules.h"
#include "providers/referee_provider/scout_descriptions.h"

using namespace RefereeRules;

namespace {

// The winning score against an opponent who has `p` points.
int obiettivoSet(const RegoleSet& r, int p)
{
    // With a limit of 25 and a margin of 2, an opponent on 20 gives 25 and an opponent on 24 gives
    // 26.
    int t = std::max(static_cast<int>(r.pointLimit), p + static_cast<int>(r.scarto));
    // The cap shortens the target: with a maximum of 27, an opponent on 26 gives 27 rather than
    // 28. An opponent already at the maximum must be passed by one point.
    if (r.max && *r.max < t)
        t = p < *r.max ? static_cast<int>(*r.max) : p + 1;
    return t;
}

} // namespace

// Works out the new score, server and offsets in memory first, then writes the set row, the event
// and its follow-ups in one transaction. There are three cases: no penalty point, a penalty point
// with no set end pending, and a penalty point while a set end waits for confirmation.
Esito RefereeNotifier::registraSanzione(bool panchina, const std::optional<QString>& ruolo, const QString& co,
                                          const QString& codice, const std::optional<QString>& tipoPersona)
{
    if (!latoValido(co))
        return valoreNonValido(__func__, co);
    if (!isCodiceSanzione(codice))
        return valoreNonValido(__func__, codice);
    if (tipoPersona && *tipoPersona != QLatin1String("A") && *tipoPersona != QLatin1String("T"))
        return valoreNonValido(__func__, *tipoPersona);
    const auto gara = garaCorrente();
    const auto set = m_state.currentSet();
    if (!gara || !set)
        return Esito::rifiutato();
    Lavoro l = nuovoLavoro(*gara);
    const bool casaSanzionata = co == QLatin1String("C");
    const QString coAvv = casaSanzionata ? QStringLiteral("O") : QStringLiteral("C");
    const QString abProprio = letteraDiLato(l.casaAB, co);
    const QString abAvv = letteraDiLato(l.casaAB, coAvv);
    const int h = static_cast<int>(set->puntiCasa.value_or(0));
    const int a = static_cast<int>(set->puntiOspite.value_or(0));
    const int setStato = static_cast<int>(set->stato);
    const bool setTerminato = set->terminato;
    const QString servizio = m_state.possessoPallaAB();
    int offCasa = m_state.formazioneCasaOffset();
    int offOspite = m_state.formazioneOspiteOffset();
    // Taken by value, so that every later choice, even the one after concludi, goes by the pending
    // end as it was on entry.
    const std::optional<FineSetInfo> pendente = m_state.fineSetPending;
    int ch = pendente ? pendente->puntiNextSetCasa : 0;
    int ca = pendente ? pendente->puntiNextSetOspite : 0;
    const RegoleSet regole = RegoleSet::perSet(*gara, set);
    // The score before the sanction, with the sanctioned team first: at 10-12 a home sanction
    // gives "10:12" and an away one "12:10".
    const QString punteggio = casaSanzionata ? testoPunteggio(h, a) : testoPunteggio(a, h);
    // Only these two codes give the opponent a point; the others leave score, service and rotation
    // alone and just record the event.
    const bool penalita = codice == QLatin1String("RG") || codice == QLatin1String("PE");
    const bool personale = codice == QLatin1String("AV") || codice == QLatin1String("PE") || codice == QLatin1String("ES")
        || codice == QLatin1String("SQ");

    int nuoviCasa = h;
    int nuoviOspite = a;
    QString nuovoServizio = servizio;
    QString coda; // RotazioneSaltata / RotazioniApplicate
    bool ruotaAvv = false;        // the opponent rotated on a penalty point in play
    bool chiude = false;          // the penalty point ended the set in play
    bool conPendente = false;     // the penalty came while a set end was pending
    QStringList latiDaRuotare;    // skipped rotations applied after all, in order
    std::optional<FineSetInfo> nuovaFine;

    if (penalita && !pendente) {
        (casaSanzionata ? nuoviOspite : nuoviCasa) += 1;
        // Only a set in play can be ended by the point.
        chiude = setStato == 1 && regole.isFinito(nuoviCasa, nuoviOspite);
        // The opponent gains the serve, and so rotates, only if the sanctioned team was serving.
        // If the opponent was already serving, just the score changes.
        if (servizio == abProprio) {
            nuovoServizio = abAvv;
            if (chiude) {
                // The rotation is not applied on a set-ending point but noted in the event, so
                // that a later penalty that reopens the set can still apply it.
                coda = QStringLiteral("&RotazioneSaltata=") + coAvv;
            } else {
                ruotaAvv = true;
                if (casaSanzionata)
                    offOspite = avanzaOffset(offOspite);
                else
                    offCasa = avanzaOffset(offCasa);
            }
        }
    } else if (penalita) {
        conPendente = true;
        const int h1 = h + (casaSanzionata ? 0 : 1);
        const int a1 = a + (casaSanzionata ? 1 : 0);
        // Each target is computed against the other side's score with the new point in it, since
        // that point can raise the score needed to win.
        const int th = obiettivoSet(regole, a1);
        const int ta = obiettivoSet(regole, h1);
        const int ph = h1 + ch;
        const int pa = a1 + ca;
        // A leader beyond the target stops there and the excess is carried to the next set. With
        // limit 25, margin 2 and 25-23 pending, an away penalty gives 26-23, stored as 25-23 with
        // 1 carried. A second one makes the total 27 and carries 2.
        if (ph > pa && ph > th) {
            nuoviCasa = th;
            nuoviOspite = a1;
            ch = ph - th;
        } else if (pa > ph && pa > ta) {
            nuoviCasa = h1;
            nuoviOspite = ta;
            ca = pa - ta;
        } else {
            // No excess is left, so carried points return to this set. A home penalty at 25-23
            // gives 25-24, which reopens the set; with 1 point carried it gives 26-24, which still
            // ends it.
            nuoviCasa = ph;
            nuoviOspite = pa;
            ch = 0;
            ca = 0;
        }
        const bool passa = servizio == abProprio;
        if (passa)
            nuovoServizio = abAvv;
        if (regole.isFinito(nuoviCasa, nuoviOspite)) {
            if (passa)
                coda = QStringLiteral("&RotazioneSaltata=") + coAvv;
            // The set is still over: the pending end is kept with the new score and carried
            // points.
            FineSetInfo f = *pendente;
            f.garaTerminata = false; // set below, once the rows are known
            f.puntiCasa = nuoviCasa;
            f.puntiOspite = nuoviOspite;
            f.puntiNextSetCasa = ch;
            f.puntiNextSetOspite = ca;
            f.squadraSanzionataCO = co;
            nuovaFine = f;
        } else {
            // The penalty reopened the set: the rotations skipped because the set had ended are
            // applied now.
            for (auto it = m_state.currentScouts.crbegin(); it != m_state.currentScouts.crend(); ++it) {
                // Reads back from the newest event and stops at the last rally, or at a penalty
                // that already applied its rotations, so that no skipped rotation is applied
                // twice.
                if (it->azioneTipo == QLatin1String("PT")
                    || ScoutDettagli::valore(it->azioneVars, QStringLiteral("RotazioniApplicate")) == QStringLiteral("1"))
                    break;
                const auto saltata = ScoutDettagli::valore(it->azioneVars, QStringLiteral("RotazioneSaltata"));
                if (saltata == QStringLiteral("C") || saltata == QStringLiteral("O"))
                    latiDaRuotare << *saltata;
            }
            // The side-out of this penalty comes last, after the rotations skipped earlier.
            if (passa)
                latiDaRuotare << coAvv;
            // A side listed twice rotates twice.
            for (const QString& lato : latiDaRuotare) {
                if (lato == QLatin1String("C"))
                    offCasa = avanzaOffset(offCasa);
                else
                    offOspite = avanzaOffset(offOspite);
            }
            l.avvisi.clearFineSetPending = true;
            // This mark is what stops the loop above when another penalty reads these events.
            coda = QStringLiteral("&RotazioniApplicate=1");
        }
    }

    QString dettagli;
    if (penalita) {
        if (ch > 0 || ca > 0)
            dettagli += QStringLiteral("ppsc=%1&ppso=%2&").arg(ch).arg(ca);
        dettagli += QStringLiteral("SetPuntiCasa=%1&SetPuntiOspite=%2&").arg(nuoviCasa).arg(nuoviOspite);
    }
    dettagli += QStringLiteral("PuntoPenalita=") + (penalita ? QStringLiteral("1") : QStringLiteral("0"));
    if (personale) {
        // A personal sanction without a person type is recorded as an athlete's.
        dettagli += QStringLiteral("&TipoPersona=") + tipoPersona.value_or(QStringLiteral("A"))
            + QStringLiteral("&Ruolo=") + ruolo.value_or(QString()) + QStringLiteral("&Panchina=")
            + (panchina ? QStringLiteral("1") : QStringLiteral("0"));
    }
    dettagli += QStringLiteral("&Punteggio=") + punteggio + coda;

    try {
        RefereeDb d = db();
        // Asked before the transaction opens, with the winner taken from the new score.
        if (nuovaFine)
            nuovaFine->garaTerminata = _isGaraTerminata(*gara, nuoviCasa > nuoviOspite);
        RefereeTransazione t(d);
        if (penalita) {
            if (conPendente) {
                // The carried points are stored in this set's row because iniziaSet reads them
                // from there when it starts the next set.
                d.esegui(QStringLiteral("UPDATE tblSet SET SetPuntiCasa = ?, SetPuntiOspite = ?, SetPuntiSetSuccessivoCasa = ?, "
                                        "SetPuntiSetSuccessivoOspite = ? WHERE SetRifGara = ? AND SetNumero = ?"),
                         {nuoviCasa, nuoviOspite, ch, ca, gara->id, l.numeroSet});
            } else {
                d.esegui(QStringLiteral("UPDATE tblSet SET SetPuntiCasa = ?, SetPuntiOspite = ? WHERE SetRifGara = ? AND "
                                        "SetNumero = ?"),
                         {nuoviCasa, nuoviOspite, gara->id, l.numeroSet});
            }
            // The working copy follows the row before the event is built from it.
            l.set->puntiCasa = nuoviCasa;
            l.set->puntiOspite = nuoviOspite;
        }
        Scout ev = eventoCorrente(l, codice, co, dettagli);
        // The event stores the offsets and server as they stand after the penalty, not before it.
        ev.formazioneCasaOffset = offCasa;
        ev.formazioneOspiteOffset = offOspite;
        ev.possessoPallaAB = nuovoServizio;
        scriviEvento(l, ev, setStato, setTerminato);

        // Follow-ups of the penalty point, inside the same action.
        if (ruotaAvv) {
            // Gets the offset after the rotation. The court change is checked only if the point
            // did not end the set.
            _autoLiberoOutIfFrontRow(l, abAvv, coAvv, casaSanzionata ? offOspite : offCasa);
            if (!chiude)
                _checkCambioCampo(l, nuoviCasa, nuoviOspite);
        } else if (penalita && !pendente && !chiude) {
            _checkCambioCampo(l, nuoviCasa, nuoviOspite);
        }
        QStringList giaFatti;
        for (const QString& lato : latiDaRuotare) {
            // One call per side is enough, since the offset passed already includes all its
            // rotations.
            if (giaFatti.contains(lato))
                continue;
            giaFatti << lato;
            _autoLiberoOutIfFrontRow(l, letteraDiLato(l.casaAB, lato), lato,
                                     lato == QLatin1String("C") ? offCasa : offOspite);
        }
        confermaLavoro(t, l);
    } catch (const RefereeErrore& e) {
        return fallimento(e, __func__);
    }
    if (nuovaFine)
        l.avvisi.fineSetPending = nuovaFine;
    const Esito esito = concludi(l);
    // Only a penalty given with no end pending needs this check; the other case settled its set
    // end above. The sanction is already stored, so an error here goes to rilettureFallita and the
    // result of concludi is still returned.
    if (penalita && !pendente) {
        try {
            _checkSetEnd(*gara, nuoviCasa, nuoviOspite, co);
        } catch (const RefereeErrore& e) {
            rilettureFallita(e, l);
        }
    }
    return esito;
}

Esito RefereeNotifier::registraSanzione(const SanzioneResult& sanzione, const QString& co)
{
    // The shown shirt in `numero` is not passed on; the person is recorded through `ruolo`.
    return registraSanzione(sanzione.panchina, sanzione.ruolo, co, sanzione.codice, sanzione.tipoPersona);
}
