/*
 * Turns the match, the engine state and the rosters into one filled DatiPannello, without changing
 * its inputs. derivaPannello first copies names, limits, counts, roster and lineup for the side,
 * then looks up the two liberos and where they stand, and last builds the buttons from those
 * values. The order matters: the libero lookups read the roster and lineup already stored in the
 * result, and the button labels and enabling read the counts and limits. The button list has the
 * same length and order on every call, so a button that does not apply is hidden or disabled
 * instead of left out.
 */
#include "features/referee/side_panel_model.h"

#include "features/referee/regole_sostituzione.h"

namespace {

// A missing text and an empty one count the same here, so a signature stored as an empty string is
// not a signature.
bool nonVuota(const std::optional<QString>& s)
{
    return s && !s->isEmpty();
}

} // namespace

std::optional<AtletaConPersona> liberoDellaSquadra(const QList<AtletaConPersona>& atleti, int indice)
{
    // An excluded holder of the flag is passed over and the search goes on, so a later athlete
    // with the same flag can take the place. Every indice other than 1 reads the libero2 flag.
    for (const AtletaConPersona& a : atleti) {
        const bool flag = indice == 1 ? a.atleta.libero1 : a.atleta.libero2;
        if (flag && !a.atleta.escluso)
            return a;
    }
    return std::nullopt;
}

int magliaMostrata(const AtletaConPersona& a)
{
    // Since 0 stands for no shirt, a libero without one still gets a label, such as "L1 (0) IN".
    return static_cast<int>(a.magliaEffettiva().value_or(0));
}

bool azioneLiberoDaUltimoPunto(const QList<Scout>& scouts, const QString& co)
{
    // Read from the newest event back, so the first "PT" met is the last one and ends the search,
    // whichever side it belongs to. With LI of "C", then PT, then LO of "O", the answer is true
    // for "O" and false for "C".
    for (auto it = scouts.crbegin(); it != scouts.crend(); ++it) {
        if (it->azioneTipo == QLatin1String("PT"))
            return false;
        const QString& t = it->azioneTipo;
        if ((t == QLatin1String("LI") || t == QLatin1String("LO") || t == QLatin1String("LS")) && it->squadra == co)
            return true;
    }
    return false;
}

