// Points, rotation, the automatic follow-ups of a rally and the set-end detection.

#include "providers/referee_provider/referee_provider.h"

#include "core/database/database_helper.h"
#include "providers/provider_scope.h"
#include "providers/referee_provider/referee_rules.h"

using namespace RefereeRules;

// Records a point with everything that follows from it. The rules compute the new score, serve and
// rotation, then the set's row and the "PT" event are written in one transaction. Unless the point
// closes the set, the follow-ups run in the same transaction: libero out, libero suggestion,
// change of court, serving limit. They pass their events, line-ups and notices along in the shared
// `Lavoro`. The state is published only after the commit, and a set end is then marked as pending,
// which blocks further points until it is resolved.
Esito RefereeNotifier::registraPunto(const QString& co)
{
    if (!latoValido(co))
        return valoreNonValido(__func__, co);
    const auto gara = garaCorrente();
    if (!gara || m_state.fineSetPending)
        return Esito::rifiutato();
    const auto set = m_state.currentSet();
    if (!set || set->terminato || set->stato == 0)
        return Esito::rifiutato();

    Lavoro l = nuovoLavoro(*gara);
    // Taken before the point is applied: the follow-ups compare it with the home letter to find
    // which team lost the serve.
    const QString possessoPrima = m_state.possessoPallaAB();
    const bool casa = co == QLatin1String("C");
    const int puntiCasa = static_cast<int>(set->puntiCasa.value_or(0)) + (casa ? 1 : 0);
    const int puntiOspite = static_cast<int>(set->puntiOspite.value_or(0)) + (casa ? 0 : 1);
    const bool chiude = isSetEndingPoint(*gara, *set, puntiCasa, puntiOspite);
    // Takes the score, serve and offsets from before the point and returns those after it;
    // `chiude` was worked out on the raised score.
    const EsitoPunto e = calcolaPunto(casa ? QStringLiteral("C") : QStringLiteral("O"), l.casaAB,
                                      static_cast<int>(set->puntiCasa.value_or(0)),
                                      static_cast<int>(set->puntiOspite.value_or(0)), possessoPrima,
                                      m_state.formazioneCasaOffset(), m_state.formazioneOspiteOffset(), chiude);
    try {
        RefereeDb d = db();
        RefereeTransazione t(d);
        d.esegui(QStringLiteral("UPDATE tblSet SET SetPuntiCasa = ?, SetPuntiOspite = ? WHERE SetRifGara = ? AND "
                                "SetNumero = ?"),
                 {e.puntiCasa, e.puntiOspite, gara->id, l.numeroSet});
        l.set->puntiCasa = e.puntiCasa;
        l.set->puntiOspite = e.puntiOspite;

        // Built after `l.set` holds the new score. The offsets and the serving letter are then
        // replaced with those resulting from the point, which the computed outcome holds.
        Scout pt = eventoCorrente(l, QStringLiteral("PT"), casa ? QStringLiteral("C") : QStringLiteral("O"));
        pt.formazioneCasaOffset = e.offsetCasa;
        pt.formazioneOspiteOffset = e.offsetOspite;
        pt.possessoPallaAB = e.possessoPallaAB;
        // Written as not ended even when the point closes the set: the end is only marked as
        // pending below and becomes final through a separate confirmation.
        scriviEvento(l, pt, 1, false);

        if (!chiude) {
            // After a rotation the serving letter and the scoring side name the same team. If home
            // is A and wins the rally on B's serve, the check runs on A, side "C", with the home
            // offset after the rotation.
            if (e.ruotato)
                _autoLiberoOutIfFrontRow(l, e.possessoPallaAB, casa ? QStringLiteral("C") : QStringLiteral("O"),
                                         casa ? e.offsetCasa : e.offsetOspite);
            if (e.cambioPalla) {
                // The team that has just lost the serve (the away team also when nobody served).
                const bool perdeCasa = possessoPrima == l.casaAB;
                _checkSuggerimentoLibero(l, perdeCasa ? QStringLiteral("C") : QStringLiteral("O"),
                                         perdeCasa ? l.casaAB : altraLettera(l.casaAB));
            }
            _checkCambioCampo(l, e.puntiCasa, e.puntiOspite);
            // Runs after the "PT" event has joined `l.scouts`, because the serving turn is counted
            // from those events.
            _checkLimiteBattute(l);
        }
        confermaLavoro(t, l);
    } catch (const RefereeErrore& err) {
        return fallimento(err, __func__);
    }
    // The rally must be published first: `_checkSetEnd` reads the current set from the state and
    // publishes a copy of that state with the pending end added.
    const Esito esito = concludiRally(l);
    // The point is already stored here, so a failed read while checking the set end is reported
    // through the state and does not turn the outcome into a failure.
    try {
        _checkSetEnd(*gara, e.puntiCasa, e.puntiOspite);
    } catch (const RefereeErrore& err) {
        rilettureFallita(err, l);
    }
    return esito;
}

