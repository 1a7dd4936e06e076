/*
 * Builds the signatures page from the current match row, the rosters and the bench officials, side
 * by side when there is width for it and in three tabs otherwise. Change signals from seven
 * providers, and resizes that cross a threshold, lead to one deferred rebuild, which discards the
 * whole content and has costruisci() make it again from the providers' state. Between rebuilds the
 * screen carries over little more than the open tab, the two size flags and the pending flag. A
 * tap on an unsigned slot goes through apriSlot() to the signature dialog, and cancelling goes
 * through a check, a question and then FirmeOperazioni. Neither updates the widgets directly: the
 * new state comes back through the providers' signals.
 */
#include "features/firme/firme_screen.h"

#include "core/theme/color_manager.h"
#include "core/theme/icone.h"
#include "core/theme/testo_adattato.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/signature_utils.h"
#include "features/firme/firma_dialog.h"
#include "features/firme/firme_operazioni.h"
#include "features/referee/dialogs/set_dialog_frame.h"
#include "providers/gara_provider.h"
#include "providers/giocatori_provider.h"
#include "providers/home_providers.h"
#include "providers/provider_scope.h"
#include "providers/tesserati_provider.h"
#include "router/app_router.h"
#include "widgets/messenger.h"
#include "widgets/signature_pad.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

namespace {

// Besides being drawn, these mark a slot's state: FirmaSlot compares its border with kAmbra to
// decide on the darker text colour.
const QColor kVerde(0x2E, 0x7D, 0x32);
const QColor kRosso(0xD3, 0x2F, 0x2F);
const QColor kAmbra(0xFF, 0xA0, 0x00);
// Amber text on the slot's pale ground: the border's amber is too light to read (under 2:1).
const QColor kAmbraTesto(0xB2, 0x6A, 0x00);

// The fallback covers a missing name only; a name stored as an empty string is shown empty.
QString nomeCasa(const Gara& g)
{
    return g.squadraCasaNome.value_or(QStringLiteral("Casa"));
}
QString nomeOspite(const Gara& g)
{
    return g.squadraOspiteNome.value_or(QStringLiteral("Ospite"));
}

// Writes the colour for a style sheet with its opacity as a fraction, which QColor::name() would
// leave out: kVerde at 0.05 gives "rgba(46, 125, 50, 0.05)".
QString rgba(const QColor& c, double opacita)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(opacita);
}

QLabel* etichetta(const QString& testo, QWidget* parent, const QString& stile = {})
{
    auto* l = new QLabel(testo, parent);
    // Names come from data, so the text is fixed as plain: a label left to detect its format could
    // render a name with markup in it as rich text.
    l->setTextFormat(Qt::PlainText);
    if (!stile.isEmpty())
        l->setStyleSheet(stile);
    return l;
}

