/*
 * Builds the sanctions summary dialog and paints its two custom widgets by hand. The dialog turns
 * events, match and sets into display data once, while it is being constructed, and hands each
 * widget the part it draws, so nothing refreshes while it is open. Each widget works out its size
 * hint from the same fonts and measures its paint code uses, so a change to one must be made in
 * the other. A coroutine at the end opens the dialog, waits for it to close and then disposes of
 * it.
 */
#include "features/referee/dialogs/riepilogo_sanzioni_dialog.h"

#include "features/referee/dialogs/cartellini.h"
#include "widgets/dialog_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtMath>

#include <numeric>

using namespace RiepilogoSanzioni;

namespace
{

const QColor kGrigioChiaro(0xBD, 0xBD, 0xBD);
const QColor kLinee(0xE0, 0xE0, 0xE0);

// The seven header cells: the big letter and the small word under it.
const QList<QPair<QString, QString>>& celleIntestazione()
{
    // The order here fixes the columns: it must match celleRiga entry by entry, and the first four
    // must stay the sanction columns, because the oval is drawn only for indexes below 4. An empty
    // second string means the cell has one centred word.
    static const QList<QPair<QString, QString>> celle {
        { QStringLiteral("A"), QStringLiteral("(Avv.)") },
        { QStringLiteral("P"), QStringLiteral("(Pen.)") },
        { QStringLiteral("E"), QStringLiteral("(Esp.)") },
        { QStringLiteral("S"), QStringLiteral("(Squal.)") },
        { QStringLiteral("A/B"), QString() },
        { QStringLiteral("SET"), QString() },
        { QStringLiteral("PUNTEGGIO"), QString() },
    };
    return celle;
}

// Flattens a row into cells in header order. It must not return more cells than the header has,
// since larghezze and the paint code index the header-sized width list with these positions.
QStringList celleRiga(const SanzioneRiga& r)
{
    return { r.colonnaA, r.colonnaP, r.colonnaE, r.colonnaS, r.squadraAB, r.set, r.punteggio };
}

} // namespace

// ---- improper-request mark --------------------------------------------------------------------

MarcaRichiestaImpropria::MarcaRichiestaImpropria(QString lettera, bool fatta, bool compatto, QWidget* parent)
    : QWidget(parent)
    , m_lettera(std::move(lettera))
    , m_fatta(fatta)
    , m_compatto(compatto)
{
    // Reads the member, because the parameter has already been moved from. The letter in the name
    // keeps the two marks distinct, as in "richiestaImpropriaA".
    setObjectName(QStringLiteral("richiestaImpropria") + m_lettera);
    setAccessibleName(QStringLiteral("Squadra %1: %2")
                          .arg(m_lettera,
                              fatta ? QStringLiteral("richiesta impropria")
                                    : QStringLiteral("nessuna richiesta impropria")));
    // The font is stored on the widget itself because sizeHint and paintEvent both measure the
    // text through font().
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(compatto ? 12 : 15);
    setFont(f);
}

QSize MarcaRichiestaImpropria::sizeHint() const
{
    // The same diameters are repeated in paintEvent. The 4 spare pixels cover the 1 pixel gap
    // after the text and the half of the outline that falls outside the circle.
    const int cerchio = m_compatto ? 24 : 32;
    return { QFontMetrics(font()).horizontalAdvance(QStringLiteral("SQUADRA ")) + cerchio + 4, cerchio + 4 };
}

void MarcaRichiestaImpropria::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colore = m_fatta ? Qt::black : kGrigioChiaro;
    const int cerchio = m_compatto ? 24 : 32;
    const QString testo = QStringLiteral("SQUADRA ");
    const int wTesto = QFontMetrics(font()).horizontalAdvance(testo);
    p.setPen(colore);
    p.drawText(QRect(0, 0, wTesto, height()), Qt::AlignVCenter | Qt::AlignLeft, testo);
    // Centred vertically in whatever height the layout gives: at the hinted 36 pixels a circle of
    // 32 starts at 2.
    const QRectF c(wTesto + 1, (height() - cerchio) / 2.0, cerchio, cerchio);
    p.setPen(QPen(colore, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c);
    p.drawText(c, Qt::AlignCenter, m_lettera);
    if (m_fatta) {
        // The cross is 1.4 times the letter size, so 15 becomes 21 and 12 becomes 17 after
        // rounding. It is partly transparent so that the letter under it can still be read.
        QFont fx = font();
        fx.setPixelSize(qRound(font().pixelSize() * 1.4));
        p.setFont(fx);
        QColor x = Qt::black;
        x.setAlphaF(0.6);
        p.setPen(x);
        p.drawText(c, Qt::AlignCenter, QStringLiteral("X"));
    }
}

