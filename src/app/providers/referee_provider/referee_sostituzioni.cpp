// Substitutions of one team in the current set: regular, returns and exceptional.

#include "providers/referee_provider/referee_provider.h"

#include "providers/referee_provider/referee_rules.h"

using namespace RefereeRules;

// All arguments are checked before the first write, so one bad type in the list rejects the whole
// call. The pairs then run in list order under one transaction, and confermaLavoro is reached only
// if none of them throws RefereeErrore. `ab` selects the line-up rows while `co` goes to the
// events and the roster, so the caller must pass the two values of the same team.
Esito RefereeNotifier::registraSostituzioni(const QList<CoppiaSostituzione>& coppie, const QString& ab,
                                              const QString& co, bool ricorsivo)
{
    if (!letteraValida(ab))
        return valoreNonValido(__func__, ab);
    if (!latoValido(co))
        return valoreNonValido(__func__, co);
    // Only regular ("SO") and exceptional ("SZ") substitutions are events: the dialog's refusal
    // marker, or any other code, must never reach the event log or the portal.
    for (const CoppiaSostituzione& c : coppie) {
        if (c.tipo != QLatin1String("SO") && c.tipo != QLatin1String("SZ"))
            return valoreNonValido(__func__, c.tipo);
    }
    const auto gara = garaCorrente();
    const auto set = m_state.currentSet();
    // Without an open match or a current set, or with any other set state, the call is refused and
    // nothing is written.
    if (!gara || !set || (set->stato != 0 && set->stato != 1))
        return Esito::rifiutato();
    Lavoro l = nuovoLavoro(*gara);
    // Every pair of one call takes the score, the offsets and the server as they were at the call.
    const QString punteggio =
        testoPunteggio(static_cast<int>(set->puntiCasa.value_or(0)), static_cast<int>(set->puntiOspite.value_or(0)));
    const Lavoro inizio = l;
    bool eccezionali = false;
    try {
        RefereeDb d = db();
        RefereeTransazione t(d);
        for (const CoppiaSostituzione& c : coppie) {
            // Tested before `isRientro`, so that flag has no effect on an SZ pair.
            if (c.tipo == QLatin1String("SZ")) {
                eccezionali = true;
                // Finds the row whose player on court wears `magliaOut`. With 7 replaced by 12 and
                // no return score, 12 matches and 7 does not; once FormazioneCambioPunteggio2 is
                // set, 7 matches and 12 does not. If the SZ column already holds 15, only 15
                // matches, and the new shirt and score overwrite it.
                d.esegui(QStringLiteral(
                             "UPDATE tblFormazione SET FormazioneCambioNumeroMagliaSZ = ?, FormazioneCambioPunteggioSZ = ? "
                             "WHERE FormazioneRifGara = ? AND FormazioneSetNumero = ? AND FormazioneSquadraAB = ? AND ("
                             "FormazioneCambioNumeroMagliaSZ = ? OR (FormazioneCambioNumeroMagliaSZ IS NULL AND ("
                             "(FormazioneNumeroMaglia = ? AND (FormazioneCambioNumeroMaglia IS NULL OR "
                             "FormazioneCambioPunteggio2 IS NOT NULL)) OR (FormazioneCambioNumeroMaglia = ? AND "
                             "FormazioneCambioPunteggio2 IS NULL))))"),
                         {c.magliaIn, punteggio, gara->id, l.numeroSet, ab, c.magliaOut, c.magliaOut, c.magliaOut});
                Osservazione o = osservazioneSet(inizio, ab,
                                                 QStringLiteral("n° %1 - n° %2 SOST. ECCEZ.").arg(c.magliaOut).arg(c.magliaIn));
                scriviOsservazione(l, o);
                d.aggiornaAtleta(gara->id, co == QLatin1String("C"), c.magliaOut, QStringLiteral("AtletaEscluso = 1"));
            } else if (c.isRientro) {
                // On a return the starter comes back in, so the row is found by `magliaIn`. The
                // substitute's number stays in the row; the second score is what tells the SZ
                // query that the starter is on court again.
                d.esegui(QStringLiteral("UPDATE tblFormazione SET FormazioneCambioPunteggio2 = ? WHERE FormazioneRifGara = ? "
                                        "AND FormazioneSetNumero = ? AND FormazioneSquadraAB = ? AND "
                                        "FormazioneNumeroMaglia = ?"),
                         {punteggio, gara->id, l.numeroSet, ab, c.magliaIn});
            } else {
                d.esegui(QStringLiteral("UPDATE tblFormazione SET FormazioneCambioNumeroMaglia = ?, FormazioneCambioPunteggio = ? "
                                        "WHERE FormazioneRifGara = ? AND FormazioneSetNumero = ? AND FormazioneSquadraAB = ? "
                                        "AND FormazioneNumeroMaglia = ?"),
                         {c.magliaIn, punteggio, gara->id, l.numeroSet, ab, c.magliaOut});
            }
            // The values are shirt numbers, whatever the keys suggest: 12 in for 7 gives
            // AtletaId_In=12&AtletaId_Out=7.
            Scout ev = eventoCorrente(inizio, c.tipo, co,
                                      QStringLiteral("AtletaId_In=%1&AtletaId_Out=%2").arg(c.magliaIn).arg(c.magliaOut),
                                      ricorsivo);
            ev.dataOra = formatDataOraEvento(adesso());
            scriviEvento(l, ev, static_cast<int>(set->stato), set->terminato);
        }
        confermaLavoro(t, l);
    } catch (const RefereeErrore& e) {
        return fallimento(e, __func__);
    }
    const Esito errore = concludi(l);
    // The SZ branch has changed roster rows, so the rosters are reloaded whatever concludi
    // returned.
    if (eccezionali)
        ricaricaRose(gara->id);
    return errore;
}
