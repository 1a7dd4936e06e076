// Observations of the scoresheet written by the engine and by the observations dialog, their
// actions (set loss, match loss, end of the match as it stands) and the shared event helpers.

#include "providers/referee_provider/referee_provider.h"

#include "providers/referee_provider/referee_coda.h"
#include "models/row_reader.h"
#include "providers/giocatori_provider.h"
#include "providers/provider_scope.h"
#include "providers/referee_provider/referee_rules.h"

#include <QLocale>

using namespace RefereeRules;

namespace {

// An absent number becomes the word null, while 0 stays "0"; the two must not be confused in a
// score.
QString testoONull(const std::optional<qint64>& n)
{
    return n ? QString::number(*n) : QStringLiteral("null");
}

// False and absent both become null here, and only true gives 1. The local column written by
// colonneOsservazione does keep false apart from absent.
QString goldenONull(const std::optional<bool>& g)
{
    return g.value_or(false) ? QStringLiteral("1") : QStringLiteral("null");
}

// The seven values of an observation as the server receives them, under `prefisso`.
SyncPairs valoriOsservazione(const QString& prefisso, const Osservazione& o, const QString& orario)
{
    return {{prefisso + QStringLiteral("SquadraAB"), o.squadraAB.value_or(QString())},
            {prefisso + QStringLiteral("Orario"), orario},
            {prefisso + QStringLiteral("NumeroSet"), testoONull(o.numeroSet)},
            {prefisso + QStringLiteral("PuntiCasa"), testoONull(o.puntiCasa)},
            {prefisso + QStringLiteral("PuntiOspite"), testoONull(o.puntiOspite)},
            {prefisso + QStringLiteral("Testo"), o.testo.value_or(QString())},
            {prefisso + QStringLiteral("GoldenSet"), goldenONull(o.goldenSet)}};
}

// Column list shared by the insert in scriviOsservazione and the update in salvaOsservazione, so a
// field added here reaches both. An absent value becomes an invalid QVariant, which Qt binds as
// NULL. The id is left out because the insert produces it and the update uses it as its condition.
QList<QPair<QString, QVariant>> colonneOsservazione(const Osservazione& o)
{
    auto val = [](const auto& opt) { return opt ? QVariant(*opt) : QVariant(); };
    return {{QStringLiteral("OsservazioneRifGara"), o.rifGara},
            {QStringLiteral("OsservazioneNumeroSet"), val(o.numeroSet)},
            {QStringLiteral("OsservazioneDataOra"), val(o.dataOra)},
            {QStringLiteral("OsservazioneSquadraAB"), val(o.squadraAB)},
            {QStringLiteral("OsservazionePuntiCasa"), val(o.puntiCasa)},
            {QStringLiteral("OsservazionePuntiOspite"), val(o.puntiOspite)},
            {QStringLiteral("OsservazioneTesto"), val(o.testo)},
            {QStringLiteral("OsservazioneGoldenSet"), o.goldenSet ? QVariant(*o.goldenSet ? 1 : 0) : QVariant()}};
}

// Clears the remembered observation id however the action ends.
struct RicordaOsservazione {
    // Refers to the caller's slot and does not copy it, so the slot must outlive this object.
    std::optional<qint64>& id;
    RicordaOsservazione(std::optional<qint64>& slot, qint64 valore)
        : id(slot)
    {
        id = valore;
    }
    ~RicordaOsservazione() { id.reset(); }
};

} // namespace

// ---- shared helpers -----------------------------------------------------------------------------

int RefereeNotifier::statoSet(const Lavoro& l)
{
    // Without a set the state counts as 0, so events can be written before any set exists.
    return l.set ? static_cast<int>(l.set->stato) : 0;
}

bool RefereeNotifier::terminatoSet(const Lavoro& l)
{
    return l.set && l.set->terminato;
}

void RefereeNotifier::ricaricaRose(qint64 garaId)
{
    // The rosters show the new injury, exclusion and libero marks; a failure there is theirs to
    // report and never undoes the engine's write.
    m_scope.get<GiocatoriNotifier>().caricaDati(garaId);
}

// Fills an observation with the match, set, team and score held in the work, using 0 for missing
// points. The id, time and golden set mark are not assigned; callers that need the mark set it
// before writing.
Osservazione RefereeNotifier::osservazioneSet(const Lavoro& l, const QString& ab, const QString& testo) const
{
    Osservazione o;
    o.rifGara = l.gara.id;
    o.numeroSet = l.numeroSet;
    o.squadraAB = ab;
    o.puntiCasa = l.set ? l.set->puntiCasa.value_or(0) : 0;
    o.puntiOspite = l.set ? l.set->puntiOspite.value_or(0) : 0;
    o.testo = testo;
    return o;
}

