#pragma once
// The side panel's icons, drawn as simple vector shapes in one colour: log-in and log-out arrows,
// two opposed arrows, a timer, an injured person, a note with a pen, a gavel.

#include "features/referee/side_panel_model.h"

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace IconeLaterali {

void disegna(QPainter& p, IconaLaterale icona, const QRectF& r, const QColor& colore);
QIcon icona(IconaLaterale icona, int lato, const QColor& colore = Qt::white);

} // namespace IconeLaterali
