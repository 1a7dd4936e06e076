/*
 * Shows the athletes still available beside a grid of six positions, and turns taps, double taps
 * and drags into changes of the line-up. The line-up itself lives in the referee state; the dialog
 * keeps just the team, the selected shirt and the press or drag in progress. Mouse events enter
 * through eventFilter, become a gesture, are planned by pianifica and run on the engine by esegui.
 * Changes come back through the providers' signals, which schedule a single redraw of list and
 * grid from one fresh reading of the state.
 */
#include "features/referee/dialogs/formazione_dialog.h"

#include "core/theme/icone.h"
#include "features/referee/dialogs/formazione_prec_dialog.h"
#include "features/referee/dialogs/motore_set.h"
#include "features/referee/dialogs/regole_dialog.h"
#include "features/referee/rules/regole_campo.h"
#include "providers/config_provider.h"
#include "providers/giocatori_provider.h"
#include "providers/provider_scope.h"
#include "providers/referee_provider/referee_provider.h"
#include "providers/referee_provider/referee_rules.h"
#include "widgets/dialog_header.h"
#include "widgets/messenger.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

using namespace FormazioneModel;

namespace {

// These dynamic properties mark the widgets that take part in gestures and carry their position or
// shirt number. eventFilter handles a widget only if it has one of them, and bersaglio finds a
// tile by the first.
const char* kPropPosizione = "formazionePosizione";
const char* kPropChip = "formazioneChip";
const char* kPropRiga = "formazioneRiga";

QLabel* chipPiccolo(const QString& testo, const QString& sfondo, const QString& colore, QWidget* parent, int px)
{
    auto* l = new QLabel(testo, parent);
    l->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 4px; padding: 0px 4px; font-size: %3px; "
                                    "font-weight: bold;")
                         .arg(sfondo, colore)
                         .arg(px));
    // Mouse events pass through to the row or tile underneath, which is where the event filter is
    // installed.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// Every value other than "M" gets the second colour, so callers check for "M" or "F" before asking
// for a chip.
QLabel* chipSesso(const QString& sesso, QWidget* parent, int px)
{
    return chipPiccolo(sesso, sesso == QStringLiteral("M") ? QStringLiteral("#1E88E5") : QStringLiteral("#E53935"),
                       QStringLiteral("white"), parent, px);
}

// A label that cuts its text with an ellipsis to the width it gets.
class EtichettaTroncata : public QLabel {
public:
    EtichettaTroncata(QString testo, QWidget* parent)
        : QLabel(parent)
        , m_testo(std::move(testo))
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setText(m_testo);
        // The full name stays available to assistive tools even while the visible text is cut.
        setAccessibleName(m_testo);
    }
    // As wide as the whole name when there is room, down to a few letters when there is not.
    QSize sizeHint() const override { return QSize(fontMetrics().horizontalAdvance(m_testo) + 4, QLabel::sizeHint().height()); }
    // Without this small minimum the label would demand the width of its current text and the row
    // could not shrink below it.
    QSize minimumSizeHint() const override { return QSize(24, QLabel::minimumSizeHint().height()); }

protected:
    // The cut starts from the full m_testo and not from the text on show, so a label that grows
    // again gets its letters back. The width hints do not depend on the shown text, so setting it
    // here does not ask the layout for a different width.
    void resizeEvent(QResizeEvent* e) override
    {
        QLabel::resizeEvent(e);
        setText(fontMetrics().elidedText(m_testo, Qt::ElideRight, width()));
    }

private:
    QString m_testo;
};

QString ultimaParola(const QString& nome)
{
    // Empty parts are skipped, so doubled or trailing spaces do no harm: "UNO  DUE " gives "DUE".
    // A blank name gives an empty string.
    const QStringList parole = nome.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return parole.isEmpty() ? QString() : parole.last();
}

} // namespace

// ---- the tile ---------------------------------------------------------------------------------------

TileFormazione::TileFormazione(int posizione, bool compatto, QWidget* parent)
    : QFrame(parent)
    , m_posizione(posizione)
    , m_compatto(compatto)
{
    // The style sheet in ridisegna selects the frame by this name. QLabel is itself a QFrame, so a
    // rule on the bare type would also draw the border around the labels inside.
    setObjectName(QStringLiteral("tileFormazione"));
    setProperty(kPropPosizione, posizione);
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(compatto ? 70 : 100, compatto ? 60 : 90);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(6, 4, 6, 6);
    v->setSpacing(compatto ? 0 : 2);
    m_numerale = new QLabel(romano(posizione), this);
    m_numerale->setAlignment(Qt::AlignCenter);
    m_numero = new QLabel(this);
    m_numero->setAlignment(Qt::AlignCenter);
    m_nome = new QLabel(this);
    m_nome->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_nome->setWordWrap(true);
    m_tagRiga = new QWidget(this);
    auto* h = new QHBoxLayout(m_tagRiga);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    // Labels and tag row let the mouse through, so a press anywhere on the tile reaches the tile
    // and its filter.
    for (QLabel* l : {m_numerale, m_numero, m_nome})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_tagRiga->setAttribute(Qt::WA_TransparentForMouseEvents);
    v->addWidget(m_numerale);
    v->addStretch(1);
    v->addWidget(m_numero);
    v->addWidget(m_nome);
    v->addWidget(m_tagRiga, 0, Qt::AlignHCenter);
    v->addStretch(1);
    // Gives a new tile its empty look, with "+" in place of a shirt, before any content is set.
    ridisegna();
}

// The range is checked before the table is read at n - 1: 4 gives "IV", while 0 or 7 falls back to
// plain digits.
QString TileFormazione::romano(int n)
{
    static const char* numerali[] = {"I", "II", "III", "IV", "V", "VI"};
    return n >= 1 && n <= 6 ? QString::fromLatin1(numerali[n - 1]) : QString::number(n);
}

// Redraws without comparing the content; rifaiTag does its own comparison and spares the chips
// when nothing in them changed.
void TileFormazione::imposta(const Contenuto& c)
{
    m_contenuto = c;
    m_maglia = c.maglia;
    ridisegna();
}

// Called for all six tiles at every mouse move of a drag, so an unchanged value must return before
// the style sheets are set again.
void TileFormazione::setEvidenziato(bool si)
{
    if (m_evidenziato == si)
        return;
    m_evidenziato = si;
    ridisegna();
}

