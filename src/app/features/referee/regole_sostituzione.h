#pragma once
// What a forced substitution needs to know before it is offered: regular ("SO") or exceptional
// ("SZ"), whether a starter may come back, whether anybody at all can come in, and who is the
// starter of a substitute. Pure functions of one team's line-up, athletes and the match's events;
// the question about an injured starter, which asks the scorer, lives with the side-panel flows.

#include "models/formazione.h"
#include "models/scout.h"
#include "providers/giocatori_state.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace RegoleSostituzione {

// A number counts as present above 0.
bool presente(const std::optional<qint64>& n);
// The regular substitute is on court: present and `FormazioneCambioPunteggio2` still empty.
bool coppiaAperta(const Formazione& f);
// The athlete that the shirt `maglia` names: the first whose shown shirt it is, else the first
// registered with it (line-up rows hold the shown shirt, sanctions and libero columns the
// registered one); null when none.
const AtletaConPersona* atletaDellaMaglia(const QList<AtletaConPersona>& atleti, qint64 maglia);
// The shirt under which the line-up rows name the athlete of `maglia` (either of his numbers):
// what a flow that starts from a sanction's registered number compares with the rows. The shown
// shirt when no row names him, `maglia` itself when no athlete has it.
qint64 magliaInFormazione(const QList<AtletaConPersona>& atleti, const QList<Formazione>& formazioni, qint64 maglia);
// Whether the shirt `maglia` (or the athlete it names, by either number) is among `maglie`.
bool magliaTra(const QList<AtletaConPersona>& atleti, const QSet<int>& maglie, qint64 maglia);
// A shirt barred by a sanction of side `co`: disqualified ("SQ") in any set, or expelled ("ES")
// in set `numeroSet`; a sanction that names the athlete of the shirt by his other number bars it
// too. Nothing is barred without events.
bool magliaBloccata(qint64 maglia, const std::optional<QList<Scout>>& scouts, std::optional<int> numeroSet,
                    const QString& co, const AtletaConPersona* atleta = nullptr);

} // namespace RegoleSostituzione

// "SO" or "SZ" for the player `magliaOut` who must leave.
QString _determinaTipoSostituzione(const QList<AtletaConPersona>& atleti, const QList<Formazione>& formazioni,
                                   int maxSostituzioni, int magliaOut, int sostituzioniEffettuate,
                                   const QString& squadraCO,
                                   const std::optional<QList<Scout>>& scouts = std::nullopt,
                                   std::optional<int> currentSetNumber = std::nullopt);

// Whether starter `magliaTitolare` may come back on court.
bool _isAtletaDisponibilePerRientro(const QList<AtletaConPersona>& atleti, std::optional<int> currentSetNumber,
                                    const QList<Formazione>& formazioni, int magliaTitolare,
                                    const std::optional<QList<Scout>>& scouts, const QString& squadraCO);

// Whether any athlete on the bench can come in for `magliaOut` (regularly or exceptionally).
bool _hasSostitutiDisponibili(const QList<AtletaConPersona>& atleti, std::optional<int> currentSetNumber,
                              const QList<Formazione>& formazioni, int magliaOut,
                              const std::optional<QList<Scout>>& scouts, const QString& squadraCO);

// The starter of the first row whose open pair has `maglia` as its substitute; none otherwise.
std::optional<int> _trovaTitolarePerSostituto(const QList<Formazione>& formazioni, int maglia);
