// The page header, the team lists box and the attachment page of the scoresheet.

#include "features/utility/referto_pdf_generator/referto_disegno.h"

#include <algorithm>

namespace referto {

namespace {

// One printed label: the text is UTF-8 and is decoded by s() when drawn, x is the point that the
// alignment refers to, and y is the baseline, all in millimetres.
struct Etichetta {
    const char* testo;
    double x;
    double y;
    Allinea allinea;
};

struct Segmento {
    double x1;
    double y1;
    double x2;
    double y2;
};

// Printed labels of the page header, size 11 (the match-number label is chosen at run time).
constexpr Etichetta kEtichetteIntestazione[] = {
    { "CAMPIONATO SERIE", 10, 18, Allinea::Sinistra },
    { "MANIFESTAZIONE", 128, 18, Allinea::Destra },
    { "DIVISIONE:", 10, 23, Allinea::Sinistra },
    { "MASCHILE", 25, 23, Allinea::Sinistra },
    { "FEMMINILE", 48, 23, Allinea::Sinistra },
    { "FASE", 83, 23, Allinea::Destra },
    { "LUOGO", 18, 28, Allinea::Destra },
    { "CAMPO", 83, 28, Allinea::Destra },
    { "DATA", 140, 28, Allinea::Destra },
    { "ORA", 173, 28, Allinea::Destra },
    { "SQUADRE", 100, 33, Allinea::Centro },
};

// Guide lines in band blue, under the values.
constexpr Segmento kLineeGuida[] = {
    { 36, 18.5, 68, 18.5 },  { 85, 18.5, 101, 18.5 }, { 130, 18.5, 190, 18.5 }, { 85, 23.5, 190, 23.5 },
    { 20, 28.5, 68, 28.5 },  { 85, 28.5, 130, 28.5 }, { 142, 28.5, 165, 28.5 }, { 175, 28.5, 190, 28.5 },
    { 17, 33.5, 90, 33.5 },  { 110, 33.5, 183, 33.5 },
};

// Bench staff rows of the team lists: role label and its baseline.
struct RigaPanchina {
    // Used twice: printed as the label of the row and compared with a member's role to find that
    // member's row. Changing it changes both.
    const char* ruolo;
    double y;
};
// The rows are 5 mm high from y 240 to 265, and each baseline lies 4 mm below the top of its row,
// so the first is 244. The divider lines in disegnaAtletiTesserati repeat the same spacing and
// must move with these values.
constexpr RigaPanchina kPanchina[] = {
    { "A", 244 }, { "VA", 249 }, { "FT", 254 }, { "M", 259 }, { "D", 264 },
};

QString s(const char* t)
{
    return QString::fromUtf8(t);
}

} // namespace

// The list area is 75 mm high, from y 160 to 235. With a libero it holds 16 rows: 13 athletes, the
// LIBERO band and two libero rows. Otherwise it holds 15 athlete rows. These counts must agree
// with limiteRighe, or the rows would miss the band below.
double altezzaRigaAtleti(bool libero)
{
    return libero ? 75.0 / 16.0 : 75.0 / 15.0;
}

// Draws the empty form first and the match values over it. The attachment pages call it too, so a
// change here shows on both kinds of page.
void disegnaIntestazionePagina(Pittore& p, const RefertoGara& g)
{
    for (const Etichetta& e : kEtichetteIntestazione)
        p.testo(s(e.testo), e.x, e.y, 11, e.allinea);
    // Decides both the label here and the value written further down, so the two cannot disagree:
    // the code if there is one, else the match number.
    const bool conCodice = !g.codice.isEmpty();
    if (conCodice)
        p.testo(QStringLiteral("CODICE"), 80, 18, 11, Allinea::Destra);
    else
        p.testo(QStringLiteral("GARA N°"), 83, 18, 11, Allinea::Destra);

    for (const Segmento& l : kLineeGuida)
        p.linea(l.x1, l.y1, l.x2, l.y2, kBandaBlu, 0.1);

    // The two division boxes, 3 mm square; the crosses at the end of the function use the same
    // corners. The ellipses after them hold the team letters, centred on x 12 and 187.
    p.rettangolo(38, 20, 3, 3);
    p.rettangolo(62, 20, 3, 3);
    p.ellisse(10, 29.5, 4, 5);
    p.ellisse(185, 29.5, 4, 5);
    p.rettangolo(5, 13, 188, 22);
    p.rettangolo(196, 13, 168, 22, kBluVersione);

    // Each value within its guide line (or its share of the line when it is centred on it).
    p.valore(g.campionatoSerie, 36, 18, 36, 68, 9, Allinea::Sinistra);
    // The numbers after the text are the anchor, the baseline and the left and right limits. A
    // centred value is anchored midway between its limits, here 93 between 85 and 101, so moving a
    // guide line means changing all three x values.
    p.valore(conCodice ? g.codice : g.numero, 93, 18, 85, 101, 9, Allinea::Centro);
    p.valore(g.campionatoManifestazione, 130, 18, 130, 190, 9, Allinea::Sinistra);
    p.valore(g.campionatoFase, 85, 23, 85, 190, 9, Allinea::Sinistra);
    p.valore(g.impiantoLuogo, 20, 28, 20, 68, 9, Allinea::Sinistra);
    p.valore(g.impiantoNome, 85, 28, 85, 130, 9, Allinea::Sinistra);
    p.valore(dataDa(g.dataOra), 153.5, 28, 142, 165);
    p.valore(oraDa(g.dataOra), 182.5, 28, 175, 190);
    p.valore(g.squadraCasaAB, 12, 33.5, 10, 14, 13);
    p.valore(g.squadraCasaNome, 53.5, 33, 17, 90);
    p.valore(g.squadraOspiteAB, 187, 33.5, 185, 189, 13);
    p.valore(g.squadraOspiteNome, 146.5, 33, 110, 183);
    p.testoInCella(QStringLiteral("Orvento by DASTREL Ver ") + g.versione, 196.5, 34, 9, Allinea::Sinistra, 196.5, 363.5,
                   FontReferto::Stretto, kInchiostroDati);

    const QString divisione = g.campionatoDivisione;
    // Every division other than "F", the empty one included, crosses the MASCHILE box. "X" also
    // passes the next test, so it crosses both boxes.
    if (divisione != QLatin1String("F")) {
        p.linea(38, 20, 41, 23, kInchiostroDati, 0.4);
        p.linea(38, 23, 41, 20, kInchiostroDati, 0.4);
    }
    if (divisione == QLatin1String("F") || divisione == QLatin1String("X")) {
        p.linea(62, 20, 65, 23, kInchiostroDati, 0.4);
        p.linea(62, 23, 65, 20, kInchiostroDati, 0.4);
    }
}

namespace {

// Fills one half of the team box, with its left edge at x 286 for the home team and 325 for the
// away team. It expects members sorted by shirt number, since athletes take rows in the order they
// arrive. In golden set mode names are left out, and with them the bench staff; numbers, role
// marks and captain circles remain.
void disegnaMetaSquadra(Pittore& p, const QList<RefertoMembro>& membri, bool casa, bool goldenSet, bool libero,
                        int limite)
{
    const double x0 = casa ? 286 : 325;
    const double h = altezzaRigaAtleti(libero);
    if (!goldenSet) {
        // Bench staff come before the row limit check, so they are still listed on the sheet when
        // the athletes move to the attachment.
        for (const RefertoMembro& m : membri) {
            for (const RigaPanchina& r : kPanchina) {
                if (m.ruolo == QLatin1String(r.ruolo)) {
                    // Between the half's edge and the role column (x 322 to 328).
                    const double xMin = casa ? x0 + 2 : x0 + 5;
                    // The role column lies between the halves, so the home name must end before x
                    // 322 and the away name starts at 330, just after 328.
                    p.testoInCella(m.nome, xMin, r.y, 9, Allinea::Sinistra, xMin, casa ? 321.5 : 363.5);
                }
            }
        }
    }
    // Each team is judged alone: one may point to the attachment while the other is listed in
    // full.
    if (contaAtleti(membri) > limite) {
        if (!goldenSet)
            p.testoInCella(QStringLiteral("VEDI ELENCO ALLEGATO"), x0 + 7, 160 + 0.7 * h, 9, Allinea::Sinistra, x0 + 7,
                           x0 + 38.5);
        // Liberos are skipped as well in this case; the attachment lists them with the athletes.
        return;
    }
    int n = 0;
    for (const RefertoMembro& m : membri) {
        if (m.ruolo != QLatin1String("Atl") && !m.isLibero())
            continue;
        double top = 0;
        // The name's room: from its column to the half's right edge, or to the libero's role mark.
        double fineNome = x0 + 38.5;
        if (m.contaComeAtleta()) {
            // Only athlete rows advance n, so liberos and staff leave no gaps. With 13 rows of
            // 4.6875 mm the last one, n = 12, starts at 216.25 and ends at 220.9375, where the
            // LIBERO band begins.
            top = 160 + n * h;
            ++n;
        } else {
            // Ordinary liberos have fixed rows at the bottom, whatever their shirt number: L1
            // starts at 225.625 and L2 at 230.3125.
            top = m.ruolo == QLatin1String("L1") ? 235 - 2 * h : 235 - h;
            // Drawn before the name because its written width decides where the name must end. If
            // the home mark takes 4 mm, the name stops at 324 - 4 - 1 = 319.
            const Pittore::Scritto ruolo = p.testoInCella(m.ruolo, casa ? 324 : 363, top + 0.7 * h, 9, Allinea::Destra,
                                                          x0 + 7, x0 + 39);
            fineNome = (casa ? 324 : 363) - ruolo.larghezza - 1;
        }
        const double base = top + 0.7 * h;
        // The team lists are written in the form's ink, like the paper list filled in beforehand.
        p.testoInCella(m.numeroMaglia, x0 + 3, base, 9, Allinea::Centro, x0 + 0.3, x0 + 5.7, FontReferto::Normale);
        if (!goldenSet)
            p.testoInCella(m.nome, x0 + 7, base, 9, Allinea::Sinistra, x0 + 7, fineNome);
        // Circles the shirt number: the ellipse is 5 mm wide from x0 + 0.5, so its centre is the
        // number's anchor, x0 + 3.
        if (m.capitano)
            p.ellisse(x0 + 0.5, top + 0.25, 5, h - 0.5, 0.1);
    }
}

} // namespace

// Draws the whole box, first the grid and its labels, then the members. Row height and limit are
// worked out from both teams together and handed to both halves, so that their rows meet the same
// lines.
void disegnaAtletiTesserati(Pittore& p, const RefertoGara& g, bool goldenSet)
{
    const bool libero = haLibero(g.tesseratiCasa) || haLibero(g.tesseratiOspite);
    const double h = altezzaRigaAtleti(libero);
    const int limite = limiteRighe(g);

    p.banda(QStringLiteral("SQUADRE"), 286, 148, 78, 7);
    p.ellisse(286.25, 148.25, 5, 6.5);
    p.ellisse(358.75, 148.25, 5, 6.5);
    p.testoInCella(g.squadraCasaAB, 288.75, 153, 13, Allinea::Centro, 286.25, 291.25, FontReferto::Normale);
    p.testoInCella(g.squadraOspiteAB, 361, 153, 13, Allinea::Centro, 358.75, 363.75, FontReferto::Normale);
    // The names stop short of the band's title in the middle.
    const double titolo = p.larghezza(QStringLiteral("SQUADRE"), FontReferto::Stretto, 10) / 2 + 1;
    // The home name grows right from 293.5 and the away name grows left from 356.5, each up to the
    // room kept around the centre at 325. A title 20 mm wide makes titolo 11, so they stop at 314
    // and 336.
    p.testoInCella(g.squadraCasaNome2, 293.5, 153, 9, Allinea::Sinistra, 293.5, 325 - titolo, FontReferto::Normale);
    p.testoInCella(g.squadraOspiteNome2, 356.5, 153, 9, Allinea::Destra, 325 + titolo, 356.5, FontReferto::Normale);

    for (const double x : { 289.0, 328.0 })
        p.testo(QStringLiteral("N°"), x, 158.5, 8.5, Allinea::Centro);
    for (const double x : { 308.5, 347.5 })
        p.testo(QStringLiteral("Cognome e Nome"), x, 158.5, 8.5, Allinea::Centro);
    p.linea(286, 160, 364, 160, kInchiostro, 0.4);

    // Draws only the lines between athlete rows. The top line is already there, and the lower edge
    // of the last row is the LIBERO band or, without a libero, the bench band at 235.
    for (int i = 1; i < limite; ++i)
        p.linea(286, 160 + i * h, 364, 160 + i * h);
    p.linea(325, 155, 325, 235, kInchiostro, 0.4);
    p.linea(292, 155, 292, 235);
    p.linea(331, 155, 331, 235);
    // The "LIBERO" band goes over the column lines: no divider cuts its word.
    if (libero) {
        p.banda(QStringLiteral("LIBERO"), 286, 160 + limite * h, 78, h);
        // Separates the two libero rows below the band.
        p.linea(286, 235 - h, 364, 235 - h);
    }

    p.banda(QStringLiteral("TESSERATI AMMESSI IN PANCHINA"), 286, 235, 78, 5);
    for (const double y : { 245.0, 250.0, 255.0, 260.0 })
        p.linea(286, y, 364, y);
    // The role column is centred on x 325, so a single printed label serves the bench rows of both
    // teams.
    p.linea(322, 240, 322, 265, kInchiostro, 0.4);
    p.linea(328, 240, 328, 265, kInchiostro, 0.4);
    for (const RigaPanchina& r : kPanchina)
        p.testo(s(r.ruolo), 325, r.y, 11, Allinea::Centro);

    p.banda(QStringLiteral("FIRME"), 286, 265, 78, 5);
    for (const double x : { 286.5, 325.5 }) {
        p.testo(QStringLiteral("Capitano"), x, 272, 6, Allinea::Sinistra, FontReferto::Normale);
        p.testo(QStringLiteral("Allenatore"), x, 280, 6, Allinea::Sinistra, FontReferto::Normale);
    }
    p.linea(286, 278, 364, 278);
    p.linea(325, 270, 325, 286, kInchiostro, 0.4);
    // In golden set mode the signature fields stay empty under their printed labels.
    if (!goldenSet) {
        disegnaFirma(p, g.firmaCapitanoCasa, 288, 270.6, 8);
        disegnaFirma(p, g.firmaAllenatoreCasa, 288, 278.5, 8);
        disegnaFirma(p, g.firmaCapitanoOspite, 328, 270.6, 8);
        disegnaFirma(p, g.firmaAllenatoreOspite, 328, 278.5, 8);
    }
    // The outer frame follows the bands that touch its edges, so they do not paint over its
    // thicker line.
    p.rettangolo(286, 148, 78, 138, std::nullopt, 0.4);

    // ordinatiPerMaglia returns a copy, which leaves the match itself in document order.
    disegnaMetaSquadra(p, ordinatiPerMaglia(g.tesseratiCasa), true, goldenSet, libero, limite);
    disegnaMetaSquadra(p, ordinatiPerMaglia(g.tesseratiOspite), false, goldenSet, libero, limite);
}

namespace {

// Rows of an attachment column that fit on one page: the 25th ends at 294 mm.
constexpr int kRigheAllegatoPerPagina = 25;

// Unlike the sheet, the attachment keeps every libero among the athletes in shirt number order. It
// can therefore have more rows than contaAtleti reports: 14 athletes and two ordinary liberos make
// 16.
QList<RefertoMembro> righeAllegato(const QList<RefertoMembro>& membri)
{
    QList<RefertoMembro> out;
    for (const RefertoMembro& m : ordinatiPerMaglia(membri))
        if (m.ruolo == QLatin1String("Atl") || m.isLibero())
            out.append(m);
    return out;
}

// Draws one team's table, 177 mm wide from x: the team heading at y 48 to 60, the column titles
// down to 69, then one 9 mm row per member. The caller passes only the rows of the current page;
// an empty list leaves just the headings.
void disegnaColonnaAllegato(Pittore& p, const QList<RefertoMembro>& righe, const QString& lettera,
                            const QString& nome, const QString& intestazioneMatricola, double x)
{
    p.rettangolo(x, 48, 177, 12, kBandaBlu, 0.3);
    p.ellisse(x + 0.5, 48.5, 7, 11);
    p.testoInCella(lettera, x + 4, 56, 18, Allinea::Centro, x + 0.5, x + 7.5, FontReferto::Normale);
    p.testoInCella(nome, x + 12, 56, 16, Allinea::Sinistra, x + 12, x + 176);

    p.rettangolo(x, 60, 177, 9, kBandaChiara, 0.3);
    p.testo(QStringLiteral("N°"), x + 7, 66.5, 14, Allinea::Centro);
    p.testo(QStringLiteral("Cognome e Nome"), x + 73, 66.5, 14, Allinea::Centro);
    p.testoInCella(intestazioneMatricola, x + 154.5, 66.5, 14, Allinea::Centro, x + 132.5, x + 176.5);
    p.linea(x + 14, 60, x + 14, 69);
    p.linea(x + 132, 60, x + 132, 69);

    for (int k = 0; k < righe.size(); ++k) {
        const RefertoMembro& m = righe.at(k);
        const double top = 69 + 9.0 * k;
        p.linea(x, top + 9, x + 177, top + 9);
        p.linea(x + 14, top, x + 14, top + 9);
        p.linea(x + 132, top, x + 132, top + 9);
        const double base = top + 6.5;
        p.testoInCella(m.numeroMaglia, x + 7, base, 16, Allinea::Centro, x + 0.5, x + 13.5, FontReferto::Normale);
        QString nomeRiga = m.nome;
        // There are no separate libero rows here, so the role goes before the name, as in "(L1) "
        // and then the name. A re-designated libero plays as an athlete and gets no mark.
        if (m.isLibero() && !m.isRidesignato())
            nomeRiga = QLatin1Char('(') + m.ruolo + QStringLiteral(") ") + m.nome;
        p.testoInCella(nomeRiga, x + 15.5, base, 16, Allinea::Sinistra, x + 15.5, x + 131.5);
        p.testoInCella(m.matricola, x + 133.5, base, 16, Allinea::Sinistra, x + 133.5, x + 176.5, FontReferto::Normale);
    }
    // Closes the table around its actual length: 21 mm of headings plus the rows, so three rows
    // give 48 mm.
    p.rettangolo(x, 48, 177, 21 + 9.0 * righe.size(), std::nullopt, 0.4);
}

} // namespace

// Rounds the longer list up to whole pages: 25 rows give (25 + 24) / 25 = 1 and 26 give 2. Two
// empty lists would give 0, which is raised to 1.
int pagineAllegato(const RefertoGara& g)
{
    const qsizetype righe = std::max(righeAllegato(g.tesseratiCasa).size(), righeAllegato(g.tesseratiOspite).size());
    return std::max<int>(1, static_cast<int>((righe + kRigheAllegatoPerPagina - 1) / kRigheAllegatoPerPagina));
}

// pagina counts from 0 and should stay below pagineAllegato. The white fill has to come first,
// because it covers the whole page.
void disegnaAllegato(Pittore& p, const RefertoGara& g, int pagina)
{
    p.riempi(0, 0, kPaginaLarghezzaMm, kPaginaAltezzaMm, kBianco);
    disegnaIntestazionePagina(p, g);
    p.testo(QStringLiteral("ELENCO GIOCATORI ALLEGATO"), 185, 42, 14, Allinea::Centro);
    const QString matricola = g.nomeMatricola.isEmpty() ? QStringLiteral("Matricola") : g.nomeMatricola;
    const auto pezzo = [&](const QList<RefertoMembro>& membri) {
        // Page 1 takes rows 25 to 49. Past the end of the shorter list mid returns nothing, so
        // that team shows its headings without rows while the other continues.
        return righeAllegato(membri).mid(pagina * kRigheAllegatoPerPagina, kRigheAllegatoPerPagina);
    };
    disegnaColonnaAllegato(p, pezzo(g.tesseratiCasa), g.squadraCasaAB, g.squadraCasaNome2, matricola, 5);
    disegnaColonnaAllegato(p, pezzo(g.tesseratiOspite), g.squadraOspiteAB, g.squadraOspiteNome2, matricola, 188);
}

} // namespace referto
