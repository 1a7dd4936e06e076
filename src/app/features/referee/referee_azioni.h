#pragma once
// The screen's calls of the match engine, one small function per kind of call, so that every
// outcome reaches the screen as an `Esito` whatever form the engine returns it in.

#include "core/utils/esito.h"
#include "providers/referee_provider/referee_provider.h"

#include <qcorotask.h>

#include <QString>

namespace AzioniLive {

// An engine text: empty is done (or a silent refusal, which the screen treats alike), anything
// else is a failure whose text the scorer may see.
inline Esito esito(const QString& errore)
{
    return errore.isEmpty() ? Esito::fatto() : Esito::fallito(errore);
}
inline Esito esito(Esito e)
{
    return e;
}

// Runs `registraPunto` inside the single-action guard. `eseguita` is false when another guarded
// action was running and the point was dropped.
struct EsitoGuardia {
    bool eseguita = false;
    Esito esito;
};
QCoro::Task<EsitoGuardia> puntoGuardato(RefereeNotifier& motore, QString co);
// The undo of the last action of the set, inside the guard.
QCoro::Task<EsitoGuardia> annullaGuardato(RefereeNotifier& motore);

} // namespace AzioniLive
