// The "RISULTATO FINALE" box: per finished set the time-outs, substitutions, set won and points of
// team A and team B with the set's minutes, the sheet's totals, the match times and the winner.

#include "features/utility/referto_pdf_generator/referto_disegno.h"

namespace referto {

namespace {

// Value columns (centre x) of the two teams.
struct ColonneSquadra {
    double timeout;
    double sostituzioni;
    double vinti;
    double punti;
};
// The two column sets mirror each other about x = 215: the time-outs at 186.75 and 243.25 both lie
// 28.25 mm from it. Moving one column means moving its twin, the heading at the same x and the
// thin rulings halfway between the centres (186.75 + 2.75 = 189.5).
constexpr ColonneSquadra kColonneA{ 186.75, 192.25, 197.75, 203.25 };
constexpr ColonneSquadra kColonneB{ 243.25, 237.75, 232.25, 226.75 };
constexpr double kColonnaSet = 209;
constexpr double kColonnaMinuti = 219;
// Baseline of the sixth 7.5 mm step below the headings, 223.75 + 7.5 * 6, between the rulings at
// 263.5 and 271.
constexpr double kRigaTotali = 268.75;

// One team's figures, used for a single set and also, starting from the zeros, as the running
// totals.
struct Valori {
    int timeout = 0;
    int sostituzioni = 0;
    int vinti = 0;
    int punti = 0;
};

// A number centred in its 5.5 mm column.
void numero(Pittore& p, int n, double x, double y)
{
    p.valore(QString::number(n), x, y, x - 2.75, x + 2.75);
}

// The same order of values serves both teams: the mirrored centres in `c` put the time-outs at the
// outer edge and the points next to the middle.
void scriviValori(Pittore& p, const ColonneSquadra& c, const Valori& v, double y)
{
    numero(p, v.timeout, c.timeout, y);
    numero(p, v.sostituzioni, c.sostituzioni, y);
    numero(p, v.vinti, c.vinti, y);
    numero(p, v.punti, c.punti, y);
}

// Each colon becomes " h ", so 20:30 turns into "20 h 30 min". This suits hours and minutes only,
// since a seconds part would bring in a second " h ".
QString oraLunga(const QString& dataOra)
{
    QString ora = oraDa(dataOra);
    ora.replace(QLatin1Char(':'), QStringLiteral(" h "));
    return ora + QStringLiteral(" min");
}

} // namespace

// The fixed form is drawn first and the data over it. `goldenSet` selects the sheet: the ordinary
// one fills the set rows and the match times, while the golden one leaves them blank and takes its
// totals and winner from golden sets alone.
void disegnaRisultatoFinale(Pittore& p, const RefertoGara& g, bool goldenSet)
{
    // The equality tests below are exact because `y` takes the very same literals. The four thin
    // rulings separate the five set rows; the thick ones bound the headings, totals and times.
    for (const double y : { 218.5, 226.0, 233.5, 241.0, 248.5, 256.0, 263.5, 271.0, 278.5 }) {
        const bool sottile = y == 233.5 || y == 241.0 || y == 248.5 || y == 256.0;
        p.linea(184, y, 246, y, kInchiostro, sottile ? 0.1 : 0.3);
    }
    p.linea(215, 211, 215, 218.5, kInchiostro, 0.3);
    p.linea(206, 218.5, 206, 278.5, kInchiostro, 0.3);
    p.linea(224, 218.5, 224, 278.5, kInchiostro, 0.3);
    // These stop at 271 instead of 278.5 because the strip beneath holds just three cells, divided
    // by the lines at 206 and 224.
    for (const double x : { 189.5, 195.0, 200.5, 229.5, 235.0, 240.5 })
        p.linea(x, 218.5, x, 271);

    p.testo(QStringLiteral("SQ."), 185, 216, 8);
    p.ellisse(209.25, 211.25, 5, 7);
    p.ellisse(215.25, 211.25, 5, 7);
    p.testo(QStringLiteral("A"), 211.75, 216, 12, Allinea::Centro, FontReferto::Normale);
    p.testo(QStringLiteral("B"), 217.75, 216, 12, Allinea::Centro, FontReferto::Normale);
    p.testo(QStringLiteral("SQ."), 245, 216, 8, Allinea::Destra);

    const QString timeout = QStringLiteral("\"T\"");
    const struct {
        const QString testo;
        double x;
    } intestazioni[] = {
        { timeout, 186.75 }, { timeout, 243.25 }, { QStringLiteral("S"), 192.25 }, { QStringLiteral("S"), 237.75 },
        { QStringLiteral("V"), 197.75 }, { QStringLiteral("V"), 232.25 }, { QStringLiteral("P"), 203.25 },
        { QStringLiteral("P"), 226.75 }, { QStringLiteral("SET"), kColonnaSet },
    };
    for (const auto& i : intestazioni)
        p.testo(i.testo, i.x, 223.5, 11, Allinea::Centro);
    p.testo(QStringLiteral("Punti"), 203.25, 225.5, 4.5, Allinea::Centro, FontReferto::Normale);
    p.testo(QStringLiteral("Punti"), 226.75, 225.5, 4.5, Allinea::Centro, FontReferto::Normale);
    p.testo(QStringLiteral("minuti"), kColonnaMinuti, 223, 8, Allinea::Centro);
    // The five row numbers and the empty brackets belong to the form, so they appear even for sets
    // that were not played.
    for (int r = 1; r <= 5; ++r) {
        p.testo(QString::number(r), kColonnaSet, 223.75 + 7.5 * r, 11, Allinea::Centro);
        p.testo(QStringLiteral("(          )"), kColonnaMinuti, 223.75 + 7.5 * r, 11, Allinea::Centro);
    }
    p.testo(QStringLiteral("Durata incontro"), 215, 266, 8, Allinea::Centro);
    p.testo(QStringLiteral("Ora inizio incontro"), 195, 273.5, 8, Allinea::Centro);
    p.testo(QStringLiteral("Ora fine incontro"), 215, 273.5, 8, Allinea::Centro);
    p.testo(QStringLiteral("Durata totale incontro"), 235, 273.5, 8, Allinea::Centro);
    p.testo(QStringLiteral("VINCE"), 186, 284, 12, Allinea::Sinistra, FontReferto::Normale);

    p.banda(QStringLiteral("RISULTATO FINALE"), 184, 203, 62, 8);

    // Team A's values are the home team's when the home team has the letter A; team B's when it
    // has B; with no letter stored both read the away team's. The names wait for the letters:
    // before the coin toss neither team is named (rather than one team under both letters).
    const bool aCasa = g.squadraCasaAB == QLatin1String("A");
    const bool bCasa = g.squadraCasaAB == QLatin1String("B");
    const bool lettere = aCasa || bCasa;
    const QString nomeA = !lettere ? QString() : aCasa ? g.squadraCasaNome2 : g.squadraOspiteNome2;
    const QString nomeB = !lettere ? QString() : bCasa ? g.squadraCasaNome2 : g.squadraOspiteNome2;
    // Each name between its "SQ." label and the letter circles in the middle.
    p.testoInCella(nomeA, 189, 216, 9, Allinea::Sinistra, 189, 209, FontReferto::Normale, kInchiostroDati);
    p.testoInCella(nomeB, 241, 216, 9, Allinea::Destra, 220.5, 241, FontReferto::Normale, kInchiostroDati);

    Valori totA;
    Valori totB;
    int minutiTotali = 0;
    // Counts the rows written instead of reading the set's own number, so a skipped set leaves no
    // gap.
    int riga = 0;
    for (const RefertoSet& s : g.sets) {
        if (s.stato != 2)
            continue;
        Valori a;
        Valori b;
        a.punti = aCasa ? s.puntiCasa : s.puntiOspite;
        b.punti = bCasa ? s.puntiCasa : s.puntiOspite;
        a.sostituzioni = aCasa ? s.sostituzioniCasa : s.sostituzioniOspite;
        b.sostituzioni = bCasa ? s.sostituzioniCasa : s.sostituzioniOspite;
        a.timeout = aCasa ? s.timeoutCasa : s.timeoutOspite;
        b.timeout = bCasa ? s.timeoutCasa : s.timeoutOspite;
        // The set won is derived from the points: 25-20 gives 1 and 0, and level points give 0 to
        // both teams.
        a.vinti = a.punti > b.punti ? 1 : 0;
        b.vinti = b.punti > a.punti ? 1 : 0;
        // A missing start or end counts as 0 minutes: the set's row then shows 0 and the total
        // does not grow.
        const int minuti = (!s.dataOraInizio.isEmpty() && !s.dataOraFine.isEmpty())
                               ? minutiTra(s.dataOraInizio, s.dataOraFine)
                               : 0;
        // Golden sets get no row on the ordinary sheet, and no set gets one on the golden sheet.
        // The counter goes up before it is used, so the first baseline is 223.5 + 7.5 = 231,
        // inside the row from 226 to 233.5.
        if (!goldenSet && !s.goldenSet) {
            ++riga;
            const double y = 223.5 + 7.5 * riga;
            scriviValori(p, kColonneA, a, y);
            p.valore(QString::number(minuti), kColonnaMinuti, y, 214.5, 223.5);
            scriviValori(p, kColonneB, b, y);
        }
        // Only sets of the sheet's own kind are added, so golden set points stay out of the
        // ordinary totals and the other way round.
        if (s.goldenSet == goldenSet) {
            totA.vinti += a.vinti;
            totB.vinti += b.vinti;
            totA.punti += a.punti;
            totB.punti += b.punti;
            totA.sostituzioni += a.sostituzioni;
            totB.sostituzioni += b.sostituzioni;
            totA.timeout += a.timeout;
            totB.timeout += b.timeout;
            minutiTotali += minuti;
        }
    }
    // Written even when no set is finished, in which case the row shows zeros. The minutes differ:
    // a total of 0 leaves their cell blank.
    scriviValori(p, kColonneA, totA, kRigaTotali);
    scriviValori(p, kColonneB, totB, kRigaTotali);
    if (minutiTotali > 0)
        p.testoInCella(QString::number(minutiTotali) + QStringLiteral(" min"), 215, 270.25, 8, Allinea::Centro, 206.5,
                       223.5, FontReferto::Normale, kInchiostroDati);

    if (!goldenSet) {
        if (!g.dataOraInizio.isEmpty())
            p.testoInCella(oraLunga(g.dataOraInizio), 195, 277.5, 8, Allinea::Centro, 184.5, 205.5, FontReferto::Normale,
                           kInchiostroDati);
        if (!g.dataOraFine.isEmpty())
            p.testoInCella(oraLunga(g.dataOraFine), 215, 277.5, 8, Allinea::Centro, 206.5, 223.5, FontReferto::Normale,
                           kInchiostroDati);
    }
    // Both match times are needed for the winner as well as for the duration, on the golden sheet
    // too.
    if (!g.dataOraInizio.isEmpty() && !g.dataOraFine.isEmpty()) {
        if (!goldenSet) {
            p.testoInCella(oreMinuti(minutiTra(g.dataOraInizio, g.dataOraFine)), 235, 277.5, 8, Allinea::Centro, 224.5,
                           245.5, FontReferto::Normale, kInchiostroDati);
            const int h = g.squadraCasaPunti;
            const int w = g.squadraOspitePunti;
            // A tie has no winner: nothing is written rather than naming the away team.
            if (h != w) {
                // The winner's score comes first: with home 1 and away 3, `casa` is false and the
                // text is "3:1" beside the away team's name.
                const bool casa = w < h;
                const QString nome = casa ? g.squadraCasaNome2 : g.squadraOspiteNome2;
                const QString risultato = casa ? QStringLiteral("%1:%2").arg(h).arg(w)
                                               : QStringLiteral("%1:%2").arg(w).arg(h);
                // The result first: the name takes the room left of it.
                const Pittore::Scritto r = p.testoInCella(risultato, 243, 284, 12, Allinea::Destra, 230, 243,
                                                          FontReferto::Normale, kInchiostroDati);
                // `larghezza` is the width actually written, in mm and after any shrinking. A
                // result 8 mm wide lets the name run to 243 - 8 - 1.5 = 233.5.
                p.testoInCella(nome, 201, 284, 12, Allinea::Sinistra, 201, 243 - r.larghezza - 1.5, FontReferto::Normale,
                               kInchiostroDati);
            }
        } else if (totA.vinti != totB.vinti) {
            // The names cannot be empty here for want of letters: without them both sides carry
            // the away team's points, neither wins a set and the totals are level.
            p.testoInCella(totA.vinti > totB.vinti ? nomeA : nomeB, 201, 284, 12, Allinea::Sinistra, 201, 245,
                           FontReferto::Grassetto, kInchiostroDati);
        }
    }
    // The outer border comes last so that it lies over the band's fill and the ends of the
    // rulings.
    p.rettangolo(184, 203, 62, 83);
}

} // namespace referto
