/*
 * Builds and drives the live scoring page, turning engine and provider state into widgets and
 * presses into engine actions or presenter dialogs. aggiorna() derives what is shown, and provider
 * changes lead to it. Engine changes pass through suCambioMotore first, which compares the old
 * state with the new one and runs the resulting reactions. Loading starts at the first show, and
 * the content stays hidden until it has finished. Flows that wait for a dialog are coroutines, and
 * those that touch the screen afterwards first check a QPointer to it. Two flags keep the set-end
 * and court-side flows from running twice at once.
 */
#include "features/referee/referee_screen.h"

#include "core/responsive/responsive.h"
#include "core/utils/error_hooks.h"
#include "core/utils/error_logger.h"
#include "core/utils/fire_and_forget.h"
#include "features/referee/referee_azioni.h"
#include "features/referee/referee_widgets.h"
#include "features/referee/side_panel.h"
#include "features/referee/side_panel_flows.h"
#include "providers/auth_provider.h"
#include "providers/config_provider.h"
#include "providers/gara_provider.h"
#include "providers/giocatori_provider.h"
#include "providers/home_providers.h"
#include "providers/provider_scope.h"
#include "providers/referee_provider/referee_db.h"
#include "providers/referee_provider/referee_provider.h"
#include "providers/referee_provider/referee_rules.h"
#include "providers/referee_provider/scout_descriptions.h"
#include "router/app_router.h"
#include "widgets/dialog_header.h"
#include "widgets/messenger.h"

#include <qcorotimer.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// On the centre buttons green and red carry meaning: line-up complete or not, first server chosen
// or not.
const QColor kBluGrigio(0x37, 0x47, 0x4F);
const QColor kVerde(0x43, 0xA0, 0x47);
const QColor kRosso(0xE5, 0x39, 0x35);
const QColor kBlu(0x19, 0x76, 0xD2);
const QColor kGrigio(0x9E, 0x9E, 0x9E);

// Moves each channel the fraction `quanto` of its way to white: 0.2 with 0.75 gives 0.2 + 0.8 *
// 0.75 = 0.8. Zero keeps the colour and 1 gives white, and `quanto` must stay within that range.
// The alpha of `c` is not carried over, so the result is opaque.
QColor versoBianco(const QColor& c, qreal quanto)
{
    return QColor::fromRgbF(c.redF() + (1 - c.redF()) * quanto, c.greenF() + (1 - c.greenF()) * quanto,
                            c.blueF() + (1 - c.blueF()) * quanto);
}

} // namespace

// ---- centre area --------------------------------------------------------------------------------

