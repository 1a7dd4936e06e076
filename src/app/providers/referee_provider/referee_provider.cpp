/*
 * Carries the common path of the referee's actions: loading a match, guarding against overlapping
 * actions, writing events and publishing the new state. An action takes a working copy of the
 * state, and its writes add both rows and deferred sync items to it. The sync items are queued
 * before the commit, so a failure there keeps the action from being committed. Only after the
 * commit is the state rebuilt, from the database or from the working copy, and published. Database
 * and queue errors travel as exceptions up to a few catch points, which log them and turn them
 * into a result or an error text in the state.
 */
#include "providers/referee_provider/referee_provider.h"

#include "core/database/database_helper.h"
#include "core/utils/error_logger.h"
#include "providers/referee_provider/referee_coda.h"
#include "providers/gara_provider.h"
#include "providers/provider_scope.h"
#include "providers/referee_provider/referee_rules.h"

#include <QDebug>
#include <QPointer>
#include <QRegularExpression>

// fallimento picks between this text and the next one by the kind of error; both tell the user
// that nothing was recorded.
const QString RefereeNotifier::kTestoDatabase =
    QStringLiteral("Salvataggio non riuscito: l'azione non è stata registrata.");
const QString RefereeNotifier::kTestoCoda =
    QStringLiteral("Sincronizzazione non disponibile: l'azione non è stata registrata.");
// Used only after a commit. It must not suggest that the action failed, or the user might enter it
// a second time.
const QString RefereeNotifier::kTestoRilettura =
    QStringLiteral("Azione registrata, ma la schermata potrebbe non essere aggiornata.");

RefereeNotifier::RefereeNotifier(ProviderScope& scope)
    : m_scope(scope)
{
    // A platform switch discards everything of the open match.
    scope.onPlatformReset(this, [this] {
        // The busy flag and the last remark id live outside RefereeState, so publishing an empty
        // state would not reset them.
        impostaOccupato(false);
        m_ultimaOsservazioneId.reset();
        publish(RefereeState{});
    });
}

RefereeNotifier::~RefereeNotifier() = default;

// ---- adapters to the neighbouring services ----------------------------------------------------

std::optional<Gara> RefereeNotifier::garaCorrente() const
{
    return m_scope.get<CurrentGaraProvider>().state();
}

void RefereeNotifier::impostaGaraCorrente(const Gara& gara)
{
    m_scope.get<CurrentGaraProvider>().set(gara);
}

// Builds a new access object over the helper's connection at each call. It throws RefereeErrore if
// there is no connection, so callers need a catch for it further up.
RefereeDb RefereeNotifier::db() const
{
    DatabaseHelper& helper = m_scope.get<DatabaseHelper>();
    auto conn = helper.database();
    if (!conn)
        throw RefereeErrore{conn.errorMessage()};
    return RefereeDb(*conn, helper);
}

QDateTime RefereeNotifier::adesso() const
{
    return m_scope.clock().now();
}

// The state is replaced before the signal, so a slot connected to changed() already reads the new
// one. There is no comparison with the old state: each call emits.
void RefereeNotifier::publish(const RefereeState& s)
{
    m_state = s;
    Q_EMIT changed();
}

// ---- loading and reads ---------------------------------------------------------------------------

namespace {

// Picks the first unfinished set, or the last one if all are finished, or 1 for an empty list.
// With 1 and 2 finished and 3 open it gives 3. It depends on the list being in set order.
int numeroSetCorrente(const QList<SetGara>& sets)
{
    for (const SetGara& s : sets) {
        if (!s.terminato)
            return static_cast<int>(s.numero);
    }
    return sets.isEmpty() ? 1 : static_cast<int>(sets.last().numero);
}

// An empty signature counts the same as a missing one.
bool firmato(const std::optional<QString>& firma)
{
    return firma && !firma->isEmpty();
}

} // namespace

