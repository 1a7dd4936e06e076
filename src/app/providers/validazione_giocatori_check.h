#pragma once
// The roster checks of one team: championship limits, liberos, captain, age rules and mixed-team
// limits, as blocking findings and warnings ready to show.

#include "models/gara.h"
#include "models/validazione_giocatori.h"
#include "providers/giocatori_state.h"

class ValidazioneGiocatoriCheck {
public:
    // `annoCorrente` stands in for the match year when the match row has no usable date.
    static ValidazioneGiocatori valida(const ConteggiSquadra& conteggi, const QList<RegolaAtleti>& regole,
                                       const QList<AtletaConPersona>& atleti, const Gara& gara,
                                       int annoCorrente);

    // The maximum number of athletes on the scoresheet for a team with `liberi` liberos.
    static qint64 maxGiocatori(const Gara& gara, int liberi);
};
