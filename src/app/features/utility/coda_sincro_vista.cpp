/*
 * Shows a match's synchronisation queue as a table under a bar of counts, and builds its index in
 * slices while the event loop runs. IndiceCoda carries the running deletion count from one slice
 * to the next, so a page in the middle of the queue can be decoded without those before it. The
 * model grows that index on zero timers and decodes pages on demand; the delegate takes texts from
 * the decoded row and the state from the index entry. The header and the rows share colonneCoda.
 * After carica the caller must call aggiorna, since the panel listens only to indiceCresciuto, not
 * to the model's reset.
 */
#include "features/utility/coda_sincro_vista.h"

#include "features/utility/colori_utility.h"
#include "core/theme/icone.h"
#include "widgets/bottone_contenitore.h"

#include <QHash>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using namespace ColoriUtility;
const QColor kGrigio(0x75, 0x75, 0x75);
const QColor kIntestazione(0x37, 0x47, 0x4F);
const QColor kLinea(0xE0, 0xE0, 0xE0);

// The margin is left at both ends of a row and the space between neighbouring columns; colonneCoda
// uses both for header and rows alike.
constexpr int kMargine = 6;
constexpr int kSpazio = 6;

QFont piccolo(QFont f)
{
    // A font sized in pixels reports a point size of -1, so it falls back to 8 points; a 10-point
    // font becomes 8.5.
    f.setPointSizeF(f.pointSizeF() > 0 ? f.pointSizeF() * 0.85 : 8);
    return f;
}

