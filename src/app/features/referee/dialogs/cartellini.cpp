/*
 * Paints the sanction cards and the dialogs' small icons with QPainter. For the cards, dimensione
 * computes the box of a drawing, disegna paints it, and pixmap combines the two into an image;
 * size and painting share the same constants and must change together, or the image would clip the
 * cards. The icons go through one helper that supplies a transparent square canvas to a drawing
 * function.
 */
#include "features/referee/dialogs/cartellini.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <functional>

namespace Cartellini
{

namespace
{

constexpr qreal kSpostamento = 4.0; // the red card of an expulsion, shifted right
constexpr qreal kDistanza = 2.0; // the gap between the two cards of a disqualification

// The rectangle is inset by half the pen width because the outline is centred on its edge; without
// this the border would spill out of `r`.
void carta(QPainter& p, const QRectF& r, const QColor& colore)
{
    p.setPen(QPen(QColor(0x42, 0x42, 0x42), 1.0));
    p.setBrush(colore);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 1.5, 1.5);
}

} // namespace

QSizeF dimensioneCartellino(qreal altezza)
{
    return { altezza * 0.7, altezza };
}

// The shift and the gap are fixed and do not grow with the height. At height 20 a single card is
// 14 wide, an expulsion 18 and a disqualification 30.
QSizeF dimensione(Tipo tipo, qreal altezza)
{
    const qreal w = dimensioneCartellino(altezza).width();
    switch (tipo) {
    case Tipo::gialloRosso:
        return { w + kSpostamento, altezza };
    case Tipo::gialloERosso:
        return { 2 * w + kDistanza, altezza };
    default:
        return { w, altezza };
    }
}

void disegna(QPainter& p, const QPointF& origine, Tipo tipo, qreal altezza)
{
    // Saved and restored so that the caller's pen, brush and render hints survive the drawing.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF c = dimensioneCartellino(altezza);
    const QRectF primo(origine, c);
    switch (tipo) {
    case Tipo::giallo:
        carta(p, primo, kGiallo);
        break;
    case Tipo::rosso:
        carta(p, primo, kRosso);
        break;
    case Tipo::gialloRosso:
        // Yellow goes first so that the red card lies on top of it.
        carta(p, primo, kGiallo);
        carta(p, primo.translated(kSpostamento, 0), kRosso);
        break;
    case Tipo::gialloERosso:
        carta(p, primo, kGiallo);
        carta(p, primo.translated(c.width() + kDistanza, 0), kRosso);
        break;
    }
    p.restore();
}

QPixmap pixmap(Tipo tipo, qreal altezza, qreal opacita, qreal dpr)
{
    const QSizeF s = dimensione(tipo, altezza);
    // Sized in device pixels and rounded up so that a fractional width is not cut: a single card
    // of height 15 is 10.5 wide, hence 21 pixels at ratio 2 and 11 at ratio 1. The ratio set next
    // lets the painting go on in logical units.
    QPixmap pm(qCeil(s.width() * dpr), qCeil(s.height() * dpr));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // Opacity applies to each shape painted, so below 1 the yellow card shows through the red one
    // where they overlap.
    p.setOpacity(opacita);
    disegna(p, QPointF(0, 0), tipo, altezza);
    return pm;
}

// An unknown code also returns the yellow card, so only `ok` tells it apart from "AV". The
// comparison is case-sensitive.
Tipo tipoDiCodice(const QString& codice, bool* ok)
{
    if (ok)
        *ok = true;
    if (codice == QLatin1String("AV"))
        return Tipo::giallo;
    if (codice == QLatin1String("PE"))
        return Tipo::rosso;
    if (codice == QLatin1String("ES"))
        return Tipo::gialloRosso;
    if (codice == QLatin1String("SQ"))
        return Tipo::gialloERosso;
    if (ok)
        *ok = false;
    return Tipo::giallo;
}

} // namespace Cartellini

namespace IconeDialoghi
{

namespace
{

// The drawings below use coordinates written for this side; changing it alone would crop them or
// leave a margin, not scale them.
constexpr int kLato = 48;

QIcon icona(const std::function<void(QPainter&)>& disegno)
{
    QPixmap pm(kLato, kLato);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    disegno(p);
    // Painting must be over before the pixmap is handed to the icon.
    p.end();
    return QIcon(pm);
}

} // namespace

QIcon martelletto(const QColor& colore)
{
    return icona([colore](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(colore);
        // The base.
        p.drawRoundedRect(QRectF(6, 39, 22, 5), 1.5, 1.5);
        // The origin moves and turns only after the base is drawn, so the base stays level while
        // head and handle tilt together.
        p.translate(24, 20);
        p.rotate(-45);
        // The head and the handle.
        p.drawRoundedRect(QRectF(-12, -7, 24, 12), 2, 2);
        p.drawRect(QRectF(-2.5, 5, 5, 22));
    });
}

QIcon nota(const QColor& colore)
{
    return icona([colore](QPainter& p) {
        p.setPen(QPen(colore, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(7, 6, 28, 36), 3, 3);
        p.drawLine(QPointF(13, 15), QPointF(29, 15));
        p.drawLine(QPointF(13, 23), QPointF(29, 23));
        p.drawLine(QPointF(13, 31), QPointF(22, 31));
        p.setPen(QPen(colore, 5, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(43, 22), QPointF(28, 40));
    });
}

QIcon matita(const QColor& colore)
{
    return icona([colore](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(colore);
        p.translate(24, 24);
        p.rotate(45);
        p.drawRect(QRectF(-5, -18, 10, 26));
        QPainterPath punta;
        // The body ends at y = 8 and the tip starts at 10, which leaves a thin gap between them.
        // The rotation above points the tip to the lower left.
        punta.moveTo(-5, 10);
        punta.lineTo(5, 10);
        punta.lineTo(0, 19);
        punta.closeSubpath();
        p.drawPath(punta);
    });
}

QIcon cestino(const QColor& colore)
{
    return icona([colore](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(colore);
        p.drawRect(QRectF(10, 11, 28, 4));
        p.drawRect(QRectF(19, 6, 10, 5));
        QPainterPath corpo;
        corpo.moveTo(13, 17);
        corpo.lineTo(35, 17);
        corpo.lineTo(32, 42);
        corpo.lineTo(16, 42);
        corpo.closeSubpath();
        p.drawPath(corpo);
    });
}

} // namespace IconeDialoghi
