#pragma once
// The engine's way to the synchronisation queue: the queue operations it uses, with the
// synchroniser's names and arguments, forwarded to `SyncService` and `NoteGaraService`.

#include "core/database/db_result.h"
#include "core/network/sync_items.h"
#include "models/gara.h"

#include <QList>
#include <QString>

#include <utility>

class ProviderScope;

class RefereeCoda {
public:
    explicit RefereeCoda(ProviderScope& scope)
        : m_scope(scope)
    {
    }

    DbStatus addSync(const QString& cosa, const Gara& gara, const SyncPairs& pairs);
    DbStatus queueInsSet(const Gara& gara, int setNumero, const QString& squadraSxAB, bool decisivo);
    DbStatus queuePossessoPalla(const Gara& gara, int setNumero, const QString& squadraAB);
    DbStatus queueRuotaFormazioneDX(const Gara& gara, bool isCasa, int setNumero);
    DbStatus queueRuotaFormazioneSX(const Gara& gara, bool isCasa, int setNumero);
    DbStatus queueSvuotaFormazione(const Gara& gara, bool isCasa, int setNumero);
    DbStatus queueInsFormazione(const Gara& gara, bool isCasa, int maglia, int setNumero, int posizione);
    DbStatus queueCancFormazione(const Gara& gara, bool isCasa, int maglia, int setNumero, int posizione);
    DbStatus queueInsFormazionePrec(const Gara& gara, bool isCasa, int setNumero,
                                    const QList<std::pair<int, int>>& formazione);
    DbStatus queueSalvaScout(const Gara& gara, const SyncItems::ScoutSync& scout);
    DbStatus queueEliminaScout(const QString& codice, const Gara& gara, const SyncItems::EliminaScoutOpzioni& opzioni);
    DbStatus queueModificaFormazioneAtleta(const Gara& gara, int magliaIn, int magliaOut, bool isCasa,
                                           const QString& squadraAB, int setNumero, const QString& dataOra,
                                           const QString& punteggio);
    // The match note of a corrected starter (stored only once both captains have signed).
    DbStatus notaModificaFormazioneAtleta(bool isCasa, const Gara& gara, int magliaIn, int magliaOut);

private:
    ProviderScope& m_scope;
};