// A text on at most two lines within `r`, the second one cut with an ellipsis.
void dueRighe(QPainter* p, const QRect& r, const QString& testo)
{
    const QFontMetrics fm(p->font());
    QTextLayout layout(testo, p->font());
    layout.beginLayout();
    // Only the first line is laid out, to learn where the text breaks; an empty text gives no
    // valid line and nothing is drawn.
    QTextLine prima = layout.createLine();
    if (!prima.isValid()) {
        layout.endLayout();
        return;
    }
    prima.setLineWidth(r.width());
    // The break is known only once the line has its width, so this must follow setLineWidth and is
    // read before the layout ends.
    const int inizioSeconda = prima.textStart() + prima.textLength();
    layout.endLayout();
    const int righe = inizioSeconda < testo.size() ? 2 : 1;
    // Centres the block of one or two lines: with a height of 40 and lines of 16, two lines start
    // 4 below the top and a single one 12 below.
    const int alto = r.top() + (r.height() - righe * fm.height()) / 2;
    p->drawText(QRect(r.left(), alto, r.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                fm.elidedText(testo.mid(prima.textStart(), prima.textLength()).trimmed(), Qt::ElideRight, r.width()));
    // Everything after the break goes on the second line, with line feeds and runs of spaces
    // collapsed so that it stays one line before being cut.
    if (righe == 2)
        p->drawText(QRect(r.left(), alto + fm.height(), r.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(testo.mid(inizioSeconda).simplified(), Qt::ElideRight, r.width()));
}

void unaRiga(QPainter* p, const QRect& r, const QString& testo, Qt::Alignment allinea = Qt::AlignLeft)
{
    const QFontMetrics fm(p->font());
    p->drawText(r, allinea | Qt::AlignVCenter, fm.elidedText(testo, Qt::ElideRight, r.width()));
}

// A badge's dot: a filled circle in the state's colour, drawn rather than typed so that it keeps its
// colour and its round shape whatever the font.
class Pallino : public QWidget {
public:
    Pallino(const QColor& colore, QWidget* parent)
        : QWidget(parent)
        , m_colore(colore)
    {
        setFixedSize(10, 10);
        // The dot sits over the statistics bar, so its clicks must fall through to the button
        // beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(m_colore);
        // The half-pixel inset keeps the smoothed edge inside the 10 by 10 widget, where it would
        // otherwise be clipped.
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    QColor m_colore;
};

} // namespace

// ---- the index ------------------------------------------------------------------------------------

void IndiceCoda::aggiungi(qint64 sincroId, QByteArrayView dati, bool completata, bool errore)
{
    // Set before the early return below: an item without a row still moves the position, otherwise
    // the next slice would start too early and walk it again.
    ultimoLetto = sincroId;
    const QByteArrayView cosa = CodaSincro::cosaDi(dati);
    if (!CodaSincro::generaRiga(cosa))
        return;
    // The entry takes the count as it stood before this item, hence the append comes ahead of the
    // update. An item that is completed and also has an error text counts as completed only.
    voci.append(Voce{sincroId, m_eliminazioni, completata, !completata && errore});
    m_eliminazioni = CodaSincro::eliminazioniDopo(cosa, m_eliminazioni);
    if (completata)
        ++completate;
    else if (errore)
        ++errori;
}

// Copies just the position and the deletion count; entries and totals start from zero because
// accoda adds them. After 3 deletions and a last item 500, the slice begins with 3 and 500 but no
// rows.
IndiceCoda IndiceCoda::seguito() const
{
    IndiceCoda s;
    s.ultimoLetto = ultimoLetto;
    s.m_eliminazioni = m_eliminazioni;
    return s;
}

void IndiceCoda::accoda(IndiceCoda&& seguito)
{
    voci.append(std::move(seguito.voci));
    // Totals are added, while the position and the deletion count are replaced: the slice started
    // from this index's own values, so adding them would count the earlier deletions twice.
    completate += seguito.completate;
    errori += seguito.errori;
    ultimoLetto = seguito.ultimoLetto;
    m_eliminazioni = seguito.m_eliminazioni;
}

// ---- the model ------------------------------------------------------------------------------------

CodaSincroModello::CodaSincroModello(QObject* parent)
    : QAbstractListModel(parent)
{
}

// Everything is replaced between the begin and the end of the reset, so a view that asks for rows
// afterwards never meets a new index with the old reader. Kept pages are dropped because their
// content depends on the reader, the side letter and the captain's letter.
void CodaSincroModello::carica(IndiceCoda indice, Lettore lettore, std::optional<QString> casaAB, QString capitano,
                               Indicizzatore seguito)
{
    beginResetModel();
    // A timer of the previous load may still be pending; the new number makes it do nothing when
    // it fires.
    ++m_caricamento;
    m_indicizzatore = std::move(seguito);
    m_fetta = kFetta;
    m_indice = std::move(indice);
    m_lettore = std::move(lettore);
    m_casaAB = std::move(casaAB);
    m_capitano = std::move(capitano);
    m_pagine.clear();
    endResetModel();
    if (m_indicizzatore)
        fettaAlProssimoGiro();
}

// The timer is bound to the model, so it does not fire once the model is destroyed, and it carries
// the load number it was started for.
void CodaSincroModello::fettaAlProssimoGiro()
{
    QTimer::singleShot(0, this, [this, caricamento = m_caricamento] {
        if (caricamento == m_caricamento)
            prossimaFetta();
    });
}

// Walks one slice into a separate index and joins it to the main one only on success, so a failed
// read leaves the rows shown as they were and ends the walk.
void CodaSincroModello::prossimaFetta()
{
    if (!m_indicizzatore)
        return;
    IndiceCoda seguito = m_indice.seguito();
    // Doubled before use: after the first slice of 1024 the walks ask for 2048, 4096, 8192 and
    // then 16384 each time.
    m_fetta = std::min(2 * m_fetta, int(kFettaMassima));
    const DbResult<int> letti = m_indicizzatore(m_indice.ultimoLetto, m_fetta, seguito);
    if (!letti) {
        m_indicizzatore = nullptr;
        emit indiceInterrotto(letti.errorMessage());
        return;
    }
    if (!seguito.voci.isEmpty()) {
        const int da = rowCount();
        // The model must announce the rows before the index grows. The range is inclusive: 100
        // rows after 900 are announced as 900 to 999.
        beginInsertRows(QModelIndex(), da, da + int(seguito.voci.size()) - 1);
        m_indice.accoda(std::move(seguito));
        endInsertRows();
    } else {
        // A slice may hold nothing but set insertions. It is still joined, to move the position
        // on, but with no row notice, as an empty range is not a valid insertion.
        m_indice.accoda(std::move(seguito));
    }
    // Compares the items walked, not the rows gained, since items without a row would make a full
    // slice look short. A queue that ends exactly with a full slice takes one more walk, which
    // finds nothing.
    if (*letti < m_fetta)
        m_indicizzatore = nullptr;
    else
        fettaAlProssimoGiro();
    emit indiceCresciuto();
}

int CodaSincroModello::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows exist only under the invalid root index.
    return parent.isValid() ? 0 : int(m_indice.voci.size());
}

// Gives the kept page, or reads and decodes it. The cache owns the pages it keeps and may delete
// one when another is inserted, so the pointer is for immediate use; riga copies the row out of
// it. Null means a page past the end.
const QList<SincroRowData>* CodaSincroModello::pagina(int numero) const
{
    if (const QList<SincroRowData>* p = m_pagine.object(numero))
        return p;
    const int da = numero * kPagina;
    // The last page may be shorter: with 100 rows, page 1 covers rows 64 to 99.
    const int a = std::min<int>(int(m_indice.voci.size()), da + kPagina);
    if (da >= a)
        return nullptr;
    // Newest first: the page's items lie between its last identifier and its first.
    QHash<qint64, Sincro> letti;
    bool letta = false;
    if (m_lettore) {
        // The range can also bring items that give no row; they stay in the hash unused, because
        // the loop below follows the index entries and looks each one up by identifier.
        if (auto items = m_lettore(m_indice.voci[a - 1].sincroId, m_indice.voci[da].sincroId); items.ok()) {
            letta = true;
            for (Sincro& s : *items)
                letti.insert(s.id.value_or(0), std::move(s));
        }
    }
    auto* righe = new QList<SincroRowData>();
    righe->reserve(a - da);
    for (int i = da; i < a; ++i) {
        const IndiceCoda::Voce& v = m_indice.voci[i];
        if (const auto it = letti.constFind(v.sincroId); it != letti.constEnd()) {
            // A copy, because decodificaRiga updates the count it is given and the index entry
            // must keep its value for the next decoding.
            int eliminazioni = v.eliminazioniPrima;
            righe->append(CodaSincro::decodificaRiga(*it, m_casaAB, m_capitano, eliminazioni));
            continue;
        }
        // Deleted since the load (or not readable now): a row that says so.
        SincroRowData r;
        r.item.id = v.sincroId;
        r.item.completata = v.completata;
        r.etichetta = QStringLiteral("?");
        r.pendente = false;
        r.sfondo = Qt::white;
        r.colore = Qt::black;
        righe->append(std::move(r));
    }
    if (!letta) {
        // Not kept: read again when it is next painted.
        m_nonLetta = std::move(*righe);
        delete righe;
        // This list is overwritten by the next page that cannot be read, so the pointer must not
        // be held.
        return &m_nonLetta;
    }
    // Each page has the default cost of 1, so the cache's limit is a number of pages, and the one
    // just inserted is not the one evicted.
    m_pagine.insert(numero, righe);
    return righe;
}

SincroRowData CodaSincroModello::riga(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    // Row 130 is the third row of page 2, since 2 * 64 = 128.
    const QList<SincroRowData>* p = pagina(row / kPagina);
    return p ? p->value(row % kPagina) : SincroRowData{};
}

QVariant CodaSincroModello::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole)
        return riga(index.row()).etichetta;
    if (role == Qt::AccessibleTextRole) {
        const SincroRowData r = riga(index.row());
        return QStringList{r.orario, r.set, r.punteggio, r.etichetta, r.co, r.ab, r.dettaglio}.join(QLatin1Char(' '));
    }
    return {};
}