bool RefereeNotifier::_isSetEndingPoint(const Gara& gara, const SetGara& set, int puntiCasa, int puntiOspite)
{
    return isSetEndingPoint(gara, set, puntiCasa, puntiOspite);
}

// Brings the replaced athlete back when a rotation carries a libero into the front row, where a
// libero may not play. `offset` must be the team's offset after the rotation, otherwise the zones
// are those of the previous rally. Handles the first such row and does nothing when there is none.
void RefereeNotifier::_autoLiberoOutIfFrontRow(Lavoro& l, const QString& ab, const QString& co, int offset)
{
    RefereeDb d = db();
    // `riga` points into this local list, so the list has to stay alive until the numbers have
    // been read from it.
    const QList<Formazione> righe = righeFormazione(l, ab);
    const Formazione* riga = nullptr;
    for (const Formazione& f : righe) {
        if (f.cambioNumeroMagliaLibero.value_or(0) > 0 && isPrimaLinea(zona(static_cast<int>(f.posizione), offset))) {
            riga = &f;
            break;
        }
    }
    if (!riga)
        return;
    const int libero = static_cast<int>(*riga->cambioNumeroMagliaLibero);
    const int rientra = static_cast<int>(riga->numeroMagliaSottoLibero());
    // The displayed number is for the notice only; the rows and the event are written with
    // `libero` as it stands in the line-up.
    const qint64 liberoVisto = _risolviMaglieAtleta(libero, l.gara.id, co).visualizzato;

    std::optional<QString> avvisoCapitano;
    try {
        for (const AtletaMotore& a : d.leggiAtleti(l.gara.id, co == QLatin1String("C"))) {
            if (a.magliaVisualizzata() == rientra) {
                if (a.capitano) {
                    avvisoCapitano = QStringLiteral("Entra in campo il capitano della squadra ")
                        + nomeSquadra(l.gara, letteraDiLato(l.casaAB, co));
                }
                break;
            }
        }
    } catch (const RefereeErrore&) {
        // Without the rosters there is simply no captain notice.
    }
    l.avvisi.liberoAutoOutMessage = QStringLiteral("Il libero della squadra %1 con maglia %2 è arrivato in prima linea.\n"
                                                   "È stato eseguito il comando Libero Out ed è rientrato l'atleta con "
                                                   "maglia %3")
                                        .arg(ab)
                                        .arg(liberoVisto)
                                        .arg(rientra);
    if (avvisoCapitano)
        l.avvisi.capitanoAutoAlertMessage = avvisoCapitano;
    scriviLiberoOut(l, libero, rientra, ab, co, true);
}

// Suggests bringing a libero in for the team that has just lost the serve, provided none is on
// court and at least one can still play. It only sets a notice and writes nothing.
void RefereeNotifier::_checkSuggerimentoLibero(Lavoro& l, const QString& co, const QString& ab)
{
    // A libero already on court: nothing to suggest (checked first: it needs no reading).
    for (const Formazione& f : righeFormazione(l, ab)) {
        if (f.cambioNumeroMagliaLibero.value_or(0) > 0)
            return;
    }
    try {
        std::optional<QSet<int>> indisponibili; // read from the set's events once a libero is found
        bool liberoDisponibile = false;
        for (const AtletaMotore& a : liberiDi(l.gara.id, co == QLatin1String("C"))) {
            if (!(a.libero1 || a.libero2) || a.escluso)
                continue;
            if (!indisponibili)
                indisponibili = m_state.maglieIndisponibiliSetCorrente(co);
            // Both the registered and the displayed number must be free: an athlete registered as
            // 5 but shown as 12 is ruled out if either is in the set. A missing number counts as
            // free.
            const bool registrataLibera = !a.numeroMaglia || !indisponibili->contains(static_cast<int>(*a.numeroMaglia));
            const auto vista = a.magliaVisualizzata();
            const bool vistaLibera = !vista || !indisponibili->contains(static_cast<int>(*vista));
            if (registrataLibera && vistaLibera) {
                liberoDisponibile = true;
                break;
            }
        }
        if (!liberoDisponibile)
            return;
        l.avvisi.suggerimentoLibero = SuggerimentoLibero{ab, co};
    } catch (const RefereeErrore&) {
        // A suggestion is a courtesy: a failure to read leaves it out.
    }
}