// Changes only the look: content and shirt stay stored, so turning the flag off brings the athlete
// back without a new reading of the state.
void TileFormazione::setInTrascinamento(bool si)
{
    if (m_inTrascinamento == si)
        return;
    m_inTrascinamento = si;
    ridisegna();
}

void TileFormazione::rifaiTag(bool pieno)
{
    // Rebuilt only when what it shows changes (a highlight alone does not touch it).
    if (m_tagMostrati && m_tagMostrati->first == m_contenuto && m_tagMostrati->second == pieno)
        return;
    m_tagMostrati = std::pair{m_contenuto, pieno};
    // The tag row: the captain letter, the age tags and the sex chip.
    QLayout* h = m_tagRiga->layout();
    // Taking an item out of a layout frees neither the item nor its widget, so both are deleted
    // here. The loop ends when takeAt finds no item at index 0 and returns null.
    while (QLayoutItem* it = h->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    // An empty or dragged tile leaves the row without chips, and ridisegna relies on that count to
    // hide it.
    if (!pieno)
        return;
    const int px = m_compatto ? 10 : 12;
    if (m_contenuto.capitano)
        h->addWidget(chipPiccolo(*m_contenuto.capitano, QStringLiteral("#FDD835"), QStringLiteral("#212121"), m_tagRiga, px));
    for (const QString& t : m_contenuto.tags)
        h->addWidget(chipPiccolo(t, QStringLiteral("#E0E0E0"), QStringLiteral("#424242"), m_tagRiga, px));
    if (m_contenuto.sesso)
        h->addWidget(chipSesso(*m_contenuto.sesso, m_tagRiga, px));
}

void TileFormazione::ridisegna()
{
    // A tile whose athlete is being dragged is drawn as empty although m_maglia still holds the
    // shirt.
    const bool pieno = m_maglia.has_value() && !m_inTrascinamento;
    // The filled ground is a shade darker than a plain green: white names on it read at 4:1.
    QString sfondo = pieno ? QStringLiteral("#388E3C") : QStringLiteral("#D4915D");
    QString bordo = QStringLiteral("2px solid rgba(0,0,0,40)");
    // The highlight wins over both the filled and the empty ground, so a drop target looks the
    // same whether or not it is occupied.
    if (m_evidenziato) {
        sfondo = QStringLiteral("#BBDEFB");
        bordo = QStringLiteral("4px solid #1565C0");
    }
    setStyleSheet(QStringLiteral("QFrame#tileFormazione { background: %1; border: %2; border-radius: 10px; }")
                      .arg(sfondo, bordo));
    const QString testo = m_evidenziato ? QStringLiteral("#0D47A1") : QStringLiteral("white");
    m_numerale->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; font-size: %2px;")
                                  .arg(testo)
                                  .arg(m_compatto ? 12 : 16));
    QFont fn = m_numero->font();
    fn.setBold(true);
    fn.setPixelSize(pieno ? (m_compatto ? 26 : 44) : (m_compatto ? 28 : 40));
    m_numero->setFont(fn);
    m_numero->setStyleSheet(QStringLiteral("color: %1;").arg(testo));
    m_numero->setText(pieno ? QString::number(*m_maglia) : QStringLiteral("+"));

    rifaiTag(pieno);
    // Read after rifaiTag, because the row's visibility and the height left to the name both
    // depend on the chips just built.
    const bool tag = m_tagRiga->layout()->count() > 0;
    m_tagRiga->setVisible(tag);
    QFont fnome = m_nome->font();
    fnome.setPixelSize(m_compatto ? 10 : 13);
    m_nome->setFont(fnome);
    m_nome->setStyleSheet(QStringLiteral("color: white;"));
    // The name gets two lines when tags share the tile and four when they do not. With a line
    // spacing of 16 the limit is 2 * 16 + 2 = 34 pixels with tags and 66 without.
    const int righe = tag ? 2 : 4;
    m_nome->setMaximumHeight(QFontMetrics(fnome).lineSpacing() * righe + 2);
    m_nome->setText(pieno ? m_contenuto.nome : QString());
    // A shirt with no matching athlete has no name; the label is then hidden and the number stands
    // alone.
    m_nome->setVisible(pieno && !m_contenuto.nome.isEmpty());

    // Spoken form of the tile: "Posizione IV: 12" when filled, "Posizione IV" when empty or while
    // its athlete is dragged.
    QString nomeAccessibile = QStringLiteral("Posizione ") + romano(m_posizione);
    if (pieno)
        nomeAccessibile += QStringLiteral(": ") + QString::number(*m_maglia);
    setAccessibleName(nomeAccessibile);
}

// ---- the dialog ---------------------------------------------------------------------------------------

