#pragma once
// A text fitted to its box: the font shrunk step by step down to a legible minimum until the text
// fits the width, and only then, if even the minimum is too wide, the text elided. A text is
// never drawn past its box (centred text would otherwise lose both ends).

#include <QFont>
#include <QString>

struct TestoAdattato {
    QFont font;
    QString testo;
};

// `minimoPx`: the smallest pixel size to shrink to (the font's own size when that is smaller).
TestoAdattato adattaTesto(const QString& testo, const QFont& font, qreal larghezza, qreal minimoPx);