// `sfondo` is pasted into the style sheet as it is, so it must be a colour in style sheet
// notation, such as "#37474F".
QLabel* banda(const QString& testo, const QString& sfondo, QWidget* parent)
{
    auto* l = etichetta(testo, parent,
                        QStringLiteral("background: %1; color: white; font-weight: bold; padding: 6px;").arg(sfondo));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// A label fitted to the room it has: its type shrinks to a legible minimum, and only then a
// name is cut with an ellipsis (its whole form in the tooltip); a heading (`aCapo`) goes on to a
// second line instead, as it names what the column is about.
class Elisa : public QLabel {
public:
    // `aCapo` picks what happens when shrinking is not enough: false cuts the text, true wraps the
    // whole of it.
    Elisa(const QString& testo, QWidget* parent, Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter,
          bool aCapo = false)
        : QLabel(parent)
        , m_testo(testo)
        , m_aCapo(aCapo)
    {
        setAlignment(a);
        setTextFormat(Qt::PlainText);
        setToolTip(testo);
        setMinimumWidth(10);
        // The horizontal hint is ignored, so a long name cannot widen its column: the layout sets
        // the width and the text adapts to it. Without this the two team columns would lose their
        // equal halves.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The full text is set at once so that the label has a height hint before its first
        // resize.
        setText(testo);
    }

protected:
    // Fits the text again from the original string and the base font at every resize, so a label
    // that was shrunk or cut grows back when it gets more room.
    void resizeEvent(QResizeEvent* e) override
    {
        QLabel::resizeEvent(e);
        // The size the style gave it, taken once: later fits start again from there.
        if (!m_base)
            m_base = font();
        const int m = margin();
        // Leaves 4 px spare beyond the margins and stops at zero for a very narrow label: with no
        // margin, a contents width of 104 gives 100 to fit into, and a width of 3 gives 0 rather
        // than -1.
        const int spazio = std::max(0, contentsRect().width() - 2 * m - 4);
        const TestoAdattato t = adattaTesto(m_testo, *m_base, spazio, kMinimoPx);
        // A returned text that differs from the original means it had to be cut even at the
        // smallest size. A heading then drops the cut text and wraps the full one, still in the
        // reduced font.
        const bool aCapo = m_aCapo && t.testo != m_testo;
        setWordWrap(aCapo);
        setFont(t.font);
        setText(aCapo ? m_testo : t.testo);
    }

private:
    static constexpr int kMinimoPx = 11;
    QString m_testo;
    bool m_aCapo = false;
    // Empty until the first resize. Reading font() again later would give the already reduced
    // size, and the text could then only get smaller.
    std::optional<QFont> m_base;
};

struct Giocatore {
    qint64 maglia = 0;
    QString nome;
    bool capitano = false;
};

// Picks either the liberos or everyone else, in the order of the roster. An athlete flagged as
// libero 1 or libero 2 appears only in the list asked for with `liberi` true, so the two lists
// never share an entry.
QList<Giocatore> elenco(const QList<AtletaConPersona>& atleti, bool liberi)
{
    QList<Giocatore> out;
    for (const AtletaConPersona& a : atleti) {
        const bool libero = a.atleta.libero1 || a.atleta.libero2;
        if (libero != liberi)
            continue;
        // A missing shirt number becomes 0 and is dropped together with zero and negative ones: an
        // athlete without a valid number does not appear on this screen at all.
        const qint64 maglia = a.magliaEffettiva().value_or(0);
        if (maglia <= 0)
            continue;
        out.append({maglia, a.personaNome, a.atleta.capitano});
    }
    return out;
}

// One athlete: the shirt (in a bordered circle for the captain) and the name.
QWidget* rigaAtleta(const Giocatore& g, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(4, 2, 4, 2);
    auto* n = etichetta(QString::number(g.maglia), w);
    n->setAlignment(Qt::AlignCenter);
    n->setFixedSize(28, 28);
    // The radius is half of the 28 px square, which turns the border into a circle; change the two
    // together.
    if (g.capitano)
        n->setStyleSheet(QStringLiteral("border: 2px solid black; border-radius: 14px; font-weight: bold;"));
    // The number sits in a cell of fixed width so that the names start at the same point in each
    // row, whatever the number of digits.
    auto* cella = new QWidget(w);
    cella->setFixedWidth(36);
    auto* hc = new QHBoxLayout(cella);
    hc->setContentsMargins(0, 0, 0, 0);
    hc->addWidget(n, 0, Qt::AlignCenter);
    h->addWidget(cella);
    h->addWidget(new Elisa(g.nome, w), 1);
    return w;
}

// Lays the two lists next to each other in halves of equal width with a thin line between them.
// Either list may be empty; its half then stays blank and the line keeps its place.
QWidget* colonne(const QList<Giocatore>& casa, const QList<Giocatore>& ospite, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    for (int lato = 0; lato < 2; ++lato) {
        auto* col = new QWidget(w);
        auto* v = new QVBoxLayout(col);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        for (const Giocatore& g : lato == 0 ? casa : ospite)
            v->addWidget(rigaAtleta(g, col));
        // The stretch takes up the spare height, so the shorter list stays at the top instead of
        // spreading its rows out.
        v->addStretch(1);
        h->addWidget(col, 1);
        if (lato == 0) {
            auto* linea = new QFrame(w);
            linea->setFixedWidth(1);
            linea->setStyleSheet(QStringLiteral("background: #E0E0E0;"));
            h->addWidget(linea);
        }
    }
    return w;
}

// The scroll area takes ownership of `contenuto`, which should already have its layout when it is
// passed in. Scrolling is vertical only: the content is resized to the viewport's width and the
// labels shrink to fit.
QScrollArea* scorrevole(QWidget* contenuto, QWidget* parent)
{
    auto* s = new QScrollArea(parent);
    s->setWidgetResizable(true);
    s->setFrameShape(QFrame::NoFrame);
    s->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    s->setWidget(contenuto);
    return s;
}

// A signature slot: green when signed (the signature, the label along the bottom), else the
// label centred in red (captain) or amber (coach). Only a slot built unsigned reacts to a tap.
class FirmaSlot : public QFrame {
public:
    // The look and the reaction to a tap are settled here once. A slot does not turn from unsigned
    // to signed; the screen's rebuild replaces it with a new one.
    FirmaSlot(const QString& testo, const QString& campo, const std::optional<QString>& firma,
              std::function<void()> onTap, QWidget* parent)
        : QFrame(parent)
        , m_firmato(SignatureUtils::presente(firma))
        , m_onTap(std::move(onTap))
    {
        // The name carries the column, for instance "slotSquadraCasaFirmaCapitano", and the style
        // below selects by it. That keeps the border on the slot itself and off the child widgets,
        // which are frames too.
        setObjectName(QStringLiteral("slot") + campo);
        setAccessibleName(testo);
        // The role is read from the column name: an unsigned slot whose column contains "Capitano"
        // is red, any other is amber.
        const QColor bordo = m_firmato ? kVerde : (campo.contains(QLatin1String("Capitano")) ? kRosso : kAmbra);
        setAttribute(Qt::WA_StyledBackground, true);
        setStyleSheet(QStringLiteral("QFrame#%1 { border: 2px solid %2; border-radius: 8px; background: %3; }")
                          .arg(objectName(), bordo.name(), m_firmato ? rgba(kVerde, 0.05) : QStringLiteral("#FAFAFA")));
        setMinimumHeight(76);
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(2, 2, 2, 2);
        v->setSpacing(0);
        if (m_firmato) {
            auto* vista = new FirmaView(this);
            vista->setFixedHeight(50);
            // Reading the optional without a test rests on m_firmato, so
            // SignatureUtils::presente() must answer false for a missing value.
            vista->setValore(*firma);
            // Gives the view a substitute drawing, a green tick placed around the centre of the
            // rectangle. With y growing downwards it starts 12 px to the left, dips to 9 px below
            // the centre and rises to 10 px above it on the right.
            vista->setFallback([](QPainter& p, const QRect& r) {
                QPen pen(kVerde, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
                p.setPen(pen);
                const QPointF c = QRectF(r).center();
                QPainterPath segno;
                segno.moveTo(c + QPointF(-12, 0));
                segno.lineTo(c + QPointF(-4, 9));
                segno.lineTo(c + QPointF(13, -10));
                p.drawPath(segno);
            });
            v->addWidget(vista);
            auto* strip = new Elisa(testo, this, Qt::AlignCenter, true);
            strip->setStyleSheet(QStringLiteral("background: %1; color: white; font-weight: bold; padding: 2px; "
                                                "border: none; border-radius: 0px;")
                                     .arg(rgba(kVerde, 0.8)));
            v->addWidget(strip);
        } else {
            setCursor(Qt::PointingHandCursor);
            auto* l = etichetta(testo, this,
                                QStringLiteral("color: %1; font-weight: bold; border: none; background: transparent;")
                                    .arg((bordo == kAmbra ? kAmbraTesto : bordo).name()));
            l->setAlignment(Qt::AlignCenter);
            l->setWordWrap(true);
            // As many lines as the label needs: a long team name is never cut off at the bottom.
            v->addWidget(l, 1);
        }
    }
    bool firmato() const { return m_firmato; }

protected:
    // Acts on release and only while the pointer is still inside, so a press can be abandoned by
    // sliding off the slot. The child labels do not handle the mouse themselves, so their events
    // arrive here.
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (!m_firmato && rect().contains(e->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    bool m_firmato;
    std::function<void()> m_onTap;
};

} // namespace

// The layout has to exist before the first ricostruisci(), which adds the content to it. That
// first build is immediate, so the screen has something to show even before any data is loaded.
FirmeScreen::FirmeScreen(ProviderScope& scope, QWidget* parent)
    : QWidget(parent)
    , m_scope(scope)
{
    setObjectName(QStringLiteral("FirmeScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Every source leads to the deferred rebuild, not to a direct one, so several providers
    // changing together cost a single rebuild.
    auto segui = [this](auto* sorgente, auto segnale) { connect(sorgente, segnale, this, &FirmeScreen::pianificaRicostruzione); };
    segui(&scope.get<CurrentGaraProvider>(), &CurrentGaraProvider::changed);
    segui(&scope.get<SelectedPiattaformaProvider>(), &SelectedPiattaformaProvider::changed);
    segui(&scope.get<GiocatoriNotifier>(), &GiocatoriNotifier::changed);
    segui(&scope.get<TesseratiNotifier>(), &TesseratiNotifier::changed);
    segui(&scope.get<GaraIniziataProvider>(), &GaraIniziataProvider::changed);
    segui(&scope.get<IsGaraImpostataProvider>(), &IsGaraImpostataProvider::changed);
    segui(&scope.get<ValidazioneGiocatoriStatusProvider>(), &ValidazioneGiocatoriStatusProvider::changed);
    ricostruisci();
    // After the first frame: the rosters and the officials of the current match.
    QTimer::singleShot(0, this, [this] {
        const auto& gara = m_scope.get<CurrentGaraProvider>().state();
        if (!gara)
            return;
        // The rosters are loaded only if those in memory belong to another match, while the
        // officials are requested again each time the screen is created. Either arrival shows up
        // through the `changed` signals connected above.
        if (m_scope.get<GiocatoriNotifier>().state().garaId != gara->id)
            m_scope.get<GiocatoriNotifier>().caricaDati(gara->id);
        m_scope.get<TesseratiNotifier>().caricaDati(gara->id);
    });
}

// An empty result opens the signing. Of the roster levels only 2 blocks; any other value lets the
// signatures through. For match 12, not set up and at level 2, the list is "/imposta-gara/12"
// followed by "/giocatori".
QList<FirmeBlocker> FirmeScreen::bloccanti(const Gara& gara, bool impostata, int livelloGiocatori)
{
    QList<FirmeBlocker> out;
    if (!impostata)
        out.append({QStringLiteral("IMPOSTA GARA"), QStringLiteral("/imposta-gara/%1").arg(gara.id)});
    if (livelloGiocatori == 2)
        out.append({QStringLiteral("GIOCATORI"), QStringLiteral("/giocatori")});
    return out;
}

QStringList FirmeScreen::ruoli(const Gara& gara)
{
    // This order is also the order of the rows on the screen. A missing apprentice flag counts as
    // false, which leaves five roles.
    QStringList r{QStringLiteral("A"), QStringLiteral("VA"), QStringLiteral("FT"), QStringLiteral("M"), QStringLiteral("D")};
    if (gara.conAllenatorePraticante.value_or(false))
        r << QStringLiteral("AP");
    return r;
}

void FirmeScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // These limits are repeated in ricostruisci() and must stay equal to those, otherwise the
    // comparison below would keep finding a difference and ask for a rebuild at each resize. The
    // first looks at this widget's own width, the second at the whole window.
    const bool ampio = width() >= 700;
    QWidget* finestra = window();
    const bool tutti = finestra && finestra->width() >= 600 && finestra->height() >= 500;
    // Only crossing a limit matters: going from 720 to 690 px wide schedules a rebuild, going on
    // to 650 does not unless the window's own limits are crossed as well.
    if (ampio != m_ampio || tutti != m_tuttiRuoli)
        pianificaRicostruzione();
}

// Joins all requests made before the event loop's next turn into one rebuild. The delay also means
// that the content is not replaced in the middle of the signal or resize that asked for it.
void FirmeScreen::pianificaRicostruzione()
{
    if (m_ricostruzionePendente)
        return;
    m_ricostruzionePendente = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before rebuilding, so a change that arrives during the rebuild schedules another
        // one instead of being lost.
        m_ricostruzionePendente = false;
        ricostruisci();
    });
}

void FirmeScreen::ricostruisci()
{
    // The open tab is saved before the tabs go. In the wide layout there are none and m_tab keeps
    // its last value, so narrowing the screen again returns to the same tab.
    if (m_tabs)
        m_tab = m_tabs->currentIndex();
    // Reset because the old tabs are about to be deleted and costruisci() sets the pointer again
    // only in the narrow layout; a stale pointer would be read at the next rebuild.
    m_tabs = nullptr;
    if (m_contenuto) {
        // The old content is hidden at once, so it takes no room next to the new one, but deleted
        // later because one of its widgets may still be handling an event.
        m_contenuto->hide();
        m_contenuto->deleteLater();
    }
    // Both flags must be up to date before costruisci(), which chooses the layout and the rows
    // from them.
    m_ampio = width() >= 700;
    QWidget* finestra = window();
    m_tuttiRuoli = finestra && finestra->width() >= 600 && finestra->height() >= 500;
    m_contenuto = costruisci();
    layout()->addWidget(m_contenuto);
    // Shown now, not at the layout's next turn: a rebuild under an open dialog must not leave
    // the screen blank.
    m_contenuto->show();
}

// Builds the two team headings. `conCellaRuolo` adds a grey cell between them, as wide as the role
// codes in righeTesserati(), so that headings and columns line up.
QWidget* FirmeScreen::intestazioni(const Gara& gara, bool conCellaRuolo)
{
    const auto& piattaforma = m_scope.get<SelectedPiattaformaProvider>().state();
    const QColor accento = piattaforma ? piattaforma->color() : QColor(0x15, 0x65, 0xC0);
    auto* w = new QWidget(this);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    // The contrast is worked out on the accent as it looks over white at opacity `op`, not on the
    // pure accent. The default blue (21, 101, 192) at 0.75 becomes (79, 139, 207).
    auto testa = [&](const QString& t, double op) {
        auto* l = new Elisa(t, w, Qt::AlignCenter, true);
        // White on the accent; should a light accent leave white under 3:1, the text turns dark.
        const QColor fondo(int(accento.red() * op + 255 * (1 - op)), int(accento.green() * op + 255 * (1 - op)),
                           int(accento.blue() * op + 255 * (1 - op)));
        const bool bianco = ColorManager::contrasto(Qt::white, fondo) >= 3.0;
        l->setStyleSheet(QStringLiteral("background: %1; color: %2; font-weight: bold; padding: 4px;")
                             .arg(rgba(accento, op), bianco ? QStringLiteral("white") : QStringLiteral("#1a1b20")));
        return l;
    };
    // The scoresheet letters of the coin toss, as everywhere else: the home team is "B" when the
    // match row says so.
    const bool casaB = gara.squadraCasaAB.value_or(QString()) == QLatin1String("B");
    // Anything other than "B" in the row, a missing value included, gives "A" to the home team;
    // the away team gets the other letter.
    const QString letteraCasa = casaB ? QStringLiteral("B") : QStringLiteral("A");
    const QString letteraOspite = casaB ? QStringLiteral("A") : QStringLiteral("B");
    // Home a shade darker than away, both dark enough for white text on the application's blue.
    h->addWidget(testa(letteraCasa + QStringLiteral(" - ") + nomeCasa(gara), 0.9), 1);
    if (conCellaRuolo) {
        auto* c = new QLabel(w);
        c->setFixedWidth(36);
        c->setStyleSheet(QStringLiteral("background: #9E9E9E;"));
        h->addWidget(c);
    }
    h->addWidget(testa(letteraOspite + QStringLiteral(" - ") + nomeOspite(gara), 0.75), 1);
    return w;
}

QWidget* FirmeScreen::pannelloAtleti(const Gara& gara)
{
    const GiocatoriState& gs = m_scope.get<GiocatoriNotifier>().state();
    // The notifier may still hold the rosters of another match until loading ends. The lists then
    // stay empty rather than show the wrong athletes under these teams' names.
    const bool stessa = gs.garaId == gara.id;
    const QList<AtletaConPersona> casa = stessa ? gs.atletiCasa : QList<AtletaConPersona>();
    const QList<AtletaConPersona> ospite = stessa ? gs.atletiOspite : QList<AtletaConPersona>();
    auto* w = new QWidget(this);
    w->setObjectName(QStringLiteral("elencoAtleti"));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(banda(QStringLiteral("ELENCO ATLETI"), QStringLiteral("#37474F"), w));
    v->addWidget(intestazioni(gara, false));
    auto* corpo = new QWidget(w);
    auto* cv = new QVBoxLayout(corpo);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(0);
    cv->addWidget(colonne(elenco(casa, false), elenco(ospite, false), corpo));
    const auto liberiCasa = elenco(casa, true);
    const auto liberiOspite = elenco(ospite, true);
    // One team with a libero is enough for the band to appear; the other team's half is then
    // blank.
    if (!liberiCasa.isEmpty() || !liberiOspite.isEmpty()) {
        cv->addWidget(banda(QStringLiteral("LIBERO"), QStringLiteral("#757575"), corpo));
        cv->addWidget(colonne(liberiCasa, liberiOspite, corpo));
    }
    cv->addStretch(1);
    v->addWidget(scorrevole(corpo, w), 1);
    return w;
}

// Writes a row per role with the home name, the code and the away name. With `soloAssegnati` a
// role is left out only if neither team has filled it; if just one has, the row stays with a blank
// on the other side.
QWidget* FirmeScreen::righeTesserati(const Gara& gara, bool soloAssegnati)
{
    const TesseratiState& ts = m_scope.get<TesseratiNotifier>().state();
    auto* w = new QWidget(this);
    w->setObjectName(QStringLiteral("righeTesserati"));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    for (const QString& ruolo : ruoli(gara)) {
        const auto casa = ts.assegnazione(true, ruolo);
        const auto ospite = ts.assegnazione(false, ruolo);
        if (soloAssegnati && !casa && !ospite)
            continue;
        auto* riga = new QWidget(w);
        riga->setObjectName(QStringLiteral("ruolo") + ruolo);
        auto* h = new QHBoxLayout(riga);
        h->setContentsMargins(4, 3, 4, 3);
        h->setSpacing(0);
        // The home name is aligned right and the away name left, so both sit against the code in
        // the middle.
        h->addWidget(new Elisa(casa ? casa->nome : QString(), riga, Qt::AlignRight | Qt::AlignVCenter), 1);
        auto* codice = etichetta(ruolo, riga, QStringLiteral("font-weight: bold;"));
        codice->setAlignment(Qt::AlignCenter);
        codice->setFixedWidth(36);
        h->addWidget(codice);
        h->addWidget(new Elisa(ospite ? ospite->nome : QString(), riga), 1);
        v->addWidget(riga);
    }
    return w;
}

// `campo` is the column name without its "Gara" prefix, as FirmeOperazioni expects; `et` is
// written on the slot and `titolo` goes to the dialog. The tap handler keeps its own copies, since
// it runs long after this call has returned.
QWidget* FirmeScreen::slot(const Gara& gara, const QString& campo, const QString& et, const QString& titolo)
{
    const auto firma = FirmeOperazioni::firmaDi(gara, campo);
    return new FirmaSlot(et, campo, firma, [this, titolo, campo, firma] { apriSlot(titolo, campo, firma); }, this);
}

// Starts the dialog and returns without waiting for it. A signature stored there appears here when
// the current match changes and the screen is rebuilt.
void FirmeScreen::apriSlot(QString titolo, QString campo, std::optional<QString> firma)
{
    fireAndForget(showFirmaDialog(m_scope, this, titolo, campo, firma));
}

// With blockers it returns early with the list of sections to fix, so no slot exists to be tapped.
// `compatto` changes only the coaches' labels.
QWidget* FirmeScreen::areaFirme(const Gara& gara, const QList<FirmeBlocker>& blocchi, bool compatto)
{
    if (!blocchi.isEmpty()) {
        auto* w = new QWidget(this);
        w->setObjectName(QStringLiteral("firmeBloccate"));
        auto* v = new QVBoxLayout(w);
        v->addStretch(1);
        auto* testo = etichetta(blocchi.size() == 1
                                    ? QStringLiteral("Per effettuare le firme di capitani e allenatori bisogna prima "
                                                     "sistemare la seguente sezione:")
                                    : QStringLiteral("Per effettuare le firme di capitani e allenatori bisogna prima "
                                                     "sistemare le seguenti sezioni:"),
                                w);
        testo->setWordWrap(true);
        testo->setAlignment(Qt::AlignCenter);
        v->addWidget(testo);
        for (const FirmeBlocker& b : blocchi) {
            // The section is recognised by its text, so a label changed in bloccanti() must change
            // here too, or the button takes the icon and colour of the athletes.
            const bool imposta = b.etichetta == QLatin1String("IMPOSTA GARA");
            auto* bt = new QPushButton(b.etichetta, w);
            bt->setObjectName(QStringLiteral("bloccante"));
            bt->setIcon(Icone::icona(imposta ? QStringLiteral("assignment") : QStringLiteral("people"), Qt::white));
            bt->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; "
                                             "border: none; border-radius: 6px; padding: 10px 18px; }")
                                  .arg(imposta ? QStringLiteral("#00897B") : QStringLiteral("#EF6C00")));
            // A copy for the handler: the loop's reference is gone by the time the button is
            // clicked.
            const QString percorso = b.percorso;
            connect(bt, &QPushButton::clicked, this, [this, percorso] { m_scope.get<AppRouter>().go(percorso); });
            v->addWidget(bt, 0, Qt::AlignHCenter);
        }
        v->addStretch(1);
        return w;
    }
    const TesseratiState& ts = m_scope.get<TesseratiNotifier>().state();
    // Finds the name shown in brackets in the dialog's title: the first athlete flagged as
    // captain, or an empty string if there is none or if the rosters are those of another match.
    auto capitano = [&](bool casa) {
        const GiocatoriState& gs = m_scope.get<GiocatoriNotifier>().state();
        if (gs.garaId != gara.id)
            return QString();
        for (const AtletaConPersona& a : gs.atleti(casa))
            if (a.atleta.capitano)
                return a.personaNome;
        return QString();
    };
    auto allenatore = [&](bool casa) {
        const auto a = ts.assegnazione(casa, QStringLiteral("A"));
        return a ? a->nome : QString();
    };
    const QString H = nomeCasa(gara), O = nomeOspite(gara);
    auto* w = new QWidget(this);
    w->setObjectName(QStringLiteral("areaSlot"));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(8, 8, 8, 8);
    v->setSpacing(8);
    auto* capitani = new QHBoxLayout();
    capitani->setSpacing(8);
    capitani->addWidget(slot(gara, QStringLiteral("SquadraCasaFirmaCapitano"), QStringLiteral("Firma Capitano ") + H,
                             QStringLiteral("Firma Capitano: ") + H + QStringLiteral(" (") + capitano(true) + QLatin1Char(')')), 1);
    capitani->addWidget(slot(gara, QStringLiteral("SquadraOspiteFirmaCapitano"), QStringLiteral("Firma Capitano ") + O,
                             QStringLiteral("Firma Capitano: ") + O + QStringLiteral(" (") + capitano(false) + QLatin1Char(')')), 1);
    v->addLayout(capitani);
    // A coach gets a slot only when the match row holds a non-empty value in this column. With
    // neither team having one, the whole second row is left out.
    const bool allCasa = gara.squadraCasaMatricolaA && !gara.squadraCasaMatricolaA->isEmpty();
    const bool allOspite = gara.squadraOspiteMatricolaA && !gara.squadraOspiteMatricolaA->isEmpty();
    if (allCasa || allOspite) {
        auto* allenatori = new QHBoxLayout();
        allenatori->setSpacing(8);
        // The narrow layout puts the team's name on a line of its own, as two slots side by side
        // leave little width.
        auto etAll = [&](const QString& n) {
            return compatto ? QStringLiteral("Allenatore\n") + n : QStringLiteral("Firma Allenatore ") + n;
        };
        // An empty widget takes the place of a missing coach, so the other slot stays in its own
        // half, under its team's captain, instead of filling the row.
        if (allCasa)
            allenatori->addWidget(slot(gara, QStringLiteral("SquadraCasaFirmaAllenatore"), etAll(H),
                                       QStringLiteral("Firma Allenatore: ") + H + QStringLiteral(" (") + allenatore(true) + QLatin1Char(')')), 1);
        else
            allenatori->addWidget(new QWidget(w), 1);
        if (allOspite)
            allenatori->addWidget(slot(gara, QStringLiteral("SquadraOspiteFirmaAllenatore"), etAll(O),
                                       QStringLiteral("Firma Allenatore: ") + O + QStringLiteral(" (") + allenatore(false) + QLatin1Char(')')), 1);
        else
            allenatori->addWidget(new QWidget(w), 1);
        v->addLayout(allenatori);
    }
    const bool almenoUna = SignatureUtils::presente(gara.squadraCasaFirmaCapitano)
                           || SignatureUtils::presente(gara.squadraOspiteFirmaCapitano)
                           || SignatureUtils::presente(gara.squadraCasaFirmaAllenatore)
                           || SignatureUtils::presente(gara.squadraOspiteFirmaAllenatore);
    // Offered as soon as one of the four signatures exists, and withdrawn once the match has
    // started.
    if (almenoUna && !m_scope.get<GaraIniziataProvider>().value()) {
        auto* annulla = new QPushButton(QStringLiteral("Annulla Firme pre-partita"), w);
        annulla->setObjectName(QStringLiteral("annullaFirme"));
        annulla->setIcon(Icone::icona(QStringLiteral("delete"), Qt::white));
        annulla->setStyleSheet(QStringLiteral("QPushButton { background: #D32F2F; color: white; font-weight: bold; "
                                              "border: none; border-radius: 6px; padding: 10px; }"));
        connect(annulla, &QPushButton::clicked, this, &FirmeScreen::annullaFirme);
        v->addWidget(annulla);
    }
    v->addStretch(1);
    return scorrevole(w, this);
}

