/*
 * Turns "key=value" text into ordered pairs, splitting first and percent-decoding each key and
 * value afterwards. The decoder gathers raw bytes and reads them as UTF-8 in one go at the end,
 * with hexValue reporting a non-digit as -1.
 */
#include "core/utils/helpers.h"

#include <QByteArray>
#include <QStringDecoder>

namespace {

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

QueryParams Helpers::parseQueryString(const QString& text)
{
    QueryParams result;
    if (text.isEmpty())
        return result;
    QString body = text;
    if (body.startsWith(QLatin1Char('?')))
        body.remove(0, 1);
    const QStringList pieces = body.split(QLatin1Char('&'));
    for (const QString& piece : pieces) {
        // Splitting comes before decoding, so an escaped separator stays data: "a=1%262" gives the
        // value "1&2". "a=b=c" has three parts and is skipped.
        const QStringList parts = piece.split(QLatin1Char('='));
        if (parts.size() != 2)
            continue;
        result.insert(decodificaSicura(parts[0]), decodificaSicura(parts[1]));
    }
    return result;
}

QString Helpers::decodificaSicura(const QString& text)
{
    if (!text.contains(QLatin1Char('%')))
        return text;
    QByteArray bytes;
    bytes.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // Both digits must lie inside the text, so a trailing "%4" is copied literally.
        if (c == QLatin1Char('%') && i + 2 < n) {
            const int hi = hexValue(text.at(i + 1));
            const int lo = hexValue(text.at(i + 2));
            if (hi >= 0 && lo >= 0) {
                // One character may span several escapes: "%C3%A8" adds bytes C3 and A8, which
                // become "è" only when decoded together.
                bytes.append(static_cast<char>((hi << 4) | lo));
                i += 2;
                continue;
            }
        }
        // A character outside the basic plane is a pair of UTF-16 units: encoded whole. Only an
        // unpaired half becomes U+FFFD.
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            bytes.append(QStringView(text).mid(i, 2).toUtf8());
            ++i;
        } else if (c.isSurrogate()) {
            bytes.append("\xEF\xBF\xBD");
        } else {
            bytes.append(QString(c).toUtf8());
        }
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes);
}
