// The continuation pages of a sheet: the sanctions and observations that its boxes could not hold,
// in the same columns and order, after the page header.

#include "features/utility/referto_pdf_generator/referto_disegno.h"

#include <algorithm>

namespace referto {

namespace {

// Sanctions on the left half, observations on the right half.
constexpr double kSanzioniX = 5;
constexpr double kSanzioniW = 177;
constexpr double kOsservazioniX = 188;
constexpr double kOsservazioniW = 176;
constexpr double kBandaY = 48;
constexpr double kIntestazioneY = 55;   // column headings of the sanctions, 7 mm high
constexpr double kRigheY = 62;          // first row of either list
// Lowest usable position on the page: both row capacities are derived from it, and the
// observations' frame is cut at it.
constexpr double kFondo = 292;
constexpr double kRigaSanzione = 6;
// Line height in millimetres: 9 pt text with 1.3 spacing, converted at 72 points per 25.4 mm,
// about 4.13 mm.
constexpr double kRigaOsservazione = 9 * 1.3 * 25.4 / 72.0;
constexpr double kOsservazioneSize = 9;
// Lines wrapped for the sheet's 118 mm at 7 pt are 152 mm wide at 9 pt: they fit the column as
// they are, so a line reads the same on the sheet and here.
constexpr int kSanzioniPerPagina = static_cast<int>((kFondo - kRigheY) / kRigaSanzione);
// The first baseline stands 2 mm below the start of the rows, and the added 1 counts that line
// itself. 228 mm hold 55 steps, hence 56 lines, the last at about 291 mm.
constexpr int kOsservazioniPerPagina = static_cast<int>((kFondo - kRigheY - 2) / kRigaOsservazione) + 1;

struct Colonna {
    const char* titolo;
    const char* nota;
};
// The seven columns of a sanction row, equally wide.
constexpr Colonna kColonne[] = {
    { "A", "(Avv.)" }, { "P", "(Pen.)" }, { "E", "(Esp.)" }, { "S", "(Squal.)" },
    { "SQ.", "" },     { "SET", "" },     { "PUNTEGGIO", "" },
};
// Must match the number of entries in kColonne, since the heading loop indexes the table up to
// this count and the column width is divided by it.
constexpr int kNumeroColonne = 7;
constexpr double kColonnaW = kSanzioniW / kNumeroColonne;

double centroColonna(int c)
{
    return kSanzioniX + kColonnaW * (c + 0.5);
}

// Fits the value to half a millimetre inside the column's separators, so a long text does not
// touch them.
void valoreInColonna(Pittore& p, const QString& t, int c, double y)
{
    const double x = centroColonna(c);
    p.valore(t, x, y, x - kColonnaW / 2 + 0.5, x + kColonnaW / 2 - 0.5, 10);
}

void disegnaSanzioniSeguito(Pittore& p, const QList<RigaSanzione>& righe)
{
    p.banda(QStringLiteral("SANZIONI (SEGUITO)"), kSanzioniX, kBandaY, kSanzioniW, 7);
    p.riempi(kSanzioniX, kIntestazioneY, kSanzioniW, kRigheY - kIntestazioneY, kBandaChiara);
    for (int c = 0; c < kNumeroColonne; ++c) {
        const QString nota = QString::fromUtf8(kColonne[c].nota);
        // A title with a note under it is raised by 1.5 mm to make room; one without a note sits
        // lower in the heading.
        p.testo(QString::fromUtf8(kColonne[c].titolo), centroColonna(c), nota.isEmpty() ? 60 : 58.5, 10, Allinea::Centro);
        if (!nota.isEmpty())
            p.testo(nota, centroColonna(c), 61.3, 6, Allinea::Centro);
    }
    // The table is as tall as its rows, not as the page, and the separators and the frame both end
    // here. 38 rows, a full page, reach 290 mm.
    const double fondo = kRigheY + kRigaSanzione * std::max<qsizetype>(righe.size(), 1);
    for (int c = 1; c < kNumeroColonne; ++c)
        p.linea(kSanzioniX + kColonnaW * c, kIntestazioneY, kSanzioniX + kColonnaW * c, fondo);
    p.linea(kSanzioniX, kRigheY, kSanzioniX + kSanzioniW, kRigheY, kInchiostro, 0.35);
    for (qsizetype i = 0; i < righe.size(); ++i) {
        const RigaSanzione& r = righe.at(i);
        const double top = kRigheY + kRigaSanzione * i;
        const double y = top + 4.3;
        // The entry goes into the column chosen by the row, while team, set and score have fixed
        // columns 4, 5 and 6; colonna is therefore expected to be from 0 to 3.
        valoreInColonna(p, r.voce, r.colonna, y);
        if (r.cerchio)
            p.ellisse(centroColonna(r.colonna) - 3, top + 0.6, 6, kRigaSanzione - 1.2, 0.1);
        valoreInColonna(p, r.lettera, 4, y);
        valoreInColonna(p, r.set, 5, y);
        valoreInColonna(p, r.punteggio, 6, y);
        p.linea(kSanzioniX, top + kRigaSanzione, kSanzioniX + kSanzioniW, top + kRigaSanzione);
    }
    p.rettangolo(kSanzioniX, kBandaY, kSanzioniW, fondo - kBandaY);
}

void disegnaOsservazioniSeguito(Pittore& p, const QStringList& righe)
{
    p.banda(QStringLiteral("OSSERVAZIONI (SEGUITO)"), kOsservazioniX, kBandaY, kOsservazioniW, 7);
    for (qsizetype i = 0; i < righe.size(); ++i)
        p.testoInCella(righe.at(i), kOsservazioniX + 1.5, kRigheY + 2 + kRigaOsservazione * i, kOsservazioneSize,
                       Allinea::Sinistra, kOsservazioniX + 1.5, kOsservazioniX + kOsservazioniW - 1.5,
                       FontReferto::Stretto, kInchiostroDati);
    const double fondo = kRigheY + 3 + kRigaOsservazione * std::max<qsizetype>(righe.size(), 1);
    // A full page of 56 lines would put the frame's bottom near 296 mm, so it is held at kFondo.
    p.rettangolo(kOsservazioniX, kBandaY, kOsservazioniW, std::min(fondo, kFondo) - kBandaY);
}

} // namespace

// The two lists run side by side on the same pages, so the longer one decides. 39 sanctions need 2
// pages and 57 observations also 2, giving 2 in all; with both lists empty the result is 0.
int pagineSeguito(const Seguito& s)
{
    const auto pagine = [](qsizetype n, int perPagina) { return static_cast<int>((n + perPagina - 1) / perPagina); };
    return std::max(pagine(s.sanzioni.size(), kSanzioniPerPagina), pagine(s.osservazioni.size(), kOsservazioniPerPagina));
}

// The page number counts from 0 and is shown from 1 in the title, where it appears only if there
// is more than one page.
void disegnaSeguito(Pittore& p, const RefertoGara& g, bool goldenSet, const Seguito& s, int pagina)
{
    p.riempi(0, 0, kPaginaLarghezzaMm, kPaginaAltezzaMm, kBianco);
    disegnaIntestazionePagina(p, g);
    const QString titolo = goldenSet ? QStringLiteral("SEGUITO DEL REFERTO DEL GOLDEN SET")
                                     : QStringLiteral("SEGUITO DEL REFERTO");
    const int totale = pagineSeguito(s);
    p.testo(totale > 1 ? titolo + QStringLiteral(" (%1 di %2)").arg(pagina + 1).arg(totale) : titolo, 185, 42, 14,
            Allinea::Centro);
    // Each list is cut by its own capacity. Once one has ended, mid returns an empty list for the
    // later pages and its half stays blank.
    const QList<RigaSanzione> sanzioni = s.sanzioni.mid(pagina * kSanzioniPerPagina, kSanzioniPerPagina);
    const QStringList osservazioni = s.osservazioni.mid(pagina * kOsservazioniPerPagina, kOsservazioniPerPagina);
    if (!sanzioni.isEmpty())
        disegnaSanzioniSeguito(p, sanzioni);
    if (!osservazioni.isEmpty())
        disegnaOsservazioniSeguito(p, osservazioni);
}

} // namespace referto