FormazioneDialog::FormazioneDialog(QWidget* context, ProviderScope& scope, Gara gara, QString squadraAB, int numeroSet)
    : SetDialogFrame(context, false, Forma::riempie)
    , m_scope(scope)
    , m_gara(std::move(gara))
    , m_squadraAB(squadraAB == QStringLiteral("B") ? QStringLiteral("B") : QStringLiteral("A"))
    , m_numeroSet(numeroSet)
{
    const bool compatto = isCompact();
    panel()->setObjectName(QStringLiteral("setDialogPanel"));
    // m_header is still null at this point, so the header is inserted at the top instead of
    // replacing an older one.
    costruisciHeader();

    auto* corpo = new QHBoxLayout();
    corpo->setContentsMargins(compatto ? 6 : 12, 0, compatto ? 6 : 12, 0);
    corpo->setSpacing(compatto ? 6 : 12);

    // The athletes list.
    m_elencoPanel = new QFrame(panel());
    m_elencoPanel->setObjectName(QStringLiteral("elencoAtleti"));
    m_elencoPanel->setAccessibleName(QStringLiteral("Elenco atleti"));
    auto* ve = new QVBoxLayout(m_elencoPanel);
    ve->setContentsMargins(0, 0, 0, 0);
    ve->setSpacing(4);
    m_titoloElenco = new QLabel(QStringLiteral("ELENCO ATLETI"), m_elencoPanel);
    m_titoloElenco->setAlignment(Qt::AlignCenter);
    m_titoloElenco->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px; color: #37474F; padding: 4px;"));
    m_titoloElenco->setVisible(!compatto);
    ve->addWidget(m_titoloElenco);
    m_scroll = new QScrollArea(m_elencoPanel);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ve->addWidget(m_scroll, 1);
    // List and grid share the width 4 to 6 through their stretch factors.
    corpo->addWidget(m_elencoPanel, 4);

    auto* divisore = new QFrame(panel());
    divisore->setFrameShape(QFrame::VLine);
    divisore->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    corpo->addWidget(divisore);

    // The line-up grid.
    auto* griglia = new QWidget(panel());
    auto* vg = new QVBoxLayout(griglia);
    vg->setContentsMargins(0, 0, 0, 0);
    vg->setSpacing(compatto ? 4 : 8);
    m_barraGriglia = new QWidget(griglia);
    auto* hb = new QHBoxLayout(m_barraGriglia);
    hb->setContentsMargins(0, 0, 0, 0);
    m_etichettaFormazione = new QLabel(QStringLiteral("FORMAZIONE"), m_barraGriglia);
    m_etichettaFormazione->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px; color: #37474F;"));
    m_etichettaFormazione->setVisible(!compatto);
    m_avvisoCapitano = new QLabel(QStringLiteral("MANCA IL CAPITANO"), m_barraGriglia);
    m_avvisoCapitano->setStyleSheet(QStringLiteral("font-weight: bold; color: #EF6C00; font-size: %1px;").arg(compatto ? 11 : 14));
    m_regole = new QPushButton(QStringLiteral("Regole"), m_barraGriglia);
    m_regole->setAccessibleName(QStringLiteral("Regole"));
    m_regole->setAutoDefault(false);
    m_regole->setCursor(Qt::PointingHandCursor);
    hb->addWidget(m_etichettaFormazione);
    hb->addSpacing(12);
    hb->addWidget(m_avvisoCapitano);
    hb->addStretch(1);
    hb->addWidget(m_regole);
    vg->addWidget(m_barraGriglia);
    auto* g = new QGridLayout();
    g->setSpacing(compatto ? 6 : 12);
    // Positions in drawing order. Tiles are stored by position and not by cell: the first cell,
    // row 0 and column 0, is position 4 and goes to m_tiles[3].
    const int ordine[2][3] = {{4, 3, 2}, {5, 6, 1}};
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c) {
            const int p = ordine[r][c];
            auto* t = new TileFormazione(p, compatto, griglia);
            // The tile has no mouse handling of its own; this filter brings its presses, moves and
            // releases to the dialog.
            t->installEventFilter(this);
            m_tiles[p - 1] = t;
            g->addWidget(t, r, c);
        }
    }
    vg->addLayout(g, 1);
    corpo->addWidget(griglia, 6);
    panelLayout()->addLayout(corpo, 1);

    // The footer.
    auto* piede = new QHBoxLayout();
    piede->setContentsMargins(12, 0, 12, 0);
    piede->setSpacing(compatto ? 6 : 12);
    piede->addStretch(1);
    auto* torna = SetDialogs::bottone(QStringLiteral("TORNA ALLA GARA"), QStringLiteral("#1565C0"), panel(), compatto);
    piede->addWidget(torna);
    connect(torna, &QPushButton::clicked, this, &FormazioneDialog::salvaEChiudi);
    // Set 1 has no earlier line-up to load, so neither the button nor m_caricaPrec is set up for
    // it.
    if (m_numeroSet > 1) {
        m_caricaPrec = SetDialogs::bottone(QStringLiteral("Carica Prec."), QStringLiteral("#6A1B9A"), panel(), compatto);
        piede->addWidget(m_caricaPrec);
        connect(m_caricaPrec, &QPushButton::clicked, this, &FormazioneDialog::apriFormazionePrec);
    }
    // Pairs each label with the method its button runs; one more entry here is enough to add a
    // button of the same kind.
    const QList<std::pair<QString, void (FormazioneDialog::*)()>> azioni{
        {QStringLiteral("Svuota"), &FormazioneDialog::svuota},
        {QStringLiteral("Ruota SX"), &FormazioneDialog::ruotaSx},
        {QStringLiteral("Ruota DX"), &FormazioneDialog::ruotaDx},
    };
    for (const auto& [testo, azione] : azioni) {
        auto* b = SetDialogs::bottone(testo, QStringLiteral("#546E7A"), panel(), compatto);
        piede->addWidget(b);
        connect(b, &QPushButton::clicked, this, azione);
    }
    piede->addStretch(1);
    panelLayout()->addLayout(piede);

    // The dragged image is a child of the dialog and not of a panel part, so it can move over both
    // list and grid. It must let the mouse through: childAt in bersaglio would otherwise find it
    // under the pointer instead of the tile below.
    m_fantasma = new QLabel(this);
    m_fantasma->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_fantasma->setAlignment(Qt::AlignCenter);
    m_fantasma->hide();

    connect(m_regole, &QPushButton::clicked, this, &FormazioneDialog::showRegoleDialog);
    // Line-ups, athletes and configuration each have their own provider, and a change in any of
    // the three can alter what is drawn. All go through the deferred update.
    connect(&m_scope.get<RefereeNotifier>(), &RefereeNotifier::changed, this, &FormazioneDialog::programmaAggiornamento);
    connect(&m_scope.get<GiocatoriNotifier>(), &GiocatoriNotifier::changed, this,
            &FormazioneDialog::programmaAggiornamento);
    connect(&m_scope.get<ConfigNotifier>(), &ConfigNotifier::changed, this, &FormazioneDialog::programmaAggiornamento);
    // The first fill is immediate, so the dialog opens with its data. It touches list, grid,
    // warning and rules button, so it must follow their creation.
    aggiornaOra();
}

QString FormazioneDialog::letteraCasa() const
{
    return RefereeRules::letteraCasa(m_gara.squadraCasaAB);
}

// The constructor turns every letter other than "B" into "A", so m_squadraAB is one of the two
// when this is asked.
QString FormazioneDialog::altroSquadraAB() const
{
    return RefereeRules::altraLettera(m_squadraAB);
}

// The generic word replaces only a missing name; a name present but empty is shown as it is.
QString FormazioneDialog::nomeSquadra() const
{
    return isCasa() ? m_gara.squadraCasaNome.value_or(QStringLiteral("Casa"))
                    : m_gara.squadraOspiteNome.value_or(QStringLiteral("Ospite"));
}

