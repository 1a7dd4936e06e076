#pragma once
// The rows of the sanctions summary, built from the match's events as the sanctions box of the
// paper scoresheet lists them.

#include "models/gara.h"
#include "models/scout.h"
#include "models/set_gara.h"

#include <QList>
#include <QString>

namespace RiepilogoSanzioni
{

// One row of the table: at most one of the four sanction columns holds a value.
struct SanzioneRiga {
    QString colonnaA; // warning
    QString colonnaP; // penalty
    QString colonnaE; // expulsion
    QString colonnaS; // disqualification
    QString squadraAB; // "A", "B", or empty for an event without a team
    QString set; // the set number, or "GS" for the golden set
    QString punteggio; // as stored in the event
    bool cerchiato = false; // an athlete sanctioned off the court
    bool operator==(const SanzioneRiga&) const = default;
};

struct Dati {
    bool richiestaImpropriaA = false;
    bool richiestaImpropriaB = false;
    QList<SanzioneRiga> righe;
};

// The letter of an event's side: empty without a side; the home letter for "C", the other letter
// for any other side.
QString co2ab(const std::optional<QString>& squadra, const Gara& gara);
// "GS" when set `numeroSet` is among `sets` and is the golden set, else the number.
QString etichettaSet(qint64 numeroSet, const QList<SetGara>& sets);

Dati costruisci(const QList<Scout>& eventi, const Gara& gara, const QList<SetGara>& sets);

} // namespace RiepilogoSanzioni
