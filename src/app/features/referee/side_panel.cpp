/*
 * Draws a team's column of side buttons and turns a click into the button's index. SidePanel
 * creates the buttons once and afterwards only hands them new values; each TastoLaterale keeps its
 * values and paints itself, shrinking the label until it fits. areaEtichetta and paintEvent work
 * out the same space separately, so margins, icon size and line limits must change in both, or
 * dimensioneEtichetta would report a size that is not the painted one.
 */
#include "features/referee/side_panel.h"

#include "features/referee/icone_laterali.h"
#include "features/referee/referee_widgets.h"

#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

const QColor kAbilitato(0x37, 0x47, 0x4F);
const QColor kDisabilitato(0x26, 0x2B, 0x2E);
const QColor kTestoDisabilitato(0x78, 0x78, 0x78);

// The lines of `testo` wrapped at word boundaries to `larghezza`; empty when it needs more than
// `righe` lines or a word is wider than the line.
QStringList avvolgi(const QString& testo, const QFontMetricsF& fm, qreal larghezza, int righe)
{
    QStringList out;
    QString corrente;
    for (const QString& parola : testo.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Words are never broken: one that is too wide fails the whole layout, which makes
        // impagina try a smaller size.
        if (fm.horizontalAdvance(parola) > larghezza)
            return {};
        const QString prova = corrente.isEmpty() ? parola : corrente + QLatin1Char(' ') + parola;
        if (fm.horizontalAdvance(prova) <= larghezza) {
            corrente = prova;
            continue;
        }
        out << corrente;
        corrente = parola;
    }
    if (!corrente.isEmpty())
        out << corrente;
    if (out.size() > righe)
        return {};
    return out;
}

// The line breaks hold only for the font they were measured with, so the two travel together.
struct Impaginato {
    QFont font;
    QStringList righe;
};

Impaginato impagina(QFont base, const QString& testo, const QSizeF& area, qreal massimo, int maxRighe)
{
    // Goes from the largest size down and stops at the first that fits both in lines and in
    // height. Pixel sizes are whole, hence the rounding: 12.5 is tried as 13.
    for (qreal dim = massimo; dim >= 6; dim -= 0.5) {
        base.setPixelSize(qRound(dim));
        const QFontMetricsF fm(base);
        const QStringList r = avvolgi(testo, fm, area.width(), maxRighe);
        if (!r.isEmpty() && fm.lineSpacing() * r.size() <= area.height())
            return {base, r};
    }
    // Reached when no size fits or the text is empty: the text stays on one unwrapped line.
    base.setPixelSize(6);
    return {base, {testo}};
}

} // namespace

TastoLaterale::TastoLaterale(QWidget* parent)
    : QPushButton(parent)
{
    // Size hints are ignored so that a long label cannot widen the column or upset the equal
    // heights.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    QSizePolicy sp = sizePolicy();
    // A hidden button keeps its place, so the others do not move or grow.
    sp.setRetainSizeWhenHidden(true);
    setSizePolicy(sp);
    setFocusPolicy(Qt::TabFocus);
}

void TastoLaterale::imposta(const BottoneLaterale& b, bool compatto)
{
    // Must be computed before the members are overwritten. The explicit update() covers changes
    // the base button knows nothing of, such as the icon or the compact mode.
    const bool cambia = !(b == m_dati) || compatto != m_compatto;
    m_dati = b;
    m_compatto = compatto;
    setText(b.etichetta);
    setAccessibleName(b.etichetta);
    setEnabled(b.abilitato);
    setVisible(b.visibile);
    if (cambia)
        update();
}

QRectF TastoLaterale::areaEtichetta() const
{
    const bool conIcona = !m_compatto && m_dati.icona != IconaLaterale::Nessuna;
    const qreal icona = conIcona ? 20 + 4 : 0;
    QRectF area = QRectF(rect()).adjusted(4, 3, -4, -3);
    // The icon and the label together stay centred; the label takes what the icon leaves.
    area.setTop(area.top() + icona);
    return area;
}

qreal TastoLaterale::dimensioneEtichetta() const
{
    QFont f = font();
    f.setBold(true);
    return impagina(f, text(), areaEtichetta().size(), m_compatto ? 10 : 13, m_compatto ? 4 : 2).font.pixelSize();
}

void TastoLaterale::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor fondo = isEnabled() ? kAbilitato : kDisabilitato;
    if (isEnabled() && isDown())
        fondo = fondo.darker(125);
    dipingiFondoTasto(p, *this, fondo);
    const QColor colore = isEnabled() ? QColor(Qt::white) : kTestoDisabilitato;
    QFont f = font();
    f.setBold(true);
    const QRectF area = QRectF(rect()).adjusted(4, 3, -4, -3);
    const bool conIcona = !m_compatto && m_dati.icona != IconaLaterale::Nessuna;
    const qreal lato = conIcona ? 20 : 0;
    const qreal spazio = conIcona ? 4 : 0;
    // On a very low button the icon may leave less than nothing, so the height stops at 0.
    QSizeF areaTesto(area.width(), std::max<qreal>(0, area.height() - lato - spazio));
    const Impaginato imp = impagina(f, text(), areaTesto, m_compatto ? 10 : 13, m_compatto ? 4 : 2);
    const QFontMetricsF fm(imp.font);
    const qreal altezzaTesto = fm.lineSpacing() * imp.righe.size();
    const qreal totale = lato + spazio + altezzaTesto;
    // Centres icon and label as one block. On a button 80 high the area is 74 from y 3; with the
    // icon and one line of 16 the total is 40, so drawing starts at 3 + 17 = 20.
    qreal y = area.top() + std::max<qreal>(0, (area.height() - totale) / 2);
    if (conIcona) {
        IconeLaterali::disegna(p, m_dati.icona, QRectF(area.center().x() - lato / 2, y, lato, lato), colore);
        y += lato + spazio;
    }
    p.setFont(imp.font);
    p.setPen(colore);
    for (const QString& riga : imp.righe) {
        p.drawText(QRectF(area.left(), y, area.width(), fm.lineSpacing()), Qt::AlignCenter, riga);
        y += fm.lineSpacing();
    }
}

SidePanel::SidePanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sidePanel"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    for (int i = 0; i < 7; ++i) {
        auto* t = new TastoLaterale(this);
        t->setObjectName(QStringLiteral("tastoLaterale%1").arg(i));
        v->addWidget(t, 1);
        m_tasti.append(t);
        // The index is captured by value, since the loop variable is gone when the click comes.
        connect(t, &QPushButton::clicked, this, [this, i] { Q_EMIT premuto(i); });
    }
}

void SidePanel::imposta(const DatiPannello& d, bool compatto)
{
    m_dati = d;
    layout()->setSpacing(compatto ? 2 : 4);
    // If fewer values than buttons arrive, the remaining buttons keep what they had.
    for (int i = 0; i < m_tasti.size() && i < d.bottoni.size(); ++i)
        m_tasti[i]->imposta(d.bottoni[i], compatto);
}
