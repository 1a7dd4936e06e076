/*
 * Draws the box of one set and lets the user move between the sets of the match. The dialog owns a
 * `RiassuntoSetStato`; choosing a set stores its number there, and `aggiorna` has the box computed
 * afresh and passed to `BoxSetWidget`. On each paint the widget fits the layout to its size,
 * scales the painter to design units and has a short-lived `Pittore` draw the header, the label
 * column, the set column and the two teams. The coroutine at the end opens the dialog, waits until
 * it closes and disposes of it.
 */
#include "features/referee/dialogs/riassunto_set_dialog.h"

#include "core/theme/testo_adattato.h"
#include "widgets/dialog_header.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using Dim = DimensioniBox;

const QColor kInchiostro(0x21, 0x21, 0x21);
const QColor kBordo(0x9E, 0x9E, 0x9E);
const QColor kValore(0x0D, 0x47, 0xA1);

// The columns must add up to the design width: labels 198 and set 38 put the left team at 236,
// each team takes 300 + 64 + 72 = 436, so the right one starts at 672 and ends at 1108.
constexpr double kXSet = Dim::colonnaEtichette;
constexpr double kLarghezzaSquadra = 6 * Dim::colonnaPosizione + Dim::colonnaPunti + Dim::colonnaLibero;
constexpr double kXSquadraSx = kXSet + Dim::colonnaSet;
constexpr double kXSquadraDx = kXSquadraSx + kLarghezzaSquadra;

// Sizes are in pixels of the design grid, because the painter's scale turns them into screen size.
// The floor of 1 is needed since Qt rejects a pixel size of zero or less.
QFont carattere(double dimensione, bool grassetto = false, int stretch = QFont::Unstretched)
{
    QFont f;
    f.setPixelSize(std::max(1, qRound(dimensione)));
    f.setBold(grassetto);
    if (stretch != QFont::Unstretched)
        f.setStretch(stretch);
    return f;
}

// A small grid, the summary's icon.
QIcon iconaGriglia()
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(Qt::white, 1.6));
    // Squares of 4.5 placed every 5.5 start at 2, 7.5 and 13, so the last ends at 17.5, inside the
    // 20 pixels.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            p.drawRect(QRectF(2 + i * 5.5, 2 + j * 5.5, 4.5, 4.5));
    }
    return QIcon(pm);
}

// Draws one box in design units on a painter that is already scaled. It keeps references to the
// painter, the layout and the data, so it must not outlive the paint event that creates it.
class Pittore {
public:
    Pittore(QPainter& p, const RiassuntoSetStato& stato, const SetData& d)
        : m_p(p)
        , m_dims(stato.dims())
        , m_d(d)
        , m_r(stato.dims().riga)
        , m_y0(stato.dims().rigaTitolo)
    {
    }

    void disegna()
    {
        intestazione();
        etichette();
        colonnaSet();
        // The last argument says whether the team received first, hence the opposite values for
        // the two sides.
        squadra(kXSquadraSx, m_d.coSx, m_d.formazioneSx, m_d.puntiSx, !m_d.battutaSx);
        squadra(kXSquadraDx, m_d.coDx, m_d.formazioneDx, m_d.puntiDx, m_d.battutaSx);
    }

private:
    // Rows count from 0 just below the header and may be fractions; `riga` 2 with `righe` 3 covers
    // rows 2 to 4.
    QRectF rigaCorpo(double x, double larghezza, double riga, double righe = 1) const
    {
        return QRectF(x, m_y0 + riga * m_r, larghezza, righe * m_r);
    }

    // Clears the brush, so a frame never paints over what is already in its cell. The helpers here
    // set the pen they need, because each one leaves its own behind.
    void cornice(const QRectF& r)
    {
        m_p.setPen(QPen(kBordo, 1));
        m_p.setBrush(Qt::NoBrush);
        m_p.drawRect(r);
    }

    void testo(const QRectF& r, const QString& t, const QFont& f, const QColor& colore = kInchiostro,
               int allinea = Qt::AlignCenter)
    {
        m_p.setFont(f);
        m_p.setPen(colore);
        m_p.drawText(r, allinea, t);
    }

