#include "features/utility/referto_pdf_generator/referto_pittore.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

namespace referto {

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
        f.setWeight(QFont::Bold);
        break;
    }
    // Only the document's own fonts: no substitution from the system for a missing character.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    f.setPointSizeF(size);
    return f;
}

void Pittore::linea(double x1, double y1, double x2, double y2, const QColor& colore, double spessore)
{
    QPen pen(colore, u(spessore), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    m_p.setPen(pen);
    m_p.setBrush(Qt::NoBrush);
    m_p.drawLine(QPointF(u(x1), u(y1)), QPointF(u(x2), u(y2)));
}

void Pittore::rettangolo(double x, double y, double w, double h, std::optional<QColor> sfondo, double bordo)
{
    const QRectF r(u(x), u(y), u(w), u(h));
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
    return fm.horizontalAdvance(t) / u(1.0);
}

void Pittore::testo(const QString& t, double x, double y, double size, Allinea allinea,
                    std::optional<FontReferto> font, const QColor& colore, double rotazione, bool grassetto)
{
    if (t.isEmpty())
        return;
    const FontReferto f = font.value_or(grassetto ? FontReferto::Grassetto : FontReferto::Stretto);
    const QFont qf = this->font(f, size);
    const QFontMetricsF fm(qf, m_p.device());
    const double w = fm.horizontalAdvance(t);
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
    m_p.rotate(-rotazione);
    m_p.drawText(QPointF(dx, 0), t);
    m_p.restore();
}

void Pittore::banda(const QString& t, double x, double y, double w, double h)
{
    rettangolo(x, y, w, h, kBandaBlu, 0.3);
    testo(t, x + w / 2, y + h / 2 + 1.25, 10, Allinea::Centro);
}

void Pittore::segno(const Segno& s)
{
    const QColor colore = s.inchiostroDati ? kInchiostroDati : kInchiostro;
    switch (s.tipo) {
    case Segno::Tipo::Linea:
        linea(s.x, s.y, s.x2, s.y2, colore, s.spessore);
        break;
    case Segno::Tipo::Ellisse:
        ellisse(s.x, s.y, s.x2, s.y2, s.spessore);
        break;
    case Segno::Tipo::Testo:
        testo(s.testo, s.x, s.y, s.size, s.allinea, s.font, colore);
        if (s.barrato && !s.testo.isEmpty()) {
            const double w = larghezza(s.testo, s.font, s.size);
            linea(s.x, s.y + 0.5, s.x + w + 0.25, s.y - 2, colore, 0.1);
        }
        break;
    }
}

} // namespace referto