// Reads a match into the state and creates its first set if none exists and both captains have
// signed. Errors do not reach the caller: they are logged and put in the state's error text.
void RefereeNotifier::loadGaraData(qint64 garaId)
{
    // Reloading the same match keeps its data in the state during the read. For another match the
    // state starts empty, so nothing of the previous one remains if the read fails.
    if (m_state.garaId == garaId)
        publish(m_state.copyWith({.isLoading = true, .clearError = true}));
    else
        publish(RefereeState{}.copyWith({.isLoading = true}));

    try {
        RefereeDb d = db();
        QList<SetGara> sets = d.leggiSets(garaId);
        if (sets.isEmpty()) {
            // The match row of the match being loaded: the current one when it is that match.
            std::optional<Gara> gara = garaCorrente();
            if (!gara || gara->id != garaId)
                gara = d.leggiGara(garaId);
            // Without both signatures the match stays with no sets, and set number 1 is used for
            // the reads below.
            if (gara && firmato(gara->squadraCasaFirmaCapitano) && firmato(gara->squadraOspiteFirmaCapitano)) {
                Lavoro l = nuovoLavoro(*gara);
                const Gara g = *gara;
                // The sync item is only prepared here. confermaLavoro queues it and then commits,
                // so the new set and its item succeed or fail together.
                l.coda.append([g](RefereeCoda& s) { return s.queueInsSet(g, 1, QStringLiteral("A"), false); });
                RefereeTransazione t(d);
                d.inserisciSetNuovo(garaId, 1, QStringLiteral("A"));
                confermaLavoro(t, l);
                // The list was read before the insert, so it is read again to include the new row.
                sets = d.leggiSets(garaId);
            }
        }
        // The set number is chosen from the list just read, and the events are then read for that
        // set alone.
        const int numero = numeroSetCorrente(sets);
        RefereeState s = m_state.copyWith({.garaId = std::optional<qint64>(garaId),
                                           .sets = sets,
                                           .currentSetNumber = numero,
                                           .formazioni = d.leggiFormazioni(garaId),
                                           .currentScouts = d.leggiScoutSet(garaId, numero),
                                           .isLoading = false});
        s.scoutSanzioni = d.leggiSanzioni(garaId);
        s.hasSanzioni = !s.scoutSanzioni.isEmpty();
        publish(s);
        // The loaded match need not be the current one; the follow-up check is made only if it is,
        // and after the new state has been published.
        const auto corrente = garaCorrente();
        if (corrente && corrente->id == garaId)
            _ricontrollaFineSet();
    } catch (const RefereeErrore& e) {
        // fallimento is called for its logging. Its result is dropped because this method returns
        // nothing and reports through the state.
        qDebug().noquote() << "[REFEREE] Errore loadGaraData:" << e.testo;
        (void)fallimento(e, __func__);
        publish(m_state.copyWith(
            {.isLoading = false, .errorMessage = QStringLiteral("Errore caricamento dati gara: ") + e.testo}));
    }
}

void RefereeNotifier::_reloadCurrentSetData()
{
    const auto gara = garaCorrente();
    if (!gara)
        return;
    // Works on a copy: if a read throws halfway, the published state stays whole. The exception
    // goes on to the caller.
    RefereeState s = m_state;
    rileggiDatiSet(s, gara->id);
    publish(s);
}

// Refills the lists of `s` from the database without touching its set number. That number decides
// which events are read, so it must be right before the call.
void RefereeNotifier::rileggiDatiSet(RefereeState& s, qint64 garaId) const
{
    RefereeDb d = db();
    s.sets = d.leggiSets(garaId);
    s.formazioni = d.leggiFormazioni(garaId);
    s.currentScouts = d.leggiScoutSet(garaId, s.currentSetNumber);
    s.scoutSanzioni = d.leggiSanzioni(garaId);
    s.hasSanzioni = !s.scoutSanzioni.isEmpty();
}

