#pragma once
// The rules of the sanction dialog, without widgets: the three person lists, the sanctions a
// person already has in the match, which sanctions are still allowed and the confirmation texts.
// A person is known in the event log by the details "TipoPersona" and "Ruolo" (an athlete by the
// registered shirt, an official by the role code), for the whole match.

#include "models/formazione.h"
#include "models/persona.h"
#include "models/scout.h"
#include "providers/giocatori_state.h"
#include "providers/referee_provider/referee_risultati.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace SanzioneModel
{

// The seven sanction codes with their texts.
struct TipoSanzione {
    QString codice;
    bool squadra = false; // a team sanction
    QString etichetta; // the button's label
    QString nomeConferma; // the name in the confirmation
};
const QList<TipoSanzione>& tipiSanzione();
// The entry of `codice`; the empty entry for an unknown code.
TipoSanzione tipo(const QString& codice);

// The label of an official's role code ("A" -> "Allenatore"); the code itself when unknown.
QString etichettaRuolo(const QString& codice);

// One row of a person list.
struct PersonaRiga {
    QString numero; // shown shirt; empty for an official
    QString etichetta; // the row's name
    QString tipoPersona; // "A" athlete, "T" official
    QString ruolo; // registered shirt as text, or the role code
    std::optional<QString> sesso; // "M"/"F" for an athlete, none for an official
    bool av = false;
    bool pe = false;
    bool es = false;
    bool sq = false;
    bool operator==(const PersonaRiga&) const = default;
};

struct Liste {
    QList<PersonaRiga> inCampo;
    QList<PersonaRiga> panchina;
    QList<PersonaRiga> altriTesserati;
};

// The events of the side `squadraCO` ("C"/"O").
QList<Scout> scoutsSquadra(const QList<Scout>& scouts, const QString& squadraCO);
// The personal sanctions (AV, PE, ES, SQ) already given to the person of kind `tipoPersona` and
// key `ruolo` among `scoutsSquadra` (one team's events, all sets).
QSet<QString> sanzioniPersona(
    const QList<Scout>& scoutsSquadra, const QString& tipoPersona, const QString& ruolo);

// The three lists of the dialog, built once when it opens.
Liste costruisciListe(const QList<Persona>& altriTesserati, const QList<AtletaConPersona>& atleti,
    const QList<Formazione>& formazioni, const QString& letteraCapitano, const QList<Scout>& scoutsSquadra);

// Which buttons are enabled.
struct Abilitazioni {
    bool richiestaImp = false; // RI
    bool avvertiRG = false; // AR
    bool penalitaRG = false; // RG
    bool avvertimento = false; // AV
    bool penalita = false; // PE
    bool espulsione = false; // ES
    bool squalifica = false; // SQ
    bool abilitato(const QString& codice) const;
    bool operator==(const Abilitazioni&) const = default;
};
// `sanzioniPersona`: the selected person's sanctions, none when nobody is selected.
Abilitazioni abilitazioni(
    const QList<Scout>& scoutsSquadra, const std::optional<QSet<QString>>& sanzioniPersona);

// The confirmation of a team sanction: "Verrà assegnata la sanzione "<name>" alla squadra <letter>
// (<team name>). Continuare?".
QString messaggioSquadra(const QString& codice, const QString& squadraAB, const QString& nomeSquadra);
// The confirmation of a personal sanction to `riga`, picked on tab `tab` (0 on court, 1 bench, 2
// other officials).
QString messaggioIndividuale(const QString& codice, const PersonaRiga& riga, int tab);

// The answers.
SanzioneResult risultatoSquadra(const QString& codice);
SanzioneResult risultatoIndividuale(const QString& codice, const PersonaRiga& riga, int tab);

} // namespace SanzioneModel