// Inserts the row and queues the matching item. The observation is taken by value and returned
// with its new id, which salvaOsservazione needs to link the event that follows. It opens no
// transaction, so the caller must hold one.
Osservazione RefereeNotifier::scriviOsservazione(Lavoro& l, Osservazione o)
{
    o.id = db().inserisci(QStringLiteral("tblOsservazione"), colonneOsservazione(o));
    SyncPairs pairs{{QStringLiteral("esegui"), QStringLiteral("insert")}};
    pairs += valoriOsservazione(QStringLiteral("Osservazione"), o, _dataOraToOrario(o.dataOra));
    const Gara g = l.gara;
    l.coda.append([g, pairs](RefereeCoda& s) { return s.addSync(SyncItems::Cosa::SalvaOsservazione, g, pairs); });
    return o;
}

void RefereeNotifier::cancellaOsservazione(Lavoro& l, const Osservazione& o)
{
    // An observation that was never stored has nothing to delete, locally or on the server.
    if (!o.id)
        return;
    db().esegui(QStringLiteral("DELETE FROM tblOsservazione WHERE OsservazioneId = ?"), {*o.id});
    // A deletion names the stored time as it is.
    const SyncPairs pairs = valoriOsservazione(QStringLiteral("RefertoOsservazione"), o,
                                               o.dataOra ? *o.dataOra : QStringLiteral("null"));
    const Gara g = l.gara;
    l.coda.append([g, pairs](RefereeCoda& s) { return s.addSync(SyncItems::Cosa::EliminaOsservazione, g, pairs); });
}

// Reads the matching rows and deletes them one at a time, because each deletion must queue an item
// with that row's own values; a single DELETE would queue none. The condition becomes part of the
// statement, so it must be fixed SQL with its values passed in valori.
void RefereeNotifier::_eliminaOsservazioniConSync(Lavoro& l, const QString& condizione, const QVariantList& valori)
{
    const auto righe = db().seleziona(
        QStringLiteral("SELECT * FROM tblOsservazione WHERE %1 ORDER BY OsservazioneId").arg(condizione), valori);
    for (const QVariantMap& r : righe) {
        const auto o = Osservazione::fromMap(r);
        // A row that cannot be read stops the whole deletion, and the caller's transaction
        // handling receives the error.
        if (!o)
            throw RefereeErrore{o.errorMessage()};
        cancellaOsservazione(l, *o);
    }
}

// ---- observations -------------------------------------------------------------------------------

QString RefereeNotifier::_dataOraToOrario(const std::optional<QString>& dataOra)
{
    if (!dataOra || dataOra->isEmpty())
        return QStringLiteral("null");
    // A text of five characters with a colon, such as 18:05, is taken as a time already and passes
    // unchanged.
    if (dataOra->size() == 5 && dataOra->contains(QLatin1Char(':')))
        return *dataOra;
    const auto t = parseDataOra(*dataOra);
    // Text that cannot be parsed is passed on as it is, so the value is not lost.
    if (!t)
        return *dataOra;
    return QLocale::c().toString(t->time(), QStringLiteral("HH:mm"));
}

// Gives the tail that ties an event to the observation causing it, such as &OsservazioneId=42. It
// is empty unless an id is remembered, which RicordaOsservazione does only for the length of an
// action.
QString RefereeNotifier::_varOsservazione() const
{
    if (!m_ultimaOsservazioneId)
        return {};
    return QStringLiteral("&OsservazioneId=") + QString::number(*m_ultimaOsservazioneId);
}