void RefereeNotifier::_reloadCurrentGara()
{
    const auto gara = garaCorrente();
    if (!gara)
        return;
    // If the row is not found, the current match stays as it is. Errors are not caught here;
    // concludiERicarica handles them for its own call.
    if (const auto riletta = db().leggiGara(gara->id))
        impostaGaraCorrente(*riletta);
}

EsitoDi<QList<Scout>> RefereeNotifier::loadAllScouts()
{
    // No current match is not an error: the caller gets an empty list as a success.
    const auto gara = garaCorrente();
    if (!gara)
        return QList<Scout>{};
    try {
        return db().leggiTuttiScout(gara->id);
    } catch (const RefereeErrore& e) {
        return fallimento(e, __func__);
    }
}

EsitoDi<QList<Osservazione>> RefereeNotifier::loadOsservazioni(qint64 garaId)
{
    try {
        return db().leggiOsservazioni(garaId);
    } catch (const RefereeErrore& e) {
        return fallimento(e, __func__);
    }
}

EsitoDi<QList<TipoRisultato>> RefereeNotifier::loadTipiRisultato(qint64 garaId)
{
    try {
        return db().leggiRisultati(garaId);
    } catch (const RefereeErrore& e) {
        return fallimento(e, __func__);
    }
}

// ---- single-action guard -------------------------------------------------------------------------

void RefereeNotifier::impostaOccupato(bool occupato)
{
    // The signal goes out only on a real change, so clearing the flag twice does no harm.
    if (m_busy == occupato)
        return;
    m_busy = occupato;
    Q_EMIT busyChanged(occupato);
}

// Runs an asynchronous action unless another one is in progress. The first field of the answer
// tells whether it ran: when it is false, the "done" result beside it says nothing about the
// action. The function object is taken by value, so it lives in the coroutine until the end.
QCoro::Task<EsitoAzione> RefereeNotifier::eseguiAzioneUtente(std::function<QCoro::Task<Esito>()> azione)
{
    // There is no suspension between this test and setting the flag, so a second call on the same
    // thread cannot slip in between.
    if (m_busy)
        co_return EsitoAzione{false, Esito::fatto()};
    impostaOccupato(true);
    // This object may be destroyed while the action is suspended. After the co_await it is reached
    // only through this pointer, which becomes null in that case.
    QPointer<RefereeNotifier> self(this);
    Esito esito;
    try {
        esito = co_await azione();
    } catch (...) {
        // The flag must be released on an exception too, or later actions would keep being turned
        // away. The exception is then passed on.
        if (self)
            self->impostaOccupato(false);
        throw;
    }
    if (self)
        self->impostaOccupato(false);
    co_return EsitoAzione{true, esito};
}

// The synchronous form, with the same guard and the same meaning of the answer. The pointer is
// still needed, since the action itself could lead to the destruction of this object.
EsitoAzione RefereeNotifier::eseguiAzioneUtente(const std::function<Esito()>& azione)
{
    if (m_busy)
        return EsitoAzione{false, Esito::fatto()};
    impostaOccupato(true);
    QPointer<RefereeNotifier> self(this);
    Esito esito;
    try {
        esito = azione();
    } catch (...) {
        if (self)
            self->impostaOccupato(false);
        throw;
    }
    if (self)
        self->impostaOccupato(false);
    return EsitoAzione{true, esito};
}

// ---- notices ------------------------------------------------------------------------------------------

void RefereeNotifier::clearLiberoAutoOutMessage()
{
    // This and the following methods clear one notice each and leave the rest of the state alone,
    // so dismissing one message does not hide another.
    publish(m_state.copyWith({.clearLiberoMsg = true}));
}

void RefereeNotifier::clearCapitanoAutoAlertMessage()
{
    publish(m_state.copyWith({.clearCapitanoMsg = true}));
}

void RefereeNotifier::clearCambioCampoAutoMessage()
{
    publish(m_state.copyWith({.clearCambioCampoMsg = true}));
}

void RefereeNotifier::clearCambioPallaAutoMessage()
{
    publish(m_state.copyWith({.clearCambioPallaMsg = true}));
}

