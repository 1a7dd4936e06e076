#pragma once
// The hand-drawn signature: the points recorded by the signature pad become one SVG document,
// stored as a base64 data URL in a signature column of the match row, sent to the server as is and
// drawn again by the screens and by the scoresheet PDF (which reads width, height and each path's
// M, Q and L commands from the document, so the text's shape below is fixed).
//
// A signature is personal data: nothing here logs it.

#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

class QPainter;
class QRectF;

// One point recorded by the pad: a press or a release (`tap`), or a movement while pressed.
struct PuntoFirma {
    enum class Tipo { tap, move };
    QPointF pos;
    Tipo tipo = Tipo::tap;
    bool operator==(const PuntoFirma&) const = default;
};

namespace SignatureUtils {

// The SVG document of the points; none when there is no point with a usable x coordinate.
std::optional<QString> signatureToSvg(const QList<PuntoFirma>& punti);
// "data:image/svg+xml;base64," followed by the base64 of the document's UTF-8 bytes.
QString svgToDataUrl(const QString& svg);

// A stored signature is present when it is a non-empty text.
bool presente(const std::optional<QString>& valore);
// The stricter test of the first referee's signature: at least 10 characters.
bool primoArbitroPresente(const std::optional<QString>& valore);

// Draws a stored value scaled to fit `box` and centred (SVG data URL, or any raster data URL).
// False when it cannot be decoded: the caller then draws its own fallback.
bool disegna(QPainter& painter, const QRectF& box, const QString& valore);
// Whether `disegna` would draw the value.
bool decodificabile(const QString& valore);

} // namespace SignatureUtils
