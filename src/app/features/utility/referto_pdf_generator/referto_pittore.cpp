/*
 * Draws lines, shapes and text on a QPainter from positions in millimetres, which u() converts to
 * device units, while font sizes are in points. Text is measured on the painter's own device, so
 * the widths match what is drawn. testoInCella asks adatta for a size and text that fit and passes
 * them to testo; segno replays a recorded mark through the same methods. The drawing methods set
 * the pen, brush or font they need and leave them set, so callers cannot count on earlier
 * settings.
 */
#include "features/utility/referto_pdf_generator/referto_pittore.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace referto {

// The painter is borrowed: it must outlive this object and be active on a device before anything
// is measured or drawn.
Pittore::Pittore(QPainter& painter, const FontFamiglie& famiglie)
    : m_p(painter)
    , m_famiglie(famiglie)
{
}

QFont Pittore::font(FontReferto font, double size) const
{
    QFont f;
    switch (font) {
    case FontReferto::Stretto:
        f.setFamily(m_famiglie.stretto);
        f.setStretch(kStrettoLarghezza);
        break;
    case FontReferto::Normale:
        f.setFamily(m_famiglie.normale);
        break;
    case FontReferto::Grassetto:
        f.setFamily(m_famiglie.grassetto);
        // The weight selects the bold face if the regular and bold files register under the same
        // family name.
        f.setWeight(QFont::Bold);
        break;
    }
    // Only the document's own fonts: no substitution from the system for a missing character.
    // No shaping for Latin text: the text layer then holds one character per glyph, with no
    // ligature ("fi" stays two letters for searching and copying).
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline | QFont::PreferNoShaping));
    // Without hinting and kerning the width stays nearly proportional to the size, which adatta
    // relies on.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    f.setPointSizeF(size);
    return f;
}