void RefereeNotifier::clearSuggerimentoLibero()
{
    publish(m_state.copyWith({.clearSuggerimentoLibero = true}));
}

// ---- writing events ----------------------------------------------------------------------------------

RefereeNotifier::Lavoro RefereeNotifier::nuovoLavoro(const Gara& gara) const
{
    // The values are assigned by position and must follow the field order of Lavoro. They are
    // copies: an action can change them freely, and dropping the object after a failure leaves the
    // published state untouched. The set may be missing, as when loadGaraData creates the first
    // one.
    Lavoro l{gara, RefereeRules::letteraCasa(gara.squadraCasaAB), m_state.currentSet(), m_state.currentSetNumber,
             m_state.currentScouts, {}, {}, m_state.formazioni, false};
    return l;
}

// Builds an event from the working copy, not from the published state, so it reflects what the
// same action has already changed or written. Nothing is saved here; callers may still adjust
// fields before scriviEvento. Without a set, the score is 0-0 and the side is empty.
Scout RefereeNotifier::eventoCorrente(const Lavoro& l, const QString& codice, std::optional<QString> squadra,
                                      const QString& dettagli, bool ricorsivo) const
{
    Scout s;
    s.rifGara = l.gara.id;
    s.squadraSxAB = l.set ? l.set->squadraSxAB : QString();
    s.numeroSet = l.numeroSet;
    s.dataOra = RefereeRules::formatDataOraEvento(adesso());
    s.squadra = std::move(squadra);
    s.puntiCasa = l.set ? l.set->puntiCasa.value_or(0) : 0;
    s.puntiOspite = l.set ? l.set->puntiOspite.value_or(0) : 0;
    // Offsets and serve are derived from the list of events, to which scriviEvento appends; a
    // second event of the same action therefore takes the first into account.
    s.formazioneCasaOffset = RefereeScouts::offsetCasa(l.scouts);
    s.formazioneOspiteOffset = RefereeScouts::offsetOspite(l.scouts);
    s.possessoPallaAB = RefereeScouts::possessoPallaAB(l.scouts, l.set ? l.set->possessoPallaAB : QString());
    s.azioneTipo = codice;
    s.azioneVars = dettagli;
    s.ricorsivo = ricorsivo;
    return s;
}

// Inserts the event and prepares the matching sync item. State and finished flag go only into that
// item: the set's row must be updated by the caller. It has to run inside a transaction that ends
// in confermaLavoro, otherwise the item is never queued.
void RefereeNotifier::scriviEvento(Lavoro& l, const Scout& evento, int setStato, bool setTerminato)
{
    RefereeDb d = db();
    const Scout scritto = d.inserisciScout(evento);
    // The working list covers one set only. When a match loss adds set 4 while the work is on set
    // 3, the events of set 4 are stored and queued but not listed here.
    if (scritto.numeroSet == l.numeroSet)
        l.scouts.append(scritto);
    SyncItems::ScoutSync sync;
    sync.squadraSxAB = scritto.squadraSxAB;
    sync.numeroSet = static_cast<int>(scritto.numeroSet);
    // The server knows an event by this form of its stored time: the undo sends it back the same.
    sync.dataOra = RefereeRules::formatDataOraSyncFromString(scritto.dataOra);
    sync.squadra = scritto.squadra;
    sync.puntiCasa = static_cast<int>(scritto.puntiCasa);
    sync.puntiOspite = static_cast<int>(scritto.puntiOspite);
    sync.formazioneCasaOffset = static_cast<int>(scritto.formazioneCasaOffset);
    sync.formazioneOspiteOffset = static_cast<int>(scritto.formazioneOspiteOffset);
    sync.possessoPallaAB = scritto.possessoPallaAB;
    sync.azioneTipo = scritto.azioneTipo;
    sync.azioneVars = scritto.azioneVars;
    sync.ricorsivo = scritto.ricorsivo;
    sync.setStato = setStato;
    sync.setTerminato = setTerminato;
    const Gara gara = l.gara;
    // The match and the item are captured by value because the function runs later, in accodaIn;
    // later changes to `l` do not alter what is sent.
    l.coda.append([gara, sync](RefereeCoda& s) { return s.queueSalvaScout(gara, sync); });
}