    void croce(const QRectF& r)
    {
        m_p.setPen(QPen(Qt::black, 1.2));
        m_p.drawLine(r.topLeft(), r.bottomRight());
        m_p.drawLine(r.topRight(), r.bottomLeft());
    }

    // The stroke that marks a scored point, from bottom left to top right, kept a fifth of the
    // cell away from its edges.
    void barra(const QRectF& r)
    {
        m_p.setPen(QPen(kValore, 1));
        m_p.drawLine(QPointF(r.left() + r.width() * 0.2, r.bottom() - r.height() * 0.2),
                     QPointF(r.right() - r.width() * 0.2, r.top() + r.height() * 0.2));
    }

    // The diameter is 0.9 of the shorter side, so the ring stays a true circle in cells that are
    // wider than high.
    void cerchio(const QRectF& r, double spessore = 1)
    {
        const double lato = std::min(r.width(), r.height()) * 0.9;
        QRectF c(0, 0, lato, lato);
        c.moveCenter(r.center());
        m_p.setPen(QPen(kValore, spessore));
        m_p.setBrush(Qt::NoBrush);
        m_p.drawEllipse(c);
    }

    // ---- header row ----
    void intestazione()
    {
        const double h = m_dims.rigaTitolo;
        const QFont etichetta = carattere(m_dims.fontEtichette, true);
        const QFont valore = carattere(m_dims.fontValori, true);
        const QString letteraSx = m_d.set.squadraSxAB;
        const QString letteraDx = letteraSx == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A");
        // Running left edge, moved on by each cell, so the order of the calls below is the order
        // on the sheet. The widths 100, 150, 50, 64 and 72 fill the left team's 436, and 50, 150,
        // 100, 64 and 72 the right team's, which keeps the header in line with the columns under
        // it.
        double x = kXSquadraSx;
        auto ora = [&](const QString& titolo, const std::optional<QString>& quando) {
            const QRectF r(x, 0, 100, h);
            cornice(r);
            testo(QRectF(r.left(), r.top(), r.width(), h * 0.45), titolo, etichetta);
            testo(QRectF(r.left(), r.top() + h * 0.4, r.width(), h * 0.6), RiassuntoSetStato::fmtTime(quando), valore,
                  kValore);
            x += 100;
        };
        auto nome = [&](const QString& n) {
            const QRectF r(x, 0, 150, h);
            cornice(r);
            // Fitted inside its cell: centred text wider than the cell would lose both ends.
            const QRectF dentro = r.adjusted(4, 0, -4, 0);
            const TestoAdattato t = adattaTesto(RiassuntoSetStato::trn(n), carattere(m_dims.fontValori, true, 85),
                                                dentro.width(), std::max(8.0, m_dims.fontValori * 0.6));
            testo(dentro, t.testo, t.font);
            x += 150;
        };
        auto semplice = [&](double larghezza, const QString& t) {
            const QRectF r(x, 0, larghezza, h);
            cornice(r);
            testo(r, t, etichetta);
            x += larghezza;
        };
        ora(QStringLiteral("INIZIO"), m_d.set.dataOraInizio);
        nome(m_d.nomeSx);
        // `lettera` does not move `x`, so the 50 units of its cell are added by hand after each
        // call.
        lettera(QRectF(x, 0, 50, h), letteraSx, true, m_d.battutaSx);
        x += 50;
        semplice(Dim::colonnaPunti, QStringLiteral("PUNTI"));
        semplice(Dim::colonnaLibero, QStringLiteral("LIBERO"));
        lettera(QRectF(x, 0, 50, h), letteraDx, false, !m_d.battutaSx);
        x += 50;
        nome(m_d.nomeDx);
        ora(QStringLiteral("FINE"), m_d.set.dataOraFine);
        semplice(Dim::colonnaPunti, QStringLiteral("PUNTI"));
        semplice(Dim::colonnaLibero, QStringLiteral("LIBERO"));
    }