// Keeps one list per side, tied to the match and to the roster version. Another match or a changed
// roster row makes the key differ, and the list is read again and replaced.
QList<AtletaMotore> RefereeNotifier::liberiDi(qint64 garaId, bool casa)
{
    const quint64 versione = m_scope.get<DatabaseHelper>().versioneAtleti();
    std::optional<LiberiLetti>& letti = m_liberi[casa ? 1 : 0];
    if (!letti || letti->garaId != garaId || letti->versione != versione)
        letti = LiberiLetti{garaId, versione, db().leggiLiberi(garaId, casa)};
    return letti->liberi;
}

void RefereeNotifier::_checkCambioCampo(Lavoro& l, int puntiCasa, int puntiOspite)
{
    if (!l.set)
        return;
    const auto punteggio = punteggioCambioCampo(l.set->goldenSet.value_or(false), l.set->decisivo,
                                                l.gara.conCambioCampo.value_or(false), l.gara.cambioCampoUltimoSet,
                                                l.gara.goldenSetCambioCampo);
    // The set's events are looked through only at the score of the change (a rally stays flat).
    if (!isCambioCampo(punteggio, puntiCasa, puntiOspite, false))
        return;
    // A "CC" event already in the set stops a second swap if a later rally still matches the score
    // of the change.
    const bool giaCambiato = std::any_of(l.scouts.begin(), l.scouts.end(),
                                         [](const Scout& s) { return s.azioneTipo == QLatin1String("CC"); });
    if (giaCambiato)
        return;
    const QString nuovaSx = altraLettera(l.set->squadraSxAB);
    db().esegui(QStringLiteral("UPDATE tblSet SET SetSquadraSxAB = ? WHERE SetRifGara = ? AND SetNumero = ?"),
                {nuovaSx, l.gara.id, l.numeroSet});
    // Updated before the event is built, so that the "CC" event carries the new left-hand team.
    l.set->squadraSxAB = nuovaSx;
    scriviEvento(l, eventoCorrente(l, QStringLiteral("CC"), std::nullopt, QString(), true),
                 static_cast<int>(l.set->stato), false);
    l.avvisi.cambioCampoAutoMessage = QStringLiteral("Si effettua il cambio campo.");
}

// Takes the serve away from a team that has used up its serving turn. The receiving team gets the
// ball and rotates as after a side-out, but the score stays the same. Runs the same libero checks
// that follow a normal change of serve.
void RefereeNotifier::_checkLimiteBattute(Lavoro& l)
{
    if (!l.set)
        return;
    const int limite = static_cast<int>(l.gara.maxBattutePerTurno.value_or(0));
    if (limite <= 0)
        return; // no limit: the serving turn is not counted
    // Worked out from the action's own events, so it already reflects the point just written; the
    // published state is still the one before it.
    const QString servizio = RefereeScouts::possessoPallaAB(l.scouts, l.set->possessoPallaAB);
    const int battute = RefereeScouts::battuteTurnoCorrente(l.scouts, servizio);
    if (!isLimiteBattute(limite, battute, static_cast<int>(l.set->stato), l.set->terminato, servizio))
        return;
    const QString ricevente = servizio == l.casaAB ? altraLettera(l.casaAB) : l.casaAB;
    const QString coRicevente = latoDiLettera(l.casaAB, ricevente);
    // If home is A and A is serving, `ricevente` is B on side "O", so only the away offset
    // advances and the serve passes to B.
    Scout cp = eventoCorrente(l, QStringLiteral("CP"), coRicevente,
                              QStringLiteral("MaxBattute=") + QString::number(limite));
    int nuovoOffset = 0;
    if (coRicevente == QLatin1String("C")) {
        nuovoOffset = avanzaOffset(static_cast<int>(cp.formazioneCasaOffset));
        cp.formazioneCasaOffset = nuovoOffset;
    } else {
        nuovoOffset = avanzaOffset(static_cast<int>(cp.formazioneOspiteOffset));
        cp.formazioneOspiteOffset = nuovoOffset;
    }
    cp.possessoPallaAB = ricevente;
    scriviEvento(l, cp, static_cast<int>(l.set->stato), false);
    // The receiving team has just rotated, so its libero may now be in the front row; the next
    // call looks at the team that lost the serve.
    _autoLiberoOutIfFrontRow(l, ricevente, coRicevente, nuovoOffset);
    _checkSuggerimentoLibero(l, latoDiLettera(l.casaAB, servizio), servizio);
    // The last `arg` fills both texts in one pass, so a team name containing a percent sign and a
    // digit is not taken for a placeholder.
    l.avvisi.cambioPallaAutoMessage = QStringLiteral("Raggiunto il limite di %1 battute per turno.\n"
                                                     "La palla passa a %2 (squadra %3), senza assegnazione di punto.")
                                          .arg(limite)
                                          .arg(nomeSquadra(l.gara, ricevente), ricevente);
}

