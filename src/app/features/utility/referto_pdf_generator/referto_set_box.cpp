// The printed frame of the five set boxes (lines, labels, circles, numerals, turn ordinals and
// point numbers), and the set data drawn into them from their computed marks.

#include "features/utility/referto_pdf_generator/referto_disegno.h"

namespace referto {

namespace {

constexpr double kSottile = 0.1;
constexpr double kSpesso = 0.35;

// Horizontal spans (X from the box origin) crossed by the thin row lines.
constexpr double kRigheSottiliY[] = { 12, 17, 22, 27, 32, 37, 42, 47 };
// The gaps, 54 to 63 and 135 to 144, are the points columns, where a cell line would cut through
// the printed numbers. disegnaSet repeats the lines at 42 and 47 over the full width, since those
// columns do have rows below Y 37.
constexpr double kRigheSottiliTratti[][2] = { { 0, 54 }, { 63, 135 }, { 144, 162 } };
constexpr double kVerticaliSpesse[] = { 54, 63, 81, 135, 144 };
constexpr double kSeparatoriIntestazione[] = { 18, 117 };
// Six position columns of 9 make a block 54 wide. The block edges at 54, 81 and 135 are left out
// because kVerticaliSpesse draws them.
constexpr double kSeparatoriPosizioni[] = { 9, 18, 27, 36, 45, 81, 90, 99, 108, 117, 126 };
// The middle of each position column. Below Y 32 these lines split it into a left half for service
// turns 1 to 4 and a right half for 5 to 8.
constexpr double kMezzeColonne[] = { 4.5, 13.5, 22.5, 31.5, 40.5, 49.5, 85.5, 94.5, 103.5, 112.5, 121.5, 130.5 };
const char* const kNumerali[] = { "I", "II", "III", "IV", "V", "VI" };

struct EtichettaBox {
    const char* testo;
    double x;
    Allinea allinea;
};
// Header labels, size 7.5, at Y 4.5.
constexpr EtichettaBox kEtichetteBox[] = {
    { "INIZIO", 1.5, Allinea::Sinistra }, { "SQ.", 19.5, Allinea::Sinistra }, { "SQ.", 91, Allinea::Sinistra },
    { "PUNTI", 58.5, Allinea::Centro },   { "PUNTI", 139.5, Allinea::Centro }, { "LIBERO", 72, Allinea::Centro },
    { "LIBERO", 153, Allinea::Centro },   { "FINE", 118.5, Allinea::Sinistra },
};

// Legend rows beside boxes 1, 3 and 5: lines as (x1, dy1, x2, dy2) from the legend's top.
constexpr double kLegendaLinee[][4] = {
    { 5, 5, 25, 5 },    { 9, 10, 25, 10 },  { 9, 5, 9, 25 },    { 16, 10, 16, 45 },
    { 16, 15, 25, 15 }, { 5, 25, 25, 25 },  { 20.5, 25, 20.5, 45 }, { 16, 30, 25, 30 },
    { 16, 35, 25, 35 }, { 16, 40, 25, 40 },
};

QString s(const char* t)
{
    return QString::fromUtf8(t);
}

void disegnaLegenda(Pittore& p, int box)
{
    // Any box other than 1 and 3 gets the third height, so the caller must pass only 1, 3 or 5.
    const double y1 = box == 1 ? 45 : box == 3 ? 100 : 155;
    for (const auto& l : kLegendaLinee)
        p.linea(l[0], y1 + l[1], l[2], y1 + l[3]);
    const double t = 7.5;
    p.testo(QStringLiteral("Ordine di servizio"), 24, y1 + 3.5, t, Allinea::Destra);
    p.testo(QStringLiteral("Giocatori titolari N"), 23.5, y1 + 8.5, t, Allinea::Destra);
    p.testo(QStringLiteral("°"), 24.5, y1 + 8.5, t, Allinea::Destra);
    p.testo(QStringLiteral("Riserve N"), 23.5, y1 + 13.5, t, Allinea::Destra);
    p.testo(QStringLiteral("°"), 24.5, y1 + 13.5, t, Allinea::Destra);
    p.testo(QStringLiteral("Formazioni"), 8, y1 + 14.5, t, Allinea::Centro, std::nullopt, kInchiostro, 90);
    p.testo(QStringLiteral("Sostituzioni"), 13.5, y1 + 18, t, Allinea::Centro, std::nullopt, kInchiostro, 90);
    p.testo(QStringLiteral("Punteggio"), 20.5, y1 + 19, t, Allinea::Centro);
    p.testo(QStringLiteral("al cambio"), 20.5, y1 + 22, t, Allinea::Centro);
    p.testo(QStringLiteral("Turni di"), 10.5, y1 + 34, t, Allinea::Centro);
    p.testo(QStringLiteral("servizio"), 10.5, y1 + 37, t, Allinea::Centro);
    // Each row holds turn i + 1 on the left and i + 5 on the right: i = 0 gives 1° and 5°, i = 3
    // gives 4° and 8°. disegnaPosizioni places the ordinals in the same pattern.
    for (int i = 0; i < 4; ++i) {
        const double y = y1 + 28.5 + 5 * i;
        p.testo(QString::number(i + 1) + QStringLiteral("°"), 18.5, y, t, Allinea::Centro);
        p.testo(QString::number(i + 5) + QStringLiteral("°"), 23, y, t, Allinea::Centro);
    }
    p.rettangolo(5, y1, 20, 45, std::nullopt, 0.3);
}

// Numerals and service-turn ordinals of six position columns starting at absolute x `xc`.
void disegnaPosizioni(Pittore& p, double xc, double y0)
{
    for (int k = 0; k < 6; ++k) {
        p.testo(s(kNumerali[k]), xc + 4.5 + 9 * k, y0 + 11, 11, Allinea::Centro);
        // For k = 1 and o = 6, x is xc + 8.5 + 9 and the row is (6 - 1) % 4 = 1, so y is y0 +
        // 38.6.
        for (int o = 1; o <= 8; ++o) {
            const double x = xc + (o <= 4 ? 4 : 8.5) + 9 * k;
            p.testo(QString::number(o), x, y0 + 33.6 + 5 * ((o - 1) % 4), 5, Allinea::Destra, FontReferto::Normale);
        }
    }
}

// Fills four columns of twelve, downwards first, and stops after `fino` numbers or at 48. Number
// 13 (l = 12) opens the second column at x + 2; 48 (l = 47) ends at y0 + 36.25, just above the
// line at y0 + 37. A `fino` of 0 or less prints nothing.
void disegnaNumeriPunti(Pittore& p, double x, double y0, int fino)
{
    for (int l = 0; l < 48 && l < fino; ++l)
        p.testo(QString::number(l + 1), x + 2 * (l / 12), y0 + 8.75 + 2.5 * (l % 12), 3.5, Allinea::Centro,
                FontReferto::Normale);
}

QString timeout()
{
    return QStringLiteral("\"T\"");
}

} // namespace

// Paints the filled strips before the text that lies on them, and the outer frames last. Box 5
// gets a third section at kSezioneX, but its other coordinates (256, 265, 283) are absolute page
// positions that fit a section starting at 202, so they do not follow a change of kSezioneX or x0.
void disegnaSet(Pittore& p, const RefertoGara& g, int box)
{
    // Used when kBoxSet has no entry for this box: it is then drawn here, not skipped.
    double x0 = 31;
    double y0 = 38;
    for (const OrigineBox& o : kBoxSet) {
        if (o.box == box) {
            x0 = o.x0;
            y0 = o.y0;
        }
    }
    const bool cinque = box == 5;
    const bool opzione = g.conCambioCampo;
    const double S = kSezioneX;

    if (box == 1 || box == 3 || box == 5)
        disegnaLegenda(p, box);

    // Side strip with "SET" and the box number.
    p.rettangolo(x0 - 6, y0, 6, 52, kBandaBlu, kSpesso);
    p.testo(QStringLiteral("S"), x0 - 3, y0 + 14, 16, Allinea::Centro, FontReferto::Normale);
    p.testo(QStringLiteral("E"), x0 - 3, y0 + 20, 16, Allinea::Centro, FontReferto::Normale);
    p.testo(QStringLiteral("T"), x0 - 3, y0 + 26, 16, Allinea::Centro, FontReferto::Normale);
    p.testo(QString::number(box), x0 - 3, y0 + 39, 16, Allinea::Centro, FontReferto::Normale);

    if (cinque) {
        p.rettangolo(193, y0, 9, 52, kBandaBlu, 0.3);
        const QString cambio = QStringLiteral("CAMBIO CAMPO");
        // One letter every 4 units downwards. The space at i = 6 leaves the gap between the words,
        // and the last letter (i = 11) lands at y0 + 49, within the strip's height of 52.
        for (int i = 0; i < cambio.size(); ++i)
            p.testo(cambio.mid(i, 1), 197.5, y0 + 5 + 4 * i, 11, Allinea::Centro, FontReferto::Normale);
    }

    // Thick lines.
    p.linea(x0, y0 + 7, x0 + 162, y0 + 7, kInchiostro, kSpesso);
    p.linea(x0, y0 + 12, x0 + 54, y0 + 12, kInchiostro, kSpesso);
    p.linea(x0 + 81, y0 + 12, x0 + 135, y0 + 12, kInchiostro, kSpesso);
    p.linea(x0 + 54, y0 + 37, x0 + 63, y0 + 37, kInchiostro, kSpesso);
    p.linea(x0 + 135, y0 + 37, x0 + 144, y0 + 37, kInchiostro, kSpesso);
    if (cinque) {
        p.linea(S, y0 + 7, 283, y0 + 7, kInchiostro, kSpesso);
        p.linea(S, y0 + 12, 256, y0 + 12, kInchiostro, kSpesso);
        p.linea(256, y0 + 37, 265, y0 + 37, kInchiostro, kSpesso);
    }

    // Thin row lines, then the time-out rows across the whole width.
    for (const double Y : kRigheSottiliY) {
        for (const auto& t : kRigheSottiliTratti)
            p.linea(x0 + t[0], y0 + Y, x0 + t[1], y0 + Y, kInchiostro, kSottile);
        if (cinque) {
            p.linea(S, y0 + Y, 256, y0 + Y, kInchiostro, kSottile);
            p.linea(265, y0 + Y, 283, y0 + Y, kInchiostro, kSottile);
        }
    }
    for (const double Y : { 42.0, 47.0 }) {
        p.linea(x0, y0 + Y, x0 + 162, y0 + Y, kInchiostro, kSottile);
        if (cinque)
            p.linea(S, y0 + Y, 283, y0 + Y, kInchiostro, kSottile);
    }

    for (const double X : kVerticaliSpesse)
        p.linea(x0 + X, y0, x0 + X, y0 + 52, kInchiostro, kSpesso);
    for (const double X : kSeparatoriIntestazione)
        p.linea(x0 + X, y0, x0 + X, y0 + 7, kInchiostro, kSpesso);
    for (const double X : kSeparatoriPosizioni)
        p.linea(x0 + X, y0 + 7, x0 + X, y0 + 52, kInchiostro, kSottile);
    for (const double X : kMezzeColonne)
        p.linea(x0 + X, y0 + 32, x0 + X, y0 + 52, kInchiostro, kSottile);
    if (cinque) {
        for (const double x : { 256.0, 265.0 })
            p.linea(x, y0, x, y0 + 52, kInchiostro, kSpesso);
        p.linea(238, y0, 238, y0 + 7, kInchiostro, kSpesso);
        for (const double x : { 211.0, 220.0, 229.0, 238.0, 247.0 })
            p.linea(x, y0 + 7, x, y0 + 52, kInchiostro, kSottile);
        for (const double x : { 206.5, 215.5, 224.5, 233.5, 242.5, 251.5 })
            p.linea(x, y0 + 32, x, y0 + 52, kInchiostro, kSottile);
    }

    disegnaPosizioni(p, x0, y0);
    disegnaPosizioni(p, x0 + 81, y0);
    if (cinque)
        disegnaPosizioni(p, S, y0);

    p.testo(timeout(), x0 + 58.5, y0 + 41, 11, Allinea::Centro, FontReferto::Normale);
    p.testo(timeout(), x0 + 139.5, y0 + 41, 11, Allinea::Centro, FontReferto::Normale);
    if (cinque)
        p.testo(timeout(), 260.5, y0 + 41, 11, Allinea::Centro, FontReferto::Normale);

    for (const EtichettaBox& e : kEtichetteBox)
        p.testo(s(e.testo), x0 + e.x, y0 + 4.5, 7.5, e.allinea);

    // Team letter circles and the S (service) and R (reception) circles.
    p.ellisse(x0 + 45.5, y0 + 0.25, 5, 6.5);
    p.ellisse(x0 + 50.5, y0 + 0.25, 3, 3.25);
    p.ellisse(x0 + 50.5, y0 + 3.5, 3, 3.25);
    p.testo(QStringLiteral("S"), x0 + 52, y0 + 2.5, 6.5, Allinea::Centro);
    p.testo(QStringLiteral("R"), x0 + 52, y0 + 6, 6.5, Allinea::Centro);
    p.ellisse(x0 + 81, y0 + 0.25, 3, 3.25);
    p.ellisse(x0 + 81, y0 + 3.5, 3, 3.25);
    p.testo(QStringLiteral("S"), x0 + 82.5, y0 + 2.5, 6.5, Allinea::Centro);
    p.testo(QStringLiteral("R"), x0 + 82.5, y0 + 6, 6.5, Allinea::Centro);
    p.ellisse(x0 + 84, y0 + 0.25, 5, 6.5);
    if (!cinque) {
        // With the option on, the teams swap sides in even boxes: box 2 prints B on the left and A
        // on the right, box 3 goes back to A and B. With it off, A stays on the left in boxes 1 to
        // 4. Box 5 prints no letters, so its circles stay empty here.
        const bool invertito = opzione && box % 2 == 0;
        p.testo(invertito ? QStringLiteral("B") : QStringLiteral("A"), x0 + 48, y0 + 5, 12, Allinea::Centro,
                FontReferto::Normale);
        p.testo(invertito ? QStringLiteral("A") : QStringLiteral("B"), x0 + 86.5, y0 + 5, 12, Allinea::Centro,
                FontReferto::Normale);
    } else {
        p.ellisse(205, y0 + 0.25, 5, 6.5, 0.1);
        p.testo(QStringLiteral("SQ."), 212, y0 + 4.5, 7.5, Allinea::Sinistra);
        p.testo(QStringLiteral("PUNTI"), 260.5, y0 + 4.5, 7.5, Allinea::Centro);
        p.testo(QStringLiteral("LIBERO"), 274, y0 + 4.5, 7.5, Allinea::Centro);
        p.testo(QStringLiteral("PUNTI"), 243, y0 + 3, 6.5, Allinea::Centro);
        p.testo(QStringLiteral("AL CAMBIO"), 243, y0 + 5.5, 6.5, Allinea::Centro);
        p.ellisse(248, y0 + 0.25, 5, 6.5, 0.1);
    }

    // Point numbers 1 to 48; the deciding set's left column stops at the change of courts.
    const int G = g.cambioCampoUltimoSet;
    // With G = 8 the left column shows 1 to 8 and the third section the full 1 to 48. With the
    // option off, or G below 1, box 5 keeps all 48 in its left column and the third section gets
    // no point numbers.
    if (cinque && opzione && G >= 1) {
        disegnaNumeriPunti(p, x0 + 55.5, y0, G);
        disegnaNumeriPunti(p, 257.5, y0, 48);
    } else {
        disegnaNumeriPunti(p, x0 + 55.5, y0, 48);
    }
    disegnaNumeriPunti(p, x0 + 136.5, y0, 48);

    p.rettangolo(x0, y0, 162, 52, std::nullopt, 0.3);
    if (cinque)
        p.rettangolo(S, y0, 81, 52, std::nullopt, 0.3);
}

// Draws only the marks that segniSet computes for this index; the printed frame comes from
// disegnaSet.
void disegnaDatiSet(Pittore& p, const RefertoGara& g, int indice)
{
    for (const Segno& s : segniSet(g, indice))
        p.segno(s);
}

} // namespace referto
