/*
 * Converts colour texts to `QColor` and back, and computes luminance and contrast from the
 * colour's channels. Both text readers share the expansion of three digits to six.
 */
#include "core/theme/color_manager.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Doubles each digit: "1af" becomes "11aaff". Text of another length passes unchanged.
QString expandShort(const QString& text)
{
    if (text.size() != 3)
        return text;
    QString out;
    for (const QChar c : text)
        out += QString(2, c);
    return out;
}

} // namespace

QColor ColorManager::hexToColor(const QString& hex)
{
    QString text = hex;
    text.remove(QLatin1Char('#'));
    text = expandShort(text);
    static const QRegularExpression sixHex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    // Past this check the text is six hexadecimal digits, so the conversion below cannot fail.
    if (!sixHex.match(text).hasMatch())
        return appBlue();
    const uint v = text.toUInt(nullptr, 16);
    return QColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

QString ColorManager::colorToHex(const QColor& color)
{
    auto channel = [](double fraction) {
        const int v = static_cast<int>(std::lround(fraction * 255.0));
        // Pads to two digits: 5 gives "05".
        return QString::number(std::clamp(v, 0, 255), 16).rightJustified(2, QLatin1Char('0'));
    };
    return QLatin1Char('#') + channel(color.redF()) + channel(color.greenF()) + channel(color.blueF());
}

QString ColorManager::normalizeHex(const QString& hex)
{
    QString text = hex;
    text.remove(QLatin1Char('#'));
    return QLatin1Char('#') + expandShort(text.toLower());
}

double ColorManager::luminanza(const QColor& color)
{
    // Undoes the sRGB gamma; the weights below sum to 1, so white gives 1.
    auto canale = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * canale(color.redF()) + 0.7152 * canale(color.greenF()) + 0.0722 * canale(color.blueF());
}

double ColorManager::contrasto(const QColor& a, const QColor& b)
{
    const double la = luminanza(a);
    const double lb = luminanza(b);
    // The lighter colour goes on top, so argument order is irrelevant: black and white give 1.05 /
    // 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
