/*
 * Records pointer drags as a flat list of typed points and paints them back as strokes, and
 * separately paints a stored signature value. The mouse handlers feed `aggiungi`, which stores the
 * point, asks for a repaint and signals the change; `paintEvent` finds the strokes again from the
 * point types alone. `FirmaView` checks its value once when it is set and falls back to a supplied
 * drawing function.
 */
#include "widgets/signature_pad.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

SignaturePad::SignaturePad(QWidget* parent)
    : QWidget(parent)
{
    // Promises Qt that each paint covers the whole widget, which the white fill in `paintEvent`
    // does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    setAccessibleName(QStringLiteral("Area firma"));
}

void SignaturePad::clear()
{
    m_punti.clear();
    m_premuto = false;
    update();
    emit puntiCambiati();
}

void SignaturePad::aggiungi(const PuntoFirma& p)
{
    m_punti.append(p);
    update();
    emit puntiCambiati();
}

bool SignaturePad::dentro(QPointF p) const
{
    // The position is rounded first: in a pad 100 wide, x = 99.6 becomes 100 and counts as
    // outside.
    return rect().contains(p.toPoint());
}

void SignaturePad::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_premuto = true;
    m_fuori = false;
    if (dentro(event->position()))
        aggiungi({event->position(), PuntoFirma::Tipo::tap});
}

void SignaturePad::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_premuto)
        return;
    if (!dentro(event->position())) {
        m_fuori = true;
        return;
    }
    aggiungi({event->position(), m_fuori ? PuntoFirma::Tipo::tap : PuntoFirma::Tipo::move});
    m_fuori = false;
}

void SignaturePad::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_premuto)
        return;
    m_premuto = false;
    if (dentro(event->position()))
        aggiungi({event->position(), PuntoFirma::Tipo::tap});
}

void SignaturePad::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Strokes as the scorer drew them: a release followed by a press begins a new one.
    QPainterPath path;
    for (qsizetype k = 0; k < m_punti.size(); ++k) {
        // In tap, move, tap, tap, move the fourth point follows another tap and so starts the
        // second stroke.
        const bool nuovo = k == 0
                           || (m_punti[k - 1].tipo == PuntoFirma::Tipo::tap && m_punti[k].tipo == PuntoFirma::Tipo::tap);
        if (nuovo) {
            path.moveTo(m_punti[k].pos);
            // A path with only a starting position draws nothing, so the dot is drawn separately.
            p.drawPoint(m_punti[k].pos);
        } else {
            path.lineTo(m_punti[k].pos);
        }
    }
    p.drawPath(path);
}

FirmaView::FirmaView(QWidget* parent)
    : QWidget(parent)
{
}

void FirmaView::setValore(const QString& valore)
{
    m_valore = valore;
    m_decodificabile = SignatureUtils::decodificabile(valore);
    update();
}

void FirmaView::setFallback(std::function<void(QPainter&, const QRect&)> fallback)
{
    m_fallback = std::move(fallback);
    update();
}

void FirmaView::setMargine(int margine)
{
    m_margine = margine;
    update();
}

void FirmaView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect box = rect().adjusted(m_margine, m_margine, -m_margine, -m_margine);
    // The fallback also serves when drawing fails, and gets the full area without the margin.
    if (m_decodificabile && SignatureUtils::disegna(p, box, m_valore))
        return;
    if (m_fallback)
        m_fallback(p, rect());
}
