#pragma once
// The drawers of the scoresheet page, each for one area of the paper form. They read only the
// match (`RefertoGara`) and draw through `Pittore` in millimetres from the page's top left.

#include "features/utility/referto_pdf_generator/referto_dati.h"
#include "features/utility/referto_pdf_generator/referto_pittore.h"

#include <QStringList>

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
void disegnaSanzioni(Pittore& p, const RefertoGara& g, bool goldenSet);
void disegnaOsservazioni(Pittore& p, const RefertoGara& g, bool goldenSet);
void disegnaApprovazione(Pittore& p, const RefertoGara& g, bool goldenSet);
// A hand-drawn signature (SVG text or an SVG data URL) fitted into 30 mm x `altezzaMax` mm.
void disegnaFirma(Pittore& p, const QString& firma, double x, double top, double altezzaMax);
QString testoOsservazioni(const RefertoGara& g, bool goldenSet);
QStringList spezzaTesto(const QString& testo, int maxCaratteri);

// The final result box.
void disegnaRisultatoFinale(Pittore& p, const RefertoGara& g, bool goldenSet);

} // namespace referto
