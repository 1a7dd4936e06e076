#pragma once
// The screen's calls of the match engine that go through its single-action guard.

#include "core/utils/esito.h"
#include "providers/referee_provider/referee_provider.h"

#include <qcorotask.h>

#include <QString>

namespace AzioniLive {

// The engine already answers with an outcome; kept as the one place where its calls are read.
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