// The letter is compared with the home team's, which can be either one: if the home team is B, "B"
// gives "Casa (B)" and "A" gives "Ospite (A)".
QString FormazioneDialog::paroleSquadra(const QString& ab) const
{
    return ab == letteraCasa() ? QStringLiteral("Casa (%1)").arg(ab) : QStringLiteral("Ospite (%1)").arg(ab);
}

// Title and switch button both name a team, so the whole header is made anew when the team
// changes. m_squadraAB must already hold the new letter.
void FormazioneDialog::costruisciHeader()
{
    const bool compatto = isCompact();
    const QString titolo = QStringLiteral("GARA ") + m_gara.riferimento() + QStringLiteral(" - Formazione ")
        + paroleSquadra(m_squadraAB) + QLatin1Char(' ') + nomeSquadra();
    setAccessibleName(titolo);
    m_cambia = new QPushButton(QStringLiteral("Vai a ") + paroleSquadra(altroSquadraAB()), panel());
    m_cambia->setAccessibleName(m_cambia->text());
    m_cambia->setIcon(Icone::icona(QStringLiteral("swap_horiz"), Qt::white));
    m_cambia->setAutoDefault(false);
    m_cambia->setCursor(Qt::PointingHandCursor);
    m_cambia->setStyleSheet(QStringLiteral("QPushButton { color: white; background: rgba(255,255,255,40); border: 1px solid "
                                           "rgba(255,255,255,120); border-radius: 6px; padding: 4px 10px; font-weight: bold; }"));
    connect(m_cambia, &QPushButton::clicked, this, &FormazioneDialog::cambiaSquadra);
    DialogHeaderOptions o;
    o.title = titolo;
    o.compact = compatto;
    o.trailing = {m_cambia};
    auto* nuovo = draggableHeader(new DialogHeader(o, panel()));
    if (m_header) {
        // The layout hands back the old header's item, which is no longer its own.
        delete panelLayout()->replaceWidget(m_header, nuovo);
        // On a team change this runs inside the click of the button that was handed to the old
        // header, so the header is deleted only once control is back in the event loop.
        m_header->deleteLater();
    } else {
        panelLayout()->insertWidget(0, nuovo);
    }
    m_header = nuovo;
}

// Gathers in one value what a redraw or a child dialog needs, read from the providers at the time
// of the call. Nothing is cached, so every caller gets the current state of the team on show.
FormazioneDialog::Dati FormazioneDialog::dati() const
{
    Dati d;
    const RefereeState& rs = m_scope.get<RefereeNotifier>().state();
    const GiocatoriState& gs = m_scope.get<GiocatoriNotifier>().state();
    d.isCasa = isCasa();
    d.atleti = gs.atleti(d.isCasa);
    d.righe = rs.formazioniSquadra(m_squadraAB);
    // Disqualified and expelled shirts are looked up by "C" or "O" for home or away, not by the
    // letter A or B used for the line-ups.
    const QString co = d.isCasa ? QStringLiteral("C") : QStringLiteral("O");
    // The expulsions read here are those of the current set, so the last argument tells whether
    // this dialog is about that same set.
    d.nonSchierabili = maglieNonSchierabili(rs.maglieSqualificate(co), rs.maglieEspulseSetCorrente(co),
                                            m_numeroSet == rs.currentSetNumber);
    d.regole = gs.regoleAtleti;
    // "C" is the fallback when the configuration has no captain letter.
    d.letteraCapitano = ConfigHelpers::getString(m_scope.get<ConfigNotifier>().vars(), QStringLiteral("LetteraCapitano"),
                                                 QStringLiteral("C"));
    return d;
}

void FormazioneDialog::programmaAggiornamento()
{
    // Several changes before the next turn of the event loop share one redraw. A gesture that runs
    // two operations, for example, can raise this request repeatedly but arms a single timer.
    if (m_aggiornamentoProgrammato)
        return;
    m_aggiornamentoProgrammato = true;
    // Deferred: a change published while one of our own widgets handles an event must not delete
    // that widget under it.
    QTimer::singleShot(0, this, [this] {
        // A direct call to aggiornaOra in the meantime clears the flag, and the pending timer then
        // has nothing left to do. Because the timer is tied to this dialog, it does not fire once
        // the dialog is destroyed.
        if (m_aggiornamentoProgrammato)
            aggiornaOra();
    });
}

void FormazioneDialog::aggiornaOra()
{
    // Cleared first, so a change reported during the redraw schedules a new one instead of being
    // lost.
    m_aggiornamentoProgrammato = false;
    // List and grid are drawn from the same reading, so an athlete cannot appear in both or in
    // neither because the state moved between the two.
    const Dati d = dati();
    aggiornaElenco(d);
    aggiornaGriglia(d);
    Q_EMIT aggiornato();
}

