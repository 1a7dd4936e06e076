#pragma once
// The cards of the sanctions, drawn rather than loaded (an upright rectangle 0.7 times as wide as
// high with a thin dark border), and the few small icons of the rally dialogs' title bars.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>

class QPainter;
class QPointF;

namespace Cartellini
{

enum class Tipo {
    giallo, // warning
    rosso, // penalty
    gialloRosso, // expulsion: the red card over the yellow one, shifted right by 4 px
    gialloERosso, // disqualification: the two cards side by side
};

inline const QColor kGiallo { 0xFB, 0xC0, 0x2D };
inline const QColor kRosso { 0xD3, 0x2F, 0x2F };

// The size of one card of height `altezza`, and of the drawing of a sanction.
QSizeF dimensioneCartellino(qreal altezza);
QSizeF dimensione(Tipo tipo, qreal altezza);
// Draws the sanction with its top-left corner at `origine`.
void disegna(QPainter& p, const QPointF& origine, Tipo tipo, qreal altezza);
// The drawing as a transparent pixmap, at `opacita` (1 opaque).
QPixmap pixmap(Tipo tipo, qreal altezza, qreal opacita = 1.0, qreal dpr = 2.0);
// The card of a sanction code ("AV", "PE", "ES", "SQ"); `ok` false for any other code.
Tipo tipoDiCodice(const QString& codice, bool* ok = nullptr);

} // namespace Cartellini

namespace IconeDialoghi
{
// A gavel, an edit note, a pencil and a bin, in `colore`.
QIcon martelletto(const QColor& colore = Qt::white);
QIcon nota(const QColor& colore = Qt::white);
QIcon matita(const QColor& colore);
QIcon cestino(const QColor& colore);
} // namespace IconeDialoghi