void Pittore::linea(double x1, double y1, double x2, double y2, const QColor& colore, double spessore)
{
    // Flat caps end the line exactly at its end points, so it does not stick out past the lines it
    // meets.
    QPen pen(colore, u(spessore), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    m_p.setPen(pen);
    m_p.setBrush(Qt::NoBrush);
    m_p.drawLine(QPointF(u(x1), u(y1)), QPointF(u(x2), u(y2)));
}

void Pittore::rettangolo(double x, double y, double w, double h, std::optional<QColor> sfondo, double bordo)
{
    const QRectF r(u(x), u(y), u(w), u(h));
    // The fill comes first so that it cannot cover the inner half of the border. The border is
    // centred on the edge: at 0.3 mm, 0.15 mm lies outside the rectangle.
    if (sfondo)
        m_p.fillRect(r, *sfondo);
    m_p.setPen(QPen(kInchiostro, u(bordo), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    m_p.setBrush(Qt::NoBrush);
    m_p.drawRect(r);
}

void Pittore::riempi(double x, double y, double w, double h, const QColor& colore)
{
    m_p.fillRect(QRectF(u(x), u(y), u(w), u(h)), colore);
}

void Pittore::ellisse(double x, double y, double w, double h, double bordo)
{
    m_p.setPen(QPen(kInchiostro, u(bordo), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    m_p.setBrush(Qt::NoBrush);
    m_p.drawEllipse(QRectF(u(x), u(y), u(w), u(h)));
}

double Pittore::larghezza(const QString& t, FontReferto f, double size) const
{
    const QFontMetricsF fm(font(f, size), m_p.device());
    // Dividing by the device units of one millimetre returns the width in millimetres.
    return fm.horizontalAdvance(t) / u(1.0);
}

void Pittore::testo(const QString& t, double x, double y, double size, Allinea allinea,
                    std::optional<FontReferto> font, const QColor& colore, double rotazione, bool grassetto)
{
    if (t.isEmpty())
        return;
    // A font given explicitly wins over grassetto, which matters only when none is given.
    const FontReferto f = font.value_or(grassetto ? FontReferto::Grassetto : FontReferto::Stretto);
    const QFont qf = this->font(f, size);
    const QFontMetricsF fm(qf, m_p.device());
    const double w = fm.horizontalAdvance(t);
    // y is the baseline and x the left end, middle or right end of the text. The shift is in
    // device units: a centred text 40 units wide starts 20 units before x.
    double dx = 0;
    if (allinea == Allinea::Centro)
        dx = -w / 2;
    else if (allinea == Allinea::Destra)
        dx = -w;
    m_p.setFont(qf);
    m_p.setPen(colore);
    if (rotazione == 0) {
        m_p.drawText(QPointF(u(x) + dx, u(y)), t);
        return;
    }
    m_p.save();
    m_p.translate(u(x), u(y));
    // Positive angles turn the text counterclockwise, against Qt's direction. The origin is moved
    // to the anchor first, so the alignment shift runs along the turned baseline.
    m_p.rotate(-rotazione);
    m_p.drawText(QPointF(dx, 0), t);
    m_p.restore();
}

Pittore::Scritto Pittore::adatta(const QString& t, FontReferto f, double size, double larghezzaMax) const
{
    Scritto out{ t, size, larghezza(t, f, size) };
    if (t.isEmpty() || out.larghezza <= larghezzaMax)
        return out;
    // Text asked for below the legible size is not enlarged; its own size is then the lower limit.
    const double minima = std::min(size, kDimensioneLeggibile);
    if (larghezzaMax <= 0) {
        out.testo.clear();
        out.larghezza = 0;
        return out;
    }
    // The advance width grows with the size (no hinting, no kerning): one division finds the size,
    // and a step down covers the rounding of the metrics.
    double ridotta = size * larghezzaMax / out.larghezza;
    for (int i = 0; i < 4 && ridotta >= minima; ++i) {
        const double w = larghezza(t, f, ridotta);
        if (w <= larghezzaMax) {
            out.size = ridotta;
            out.larghezza = w;
            return out;
        }
        ridotta *= 0.99;
    }
    // When no tried size fits, the text is cut with an ellipsis at the smallest size and measured
    // again, since its content has changed.
    out.size = minima;
    const QFontMetricsF fm(font(f, minima), m_p.device());
    out.testo = fm.elidedText(t, Qt::ElideRight, u(larghezzaMax));
    out.larghezza = larghezza(out.testo, f, minima);
    return out;
}

Pittore::Scritto Pittore::testoInCella(const QString& t, double x, double y, double size, Allinea allinea,
                                       double xMin, double xMax, std::optional<FontReferto> font,
                                       const QColor& colore, bool grassetto)
{
    const FontReferto f = font.value_or(grassetto ? FontReferto::Grassetto : FontReferto::Stretto);
    double spazio = 0;
    switch (allinea) {
    case Allinea::Sinistra:
        spazio = xMax - x;
        break;
    case Allinea::Destra:
        spazio = x - xMin;
        break;
    case Allinea::Centro:
        // Centred text grows equally to both sides, so the nearer edge decides: with a cell from
        // 10 to 30 and x at 18, the room is 16. An anchor outside the cell gives a negative room,
        // and adatta then returns empty text.
        spazio = 2 * std::min(x - xMin, xMax - x);
        break;
    }
    const Scritto s = adatta(t, f, size, spazio);
    testo(s.testo, x, y, s.size, allinea, f, colore);
    return s;
}

void Pittore::banda(const QString& t, double x, double y, double w, double h)
{
    rettangolo(x, y, w, h, kBandaBlu, 0.3);
    // The baseline lies 1.25 mm under the middle, about half the height of a 10 pt capital, so the
    // title looks vertically centred.
    testo(t, x + w / 2, y + h / 2 + 1.25, 10, Allinea::Centro);
}

void Pittore::segno(const Segno& s)
{
    const QColor colore = s.inchiostroDati ? kInchiostroDati : kInchiostro;
    // x2 and y2 are the end point for a line but the width and height for an ellipse.
    switch (s.tipo) {
    case Segno::Tipo::Linea:
        linea(s.x, s.y, s.x2, s.y2, colore, s.spessore);
        break;
    case Segno::Tipo::Ellisse:
        ellisse(s.x, s.y, s.x2, s.y2, s.spessore);
        break;
    case Segno::Tipo::Testo: {
        // A cell counts only if xMax is greater than xMin; otherwise the text is drawn at its full
        // size without fitting.
        const Scritto scritto = s.xMax > s.xMin
            ? testoInCella(s.testo, s.x, s.y, s.size, s.allinea, s.xMin, s.xMax, s.font, colore)
            : Scritto{ s.testo, s.size, 0 };
        if (s.xMax <= s.xMin)
            testo(s.testo, s.x, s.y, s.size, s.allinea, s.font, colore);
        if (s.barrato && !scritto.testo.isEmpty()) {
            // A rising stroke across the text, as tall as the text is written.
            const double w = larghezza(scritto.testo, s.font, scritto.size);
            // The stroke shrinks with the text: 10 pt reduced to 8 pt gives 0.8, so it runs from
            // 0.4 mm below the baseline to 1.6 mm above it.
            const double k = scritto.size / s.size;
            linea(s.x, s.y + 0.5 * k, s.x + w + 0.25 * k, s.y - 2 * k, colore, 0.1);
        }
        break;
    }
    }
}

} // namespace referto
