// A team loses the current set (incomplete team, refusal) or the whole match (from an observation)
// without the points being played.

#include "providers/referee_provider/referee_provider.h"

#include "models/row_reader.h"
#include "providers/referee_provider/referee_rules.h"

#include <QLocale>

using namespace RefereeRules;

namespace {

// The winner's target against a loser who has `p` points.
int obiettivo(const RegoleSet& r, int p)
{
    // The winner needs both the set limit and the required margin over the loser. With a limit of
    // 25 and a margin of 2, a loser on 10 gives 25 and a loser on 24 gives 26.
    int t = std::max(static_cast<int>(r.pointLimit), p + static_cast<int>(r.scarto));
    // A cap, when the rules have one, cuts the margin short. With a cap of 27, a loser on 26 would
    // ask for 28 and gets 27; a loser already on 27 would ask for 29 and gets 28, one point more
    // than its own score, so the winner still ends ahead.
    if (r.max && *r.max < t)
        t = p < *r.max ? static_cast<int>(*r.max) : p + 1;
    return t;
}

// The final score of a set lost by side `co` at h-a: the loser keeps its points, the winner
// reaches its target and never loses points.
QPair<int, int> punteggioPerdita(const RegoleSet& r, const QString& co, int h, int a)
{
    // "C" here means that the home side loses. The max() against the winner's present points
    // matters when it has already passed the computed target: lowering it would erase points that
    // were played. Any other value of `co` is taken as a guest loss, so callers check it with
    // latoValido first.
    if (co == QLatin1String("C"))
        return {h, std::max(obiettivo(r, h), a)};
    return {std::max(obiettivo(r, a), h), a};
}

} // namespace

// Writes the loss of the current set inside the caller's transaction and returns the set-end
// notice; it neither commits nor publishes. `l.set` must hold a set, because it is dereferenced
// without a check. The row gets the final score, the PS event keeps the earlier score in its
// details, and the working copy in `l` is brought in line for whatever is written next.
FineSetInfo RefereeNotifier::perditaSetIn(Lavoro& l, const QString& co, std::optional<int> maglia,
                                          const std::optional<QString>& motivoTipo, bool ricorsivo,
                                          bool skipObservation)
{
    RefereeDb d = db();
    const int h = static_cast<int>(l.set->puntiCasa.value_or(0));
    const int a = static_cast<int>(l.set->puntiOspite.value_or(0));
    const auto finale = punteggioPerdita(RegoleSet::perSet(l.gara, l.set), co, h, a);
    d.esegui(QStringLiteral("UPDATE tblSet SET SetPuntiCasa = ?, SetPuntiOspite = ? WHERE SetRifGara = ? AND SetNumero = ?"),
             {finale.first, finale.second, l.gara.id, l.numeroSet});
    // State and finished flag are taken before the points in `l.set` change, so the event is sent
    // with the values the set had when the loss was declared.
    const int stato = statoSet(l);
    const bool terminato = terminatoSet(l);
    // This must come before eventoCorrente, which copies the score from `l.set`: the PS event then
    // carries the final score, while its details hold `h` and `a`. For a home loss at 10-12 with
    // limit 25 and margin 2, the event says 10-25 and the details say PuntiCasa=10&PuntiOspite=12.
    l.set->puntiCasa = finale.first;
    l.set->puntiOspite = finale.second;
    const QString dettagli = QStringLiteral("PuntiCasa=%1&PuntiOspite=%2").arg(h).arg(a) + _varOsservazione();
    scriviEvento(l, eventoCorrente(l, QStringLiteral("PS"), co, dettagli, ricorsivo), stato, terminato);

    // Callers that do not want the automatic remark can turn it off; the event and the score are
    // written either way.
    if (!skipObservation) {
        // INF is the default for a missing reason as well as for an unknown one, since an empty
        // optional compares unequal to both codes. Reason "ES" with shirt 7 gives "INCOMPLETA
        // (ESP.n.7)"; without a shirt number the text ends in "n.null".
        QString tipo = QStringLiteral("INF");
        if (motivoTipo == QStringLiteral("ES"))
            tipo = QStringLiteral("ESP");
        else if (motivoTipo == QStringLiteral("SQ"))
            tipo = QStringLiteral("SQU");
        Osservazione o = osservazioneSet(l, letteraDiLato(l.casaAB, co),
                                         QStringLiteral("INCOMPLETA (%1.n.%2)")
                                             .arg(tipo, maglia ? QString::number(*maglia) : QStringLiteral("null")));
        // The remark records the score at which play stopped, not the one awarded to the winner.
        o.puntiCasa = h;
        o.puntiOspite = a;
        o.dataOra = QLocale::c().toString(adesso().time(), QStringLiteral("HH:mm"));
        scriviOsservazione(l, o);
    }

    FineSetInfo fine;
    fine.numeroSet = l.numeroSet;
    // The second argument tells whether the home side won the set, judged on the awarded score.
    fine.garaTerminata = _isGaraTerminata(l.gara, finale.second < finale.first);
    fine.puntiCasa = finale.first;
    fine.puntiOspite = finale.second;
    return fine;
}

