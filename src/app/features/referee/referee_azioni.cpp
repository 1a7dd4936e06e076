/*
 * Passes engine calls as lambdas to eseguiAzioneUtente and returns whether they ran, with their
 * outcome.
 */
#include "features/referee/referee_azioni.h"

namespace AzioniLive {

QCoro::Task<EsitoGuardia> puntoGuardato(RefereeNotifier& motore, QString co)
{
    RefereeNotifier* m = &motore;
    const EsitoAzione r = motore.eseguiAzioneUtente([m, co]() -> Esito { return m->registraPunto(co); });
    // Nothing is awaited, so the task is already complete when the caller receives it.
    co_return EsitoGuardia{r.eseguita, r.esito};
}

QCoro::Task<EsitoGuardia> annullaGuardato(RefereeNotifier& motore)
{
    RefereeNotifier* m = &motore;
    const EsitoAzione r = motore.eseguiAzioneUtente([m]() -> Esito { return m->annullaUltimoScout(); });
    co_return EsitoGuardia{r.eseguita, r.esito};
}

} // namespace AzioniLive