void FormazioneDialog::aggiornaElenco(const Dati& d)
{
    const bool compatto = isCompact();
    const QList<AtletaConPersona> disponibili = atletiDisponibili(d.atleti, d.righe, d.nonSchierabili);
    // The maps point at widgets of the container about to be replaced, so they are emptied and
    // filled again together with the rows.
    m_righe.clear();
    m_chip.clear();
    m_ordineElenco.clear();
    auto* contenitore = new QWidget();
    contenitore->setObjectName(QStringLiteral("righeAtleti"));
    auto* v = new QVBoxLayout(contenitore);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    const bool misto = m_gara.campionatoDivisione == QStringLiteral("X");
    const int px = compatto ? 10 : 12;
    int indice = 0;
    for (const AtletaConPersona& a : disponibili) {
        // The shirt number is the key of the row, of the chip and of the gestures, so
        // atletiDisponibili must return only athletes that have one.
        const qint64 maglia = *magliaVisualizzata(a);
        auto* riga = new QFrame(contenitore);
        riga->setObjectName(QStringLiteral("rigaAtleta"));
        riga->setProperty(kPropRiga, maglia);
        // Compared with an optional: with no selection, no row matches. A selected row loses its
        // stripe colour, but the count goes on, so the rows after it keep alternating.
        const bool selezionata = m_selezione == maglia;
        const QString sfondo = selezionata ? QStringLiteral("#BBDEFB")
                                           : (indice % 2 == 0 ? QStringLiteral("white") : QStringLiteral("#F5F5F5"));
        riga->setStyleSheet(QStringLiteral("QFrame#rigaAtleta { background: %1; }").arg(sfondo));
        riga->setCursor(Qt::PointingHandCursor);
        riga->setAccessibleName(QStringLiteral("Atleta %1 %2").arg(maglia).arg(a.personaNome));
        auto* h = new QHBoxLayout(riga);
        h->setContentsMargins(6, compatto ? 2 : 4, 6, compatto ? 2 : 4);
        h->setSpacing(6);
        // The list can be rebuilt in the middle of a drag, when the pointer enters or leaves it.
        // The chip being dragged must then come back with its dashed look; a drag that began on a
        // tile has no chip here to mark.
        const bool inTrascinamento = m_drag && !m_drag->daPosizione && m_drag->maglia == maglia;
        auto* chip = new QLabel(inTrascinamento ? QString::number(maglia) : QStringLiteral("≡ %1").arg(maglia), riga);
        chip->setObjectName(QStringLiteral("chipMaglia"));
        chip->setProperty(kPropChip, maglia);
        chip->setAlignment(Qt::AlignCenter);
        chip->setFixedWidth(compatto ? 48 : 60);
        chip->setCursor(Qt::OpenHandCursor);
        chip->setAccessibleName(QStringLiteral("Maglia %1").arg(maglia));
        chip->setStyleSheet(inTrascinamento
                                ? QStringLiteral("color: #9E9E9E; font-weight: bold; font-size: %1px; border: 1px dashed "
                                                 "#BDBDBD; border-radius: 12px; padding: 2px 6px;")
                                      .arg(compatto ? 13 : 16)
                                : QStringLiteral("background: #1565C0; color: white; font-weight: bold; font-size: %1px; "
                                                 "border-radius: 12px; padding: 2px 6px;")
                                      .arg(compatto ? 13 : 16));
        // Chip and row are both watched but differ: a press on the chip can become a drag, one on
        // the rest of the row is only a tap.
        chip->installEventFilter(this);
        h->addWidget(chip);
        auto* nome = new EtichettaTroncata(a.personaNome, riga);
        QFont fn = nome->font();
        fn.setPixelSize(compatto ? 12 : 14);
        nome->setFont(fn);
        nome->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(nome);
        if (a.atleta.capitano) {
            auto* c = new QLabel(QStringLiteral("(%1)").arg(d.letteraCapitano), riga);
            c->setStyleSheet(QStringLiteral("font-weight: bold; color: #F9A825;"));
            c->setAttribute(Qt::WA_TransparentForMouseEvents);
            h->addWidget(c);
        }
        // The birth year matters only for the age rules, so it appears when rules exist and the
        // date gives a year. The tags are computed from that same year.
        if (!d.regole.isEmpty()) {
            if (const auto anno = RegoleCampo::annoNascitaInt(a.personaDataNascita)) {
                h->addWidget(chipPiccolo(QStringLiteral("[%1]").arg(*anno), QStringLiteral("#EEEEEE"),
                                         QStringLiteral("#616161"), riga, px));
                for (const QString& t : regolaTags(anno, d.regole, m_gara))
                    h->addWidget(chipPiccolo(t, QStringLiteral("#E0E0E0"), QStringLiteral("#424242"), riga, px));
            }
        }
        // The sex is shown only in an "X" division, and only for the two values chipSesso has
        // colours for.
        if (misto && (a.personaSesso == QStringLiteral("M") || a.personaSesso == QStringLiteral("F")))
            h->addWidget(chipSesso(*a.personaSesso, riga, px));
        h->addStretch(1);
        riga->installEventFilter(this);
        v->addWidget(riga);
        m_righe.insert(maglia, riga);
        m_chip.insert(maglia, chip);
        m_ordineElenco.append(maglia);
        ++indice;
    }
    // With no rows the same label serves two moments: a hint to drop here while an athlete is over
    // the list, otherwise the notice that everyone is placed.
    if (disponibili.isEmpty()) {
        auto* vuoto = new QLabel(m_sopraElenco ? QStringLiteral("Rilascia qui per rimuovere dalla formazione")
                                               : QStringLiteral("Tutti gli atleti sono in formazione"),
                                 contenitore);
        vuoto->setObjectName(QStringLiteral("elencoVuoto"));
        vuoto->setAlignment(Qt::AlignCenter);
        vuoto->setWordWrap(true);
        vuoto->setStyleSheet(QStringLiteral("color: #757575; padding: 24px;"));
        v->addWidget(vuoto);
    }
    v->addStretch(1);
    // The old container is taken out first because setWidget would delete it at once. During a
    // drag this code runs inside the mouse event of a tile or a chip, and a chip belongs to that
    // container, so its deletion waits for the event loop.
    QWidget* vecchio = m_scroll->takeWidget();
    m_scroll->setWidget(contenitore);
    m_righeContenitore = contenitore;
    if (vecchio) {
        vecchio->hide();
        vecchio->deleteLater();
    }
    m_titoloElenco->setText(m_sopraElenco ? QStringLiteral("RILASCIA PER RIMUOVERE") : QStringLiteral("ELENCO ATLETI"));
    m_elencoPanel->setStyleSheet(m_sopraElenco ? QStringLiteral("QFrame#elencoAtleti { background: #FFCDD2; }")
                                               : QString());
    // The colour is bound to this name so that it stays on the viewport and does not spread to the
    // rows inside it.
    m_scroll->viewport()->setObjectName(QStringLiteral("viewportElenco"));
    m_scroll->viewport()->setStyleSheet(QStringLiteral("QWidget#viewportElenco { background: %1; }")
                                            .arg(m_sopraElenco ? QStringLiteral("#FFCDD2") : QStringLiteral("white")));
    // Lets the viewport's colour show through, including the drop colour, wherever a row does not
    // paint its own.
    contenitore->setStyleSheet(QStringLiteral("QWidget#righeAtleti { background: transparent; }"));
}