Esito RefereeNotifier::registraPerditaSet(const QString& co, std::optional<int> magliaGiocatore,
                                            const std::optional<QString>& motivoTipo, bool ricorsivo,
                                            bool skipObservation)
{
    // Both checks come before any write. The second one also guarantees that the set copied by
    // nuovoLavoro is present, which perditaSetIn relies on.
    if (!latoValido(co))
        return valoreNonValido(__func__, co);
    const auto gara = garaCorrente();
    if (!gara || !m_state.currentSet())
        return Esito::rifiutato();
    Lavoro l = nuovoLavoro(*gara);
    if (const auto errore = inTransazione(l, __func__, [&](RefereeDb&) {
            // The notice is stored in the working data and reaches the state only when concludi
            // publishes it, after the commit. If the transaction fails, it is dropped together
            // with `l`.
            l.avvisi.fineSetPending = perditaSetIn(l, co, magliaGiocatore, motivoTipo, ricorsivo, skipObservation);
        }))
        return *errore;
    return concludi(l);
}

// Ends the match in favour of the other side, within the caller's transaction. It first works out
// the final result in memory, adding unplayed sets until the count is an admitted one, because the
// PG event that opens the sequence must already contain the result and all partial scores. Then it
// closes the current set, closes the added ones in order, and marks the match as finished. `l.set`
// must hold a set.
void RefereeNotifier::perditaGaraIn(Lavoro& l, const QString& co)
{
    RefereeDb d = db();
    // The clock is read once, so the event times and the set and match end times built from it
    // agree even if the writes take a while.
    const QDateTime ora = adesso();
    const QString testoFine = QLocale::c().toString(ora, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString oraHHMM = QLocale::c().toString(ora.time(), QStringLiteral("HH:mm"));
    const QString iso = formatDataOraEvento(ora);
    const int h = static_cast<int>(l.set->puntiCasa.value_or(0));
    const int a = static_cast<int>(l.set->puntiOspite.value_or(0));
    const auto finale = punteggioPerdita(RegoleSet::perSet(l.gara, l.set), co, h, a);
    const qint64 ultimoPossibile = TipoRisultato::ultimoSetPossibile(d.leggiRisultati(l.gara.id));
    const QList<TipoRisultato> risultati = d.leggiRisultati(l.gara.id);

    QStringList parziali;
    // The loop stops one short of the list's end: the score awarded for the current set is
    // appended after it in place of the last entry's stored one.
    for (int i = 0; i + 1 < m_state.sets.size(); ++i) {
        const SetGara& s = m_state.sets.at(i);
        parziali << QStringLiteral("%1-%2").arg(s.puntiCasa.value_or(0)).arg(s.puntiOspite.value_or(0));
    }
    parziali << QStringLiteral("%1-%2").arg(finale.first).arg(finale.second);

    const bool vinceCasa = co != QLatin1String("C");
    // The set being lost is not yet closed in the state, so it is added here by its awarded score.
    int vintiCasa = m_state.setVintiCasa() + (finale.first > finale.second ? 1 : 0);
    int vintiOspite = m_state.setVintiOspite() + (finale.first > finale.second ? 0 : 1);
    struct SetAggiunto {
        bool decisivo;
        int numero;
        int casa;
        int ospite;
    };
    QList<SetAggiunto> aggiunti;
    auto risultatoAmmesso = [&risultati](int c, int o) {
        return std::any_of(risultati.begin(), risultati.end(),
                           [c, o](const TipoRisultato& r) { return r.setCasa == c && r.setOspite == o; });
    };
    // Sets go to the winner until the count is an admitted result. If 3-1 is admitted and 1-2 is
    // not, a home loss that brings the count to 1-2 adds one set and stops at 1-3. The limit of 11
    // ends the loop when no count ever matches, as with an empty list of results.
    while (!risultatoAmmesso(vintiCasa, vintiOspite) && aggiunti.size() < 11) {
        // Numbers continue after the existing sets: with three sets in the state, the first added
        // one is 4 and the next is 5.
        const int numero = static_cast<int>(m_state.sets.size()) + 1 + static_cast<int>(aggiunti.size());
        const bool decisivo = numero == ultimoPossibile;
        // An added set is won to zero at the match's own limit; 15 and 25 apply only when the
        // match has no value for it.
        const int punti = decisivo ? static_cast<int>(l.gara.pointLimitUltimoSet.value_or(15))
                                   : static_cast<int>(l.gara.pointLimit.value_or(25));
        aggiunti.append({decisivo, numero, vinceCasa ? punti : 0, vinceCasa ? 0 : punti});
        (vinceCasa ? vintiCasa : vintiOspite) += 1;
        parziali << QStringLiteral("%1-%2").arg(aggiunti.last().casa).arg(aggiunti.last().ospite);
    }

    // The previous report state is kept in the details, next to the result and the partial scores,
    // for instance "risultato=1-3&parziali=25-20 / 18-25 / 10-25 / 0-25".
    QString dettagli = QStringLiteral("rifstatorefertoprec=%1&risultato=%2-%3&parziali=%4")
                           .arg(l.gara.rifStatoReferto)
                           .arg(vintiCasa)
                           .arg(vintiOspite)
                           .arg(parziali.join(QStringLiteral(" / ")));
    const bool nonIniziato = l.set->stato == 0;
    if (nonIniziato)
        dettagli += QStringLiteral("&SetNonIniziato=1");
    dettagli += _varOsservazione();

    // The last event of the match gives the score before the loss, the offsets and the server.
    const auto ultimi = d.seleziona(QStringLiteral("SELECT * FROM tblScout WHERE ScoutRifGara = ? ORDER BY ScoutNumeroSet "
                                                   "DESC, ScoutId DESC LIMIT 1"),
                                    {l.gara.id});
    int casaPrima = 0, ospitePrima = 0;
    int offCasa = m_state.formazioneCasaOffset(), offOspite = m_state.formazioneOspiteOffset();
    QString possesso = m_state.possessoPallaAB();
    if (!ultimi.isEmpty()) {
        const auto ultimo = Scout::fromMap(ultimi.first());
        if (!ultimo)
            throw RefereeErrore{ultimo.errorMessage()};
        // If the set has not started, the last event can belong to an earlier set, so its score is
        // not used and the score before the loss stays 0-0. Offsets and serve are taken from it
        // all the same.
        if (!nonIniziato) {
            casaPrima = static_cast<int>(ultimo->puntiCasa);
            ospitePrima = static_cast<int>(ultimo->puntiOspite);
        }
        offCasa = static_cast<int>(ultimo->formazioneCasaOffset);
        offOspite = static_cast<int>(ultimo->formazioneOspiteOffset);
        possesso = ultimo->possessoPallaAB;
    }

    // eventoCorrente fills the fields from the working data and reads the clock again, so time,
    // score, offsets and serve are replaced with the values fixed above. The event goes out before
    // the sets are closed and still has the set's unchanged state.
    Scout pg = eventoCorrente(l, QStringLiteral("PG"), co, dettagli, false);
    pg.dataOra = iso;
    pg.puntiCasa = casaPrima;
    pg.puntiOspite = ospitePrima;
    pg.formazioneCasaOffset = offCasa;
    pg.formazioneOspiteOffset = offOspite;
    pg.possessoPallaAB = possesso;
    scriviEvento(l, pg, statoSet(l), terminatoSet(l));

    ChiusuraSet c;
    c.testoFine = testoFine;
    c.oraHHMM = oraHHMM;
    c.dataOraIso = iso;
    c.offsetCasa = offCasa;
    c.offsetOspite = offOspite;
    c.possesso = possesso;
    c.co = co;
    c.decisivo = l.set->decisivo;
    // The current set already has its row, so it is updated. The same structure is reused for the
    // added sets, where only the fields that differ are replaced.
    c.inserisci = false;
    c.casaPrima = casaPrima;
    c.ospitePrima = ospitePrima;
    c.casa = finale.first;
    c.ospite = finale.second;
    c.numeroSet = l.numeroSet;
    c.sx = l.set->squadraSxAB;
    _chiudiSetPerPerditaGara(l, c);

    for (const SetAggiunto& s : aggiunti) {
        // Sides are swapped from one set to the next only if the match is played with a change of
        // court; otherwise the added sets keep the side of the current one.
        if (l.gara.conCambioCampo.value_or(false))
            c.sx = c.sx == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A");
        // A row with this number may already be there; it is then updated, so that the set does
        // not end up with two rows.
        const bool esiste = !d.seleziona(QStringLiteral("SELECT SetNumero FROM tblSet WHERE SetRifGara = ? AND SetNumero = ?"),
                                         {l.gara.id, s.numero})
                                 .isEmpty();
        c.inserisci = !esiste;
        c.decisivo = s.decisivo;
        c.numeroSet = s.numero;
        c.casaPrima = c.casa;
        c.ospitePrima = c.ospite;
        c.casa = s.casa;
        c.ospite = s.ospite;
        _chiudiSetPerPerditaGara(l, c);
    }

    d.esegui(QStringLiteral("UPDATE tblGara SET GaraStato = 2, GaraDataOraFine = ? WHERE GaraId = ?"),
             {testoFine, l.gara.id});
    // The state moves to the last added set. concludi applies this number before it reads the
    // events, so the screen shows that set's events.
    if (!aggiunti.isEmpty())
        l.avvisi.currentSetNumber = aggiunti.last().numero;
}

// Closes one set: writes its row as finished, adds one to the winner's tally in the match row,
// then records a PS event followed by an SE event. It must run once per set, since a second run
// would count the set again.
void RefereeNotifier::_chiudiSetPerPerditaGara(Lavoro& l, const ChiusuraSet& c)
{
    RefereeDb d = db();
    if (c.inserisci) {
        d.inserisci(QStringLiteral("tblSet"), {{QStringLiteral("SetRifGara"), l.gara.id},
                                               {QStringLiteral("SetNumero"), c.numeroSet},
                                               {QStringLiteral("SetSquadraSxAB"), c.sx},
                                               {QStringLiteral("SetPossessoPallaAB"), QString()},
                                               {QStringLiteral("SetDecisivo"), c.decisivo ? 1 : 0},
                                               {QStringLiteral("SetTerminato"), 1},
                                               {QStringLiteral("SetStato"), 2},
                                               {QStringLiteral("SetPuntiCasa"), c.casa},
                                               {QStringLiteral("SetPuntiOspite"), c.ospite},
                                               {QStringLiteral("SetDataOraInizio"), c.testoFine},
                                               {QStringLiteral("SetDataOraFine"), c.testoFine}});
    } else {
        const auto righe = d.seleziona(QStringLiteral("SELECT SetDataOraInizio FROM tblSet WHERE SetRifGara = ? AND SetNumero = ?"),
                                       {l.gara.id, c.numeroSet});
        // A set closed before it began has no start time and gets the end time for both. An
        // existing start time is left as it is.
        const bool senzaInizio = !righe.isEmpty()
            && righe.first().value(QStringLiteral("SetDataOraInizio")).toString().isEmpty();
        if (senzaInizio) {
            d.esegui(QStringLiteral("UPDATE tblSet SET SetPuntiCasa = ?, SetPuntiOspite = ?, SetTerminato = 1, SetStato = 2, "
                                    "SetDataOraFine = ?, SetDataOraInizio = ? WHERE SetRifGara = ? AND SetNumero = ?"),
                     {c.casa, c.ospite, c.testoFine, c.testoFine, l.gara.id, c.numeroSet});
        } else {
            d.esegui(QStringLiteral("UPDATE tblSet SET SetPuntiCasa = ?, SetPuntiOspite = ?, SetTerminato = 1, SetStato = 2, "
                                    "SetDataOraFine = ? WHERE SetRifGara = ? AND SetNumero = ?"),
                     {c.casa, c.ospite, c.testoFine, l.gara.id, c.numeroSet});
        }
    }
    // The tally is read again from the row on each call, so consecutive closures add up: from 1,
    // two added sets bring it to 3. A missing value counts as 0, and an equal score gives the set
    // to nobody.
    if (c.casa != c.ospite) {
        const QString colonna = c.casa > c.ospite ? QStringLiteral("GaraPuntiCasa") : QStringLiteral("GaraPuntiOspite");
        const auto righe = d.seleziona(QStringLiteral("SELECT %1 FROM tblGara WHERE GaraId = ?").arg(colonna), {l.gara.id});
        const qint64 vinti = righe.isEmpty() ? 0 : RowReader::asIntOrNull(righe.first().value(colonna)).value_or(0);
        d.esegui(QStringLiteral("UPDATE tblGara SET %1 = ? WHERE GaraId = ?").arg(colonna), {vinti + 1, l.gara.id});
    }
    Scout ps;
    ps.rifGara = l.gara.id;
    ps.squadraSxAB = c.sx;
    ps.numeroSet = c.numeroSet;
    ps.dataOra = c.dataOraIso;
    ps.squadra = c.co;
    ps.puntiCasa = c.casa;
    ps.puntiOspite = c.ospite;
    ps.formazioneCasaOffset = c.offsetCasa;
    ps.formazioneOspiteOffset = c.offsetOspite;
    ps.possessoPallaAB = c.possesso;
    ps.azioneTipo = QStringLiteral("PS");
    // The points fields hold the awarded score, while the details keep the score passed as the one
    // before.
    ps.azioneVars = QStringLiteral("PuntiCasa=%1&PuntiOspite=%2").arg(c.casaPrima).arg(c.ospitePrima);
    ps.ricorsivo = true;
    scriviEvento(l, ps, 2, true);
    // The SE event starts as a copy of PS, so score, offsets and serve match. It belongs to no
    // team, uses the plain text time instead of the ISO one, and has the hour and minute as
    // details.
    Scout se = ps;
    se.dataOra = c.testoFine;
    se.squadra = std::nullopt;
    se.azioneTipo = QStringLiteral("SE");
    se.azioneVars = c.oraHHMM;
    scriviEvento(l, se, 2, true);
}

Esito RefereeNotifier::_registraPerditaGara(const QString& co)
{
    if (!latoValido(co))
        return valoreNonValido(__func__, co);
    const auto gara = garaCorrente();
    if (!gara || !m_state.currentSet())
        return Esito::rifiutato();
    Lavoro l = nuovoLavoro(*gara);
    if (const auto errore = inTransazione(l, __func__, [&](RefereeDb&) { perditaGaraIn(l, co); }))
        return *errore;
    // The match row has changed too, with its state, end time and tally, so the current match is
    // read again as well; registraPerditaSet does not need this.
    return concludiERicarica(l);
}