// ---- columns and painting -------------------------------------------------------------------------

std::array<QRect, 9> colonneCoda(const QRect& riga, bool conNumero)
{
    // Fixed widths, and shares of what is left (label 2, detail 3).
    static constexpr int kLarghezze[9] = {14, 36, 68, 30, 46, -2, 26, 26, -3};
    const QRect r = riga.adjusted(kMargine, 0, -kMargine, 0);
    int fissa = 0;
    int quote = 0;
    int colonne = 0;
    for (int i = 0; i < 9; ++i) {
        if (i == 1 && !conNumero)
            continue;
        ++colonne;
        if (kLarghezze[i] > 0)
            fissa += kLarghezze[i];
        else
            quote -= kLarghezze[i];
    }
    // The gaps lie between the columns shown, so there is one fewer than columns. A 412-pixel row
    // without the number leaves 400 inside the margins, minus 210 fixed and 7 gaps of 6, so 148
    // are free.
    const int libera = std::max(0, r.width() - fissa - kSpazio * (colonne - 1));
    std::array<QRect, 9> out{};
    int x = r.left();
    int quoteUsate = 0;
    int liberaUsata = 0;
    for (int i = 0; i < 9; ++i) {
        if (i == 1 && !conNumero)
            continue;
        int w = kLarghezze[i];
        if (w < 0) {
            quoteUsate -= w;
            // Shares are worked out as running totals so that rounding loses no pixel: of 148
            // free, the label gets 148 * 2 / 5 = 59 and the detail the remaining 89.
            const int finoA = libera * quoteUsate / quote;
            w = finoA - liberaUsata;
            liberaUsata = finoA;
        }
        out[i] = QRect(x, r.top(), w, r.height());
        x += w + kSpazio;
    }
    return out;
}

