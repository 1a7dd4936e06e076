/*
 * Shows the sanction dialog for one team and turns a confirmed button press into a SanzioneResult.
 * The constructor derives the three person lists once from its arguments; after that only the
 * current tab and the selected row change, and aggiorna brings rows and buttons in line with them.
 * A press on an enabled button starts a coroutine that asks for confirmation, stores the result
 * and accepts the dialog. showSanzioneDialog opens the dialog, waits for it to close and hands the
 * stored result to its caller.
 */
#include "features/referee/dialogs/sanzione_dialog.h"

#include "core/utils/fire_and_forget.h"
#include "features/referee/dialogs/cartellini.h"
#include "widgets/dialog_header.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <QtMath>

using namespace SanzioneModel;

namespace
{

const QColor kSelezione(0xC8, 0xE6, 0xC9);
const QColor kRosa(0xF8, 0xBB, 0xD0);
const QColor kAzzurro(0xBB, 0xDE, 0xFB);

// Gives a tint only in a mixed championship and only for "F" or "M"; the empty result tells
// paintEvent to draw neither a coloured background nor a name tag.
std::optional<QColor> coloreSesso(const PersonaRiga& r, bool misto)
{
    if (!misto || !r.sesso)
        return std::nullopt;
    if (*r.sesso == QLatin1String("F"))
        return kRosa;
    if (*r.sesso == QLatin1String("M"))
        return kAzzurro;
    return std::nullopt;
}

QLabel* intestazione(const QString& testo, bool compatto, QWidget* parent)
{
    auto* l = new QLabel(testo, parent);
    QFont f = l->font();
    f.setBold(true);
    f.setPixelSize(compatto ? 12 : 14);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: #455A64;"));
    return l;
}

// The two markers are the vertical and horizontal padding, so a full-size button gets 6px above
// and below and 10px at the sides, a compact one 3px all round.
QString stileBottone(bool compatto)
{
    return QStringLiteral(
        "QPushButton { background: #00897B; color: white; border: none; border-radius: 6px; "
        "padding: %1px %2px; } "
        "QPushButton:disabled { background: #E0E0E0; color: #9E9E9E; }")
        .arg(compatto ? 3 : 6)
        .arg(compatto ? 3 : 10);
}

} // namespace

// ---- one row --------------------------------------------------------------------------------------

RigaPersonaWidget::RigaPersonaWidget(PersonaRiga riga, bool misto, bool compatto, QWidget* parent)
    : QWidget(parent)
    , m_riga(std::move(riga))
    , m_misto(misto)
    , m_compatto(compatto)
{
    setCursor(Qt::PointingHandCursor);
    // Strong focus lets both Tab and a click focus the row; without it keyPressEvent would not be
    // reached and the dotted frame would not appear.
    setFocusPolicy(Qt::StrongFocus);
    // The row paints its own text and has no child label, so assistive tools learn its content
    // only from this name, for example the number 7, " - " and the label.
    setAccessibleName(m_riga.numero.isEmpty() ? m_riga.etichetta
                                              : m_riga.numero + QStringLiteral(" - ") + m_riga.etichetta);
    // The fixed vertical policy holds each row at the height of sizeHint, 40 pixels or 28 when
    // compact, however tall the page is.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont f = font();
    f.setPixelSize(compatto ? 12 : 15);
    setFont(f);
}

QSize RigaPersonaWidget::sizeHint() const
{
    return { 200, m_compatto ? 28 : 40 };
}

void RigaPersonaWidget::setSelezionata(bool s)
{
    // aggiorna calls this on each row after every change, so the early return limits repainting to
    // the rows whose state really changed.
    if (m_selezionata == s)
        return;
    m_selezionata = s;
    update();
}

void RigaPersonaWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the row, after the pointer was dragged away, does not count as a tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT toccata();
}

void RigaPersonaWidget::keyPressEvent(QKeyEvent* event)
{
    // The keyboard selects as a tap does.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT toccata();
        return;
    }
    // Other keys go to the base class, which leaves them unhandled so that they can still reach
    // the parent widgets.
    QWidget::keyPressEvent(event);
}

void RigaPersonaWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const std::optional<QColor> sesso = coloreSesso(m_riga, m_misto);
    // Selection wins over the sex colour for the background; the colour then returns as a tag
    // behind the name further down.
    if (m_selezionata)
        p.fillRect(rect(), kSelezione);
    else if (sesso)
        p.fillRect(rect(), *sesso);
    p.setPen(QColor(0xEE, 0xEE, 0xEE));
    p.drawLine(rect().bottomLeft(), rect().bottomRight());
    if (hasFocus()) {
        p.setPen(QPen(QColor(0x00, 0x89, 0x7B), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }

    const int margine = m_compatto ? 6 : 10;
    const qreal altezzaCarta = m_compatto ? 12 : 16;
    // The cards follow this fixed order, whatever the order in which the sanctions were given.
    QList<Cartellini::Tipo> carte;
    if (m_riga.av)
        carte << Cartellini::Tipo::giallo;
    if (m_riga.pe)
        carte << Cartellini::Tipo::rosso;
    if (m_riga.es)
        carte << Cartellini::Tipo::gialloRosso;
    if (m_riga.sq)
        carte << Cartellini::Tipo::gialloERosso;
    // The card widths are summed before the name is drawn, because the name must be shortened to
    // leave room for them. Each card counts 4 pixels of gap after it.
    qreal larghezzaCarte = 0;
    for (Cartellini::Tipo t : carte)
        larghezzaCarte += Cartellini::dimensione(t, altezzaCarta).width() + 4;

    int x = margine;
    QFont grassetto = font();
    grassetto.setBold(true);
    p.setPen(QColor(0x21, 0x21, 0x21));
    if (!m_riga.numero.isEmpty()) {
        const QString n = m_riga.numero + QStringLiteral(" - ");
        p.setFont(grassetto);
        p.drawText(QRect(x, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, n);
        x += QFontMetrics(grassetto).horizontalAdvance(n);
    }
    QFont fNome = m_selezionata ? grassetto : font();
    p.setFont(fNome);
    // The metrics must come from the font that draws the name: bold text is wider, so a selected
    // row may be cut earlier than the same row unselected.
    const QFontMetrics fm(fNome);
    // Cards start 8 pixels after the name and the gap after the last one stays blank, so reserving
    // 4 pixels here puts the last card's edge at the right margin at the latest. With width 200, x
    // 10, margin 10 and no cards, the name gets 176 pixels. The lower bound of 0 covers rows too
    // narrow for their content.
    const int spazio = std::max(0, width() - x - margine - qCeil(larghezzaCarte) - 4);
    const QString nome = fm.elidedText(m_riga.etichetta, Qt::ElideRight, spazio);
    const int wNome = fm.horizontalAdvance(nome);
    if (m_selezionata && sesso) {
        // The selected row keeps its sex colour in a small tag around the name.
        const QRectF tag(x - 3, (height() - fm.height()) / 2.0 - 2, wNome + 6, fm.height() + 4);
        p.setPen(Qt::NoPen);
        p.setBrush(*sesso);
        p.drawRoundedRect(tag, 4, 4);
        // Text is drawn with the pen, so the tag's NoPen has to be replaced before the name is
        // painted.
        p.setPen(QColor(0x21, 0x21, 0x21));
    }
    p.drawText(QRect(x, 0, wNome + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, nome);
    qreal xc = x + wNome + 8;
    for (Cartellini::Tipo t : carte) {
        Cartellini::disegna(p, QPointF(xc, (height() - altezzaCarta) / 2.0), t, altezzaCarta);
        xc += Cartellini::dimensione(t, altezzaCarta).width() + 4;
    }
}

// ---- the dialog -------------------------------------------------------------------------------------

SanzioneDialog::SanzioneDialog(QWidget* contesto, QList<Persona> altriTesserati,
    QList<AtletaConPersona> atleti, QList<Formazione> formazioni, Gara gara, QString letteraCapitano,
    QString nomeSquadra, QList<Scout> scouts, QString squadraAB, QString squadraCO)
    : SetDialogFrame(contesto, false)
    , m_altriTesserati(std::move(altriTesserati))
    , m_atleti(std::move(atleti))
    , m_formazioni(std::move(formazioni))
    , m_gara(std::move(gara))
    , m_letteraCapitano(std::move(letteraCapitano))
    , m_nomeSquadra(std::move(nomeSquadra))
    , m_scouts(std::move(scouts))
    , m_squadraAB(std::move(squadraAB))
    , m_squadraCO(std::move(squadraCO))
    , m_scoutsSquadra(scoutsSquadra(m_scouts, m_squadraCO))
    , m_liste(costruisciListe(m_altriTesserati, m_atleti, m_formazioni, m_letteraCapitano, m_scoutsSquadra))
{
    // Members are initialised in declaration order, so the filtered events and the lists above are
    // built from members already filled, not from the moved-from parameters. m_compatto has to be
    // set here, before costruisciLista and dimensiona read it.
    m_compatto = isCompact();
    const bool c = m_compatto;
    setObjectName(QStringLiteral("sanzioneDialog"));
    setAccessibleName(QStringLiteral("Sanzioni ") + m_nomeSquadra);

    DialogHeaderOptions o;
    o.title = m_nomeSquadra.toUpper();
    o.compact = c;
    o.icon = IconeDialoghi::martelletto();
    o.onClose = [this] { reject(); };
    panelLayout()->addWidget(draggableHeader(new DialogHeader(o, panel())));

    auto* corpo = new QVBoxLayout();
    const int m = c ? 10 : 20;
    corpo->setContentsMargins(m, 0, m, 0);
    corpo->setSpacing(c ? 4 : 8);

    corpo->addWidget(intestazione(QStringLiteral("SANZIONI DI SQUADRA"), c, panel()));
    auto* rigaSquadra = new QHBoxLayout();
    rigaSquadra->setSpacing(c ? 6 : 10);
    // The code is at once the key of m_bottoni, the end of the object name and the value captured
    // by the click handler; aggiorna later looks up each button's permission by that key.
    for (const QString& codice : { QStringLiteral("RI"), QStringLiteral("AR"), QStringLiteral("RG") }) {
        auto* b = new QPushButton(tipo(codice).etichetta, panel());
        b->setObjectName(QStringLiteral("sanzione") + codice);
        b->setAccessibleName(tipo(codice).etichetta);
        // Push buttons in a dialog are auto-default, so Return could press one; switching this off
        // keeps a stray Return from starting a sanction.
        b->setAutoDefault(false);
        b->setStyleSheet(stileBottone(c));
        b->setMinimumHeight(c ? 28 : 40);
        QFont f = b->font();
        f.setBold(true);
        f.setPixelSize(c ? 11 : 14);
        b->setFont(f);
        // The coroutine outlives this click handler while it waits for the answer. It takes the
        // code by value, so its copy stays valid for the whole wait.
        connect(b, &QPushButton::clicked, this, [this, codice] { fireAndForget(confermaSquadra(codice)); });
        m_bottoni.insert(codice, b);
        rigaSquadra->addWidget(b, 1);
    }
    corpo->addLayout(rigaSquadra);
    corpo->addSpacing(c ? 2 : 6);
    corpo->addWidget(intestazione(QStringLiteral("SANZIONI INDIVIDUALI"), c, panel()));

    auto* individuali = new QHBoxLayout();
    individuali->setSpacing(c ? 6 : 12);
    auto* areaTab = new QVBoxLayout();
    areaTab->setSpacing(0);
    m_tabBar = new QTabBar(panel());
    m_tabBar->setObjectName(QStringLiteral("tabSanzione"));
    m_tabBar->setExpanding(true);
    m_tabBar->setDrawBase(true);
    QFont ft = m_tabBar->font();
    ft.setBold(true);
    ft.setPixelSize(c ? 11 : 13);
    m_tabBar->setFont(ft);
    m_tabBar->addTab(QStringLiteral("IN CAMPO"));
    m_tabBar->addTab(QStringLiteral("IN PANCHINA"));
    m_tabBar->addTab(QStringLiteral("ALTRI TESSERATI"));
    m_tabBar->setAccessibleName(QStringLiteral("Elenco tesserati"));
    m_pagine = new QStackedWidget(panel());
    m_pagine->setObjectName(QStringLiteral("pagineSanzione"));
    m_pagine->setStyleSheet(QStringLiteral("QStackedWidget#pagineSanzione { border: 1px solid #E0E0E0; }"));
    // One empty group per tab must exist before the pages are built, since costruisciLista appends
    // into m_righe[tab]. Tabs, pages and groups share the same order: 0 on court, 1 bench, 2 other
    // members.
    m_righe = { {}, {}, {} };
    m_pagine->addWidget(costruisciLista(m_liste.inCampo, 0));
    m_pagine->addWidget(costruisciLista(m_liste.panchina, 1));
    m_pagine->addWidget(costruisciLista(m_liste.altriTesserati, 2));
    areaTab->addWidget(m_tabBar);
    areaTab->addWidget(m_pagine, 1);
    individuali->addLayout(areaTab, 1);

    auto* colonna = new QVBoxLayout();
    colonna->setSpacing(c ? 4 : 8);
    for (const QString& codice :
        { QStringLiteral("AV"), QStringLiteral("PE"), QStringLiteral("ES"), QStringLiteral("SQ") }) {
        auto* b = new QPushButton(tipo(codice).etichetta, panel());
        b->setObjectName(QStringLiteral("sanzione") + codice);
        b->setAccessibleName(tipo(codice).etichetta);
        b->setAutoDefault(false);
        b->setFixedWidth(c ? 110 : 160);
        b->setMinimumHeight(c ? 28 : 44);
        b->setStyleSheet(stileBottone(c));
        QFont f = b->font();
        f.setBold(true);
        f.setPixelSize(c ? 11 : 14);
        b->setFont(f);
        const qreal h = c ? 12 : 16;
        const Cartellini::Tipo t = Cartellini::tipoDiCodice(codice);
        // A separate pixmap for the disabled state is used as it is, in place of the greyed
        // version Qt would otherwise derive from the normal one.
        QIcon icona;
        icona.addPixmap(Cartellini::pixmap(t, h, 1.0), QIcon::Normal);
        icona.addPixmap(Cartellini::pixmap(t, h, 0.4), QIcon::Disabled);
        b->setIcon(icona);
        const QSizeF s = Cartellini::dimensione(t, h);
        // Rounding up keeps the icon area from being smaller than the card, which would make Qt
        // scale the card down.
        b->setIconSize(QSize(qCeil(s.width()), qCeil(s.height())));
        connect(
            b, &QPushButton::clicked, this, [this, codice] { fireAndForget(confermaIndividuale(codice)); });
        m_bottoni.insert(codice, b);
        colonna->addWidget(b);
    }
    colonna->addStretch(1);
    individuali->addLayout(colonna);
    corpo->addLayout(individuali, 1);

    auto* piede = new QHBoxLayout();
    piede->addStretch(1);
    m_annulla = SetDialogs::bottone(QStringLiteral("Annulla"), QStringLiteral("#757575"), panel(), c);
    connect(m_annulla, &QPushButton::clicked, this, &QDialog::reject);
    piede->addWidget(m_annulla);
    corpo->addLayout(piede);
    panelLayout()->addLayout(corpo, 1);

    // QTabBar emits currentChanged when its first tab is added, so the connection is made only
    // after the tabs, pages and buttons exist. The selection is dropped because it is a row
    // position within one tab: row 2 of another list is another person.
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int indice) {
        m_tab = indice;
        m_selezione.reset();
        m_pagine->setCurrentIndex(indice);
        aggiorna();
    });
    aggiorna();
    // Sizing measures the finished layout, so it has to come after the last widget has been added.
    dimensiona();
    // An individual sanction starts from a person: the keyboard starts on the first one on court.
    setFuocoIniziale(m_righe.value(0).isEmpty() ? static_cast<QWidget*>(m_tabBar) : m_righe.value(0).first());
}

// Builds the page of one tab. An empty list gives only a label and leaves m_righe[tab] empty, so
// riga returns null there. The page is created without a parent; the stacked widget takes
// ownership when the constructor adds it.
QWidget* SanzioneDialog::costruisciLista(const QList<PersonaRiga>& righe, int tab)
{
    if (righe.isEmpty()) {
        auto* vuoto = new QLabel(QStringLiteral("Nessun tesserato"));
        vuoto->setAlignment(Qt::AlignCenter);
        vuoto->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
        return vuoto;
    }
    const bool misto = m_gara.campionatoDivisione == QStringLiteral("X");
    auto* area = new QScrollArea();
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* contenuto = new QWidget(area);
    contenuto->setObjectName(QStringLiteral("listaSanzione%1").arg(tab));
    // The selector names this one object, so the white background does not cascade to the rows
    // inside it.
    contenuto->setStyleSheet(QStringLiteral("QWidget#listaSanzione%1 { background: white; }").arg(tab));
    auto* v = new QVBoxLayout(contenuto);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    for (int i = 0; i < righe.size(); ++i) {
        auto* r = new RigaPersonaWidget(righe.at(i), misto, m_compatto, contenuto);
        // The position i is valid both in the person list and in m_righe[tab], because rows are
        // created in list order and neither changes afterwards.
        connect(r, &RigaPersonaWidget::toccata, this, [this, i] { tocca(i); });
        m_righe[tab].append(r);
        v->addWidget(r);
    }
    v->addStretch(1);
    area->setWidget(contenuto);
    return area;
}

const QList<PersonaRiga>& SanzioneDialog::listaAttiva() const
{
    // Any index other than 1 or 2 falls back to the on-court list, including the -1 that a tab bar
    // uses for no current tab.
    switch (m_tab) {
    case 1:
        return m_liste.panchina;
    case 2:
        return m_liste.altriTesserati;
    default:
        return m_liste.inCampo;
    }
}

// Returns a copy, so a caller can keep the person across a wait even if the selection changes. No
// selection and a position outside the active list both give an empty result.
std::optional<PersonaRiga> SanzioneDialog::personaSelezionata() const
{
    const QList<PersonaRiga>& lista = listaAttiva();
    if (!m_selezione || *m_selezione < 0 || *m_selezione >= lista.size())
        return std::nullopt;
    return lista.at(*m_selezione);
}

// The team permissions are computed even without a selection. The empty optional tells the model
// that no person is chosen, which differs from an empty set, meaning a person without sanctions.
Abilitazioni SanzioneDialog::abilitazioni() const
{
    const std::optional<PersonaRiga> p = personaSelezionata();
    std::optional<QSet<QString>> sanzioni;
    if (p)
        sanzioni = sanzioniPersona(m_scoutsSquadra, p->tipoPersona, p->ruolo);
    return SanzioneModel::abilitazioni(m_scoutsSquadra, sanzioni);
}

RigaPersonaWidget* SanzioneDialog::riga(int tab, int indice) const
{
    if (tab < 0 || tab >= m_righe.size() || indice < 0 || indice >= m_righe.at(tab).size())
        return nullptr;
    return m_righe.at(tab).at(indice);
}

void SanzioneDialog::tocca(int indice)
{
    // The position is not checked here: one past the list is stored, but personaSelezionata then
    // finds nobody and confermaIndividuale stops.
    if (m_selezione == indice)
        m_selezione.reset();
    else
        m_selezione = indice;
    aggiorna();
}

// Has to run after each change of m_tab or m_selezione. It visits the rows of the hidden tabs too,
// so no row keeps a highlight from an earlier tab.
void SanzioneDialog::aggiorna()
{
    for (int t = 0; t < m_righe.size(); ++t) {
        for (int i = 0; i < m_righe.at(t).size(); ++i)
            m_righe.at(t).at(i)->setSelezionata(t == m_tab && m_selezione == i);
    }
    const Abilitazioni a = abilitazioni();
    for (auto it = m_bottoni.cbegin(); it != m_bottoni.cend(); ++it)
        it.value()->setEnabled(a.abilitato(it.key()));
}

void SanzioneDialog::dimensiona()
{
    // The size is a share of the host's window; without a host there is nothing to measure
    // against.
    if (!host())
        return;
    const QSize finestra = host()->size();
    const int w = qRound(finestra.width() * (m_compatto ? 0.8 : 0.6));
    const int h = qRound(finestra.height() * (m_compatto ? 0.8 : 0.65));
    // The fixed height left by an earlier call is lifted first. Otherwise the layout's total would
    // contain that old height while the pages report their natural one, and the difference below
    // would be wrong.
    m_pagine->setMinimumHeight(0);
    m_pagine->setMaximumHeight(QWIDGETSIZE_MAX);
    panelLayout()->invalidate();
    panelLayout()->activate();
    // Everything except the pages keeps its natural height and the pages take the rest. With a
    // host 1000 pixels high and not compact, the target is 650; if the other parts need 300, the
    // pages get 350. They never drop below 90, or 56 when compact, even if the panel then exceeds
    // the target.
    const int altro = panelLayout()->totalSizeHint().height() - m_pagine->sizeHint().height();
    m_pagine->setFixedHeight(std::max(m_compatto ? 56 : 90, h - altro));
    setPanelWidth(w);
}

void SanzioneDialog::resizeEvent(QResizeEvent* event)
{
    SetDialogFrame::resizeEvent(event);
    // m_pagine is null until the constructor creates it, so an earlier resize is skipped.
    if (m_pagine)
        dimensiona();
}

// Checks the permission again before asking, then suspends until the confirmation is answered. The
// message text is built before the wait.
QCoro::Task<void> SanzioneDialog::confermaSquadra(QString codice)
{
    if (!abilitazioni().abilitato(codice))
        co_return;
    QPointer<SanzioneDialog> self(this);
    const std::optional<bool> si = co_await SetDialogs::conferma(QPointer<QWidget>(this),
        QStringLiteral("Conferma sanzione"), messaggioSquadra(codice, m_squadraAB, m_nomeSquadra),
        QStringLiteral("Annulla"), QStringLiteral("Conferma"));
    // The dialog may have been destroyed or closed during the wait, so self is tested before
    // anything else is touched. No answer and a refusal both end here.
    if (!self || si != true || !self->isVisible())
        co_return;
    // The result is stored before accept, because showSanzioneDialog reads it once the dialog has
    // closed.
    self->m_risultato = risultatoSquadra(codice);
    self->accept();
}

QCoro::Task<void> SanzioneDialog::confermaIndividuale(QString codice)
{
    const std::optional<PersonaRiga> persona = personaSelezionata();
    if (!persona || !abilitazioni().abilitato(codice))
        co_return;
    // The person and the tab are captured before the wait, so the stored result matches the
    // message that was confirmed, whatever is selected by then.
    const int tab = m_tab;
    QPointer<SanzioneDialog> self(this);
    const std::optional<bool> si = co_await SetDialogs::conferma(QPointer<QWidget>(this),
        QStringLiteral("Conferma sanzione"), messaggioIndividuale(codice, *persona, tab),
        QStringLiteral("Annulla"), QStringLiteral("Conferma"));
    if (!self || si != true || !self->isVisible())
        co_return;
    self->m_risultato = risultatoIndividuale(codice, *persona, tab);
    self->accept();
}

QCoro::Task<std::optional<SanzioneResult>> showSanzioneDialog(QWidget* contesto,
    QList<Persona> altriTesserati, QList<AtletaConPersona> atleti, QList<Formazione> formazioni, Gara gara,
    QString letteraCapitano, QString nomeSquadra, QList<Scout> scouts, QString squadraAB, QString squadraCO)
{
    if (!contesto)
        co_return std::nullopt;
    // The guarded pointer turns null if the dialog is destroyed during the wait, for instance
    // together with its parent.
    QPointer<SanzioneDialog> d = new SanzioneDialog(contesto, std::move(altriTesserati), std::move(atleti),
        std::move(formazioni), std::move(gara), std::move(letteraCapitano), std::move(nomeSquadra),
        std::move(scouts), std::move(squadraAB), std::move(squadraCO));
    // open() returns at once and runs no nested event loop; the coroutine suspends on the next
    // line instead.
    d->open();
    co_await SetDialogs::attendiChiusura(QPointer<QDialog>(d.data()));
    std::optional<SanzioneResult> esito;
    // The result is copied out before the dialog is released. Deletion is deferred to the event
    // loop, so handlers still running on the dialog can finish first.
    if (d) {
        esito = d->risultato();
        d->deleteLater();
    }
    co_return esito;
}