DatiPannello derivaPannello(const IngressoPannello& in, const GiocatoriState& giocatori)
{
    DatiPannello d;
    const Gara& g = in.gara;
    const RefereeState& s = in.stato;
    // There may be no current set. Then sinistra is false and the set does not count as not
    // started, so the buttons depend on in.setInGioco alone where they would also accept that
    // case.
    const std::optional<SetGara> set = s.currentSet();
    d.co = in.co;
    d.ab = in.ab;
    d.casa = in.casa;
    d.nome = in.casa ? g.squadraCasaNome.value_or(QStringLiteral("Casa"))
                     : g.squadraOspiteNome.value_or(QStringLiteral("Ospite"));
    d.sinistra = set && set->squadraSxAB == in.ab;
    d.offset = in.casa ? s.formazioneCasaOffset() : s.formazioneOspiteOffset();
    d.servizio = s.possessoPallaAB();
    // A match that sets no limits gets 2 time-outs and 6 substitutions.
    d.limiteTimeout = static_cast<int>(g.maxTimeout.value_or(2));
    d.limiteSostituzioni = static_cast<int>(g.maxSostituzioni.value_or(6));
    d.timeoutFatti = s.timeoutSquadra(in.co);
    d.sostituzioniFatte = s.sostituzioniSquadra(in.co);
    d.atleti = in.casa ? giocatori.atletiCasa : giocatori.atletiOspite;
    d.formazione = s.formazioniSquadra(in.ab);
    d.maglieIndisponibili = s.maglieIndisponibiliSetCorrente(in.co);
    d.libero1 = liberoDellaSquadra(d.atleti, 1);
    d.libero2 = liberoDellaSquadra(d.atleti, 2);

    // Where each libero stands: the first row whose libero column names him.
    auto sotto = [&](const std::optional<AtletaConPersona>& l) -> std::optional<int> {
        if (!l)
            return std::nullopt;
        for (const Formazione& f : d.formazione) {
            // The optional is tested before it is read, since a row without a libero has no shirt
            // to compare.
            if (f.cambioNumeroMagliaLibero && l->haMaglia(*f.cambioNumeroMagliaLibero))
                return static_cast<int>(f.numeroMagliaSottoLibero());
        }
        return std::nullopt;
    };
    // These stay optional because the buttons must tell a libero off court from one on court; u1
    // and u2 below turn the missing value into 0.
    const std::optional<int> sotto1 = sotto(d.libero1);
    const std::optional<int> sotto2 = sotto(d.libero2);
    d.s1 = d.libero1 ? magliaMostrata(*d.libero1) : 0;
    d.s2 = d.libero2 ? magliaMostrata(*d.libero2) : 0;
    d.u1 = sotto1.value_or(0);
    d.u2 = sotto2.value_or(0);

    const bool azioneLibero = azioneLiberoDaUltimoPunto(s.currentScouts, in.co);
    const bool servizioNoto = !d.servizio.isEmpty();
    const bool setNonIniziato = set && set->stato == 0;
    const bool capitani = nonVuota(g.squadraCasaFirmaCapitano) && nonVuota(g.squadraOspiteFirmaCapitano);
    // Entry and exit differ on purpose of state: entry needs a known service but not a set in
    // play, exit needs the set in play but not the service. Both stop after a libero action since
    // the last "PT" and while a rule blocks the panel.
    const bool entrataConsentita = in.formazioneCompleta && servizioNoto && !azioneLibero && !in.regolaBloccata;
    const bool uscitaConsentita = in.setInGioco && in.formazioneCompleta && !azioneLibero && !in.regolaBloccata;

    auto bottoneLibero = [&](int indice) {
        const std::optional<AtletaConPersona>& questo = indice == 1 ? d.libero1 : d.libero2;
        const std::optional<AtletaConPersona>& altro = indice == 1 ? d.libero2 : d.libero1;
        const std::optional<int>& sottoQuesto = indice == 1 ? sotto1 : sotto2;
        const std::optional<int>& sottoAltro = indice == 1 ? sotto2 : sotto1;
        const QString nome = QStringLiteral("L%1").arg(indice);
        const QString nomeAltro = QStringLiteral("L%1").arg(indice == 1 ? 2 : 1);
        BottoneLaterale b;
        // Without a libero the button stays in the list, hidden, disabled and with no action, so
        // the buttons after it keep their positions.
        if (!questo) {
            b.etichetta = nome + QStringLiteral(" IN");
            b.icona = IconaLaterale::Entra;
            b.visibile = false;
            return b;
        }
        const int mostrata = magliaMostrata(*questo);
        const bool indisponibile = questo->isIndisponibile(d.maglieIndisponibili);
        // The order of the cases decides the action: this libero on court leaves, otherwise the
        // other one on court is exchanged, otherwise this one enters. With L1 wearing 5 over shirt
        // 12 and L2 wearing 9, the labels are "L1 (5) OUT (12)" and "L2 (9) Scambio L1 (5)".
        // Leaving does not look at indisponibile, so an unavailable libero can still go out.
        if (sottoQuesto) {
            b.etichetta = QStringLiteral("%1 (%2) OUT (%3)").arg(nome).arg(mostrata).arg(*sottoQuesto);
            b.icona = IconaLaterale::Esce;
            b.abilitato = uscitaConsentita;
            b.azione = AzioneLaterale::LiberoOut;
        } else if (sottoAltro && altro) {
            b.etichetta = QStringLiteral("%1 (%2) Scambio %3 (%4)").arg(nome).arg(mostrata).arg(nomeAltro).arg(magliaMostrata(*altro));
            b.icona = IconaLaterale::Scambio;
            b.abilitato = uscitaConsentita && !indisponibile;
            b.azione = AzioneLaterale::LiberoScambio;
        } else {
            b.etichetta = QStringLiteral("%1 (%2) IN").arg(nome).arg(mostrata);
            b.icona = IconaLaterale::Entra;
            b.abilitato = entrataConsentita && !indisponibile;
            b.azione = AzioneLaterale::LiberoIn;
        }
        return b;
    };
    d.bottoni.append(bottoneLibero(1));
    d.bottoni.append(bottoneLibero(2));

    BottoneLaterale sost;
    sost.etichetta = QStringLiteral("Sostituz. (%1/%2)").arg(d.sostituzioniFatte).arg(d.limiteSostituzioni);
    sost.icona = IconaLaterale::Scambio;
    // Before the set starts, a substitution needs both lineups complete and the service known. In
    // either case the count must be below the limit, so 5/6 allows one and 6/6 none, and the side
    // must not have made one since the last point. Unlike the time-out, it does not look at
    // regolaBloccata.
    sost.abilitato = (in.setInGioco || (setNonIniziato && in.entrambeComplete && servizioNoto))
                     && d.sostituzioniFatte < d.limiteSostituzioni && !s.haFattoSostDaUltimoPunto(in.co);
    sost.azione = AzioneLaterale::Sostituzione;
    d.bottoni.append(sost);

    BottoneLaterale to;
    to.etichetta = QStringLiteral("Timeout (%1/%2)").arg(d.timeoutFatti).arg(d.limiteTimeout);
    to.icona = IconaLaterale::Timer;
    to.abilitato = in.setInGioco && d.timeoutFatti < d.limiteTimeout && !in.regolaBloccata;
    to.azione = AzioneLaterale::Timeout;
    d.bottoni.append(to);

    BottoneLaterale inf;
    inf.etichetta = QStringLiteral("Infortunio");
    inf.icona = IconaLaterale::Infortunio;
    // Before the set starts, an injury can be recorded once both captains' signatures are present.
    inf.abilitato = !in.regolaBloccata && (in.setInGioco || (setNonIniziato && capitani));
    inf.azione = AzioneLaterale::Infortunio;
    d.bottoni.append(inf);

    BottoneLaterale oss;
    oss.etichetta = QStringLiteral("Osservazione");
    oss.icona = IconaLaterale::Nota;
    oss.abilitato = true;
    oss.azione = AzioneLaterale::Osservazione;
    d.bottoni.append(oss);

    BottoneLaterale san;
    san.etichetta = QStringLiteral("Sanzione");
    san.icona = IconaLaterale::Martello;
    san.abilitato = in.setInGioco && !in.regolaBloccata;
    san.azione = AzioneLaterale::Sanzione;
    d.bottoni.append(san);
    return d;
}
