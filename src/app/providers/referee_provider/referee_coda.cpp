/*
 * Passes the match engine's queue requests on to the services behind them. Each call looks its
 * service up in `m_scope` and forwards the arguments as they came, so the object keeps no queue,
 * no service pointer and no result of its own. The `DbStatus` returns to the caller untouched: a
 * failed insert is neither retried nor turned into an exception here, and the caller has to look
 * at it.
 */
#include "providers/referee_provider/referee_coda.h"

#include "core/network/sync_service.h"
#include "providers/note_gara_provider.h"
#include "providers/provider_scope.h"

using namespace SyncItems;

DbStatus RefereeCoda::addSync(const QString& cosa, const Gara& gara, const SyncPairs& pairs)
{
    return m_scope.get<SyncService>().addSync(cosa, gara, pairs);
}

DbStatus RefereeCoda::queueInsSet(const Gara& gara, int setNumero, const QString& squadraSxAB, bool decisivo)
{
    return m_scope.get<SyncService>().queueInsSet(gara, setNumero, squadraSxAB, decisivo);
}

DbStatus RefereeCoda::queuePossessoPalla(const Gara& gara, int setNumero, const QString& squadraAB)
{
    return m_scope.get<SyncService>().queuePossessoPalla(gara, setNumero, squadraAB);
}

// The team is given here as `isCasa` (home or away), whereas `queuePossessoPalla` takes the A/B
// letter; a caller that holds one form must convert it before choosing the call.
DbStatus RefereeCoda::queueRuotaFormazioneDX(const Gara& gara, bool isCasa, int setNumero)
{
    return m_scope.get<SyncService>().queueRuotaFormazioneDX(gara, isCasa, setNumero);
}

DbStatus RefereeCoda::queueRuotaFormazioneSX(const Gara& gara, bool isCasa, int setNumero)
{
    return m_scope.get<SyncService>().queueRuotaFormazioneSX(gara, isCasa, setNumero);
}

DbStatus RefereeCoda::queueSvuotaFormazione(const Gara& gara, bool isCasa, int setNumero)
{
    return m_scope.get<SyncService>().queueSvuotaFormazione(gara, isCasa, setNumero);
}

// `maglia`, `setNumero` and `posizione` are neighbouring ints, so swapped arguments still compile;
// the order is shirt, set, position, the same as in `queueCancFormazione`.
DbStatus RefereeCoda::queueInsFormazione(const Gara& gara, bool isCasa, int maglia, int setNumero, int posizione)
{
    return m_scope.get<SyncService>().queueInsFormazione(gara, isCasa, maglia, setNumero, posizione);
}

DbStatus RefereeCoda::queueCancFormazione(const Gara& gara, bool isCasa, int maglia, int setNumero, int posizione)
{
    return m_scope.get<SyncService>().queueCancFormazione(gara, isCasa, maglia, setNumero, posizione);
}

DbStatus RefereeCoda::queueInsFormazionePrec(const Gara& gara, bool isCasa, int setNumero,
                                             const QList<std::pair<int, int>>& formazione)
{
    return m_scope.get<SyncService>().queueInsFormazionePrec(gara, isCasa, setNumero, formazione);
}

DbStatus RefereeCoda::queueSalvaScout(const Gara& gara, const ScoutSync& scout)
{
    return m_scope.get<SyncService>().queueSalvaScout(gara, scout);
}

DbStatus RefereeCoda::queueEliminaScout(const QString& codice, const Gara& gara, const EliminaScoutOpzioni& opzioni)
{
    return m_scope.get<SyncService>().queueEliminaScout(codice, gara, opzioni);
}

// The shirt coming in precedes the one going out, as in `notaModificaFormazioneAtleta`; both are
// ints, so a swap would pass unnoticed.
DbStatus RefereeCoda::queueModificaFormazioneAtleta(const Gara& gara, int magliaIn, int magliaOut, bool isCasa,
                                                    const QString& squadraAB, int setNumero, const QString& dataOra,
                                                    const QString& punteggio)
{
    return m_scope.get<SyncService>().queueModificaFormazioneAtleta(gara, magliaIn, magliaOut, isCasa, squadraAB,
                                                                    setNumero, dataOra, punteggio);
}

// The one call that goes to `NoteGaraService` instead of `SyncService`.
DbStatus RefereeCoda::notaModificaFormazioneAtleta(bool isCasa, const Gara& gara, int magliaIn, int magliaOut)
{
    return m_scope.get<NoteGaraService>().notaModificaFormazioneAtleta(isCasa, gara, magliaIn, magliaOut);
}
