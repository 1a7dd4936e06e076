/*
 * Derives new values from the athletes' state without touching the original: per-team counts from
 * a single pass over a list, and a copy in which only the supplied fields differ.
 */
#include "providers/giocatori_state.h"

#include "providers/loading_error_changes.h"

ConteggiSquadra ConteggiSquadra::di(const QList<AtletaConPersona>& atleti)
{
    ConteggiSquadra c;
    for (const auto& a : atleti) {
        const Atleta& x = a.atleta;
        ++c.totale;
        // A libero with a changed shirt counts as regular, and one flagged as both liberos counts
        // once: of 14 athletes with two liberos, one of them changed, liberi is 1 and regolari()
        // is 13.
        if ((x.libero1 || x.libero2) && !x.numeroMagliaCambiato)
            ++c.liberi;
        if (x.libero1 && !x.escluso)
            ++c.libero1Attivi;
        if (x.libero2 && !x.escluso)
            ++c.libero2Attivi;
        if (x.capitano)
            ++c.capitani;
        if (a.personaSesso == QStringLiteral("M"))
            ++c.maschi;
        if (a.personaSesso == QStringLiteral("F"))
            ++c.femmine;
    }
    return c;
}

GiocatoriState GiocatoriState::copyWith(const GiocatoriStateChanges& c) const
{
    GiocatoriState s = *this;
    // The optional is nested: an outer value holding nullopt clears the match, while an absent one
    // keeps it.
    if (c.garaId)
        s.garaId = *c.garaId;
    if (c.atletiCasa)
        s.atletiCasa = *c.atletiCasa;
    if (c.atletiOspite)
        s.atletiOspite = *c.atletiOspite;
    if (c.disponibiliCasa)
        s.disponibiliCasa = *c.disponibiliCasa;
    if (c.disponibiliOspite)
        s.disponibiliOspite = *c.disponibiliOspite;
    if (c.archivioCasa)
        s.archivioCasa = *c.archivioCasa;
    if (c.archivioOspite)
        s.archivioOspite = *c.archivioOspite;
    if (c.regoleAtleti)
        s.regoleAtleti = *c.regoleAtleti;
    applyLoadingAndError(s, c);
    return s;
}
