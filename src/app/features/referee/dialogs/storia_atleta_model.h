#pragma once
// The rules of the athlete history and of its corrections, on plain values: where the athlete
// stood at the set start and stands now, the events that involve it, its cards, the two small
// courts, and whether the line-up fix, the libero redesignation and the declaration of a libero
// unable to play are offered and accepted.

#include "models/formazione.h"
#include "models/regola_atleti.h"
#include "models/scout.h"
#include "providers/giocatori_state.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace StoriaAtleta {

// The athlete of the team for shirt `n`: the first whose displayed or registered shirt is `n`.
std::optional<AtletaConPersona> atletaDi(const QList<AtletaConPersona>& atleti, int n);
// The team's rotation offset: the last event's offset of the team, 0 without events.
int offset(const QList<Scout>& eventiSet, bool casa);
// The zone a position stands in now.
int zona(qint64 posizione, int offset);

// Details read as key=value pairs split on "&" (values not decoded; a later key wins).
QHash<QString, QString> parseVars(const QString& vars);
// The details name shirt text `t` as a whole value of a "_In", "_Out" or "Ruolo" key.
bool varsContainsMaglia(const QString& vars, const QString& t);

struct Ingresso {
    QString codiceSquadra;           // "C" or "O"
    QList<Formazione> righe;         // the team's line-up of the current set, by position
    bool libero = false;             // the athlete is a libero
    QSet<qint64> maglie;             // its registered and changed shirts
    int mostrata = 0;                // S, its displayed shirt
    int offset = 0;
    QList<Scout> eventi;             // the match's whole event log
    int setCorrente = 1;
};
// The status lines, then one entry per event of the athlete.
QStringList buildStoria(const Ingresso& in);

// The sanction codes ("AV", "PE", "ES", "SQ") that earned the athlete a card, in order, for the
// registered shirt `maglia`.
QStringList cartellini(const QList<Scout>& eventi, const QString& co, int maglia);

// "Under 17" / "Over 40": the age in the match's season, or the rule's year without a date.
QString regolaLabel(const RegolaAtleti& regola, const std::optional<QDateTime>& dataGara);
// Whether the rule applies to a birth year.
bool regolaApplica(const RegolaAtleti& regola, int annoNascita);

struct FieldSlot {
    int numero = 0;          // 0: empty zone
    bool selezionato = false;
    bool libero = false;
};
// The six zones (index zone - 1) of the line-up at the set start or as it stands now.
std::array<FieldSlot, 6> griglia(const QList<Formazione>& righe, const QList<AtletaConPersona>& atleti, int mostrata,
                                 int offset, bool attuale);

// ---- corrections ----

// The line-up fix is offered only for an untouched starter `n`.
bool canModificaFormazione(int n, const QString& co, const QList<Formazione>& righe, const QList<Scout>& eventiSet);
// Shirt `m` has already taken part in the current set.
bool atletaHaAttivita(int m, const QList<Formazione>& righe, const QList<Scout>& eventiSet, const QString& co);

struct Candidato {
    AtletaConPersona atleta;
    int maglia = 0;
    bool attivo = false; // already took part: shown struck and not offered
};
struct CandidatiModifica {
    QList<Candidato> inCampo;
    QList<Candidato> inPanchina;
};
CandidatiModifica candidatiModifica(const QList<AtletaConPersona>& atleti, const QList<Formazione>& righe,
                                    const QList<Scout>& eventiSet, const QString& co, int n);

// The player under libero `n` on court, none when the libero is not on court.
std::optional<int> magliaSottoLibero(const QList<Formazione>& righe, int n);
// Who can become the libero in place of `n`, by displayed shirt.
QList<Candidato> candidatiRidesignazione(const QList<AtletaConPersona>& atleti, const QList<Formazione>& righe, int n);
// Every shirt the team uses (displayed and registered, liberos and excluded athletes included).
QSet<int> maglieInUso(const QList<AtletaConPersona>& atleti);

// The redesignation's checks: the message of the first one that fails, or the new number.
struct Validazione {
    QString errore;
    int numero = 0;
};
Validazione validaRidesignazione(std::optional<int> selezionata, const QString& testo, const QSet<int>& inUso);
// The confirmation text of a redesignation of `s` with number `n`.
QString testoConfermaRidesignazione(int s, int n);

// "RIDESIGNAZIONE" is offered: no libero of the team can play any more, and the athlete is not a
// second libero of a team that has a first one.
bool offreRidesignazione(const AtletaConPersona& atleta, const QList<AtletaConPersona>& atleti,
                         const QSet<int>& squalificate);
// "DICHIARA INABILE" is offered: the libero is neither excluded, nor disqualified, nor on court.
bool offreDichiaraInabile(const AtletaConPersona& atleta, const QList<Formazione>& righe,
                          const QSet<int>& squalificate);

} // namespace StoriaAtleta
