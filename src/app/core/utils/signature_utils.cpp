/*
 * Turns recorded pen points into an SVG text and draws a stored signature value back onto a
 * painter. On the way out, signatureToSvg measures the points, shifts and shrinks them into a
 * bounded page, cuts them into strokes and writes the strokes as paths; svgToDataUrl then wraps
 * the text as base64. On the way back, the value's prefix selects the reader and the payload is
 * decoded. decodificabile and disegna both judge the result of leggi, so their answers agree. No
 * state is kept between calls.
 */
#include "core/utils/signature_utils.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QStringDecoder>
#include <QSvgRenderer>

#include <memory>

#include <cmath>
#include <limits>

namespace SignatureUtils {

namespace {

constexpr double kMargine = 10;
constexpr double kLarghezzaMax = 1200;
constexpr double kAltezzaMax = 350;

// A coordinate of the path data: rounded to a whole number, halves away from zero.
QString numero(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NaN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (std::fabs(v) >= 1e21)
        return QString::number(v, 'g', 17).replace(QStringLiteral("e+0"), QStringLiteral("e+"));
    const double r = std::round(v);
    // -0.4 rounds to negative zero, which also equals 0 here, so the text is a plain "0".
    if (r == 0)
        return QStringLiteral("0");
    return QString::number(r, 'f', 0);
}

// Needs at least one point, since the first and last are read unchecked. Each curve takes the
// previous point as its control and ends halfway to the next one, which joins the pieces smoothly;
// a final line reaches the last point. (0,0), (10,0), (10,10) gives "M 0 0 Q 0 0 5 0 Q 10 0 10 5 L
// 10 10".
QString percorso(const QList<QPointF>& p)
{
    QString d = QStringLiteral("M ") + numero(p[0].x()) + QLatin1Char(' ') + numero(p[0].y());
    for (qsizetype k = 1; k < p.size(); ++k) {
        const QPointF c = p[k - 1];
        const QPointF m((p[k - 1].x() + p[k].x()) / 2, (p[k - 1].y() + p[k].y()) / 2);
        d += QStringLiteral(" Q ") + numero(c.x()) + QLatin1Char(' ') + numero(c.y()) + QLatin1Char(' ')
             + numero(m.x()) + QLatin1Char(' ') + numero(m.y());
    }
    const QPointF u = p.last();
    d += QStringLiteral(" L ") + numero(u.x()) + QLatin1Char(' ') + numero(u.y());
    return d;
}

// The payload of a data URL split at ",": the second part, base64-decoded; none when it fails.
std::optional<QByteArray> payload(const QString& valore)
{
    const QStringList parti = valore.split(QLatin1Char(','));
    if (parti.size() < 2)
        return std::nullopt;
    // Strict decoding: an illegal character gives no payload instead of partial bytes.
    auto r = QByteArray::fromBase64Encoding(parti[1].trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        return std::nullopt;
    return *r;
}

// Centres the size in the box, keeping its proportions. Without `ingrandisci` it only shrinks: in
// a 200x100 box, 400x100 becomes 200x50 while 100x50 stays as it is. An empty size takes the whole
// box.
QRectF adatta(const QRectF& box, QSizeF dimensione, bool ingrandisci)
{
    if (dimensione.isEmpty())
        return box;
    QSizeF s = dimensione;
    if (ingrandisci || s.width() > box.width() || s.height() > box.height())
        s.scale(box.size(), Qt::KeepAspectRatio);
    return QRectF(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2, s.width(), s.height());
}

enum class Forma { svg, raster, nessuna };

Forma forma(const QString& v)
{
    // The SVG prefix is tested first because the shorter "data:image" matches it too.
    if (v.startsWith(QLatin1String("data:image/svg+xml")))
        return Forma::svg;
    if (v.startsWith(QLatin1String("data:image")))
        return Forma::raster;
    return Forma::nessuna;
}

} // namespace

std::optional<QString> signatureToSvg(const QList<PuntoFirma>& punti)
{
    if (punti.isEmpty())
        return std::nullopt;
    constexpr double inf = std::numeric_limits<double>::infinity();
    double minX = inf, minY = inf, maxX = -inf, maxY = -inf;
    for (const PuntoFirma& p : punti) {
        const double x = p.pos.x(), y = p.pos.y();
        // NaN is left out of each axis separately, so an unusable x does not discard the y beside
        // it.
        if (!std::isnan(x)) {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
        }
        if (!std::isnan(y)) {
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (minX == inf)
        return std::nullopt;
    const double sinistra = minX - kMargine;
    const double alto = minY - kMargine;
    double larghezza = (maxX + kMargine) - sinistra;
    double altezza = (maxY + kMargine) - alto;
    double scala = 1;
    if (larghezza > kLarghezzaMax || altezza > kAltezzaMax) {
        // The smaller ratio serves both axes, so the proportions hold: 2400x350 gives min(0.5, 1)
        // = 0.5 and a page of 1200x175.
        scala = std::min(kLarghezzaMax / larghezza, kAltezzaMax / altezza);
        larghezza *= scala;
        altezza *= scala;
    }

    QList<QList<QPointF>> tratti;
    QList<QPointF> corrente;
    for (qsizetype k = 0; k < punti.size(); ++k) {
        const QPointF mappato((punti[k].pos.x() - sinistra) * scala, (punti[k].pos.y() - alto) * scala);
        // Two taps in a row are a release followed by a new press, so the stroke is cut between
        // them: tap, move, tap, tap, move, tap gives two strokes of three points.
        if (k >= 1 && punti[k - 1].tipo == PuntoFirma::Tipo::tap && punti[k].tipo == PuntoFirma::Tipo::tap
            && !corrente.isEmpty()) {
            tratti.append(corrente);
            corrente.clear();
        }
        corrente.append(mappato);
    }
    if (!corrente.isEmpty())
        tratti.append(corrente);

    auto intero = [](double v) {
        return std::isfinite(v) ? QString::number(static_cast<qint64>(std::trunc(v))) : QStringLiteral("0");
    };
    QString svg = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>"
                                 "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                                 "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">"
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"")
                  + intero(larghezza) + QStringLiteral("\" height=\"") + intero(altezza) + QStringLiteral("\">");
    for (const auto& t : tratti) {
        // A stroke of a single point writes no path.
        if (t.size() < 2)
            continue;
        svg += QStringLiteral("<path stroke-linejoin=\"round\" stroke-linecap=\"round\" stroke-width=\"3\" "
                              "stroke=\"rgb(102, 102, 102)\" fill=\"none\" d=\"")
               + percorso(t) + QStringLiteral("\"/>");
    }
    svg += QStringLiteral("</svg>");
    return svg;
}

QString svgToDataUrl(const QString& svg)
{
    return QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(svg.toUtf8().toBase64());
}

bool presente(const std::optional<QString>& valore)
{
    return valore && !valore->isEmpty();
}

bool primoArbitroPresente(const std::optional<QString>& valore)
{
    return valore && valore->size() >= 10;
}

namespace {

// The stored signature read back: an SVG renderer or a picture; neither when it cannot be read.
struct Firma {
    std::unique_ptr<QSvgRenderer> svg;
    QImage immagine;
    bool valida() const { return svg ? svg->isValid() : !immagine.isNull(); }
};

Firma leggi(const QString& valore)
{
    Firma firma;
    const Forma f = forma(valore);
    if (f == Forma::nessuna)
        return firma;
    const auto dati = payload(valore);
    if (!dati)
        return firma;
    if (f == Forma::svg) {
        // The decoder converts only when its result becomes a QString, so hasError() has to be
        // asked after that assignment. Bytes that are not valid UTF-8 leave both members empty,
        // which valida() reports as unreadable.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString testo = utf8.decode(*dati);
        if (!utf8.hasError())
            firma.svg = std::make_unique<QSvgRenderer>(testo.toUtf8());
        return firma;
    }
    firma.immagine = QImage::fromData(*dati);
    return firma;
}

} // namespace

bool decodificabile(const QString& valore)
{
    return leggi(valore).valida();
}

bool disegna(QPainter& painter, const QRectF& box, const QString& valore)
{
    const Firma firma = leggi(valore);
    if (!firma.valida())
        return false;
    // An SVG is enlarged to fill the box; a raster picture is only ever reduced.
    if (firma.svg)
        firma.svg->render(&painter, adatta(box, firma.svg->defaultSize(), true));
    else
        painter.drawImage(adatta(box, firma.immagine.size(), false), firma.immagine);
    return true;
}

} // namespace SignatureUtils