    // The team's letter in a circle beside the "S" box over the "R" box; the box of what the team
    // did first (serve or receive) is crossed.
    void lettera(const QRectF& cella, const QString& l, bool cerchioASinistra, bool servitoPerPrimo)
    {
        cornice(cella);
        const double h = cella.height();
        const double diametro = std::min(26.0, h * 0.7);
        const double lato = std::min(14.0, h * 0.42);
        // Circle, a gap of 4 and the small boxes are centred as one group. In a cell of 50 with a
        // circle of 26 and boxes of 14 the margin is 3: on the left team the circle starts at 3
        // and the boxes at 33, on the right team the boxes at 3 and the circle at 21, so the boxes
        // face the middle of the sheet.
        const double margine = (cella.width() - diametro - lato - 4) / 2;
        const double xCerchio = cerchioASinistra ? cella.left() + margine : cella.right() - margine - diametro;
        const double xBox = cerchioASinistra ? xCerchio + diametro + 4 : cella.left() + margine;
        const QRectF c(xCerchio, cella.center().y() - diametro / 2, diametro, diametro);
        m_p.setPen(QPen(kInchiostro, 1.2));
        m_p.setBrush(Qt::NoBrush);
        m_p.drawEllipse(c);
        testo(c, l, carattere(m_dims.fontValori, true));
        const QRectF s(xBox, cella.center().y() - lato - 1, lato, lato);
        const QRectF r(xBox, cella.center().y() + 1, lato, lato);
        const QFont piccolo = carattere(std::min(m_dims.fontEtichette, lato * 0.8));
        for (const auto& [box, t] : {std::pair{s, QStringLiteral("S")}, std::pair{r, QStringLiteral("R")}}) {
            // Set again for each box, because `testo` changes the pen to the text colour.
            m_p.setPen(QPen(kInchiostro, 1));
            m_p.drawRect(box);
            testo(box, t, piccolo);
        }
        croce(servitoPerPrimo ? s : r);
    }

    // ---- label column ----
    void etichette()
    {
        // One cell of the label column: `x` and `larghezza` in design units, `riga` and `righe` in
        // body rows. The rows must match those used by `squadra` and `turni`, or the labels would
        // stand beside the wrong data.
        struct Etichetta {
            const char* testo;
            double x;
            double larghezza;
            double riga;
            double righe;
            bool verticale;
        };
        static constexpr Etichetta kEtichette[] = {
            {"Ordine di servizio", 0, 198, 0, 1, false},
            {"Formazione", 0, 28, 1, 4, true},
            {"Giocatori titolari N°", 28, 170, 1, 1, false},
            {"Sostituzioni", 28, 28, 2, 3, true},
            {"Riserve N°", 56, 142, 2, 1, false},
            {"Punteggio\nal cambio", 56, 142, 3, 2, false},
            {"Turni di\nservizio", 0, 142, 5, 4, false},
        };
        const QFont f = carattere(m_dims.fontEtichette, true);
        for (const Etichetta& e : kEtichette) {
            const QRectF r = rigaCorpo(e.x, e.larghezza, e.riga, e.righe);
            cornice(r);
            if (!e.verticale) {
                testo(r.adjusted(2, 0, -2, 0), QString::fromUtf8(e.testo), f);
                continue;
            }
            // The text is turned a quarter to the left around the cell's centre, so the rectangle
            // passed on has width and height swapped. Without the save and restore, the cells that
            // follow would be drawn rotated as well.
            m_p.save();
            m_p.translate(r.center());
            m_p.rotate(-90);
            testo(QRectF(-r.height() / 2, -r.width() / 2, r.height(), r.width()), QString::fromUtf8(e.testo), f);
            m_p.restore();
        }
        // The numbers run 1 to 4 down the first column and 5 to 8 down the second, the same order
        // in which `turni` fills its boxes.
        for (int i = 0; i < 4; ++i) {
            const QRectF sx = rigaCorpo(142, 28, 5 + i);
            const QRectF dx = rigaCorpo(170, 28, 5 + i);
            cornice(sx);
            cornice(dx);
            testo(sx, QStringLiteral("%1°").arg(i + 1), f);
            testo(dx, QStringLiteral("%1°").arg(i + 5), f);
        }
    }