void FormazioneDialog::aggiornaGriglia(const Dati& d)
{
    const bool misto = m_gara.campionatoDivisione == QStringLiteral("X");
    for (int p = 1; p <= 6; ++p) {
        TileFormazione::Contenuto c;
        c.maglia = magliaPosizione(d.righe, p);
        if (c.maglia) {
            // When the shirt matches no athlete the tile still shows the number, with no name and
            // no tags.
            if (const auto a = atletaPerMaglia(d.atleti, *c.maglia)) {
                c.nome = a->personaNome;
                if (a->atleta.capitano)
                    c.capitano = d.letteraCapitano;
                c.tags = regolaTags(RegoleCampo::annoNascitaInt(a->personaDataNascita), d.regole, m_gara);
                if (misto && (a->personaSesso == QStringLiteral("M") || a->personaSesso == QStringLiteral("F")))
                    c.sesso = a->personaSesso;
            }
        }
        TileFormazione* t = tile(p);
        // Content first, then the drag flag, so an update arriving in mid-drag keeps the source
        // tile drawn as empty. For a drag from the list daPosizione has no value and equals no
        // position.
        t->imposta(c);
        t->setInTrascinamento(m_drag && m_drag->daPosizione == p);
    }
    const bool avviso = mancaCapitano(d.atleti, d.righe);
    m_avvisoCapitano->setVisible(avviso);
    const bool regoleAttive = hasRegoleAttive(d.regole, m_gara);
    // Without an active rule for this match the button disappears and the state of the rules is
    // not computed.
    m_regole->setVisible(regoleAttive);
    if (regoleAttive) {
        const RegoleCampo::StatoRegoleSquadra s = RegoleCampo::calcolaStatoRegole(d.atleti, d.righe, m_gara, d.regole);
        // A blocking state takes precedence over a plain violation, so a line-up with both is red
        // and not orange. The "stato" property below follows the same order.
        const QString colore = s.bloccante ? QStringLiteral("#C62828")
                                           : (s.violazione ? QStringLiteral("#EF6C00") : QStringLiteral("#2E7D32"));
        m_regole->setIcon(Icone::icona(s.violazione ? QStringLiteral("warning") : QStringLiteral("check_circle"), Qt::white));
        m_regole->setProperty("stato", s.bloccante ? QStringLiteral("blocco")
                                                   : (s.violazione ? QStringLiteral("avviso") : QStringLiteral("ok")));
        m_regole->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px; "
                                               "padding: 4px 12px; font-weight: bold; }")
                                    .arg(colore));
    }
    // On a compact screen the bar goes away when it would hold neither the warning nor the rules
    // button, which leaves its height to the tiles.
    m_barraGriglia->setVisible(!isCompact() || avviso || regoleAttive);
}

// Null when the athlete has no row, for example because the shirt is already in the line-up. The
// pointer is good only until the next redraw of the list.
QWidget* FormazioneDialog::rigaAtleta(qint64 maglia) const
{
    return m_righe.value(maglia);
}

QWidget* FormazioneDialog::chipAtleta(qint64 maglia) const
{
    return m_chip.value(maglia);
}

// Shirts in the order of the rows as last drawn, which can lag behind the state while an update is
// pending.
QList<qint64> FormazioneDialog::maglieElencate() const
{
    return m_ordineElenco;
}

// ---- actions -------------------------------------------------------------------------------------------

void FormazioneDialog::segnala(const Esito& esito)
{
    // The engine has recorded a failure already; the scorer is told briefly, the dialog stays.
    if (!esito.haMessaggio())
        return;
    if (Messenger* m = Messenger::of(this))
        m->showNotice(esito.testo(), 4000);
}

// Applies the plan in order: selection, then operations, then the optional clearing of the
// selection. It stops at the first failure, so if the second of three operations fails, the first
// stays applied and the third is not tried. Nothing is rolled back here.
void FormazioneDialog::esegui(const PianoGesto& piano)
{
    if (piano.selezione)
        m_selezione = *piano.selezione;
    RefereeNotifier& motore = m_scope.get<RefereeNotifier>();
    for (const Operazione& op : piano.operazioni) {
        const Esito e = MotoreSet::esegui(motore, m_squadraAB, op);
        if (!e) {
            segnala(e);
            // Operations before the failed one may have changed the line-up, so the redraw is
            // needed on this path too.
            programmaAggiornamento();
            return;
        }
    }
    // Reached only when every operation succeeded; after a failure the selection remains and the
    // scorer can try again.
    if (piano.pulisciSelezioneDopo)
        m_selezione.reset();
    // Asked for even if the engine changed nothing, because a plan may have moved only the
    // selection, which no provider reports.
    programmaAggiornamento();
}

void FormazioneDialog::gesto(Gesto g, qint64 maglia, int posizione)
{
    // The rows are read from the state and not from the tiles, whose redraw is deferred and may
    // still show the previous line-up. Callers pass 0 for the shirt or the position that the
    // gesture does not use.
    const auto righe = m_scope.get<RefereeNotifier>().state().formazioniSquadra(m_squadraAB);
    esegui(pianifica(g, righe, m_selezione, maglia, posizione));
}

void FormazioneDialog::ruotaSx()
{
    // The outcome goes straight to segnala, which is silent when there is no message. The
    // selection is kept, since rotating does not change who is on the list.
    segnala(MotoreSet::ruotaFormazioneSX(m_scope.get<RefereeNotifier>(), m_squadraAB));
    programmaAggiornamento();
}

void FormazioneDialog::ruotaDx()
{
    segnala(MotoreSet::ruotaFormazioneDX(m_scope.get<RefereeNotifier>(), m_squadraAB));
    programmaAggiornamento();
}

void FormazioneDialog::svuota()
{
    const Esito e = MotoreSet::svuotaFormazione(m_scope.get<RefereeNotifier>(), m_squadraAB);
    segnala(e);
    // The selection is dropped only if the line-up was really emptied; a refusal leaves it as it
    // was.
    if (e)
        m_selezione.reset();
    programmaAggiornamento();
}

void FormazioneDialog::cambiaSquadra()
{
    // The letter changes first because header, list and grid all read it. The selection goes too,
    // since the same number on the other team is a different athlete.
    m_squadraAB = altroSquadraAB();
    m_selezione.reset();
    costruisciHeader();
    aggiornaOra();
}

// There is nothing left to store: each gesture has already gone to the engine, so this just
// closes. Closing in another way does not undo the changes.
void FormazioneDialog::salvaEChiudi()
{
    accept();
}

