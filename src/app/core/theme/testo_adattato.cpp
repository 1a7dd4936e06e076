/*
 * Measures the text at each pixel size from the font's own downwards, and elides it only at the
 * floor.
 */
#include "core/theme/testo_adattato.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <algorithm>

TestoAdattato adattaTesto(const QString& testo, const QFont& font, qreal larghezza, qreal minimoPx)
{
    QFont f = font;
    // A font set in points reports -1 here, so QFontInfo supplies the resolved size.
    const int iniziale = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
    const int minimo = std::max(1, std::min(iniziale, qRound(minimoPx)));
    for (int px = iniziale; px >= minimo; --px) {
        f.setPixelSize(px);
        if (QFontMetricsF(f).horizontalAdvance(testo) <= larghezza)
            return {f, testo};
    }
    f.setPixelSize(minimo);
    return {f, QFontMetricsF(f).elidedText(testo, Qt::ElideRight, std::max<qreal>(0, larghezza))};
}