    void colonnaSet()
    {
        const QRectF r = rigaCorpo(kXSet, Dim::colonnaSet, 0, 9);
        cornice(r);
        const QFont f = carattere(m_dims.fontGrandi, true);
        // The three letters sit one row apart from half a row down, at 0.5, 1.5 and 2.5; the extra
        // 0.3 puts the set number at 3.8.
        double y = r.top() + m_r * 0.5;
        for (const QString& l : {QStringLiteral("S"), QStringLiteral("E"), QStringLiteral("T")}) {
            testo(QRectF(r.left(), y, r.width(), m_r), l, f);
            y += m_r;
        }
        y += 0.3 * m_r;
        testo(QRectF(r.left(), y, r.width(), m_r), QString::number(m_d.set.numero), f);
    }

    // ---- one team's columns ----
    void squadra(double x0, const QString& co, const QList<Formazione>& formazione, int punti, bool haRicevuto)
    {
        static const QStringList kRomani{QStringLiteral("I"),  QStringLiteral("II"), QStringLiteral("III"),
                                         QStringLiteral("IV"), QStringLiteral("V"),  QStringLiteral("VI")};
        const QFont valore = carattere(m_dims.fontValori, true);
        const QFont etichetta = carattere(m_dims.fontEtichette, true);
        for (int i = 0; i < 6; ++i) {
            const double x = x0 + i * Dim::colonnaPosizione;
            // A line-up with fewer than six entries leaves the remaining positions empty, but
            // their frames are still drawn.
            const std::optional<Formazione> riga =
                i < formazione.size() ? std::optional<Formazione>(formazione.at(i)) : std::nullopt;
            for (int k = 0; k < 5; ++k)
                cornice(rigaCorpo(x, Dim::colonnaPosizione, k));
            testo(rigaCorpo(x, Dim::colonnaPosizione, 0), kRomani.at(i), etichetta);
            if (riga && riga->numeroMaglia > 0)
                testo(rigaCorpo(x, Dim::colonnaPosizione, 1), QString::number(riga->numeroMaglia), valore, kValore);
            // A shirt number of 0 or none means no substitution. The ring around the substitute's
            // number shows that `haRientro` holds for this position.
            if (riga && riga->cambioNumeroMaglia.value_or(0) >= 1) {
                const QRectF r = rigaCorpo(x, Dim::colonnaPosizione, 2);
                testo(r, QString::number(*riga->cambioNumeroMaglia), valore, kValore);
                if (riga->haRientro())
                    cerchio(r);
            }
            if (riga) {
                testo(rigaCorpo(x, Dim::colonnaPosizione, 3),
                      RiassuntoSetStato::formatPunteggioCambio(riga->cambioPunteggio, co), valore, kValore);
                testo(rigaCorpo(x, Dim::colonnaPosizione, 4),
                      RiassuntoSetStato::formatPunteggioCambio(riga->cambioPunteggio2, co), valore, kValore);
            }
            turni(x, co, i, punti, haRicevuto && i == 0);
        }
        colonnaPunti(x0 + 6 * Dim::colonnaPosizione, co, punti);
        colonnaLibero(x0 + 6 * Dim::colonnaPosizione + Dim::colonnaPunti, co);
    }