// Makes the whole content for the current state and returns it for ricostruisci() to place.
// Without a match it is just a message; the code after that can rely on the row being there.
QWidget* FirmeScreen::costruisci()
{
    const auto& garaOpt = m_scope.get<CurrentGaraProvider>().state();
    if (!garaOpt) {
        auto* l = etichetta(QStringLiteral("Nessuna gara selezionata"), this);
        l->setAlignment(Qt::AlignCenter);
        return l;
    }
    const Gara& gara = *garaOpt;
    const auto blocchi = bloccanti(gara, m_scope.get<IsGaraImpostataProvider>().state(),
                                   m_scope.get<ValidazioneGiocatoriStatusProvider>().state());
    auto* w = new QWidget(this);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    if (m_ampio) {
        auto* riga = new QHBoxLayout();
        riga->setSpacing(0);
        // The athletes take three fifths of the width and the right-hand side, with officials and
        // signatures, the other two.
        riga->addWidget(pannelloAtleti(gara), 3);
        auto* divisore = new QFrame(w);
        divisore->setFixedWidth(1);
        divisore->setStyleSheet(QStringLiteral("background: #BDBDBD;"));
        riga->addWidget(divisore);
        auto* destra = new QWidget(w);
        destra->setObjectName(QStringLiteral("tesseratiFirme"));
        auto* dv = new QVBoxLayout(destra);
        dv->setContentsMargins(0, 0, 0, 0);
        dv->setSpacing(0);
        dv->addWidget(banda(QStringLiteral("TESSERATI AMMESSI IN PANCHINA"), QStringLiteral("#37474F"), destra));
        dv->addWidget(intestazioni(gara, true));
        // In a small window the roles nobody fills are dropped, which leaves more height for the
        // signature slots below.
        dv->addWidget(righeTesserati(gara, !m_tuttiRuoli));
        dv->addWidget(banda(QStringLiteral("FIRME"), QStringLiteral("#37474F"), destra));
        dv->addWidget(areaFirme(gara, blocchi, false), 1);
        riga->addWidget(destra, 2);
        v->addLayout(riga, 1);
    } else {
        const auto& piattaforma = m_scope.get<SelectedPiattaformaProvider>().state();
        const QColor accento = piattaforma ? piattaforma->color() : QColor(0x15, 0x65, 0xC0);
        // Kept in a member so that the next rebuild can read which tab is open.
        m_tabs = new QTabWidget(w);
        m_tabs->setDocumentMode(true);
        m_tabs->tabBar()->setExpanding(true);
        m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab { color: #757575; font-weight: bold; padding: 8px; } "
                                             "QTabBar::tab:selected { color: %1; border-bottom: 2px solid %1; }")
                                  .arg(accento.name()));
        m_tabs->addTab(pannelloAtleti(gara), QStringLiteral("ATLETI"));
        auto* tess = new QWidget(m_tabs);
        auto* tv = new QVBoxLayout(tess);
        tv->setContentsMargins(0, 0, 0, 0);
        tv->setSpacing(0);
        tv->addWidget(intestazioni(gara, true));
        tv->addWidget(righeTesserati(gara, true));
        tv->addStretch(1);
        m_tabs->addTab(tess, QStringLiteral("TESSERATI"));
        m_tabs->addTab(areaFirme(gara, blocchi, true), QStringLiteral("FIRME"));
        // The saved index follows the order of the tabs added above: 0 athletes, 1 officials, 2
        // signatures. The upper limit must follow if a tab is added or removed.
        m_tabs->setCurrentIndex(std::clamp(m_tab, 0, 2));
        v->addWidget(m_tabs, 1);
    }
    // The closing bar depends on the two captains alone: a coach's signature still missing does
    // not hold it back. It only leads to the home page and stores nothing.
    if (SignatureUtils::presente(gara.squadraCasaFirmaCapitano) && SignatureUtils::presente(gara.squadraOspiteFirmaCapitano)) {
        auto* barra = new QPushButton(QStringLiteral("FIRME EFFETTUATE"), w);
        barra->setObjectName(QStringLiteral("firmeEffettuate"));
        barra->setStyleSheet(QStringLiteral("QPushButton { background: #2E7D32; color: white; font-weight: bold; "
                                            "border: none; padding: 12px; }"));
        connect(barra, &QPushButton::clicked, this, [this] { m_scope.get<AppRouter>().go(QStringLiteral("/")); });
        v->addWidget(barra);
    }
    return w;
}