// ---- the table --------------------------------------------------------------------------------------

TabellaSanzioni::TabellaSanzioni(QList<SanzioneRiga> righe, bool compatto, QWidget* parent)
    : QWidget(parent)
    , m_righe(std::move(righe))
    , m_compatto(compatto)
{
    setObjectName(QStringLiteral("tabellaSanzioni"));
    setAccessibleName(QStringLiteral("Sanzioni"));
    // The columns are never stretched when painted, so the widget is held at its hint; extra space
    // would only leave a blank margin beside the grid.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont TabellaSanzioni::fontIntestazione() const
{
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(m_compatto ? 10 : 13);
    return f;
}

QFont TabellaSanzioni::fontDati() const
{
    QFont f = font();
    f.setPixelSize(m_compatto ? 11 : 14);
    return f;
}

int TabellaSanzioni::altezzaIntestazione() const
{
    // Always two text lines high, even for one-word cells, because the paint code splits the
    // header in half for the letter and the small word.
    return 2 * QFontMetrics(fontIntestazione()).height() + (m_compatto ? 6 : 10);
}

int TabellaSanzioni::altezzaRiga() const
{
    // Room for the oval: at least 1.8 times the font size.
    const QFont f = fontDati();
    // With a 14 pixel font, 14 * 1.8 = 25.2 rounds up to 26, and the padding makes the row 32,
    // unless the font's own height is greater.
    return std::max(QFontMetrics(f).height(), qCeil(f.pixelSize() * 1.8)) + (m_compatto ? 4 : 6);
}

QList<int> TabellaSanzioni::larghezze() const
{
    // Each column starts at its header width and is then widened by the rows. The small word is
    // measured in the larger bold header font although it is painted smaller and lighter, which
    // leaves it some slack.
    const QFontMetrics fi(fontIntestazione());
    const QFontMetrics fd(fontDati());
    const int pad = m_compatto ? 12 : 20;
    const int ovale = qCeil(fontDati().pixelSize() * 1.8);
    QList<int> w;
    for (const auto& [lettera, parola] : celleIntestazione())
        w << std::max(fi.horizontalAdvance(lettera), fi.horizontalAdvance(parola)) + pad;
    for (const SanzioneRiga& r : m_righe) {
        const QStringList celle = celleRiga(r);
        for (int i = 0; i < celle.size(); ++i) {
            int cw = fd.horizontalAdvance(celle.at(i)) + pad;
            // A circled cell needs room for the oval plus the padding. At normal size, text 30
            // wide gives max(26, 42) + 20 = 62, while text 8 wide gives 26 + 20 = 46 because the
            // minimum oval wins.
            if (r.cerchiato && i < 4 && !celle.at(i).isEmpty())
                cw = std::max(cw, std::max(ovale, fd.horizontalAdvance(celle.at(i)) + 12) + pad);
            w[i] = std::max(w[i], cw);
        }
    }
    return w;
}

QSize TabellaSanzioni::sizeHint() const
{
    int w = 0;
    for (int x : larghezze())
        w += x;
    // The extra pixel each way holds the closing grid lines, which are drawn exactly at the total
    // width and height and would otherwise be clipped.
    return { w + 1, altezzaIntestazione() + altezzaRiga() * static_cast<int>(m_righe.size()) + 1 };
}

void TabellaSanzioni::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QList<int> w = larghezze();
    const int hi = altezzaIntestazione();
    const int hr = altezzaRiga();
    const int totale = std::accumulate(w.begin(), w.end(), 0);
    // Painted first, so that the header text and the grid lines stay visible on top of it.
    p.fillRect(QRect(0, 0, totale, hi), QColor(0xEE, 0xEE, 0xEE));

    const QFont fi = fontIntestazione();
    QFont fiPiccolo = fi;
    fiPiccolo.setBold(false);
    // Two pixels below the header font but never under 8: 13 gives 11, and the compact 10 gives 8.
    fiPiccolo.setPixelSize(std::max(8, fi.pixelSize() - 2));
    int x = 0;
    p.setPen(QColor(0x21, 0x21, 0x21));
    for (int i = 0; i < w.size(); ++i) {
        const auto& [lettera, parola] = celleIntestazione().at(i);
        const QRect cella(x, 0, w.at(i), hi);
        if (parola.isEmpty()) {
            p.setFont(fi);
            p.drawText(cella, Qt::AlignCenter, lettera);
        } else {
            // The letter sits at the bottom of the upper half and the word at the top of the lower
            // half, so the two meet at the middle of the header.
            p.setFont(fi);
            p.drawText(cella.adjusted(0, 0, 0, -hi / 2), Qt::AlignHCenter | Qt::AlignBottom, lettera);
            p.setFont(fiPiccolo);
            p.drawText(cella.adjusted(0, hi / 2, 0, 0), Qt::AlignHCenter | Qt::AlignTop, parola);
        }
        x += w.at(i);
    }

    const QFont fd = fontDati();
    p.setFont(fd);
    const QFontMetrics fm(fd);
    for (int r = 0; r < m_righe.size(); ++r) {
        const SanzioneRiga& riga = m_righe.at(r);
        const QStringList celle = celleRiga(riga);
        const int y = hi + r * hr;
        x = 0;
        for (int i = 0; i < celle.size(); ++i) {
            const QRect cella(x, y, w.at(i), hr);
            // Set again for every cell, because drawing an oval leaves the painter with a thicker
            // black pen.
            p.setPen(QColor(0x21, 0x21, 0x21));
            p.drawText(cella, Qt::AlignCenter, celle.at(i));
            if (riga.cerchiato && i < 4 && !celle.at(i).isEmpty()) {
                // Uses the same 1.8 factor and 12 pixel allowance as larghezze, so the oval always
                // fits its column with the padding left over. Change them together.
                const qreal minimo = fd.pixelSize() * 1.8;
                const qreal ow = std::max(minimo, fm.horizontalAdvance(celle.at(i)) + 12.0);
                QRectF ovale(0, 0, ow, minimo);
                ovale.moveCenter(QRectF(cella).center());
                p.setPen(QPen(Qt::black, 1.2));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(ovale);
            }
            x += w.at(i);
        }
    }

    // The grid.
    p.setRenderHint(QPainter::Antialiasing, false);
    // Drawn last and without antialiasing, so the lines stay crisp and are not covered by the
    // header fill.
    p.setPen(kLinee);
    const int altezza = hi + hr * static_cast<int>(m_righe.size());
    x = 0;
    p.drawLine(0, 0, 0, altezza);
    for (int cw : w) {
        x += cw;
        p.drawLine(x, 0, x, altezza);
    }
    p.drawLine(0, 0, totale, 0);
    // One line more than there are rows: the first closes the header and the last closes the
    // table.
    for (int r = 0; r <= m_righe.size(); ++r)
        p.drawLine(0, hi + r * hr, totale, hi + r * hr);
}