    // Fills the eight service boxes of one position with the scores written at the end of its
    // turns. `punti` is the team's score in the set, needed to ring the final one.
    void turni(double x, const QString& co, int posizione, int punti, bool primoBarrato)
    {
        const QList<int> valori = m_d.turni.value(co + QString::number(posizione));
        const double mezza = Dim::colonnaPosizione / 2;
        const QFont valore = carattere(std::min(m_dims.fontValori, mezza * 0.6), true);
        const QFont numerino = carattere(std::max(5.0, m_dims.fontEtichette * 0.7));
        for (int k = 1; k <= 8; ++k) {
            // Boxes 1 to 4 go down the left half and 5 to 8 down the right, from body row 5: box 6
            // lands in the right half on row 6.
            const QRectF box(x + (k <= 4 ? 0 : mezza), m_y0 + (5 + (k - 1) % 4) * m_r, mezza, m_r);
            cornice(box);
            const QRectF angolo(box.right() - mezza * 0.45, box.top(), mezza * 0.45, m_r * 0.35);
            if (primoBarrato && k == 1) {
                const double lato = std::min(0.6 * m_r, box.width());
                QRectF c(0, 0, lato, lato);
                c.moveCenter(box.center());
                croce(c);
                testo(angolo, QStringLiteral("1"), numerino);
                continue;
            }
            // A crossed first box holds no score, so the values move on by one: the first goes
            // into box 2 instead of box 1. Values beyond box 8 are not drawn.
            const int indice = primoBarrato ? k - 2 : k - 1;
            const bool haValore = indice >= 0 && indice < valori.size();
            testo(angolo, QString::number(k), numerino);
            if (!haValore)
                continue;
            // Strikes out the small box number once the turn has its score; the pen is set again
            // because `testo` has just changed it.
            m_p.setPen(QPen(kInchiostro, 0.8));
            m_p.drawLine(QPointF(angolo.left(), angolo.center().y()), QPointF(angolo.right(), angolo.center().y()));
            const int v = valori.at(indice);
            const QRectF area = box.adjusted(0, m_r * 0.25, 0, 0);
            testo(area, QString::number(v), valore, kValore);
            // The ring marks the team's final score, so it waits until the set is finished. Before
            // that, the latest score could still be overtaken.
            if (m_d.set.terminato && v == punti)
                cerchio(area);
        }
    }

    void colonnaPunti(double x, const QString& co, int punti)
    {
        const double lc = Dim::colonnaPunti / 4;
        // Twelve cells share the height of six body rows, so each is half a row high.
        const double hc = 6 * m_r / 12;
        cornice(rigaCorpo(x, Dim::colonnaPunti, 0, 6));
        const QSet<int> penalita = m_d.penalita.value(co);
        for (int c = 0; c < 4; ++c) {
            for (int l = 0; l < 12; ++l) {
                // Points run down the columns, twelve in each: the fifth cell of the third column
                // is 4 + 24 + 1 = 29. The grid ends at 48, and higher points have no cell.
                const int p = l + 12 * c + 1;
                const QRectF cella(x + c * lc, m_y0 + l * hc, lc, hc);
                m_p.setPen(QPen(kBordo, 0.5));
                m_p.drawRect(cella);
                if (p > punti)
                    continue;
                // In a finished set the last point is printed in bold. The ring further down is
                // separate and marks points that came from a penalty.
                const bool ultimo = m_d.set.terminato && p == punti;
                testo(cella, QString::number(p), carattere(std::min(m_dims.fontEtichette, hc * 0.8), ultimo), kValore);
                barra(cella);
                if (penalita.contains(p))
                    cerchio(cella, 0.8);
            }
        }
        const QRectF t = rigaCorpo(x, Dim::colonnaPunti, 6);
        cornice(t);
        testo(t, QStringLiteral("\"T\""), carattere(m_dims.fontEtichette, true));
        const QStringList tempi = m_d.tempi.value(co);
        // Two rows are kept for time-outs, filled in the order they were called.
        for (int i = 0; i < 2; ++i) {
            const QRectF r = rigaCorpo(x, Dim::colonnaPunti, 7 + i);
            cornice(r);
            if (i < tempi.size())
                testo(r, tempi.at(i), carattere(m_dims.fontEtichette, true), kValore);
        }
    }

    void colonnaLibero(double x, const QString& co)
    {
        const QFont f = carattere(m_dims.fontEtichette, true);
        const QFontMetricsF fm(f);
        // The nine rows are the entries numbered from 1 for this side; a number without an entry
        // leaves an empty framed cell.
        for (int n = 1; n <= 9; ++n) {
            const QRectF r = rigaCorpo(x, Dim::colonnaLibero, n - 1);
            cornice(r);
            const QStringList voce = m_d.liberi.value(co + QString::number(n));
            if (voce.isEmpty())
                continue;
            QString t = voce.first();
            const bool barrata = t.startsWith(QLatin1Char('~'));
            // The "~" only says that the entry is closed. It is removed before the text is
            // measured and becomes the diagonal stroke below.
            if (barrata)
                t.remove(0, 1);
            const QStringList righe = righeLibero(t, fm, r.width() - 4);
            testo(r, righe.join(QLatin1Char('\n')), f, kValore);
            if (barrata) {
                m_p.setPen(QPen(kValore, 1));
                m_p.drawLine(QPointF(r.left() + 4, r.bottom() - 4), QPointF(r.right() - 4, r.top() + 4));
            }
        }
    }