void RefereeNotifier::accodaIn(Lavoro& l)
{
    if (l.coda.isEmpty())
        return;
    RefereeCoda sync(m_scope);
    for (const ElementoCoda& elemento : std::as_const(l.coda)) {
        // Items are queued in the order in which they were written. The first failure stops the
        // loop and throws, and the error kind lets fallimento choose the text about
        // synchronisation.
        const DbStatus esito = elemento(sync);
        if (!esito) {
            qWarning().noquote() << "[REFEREE] Accodamento non riuscito:" << esito.errorMessage();
            throw RefereeErrore{esito.errorMessage(), RefereeErrore::Tipo::Sincronizzazione};
        }
    }
    // Emptied only after all items went through; concludi and concludiRally assert that nothing is
    // left.
    l.coda.clear();
}

void RefereeNotifier::confermaLavoro(RefereeTransazione& t, Lavoro& l)
{
    // The order is essential: a queue failure throws before the commit. The other way round, a row
    // could be on disk with no item to send it.
    accodaIn(l);
    t.commit();
}

// Rebuilds the state from the database after a commit and publishes it. It reports success even if
// the reading fails, because the action is already recorded.
Esito RefereeNotifier::concludi(const Lavoro& l)
{
    Q_ASSERT(l.coda.isEmpty());
    try {
        const auto gara = garaCorrente();
        // Notices go in first, since they may change the set number that rileggiDatiSet uses.
        RefereeState s = m_state.copyWith(l.avvisi);
        if (gara)
            rileggiDatiSet(s, gara->id);
        publish(s);
    } catch (const RefereeErrore& e) {
        rilettureFallita(e, l);
    }
    return Esito::fatto();
}

// A shorter ending that publishes the working copy without reading the database. It applies only
// if the action's set is still the current one once the notices are in; otherwise it falls back to
// concludi. The action must have kept `l.set`, `l.scouts` and its formations up to date.
Esito RefereeNotifier::concludiRally(const Lavoro& l)
{
    Q_ASSERT(l.coda.isEmpty());
    RefereeState s = m_state.copyWith(l.avvisi);
    if (l.set && l.numeroSet == s.currentSetNumber) {
        for (SetGara& g : s.sets) {
            if (g.numero == l.numeroSet)
                g = *l.set;
        }
        s.currentScouts = l.scouts;
        // Sanctions written by the action join the match's list.
        for (qsizetype i = m_state.currentScouts.size(); i < l.scouts.size(); ++i) {
            // The working list began as a copy of the published one, so what lies beyond the old
            // size is new: with 40 events before and 42 now, positions 40 and 41 are examined.
            if (RefereeRules::isCodiceSanzione(l.scouts.at(i).azioneTipo))
                s.scoutSanzioni.append(l.scouts.at(i));
        }
        s.hasSanzioni = !s.scoutSanzioni.isEmpty();
        // Formations are replaced only if the action flagged a change, so changing `l.formazioni`
        // without the flag has no effect on the state.
        if (l.formazioniCambiate)
            s.formazioni = l.formazioni;
        publish(s);
        return Esito::fatto();
    }
    return concludi(l);
}

QList<Formazione> RefereeNotifier::righeFormazione(const Lavoro& l, const QString& ab)
{
    // The key joins team letter and set number, as in "A_3"; an unknown key gives an empty list.
    return l.formazioni.value(ab + QLatin1Char('_') + QString::number(l.numeroSet));
}

