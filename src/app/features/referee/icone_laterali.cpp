/*
 * Draws each side icon with plain QPainter strokes and fills, so one set of shapes serves whatever
 * size and colour is asked for. disegna fits a centred square into the given rectangle and places
 * its points as fractions of that square, with freccia adding the arrows. icona calls disegna on a
 * transparent double-size pixmap and wraps the result in a QIcon. The painter handed to disegna
 * gets its pen, brush and hints back afterwards.
 */
#include "features/referee/icone_laterali.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace IconeLaterali {

namespace {

void freccia(QPainter& p, QPointF da, QPointF a, qreal punta)
{
    p.drawLine(da, a);
    // Unit vector of the arrow; the 1e-6 floor avoids a division by zero when both ends coincide.
    const QPointF dir = (a - da) / std::max<qreal>(1e-6, std::hypot(a.x() - da.x(), a.y() - da.y()));
    // Perpendicular to the shaft: each barb runs back by punta and sideways by 0.8 of it.
    const QPointF norm(-dir.y(), dir.x());
    p.drawLine(a, a - dir * punta + norm * punta * 0.8);
    p.drawLine(a, a - dir * punta - norm * punta * 0.8);
}

} // namespace

void disegna(QPainter& p, IconaLaterale icona, const QRectF& r, const QColor& colore)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(r.width(), r.height());
    const QRectF q(r.center().x() - s / 2, r.center().y() - s / 2, s, s);
    // The stroke grows with the icon but stays at least 1.5 wide: s = 48 gives 4.8, s = 12 gives
    // 1.5 rather than 1.2.
    QPen pen(colore, std::max<qreal>(1.5, s / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal x = q.x(), y = q.y();
    auto P = [&](qreal fx, qreal fy) { return QPointF(x + fx * s, y + fy * s); };
    switch (icona) {
    case IconaLaterale::Nessuna:
        break;
    case IconaLaterale::Entra:
        // A door on the right, the arrow going in.
        p.drawPolyline(QPolygonF{P(0.55, 0.12), P(0.88, 0.12), P(0.88, 0.88), P(0.55, 0.88)});
        freccia(p, P(0.1, 0.5), P(0.66, 0.5), s * 0.18);
        break;
    case IconaLaterale::Esce:
        p.drawPolyline(QPolygonF{P(0.45, 0.12), P(0.12, 0.12), P(0.12, 0.88), P(0.45, 0.88)});
        freccia(p, P(0.34, 0.5), P(0.9, 0.5), s * 0.18);
        break;
    case IconaLaterale::Scambio:
        freccia(p, P(0.12, 0.33), P(0.88, 0.33), s * 0.16);
        freccia(p, P(0.88, 0.67), P(0.12, 0.67), s * 0.16);
        break;
    case IconaLaterale::Timer:
        p.drawEllipse(QRectF(P(0.15, 0.2), P(0.85, 0.9)));
        p.drawLine(P(0.5, 0.55), P(0.5, 0.35));
        p.drawLine(P(0.5, 0.55), P(0.65, 0.62));
        p.drawLine(P(0.4, 0.08), P(0.6, 0.08));
        p.drawLine(P(0.5, 0.08), P(0.5, 0.2));
        break;
    case IconaLaterale::Infortunio: {
        // A person and a cross.
        p.drawEllipse(QRectF(P(0.2, 0.08), P(0.4, 0.28)));
        p.drawLine(P(0.3, 0.3), P(0.3, 0.62));
        p.drawLine(P(0.3, 0.62), P(0.18, 0.92));
        p.drawLine(P(0.3, 0.62), P(0.42, 0.92));
        p.drawLine(P(0.12, 0.42), P(0.48, 0.42));
        p.setBrush(colore);
        QPainterPath croce;
        croce.addRect(QRectF(P(0.66, 0.4), P(0.78, 0.76)));
        croce.addRect(QRectF(P(0.54, 0.52), P(0.9, 0.64)));
        p.setPen(Qt::NoPen);
        // The two bars overlap, and the path's default odd-even fill would leave a hole there;
        // simplified() merges them into one outline.
        p.drawPath(croce.simplified());
        break;
    }
    case IconaLaterale::Nota:
        p.drawPolyline(QPolygonF{P(0.6, 0.1), P(0.15, 0.1), P(0.15, 0.9), P(0.75, 0.9), P(0.75, 0.55)});
        p.drawLine(P(0.28, 0.35), P(0.5, 0.35));
        p.drawLine(P(0.28, 0.55), P(0.45, 0.55));
        p.drawLine(P(0.28, 0.72), P(0.55, 0.72));
        p.drawLine(P(0.5, 0.6), P(0.88, 0.18));
        break;
    case IconaLaterale::Martello: {
        // The nested save keeps the rotation and the filled brush from reaching the base line
        // drawn after the restore.
        p.save();
        p.translate(P(0.5, 0.45));
        p.rotate(-40);
        p.setBrush(colore);
        p.drawRoundedRect(QRectF(-s * 0.28, -s * 0.14, s * 0.56, s * 0.24), s * 0.04, s * 0.04);
        p.drawLine(QPointF(0, s * 0.1), QPointF(0, s * 0.5));
        p.restore();
        p.drawLine(P(0.1, 0.92), P(0.6, 0.92));
        break;
    }
    }
    p.restore();
}

QIcon icona(IconaLaterale i, int lato, const QColor& colore)
{
    QPixmap pm(lato * 2, lato * 2);
    pm.fill(Qt::transparent);
    {
        // The scope ends the painter before the pixmap is changed and copied into the icon.
        QPainter p(&pm);
        disegna(p, i, QRectF(0, 0, lato * 2, lato * 2), colore);
    }
    // Set after painting, so that the drawing above counts real pixels: lato = 24 paints 48 x 48
    // and shows as 24.
    pm.setDevicePixelRatio(2);
    return QIcon(pm);
}

} // namespace IconeLaterali