    // At most two lines, broken before a "-", the second cut with an ellipsis when too long.
    static QStringList righeLibero(const QString& t, const QFontMetricsF& fm, double larghezza)
    {
        // Each piece after the first gets its dash back, so a line can start with it. "7-12-15"
        // splits into "7", "-12" and "-15"; if only "7-12" fits, the second line is "-15".
        QStringList pezzi = t.split(QLatin1Char('-'));
        for (int i = 1; i < pezzi.size(); ++i)
            pezzi[i].prepend(QLatin1Char('-'));
        QStringList righe{QString()};
        for (const QString& pezzo : pezzi) {
            // A line takes at least one piece even when that piece alone is too wide, which
            // prevents empty lines; the excess is cut with the ellipsis later.
            if (!righe.last().isEmpty() && fm.horizontalAdvance(righe.last() + pezzo) > larghezza)
                righe.append(QString());
            righe.last() += pezzo;
        }
        // Pieces beyond the second line are joined to it, so the ellipsis shows that something is
        // left out.
        if (righe.size() > 2) {
            righe = QStringList{righe.at(0), righe.mid(1).join(QString())};
        }
        for (QString& r : righe)
            r = fm.elidedText(r, Qt::ElideRight, larghezza);
        return righe;
    }

    QPainter& m_p;
    const DimensioniBox& m_dims;
    const SetData& m_d;
    double m_r;
    double m_y0;
};

} // namespace

// Works on the dialog's state by reference and updates its layout measures, so the state must
// exist for as long as the widget can be resized or painted.
BoxSetWidget::BoxSetWidget(RiassuntoSetStato& stato, QWidget* parent)
    : QWidget(parent)
    , m_stato(stato)
{
    setObjectName(QStringLiteral("boxSet"));
    setAccessibleName(QStringLiteral("Riepilogo del set"));
    setMinimumSize(320, 160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// An empty value makes the paint event return before drawing; `update` only schedules the repaint.
void BoxSetWidget::setDati(std::optional<SetData> dati)
{
    m_dati = std::move(dati);
    update();
}

void BoxSetWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_stato.calcDims(width(), height());
}

void BoxSetWidget::paintEvent(QPaintEvent*)
{
    if (!m_dati || width() <= 0)
        return;
    // The measures are taken again here so that they always match the size being painted.
    m_stato.calcDims(width(), height());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::white);
    // One factor serves both directions. The design height was derived from the same width, so
    // scaling it back gives the widget's height: at 554 x 300 the factor is 0.5 and 600 units
    // become 300 pixels. The background is filled before scaling because `rect` is in widget
    // pixels.
    const double scala = width() / DimensioniBox::larghezza;
    p.scale(scala, scala);
    Pittore(p, m_stato, *m_dati).disegna();
}