void RefereeNotifier::rilettureFallita(const RefereeErrore& e, const Lavoro& l)
{
    // The action is on disk with its items: it is done. The screen learns that what it shows may
    // be behind through the state's error text.
    (void)fallimento(e, "rilettura");
    // concludi works on a local copy, so a failed reading leaves its notices unpublished. They are
    // applied here so that they are not lost.
    publish(m_state.copyWith(l.avvisi).copyWith({.errorMessage = kTestoRilettura}));
}

// For actions that also change the match row. A failure in reading the match again adds the error
// text to the state but leaves the result as it was.
Esito RefereeNotifier::concludiERicarica(const Lavoro& l)
{
    Esito esito = concludi(l);
    try {
        _reloadCurrentGara();
    } catch (const RefereeErrore& e) {
        rilettureFallita(e, l);
    }
    return esito;
}

// Runs the writes, queues the sync items and commits. An empty return means success, which is why
// callers write "if (errore) return". On failure, changes already made to `l` are not undone, so
// it must be discarded. Only RefereeErrore is caught; other exceptions pass through.
std::optional<Esito> RefereeNotifier::inTransazione(Lavoro& l, const char* operazione,
                                                    const std::function<void(RefereeDb&)>& scrivi)
{
    try {
        RefereeDb d = db();
        RefereeTransazione t(d);
        scrivi(d);
        confermaLavoro(t, l);
    } catch (const RefereeErrore& e) {
        return fallimento(e, operazione);
    }
    return std::nullopt;
}

// Logs the error in detail and returns the text meant for the user. The technical message stays in
// the log, except for a missing athlete, whose own text is returned.
Esito RefereeNotifier::fallimento(const RefereeErrore& e, const char* operazione)
{
    const bool coda = e.tipo == RefereeErrore::Tipo::Sincronizzazione;
    const QString messaggio = QStringLiteral("[REFEREE] ") + QString::fromLatin1(operazione) + QStringLiteral(": ") + e.testo;
    qWarning().noquote() << messaggio;
    ErrorLogOptions opzioni;
    opzioni.modulo = QStringLiteral("referee");
    // The match id is added to the log entry only if there is a current match.
    if (const auto gara = garaCorrente())
        opzioni.gareId = gara->id;
    m_scope.get<ErrorLogger>().logError(messaggio, std::nullopt, coda ? TipoErrore::sync : TipoErrore::database, opzioni);
    if (e.tipo == RefereeErrore::Tipo::AtletaMancante)
        return Esito::fallito(e.testo);
    return Esito::fallito(coda ? kTestoCoda : kTestoDatabase);
}

bool RefereeNotifier::latoValido(const QString& co)
{
    // The comparison is exact: "c" or an empty string is refused.
    return co == QLatin1String("C") || co == QLatin1String("O");
}

bool RefereeNotifier::letteraValida(const QString& ab)
{
    return ab == QLatin1String("A") || ab == QLatin1String("B");
}

bool RefereeNotifier::oraValida(const QString& hhmm)
{
    // Two digits are required for the hour: "09:05" and "23:59" pass, "9:05" and "24:00" do not.
    // The expression is static, so it is built only once.
    static const QRegularExpression forma(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]$"));
    return forma.match(hhmm).hasMatch();
}

// A refused value leaves a console warning but no entry in the error log, and counts as a refusal,
// not as a failure.
Esito RefereeNotifier::valoreNonValido(const char* operazione, const QString& valore)
{
    qWarning().noquote() << "[REFEREE]" << operazione << "rifiutata: valore non valido" << valore;
    return Esito::rifiutato();
}

QString RefereeNotifier::nomeSquadra(const Gara& gara, const QString& ab) const
{
    // Any letter other than the home team's is treated as the guest, and a missing or empty name
    // falls back to a generic one.
    const bool casa = ab == RefereeRules::letteraCasa(gara.squadraCasaAB);
    const auto& nome = casa ? gara.squadraCasaNome : gara.squadraOspiteNome;
    if (nome && !nome->isEmpty())
        return *nome;
    return casa ? QStringLiteral("Casa") : QStringLiteral("Ospite");
}

