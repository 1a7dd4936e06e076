#pragma once
// The box of one set as the paper scoresheet shows it, rebuilt from the event log: sides and
// names, line-ups, service turns with the scores written at each loss of service, libero entries,
// time-outs and penalty points. It only reads what it is given, and keeps nothing between builds.

#include "models/formazione.h"
#include "models/gara.h"
#include "models/scout.h"
#include "models/set_gara.h"
#include "providers/giocatori_state.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

// The computed box of one set.
struct SetData {
    SetGara set;
    QString nomeSx;
    QString nomeDx;
    QString coSx; // "C" or "O"
    QString coDx;
    int puntiSx = 0;
    int puntiDx = 0;
    QList<Formazione> formazioneSx; // ascending by position
    QList<Formazione> formazioneDx;
    // Libero entries keyed by side code and a count from 1 ("C1", "O2"): the replaced player's
    // shirt, "-" and the libero's when the team has two liberos; "~" in front once the libero left.
    QMap<QString, QStringList> liberi;
    // Service turns keyed by side code and position index 0 to 5 ("C0" is position I): the team's
    // scores written in that position's service boxes, in order.
    QMap<QString, QList<int>> turni;
    // Time-outs per side code: own points, " : ", opponent's points.
    QMap<QString, QStringList> tempi;
    // The points of a team that came from a penalty of the opponent.
    QMap<QString, QSet<int>> penalita;
    bool battutaSx = false; // the team on the left served first
};

// The geometry of the box in design units: 1108 wide, a header row and nine body rows.
struct DimensioniBox {
    static constexpr double larghezza = 1108;
    static constexpr double colonnaEtichette = 198;
    static constexpr double colonnaSet = 38;
    static constexpr double colonnaPosizione = 50;
    static constexpr double colonnaPunti = 64;
    static constexpr double colonnaLibero = 72;

    double altezza = 0;    // H: the box's height in design units
    double rigaTitolo = 0; // header row
    double riga = 0;       // one body row
    double fontValori = 8;
    double fontEtichette = 6;
    double fontGrandi = 10;
};

// What the set summary works on: the data given when it opened, the set shown and the layout.
class RiassuntoSetStato {
public:
    RiassuntoSetStato(Gara gara, QList<SetGara> sets, QList<Scout> eventi,
                      QMap<QString, QList<Formazione>> formazioni, const QList<AtletaConPersona>& atletiCasa,
                      const QList<AtletaConPersona>& atletiOspite, int setIniziale);

    int selSet() const { return m_selSet; }
    void setSelSet(int numero) { m_selSet = numero; }
    bool dueLibC() const { return m_dueLibC; }
    bool dueLibO() const { return m_dueLibO; }
    const QList<SetGara>& sets() const { return m_sets; }
    const Gara& gara() const { return m_gara; }
    const DimensioniBox& dims() const { return m_dims; }

    // The set to show for `numero`: itself when it exists (or when the match has no sets), else
    // the highest number below it, else the first set of the list.
    int setValido(int numero) const;
    // The set with this number, when there is one.
    const SetGara* setDi(int numero) const;
    // The box of the set numbered `numero`; the caller makes sure it exists.
    SetData calc(int numero) const;
    // Fixes the layout for a box that must fit `larghezza` x `altezza` logical pixels.
    void calcDims(double larghezza, double altezza);

    // "HH:mm" of a stored date-time, the first "dd:dd" in it when it is not ISO, else "--:--".
    static QString fmtTime(const std::optional<QString>& valore);
    // A stored score (home first) with the team's own points first, for side `co`.
    static QString formatPunteggioCambio(const std::optional<QString>& punteggio, const QString& co);
    // A team name of 21 characters or more cut to its first 20.
    static QString trn(const QString& nome);

private:
    Gara m_gara;
    QList<SetGara> m_sets;
    QList<Scout> m_eventi;
    QMap<QString, QList<Formazione>> m_formazioni;
    int m_selSet = 1;
    bool m_dueLibC = false;
    bool m_dueLibO = false;
    DimensioniBox m_dims;
};
