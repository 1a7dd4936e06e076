#include "features/referee/referee_azioni.h"

namespace AzioniLive {

QCoro::Task<EsitoGuardia> puntoGuardato(RefereeNotifier& motore, QString co)
{
    RefereeNotifier* m = &motore;
    const EsitoAzione r = co_await motore.eseguiAzioneUtente([m, co]() -> QCoro::Task<Esito> {
        co_return m->registraPunto(co);
    });
    co_return EsitoGuardia{r.eseguita, r.esito};
}

QCoro::Task<EsitoGuardia> annullaGuardato(RefereeNotifier& motore)
{
    RefereeNotifier* m = &motore;
    const EsitoAzione r = co_await motore.eseguiAzioneUtente([m]() -> QCoro::Task<Esito> {
        co_return m->annullaUltimoScout();
    });
    co_return EsitoGuardia{r.eseguita, r.esito};
}

} // namespace AzioniLive
