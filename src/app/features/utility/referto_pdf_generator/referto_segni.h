#pragma once
// What the scorer would write by hand into a set box, computed from the set's event log as plain
// marks (lines, circles, texts at millimetre positions) before anything is drawn: the sides and
// the split deciding set, the line-ups with their substitutions, the points with their strokes,
// the time-outs, the penalty circles, the service turns and the libero exchanges. The drawer only
// paints these marks, so the replay rules are tested on the marks themselves.

#include "features/utility/referto_pdf_generator/referto_dati.h"

#include <QList>
#include <QString>

enum class FontReferto { Stretto, Normale, Grassetto };
enum class Allinea { Sinistra, Centro, Destra };

struct Segno {
    enum class Tipo { Linea, Ellisse, Testo };
    // What the mark means on the form (tests pick marks by it).
    enum class Cosa {
        OraInizio,
        OraFine,
        NomeSquadra,
        LetteraSquadra,
        PunteggioCambioCampo,
        PrimoServizio,      // the crossed S and R circles
        Titolare,           // starting shirt
        Sostituto,          // substitute's shirt
        PunteggioSost,      // score at the substitution
        CerchioRientro,     // the substitute's shirt circled: the starter came back
        PunteggioRientro,
        Punto,              // a scored number struck
        UltimoPunto,        // the last point underlined
        PuntiOltre,         // numbers beyond the final score struck out
        PuntiAltroCampo,    // section numbers scored on the other side struck out
        Timeout,
        Penalita,           // circled penalty point
        TurnoInizio,        // a service turn begins: its ordinal is struck
        TurnoCroce,         // the receiving team's first cell crossed
        TurnoPunteggio,     // the score at which the service was lost
        TurnoCerchio,       // a final score circled
        Libero,             // a libero entry (struck when the libero left)
    };

    Cosa cosa = Cosa::Punto;
    Tipo tipo = Tipo::Linea;
    // Line: from (x, y) to (x2, y2). Ellipse: the rectangle at (x, y), x2 wide and y2 high.
    // Text: anchor and baseline (x, y).
    double x = 0;
    double y = 0;
    double x2 = 0;
    double y2 = 0;
    QString testo;
    double size = 0;
    FontReferto font = FontReferto::Normale;
    Allinea allinea = Allinea::Centro;
    bool inchiostroDati = true;  // value ink; false: the form's ink
    double spessore = 0.1;
    bool barrato = false;        // a text struck by a rising line (a finished libero exchange)
    // Text: the cell it is fitted into, x from xMin to xMax (none when equal).
    double xMin = 0;
    double xMax = 0;
};

// Where a set's data go and how its sides read.
struct LatiSet {
    int box = 1;           // 1 to 5
    double x0 = 31;        // box origin (mm)
    double y0 = 38;
    QString ordine[2];     // team letters of the box's left and right halves
    QString sinistra;      // left letter (before the change of courts for a split deciding set)
    QString destra;
    QString casa;          // home letter (as stored)
    QString ospite;        // away letter ("B" for "A", otherwise "A")
    bool split = false;    // deciding set that continues in the court-change section
    int punteggioCambio = 0;  // the left team's points at the change of courts
    int vantaggioCambio = 8;  // the higher of the two scores at the change
};

namespace referto {

struct OrigineBox {
    int box;
    double x0;
    double y0;
};
// The five set boxes of the sheet: 1, 3 and 5 in the left column, 2 and 4 in the right one.
inline constexpr OrigineBox kBoxSet[] = {
    { 1, 31, 38 }, { 2, 202, 38 }, { 3, 31, 93 }, { 4, 202, 93 }, { 5, 31, 148 },
};
// The court-change section of box 5 (absolute x).
inline constexpr double kSezioneX = 202;

// The box and sides of the `indice`-th set (from 0) of the match.
LatiSet latiSet(const RefertoGara& gara, int indice);

// Every mark of the set's data, in drawing order (header row, line-ups, points, time-outs,
// penalties, service turns, libero exchanges).
QList<Segno> segniSet(const RefertoGara& gara, int indice);

// The service turns of a set, replayed from its events.
QList<Segno> segniTurniServizio(const RefertoSet& set, const LatiSet& lati);

// The libero columns of a set: the replaced player's shirt per exchange, struck when the libero left.
QList<Segno> segniLibero(const RefertoGara& gara, const RefertoSet& set, const LatiSet& lati);

} // namespace referto