QSize CodaSincroDelegato::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Two lines for every row (the end time under the time, the detail's second line): one height
    // for all, so the view never measures a row.
    return QSize(option.rect.width(), 2 * QFontMetrics(option.font).height() + 8);
}

void CodaSincroDelegato::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The painting needs the model's own calls, so an index from another model, a proxy included,
    // draws nothing.
    const auto* modello = qobject_cast<const CodaSincroModello*>(index.model());
    if (!modello)
        return;
    const SincroRowData r = modello->riga(index.row());
    const IndiceCoda::Voce& voce = modello->indice().voci.at(index.row());
    p->save();
    // Leaves the bottom pixel row free for the separator line.
    const QRect riga = option.rect.adjusted(0, 0, 0, -1);
    p->fillRect(riga, r.sfondo.isValid() ? r.sfondo : QColor(Qt::white));
    p->setPen(kLinea);
    p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    if (option.state & QStyle::State_HasFocus) {
        p->setPen(QPen(kIntestazione, 1, Qt::DotLine));
        // A one-pixel outline reaches one pixel beyond the rectangle's size on the right and
        // below, so it is shrunk to stay inside the row.
        p->drawRect(riga.adjusted(0, 0, -1, -1));
    }
    const std::array<QRect, 9> c = colonneCoda(riga.adjusted(0, 3, 0, -3), m_conNumero);
    const QFont base = option.font;
    const QColor testo = r.colore.isValid() ? r.colore : QColor(Qt::black);

    // The status dot: done, failed, waiting.
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(Qt::NoPen);
    // The state comes from the index entry, so the dot is right even for a row that could not be
    // read. The error colour is reached only for items not completed.
    p->setBrush(voce.completata ? kVerde : voce.errore ? kRosso : kArancio);
    p->drawEllipse(QRectF(c[0].left() + 2, c[0].center().y() - 4.5, 9, 9));
    p->setRenderHint(QPainter::Antialiasing, false);

    if (m_conNumero) {
        p->setFont(piccolo(base));
        p->setPen(kGrigio);
        unaRiga(p, c[1], QStringLiteral("#%1").arg(voce.sincroId));
    }

    // The time (italic while pending), and the end time under it.
    QFont orario = base;
    orario.setItalic(r.pendente);
    p->setFont(orario);
    p->setPen(testo);
    const int h = QFontMetrics(base).height();
    if (r.orarioFine) {
        // Two lines of the base font's height are centred together, as the smaller end time is
        // given a full line too.
        const int alto = c[2].top() + (c[2].height() - 2 * h) / 2;
        unaRiga(p, QRect(c[2].left(), alto, c[2].width(), h), r.orario);
        p->setFont(piccolo(base));
        p->setPen(kVerde);
        unaRiga(p, QRect(c[2].left(), alto + h, c[2].width(), h), *r.orarioFine);
    } else {
        unaRiga(p, c[2], r.orario);
    }

    p->setFont(base);
    p->setPen(testo);
    unaRiga(p, c[3], r.set);
    unaRiga(p, c[4], r.punteggio);
    QRect etichetta = c[5];
    if (voce.errore) {
        const int lato = std::min(16, h);
        // The icon is asked for at the painting device's pixel ratio, to match high-density
        // screens.
        const QPixmap segno = Icone::pixmap(QStringLiteral("warning"), lato, kRosso, p->device()->devicePixelRatioF());
        p->drawPixmap(QRect(etichetta.left(), etichetta.center().y() - lato / 2, lato, lato), segno);
        // The label starts after the icon and a gap of 4, and is cut to the width that is left.
        etichetta.setLeft(etichetta.left() + lato + 4);
    }
    unaRiga(p, etichetta, r.etichetta);
    unaRiga(p, c[6], r.co);
    unaRiga(p, c[7], r.ab);
    dueRighe(p, c[8], r.dettaglio);
    p->restore();
}

// ---- the header -----------------------------------------------------------------------------------

