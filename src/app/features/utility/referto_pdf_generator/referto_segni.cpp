/*
 * Turns the stored events and line-up of one set into a flat list of marks at millimetre
 * positions, without painting anything. The sides and the box origin are worked out first, and
 * each later step reads that same result, so the halves, the court-change section and the letters
 * agree across the marks. Points and line-ups come from stored totals, while service turns and
 * libero exchanges replay the event list in order and carry state from one event to the next. When
 * the deciding set is split, the left team's marks are shared between the box and the section by
 * its score at the change.
 */
#include "features/utility/referto_pdf_generator/referto_segni.h"

#include <algorithm>
#include <array>
#include <functional>

namespace referto
{

namespace
{

// Whatever is not "A" gives "A", an empty letter included, so the result is one of the two letters
// for every input.
QString altraLettera(const QString& lettera)
{
    return lettera == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A");
}

// Python-style modulo and division for the small non-negative indices used here.
int divMod12(int n)
{
    // Only the quotient is returned. Columns hold twelve numbers, so callers pass a zero-based
    // index: point 12 is index 11 and stays in column 0, while point 13 is index 12 and opens
    // column 1.
    return n / 12;
}
int resto12(int n)
{
    // The second addition keeps the result within 0 to 11 even for a negative argument, where the
    // C++ remainder alone would be negative.
    return ((n % 12) + 12) % 12;
}

Segno linea(Segno::Cosa cosa, double x1, double y1, double x2, double y2, bool dati = true)
{
    Segno s;
    s.cosa = cosa;
    s.tipo = Segno::Tipo::Linea;
    s.x = x1;
    s.y = y1;
    s.x2 = x2;
    s.y2 = y2;
    s.inchiostroDati = dati;
    return s;
}

Segno ellisse(Segno::Cosa cosa, double x, double y, double w, double h)
{
    Segno s;
    s.cosa = cosa;
    s.tipo = Segno::Tipo::Ellisse;
    s.x = x;
    s.y = y;
    s.x2 = w;
    s.y2 = h;
    s.inchiostroDati = false; // circles are in the form's ink
    return s;
}

// The mark leaves here with xMin equal to xMax, which means no fitting; a caller that wants the
// text held in a cell must wrap the result in inCella or centrato.
Segno testo(Segno::Cosa cosa, const QString& t, double x, double y, double size,
    FontReferto font = FontReferto::Normale, Allinea allinea = Allinea::Centro, bool dati = true)
{
    Segno s;
    s.cosa = cosa;
    s.tipo = Segno::Tipo::Testo;
    s.x = x;
    s.y = y;
    s.testo = t;
    s.size = size;
    s.font = font;
    s.allinea = allinea;
    s.inchiostroDati = dati;
    return s;
}

// Works on its own copy and returns it, so calls can be nested inside one expression. The limits
// are absolute page positions, not offsets from the anchor.
Segno inCella(Segno s, double xMin, double xMax)
{
    s.xMin = xMin;
    s.xMax = xMax;
    return s;
}

// A centred text fitted to a cell `meta` mm either side of its anchor.
Segno centrato(Segno s, double meta)
{
    return inCella(s, s.x - meta, s.x + meta);
}

// Bridges the two ways of naming a team: the box works with letters, while the events carry "C"
// for home and "O" for away. A letter other than the home one counts as away.
QString codiceLato(const LatiSet& l, const QString& lettera)
{
    return lettera == l.casa ? QStringLiteral("C") : QStringLiteral("O");
}

int puntiDi(const LatiSet& l, const QString& lettera, int casa, int ospite)
{
    return lettera == l.casa ? casa : ospite;
}

// ---- header row, line-ups, points, time-outs, penalties ------------------------------------

void intestazione(QList<Segno>& out, const RefertoGara& g, const RefertoSet& s, const LatiSet& l)
{
    const double x0 = l.x0;
    const double y0 = l.y0;
    if (!s.dataOraInizio.isEmpty())
        out << centrato(testo(Segno::Cosa::OraInizio, oraDa(s.dataOraInizio), x0 + 12, y0 + 4.75, 10), 5.8);
    // The end time needs both a stored value and state 2, the same state that makes the other
    // steps close the set with the underline, the struck numbers and the circles.
    if (s.stato == 2 && !s.dataOraFine.isEmpty())
        out << centrato(testo(Segno::Cosa::OraFine, oraDa(s.dataOraFine), x0 + 129, y0 + 4.75, 10), 5.8);

    const auto nome = [&](const QString& lettera) {
        return lettera == l.casa ? g.squadraCasaNome2 : g.squadraOspiteNome2;
    };
    // Each name within its team cell: the left one up to the letter circle, the right one up to
    // the "FINE" cell.
    out << inCella(testo(Segno::Cosa::NomeSquadra, nome(l.sinistra), x0 + 23, y0 + 4.75, 10,
                       FontReferto::Stretto, Allinea::Sinistra),
        x0 + 23, x0 + 45.2);
    out << inCella(testo(Segno::Cosa::NomeSquadra, nome(l.destra), x0 + 94.5, y0 + 4.75, 10,
                       FontReferto::Stretto, Allinea::Sinistra),
        x0 + 94.5, x0 + 116.8);

    if (s.decisivo) {
        out << centrato(testo(Segno::Cosa::LetteraSquadra, l.sinistra, x0 + 48, y0 + 5, 12,
                            FontReferto::Normale, Allinea::Centro, false),
            2.3);
        out << centrato(testo(Segno::Cosa::LetteraSquadra, l.destra, x0 + 86.5, y0 + 5, 12,
                            FontReferto::Normale, Allinea::Centro, false),
            2.3);
        // The left team is written a second time at the head of the court-change section, with its
        // points at the change. These x values are absolute because the section does not move with
        // the box origin.
        if (l.split) {
            out << inCella(testo(Segno::Cosa::NomeSquadra, nome(l.sinistra), 215, y0 + 4.75, 10,
                               FontReferto::Stretto, Allinea::Sinistra, false),
                215, 237.8);
            out << centrato(testo(Segno::Cosa::LetteraSquadra, l.sinistra, 207.5, y0 + 5, 12,
                                FontReferto::Normale, Allinea::Centro, false),
                2.3);
            out << centrato(testo(Segno::Cosa::PunteggioCambioCampo, QString::number(l.punteggioCambio),
                                250.5, y0 + 4.75, 10, FontReferto::Stretto, Allinea::Centro, false),
                2.3);
        }
    }

    // First service: the server's S circle and the receiver's R circle are crossed.
    const auto croce = [&](double xa, double ya) {
        out << linea(Segno::Cosa::PrimoServizio, xa, ya, xa + 3, ya + 3.25);
        out << linea(Segno::Cosa::PrimoServizio, xa, ya + 3.25, xa + 3, ya);
    };
    // The upper circle of a half is crossed for the server and the lower one for the receiver,
    // 3.25 mm further down. A letter that is not the left one, even an empty one, takes the second
    // branch.
    if (s.possessoPallaAB == l.sinistra) {
        croce(x0 + 50.5, y0 + 0.25);
        croce(x0 + 81, y0 + 3.5);
    } else {
        croce(x0 + 81, y0 + 0.25);
        croce(x0 + 50.5, y0 + 3.5);
    }
}

void formazioni(QList<Segno>& out, const RefertoSet& s, const LatiSet& l)
{
    const double x0 = l.x0;
    const double y0 = l.y0;
    const auto squadra = [&](const QList<RefertoFormazione>& righe, const QString& lettera, bool casa) {
        // The half comes from the box's printed order, not from the side the team plays on. The
        // two can differ, because latiSet swaps the order in boxes 2 and 4 when courts are
        // changed.
        const bool metaSinistra = lettera == l.ordine[0];
        const bool sezione = l.split && lettera == l.sinistra;
        for (const RefertoFormazione& f : righe) {
            // Positions run from 1 and each cell is 9 mm wide. Position 3 gives c = 18, so its
            // centre is x0 + 22.5 in the left half and x0 + 103.5 in the right one.
            const double c = 9.0 * (f.posizione - 1);
            const double centro = x0 + c + (metaSinistra ? 4.5 : 85.5);
            const double centroSezione = kSezioneX + 4.5 + c;
            out << centrato(testo(Segno::Cosa::Titolare, f.numeroMaglia, centro, y0 + 16, 9), 4.3);
            if (sezione)
                out << centrato(testo(Segno::Cosa::Titolare, f.numeroMaglia, centroSezione, y0 + 16, 9), 4.3);
            // A substitute's number of zero or less means that the starter was not replaced, so
            // the cell keeps only the starting shirt.
            if (f.numeroMagliaSost <= 0)
                continue;
            // Scores are written from the team's own point of view, own points first, so home and
            // away swap for the visitors.
            const QString proprio = casa ? f.puntiSostCasa : f.puntiSostOspite;
            const QString altro = casa ? f.puntiSostOspite : f.puntiSostCasa;
            const QString punteggio = proprio + QStringLiteral(" : ") + altro;
            // The starter's return is recognised by its score alone: one of the two values must be
            // above zero, and 0 : 0 stands for no return.
            const bool rientro = f.puntiSost2Casa > 0 || f.puntiSost2Ospite > 0;
            const int proprio2 = casa ? f.puntiSost2Casa : f.puntiSost2Ospite;
            const int altro2 = casa ? f.puntiSost2Ospite : f.puntiSost2Casa;
            const QString punteggio2
                = QString::number(proprio2) + QStringLiteral(" : ") + QString::number(altro2);
            const auto scrivi = [&](double xc, bool conRientro) {
                out << centrato(
                    testo(Segno::Cosa::Sostituto, QString::number(f.numeroMagliaSost), xc, y0 + 20.75, 9),
                    4.3);
                out << centrato(testo(Segno::Cosa::PunteggioSost, punteggio, xc, y0 + 25.5, 7), 4.3);
                if (conRientro) {
                    Segno e = ellisse(Segno::Cosa::CerchioRientro, xc - 2, y0 + 17.5, 4, 4);
                    out << e;
                    out << centrato(testo(Segno::Cosa::PunteggioRientro, punteggio2, xc, y0 + 30.5, 7), 4.3);
                }
            };
            if (!sezione) {
                scrivi(centro, rientro);
                continue;
            }
            // In a split set the left team's section shows every substitution, whenever it was
            // made, so that the section reads complete on its own.
            scrivi(centroSezione, rientro);
            const int sc = f.puntiSostCasa.toInt();
            const int so = f.puntiSostOspite.toInt();
            // The box repeats a substitution only if both scores were below the higher score at
            // the change. With a change at 8 : 5, one made at 6 : 4 appears in both places and one
            // at 8 : 5 only in the section.
            if (sc < l.vantaggioCambio && so < l.vantaggioCambio) {
                // The return is tested separately from the substitution. With a change at 8 : 5, a
                // player replaced at 6 : 4 who comes back at 10 : 7 gets the circle in the section
                // but not in the box.
                const bool rientroNelBox = rientro && f.puntiSost2Casa < l.vantaggioCambio
                    && f.puntiSost2Ospite < l.vantaggioCambio;
                scrivi(centro, rientroNelBox);
            }
        }
    };
    squadra(s.formazioneCasa, l.casa, true);
    squadra(s.formazioneOspite, l.ospite, false);
}

void punti(QList<Segno>& out, const RefertoGara& g, const RefertoSet& s, const LatiSet& l)
{
    const double x0 = l.x0;
    const double y0 = l.y0;
    for (const QString& lettera : l.ordine) {
        const int count = puntiDi(l, lettera, s.puntiCasa, s.puntiOspite);
        const double base = x0 + (lettera == l.destra ? 135.8 : 54.8);
        const bool sinistra = lettera == l.sinistra;
        // Takes the zero-based index, so number k + 1 moves to the section once it exceeds the
        // change score. After a change at 8, index 7 (number 8) stays in the box and index 8
        // (number 9) goes to the section.
        const auto xTratto = [&](int k) {
            if (l.split && sinistra && k >= l.punteggioCambio)
                return 256.8 + 2.0 * divMod12(k);
            return base + 2.0 * divMod12(k);
        };
        // Numbers run down a column in steps of 2.5 mm. Number 15 has index 14, hence column 1 and
        // row 2: its stroke rises from y0 + 14.25 to y0 + 12.75, starting at base + 2.
        for (int k = 0; k < count; ++k) {
            const int r = resto12(k);
            const double xs = xTratto(k);
            out << linea(Segno::Cosa::Punto, xs, y0 + 9.25 + 2.5 * r, xs + 1.5, y0 + 7.75 + 2.5 * r);
        }
        if (s.stato == 2) {
            // A team without points has no last number to underline, and count - 1 would be
            // negative.
            if (count >= 1) {
                const int r = resto12(count - 1);
                const double xl = xTratto(count - 1);
                out << linea(
                    Segno::Cosa::UltimoPunto, xl - 0.25, y0 + 9 + 2.5 * r, xl + 1.5, y0 + 9 + 2.5 * r);
            }
            // Every number beyond the team's score is struck out wherever the team's numbers stand:
            // its column in the box (which in box 5 with the court change holds only the numbers
            // up to the change score) and, for a split deciding set, the court-change section.
            const auto barra = [&](double h, int da, int a) {
                // The range da to a counts from 1 and includes both ends; it is cut into one
                // vertical line per column. For 22 to 48, column 0 is skipped and column 1 runs
                // from 22 to 24, that is from y0 + 30 to y0 + 37. An inverted range draws nothing.
                for (int colonna = 0; colonna < 4; ++colonna) {
                    const int primo = std::max(da, colonna * 12 + 1);
                    const int ultimo = std::min(a, colonna * 12 + 12);
                    if (primo > ultimo)
                        continue;
                    const double x = h + 2.0 * colonna + 0.75;
                    out << linea(Segno::Cosa::PuntiOltre, x, y0 + 7.5 + 2.5 * resto12(primo - 1), x,
                        y0 + 9.5 + 2.5 * resto12(ultimo - 1));
                }
            };
            const int G = g.cambioCampoUltimoSet;
            // The shorter limit applies only to the left team in box 5 and comes from the match
            // setting, not from the event. With a setting of 8 and a score of 15, the range 16 to
            // 8 is empty and the box gets no line.
            const int numeriBox
                = (l.box == 5 && g.conCambioCampo && G >= 1 && sinistra) ? std::min(G, 48) : 48;
            barra(base, count + 1, numeriBox);
            // Starting after the larger of the two scores keeps this stroke clear of the numbers
            // at or below the change score, which the next block strikes as points made on the
            // other court.
            if (l.split && sinistra)
                barra(256.8, std::max(count, l.punteggioCambio) + 1, 48);
            if (l.split && sinistra) {
                const int n = l.punteggioCambio;
                // Each pass covers one column, from a to b. A column wholly within the change
                // score gets a full line, the one where the score falls gets a partial line, and
                // later ones get none. With a score of 8 the only line goes from y0 + 7.5 to y0 +
                // 27.5.
                for (int a = 1; a <= 37; a += 12) {
                    const int b = a + 11;
                    const double x = 257.55 + 2.0 * divMod12(a);
                    if (b <= n)
                        out << linea(
                            Segno::Cosa::PuntiAltroCampo, x, y0 + 7.5, x, y0 + 9.5 + 2.5 * resto12(b - 1));
                    else if (a <= n)
                        out << linea(
                            Segno::Cosa::PuntiAltroCampo, x, y0 + 7.5, x, y0 + 10 + 2.5 * resto12(n - 1));
                }
            }
        }

        // Time-outs of this team.
        const QString codice = codiceLato(l, lettera);
        // Counts this team's time-outs to choose the row, 5 mm apart, and restarts for the other
        // team. The section and the box share the counter, so a time-out stands in the same row in
        // both.
        int K = 0;
        for (const RefertoEvento& e : s.scout) {
            if (e.azioneTipo != QLatin1String("TO") || e.squadra != codice)
                continue;
            const int proprio = puntiDi(l, lettera, e.puntiCasa, e.puntiOspite);
            const int altro = lettera == l.casa ? e.puntiOspite : e.puntiCasa;
            const QString t = QString::number(proprio) + QStringLiteral(" : ") + QString::number(altro);
            const double y = y0 + 45.5 + 5.0 * K;
            if (l.split && sinistra) {
                out << centrato(testo(Segno::Cosa::Timeout, t, 260.3, y, 7), 4.1);
                // A time-out called with the team's own points still at or below the change score
                // belongs to the box too; later ones stand only in the section.
                if (proprio <= l.punteggioCambio)
                    out << centrato(testo(Segno::Cosa::Timeout, t, base + 3.5, y, 7), 4.1);
            } else {
                out << centrato(testo(Segno::Cosa::Timeout, t, base + 3.5, y, 7), 4.1);
            }
            ++K;
        }
    }
}

// The penalty points of a set: the team that received each and its number F in that team's
// points (the event's score plus the points carried into the next set, when the set end was
// pending).
struct PuntoPenalita {
    bool casa = false; // received by the home team
    int F = 0;
};

QList<PuntoPenalita> puntiPenalita(const RefertoSet& s)
{
    QList<PuntoPenalita> out;
    for (const RefertoEvento& e : s.scout) {
        if (e.azioneTipo != QLatin1String("RG") && e.azioneTipo != QLatin1String("PE"))
            continue;
        const auto vars = leggiQuery(e.azioneVars);
        // Only events flagged with "1" give a point to the opponents; the other sanctions of these
        // two types are passed over.
        if (valoreQuery(vars, QStringLiteral("PuntoPenalita")) != QLatin1String("1"))
            continue;
        const int c = valoreQuery(vars, QStringLiteral("ppsc")).toInt();
        const int o = valoreQuery(vars, QStringLiteral("ppso")).toInt();
        // The team named in the event is the one sanctioned, so the point goes to the opposite
        // side. With "C", 23 away points and a carried value of 1, the away team receives number
        // 24.
        if (e.squadra == QLatin1String("C"))
            out.append({ false, o + e.puntiOspite });
        else
            out.append({ true, e.puntiCasa + c });
    }
    return out;
}

// Circles number F of a team's points column, where that number's stroke stands.
void cerchioPenalita(QList<Segno>& out, const LatiSet& l, const QString& beneficiario, int F)
{
    // The circle's corner is 0.3 mm left of the start of that number's stroke, and the column is
    // found from F - 1. The move to the section follows the same limit as in punti, so stroke and
    // circle stay together.
    double x = l.x0 + (beneficiario == l.destra ? 135.5 : 54.5) + 2.0 * divMod12(F - 1);
    if (l.split && beneficiario == l.sinistra && F > l.punteggioCambio)
        x = 256.5 + 2.0 * divMod12(F - 1);
    out << ellisse(Segno::Cosa::Penalita, x, l.y0 + 7.25 + 2.5 * resto12(F - 1), 2, 2);
}

// A penalty point is circled where it was scored: in its own set when it lies within the team's
// score there, otherwise (given while the set's end was pending, and carried) among the first
// points of the set that follows, counted beyond the earlier set's score. `precedente` is the set
// before this one in the match, if any.
void penalita(QList<Segno>& out, const RefertoSet& s, const RefertoSet* precedente, const LatiSet& l)
{
    const auto punti
        = [&](const RefertoSet& set, bool casa) { return casa ? set.puntiCasa : set.puntiOspite; };
    for (const PuntoPenalita& p : puntiPenalita(s)) {
        // A number beyond the team's score in this set is left out here; it is picked up when the
        // following set is drawn with this one as precedente.
        if (p.F >= 1 && p.F <= punti(s, p.casa))
            cerchioPenalita(out, l, p.casa ? l.casa : l.ospite, p.F);
    }
    if (!precedente)
        return;
    for (const PuntoPenalita& p : puntiPenalita(*precedente)) {
        // Subtracting the earlier set's final score renumbers the carried points from 1. If that
        // set ended at 25, F = 26 becomes number 1 here, while points that belonged to the earlier
        // set give zero or less and are dropped.
        const int n = p.F - punti(*precedente, p.casa);
        if (n >= 1 && n <= punti(s, p.casa))
            cerchioPenalita(out, l, p.casa ? l.casa : l.ospite, n);
    }
}

} // namespace

// The index must already be valid, since the set is read with at(). segniSet checks it before
// calling; other callers have to do the same.
LatiSet latiSet(const RefertoGara& g, int indice)
{
    LatiSet l;
    const RefertoSet& s = g.sets.at(indice);
    // Indices past the fifth set are held to box 5, so a matching origin is found in the table
    // below.
    l.box = std::clamp(indice + 1, 1, 5);
    l.casa = g.letteraCasa();
    l.ospite = g.letteraOspite();
    l.ordine[0] = QStringLiteral("A");
    l.ordine[1] = QStringLiteral("B");
    if (g.conCambioCampo && (l.box == 2 || l.box == 4)) {
        l.ordine[0] = QStringLiteral("B");
        l.ordine[1] = QStringLiteral("A");
    }
    l.sinistra = s.squadraSxAB;
    l.destra = s.squadraDxAB;
    if (s.decisivo && g.conCambioCampo) {
        const int G = g.cambioCampoUltimoSet;
        l.ordine[0] = s.squadraSxAB;
        l.ordine[1] = s.squadraDxAB;
        // A deciding set moves to box 5 whatever its index, provided a change score is set: a
        // deciding third set, index 2, leaves box 3.
        if (G >= 1)
            l.box = 5;
        // Only the first change event counts. Without one the set is not split, and the sides
        // stored in the set stay in force.
        const auto cc = std::find_if(s.scout.begin(), s.scout.end(),
            [](const RefertoEvento& e) { return e.azioneTipo == QLatin1String("CC"); });
        if (cc != s.scout.end()) {
            // The event holds the sides after the change, so the opposite letter is the team that
            // started on the left. The right letter is then derived from this result, which
            // guarantees that the two differ.
            l.sinistra = altraLettera(cc->squadraSxAB);
            l.destra = altraLettera(l.sinistra);
            l.ordine[0] = l.sinistra;
            l.ordine[1] = l.destra;
            // Two different limits are kept: the left team's own points, which divide points,
            // time-outs and service turns, and the higher of the two scores, which divides
            // substitutions. At 5 : 8 with the left team at home they are 5 and 8.
            l.punteggioCambio = l.sinistra == l.casa ? cc->puntiCasa : cc->puntiOspite;
            l.vantaggioCambio = std::max(cc->puntiCasa, cc->puntiOspite);
            l.split = true;
        }
    }
    for (const OrigineBox& o : kBoxSet) {
        if (o.box == l.box) {
            l.x0 = o.x0;
            l.y0 = o.y0;
        }
    }
    return l;
}

QList<Segno> segniSet(const RefertoGara& gara, int indice)
{
    QList<Segno> out;
    // An index outside the match gives an empty list, and this must come before the at() calls and
    // latiSet.
    if (indice < 0 || indice >= gara.sets.size())
        return out;
    const RefertoSet& s = gara.sets.at(indice);
    const LatiSet l = latiSet(gara, indice);
    intestazione(out, gara, s, l);
    formazioni(out, s, l);
    punti(out, gara, s, l);
    penalita(out, s, indice > 0 ? &gara.sets.at(indice - 1) : nullptr, l);
    out << segniTurniServizio(s, l);
    out << segniLibero(gara, s, l);
    return out;
}

QList<Segno> segniTurniServizio(const RefertoSet& s, const LatiSet& l)
{
    // Replays the events while holding who serves, each team's current position and how many turns
    // each position has had. A change of server closes the old turn with a score and opens the
    // next one for the other team.
    QList<Segno> out;
    // Team 0 is the left letter's, team 1 the other.
    std::array<std::array<int, 6>, 2> turni {};
    // -1 means that the team has not entered the rotation; the cell lookup raises it to 0 so that
    // it cannot index outside the array.
    std::array<int, 2> posizione { -1, -1 };
    QString servizio;
    // Remembers where the left team's running turn was opened, so that a turn crossing the change
    // of courts can be opened again in the section once.
    double baseSinistraCorrente = l.x0;
    const double baseDestra = l.x0 + 81;

    const auto squadraDi = [&](const QString& lettera) { return lettera == l.sinistra ? 0 : 1; };
    const auto letteraDi = [&](int squadra) { return squadra == 0 ? l.sinistra : altraLettera(l.sinistra); };
    // Each position is 9 mm wide and split in two: turns 1 to 4 go down its left half, and from
    // the fifth they use the right half. Position index 2 with turn 6 gives base + 22.5 and y0 +
    // 37.
    const auto cella = [&](int squadra, double base, double& x, double& y) {
        const int p = std::max(posizione[squadra], 0);
        const int t = std::max(turni[squadra][p], 1);
        x = base + 9.0 * p + (t >= 5 ? 4.5 : 0.0);
        y = l.y0 + 32 + 5.0 * ((t - 1) % 4);
    };
    const auto inizio
        = [&](double x, double y) { out << linea(Segno::Cosa::TurnoInizio, x + 3, y + 1.5, x + 4.5, y); };
    // The scores written in the turn cells, by team: a score correction rewrites those it annuls,
    // and the circles are decided once the replay is over.
    struct Scritto {
        int squadra;
        qsizetype indice; // of its mark in `out`
        int valore;
    };
    QList<Scritto> scritti;
    const auto punteggio = [&](int squadra, double x, double y, int valore) {
        // The index is taken before the mark is appended, so it equals the mark's place in the
        // list. It stays valid because marks are only appended until the circles are inserted at
        // the end.
        scritti.append({ squadra, out.size(), valore });
        out << centrato(
            testo(Segno::Cosa::TurnoPunteggio, QString::number(valore), x + 2.25, y + 4, 7), 2.15);
    };
    const auto finale
        = [&](const QString& lettera) { return lettera == l.casa ? s.puntiCasa : s.puntiOspite; };

    for (const RefertoEvento& e : s.scout) {
        if (e.azioneTipo == QLatin1String("MP")) {
            // A score lowered by hand: a score written in a turn cell above the corrected one was
            // never scored.
            const bool casa = e.squadra == QLatin1String("C");
            const auto vars = leggiQuery(e.azioneVars);
            const QString dopo
                = valoreQuery(vars, casa ? QStringLiteral("CasaDopo") : QStringLiteral("OspiteDopo"));
            bool ok = false;
            int corretto = dopo.toInt(&ok);
            // When the corrected value is missing or is not a number, the score carried by the
            // event itself is used.
            if (!ok)
                corretto = casa ? e.puntiCasa : e.puntiOspite;
            const int squadra = squadraDi(casa ? l.casa : l.ospite);
            for (Scritto& w : scritti) {
                if (w.squadra == squadra && w.valore > corretto) {
                    // The stored value and the visible text change together, because the circles
                    // are later found by comparing the stored value with the final score.
                    w.valore = corretto;
                    out[w.indice].testo = QString::number(corretto);
                }
            }
            continue;
        }
        static const QStringList kCodici = { QStringLiteral("SS"), QStringLiteral("PT"), QStringLiteral("PS"),
            QStringLiteral("PE"), QStringLiteral("RG"), QStringLiteral("CP") };
        if (!kCodici.contains(e.azioneTipo))
            continue;
        const int punteggioSinistra = l.sinistra == l.casa ? e.puntiCasa : e.puntiOspite;
        // Only the left team's cells move to the section, once its points exceed the change score;
        // the right team keeps its half of the box throughout.
        const double baseEvento = (l.split && punteggioSinistra > l.punteggioCambio) ? kSezioneX : l.x0;
        QString nuovo;
        if (e.azioneTipo == QLatin1String("PS")) {
            // For this type the service goes to the opponent of the team named in the event; for
            // the other types it is read from the possession stored with the event.
            const QString perde = e.squadra == QLatin1String("C") ? l.casa : l.ospite;
            nuovo = altraLettera(perde);
        } else {
            nuovo = e.possessoPallaAB;
        }
        if (!servizio.isEmpty() && servizio == nuovo)
            continue;

        // The first event only sets the starting server. The receiver's first cell is crossed and
        // counted as used, so when that team wins the service its first real turn falls in
        // position 2.
        if (servizio.isEmpty()) {
            double x = 0, y = 0;
            if (nuovo == l.sinistra) {
                x = baseDestra;
                y = l.y0 + 32;
            } else {
                x = baseEvento;
                y = l.y0 + 32;
            }
            out << linea(Segno::Cosa::TurnoCroce, x, y, x + 4.5, y + 5);
            out << linea(Segno::Cosa::TurnoCroce, x + 4.5, y, x, y + 5);
            turni[0][0] = 1;
            turni[1][0] = 1;
            posizione[0] = 0;
            posizione[1] = 0;
            servizio = nuovo;
            continue;
        }

        // The server loses the service.
        const int perde = squadraDi(servizio);
        const QString letteraPerde = letteraDi(perde);
        const int u = letteraPerde == l.casa ? e.puntiCasa : e.puntiOspite;
        const double basePerde = perde == 0 ? baseEvento : baseDestra;
        double x = 0, y = 0;
        cella(perde, basePerde, x, y);
        // Comparing doubles for equality is sound here, as both variables are only ever assigned
        // l.x0 or kSezioneX and never computed.
        if (perde == 0 && l.split && baseEvento == kSezioneX && baseSinistraCorrente != kSezioneX) {
            // A turn begun before the change of courts is opened again in the section.
            inizio(x, y);
            baseSinistraCorrente = kSezioneX;
        }
        punteggio(perde, x, y, u);

        const int prende = 1 - perde;
        // The new server rotates before serving: the position wraps after the sixth and its turn
        // count grows, so a seventh rotation returns to the same column one row lower.
        posizione[prende] = (posizione[prende] + 1) % 6;
        turni[prende][posizione[prende]] += 1;
        // When this event already has the set's final score no further turn is played, so the
        // start mark is left out. Position and server still advance, because the closing step
        // writes the final score in that cell.
        const bool ultimoScambio = e.puntiCasa == s.puntiCasa && e.puntiOspite == s.puntiOspite;
        if (!ultimoScambio) {
            cella(prende, prende == 0 ? baseEvento : baseDestra, x, y);
            inizio(x, y);
        }
        servizio = nuovo;
        if (prende == 0)
            baseSinistraCorrente = baseEvento;
    }

    if (s.stato == 2 && !servizio.isEmpty()) {
        const int chi = squadraDi(servizio);
        const QString lettera = letteraDi(chi);
        // In a split set the left team's closing score goes to the section without looking at the
        // change score again.
        const double base = chi == 0 ? (l.split ? kSezioneX : l.x0) : baseDestra;
        double x = 0, y = 0;
        cella(chi, base, x, y);
        punteggio(chi, x, y, finale(lettera));
    }

    // A finished set circles each team's final score: the last server's in its running turn, and
    // the other team's in the cell of the last turn in which it lost the service at that score.
    if (s.stato == 2) {
        QList<qsizetype> cerchi;
        for (int squadra = 0; squadra < 2; ++squadra) {
            const int fine = finale(letteraDi(squadra));
            for (qsizetype i = scritti.size() - 1; i >= 0; --i) {
                const Scritto& w = scritti.at(i);
                if (w.squadra == squadra && w.valore == fine) {
                    cerchi << w.indice;
                    break;
                }
            }
        }
        // Insertion runs from the highest index down so that the indices still waiting do not
        // shift. With 10 and 25, the circle goes in at 26 first and then at 11, each right after
        // its own text.
        std::sort(cerchi.begin(), cerchi.end(), std::greater<>());
        for (const qsizetype i : cerchi) {
            const Segno& t = out.at(i);
            // The text is anchored 2.25 mm right of and 4 mm below the cell's corner; taking those
            // away recovers the corner before the circle's own offset is added.
            out.insert(i + 1, ellisse(Segno::Cosa::TurnoCerchio, t.x - 2.25 + 0.5, t.y - 4 + 1.5, 3.5, 3.25));
        }
    }
    return out;
}

namespace
{

// One entry of a libero column: the text and whether the libero has left (struck).
struct VoceLibero {
    QString testo;
    bool barrato = false;
};

// Lays the entries of one libero column (18 mm wide, from Y 7 to 52 of its box) out inside it:
// one entry per 5 mm row as on the paper form while they fit, then in two, three or four
// columns, and with smaller rows and text when even that is not enough.
void disponiLibero(QList<Segno>& out, const QList<VoceLibero>& voci, double xa, double y0)
{
    const qsizetype n = voci.size();
    if (n == 0)
        return;
    constexpr double kAltezza = 45;
    constexpr double kLarghezza = 18;
    constexpr int kRighe = 9;
    // Up to 9 entries take one column, up to 18 two, up to 36 three and more take four. With 30
    // entries there are three columns of 10 rows, the step drops to 4.5 mm and the text size to
    // 6.3.
    const int colonne = n <= kRighe ? 1 : n <= 2 * kRighe ? 2 : n <= 3 * 12 ? 3 : 4;
    const int righe = static_cast<int>((n + colonne - 1) / colonne);
    const double passo = std::min(5.0, kAltezza / righe);
    const double size = 7.0 * passo / 5.0;
    const double largo = kLarghezza / colonne;
    for (qsizetype i = 0; i < n; ++i) {
        // Entries fill a column from top to bottom before moving right. With 30 entries in rows of
        // 10, index 12 lands in the second column, third row.
        const int c = static_cast<int>(i / righe);
        const int r = static_cast<int>(i % righe);
        const double x = xa + 1 + largo * c;
        const double y = y0 + 7 + passo * r + 0.7 * passo;
        Segno t = testo(
            Segno::Cosa::Libero, voci.at(i).testo, x, y, size, FontReferto::Stretto, Allinea::Sinistra);
        t.barrato = voci.at(i).barrato;
        out << inCella(t, x, xa + largo * (c + 1) - 0.4);
    }
}

} // namespace

QList<Segno> segniLibero(const RefertoGara& g, const RefertoSet& s, const LatiSet& l)
{
    QList<Segno> out;
    for (int slot = 0; slot < 2; ++slot) {
        const QString lettera = l.ordine[slot];
        const QString codice = codiceLato(l, lettera);
        const QList<RefertoMembro>& membri
            = codice == QLatin1String("C") ? g.tesseratiCasa : g.tesseratiOspite;
        // The count decides whether the column is used at all and also the form of an entry: with
        // two or more liberos it must say which one came in.
        const auto liberi = std::count_if(
            membri.begin(), membri.end(), [](const RefertoMembro& m) { return m.isLibero(); });
        if (liberi == 0)
            continue;
        // The box's column, and for a split deciding set the section's column after the change.
        QList<VoceLibero> box;
        QList<VoceLibero> sezione;
        // Holds the exchange in progress; empty means that no libero is on court for this team.
        QString voce;
        bool spostato = false;
        const bool sinistra = lettera == l.sinistra;
        const auto scrivi = [&](bool barrato) { (spostato ? sezione : box).append({ voce, barrato }); };
        for (const RefertoEvento& e : s.scout) {
            if (e.squadra != codice)
                continue;
            const bool li = e.azioneTipo == QLatin1String("LI");
            const bool lo = e.azioneTipo == QLatin1String("LO");
            const bool ls = e.azioneTipo == QLatin1String("LS");
            if (!li && !lo && !ls)
                continue;
            // Both spellings of the keys are reduced to the short one, so the lookups below need
            // only one name each.
            QString vars = e.azioneVars;
            vars.replace(QStringLiteral("AtletaId_In"), QStringLiteral("IN"));
            vars.replace(QStringLiteral("AtletaId_Out"), QStringLiteral("OUT"));
            const auto coppie = leggiQuery(vars);
            if (l.split && sinistra && !spostato) {
                const int proprio = l.sinistra == l.casa ? e.puntiCasa : e.puntiOspite;
                if (proprio > l.punteggioCambio) {
                    // An exchange still open at the change of courts stands in the box unstruck
                    // and goes on in the section.
                    if (!voce.isEmpty())
                        scrivi(false);
                    // The flag must change after the open entry is written, as scrivi picks its
                    // target from it. The entry is not cleared, so it is written again in the
                    // section when the exchange ends.
                    spostato = true;
                }
            }
            const auto entrante = [&]() {
                const QString inx = valoreQuery(coppie, QStringLiteral("INX"));
                return inx.isEmpty() ? valoreQuery(coppie, QStringLiteral("IN")) : inx;
            };
            if (li) {
                voce = valoreQuery(coppie, QStringLiteral("OUT"));
                if (liberi >= 2)
                    voce += QLatin1Char('-') + entrante();
            } else if (ls) {
                // A libero replacing another extends the same entry. With two liberos, shirt 7
                // replaced by 12 and then 12 by 15 reads "7-12-15".
                voce += QLatin1Char('-') + entrante();
            } else {
                if (!voce.isEmpty())
                    scrivi(true);
                voce.clear();
            }
        }
        // An exchange still open when the events run out is kept, but not struck, since the libero
        // never left.
        if (!voce.isEmpty())
            scrivi(false);
        disponiLibero(out, box, l.x0 + 63 + 81.0 * slot, l.y0);
        // Only the left team of a split set can have entries here; for the others the list is
        // empty and nothing is laid out.
        disponiLibero(out, sezione, 265, l.y0);
    }
    return out;
}

} // namespace referto