void FormazioneDialog::apriFormazionePrec()
{
    const Dati d = dati();
    QPointer<FormazioneDialog> self(this);
    // The letter is copied so that the chosen line-up goes to the team this window was opened for,
    // whatever m_squadraAB holds by then.
    const QString ab = m_squadraAB;
    FormazionePrecArgs args;
    args.squadraAB = ab;
    args.numeroSet = m_numeroSet;
    args.atleti = d.atleti;
    args.nonSchierabili = d.nonSchierabili;
    args.formazioni = m_scope.get<RefereeNotifier>().state().formazioni;
    ProviderScope* scope = &m_scope;
    // The callback may run when this dialog is gone: the engine call needs only the scope, which
    // must therefore outlive it, while message, selection and redraw are guarded by self. The
    // outcome is returned so the child dialog knows whether the load worked.
    args.carica = [self, scope, ab](const QMap<int, qint64>& posizioni) {
        const Esito e = MotoreSet::caricaFormazionePrec(scope->get<RefereeNotifier>(), ab, posizioni);
        if (self) {
            self->segnala(e);
            if (e)
                self->m_selezione.reset();
            self->programmaAggiornamento();
        }
        return e;
    };
    auto* d2 = new FormazionePrecDialog(this, std::move(args));
    connect(d2, &QDialog::finished, d2, &QObject::deleteLater);
    // open() returns at once, so the child cannot be a local object; it deletes itself when
    // finished.
    d2->open();
}

void FormazioneDialog::showRegoleDialog()
{
    const Dati d = dati();
    // The check is made once, on opening: the window shows the rules for the line-up of that
    // moment.
    auto* r = new RegoleDialog(this, QStringLiteral("Regole - ") + nomeSquadra(),
                               verificaRegole(d.atleti, d.righe, m_gara, d.regole));
    connect(r, &QDialog::finished, r, &QObject::deleteLater);
    r->open();
}

// ---- gestures ------------------------------------------------------------------------------------------

std::pair<FormazioneDialog::Bersaglio, int> FormazioneDialog::bersaglio(QPoint globale) const
{
    // childAt wants dialog coordinates and returns null outside the dialog, which ends as no
    // target. From the widget found, the walk goes up through the parents until a tile or the list
    // panel is met, so a point on a row or on the scroll area still counts as the list.
    QWidget* w = childAt(mapFromGlobal(globale));
    for (; w && w != this; w = w->parentWidget()) {
        const QVariant p = w->property(kPropPosizione);
        if (p.isValid())
            return {Bersaglio::posizione, p.toInt()};
        if (w == m_elencoPanel)
            return {Bersaglio::elenco, 0};
    }
    return {Bersaglio::nessuno, 0};
}

// Shows where a drop would be accepted. A tile lights up only if it is under the pointer and
// accettaSuPosizione agrees, so moving to another tile also turns off the previous one.
void FormazioneDialog::segnaBersaglio(Bersaglio b, int posizione)
{
    const auto righe = m_scope.get<RefereeNotifier>().state().formazioniSquadra(m_squadraAB);
    for (int p = 1; p <= 6; ++p) {
        tile(p)->setEvidenziato(m_drag && b == Bersaglio::posizione && p == posizione
                                && accettaSuPosizione(righe, m_drag->maglia, p));
    }
    const bool sopra = m_drag && b == Bersaglio::elenco && accettaSuElenco(righe, m_drag->maglia);
    // Rebuilding the list is costly and this runs at every mouse move, so it happens only when the
    // pointer crosses the edge of the list, not while it moves inside.
    if (sopra != m_sopraElenco) {
        m_sopraElenco = sopra;
        aggiornaElenco(dati());
    }
}

void FormazioneDialog::iniziaTrascinamento(QPoint globale)
{
    // A press on an empty tile or on a row outside its chip carries no shirt, so there is nothing
    // to drag.
    if (!m_pressione || !m_pressione->maglia)
        return;
    Trascinamento t;
    t.maglia = *m_pressione->maglia;
    t.daPosizione = m_pressione->posizione;
    // Set before anything is moved or highlighted, because segnaBersaglio and the redraws take the
    // drag from here.
    m_drag = t;
    const auto atleta = atletaPerMaglia(dati().atleti, t.maglia);
    const QString nome = atleta ? atleta->personaNome : QString();
    if (t.daPosizione) {
        QFont piccolo = m_fantasma->font();
        piccolo.setPixelSize(11);
        piccolo.setBold(true);
        // Measured with the same 11 pixel bold font the markup uses. The limit of 72 leaves a
        // margin inside the 80 pixel square.
        const QString parola = QFontMetrics(piccolo).elidedText(ultimaParola(nome), Qt::ElideRight, 72);
        // The label reads this as rich text, so the name is escaped; a "<" or "&" in it would
        // otherwise be taken as markup.
        m_fantasma->setText(QStringLiteral("<div style='font-size:26px'>%1</div><div style='font-size:11px'>%2</div>")
                                .arg(t.maglia)
                                .arg(parola.toHtmlEscaped()));
        m_fantasma->setFixedSize(80, 80);
        tile(*t.daPosizione)->setInTrascinamento(true);
    } else {
        m_fantasma->setText(nome.isEmpty() ? QString::number(t.maglia) : QStringLiteral("%1 - %2").arg(t.maglia).arg(nome));
        // The same label serves both kinds of drag, and setFixedSize pins minimum and maximum.
        // Unless both are released, a drag from the list that follows one from a tile would stay
        // at 80 by 80 whatever the name's length.
        m_fantasma->setMinimumSize(0, 0);
        m_fantasma->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        m_fantasma->adjustSize();
        if (QWidget* c = chipAtleta(t.maglia)) {
            if (auto* l = qobject_cast<QLabel*>(c)) {
                // The chip is restyled where it is instead of redrawing the list, because it is
                // the widget now receiving the mouse events.
                l->setText(QString::number(t.maglia));
                l->setStyleSheet(QStringLiteral("color: #9E9E9E; font-weight: bold; border: 1px dashed #BDBDBD; "
                                                "border-radius: 12px; padding: 2px 6px;"));
            }
        }
    }
    m_fantasma->setStyleSheet(QStringLiteral("background: #388E3C; color: white; font-weight: bold; font-size: 15px; "
                                             "border-radius: 10px; padding: %1; border: 2px solid #2E7D32;")
                                  .arg(t.daPosizione ? QStringLiteral("2px") : QStringLiteral("6px 10px")));
    // Measured again because the style sheet just set brings its own padding and font size. The
    // square used for a tile keeps its fixed size.
    if (!t.daPosizione)
        m_fantasma->adjustSize();
    m_fantasma->raise();
    m_fantasma->show();
    // Places the image and marks the target at once, without waiting for the next mouse move.
    muoviTrascinamento(globale);
}