// The state is built first, since the buttons are made from its sets and the box widget refers to
// it. `numeroSet` may name a set that does not exist: the state then picks a nearby one.
RiassuntoSetDialog::RiassuntoSetDialog(QWidget* context, QList<Scout> eventi, const QList<AtletaConPersona>& atletiCasa,
                                       const QList<AtletaConPersona>& atletiOspite,
                                       QMap<QString, QList<Formazione>> formazioni, Gara gara, int numeroSet,
                                       QList<SetGara> sets)
    : SetDialogFrame(context, true, Forma::riempie)
    , m_stato(std::move(gara), std::move(sets), std::move(eventi), std::move(formazioni), atletiCasa, atletiOspite,
              numeroSet)
{
    const bool compatto = isCompact();
    setObjectName(QStringLiteral("riassuntoSetDialog"));
    setAccessibleName(QStringLiteral("Riepilogo set"));
    DialogHeaderOptions o;
    o.title = QStringLiteral("RIEPILOGO SET");
    o.compact = compatto;
    o.icon = iconaGriglia();
    o.onClose = [this] { reject(); };
    panelLayout()->addWidget(draggableHeader(new DialogHeader(o, panel())));

    auto* riga = new QHBoxLayout();
    riga->addStretch(1);
    for (const SetGara& s : m_stato.sets()) {
        const QString testo = s.goldenSet.value_or(false) ? QStringLiteral("Golden Set")
                                                          : QStringLiteral("%1° SET").arg(s.numero);
        QPushButton* b = SetDialogs::bottone(testo, QStringLiteral("#1565C0"), panel(), compatto);
        // `aggiorna` reads this number back to find the button of the set on show.
        b->setProperty("numeroSet", int(s.numero));
        // The number is captured by value, because `s` refers to a loop item and the click comes
        // later.
        connect(b, &QPushButton::clicked, this, [this, n = int(s.numero)] { mostraSet(n); });
        m_bottoniSet.append(b);
        riga->addWidget(b);
    }
    QPushButton* chiudi = SetDialogs::bottone(QStringLiteral("Chiudi"), QStringLiteral("#546E7A"), panel(), compatto);
    chiudi->setObjectName(QStringLiteral("chiudi"));
    connect(chiudi, &QPushButton::clicked, this, &QDialog::reject);
    chiudi->setDefault(true);
    riga->addWidget(chiudi);
    riga->addStretch(1);
    panelLayout()->addLayout(riga);

    auto* corpo = new QVBoxLayout();
    const int m = compatto ? 6 : 12;
    corpo->setContentsMargins(m, 0, m, 0);
    m_box = new BoxSetWidget(m_stato, panel());
    m_nessunSet = new QLabel(QStringLiteral("Nessun set da mostrare"), panel());
    m_nessunSet->setObjectName(QStringLiteral("nessunSet"));
    m_nessunSet->setAlignment(Qt::AlignCenter);
    // The box and the message share the same area with equal stretch; `aggiorna` shows one and
    // hides the other.
    corpo->addWidget(m_box, 1);
    corpo->addWidget(m_nessunSet, 1);
    panelLayout()->addLayout(corpo, 1);

    if (compatto)
        setPanelFrazione(0.96, 0.85);
    else
        setPanelFrazione(0.92, 0.78);
    // Comes last because it touches the buttons, the box and the message, which must all exist by
    // then.
    aggiorna();
}

// Stores the number as given, without looking for a nearby set; an unknown one leads to the
// message instead of the box.
void RiassuntoSetDialog::mostraSet(int numero)
{
    m_stato.setSelSet(numero);
    aggiorna();
}

// Brings the whole window in line with the selected set. Its button is disabled, which marks it as
// the one on show, and the others are enabled. `calc` runs only when the set exists, as it
// requires, and its result is not kept for a later return to the same set.
void RiassuntoSetDialog::aggiorna()
{
    const bool esiste = m_stato.setDi(m_stato.selSet()) != nullptr;
    for (QPushButton* b : m_bottoniSet)
        b->setEnabled(b->property("numeroSet").toInt() != m_stato.selSet());
    m_box->setDati(esiste ? std::optional<SetData>(m_stato.calc(m_stato.selSet())) : std::nullopt);
    m_box->setVisible(esiste);
    m_nessunSet->setVisible(!esiste);
}

// Finishes when the dialog has closed and gives no result. Without a `contesto` it ends at once
// and opens nothing.
QCoro::Task<void> showRiassuntoSetDialog(QWidget* contesto, QList<Scout> eventi, QList<AtletaConPersona> atletiCasa,
                                         QList<AtletaConPersona> atletiOspite,
                                         QMap<QString, QList<Formazione>> formazioni, Gara gara, int numeroSet,
                                         QList<SetGara> sets)
{
    if (!contesto)
        co_return;
    // A guarded pointer, since the dialog may be destroyed by others during the wait; it then
    // reads as null and the final step is skipped.
    QPointer<RiassuntoSetDialog> d =
        new RiassuntoSetDialog(contesto, std::move(eventi), atletiCasa, atletiOspite, std::move(formazioni),
                               std::move(gara), numeroSet, std::move(sets));
    // Turned off so that closing does not delete the dialog while the coroutine still waits on it;
    // `deleteLater` below takes over that task.
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    d->open();
    co_await SetDialogs::attendiChiusura(QPointer<QDialog>(d.data()));
    if (d)
        d->deleteLater();
}