// ---- the dialog -------------------------------------------------------------------------------------

RiepilogoSanzioniDialog::RiepilogoSanzioniDialog(
    QWidget* contesto, QList<Scout> eventi, Gara gara, QList<SetGara> sets)
    : SetDialogFrame(contesto, true)
    , m_eventi(std::move(eventi))
    , m_gara(std::move(gara))
    , m_sets(std::move(sets))
    , m_dati(costruisci(m_eventi, m_gara, m_sets))
{
    // By now m_dati has been computed from the members, as the parameters were already moved from.
    // This depends on the header declaring m_eventi, m_gara and m_sets before m_dati, since
    // members are initialised in declaration order.
    const bool c = isCompact();
    setObjectName(QStringLiteral("riepilogoSanzioniDialog"));
    setAccessibleName(QStringLiteral("Riepilogo sanzioni"));
    DialogHeaderOptions o;
    o.title = QStringLiteral("RIEPILOGO SANZIONI");
    o.compact = c;
    o.icon = IconeDialoghi::martelletto();
    o.onClose = [this] { reject(); };
    panelLayout()->addWidget(draggableHeader(new DialogHeader(o, panel())));

    // Only the content scrolls; the header and the button row are added to the panel outside this
    // area and so stay in view.
    auto* area = new QScrollArea(panel());
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* contenuto = new QWidget(area);
    contenuto->setObjectName(QStringLiteral("contenutoRiepilogo"));
    // The selector names this one widget, so the white background does not spread to its children.
    // It must match the object name set above.
    contenuto->setStyleSheet(QStringLiteral("QWidget#contenutoRiepilogo { background: white; }"));
    auto* v = new QVBoxLayout(contenuto);
    const int m = c ? 10 : 20;
    v->setContentsMargins(m, 0, m, 0);
    v->setSpacing(c ? 8 : 14);

    auto* box = new QFrame(contenuto);
    box->setObjectName(QStringLiteral("boxRichiesteImproprie"));
    box->setStyleSheet(
        QStringLiteral("QFrame#boxRichiesteImproprie { background: #F5F5F5; border-radius: 8px; }"));
    auto* vb = new QVBoxLayout(box);
    vb->setContentsMargins(c ? 8 : 12, c ? 6 : 10, c ? 8 : 12, c ? 6 : 10);
    vb->setSpacing(c ? 4 : 8);
    auto* titoloBox = new QLabel(QStringLiteral("RICHIESTE IMPROPRIE"), box);
    QFont ft = titoloBox->font();
    ft.setBold(true);
    ft.setPixelSize(c ? 11 : 13);
    titoloBox->setFont(ft);
    titoloBox->setAlignment(Qt::AlignCenter);
    titoloBox->setStyleSheet(QStringLiteral("color: #616161;"));
    vb->addWidget(titoloBox);
    auto* marche = new QHBoxLayout();
    marche->setSpacing(c ? 24 : 48);
    // Equal stretches on both sides keep the pair of marks centred.
    marche->addStretch(1);
    m_marcaA = new MarcaRichiestaImpropria(QStringLiteral("A"), m_dati.richiestaImpropriaA, c, box);
    m_marcaB = new MarcaRichiestaImpropria(QStringLiteral("B"), m_dati.richiestaImpropriaB, c, box);
    marche->addWidget(m_marcaA);
    marche->addWidget(m_marcaB);
    marche->addStretch(1);
    vb->addLayout(marche);
    v->addWidget(box);

    if (m_dati.righe.isEmpty()) {
        auto* nessuna = new QLabel(QStringLiteral("Nessuna sanzione registrata"), contenuto);
        nessuna->setObjectName(QStringLiteral("nessunaSanzione"));
        QFont fn = nessuna->font();
        fn.setItalic(true);
        fn.setPixelSize(c ? 12 : 14);
        nessuna->setFont(fn);
        nessuna->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
        nessuna->setAlignment(Qt::AlignCenter);
        v->addWidget(nessuna);
    } else {
        m_tabella = new TabellaSanzioni(m_dati.righe, c, contenuto);
        v->addWidget(m_tabella, 0, Qt::AlignHCenter);
    }
    // Takes up the spare height, so the box and the table stay at the top when there are few rows.
    v->addStretch(1);
    // The scroll area takes ownership here. Qt requires the content's layout to be installed
    // before this call, or the content would not be shown.
    area->setWidget(contenuto);
    panelLayout()->addWidget(area, 1);

    auto* piede = new QHBoxLayout();
    piede->setContentsMargins(m, 0, m, 0);
    piede->addStretch(1);
    m_chiudi = SetDialogs::bottone(QStringLiteral("Chiudi"), QStringLiteral("#1565C0"), panel(), c);
    connect(m_chiudi, &QPushButton::clicked, this, &QDialog::reject);
    piede->addWidget(m_chiudi);
    panelLayout()->addLayout(piede);

    // Wide enough for the table, never wider than the window allows.
    const int larghezzaTabella = m_tabella ? m_tabella->sizeHint().width() : 0;
    // Adds both side margins and 24 more pixels to the table. At normal size a table 500 wide asks
    // for 500 + 40 + 24 = 564, while one of 396 or less, or no table, gets the minimum of 460.
    setPanelWidth(std::max(c ? 320 : 460, larghezzaTabella + 2 * m + 24));
}

MarcaRichiestaImpropria* RiepilogoSanzioniDialog::marca(const QString& lettera) const
{
    // Anything other than exactly "A" returns the mark of team B, including an empty or lowercase
    // letter.
    return lettera == QLatin1String("A") ? m_marcaA : m_marcaB;
}

QCoro::Task<void> showRiepilogoSanzioniDialog(
    QWidget* contesto, QList<Scout> eventi, Gara gara, QList<SetGara> sets)
{
    // Without a context widget the task completes at once and no dialog appears.
    if (!contesto)
        co_return;
    // A guarded pointer, because the dialog may be destroyed while the coroutine is suspended
    // below; it then reads as null.
    QPointer<RiepilogoSanzioniDialog> d
        = new RiepilogoSanzioniDialog(contesto, std::move(eventi), std::move(gara), std::move(sets));
    // Returns immediately instead of running a nested event loop; the wait happens in the next
    // statement.
    d->open();
    co_await SetDialogs::attendiChiusura(QPointer<QDialog>(d.data()));
    // Deletion is left to the event loop, so that any handler of the dialog still on the stack can
    // finish first.
    if (d)
        d->deleteLater();
}