void FormazioneDialog::muoviTrascinamento(QPoint globale)
{
    const QPoint qui = mapFromGlobal(globale);
    // Centres the image on the pointer: 80 by 80 with the pointer at (300, 200) puts its corner at
    // (260, 160).
    m_fantasma->move(qui - QPoint(m_fantasma->width() / 2, m_fantasma->height() / 2));
    const auto [b, p] = bersaglio(globale);
    segnaBersaglio(b, p);
}

// Needs a drag in progress, since m_drag is dereferenced. The drag is copied and cleared before
// the gesture runs, so the redraw that follows does not draw the source as still being dragged.
void FormazioneDialog::terminaTrascinamento(QPoint globale)
{
    const auto [b, p] = bersaglio(globale);
    const Trascinamento t = *m_drag;
    m_drag.reset();
    m_fantasma->hide();
    // Only the flag is cleared here; the list loses its drop colours in the redraw requested at
    // the end.
    m_sopraElenco = false;
    for (int i = 1; i <= 6; ++i) {
        tile(i)->setEvidenziato(false);
        tile(i)->setInTrascinamento(false);
    }
    // A drop on a tile or on the list goes to the planner even if no highlight was shown, so the
    // planner has the last word. A drop anywhere else starts no gesture and leaves the line-up
    // alone.
    if (b == Bersaglio::posizione)
        gesto(Gesto::rilascioSuPosizione, t.maglia, p);
    else if (b == Bersaglio::elenco)
        gesto(Gesto::rilascioSuElenco, t.maglia, 0);
    // Redraw in any case: the source shows its shirt again.
    programmaAggiornamento();
}

void FormazioneDialog::tocco(QWidget* sorgente)
{
    const QVariant p = sorgente->property(kPropPosizione);
    if (p.isValid()) {
        const int pos = p.toInt();
        // Remembers whether the position was empty before this tap acts on it. The double tap that
        // may follow needs that answer, because the tap itself can fill the position.
        m_tapSuVuoto = tile(pos)->maglia() ? std::nullopt : std::optional<int>(pos);
        gesto(Gesto::tapPosizione, 0, pos);
        return;
    }
    // A tap on an athlete breaks the sequence, so an empty position tapped earlier no longer
    // counts.
    m_tapSuVuoto.reset();
    // Chip and row carry the shirt under different properties; the tap means the same on either.
    QVariant m = sorgente->property(kPropChip);
    if (!m.isValid())
        m = sorgente->property(kPropRiga);
    if (m.isValid())
        gesto(Gesto::tapAtleta, m.toLongLong(), 0);
}

// Qt sends a double click after a complete press and release, so tocco has already handled the
// first tap when this runs.
void FormazioneDialog::doppioTocco(QWidget* sorgente)
{
    const QVariant p = sorgente->property(kPropPosizione);
    if (p.isValid()) {
        const int pos = p.toInt();
        // The second tap of a double tap on a position that was empty is only a tap: an empty
        // position does not react to a double tap, even once the first tap has filled it.
        if (m_tapSuVuoto == pos) {
            m_tapSuVuoto.reset();
            gesto(Gesto::tapPosizione, 0, pos);
            return;
        }
        // Nothing to do on a position without a shirt.
        if (tile(pos)->maglia())
            gesto(Gesto::doppioTapPosizione, 0, pos);
        return;
    }
    m_tapSuVuoto.reset();
    QVariant m = sorgente->property(kPropChip);
    if (!m.isValid())
        m = sorgente->property(kPropRiga);
    if (m.isValid())
        gesto(Gesto::doppioTapAtleta, m.toLongLong(), 0);
}

bool FormazioneDialog::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // The dialog's filter also sees objects that are not part of the gestures; without one of the
    // three properties the event is left to the base class.
    const bool nostro = w
        && (w->property(kPropPosizione).isValid() || w->property(kPropChip).isValid()
            || w->property(kPropRiga).isValid());
    if (!nostro)
        return SetDialogFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Other buttons are swallowed, so they neither start a press nor reach the widget.
        if (e->button() != Qt::LeftButton)
            return true;
        Pressione p;
        p.sorgente = w;
        p.globale = e->globalPosition().toPoint();
        // Records what could be dragged: a chip gives its shirt, a filled tile gives shirt and
        // position. A row gives neither, so however far the pointer moves from it, the release is
        // still a tap.
        if (w->property(kPropChip).isValid())
            p.maglia = w->property(kPropChip).toLongLong();
        if (w->property(kPropPosizione).isValid()) {
            p.posizione = w->property(kPropPosizione).toInt();
            p.maglia = tile(*p.posizione)->maglia();
            // An empty tile is left as a plain source: it can be tapped but not dragged.
            if (!p.maglia)
                p.posizione.reset();
        }
        m_pressione = p;
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!m_pressione || !(e->buttons() & Qt::LeftButton))
            return true;
        const QPoint g = e->globalPosition().toPoint();
        // The drag starts only beyond the platform's distance, so a slightly unsteady tap stays a
        // tap. With a distance of 10, a move of 6 across and 3 down adds up to 9 and waits, while
        // 6 and 4 starts it.
        if (!m_drag && m_pressione->maglia
            && (g - m_pressione->globale).manhattanLength() >= QApplication::startDragDistance())
            iniziaTrascinamento(g);
        else if (m_drag)
            muoviTrascinamento(g);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        // The second release of a double click also ends here: the double click stores no press,
        // so that release does not count as a third tap.
        if (e->button() != Qt::LeftButton || !m_pressione)
            return true;
        const Pressione p = *m_pressione;
        // Cleared before acting, so the gesture and what it sets off find no press in progress.
        m_pressione.reset();
        // Drag and tap exclude each other: once the threshold was passed, the release is a drop,
        // even back on the starting tile.
        if (m_drag)
            terminaTrascinamento(e->globalPosition().toPoint());
        else if (p.sorgente)
            tocco(p.sorgente);
        return true;
    }
    case QEvent::MouseButtonDblClick:
        doppioTocco(w);
        return true;
    default:
        return SetDialogFrame::eventFilter(watched, event);
    }
}
