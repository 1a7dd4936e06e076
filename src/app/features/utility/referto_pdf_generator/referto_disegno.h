#pragma once
// The drawers of the scoresheet page, each for one area of the paper form. They read only the
// match (`RefertoGara`) and draw through `Pittore` in millimetres from the page's top left.

#include "features/utility/referto_pdf_generator/referto_dati.h"
#include "features/utility/referto_pdf_generator/referto_pittore.h"

#include <QStringList>

#include <functional>

namespace referto {

// Header and team lists.
void disegnaIntestazionePagina(Pittore& p, const RefertoGara& g);
void disegnaAtletiTesserati(Pittore& p, const RefertoGara& g, bool goldenSet);
void disegnaAllegato(Pittore& p, const RefertoGara& g, int pagina = 0);
// How many attachment pages the longer team list needs (at least 1).
int pagineAllegato(const RefertoGara& g);
// Row height of the team lists: 75/16 mm with a libero in either team, else 5 mm.
double altezzaRigaAtleti(bool libero);

// Set boxes: the printed frame of box n (1 to 5), then the data of the `indice`-th set.
void disegnaSet(Pittore& p, const RefertoGara& g, int box);
void disegnaDatiSet(Pittore& p, const RefertoGara& g, int indice);

// Sanctions, observations, approval and signatures.
// The sheet holds twelve sanction rows and ten observation lines (7 pt, 118 mm wide, 9.1 pt
// apart). A longer list shows one row or line less and, in its place, the note `testoSegue()`; the
// rest goes on the continuation pages that follow the sheet.
inline constexpr int kRigheSanzioni = 12;
inline constexpr int kRigheOsservazioni = 10;
inline constexpr double kOsservazioniSize = 7;
inline constexpr double kOsservazioniLarghezza = 118;
inline constexpr double kOsservazioniPasso = 9.1 * 25.4 / 72.0;

// One sanction row: the entry in one of the four code columns (0 warning, 1 penalty, 2 expulsion,
// 3 disqualification), circled for an athlete sanctioned on the bench; team letter, set, score.
struct RigaSanzione {
    int colonna = 0;
    QString voce;
    bool cerchio = false;
    QString lettera;
    QString set;
    QString punteggio;
};
QList<RigaSanzione> righeSanzioni(const RefertoGara& g, bool goldenSet);
// The observations of the sheet as the lines they are written in.
QStringList righeOsservazioni(const Pittore& p, const RefertoGara& g, bool goldenSet);
QString testoSegue();
void notaSegue(Pittore& p, double x, double top, double w, double h);

// What a sheet could not hold, for its continuation pages.
struct Seguito {
    QList<RigaSanzione> sanzioni;
    QStringList osservazioni;
};
Seguito seguitoFoglio(const Pittore& p, const RefertoGara& g, bool goldenSet);
int pagineSeguito(const Seguito& s);
void disegnaSeguito(Pittore& p, const RefertoGara& g, bool goldenSet, const Seguito& s, int pagina);

void disegnaSanzioni(Pittore& p, const RefertoGara& g, bool goldenSet);
void disegnaOsservazioni(Pittore& p, const RefertoGara& g, bool goldenSet);
void disegnaApprovazione(Pittore& p, const RefertoGara& g, bool goldenSet);
// A hand-drawn signature (SVG text or an SVG data URL) fitted into 30 mm x `altezzaMax` mm.
void disegnaFirma(Pittore& p, const QString& firma, double x, double top, double altezzaMax);
QString testoOsservazioni(const RefertoGara& g, bool goldenSet);
// Lines of at most `massimo` wide (as `larghezza` measures); a word wider than a line is cut.
QStringList spezzaTesto(const QString& testo, const std::function<double(const QString&)>& larghezza, double massimo);

// The final result box.
void disegnaRisultatoFinale(Pittore& p, const RefertoGara& g, bool goldenSet);

} // namespace referto
