#pragma once
// Colour texts of the settings ("#" and three or six hexadecimal digits) to colours and back.

#include <QColor>
#include <QString>

class ColorManager {
public:
    // The application's blue: theme seed, dialog headers, and the fallback of `hexToColor`.
    static QColor appBlue() { return QColor(0x15, 0x65, 0xC0); }

    // An opaque colour; any text that is not 3 or 6 hexadecimal digits (after dropping "#")
    // gives the application's blue.
    static QColor hexToColor(const QString& hex);
    // "#rrggbb", lower case; the opacity is ignored.
    static QString colorToHex(const QColor& color);
    // The comparable form: "#" + lower-case text, three digits expanded to six. No validation.
    static QString normalizeHex(const QString& hex);

    // The relative luminance of an opaque colour (0 black .. 1 white) and the contrast ratio of
    // two colours (1 .. 21), as accessibility guidelines measure them: text needs 3 or more to be
    // read at a glance, 4.5 for small type.
    static double luminanza(const QColor& color);
    static double contrasto(const QColor& a, const QColor& b);
};