// Marks the end as pending in the state and writes nothing to the database. The score comes from
// the caller, but the set and its number come from the published state, which must therefore be up
// to date. The penalty arguments are carried along for the next set.
void RefereeNotifier::_checkSetEnd(const Gara& gara, int puntiCasa, int puntiOspite,
                                   std::optional<QString> squadraSanzionataCO, int puntiNextSetCasa,
                                   int puntiNextSetOspite)
{
    const auto set = m_state.currentSet();
    if (!set || set->stato != 1)
        return;
    if (!RegoleSet::perSet(gara, set).isFinito(puntiCasa, puntiOspite))
        return;
    FineSetInfo fine;
    fine.numeroSet = m_state.currentSetNumber;
    fine.garaTerminata = _isGaraTerminata(gara, puntiCasa > puntiOspite);
    fine.puntiCasa = puntiCasa;
    fine.puntiOspite = puntiOspite;
    fine.squadraSanzionataCO = std::move(squadraSanzionataCO);
    fine.puntiNextSetCasa = puntiNextSetCasa;
    fine.puntiNextSetOspite = puntiNextSetOspite;
    publish(m_state.copyWith({.fineSetPending = fine}));
}

// Tells whether winning the current set also ends the match. A golden set settles it at once,
// without reading the allowed results.
bool RefereeNotifier::_isGaraTerminata(const Gara& gara, bool vinceCasa)
{
    const auto set = m_state.currentSet();
    const bool golden = set && set->goldenSet.value_or(false);
    if (golden)
        return true;
    // The set being closed is not yet among the sets won, so its winner is passed separately: at
    // 2-1 with home winning, the question is whether 3-1 ends the match.
    return isGaraTerminata(false, m_state.setVintiCasa(), m_state.setVintiOspite(), vinceCasa,
                           db().leggiRisultati(gara.id));
}

// Rebuilds the pending set end from stored data. The old mark is cleared first, so it disappears
// if the score no longer ends the set.
void RefereeNotifier::_ricontrollaFineSet()
{
    publish(m_state.copyWith({.clearFineSetPending = true}));
    const auto gara = garaCorrente();
    const auto set = m_state.currentSet();
    if (!gara || !set || set->stato != 1)
        return;
    std::optional<QString> sanzionata;
    // The carried points live on the set's row: a sanction recorded after the penalty (a warning,
    // an expulsion) leaves them as they are.
    const int riportoCasa = static_cast<int>(set->puntiSetSuccessivoCasa.value_or(0));
    const int riportoOspite = static_cast<int>(set->puntiSetSuccessivoOspite.value_or(0));
    // Goes back from the newest event to the last point, looking for a penalty that gave a point.
    // With "PT", "PE" with PuntoPenalita=1, then a "PE" without it, the last one is passed over
    // and the middle one supplies the sanctioned side. Reaching "PT" first means no penalty
    // followed the last point, and the side stays empty.
    for (auto it = m_state.currentScouts.crbegin(); it != m_state.currentScouts.crend(); ++it) {
        if (it->azioneTipo == QLatin1String("PT"))
            break;
        if ((it->azioneTipo == QLatin1String("PE") || it->azioneTipo == QLatin1String("RG"))
            && valoreDettaglio(it->azioneVars, QStringLiteral("PuntoPenalita")) == QStringLiteral("1")) {
            sanzionata = it->squadra;
            break;
        }
    }
    _checkSetEnd(*gara, static_cast<int>(set->puntiCasa.value_or(0)), static_cast<int>(set->puntiOspite.value_or(0)),
                 sanzionata, riportoCasa, riportoOspite);
}