CenterArea::CenterArea(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_rigaPunteggio(new QWidget(this))
    , m_layoutPunteggio(new QHBoxLayout(m_rigaPunteggio))
    , m_puntoSx(new BottoneScalato(QStringLiteral("PUNTO SX"), m_rigaPunteggio))
    , m_puntoDx(new BottoneScalato(QStringLiteral("PUNTO DX"), m_rigaPunteggio))
    , m_formSx(new BottoneScalato(QStringLiteral("FORMAZIONE SX"), m_rigaPunteggio))
    , m_formDx(new BottoneScalato(QStringLiteral("FORMAZIONE DX"), m_rigaPunteggio))
    , m_punteggio(new PunteggioCliccabile(m_rigaPunteggio))
    , m_campo(new VolleyballCourt(this))
    , m_rigaInizio(new QWidget(this))
    , m_pallaSx(new BottoneScalato(QStringLiteral("\u2190 Palla a SX"), m_rigaInizio))
    , m_inizia(new BottoneScalato(QStringLiteral("INIZIA SET"), m_rigaInizio))
    , m_pallaDx(new BottoneScalato(QStringLiteral("Palla a DX \u2192"), m_rigaInizio))
{
    // The rows are not added to m_layout here, because their order depends on a setting. imposta
    // does it.
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->setSpacing(4);
    m_layoutPunteggio->setContentsMargins(0, 0, 0, 0);
    // The point and line-up buttons of a side sit next to each other because imposta shows one
    // pair or the other. A hidden widget takes no room, so the visible pair always flanks the
    // score.
    m_layoutPunteggio->addWidget(m_puntoSx, 1);
    m_layoutPunteggio->addWidget(m_formSx, 1);
    m_layoutPunteggio->addWidget(m_punteggio);
    m_layoutPunteggio->addWidget(m_puntoDx, 1);
    m_layoutPunteggio->addWidget(m_formDx, 1);
    m_puntoSx->setObjectName(QStringLiteral("puntoSx"));
    m_puntoDx->setObjectName(QStringLiteral("puntoDx"));
    m_formSx->setObjectName(QStringLiteral("formazioneSx"));
    m_formDx->setObjectName(QStringLiteral("formazioneDx"));
    // The visible text contains an arrow, so assistive tools are given the plain words.
    m_pallaSx->setAccessibleName(QStringLiteral("Palla a SX"));
    m_pallaDx->setAccessibleName(QStringLiteral("Palla a DX"));
    m_inizia->setObjectName(QStringLiteral("iniziaSet"));

    auto* ri = new QHBoxLayout(m_rigaInizio);
    ri->setContentsMargins(0, 0, 0, 0);
    ri->addWidget(m_pallaSx, 1);
    ri->addWidget(m_inizia);
    ri->addWidget(m_pallaDx, 1);
    m_inizia->impostaStile(kBluGrigio, kGrigio, 16);

    // The side is resolved at the press and not when connecting, since the teams change sides
    // during a match. Points are signalled with the CO name of the team, line-ups and serve with
    // its AB letter, and the receiving slots expect exactly that.
    connect(m_puntoSx, &QPushButton::clicked, this, [this] { Q_EMIT punto(m_valori.schermo.sxCO); });
    connect(m_puntoDx, &QPushButton::clicked, this, [this] { Q_EMIT punto(m_valori.schermo.dxCO); });
    connect(m_formSx, &QPushButton::clicked, this, [this] { Q_EMIT formazione(m_valori.schermo.sxAB); });
    connect(m_formDx, &QPushButton::clicked, this, [this] { Q_EMIT formazione(m_valori.schermo.dxAB); });
    connect(m_pallaSx, &QPushButton::clicked, this, [this] { Q_EMIT palla(m_valori.schermo.sxAB); });
    connect(m_pallaDx, &QPushButton::clicked, this, [this] { Q_EMIT palla(m_valori.schermo.dxAB); });
    connect(m_inizia, &QPushButton::clicked, this, &CenterArea::inizia);
    connect(m_punteggio, &PunteggioCliccabile::toccato, this, &CenterArea::correzionePunteggio);
}

void CenterArea::imposta(const Valori& v)
{
    // Stored before anything else, because the button handlers read the teams from this copy.
    m_valori = v;
    const DatiSchermo& d = v.schermo;
    const DatiCentro& c = v.centro;
    const EtichetteCentro e = etichetteCentro(v.stretto);
    const qreal etichetta = v.compatto ? 12 : 16;

    // Score row above or below the court; in the compact layout 1 part against 6 for the court.
    if (m_sottoCampo != v.punteggioSottoCampo) {
        // The rows are rearranged only when the setting changes. A box layout cannot swap items,
        // so all three rows are taken out and added again in the new order, with the start row
        // last in both cases. The widgets themselves stay children of this area.
        m_sottoCampo = v.punteggioSottoCampo;
        m_layout->removeWidget(m_rigaPunteggio);
        m_layout->removeWidget(m_campo);
        m_layout->removeWidget(m_rigaInizio);
        if (v.punteggioSottoCampo) {
            m_layout->addWidget(m_campo);
            m_layout->addWidget(m_rigaPunteggio);
        } else {
            m_layout->addWidget(m_rigaPunteggio);
            m_layout->addWidget(m_campo);
        }
        m_layout->addWidget(m_rigaInizio);
    }
    // Must follow the rearrangement above: a widget that is removed and added again has lost its
    // stretch factor.
    m_layout->setStretchFactor(m_campo, 6);
    m_layout->setStretchFactor(m_rigaPunteggio, v.compatto ? 1 : 0);
    if (v.compatto) {
        // setFixedHeight in the other branch sets both the minimum and the maximum, so both have
        // to be released here. Otherwise the row would stay at 70 and the 1 to 6 split could not
        // take effect.
        m_rigaPunteggio->setMinimumHeight(0);
        m_rigaPunteggio->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        m_rigaPunteggio->setFixedHeight(70);
    }
    m_layout->setSpacing(v.compatto ? 2 : 4);
    m_layout->setContentsMargins(v.compatto ? 2 : 4, v.compatto ? 2 : 4, v.compatto ? 2 : 4, v.compatto ? 2 : 4);
    m_layoutPunteggio->setSpacing(v.compatto ? 4 : 8);

    // The two pairs are exact opposites of one flag, so a side never shows both buttons or
    // neither.
    m_puntoSx->setVisible(c.modoPunti);
    m_puntoDx->setVisible(c.modoPunti);
    m_formSx->setVisible(!c.modoPunti);
    m_formDx->setVisible(!c.modoPunti);
    m_puntoSx->setText(e.puntoSx);
    m_puntoDx->setText(e.puntoDx);
    m_formSx->setText(e.formazioneSx);
    m_formDx->setText(e.formazioneDx);
    m_puntoSx->setEnabled(c.puntiAbilitati);
    m_puntoDx->setEnabled(c.puntiAbilitati);
    m_puntoSx->impostaStile(kBlu, kGrigio, etichetta);
    m_puntoDx->impostaStile(kBlu, kGrigio, etichetta);
    m_formSx->impostaStile(d.sxFormazioneCompleta ? kVerde : kRosso,
                           (d.sxFormazioneCompleta ? kVerde : kRosso).lighter(140), etichetta);
    m_formDx->impostaStile(d.dxFormazioneCompleta ? kVerde : kRosso,
                           (d.dxFormazioneCompleta ? kVerde : kRosso).lighter(140), etichetta);
    m_formSx->setEnabled(c.formazioneSxAbilitata);
    m_formDx->setEnabled(c.formazioneDxAbilitata);

    m_punteggio->imposta(d.sxPunti, d.dxPunti, d.sxServe, d.dxServe, c.punteggioCliccabile, v.compatto, v.stretto);

    // The row and the two serve buttons have separate flags, so the row can appear with the start
    // button alone.
    m_rigaInizio->setVisible(c.mostraRigaInizio);
    m_rigaInizio->setFixedHeight(v.compatto ? 30 : 48);
    m_pallaSx->setVisible(c.primoServizioDaScegliere);
    m_pallaDx->setVisible(c.primoServizioDaScegliere);
    // Both serve buttons share one colour, which tells whether a first server has been chosen but
    // not which team it is.
    const QColor palla = c.primoServizioScelto ? kVerde : kRosso;
    m_pallaSx->impostaStile(palla, palla.lighter(140), etichetta);
    m_pallaDx->impostaStile(palla, palla.lighter(140), etichetta);
    m_pallaSx->setEnabled(c.servizioAbilitato);
    m_pallaDx->setEnabled(c.servizioAbilitato);
    m_inizia->setEnabled(c.setPuoIniziare);
    m_inizia->impostaStile(kBluGrigio, kGrigio, etichetta);
    if (c.primoServizioDaScegliere) {
        m_inizia->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        // Between the two serve buttons the start button takes the maximum width of the score, or
        // 168 while the score has no width.
        m_inizia->setFixedWidth(m_punteggio->width() > 0 ? m_punteggio->maximumWidth() : 168);
    } else {
        // Undoes the fixed width of the other branch. Both limits must be reset, or the button
        // would stay narrow when it has the row to itself.
        m_inizia->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_inizia->setMinimumWidth(0);
        m_inizia->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

// ---- the screen ---------------------------------------------------------------------------------

RefereeScreen::RefereeScreen(ProviderScope& scope, int garaId, QWidget* parent)
    : RefereeScreen(scope, garaId, std::make_shared<RefereeScreenPresenterDefault>(scope), parent)
{
}

// The presenter is shared because running flows hold their own copy of the pointer, so it can
// outlive the screen until the last of them ends.
RefereeScreen::RefereeScreen(ProviderScope& scope, int garaId, std::shared_ptr<RefereeScreenPresenter> presenter,
                             QWidget* parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_motore(scope.get<RefereeNotifier>())
    , m_garaId(garaId)
    , m_presenter(std::move(presenter))
{
    setObjectName(QStringLiteral("RefereeScreen"));
    costruisci();
    // Taken before connecting, so the first change is compared with the state found at
    // construction. A set end already pending by then is looked for separately in _loadData.
    m_precedente = m_motore.state();
    // The engine is connected to suCambioMotore alone, which calls aggiorna itself. Connecting it
    // to aggiorna as well would redraw twice for each change.
    connect(&m_motore, &RefereeNotifier::changed, this, &RefereeScreen::suCambioMotore);
    connect(&scope.get<CurrentGaraProvider>(), &CurrentGaraProvider::changed, this, &RefereeScreen::aggiorna);
    connect(&scope.get<GiocatoriNotifier>(), &GiocatoriNotifier::changed, this, &RefereeScreen::aggiorna);
    connect(&scope.get<ValidazioneFirmeStatusProvider>(), &ValidazioneFirmeStatusProvider::changed, this,
            &RefereeScreen::aggiorna);
    connect(&scope.get<SelectedPiattaformaProvider>(), &SelectedPiattaformaProvider::changed, this,
            &RefereeScreen::aggiorna);
    connect(&scope.get<ConfigNotifier>(), &ConfigNotifier::changed, this, &RefereeScreen::aggiorna);
    connect(&scope.get<PuntoCooldownNotifier>(), &PuntoCooldownNotifier::changed, this, &RefereeScreen::aggiorna);
    // No signal has arrived yet, so the first page has to be chosen explicitly.
    aggiorna();
}

RefereeScreen::~RefereeScreen() = default;

void RefereeScreen::costruisci()
{
    // Shows one of three pages at a time: no match, loading or content. aggiorna picks which.
    m_pagine = new QStackedLayout(this);

    auto* nessuna = new QLabel(QStringLiteral("Nessuna gara selezionata"), this);
    nessuna->setAlignment(Qt::AlignCenter);
    m_nessunaGara = nessuna;

    m_caricamento = new QWidget(this);
    auto* lc = new QVBoxLayout(m_caricamento);
    auto* barra = new QProgressBar(m_caricamento);
    // A range of 0 to 0 makes the bar a busy indicator, as the progress of the loading is not
    // known.
    barra->setRange(0, 0);
    barra->setMaximumWidth(240);
    barra->setTextVisible(false);
    barra->setAccessibleName(QStringLiteral("Caricamento"));
    lc->addStretch();
    lc->addWidget(barra, 0, Qt::AlignCenter);
    lc->addStretch();

    m_contenuto = new QWidget(this);
    auto* v = new QVBoxLayout(m_contenuto);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_teamBar = new TeamBar(m_contenuto);
    v->addWidget(m_teamBar);
    m_riga = new QHBoxLayout();
    m_riga->setContentsMargins(0, 0, 0, 0);
    m_riga->setSpacing(0);
    v->addLayout(m_riga, 1);
    m_pannelloSx = new SidePanel(m_contenuto);
    m_pannelloDx = new SidePanel(m_contenuto);
    for (SidePanel* p : {m_pannelloSx, m_pannelloDx}) {
        p->setObjectName(p == m_pannelloSx ? QStringLiteral("pannelloSx") : QStringLiteral("pannelloDx"));
        // A QWidget subclass does not paint a style sheet background unless this attribute is set.
        p->setAttribute(Qt::WA_StyledBackground);
        p->setStyleSheet(QStringLiteral("SidePanel { background: #263238; }"));
        // The horizontal size hint is ignored here and on the centre column, so the stretch
        // factors decide the widths. With 3, 14 and 3, a row 1000 wide gives 150, 700 and 150,
        // unless a minimum width intervenes.
        p->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        p->layout()->setContentsMargins(4, 4, 4, 4);
        // The handler captures this flag by value, since the loop variable `p` is gone by the time
        // a button is pressed.
        const bool sinistra = p == m_pannelloSx;
        connect(p, &SidePanel::premuto, this, [this, sinistra](int i) { azionePannello(sinistra, i); });
    }
    auto* colonna = new QWidget(m_contenuto);
    colonna->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    auto* lcol = new QVBoxLayout(colonna);
    lcol->setContentsMargins(0, 0, 0, 0);
    lcol->setSpacing(0);
    m_centro = new CenterArea(colonna);
    m_footer = new Footer(colonna);
    lcol->addWidget(m_centro, 1);
    lcol->addWidget(m_footer);
    m_riga->addWidget(m_pannelloSx, 3);
    m_riga->addWidget(colonna, 14);
    m_riga->addWidget(m_pannelloDx, 3);

    m_pagine->addWidget(m_nessunaGara);
    m_pagine->addWidget(m_caricamento);
    m_pagine->addWidget(m_contenuto);

    connect(m_centro, &CenterArea::punto, this, &RefereeScreen::registraPuntoConPausa);
    connect(m_centro, &CenterArea::palla, this, &RefereeScreen::onPallaPressed);
    // The line-up dialog is a plain call, while the dialogs below return tasks. Signal handlers
    // cannot wait for a task, so those are started detached.
    connect(m_centro, &CenterArea::formazione, this, [this](const QString& ab) {
        m_presenter->showFormazioneDialog(this, ab);
    });
    connect(m_centro, &CenterArea::inizia, this, [this] { fireAndForget(m_presenter->showInizioSetDialog(this)); });
    connect(m_centro, &CenterArea::correzionePunteggio, this, [this] { fireAndForget(correzionePunteggio()); });
    connect(m_teamBar, &TeamBar::toccoSinistra, this,
            [this] { fireAndForget(m_presenter->showCampoPanchinaDialog(this, m_dati.sxAB)); });
    connect(m_teamBar, &TeamBar::toccoDestra, this,
            [this] { fireAndForget(m_presenter->showCampoPanchinaDialog(this, m_dati.dxAB)); });
    connect(m_teamBar, &TeamBar::toccoSet, this, [this] { fireAndForget(_apriRiassuntoSet()); });
    m_centro->campo()->onTapTessera = [this](const DatiTessera& t) {
        // The key of a tile starts with the CO name of its team, and this is how the side is
        // found. The history dialog wants the AB letter, hence the translation on the next line.
        const bool sx = m_centro->campo()->tessera(t.chiave) && t.chiave.startsWith(m_dati.sxCO);
        const QString ab = sx ? m_dati.sxAB : m_dati.dxAB;
        fireAndForget(m_presenter->showStoriaAtletaDialog(this, static_cast<int>(t.maglia), ab));
    };
    connect(m_footer->cronologia(), &QPushButton::clicked, this,
            [this] { fireAndForget(m_presenter->showCronologiaScoutDialog(this)); });
    connect(m_footer->annulla(), &QPushButton::clicked, this, &RefereeScreen::_confermaAnnulla);
    connect(m_footer->sanzioni(), &QPushButton::clicked, this,
            [this] { fireAndForget(_apriRiepilogoSanzioni()); });
    connect(m_footer->referto(), &QPushButton::clicked, this, [this] {
        // Whether the user is anonymous is read at the press, so a change of login since the
        // screen was built is taken into account.
        fireAndForget(m_presenter->showRefertoPdf(this, m_garaId, m_scope.get<AuthNotifier>().state().isAnonimo()));
    });
}

// Returned by value, so a flow can keep its copy across a wait even if the current match changes
// meanwhile. It is empty when no match is selected.
std::optional<Gara> RefereeScreen::gara() const
{
    return m_scope.get<CurrentGaraProvider>().state();
}

QString RefereeScreen::paginaMostrata() const
{
    QWidget* w = m_pagine->currentWidget();
    if (w == m_contenuto)
        return QStringLiteral("contenuto");
    if (w == m_caricamento)
        return QStringLiteral("caricamento");
    // Whatever is neither of the two pages above counts as the page without a match.
    return QStringLiteral("nessunaGara");
}

void RefereeScreen::aggiorna()
{
    // The checks run in order: no match, still loading, content. An early return leaves m_dati and
    // the hidden widgets with their earlier values.
    const std::optional<Gara> g = gara();
    if (!g) {
        m_pagine->setCurrentWidget(m_nessunaGara);
        return;
    }
    const RefereeState& stato = m_motore.state();
    // Both conditions are needed. `isLoading` belongs to the engine and can be false before
    // _loadData has even begun, while `_dataLoaded` is set by this screen once its own loading is
    // through.
    if (stato.isLoading || !_dataLoaded) {
        m_pagine->setCurrentWidget(m_caricamento);
        return;
    }
    m_pagine->setCurrentWidget(m_contenuto);

    const GiocatoriState& giocatori = m_scope.get<GiocatoriNotifier>().state();
    const ConfigMap vars = m_scope.get<ConfigNotifier>().vars();
    const bool compatto = _isCompact(this);
    const bool stretto = isStretto(compatto, Responsive::windowSize(this).width());
    // Remembered so that resizeEvent can tell whether a new size really changes the layout.
    m_compattoMostrato = compatto;
    m_strettoMostrato = stretto;

    // Must come before derivaCentro, which builds on it. The button and tile handlers read m_dati
    // too, so it has to match what is on screen.
    m_dati = derivaSchermo(*g, stato, giocatori, m_scope.get<ValidazioneFirmeStatusProvider>().state());
    m_datiCentro = derivaCentro(m_dati, stato, *g, m_scope.get<PuntoCooldownNotifier>().state(), m_tipiRisultato);

    const auto& piattaforma = m_scope.get<SelectedPiattaformaProvider>().state();
    // Without a selected platform the header colour of the dialogs is used. Either way it is then
    // mixed three quarters towards white.
    const QColor base = piattaforma ? piattaforma->color() : DialogHeader::bandColor();
    m_teamBar->imposta(m_dati, versoBianco(base, 0.75), compatto);
    // The column holding the centre area and the footer is reached as the parent of m_centro. In
    // the compact layout the factors become 3, 11 and 3, so each panel gets about 18% of the width
    // instead of 15%.
    m_riga->setStretchFactor(m_centro->parentWidget(), compatto ? 11 : 14);

    m_centro->imposta({m_dati, m_datiCentro, compatto, stretto,
                       ConfigHelpers::getBool(vars, QStringLiteral("PunteggioSottoIlCampo"))});

    // The court: each half from its team's line-up, offset and athletes.
    const bool misto = g->campionatoDivisione == QLatin1String("X");
    const std::optional<QDate> data = _parseDataGara(*g);
    auto meta = [&](bool sinistra) {
        ContestoMeta c;
        // The comparison tells whether this half belongs to the home team in both arrangements.
        // With the home team on the right (`casaSx` false), the left half gives true == false, so
        // false, and the right half gives true.
        const bool casa = sinistra == m_dati.casaSx;
        c.casa = casa;
        c.sinistra = sinistra;
        c.ab = sinistra ? m_dati.sxAB : m_dati.dxAB;
        c.atleti = casa ? giocatori.atletiCasa : giocatori.atletiOspite;
        c.formazione = stato.formazioniSquadra(c.ab);
        c.offset = casa ? stato.formazioneCasaOffset() : stato.formazioneOspiteOffset();
        c.misto = misto;
        c.regole = giocatori.regoleAtleti;
        c.dataGara = data;
        return tessereMeta(c, vars);
    };
    const QString servizio = stato.possessoPallaAB();
    // Three outcomes: empty when no team has the ball, true when the left team serves, false when
    // the right one does.
    const std::optional<bool> servizioSx = servizio.isEmpty() ? std::nullopt
                                                              : std::optional<bool>(servizio == m_dati.sxAB);
    m_centro->campo()->imposta(
        meta(true), meta(false), servizioSx, compatto,
        ConfigHelpers::getColor(vars, QStringLiteral("--colore-campo-esterno"), QColor::fromRgba(0xFF61995E)),
        ConfigHelpers::getColor(vars, QStringLiteral("--colore-campo"), QColor::fromRgba(0xFFE19B4E)));

    // The side panels: the left-hand team's on the left.
    const bool inGioco = m_dati.setInGioco;
    // Computed once for both panels, because each also needs to know whether the opponent's
    // line-up is complete.
    const bool entrambe = m_dati.sxFormazioneCompleta && m_dati.dxFormazioneCompleta;
    for (bool sinistra : {true, false}) {
        IngressoPannello in;
        in.co = sinistra ? m_dati.sxCO : m_dati.dxCO;
        in.ab = sinistra ? m_dati.sxAB : m_dati.dxAB;
        in.gara = *g;
        in.stato = stato;
        in.setInGioco = inGioco;
        in.formazioneCompleta = sinistra ? m_dati.sxFormazioneCompleta : m_dati.dxFormazioneCompleta;
        in.entrambeComplete = entrambe;
        in.casa = sinistra == m_dati.casaSx;
        in.regolaBloccata = m_dati.regoleBloccate;
        (sinistra ? m_pannelloSx : m_pannelloDx)->imposta(derivaPannello(in, giocatori), compatto);
    }

    // Chained events are skipped. _confermaAnnulla picks the event with the same function, so the
    // footer and the undo question name the same one.
    const std::optional<Scout> ultimo = ultimoEventoNonConcatenato(stato.currentScouts);
    m_footer->imposta(ultimo ? std::optional<QString>(scoutToString(*ultimo, g->squadraCasaAB)) : std::nullopt,
                      stato.hasSanzioni, compatto);
}

void RefereeScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt sends this event again whenever the screen is shown anew, for example after being hidden,
    // but the data must be loaded only once.
    if (m_avviato)
        return;
    m_avviato = true;
    // After the first frame, as the scorer sees the screen.
    QPointer<RefereeScreen> self(this);
    // A zero timer fires when control is back in the event loop, so showing the screen is not held
    // up by the loading.
    QTimer::singleShot(0, this, [self] {
        if (self)
            fireAndForget(self->_loadData());
    });
}

void RefereeScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool compatto = _isCompact(this);
    const bool stretto = isStretto(compatto, Responsive::windowSize(this).width());
    // Most size changes keep the same layout, and a full refresh for each of them would be wasted
    // work. It runs only when one of the two layout flags differs from the one last applied.
    if (m_compattoMostrato != compatto || m_strettoMostrato != stretto)
        aggiorna();
}

void RefereeScreen::mostraEsito(const Esito& e)
{
    // An outcome without a message shows nothing, so callers can pass on any outcome without
    // testing it first.
    if (!e.haMessaggio())
        return;
    // The notice is preferred as it does not interrupt the scorer. The alert is the fallback when
    // no messenger is found for this widget.
    if (Messenger* m = Messenger::of(this))
        m->showNotice(e.testo(), 5000);
    else
        fireAndForget(m_presenter->showAvviso(this, QStringLiteral("Errore"), e.testo()));
}

void RefereeScreen::azionePannello(bool sinistra, int indice)
{
    const SidePanel* pannello = sinistra ? m_pannelloSx : m_pannelloDx;
    // A copy, so the flow works on the panel as it was at the press, even if a refresh changes the
    // panel while a dialog is open.
    const DatiPannello d = pannello->dati();
    // An index out of range or a disabled button is dropped here, before any flow starts.
    if (indice < 0 || indice >= d.bottoni.size() || !d.bottoni[indice].abilitato)
        return;
    // The flow keeps the presenter alive for as long as it runs.
    auto presenter = m_presenter;
    // The context holds the presenter as a raw pointer, which is why each flow below is wrapped in
    // `avvia`.
    const FlussiPannello::Contesto c(this, &m_scope, presenter.get());
    // Captures nothing on purpose: the closure is destroyed when this method returns, while the
    // coroutine goes on. The presenter and the flow are parameters, so they live in the
    // coroutine's own frame.
    auto avvia = [](std::shared_ptr<RefereeScreenPresenter> tieni, QCoro::Task<void> flusso) -> QCoro::Task<void> {
        co_await std::move(flusso);
        // Released only after the flow has finished. If the screen has gone meanwhile, this may be
        // the last reference to the presenter.
        tieni.reset();
    };
    // The libero flows count from 1, so button 0 means libero 1 and button 1 libero 2. This relies
    // on the libero buttons coming first in the panel, and the other actions ignore the number.
    const int libero = indice + 1;
    switch (d.bottoni[indice].azione) {
    case AzioneLaterale::Nessuna:
        return;
    case AzioneLaterale::LiberoOut:
        fireAndForget(avvia(presenter, FlussiPannello::liberoOut(c, d, libero)));
        return;
    case AzioneLaterale::LiberoScambio:
        fireAndForget(avvia(presenter, FlussiPannello::scambioLibero(c, d, libero)));
        return;
    case AzioneLaterale::Sostituzione:
        fireAndForget(avvia(presenter, FlussiPannello::sostituzione(c, d)));
        return;
    case AzioneLaterale::LiberoIn:
        fireAndForget(avvia(presenter, FlussiPannello::_handleLiberoIn(c, d, libero)));
        return;
    case AzioneLaterale::Timeout:
        fireAndForget(avvia(presenter, FlussiPannello::timeout(c, d)));
        return;
    case AzioneLaterale::Infortunio:
        fireAndForget(avvia(presenter, FlussiPannello::_handleInfortunio(c, d)));
        return;
    case AzioneLaterale::Osservazione:
        fireAndForget(avvia(presenter, FlussiPannello::osservazione(c, d)));
        return;
    case AzioneLaterale::Sanzione:
        fireAndForget(avvia(presenter, FlussiPannello::_handleSanzione(c, d)));
        return;
    }
}

// ---- loading ------------------------------------------------------------------------------------

QCoro::Task<void> RefereeScreen::_loadData()
{
    QPointer<RefereeScreen> self(this);
    GiocatoriNotifier& giocatori = m_scope.get<GiocatoriNotifier>();
    // The players are loaded only if the provider holds another match or none: an empty optional
    // also differs from the wanted id.
    if (giocatori.state().garaId != std::optional<qint64>(m_garaId))
        giocatori.caricaDati(m_garaId);
    // The calls in this method can publish changes and so run other code, hence the repeated check
    // that the screen still exists before its members are used.
    if (!self)
        co_return;
    // The allowed results decide whether a deciding set asks for its first server; they do not
    // change while the match is played, so they are read once here.
    // A failed read is recorded by the engine; the deciding set then asks nothing more.
    const EsitoDi<QList<TipoRisultato>> tipi = m_motore.loadTipiRisultato(m_garaId);
    // A failed read leaves an empty list, and the refresh below works with it like with any other.
    m_tipiRisultato = tipi ? *tipi : QList<TipoRisultato>();
    m_motore.loadGaraData(m_garaId);
    if (!self)
        co_return;
    // Set only after the engine has loaded, so refreshes triggered during the loading keep the
    // progress page. Setting the flag sends no signal, hence the explicit refresh.
    _dataLoaded = true;
    aggiorna();
    // After the next frame: resume a pending set end, or ask for the court sides.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self)
        co_return;
    // Read again after the wait, since the selected match may have been cleared in the meantime.
    const std::optional<Gara> g = gara();
    if (!g)
        co_return;
    // A pending set end comes first, and the court sides are not asked for in the same pass. If
    // the listener has already opened the same dialog, the flag inside the called flow makes it
    // return at once.
    if (m_motore.state().fineSetPending)
        co_await _handleFineSet(*g);
    else
        co_await _maybeShowAssegnazioneCampo(*g);
}

// ---- the listener -------------------------------------------------------------------------------

void RefereeScreen::suCambioMotore()
{
    // A copy: a reaction may clear a notice, which publishes again while this one runs.
    const RefereeState nuovo = m_motore.state();
    // Has to be computed while m_precedente still holds the old state, because the reactions come
    // from the difference between the two.
    const QList<Reazione> reazioni = reazioniListener(m_precedente, nuovo, gara().has_value(),
                                                      m_scope.get<ConfigNotifier>().vars());
    // Updated before any reaction runs. A reaction can make the engine publish again and re-enter
    // this method, and with the old state still stored the same transition would be found a second
    // time.
    m_precedente = nuovo;
    // The refresh comes first, so the reactions start from an up-to-date m_dati and dialogs open
    // over the current score.
    aggiorna();
    for (Reazione r : reazioni)
        esegui(r, nuovo);
}

void RefereeScreen::esegui(Reazione r, const RefereeState& stato)
{
    // The cases that dereference an optional of `stato` rely on reazioniListener returning such a
    // reaction only when the value is present. They read the copy taken by the caller, so an
    // earlier reaction that clears the engine's notice does not empty it here.
    switch (r) {
    case Reazione::DialogoLiberoAutoOut:
        fireAndForget(avvisoEPoi(QStringLiteral("Libero in prima linea"), *stato.liberoAutoOutMessage,
                                 &RefereeNotifier::clearLiberoAutoOutMessage));
        break;
    case Reazione::DialogoCapitano:
        fireAndForget(avvisoEPoi(QStringLiteral("Attenzione!"), *stato.capitanoAutoAlertMessage,
                                 &RefereeNotifier::clearCapitanoAutoAlertMessage));
        break;
    // Clears the notice without showing it, unlike the case above, which clears it once the alert
    // has closed.
    case Reazione::ClearCapitano:
        m_motore.clearCapitanoAutoAlertMessage();
        break;
    case Reazione::AvviaSuggerimentoLibero:
        fireAndForget(m_presenter->suggerimentoLibero(this, stato.suggerimentoLibero->squadraCO,
                                                      stato.suggerimentoLibero->squadraAB));
        break;
    case Reazione::ClearSuggerimentoLibero:
        m_motore.clearSuggerimentoLibero();
        break;
    case Reazione::GestisciFineSet:
        // Without a selected match the reaction is dropped, as the flow needs one.
        if (const auto g = gara())
            fireAndForget(_handleFineSet(*g));
        break;
    case Reazione::AssegnazioneCampo:
        if (const auto g = gara())
            fireAndForget(_maybeShowAssegnazioneCampo(*g));
        break;
    case Reazione::DialogoCambioPalla:
        fireAndForget(avvisoEPoi(QStringLiteral("Cambio palla"), *stato.cambioPallaAutoMessage,
                                 &RefereeNotifier::clearCambioPallaAutoMessage));
        break;
    case Reazione::DialogoCambioCampo:
        fireAndForget(avvisoEPoi(QStringLiteral("Cambio campo"), *stato.cambioCampoAutoMessage,
                                 &RefereeNotifier::clearCambioCampoAutoMessage));
        break;
    }
}

QCoro::Task<void> RefereeScreen::avvisoEPoi(QString titolo, QString testo, void (RefereeNotifier::*clear)())
{
    // The engine is watched here and not the screen: if the screen closes during the alert, the
    // notice is still cleared in an engine that lives on.
    QPointer<RefereeNotifier> motore(&m_motore);
    auto presenter = m_presenter;
    co_await presenter->showAvviso(this, titolo, testo);
    // The notice is cleared after the alert has closed, so it stays in the engine's state for as
    // long as the scorer is reading it.
    if (motore)
        (motore.data()->*clear)();
}

// ---- set end and court sides ----------------------------------------------------------------------

QCoro::Task<void> RefereeScreen::_handleFineSet(Gara gara)
{
    // Engine changes during the dialog, such as a sanction given from it, can ask for this flow
    // again. The second request ends here and does not open another dialog.
    if (_handlingFineSet)
        co_return;
    _handlingFineSet = true;
    QPointer<RefereeScreen> self(this);
    try {
        co_await _cicloFineSet(gara);
    } catch (...) {
        // The flag has to be reset on an exception too, or no later set end could be handled on
        // this screen. The check guards against a screen destroyed during the wait, and the
        // exception is then passed on.
        if (self)
            self->_handlingFineSet = false;
        throw;
    }
    if (self)
        _handlingFineSet = false;
}

QCoro::Task<void> RefereeScreen::_cicloFineSet(Gara gara)
{
    QPointer<RefereeScreen> self(this);
    // What is needed after a wait is taken up front. The engine and the scope are not owned by the
    // screen, so these references do not depend on its members.
    RefereeNotifier& motore = m_motore;
    auto presenter = m_presenter;
    ProviderScope& scope = m_scope;
    const qint64 garaId = gara.id;
    const QString casaAB = RefereeRules::letteraCasa(gara.squadraCasaAB);
    while (self) {
        // Read anew on each turn, since a sanction given in the previous one may have changed the
        // pending set end or removed it. With nothing pending the loop ends.
        const std::optional<FineSetInfo> pendente = motore.state().fineSetPending;
        if (!pendente)
            co_return;
        const std::optional<RispostaFineSet> r = co_await presenter->showFineSetDialog(this, *pendente, casaAB);
        // Closing the dialog leaves the set end pending in the engine, and this loop does not ask
        // again.
        if (!r || !self)
            co_return;
        switch (r->tipo) {
        case RispostaFineSet::Tipo::Conferma: {
            // Taken from the copy shown to the scorer, because the confirmation below changes the
            // engine's state.
            const bool terminata = pendente->garaTerminata;
            const Esito e = AzioniLive::esito(motore.confermaFineSet(r->oraFine));
            // The confirmation publishes changes, so the screen is checked once more before it
            // shows the outcome.
            if (!self)
                co_return;
            mostraEsito(e);
            // The result page opens only if this set ended the match and the confirmation went
            // through. For match 42 the route is /risultato/42. After a failure the scorer stays
            // here with the message.
            if (terminata && e.isFatto())
                scope.get<AppRouter>().go(QStringLiteral("/risultato/%1").arg(garaId));
            co_return;
        }
        case RispostaFineSet::Tipo::Annulla: {
            const Esito e = AzioniLive::esito(motore.annullaFineSet());
            if (self)
                mostraEsito(e);
            co_return;
        }
        // Both kinds are handled alike because `squadraCO` already names the side to sanction.
        case RispostaFineSet::Tipo::SanzioneStessa:
        case RispostaFineSet::Tipo::SanzioneAltra:
            co_await presenter->sanzioneTraSet(this, r->squadraCO);
            // Leaves the switch but not the loop, so after the sanction the set-end dialog returns
            // with fresh data. The other answers end the coroutine.
            break;
        }
    }
}

QCoro::Task<void> RefereeScreen::_maybeShowAssegnazioneCampo(Gara gara)
{
    if (_showingAssegnazioneCampo)
        co_return;
    const std::optional<SetGara> set = m_motore.state().currentSet();
    // The question is asked only for a deciding set that has no team on the left yet. Once the
    // sides are assigned, later calls end here.
    if (!set || !set->decisivo || !set->squadraSxAB.isEmpty())
        co_return;
    // The flag stays set while the answer is carried out below. The changes the engine publishes
    // then find it and do not open a second dialog.
    _showingAssegnazioneCampo = true;
    QPointer<RefereeScreen> self(this);
    RefereeNotifier& motore = m_motore;
    auto presenter = m_presenter;
    const auto [nomeA, nomeB] = nomiSquadreAB(gara);
    const bool offri = offriAnnullaFineSetPrecedente(*set, gara);
    try {
        const std::optional<RispostaAssegnazioneCampo> r = co_await presenter->showAssegnazioneCampoDialog(
            this, static_cast<int>(set->numero), nomeA, nomeB, offri);
        if (r && self) {
            // The two answers lead to different engine calls, but both yield an outcome that is
            // shown in the same way. The letter in `squadraSxAB` matters only for the assignment.
            const Esito e = r->azione == RispostaAssegnazioneCampo::Azione::AnnullaFineSetPrecedente
                                ? AzioniLive::esito(motore.annullaFineSetPrecedente())
                                : AzioniLive::esito(motore.assegnaCampo(r->squadraSxAB));
            if (self)
                mostraEsito(e);
        }
    } catch (...) {
        // As in _handleFineSet, a flag left behind by an exception would stop this question from
        // being asked again on this screen.
        if (self)
            self->_showingAssegnazioneCampo = false;
        throw;
    }
    if (!self)
        co_return;
    _showingAssegnazioneCampo = false;
    // Still without sides (the dialog was closed): the next change of the engine asks again.
}

// An empty optional means the read failed and the scorer has already been told. A match without
// events gives an empty list instead, so callers must test the optional and not the size.
std::optional<QList<Scout>> RefereeScreen::tuttiGliEventi()
{
    // The engine records a failed read in the error log itself.
    const EsitoDi<QList<Scout>> eventi = m_motore.loadAllScouts();
    if (eventi)
        return *eventi;
    mostraEsito(eventi.esito());
    return std::nullopt;
}

QCoro::Task<void> RefereeScreen::_apriRiassuntoSet()
{
    auto presenter = m_presenter;
    const std::optional<QList<Scout>> eventi = tuttiGliEventi();
    const std::optional<Gara> g = gara();
    if (!g || !eventi)
        co_return;
    const RefereeState& stato = m_motore.state();
    const GiocatoriState& giocatori = m_scope.get<GiocatoriNotifier>().state();
    // The fields are filled by position. The two athlete lists have the same type, so home must
    // stay before away. Everything is copied before the wait, so later engine changes do not touch
    // what the dialog shows.
    DatiRiassuntoSet dati{*eventi, giocatori.atletiCasa, giocatori.atletiOspite, stato.formazioni, *g,
                          stato.currentSetNumber, stato.sets};
    co_await presenter->showRiassuntoSetDialog(this, std::move(dati));
}

QCoro::Task<void> RefereeScreen::_apriRiepilogoSanzioni()
{
    auto presenter = m_presenter;
    const std::optional<QList<Scout>> eventi = tuttiGliEventi();
    const std::optional<Gara> g = gara();
    if (!g || !eventi)
        co_return;
    // The list holds the events of the whole match, read from the engine just now, and not only
    // those of the current set.
    co_await presenter->showRiepilogoSanzioniDialog(this, *eventi, *g, m_motore.state().sets);
}

// ---- actions -------------------------------------------------------------------------------------

void RefereeScreen::registraPuntoConPausa(const QString& co)
{
    // A press while the engine stores another action is dropped, with no pause.
    if (m_motore.isBusy())
        return;
    QPointer<RefereeScreen> self(this);
    // Captures nothing, because the closure is gone before the coroutine ends. The team name is a
    // copy and the screen a weak pointer, while the engine is a reference and must outlive the
    // action.
    auto punto = [](RefereeNotifier& motore, QString co, QPointer<RefereeScreen> self) -> QCoro::Task<void> {
        const AzioniLive::EsitoGuardia r = co_await AzioniLive::puntoGuardato(motore, co);
        // When the guard did not run the action there is no outcome to report, so nothing is
        // shown.
        if (r.eseguita && self)
            self->mostraEsito(r.esito);
    };
    fireAndForget(punto(m_motore, co, self));
    // The pause starts without waiting for the point to be stored, and whatever its outcome. A
    // value of zero or less means no pause. Starting it makes the provider publish, and aggiorna
    // then feeds its state into the centre area.
    const int pausa = secondiPausa(m_scope.get<ConfigNotifier>().vars());
    if (pausa > 0)
        m_scope.get<PuntoCooldownNotifier>().start(std::chrono::seconds(pausa));
}

void RefereeScreen::onPallaPressed(const QString& ab)
{
    const RefereeState& stato = m_motore.state();
    // A libero on court in either team blocks the change, not only one in the team that would get
    // the ball.
    if (liberoInCampo(stato.formazioniSquadra(m_dati.sxAB)) || liberoInCampo(stato.formazioniSquadra(m_dati.dxAB))) {
        fireAndForget(m_presenter->showAvviso(this, QStringLiteral("Possesso palla"),
                                              QStringLiteral("Con LIBERO in campo non è possibile cambiare il "
                                                             "possesso palla")));
        return;
    }
    mostraEsito(AzioniLive::esito(m_motore.setPossessoPalla(ab)));
}

void RefereeScreen::_confermaAnnulla()
{
    if (m_motore.isBusy())
        return;
    const std::optional<Gara> g = gara();
    // Undo is offered for the last event that is not chained to another. Without such an event
    // there is nothing to ask.
    const std::optional<Scout> ultimo = ultimoEventoNonConcatenato(m_motore.state().currentScouts);
    if (!g || !ultimo)
        return;
    // Built before the question is shown, so the text describes the event that was last at the
    // press.
    const QString descrizione = scoutToString(*ultimo, g->squadraCasaAB);
    // The raw pointer serves only to open the dialog, while the weak ones are checked after the
    // waits. Captures are avoided again, since the closure does not outlive this method.
    auto flusso = [](RefereeScreen* schermo, QPointer<RefereeScreen> self, QPointer<RefereeNotifier> motore,
                     std::shared_ptr<RefereeScreenPresenter> presenter, QString descrizione) -> QCoro::Task<void> {
        const bool si = co_await presenter->confermaAnnullaScout(schermo, descrizione);
        // Only the engine is required from here on. If the scorer confirmed and the screen has
        // closed since, the undo is still carried out and just its message is skipped.
        if (!si || !motore)
            co_return;
        const AzioniLive::EsitoGuardia r = co_await AzioniLive::annullaGuardato(*motore);
        if (r.eseguita && self)
            self->mostraEsito(r.esito);
    };
    fireAndForget(flusso(this, QPointer<RefereeScreen>(this), QPointer<RefereeNotifier>(&m_motore), m_presenter,
                         descrizione));
}

QCoro::Task<void> RefereeScreen::correzionePunteggio()
{
    QPointer<RefereeScreen> self(this);
    const std::optional<SetGara> set = m_motore.state().currentSet();
    if (!set)
        co_return;
    RefereeNotifier& motore = m_motore;
    auto presenter = m_presenter;
    // A copy of the sides and points as displayed, so a refresh during the dialog cannot change
    // them underneath it.
    const DatiSchermo d = m_dati;
    const auto r = co_await presenter->showModificaPunteggioDialog(this, d.casaSx, d.sxAB, d.dxAB, d.sxPunti, d.dxPunti,
                                                                   static_cast<int>(set->numero));
    // A closed dialog changes nothing. If the screen has gone in the meantime, the correction is
    // dropped as well, unlike the undo above.
    if (!r || !self)
        co_return;
    // The answer is already by home and away team, so no left or right conversion is needed here,
    // even when the home team plays on the right.
    const Esito e = AzioniLive::esito(motore.registraModificaPunteggio(r->motivazione, r->puntiCasa, r->puntiOspite));
    if (self)
        self->mostraEsito(e);
}