class IntestazioneCoda : public QWidget {
public:
    IntestazioneCoda(QListView* lista, QWidget* parent)
        : QWidget(parent)
        , m_lista(lista)
    {
        setObjectName(QStringLiteral("intestazioneCoda"));
        QFont f = font();
        f.setBold(true);
        setFont(f);
        setFixedHeight(QFontMetrics(f).height() + 10);
    }
    bool conNumero = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xFA, 0xFA, 0xFA));
        p.setPen(kLinea);
        p.drawLine(rect().bottomLeft(), rect().bottomRight());
        // The list's rows are as wide as its viewport.
        const QRect riga(0, 0, m_lista->viewport()->width() + m_lista->frameWidth(), height());
        // Computed at each paint from the viewport's width, so the titles make room for a vertical
        // scroll bar just as the rows do.
        const std::array<QRect, 9> c = colonneCoda(riga, conNumero);
        static const char* const kTitoli[9] = {"", "#", "Orario", "Set", "Pun.", "Cosa", "CO", "AB", "Dettaglio"};
        p.setPen(kIntestazione);
        // Starts at 1 because the dot's column has no title. A hidden number column, or a share
        // squeezed to nothing in a narrow panel, has an empty rectangle and is skipped.
        for (int i = 1; i < 9; ++i)
            if (!c[i].isEmpty())
                unaRiga(&p, c[i], QString::fromLatin1(kTitoli[i]));
    }

private:
    QListView* m_lista;
};

// ---- the panel ------------------------------------------------------------------------------------

namespace {

// Enter on a row chooses it, as a click does.
class ListaCoda : public QListView {
public:
    using QListView::QListView;
    std::function<void(int)> scelta;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // Enter is taken here and not passed to the base class; without a current row or a handler
        // it goes on as usual.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentIndex().isValid() && scelta) {
            scelta(currentIndex().row());
            return;
        }
        QListView::keyPressEvent(e);
    }
};

} // namespace

CodaSincroVista::CodaSincroVista(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pannelloCoda"));
    m_modello = new CodaSincroModello(this);
    // Pages are chosen by position in aggiorna: the empty box must be added first, as 0, and the
    // table second, as 1.
    m_pile = new QStackedLayout(this);
    m_pile->setContentsMargins(0, 0, 0, 0);

    auto* vuotaBox = new QWidget(this);
    auto* vv = new QVBoxLayout(vuotaBox);
    vv->setContentsMargins(0, 0, 0, 0);
    m_vuota = new QLabel(QStringLiteral("Nessuna sincronizzazione presente per questa gara"), vuotaBox);
    m_vuota->setObjectName(QStringLiteral("codaVuota"));
    m_vuota->setAlignment(Qt::AlignCenter);
    m_vuota->setStyleSheet(QStringLiteral("QLabel { border: 1px solid #BDBDBD; border-radius: 6px; padding: 16px; "
                                          "color: #37474F; background: white; }"));
    vv->addWidget(m_vuota);
    vv->addStretch(1);
    m_pile->addWidget(vuotaBox);

    m_tabella = new QWidget(this);
    auto* v = new QVBoxLayout(m_tabella);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_statistiche = new BottoneContenitore(m_tabella);
    m_statistiche->setObjectName(QStringLiteral("statisticheCoda"));
    m_statistiche->setFlat(true);
    m_statistiche->setFocusPolicy(Qt::NoFocus);
    m_statistiche->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; background: #ECEFF1; color: #37474F; border: none; }"));
    connect(m_statistiche, &QPushButton::clicked, this, &CodaSincroVista::statisticheToccate);
    // The counts are labels over the bar (the whole bar stays one tap target), each badge with a
    // dot of its own colour.
    auto* barra = new QHBoxLayout(m_statistiche);
    barra->setContentsMargins(8, 6, 8, 6);
    barra->setSpacing(6);
    // Makes a bold label that lets clicks through to the bar, so that a tap on a count reaches the
    // button.
    auto etichetta = [this](const char* nome) {
        auto* l = new QLabel(m_statistiche);
        l->setObjectName(QString::fromLatin1(nome));
        l->setTextFormat(Qt::PlainText);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->setStyleSheet(QStringLiteral("QLabel { color: #37474F; font-weight: bold; background: transparent; }"));
        return l;
    };
    m_totale = etichetta("statisticheTotale");
    barra->addWidget(m_totale);
    // Holds pointers to the panel's own members, so the loop below fills m_pendenti, m_completate
    // and m_errori themselves; aggiorna uses them without a null check, so this must come before
    // its first call.
    const struct {
        Distintivo* d;
        QColor colore;
        const char* nome;
    } distintivi[] = {{&m_pendenti, kArancio, "statistichePendenti"},
                      {&m_completate, kVerde, "statisticheCompletate"},
                      {&m_errori, kRosso, "statisticheErrori"}};
    for (const auto& [d, colore, nome] : distintivi) {
        barra->addSpacing(18);
        d->pallino = new Pallino(colore, m_statistiche);
        d->pallino->setObjectName(QString::fromLatin1(nome) + QStringLiteral("Pallino"));
        barra->addWidget(d->pallino);
        d->testo = etichetta(nome);
        barra->addWidget(d->testo);
    }
    barra->addStretch(1);
    v->addWidget(m_statistiche);
    // Kept under its own type as well, because scelta is not reachable through the QListView
    // pointer of the member.
    auto* lista = new ListaCoda(m_tabella);
    m_lista = lista;
    m_lista->setObjectName(QStringLiteral("listaCoda"));
    m_lista->setAccessibleName(QStringLiteral("Sincronizzazioni della gara"));
    // The header reads the list's viewport width when it paints, so the list has to exist first.
    m_intestazione = new IntestazioneCoda(m_lista, m_tabella);
    v->addWidget(m_intestazione);
    m_delegato = new CodaSincroDelegato(m_lista);
    m_lista->setModel(m_modello);
    m_lista->setItemDelegate(m_delegato);
    // One measured height serves for the whole list, which holds because the delegate's size hint
    // depends on the font alone.
    m_lista->setUniformItemSizes(true);
    m_lista->setSelectionMode(QAbstractItemView::NoSelection);
    m_lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lista->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_lista->setFrameShape(QFrame::NoFrame);
    m_lista->setStyleSheet(QStringLiteral("QListView { background: white; }"));
    v->addWidget(m_lista, 1);
    m_pile->addWidget(m_tabella);
    // The flag is tested when the key or click arrives, so setModi can turn the choice on and off
    // without touching these connections.
    lista->scelta = [this](int row) {
        if (m_cliccabile)
            emit rigaScelta(row);
    };
    connect(m_lista, &QListView::clicked, this, [this](const QModelIndex& i) {
        if (m_cliccabile && i.isValid())
            emit rigaScelta(i.row());
    });
    // The statistics follow the index while its slices arrive.
    connect(m_modello, &CodaSincroModello::indiceCresciuto, this, &CodaSincroVista::aggiorna);
    aggiorna();
}