// Without an id the observation is inserted and the chosen action runs: 1 loses the set, 2 loses
// the match, 3 ends the match as it stands. With an id the row is only updated and the action is
// ignored. The value returned is true when the match was ended, not when the save succeeded.
EsitoDi<bool> RefereeNotifier::salvaOsservazione(const Osservazione& osservazione,
                                                  const std::optional<Osservazione>& oldOsservazione,
                                                  int selectedAction)
{
    const auto gara = garaCorrente();
    if (!gara)
        return false;
    // Only a set in play can be lost: once the set has ended (its end pending or confirmed, the next
    // set not yet started) the loss would fall on a set nobody played, so nothing is written.
    if (!osservazione.id && selectedAction == 1) {
        const auto set = m_state.currentSet();
        if (!set || !set->dataOraInizio || set->terminato || m_state.fineSetPending)
            return Esito::rifiutato(QStringLiteral("Nessun set in corso: la perdita del set non è stata registrata."));
    }
    Lavoro l = nuovoLavoro(*gara);
    bool terminata = false;
    std::optional<FineSetInfo> fine;
    try {
        RefereeDb d = db();
        RefereeTransazione t(d);
        if (!osservazione.id) {
            const Osservazione nuova = scriviOsservazione(l, osservazione);
            if (selectedAction > 0) {
                // The id must be remembered before the action runs, because the event details are
                // built during it. The guard's scope covers all the actions and also ends if one
                // of them throws.
                RicordaOsservazione ricorda(m_ultimaOsservazioneId, *nuova.id);
                if (selectedAction == 1 || selectedAction == 2) {
                    const QString ab = nuova.squadraAB.value_or(QString());
                    // A loss needs a team. With none given, actions 1 and 2 only store the
                    // observation.
                    if (!ab.isEmpty()) {
                        const QString co = ab == l.casaAB ? QStringLiteral("C") : QStringLiteral("O");
                        if (selectedAction == 1) {
                            if (m_state.currentSet())
                                fine = perditaSetIn(l, co, std::nullopt, std::nullopt, false, true);
                        } else {
                            if (m_state.currentSet())
                                perditaGaraIn(l, co);
                            terminata = true;
                        }
                    }
                } else if (selectedAction == 3) {
                    terminaGaraIn(l);
                    terminata = true;
                }
            }
        } else {
            // The SET clause is built from the column list with the values in the same order; the
            // id is bound last because its placeholder stands in the WHERE clause.
            QList<QPair<QString, QVariant>> colonne = colonneOsservazione(osservazione);
            QStringList assegna;
            QVariantList valori;
            for (const auto& c : colonne) {
                assegna << c.first + QStringLiteral(" = ?");
                valori << c.second;
            }
            valori << *osservazione.id;
            d.esegui(QStringLiteral("UPDATE tblOsservazione SET %1 WHERE OsservazioneId = ?")
                         .arg(assegna.join(QStringLiteral(", "))),
                     valori);
            // The item carries the values before the change under RefertoOsservazione and the new
            // ones under Osservazione. If no earlier version is given, the new values fill both
            // groups.
            const Osservazione& prima = oldOsservazione ? *oldOsservazione : osservazione;
            SyncPairs pairs{{QStringLiteral("esegui"), QStringLiteral("update")}};
            pairs += valoriOsservazione(QStringLiteral("RefertoOsservazione"), prima, _dataOraToOrario(prima.dataOra));
            pairs += valoriOsservazione(QStringLiteral("Osservazione"), osservazione,
                                        _dataOraToOrario(osservazione.dataOra));
            const Gara g = *gara;
            l.coda.append(
                [g, pairs](RefereeCoda& s) { return s.addSync(SyncItems::Cosa::SalvaOsservazione, g, pairs); });
        }
        confermaLavoro(t, l);
    } catch (const RefereeErrore& e) {
        return fallimento(e, __func__);
    }
    // The pending end of the set is passed on only after the work is confirmed; a failure has
    // already returned above and leaves no notice.
    if (fine)
        l.avvisi.fineSetPending = fine;
    (void)(terminata ? concludiERicarica(l) : concludi(l));
    return terminata;
}

// Only a stored observation can be deleted, so one without an id is refused, as is a call with no
// current match.
Esito RefereeNotifier::eliminaOsservazione(const Osservazione& osservazione)
{
    const auto gara = garaCorrente();
    if (!osservazione.id || !gara)
        return Esito::rifiutato();
    Lavoro l = nuovoLavoro(*gara);
    if (const auto errore = inTransazione(l, __func__, [&](RefereeDb&) { cancellaOsservazione(l, osservazione); }))
        return *errore;
    return Esito::fatto();
}

// ---- the end of the match as it stands ----------------------------------------------------------

void RefereeNotifier::terminaGaraIn(Lavoro& l)
{
    // The event goes under the last set in the loaded state, or under 1 if no set exists yet.
    const int numero = m_state.sets.isEmpty() ? 1 : static_cast<int>(m_state.sets.last().numero);
    // The earlier state comes from the work's copy of the match, which the UPDATE below does not
    // touch, and is saved in the event. From state 2 with observation 42 the details read
    // RifStatoRefertoPrecedente=2&OsservazioneId=42.
    const qint64 statoPrima = l.gara.rifStatoReferto;
    db().esegui(QStringLiteral("UPDATE tblGara SET GaraRifStatoReferto = 3 WHERE GaraId = ?"), {l.gara.id});
    Scout gt;
    gt.rifGara = l.gara.id;
    gt.numeroSet = numero;
    gt.dataOra = formatDataOraEvento(adesso());
    gt.azioneTipo = QStringLiteral("GT");
    gt.azioneVars = QStringLiteral("RifStatoRefertoPrecedente=") + QString::number(statoPrima) + _varOsservazione();
    scriviEvento(l, gt, statoSet(l), terminatoSet(l));
}

// Ends the match without writing an observation, by running terminaGaraIn in its own transaction.
// It closes with concludiERicarica, as salvaOsservazione does when an action ends the match.
Esito RefereeNotifier::_registraTerminaGara()
{
    const auto gara = garaCorrente();
    if (!gara)
        return Esito::rifiutato();
    Lavoro l = nuovoLavoro(*gara);
    if (const auto errore = inTransazione(l, __func__, [&](RefereeDb&) { terminaGaraIn(l); }))
        return *errore;
    return concludiERicarica(l);
}