// Checks the line-up first, so the question is not asked when the answer could not be carried out;
// the write itself follows only after a confirmation.
void FirmeScreen::annullaFirme()
{
    const auto& gara = m_scope.get<CurrentGaraProvider>().state();
    if (!gara)
        return;
    const auto n = FirmeOperazioni::contaFormazioniConMaglia(m_scope, gara->id);
    Messenger* messenger = Messenger::of(this);
    // A failed count is not taken as zero: the error is shown and the signatures stay as they are.
    if (!n) {
        if (messenger)
            messenger->showNotice(n.testo(), 4000, QColor(0xD3, 0x2F, 0x2F));
        return;
    }
    if (*n > 0) {
        if (messenger)
            messenger->showNotice(QStringLiteral("Impossibile annullare le firme: ci sono giocatori in formazione"), 4000,
                                  QColor(0xD3, 0x2F, 0x2F));
        return;
    }
    // `gara` refers to the provider's own state, which may change or empty while the question is
    // open. The copy keeps the cancellation on the match the user was asked about.
    const Gara g = *gara;
    QPointer<FirmeScreen> self(this);
    // The lambda captures nothing on purpose: it is destroyed when this function returns, while
    // the coroutine goes on waiting for the answer. Its parameters are copied into the coroutine
    // and live as long as it does.
    auto passo = [](QPointer<FirmeScreen> self, Gara g) -> QCoro::Task<void> {
        const QPointer<QWidget> contesto = self.data();
        const auto si = co_await SetDialogs::conferma(
            contesto, QStringLiteral("Annulla firme"),
            QStringLiteral("Verranno annullate le firme per permettere modifiche a IMPOSTA GARA, GIOCATORI e TESSERATI.\n\n"
                           "Si conferma l'annullamento?"),
            QStringLiteral("No"), QStringLiteral("Si, annulla"));
        // The screen may have been closed during the wait, so `self` is tested before any use. A
        // dialog that ends without an answer counts as a no.
        if (!self || !si.value_or(false))
            co_return;
        // The operation refuses by itself if a shirt number has entered the line-up in the
        // meantime, so the count made before the question need not still hold.
        const Esito e = FirmeOperazioni::annullaFirmePrePartita(self->m_scope, g);
        // `self` is tested again because the write changes the current match, and what listens to
        // that could close the screen.
        if (e.haMessaggio() && self)
            if (Messenger* m = Messenger::of(self))
                m->showNotice(e.testo(), 4000, QColor(0xD3, 0x2F, 0x2F));
    };
    fireAndForget(passo(self, g));
}
