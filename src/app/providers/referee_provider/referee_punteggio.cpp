// A score lowered by hand for one team of the current set.

#include "providers/referee_provider/referee_provider.h"

#include "providers/referee_provider/referee_rules.h"

using namespace RefereeRules;

// Lowers one team's score in the set in play and records it three ways in a single transaction: an
// observation with the reason, the new score on the set's row, and an "MP" event with the scores
// before and after. The checks run on the published state before anything is written, so a refusal
// leaves no trace. The working copy `l` follows each write, and `concludi` rebuilds the published
// state after the commit. The overload for the dialog only unpacks its answer.
Esito RefereeNotifier::registraModificaPunteggio(const QString& motivo, int puntiCasa, int puntiOspite)
{
    const auto gara = garaCorrente();
    const auto set = m_state.currentSet();
    if (!gara || !set || set->terminato || m_state.fineSetPending)
        return Esito::rifiutato();
    const int h = static_cast<int>(set->puntiCasa.value_or(0));
    const int a = static_cast<int>(set->puntiOspite.value_or(0));
    const bool cambiaCasa = puntiCasa != h;
    // Exactly one flag must be true: from 12-10, a request for 12-8 passes, while 11-9 (both
    // teams) and 12-10 (no change) are refused.
    const bool cambiaOspite = puntiOspite != a;
    // One team at a time, never upwards, never below zero.
    if (cambiaCasa == cambiaOspite || puntiCasa > h || puntiOspite > a || puntiCasa < 0 || puntiOspite < 0)
        return Esito::rifiutato();
    Lavoro l = nuovoLavoro(*gara);
    const QString co = cambiaCasa ? QStringLiteral("C") : QStringLiteral("O");
    const int tolti = cambiaCasa ? h - puntiCasa : a - puntiOspite;
    // The text puts the corrected team's score first, whichever side it is on: the away team
    // lowered from 10 to 8 against 12 gives "ANNUL. 2 punti (...) 8-12".
    const int propri = cambiaCasa ? puntiCasa : puntiOspite;
    const int altri = cambiaCasa ? puntiOspite : puntiCasa;
    // Concatenated, so that the reason's text is never read as a placeholder.
    const QString testo = QStringLiteral("ANNUL. ") + QString::number(tolti) + QStringLiteral(" punt")
        + (tolti <= 1 ? QStringLiteral("o") : QStringLiteral("i")) + QStringLiteral(" (") + motivo + QStringLiteral(") ")
        + QString::number(propri) + QLatin1Char('-') + QString::number(altri);
    if (const auto errore = inTransazione(l, __func__, [&](RefereeDb& d) {
            // Built before `l.set` takes the new score, so the observation shows the score that
            // was corrected; the event further down is built after it.
            Osservazione o = osservazioneSet(l, letteraDiLato(l.casaAB, co), testo);
            o.goldenSet = set->goldenSet;
            scriviOsservazione(l, o);
            d.esegui(QStringLiteral("UPDATE tblSet SET SetPuntiCasa = ?, SetPuntiOspite = ? WHERE SetRifGara = ? AND SetNumero = ?"),
                     {puntiCasa, puntiOspite, gara->id, l.numeroSet});
            l.set->puntiCasa = puntiCasa;
            l.set->puntiOspite = puntiOspite;
            const QString dettagli =
                QStringLiteral("CasaPrima=%1&OspitePrima=%2&CasaDopo=%3&OspiteDopo=%4").arg(h).arg(a).arg(puntiCasa).arg(puntiOspite);
            scriviEvento(l, eventoCorrente(l, QStringLiteral("MP"), co, dettagli), static_cast<int>(set->stato), false);
        }))
        return *errore;
    return concludi(l);
}

Esito RefereeNotifier::registraModificaPunteggio(const ModificaPunteggioResult& modifica)
{
    return registraModificaPunteggio(modifica.motivazione, modifica.puntiCasa, modifica.puntiOspite);
}