void CodaSincroVista::aggiorna()
{
    const IndiceCoda& indice = m_modello->indice();
    // With no rows the labels keep their old texts, which does not show because the table is
    // hidden.
    if (indice.voci.isEmpty()) {
        m_pile->setCurrentIndex(0);
        return;
    }
    const qsizetype totale = indice.voci.size();
    const QString totaleTesto = QStringLiteral("Totale: %1").arg(totale);
    // Items in error are not completed, so they are counted as pending too: 10 rows with 6
    // completed and 1 in error read as 4 pending and 1 error.
    const QString pendenti = QStringLiteral("Pendenti: %1").arg(totale - indice.completate);
    const QString completate = QStringLiteral("Completate: %1").arg(indice.completate);
    const QString errori = QStringLiteral("Errori: %1").arg(indice.errori);
    m_totale->setText(totaleTesto);
    m_pendenti.testo->setText(pendenti);
    m_completate.testo->setText(completate);
    m_errori.testo->setText(errori);
    m_errori.pallino->setVisible(indice.errori > 0);
    m_errori.testo->setVisible(indice.errori > 0);
    QStringList nome{totaleTesto, pendenti, completate};
    if (indice.errori > 0)
        nome << errori;
    // The texts are child labels, so the button itself needs a name that spells out the counts for
    // assistive tools.
    m_statistiche->setAccessibleName(nome.join(QStringLiteral(", ")));
    m_pile->setCurrentIndex(1);
}

void CodaSincroVista::setModi(bool conNumero, bool cliccabile)
{
    m_cliccabile = cliccabile;
    m_lista->setCursor(cliccabile ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Enter needs the list to take the keyboard focus, so focus is allowed only while rows can be
    // chosen.
    m_lista->setFocusPolicy(cliccabile ? Qt::StrongFocus : Qt::NoFocus);
    m_intestazione->conNumero = conNumero;
    // The header and the delegate must get the same value, or the titles would no longer stand
    // over their columns. Row heights do not depend on it, so repainting is enough.
    m_delegato->setConNumero(conNumero);
    m_intestazione->update();
    m_lista->viewport()->update();
}
