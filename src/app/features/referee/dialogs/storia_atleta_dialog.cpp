/*
 * Shows one athlete's history in the current set, with both courts beside it, and lets the user
 * correct a wrong line-up, redesignate a libero or declare him unable to play. contesto() takes a
 * snapshot of the state holders and costruisci() lays out the panels from it; change signals and
 * mode flags lead back there through programmaAggiornamento(). The coroutines behind the buttons
 * ask for confirmation, hand the change to RefereeNotifier and check that the dialog still exists
 * before using it again. showStoriaAtletaDialog() opens the dialog, waits for it to close and
 * disposes of it.
 */
#include "features/referee/dialogs/storia_atleta_dialog.h"

#include "core/theme/color_manager.h"
#include "core/theme/icone.h"
#include "core/utils/fire_and_forget.h"
#include "features/referee/dialogs/cartellini.h"
#include "features/referee/rules/regole_campo.h"
#include "providers/config_provider.h"
#include "providers/gara_provider.h"
#include "providers/giocatori_provider.h"
#include "providers/provider_scope.h"
#include "providers/referee_provider/referee_provider.h"
#include "widgets/dialog_header.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace StoriaAtleta;

// Holds copies taken at one moment, not references into the state holders. A coroutine can
// therefore still read co from it after the user has answered a question, even if the state
// changed meanwhile.
struct StoriaAtletaDialog::Contesto {
    Gara gara;
    bool casa = true;
    QString co;
    QString nome;
    QList<AtletaConPersona> atleti;
    AtletaConPersona atleta;
    // The number given by magliaEffettiva(), which may differ from the m_maglia the dialog was
    // opened with; the courts and the history use this one.
    int mostrata = 0;
    // Holds numeroMaglia and numeroMagliaCambiato, whichever are set, so that the history can
    // recognise the athlete under both.
    QSet<qint64> maglie;
    bool libero = false;
    QList<Formazione> righe;
    int setCorrente = 1;
    QList<Scout> eventiSet;
    int offset = 0;
    QList<RegolaAtleti> regole;
    QColor coloreSquadra;
    QColor coloreLibero;
    QSet<int> squalificate;
    bool compatto = false;
};

namespace {

// The cards of a person, drawn as small upright rectangles.
class CarteSanzioni : public QWidget {
public:
    CarteSanzioni(QStringList codici, int altezza, QWidget* parent)
        : QWidget(parent)
        , m_codici(std::move(codici))
        , m_altezza(altezza)
    {
        setObjectName(QStringLiteral("cartellini"));
        // Read from the member, because the parameter has been moved from. The cards are painted
        // and carry no text, so a screen reader depends on this name.
        setAccessibleName(QStringLiteral("Sanzioni: ") + m_codici.join(QLatin1Char(' ')));
        // The same walk as in paintEvent(), so the width reserved and the width drawn agree. Two
        // cards 10 wide give 1 + 12 + 12 + 1 = 26.
        qreal x = 1;
        percorri([&x](Cartellini::Tipo, qreal passo) { x += passo; });
        setFixedSize(int(x) + 1, m_altezza);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        qreal x = 1;
        percorri([&](Cartellini::Tipo t, qreal passo) {
            Cartellini::disegna(p, QPointF(x, 0), t, m_altezza);
            x += passo;
        });
    }

private:
    // Each sanction's drawing and the room it takes, with a gap of 2 after it.
    template <typename F>
    void percorri(F f) const
    {
        for (const QString& c : m_codici) {
            bool ok = false;
            const Cartellini::Tipo t = Cartellini::tipoDiCodice(c, &ok);
            // A code that is not recognised takes no room and is not drawn.
            if (ok)
                f(t, Cartellini::dimensione(t, m_altezza).width() + 2);
        }
    }

    QStringList m_codici;
    int m_altezza;
};

QLabel* tag(const QString& testo, const QString& sfondo, QWidget* parent)
{
    auto* l = new QLabel(testo, parent);
    l->setObjectName(QStringLiteral("tagAtleta"));
    l->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 4px; padding: 2px 6px; color: #263238; }")
                         .arg(sfondo));
    return l;
}

QPushButton* bottone(const QString& testo, const QString& colore, QWidget* parent, bool compatto)
{
    return SetDialogs::bottone(testo, colore, parent, compatto);
}

QLabel* barraTitolo(const QString& testo, QWidget* parent)
{
    auto* l = new QLabel(testo, parent);
    l->setObjectName(QStringLiteral("titoloPannello"));
    l->setStyleSheet(QStringLiteral("QLabel { background: #1565C0; color: white; font-weight: bold; padding: 5px 10px; "
                                    "border-radius: 4px; }"));
    return l;
}

// The width is in pixels, and a name that fits comes back unchanged.
QString nomeTagliato(const QString& nome, int larghezza, const QFontMetrics& fm)
{
    return fm.elidedText(nome, Qt::ElideRight, larghezza);
}

// A candidate of the line-up correction: the shirt and the name, the name cut with an ellipsis
// only where the row itself ends (the two columns share the dialog's width).
class RigaCandidato : public QPushButton {
public:
    RigaCandidato(int maglia, const QString& nome, QWidget* parent)
        : QPushButton(parent)
        , m_prefisso(QStringLiteral("%1  ").arg(maglia))
        , m_nome(nome)
    {
        // The width hint is ignored so that a long name cannot widen its column, and so that the
        // shorter text set in resizeEvent() does not change the row's width in turn.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setMinimumWidth(80);
        setText(m_prefisso + m_nome);
        // Keeps the whole name within reach when the visible text is cut.
        setToolTip(m_prefisso + m_nome);
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QPushButton::resizeEvent(e);
        QStyleOptionButton opt;
        // The style gives the contents rectangle, so the padding set by the row's style sheet is
        // already taken off the room for the text.
        initStyleOption(&opt);
        const QRect r = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
        const QFontMetrics fm(font());
        // With 150 pixels of contents and a prefix of 22, the name gets 150 - 22 - 4 = 124. A very
        // narrow row gives 0 instead of a negative width.
        const int spazio = std::max(0, r.width() - fm.horizontalAdvance(m_prefisso) - 4);
        // Cuts from the full name and not from the text shown, so the letters come back when the
        // row grows.
        setText(m_prefisso + nomeTagliato(m_nome, spazio, fm));
    }

private:
    QString m_prefisso;
    QString m_nome;
};

} // namespace

// Sets up the frame and the scroll area, subscribes to the state holders and then builds the
// contents at once, so that the dialog is filled before it is opened.
StoriaAtletaDialog::StoriaAtletaDialog(QWidget* context, ProviderScope& scope, int maglia, QString ab,
                                       bool apriRidesignazione, bool ricorsivo)
    : SetDialogFrame(context, true)
    , m_scope(scope)
    , m_maglia(maglia)
    , m_ab(std::move(ab))
    , m_ricorsivo(ricorsivo)
    , m_ridesignazione(apriRidesignazione)
{
    setObjectName(QStringLiteral("storiaAtletaDialog"));
    setAccessibleName(QStringLiteral("Storia atleta n. %1").arg(m_maglia));
    m_scroll = new QScrollArea(panel());
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setPanelWidth(800);

    // A load that fails is not reported: the list stays empty, and the dialog opens without the
    // cards and the history entries that depend on it.
    const EsitoDi<QList<Scout>> tutti = m_scope.get<RefereeNotifier>().loadAllScouts();
    if (tutti.isFatto())
        m_allScouts = tutti.valore();

    // The holders lead to the deferred update and not straight to costruisci(), because one action
    // may change several of them and would otherwise rebuild the dialog each time.
    connect(&m_scope.get<RefereeNotifier>(), &RefereeNotifier::changed, this, &StoriaAtletaDialog::programmaAggiornamento);
    connect(&m_scope.get<GiocatoriNotifier>(), &GiocatoriNotifier::changed, this,
            &StoriaAtletaDialog::programmaAggiornamento);
    connect(&m_scope.get<ConfigNotifier>(), &ConfigNotifier::changed, this, &StoriaAtletaDialog::programmaAggiornamento);
    connect(&m_scope.get<CurrentGaraProvider>(), &CurrentGaraProvider::changed, this,
            &StoriaAtletaDialog::programmaAggiornamento);
    costruisci();
}

// Returns nothing when no match is open or when the team has no athlete with m_maglia. Callers
// must check this, as both can become true while the dialog is shown.
std::optional<StoriaAtletaDialog::Contesto> StoriaAtletaDialog::contesto() const
{
    const std::optional<Gara>& g = m_scope.get<CurrentGaraProvider>().state();
    if (!g)
        return std::nullopt;
    Contesto c;
    c.gara = *g;
    // The letter decides the side: if the home team is "B", then "A" is the away team. Without a
    // stored letter the home team counts as "A".
    c.casa = m_ab == g->squadraCasaAB.value_or(QStringLiteral("A"));
    c.co = c.casa ? QStringLiteral("C") : QStringLiteral("O");
    c.nome = c.casa ? g->squadraCasaNome.value_or(QStringLiteral("Casa"))
                    : g->squadraOspiteNome.value_or(QStringLiteral("Ospite"));
    const GiocatoriState& giocatori = m_scope.get<GiocatoriNotifier>().state();
    c.atleti = c.casa ? giocatori.atletiCasa : giocatori.atletiOspite;
    const std::optional<AtletaConPersona> a = atletaDi(c.atleti, m_maglia);
    if (!a)
        return std::nullopt;
    c.atleta = *a;
    c.mostrata = int(a->magliaEffettiva().value_or(m_maglia));
    if (a->atleta.numeroMaglia)
        c.maglie.insert(*a->atleta.numeroMaglia);
    if (a->atleta.numeroMagliaCambiato)
        c.maglie.insert(*a->atleta.numeroMagliaCambiato);
    c.libero = a->atleta.libero1 || a->atleta.libero2;
    const RefereeState& stato = m_scope.get<RefereeNotifier>().state();
    c.righe = stato.formazioniSquadra(m_ab);
    std::stable_sort(c.righe.begin(), c.righe.end(),
                     [](const Formazione& x, const Formazione& y) { return x.posizione < y.posizione; });
    c.setCorrente = stato.currentSetNumber;
    c.eventiSet = stato.currentScouts;
    c.offset = offset(c.eventiSet, c.casa);
    c.regole = giocatori.regoleAtleti;
    c.squalificate = stato.maglieSqualificate(c.co);
    const ConfigMap vars = m_scope.get<ConfigNotifier>().vars();
    // The colour settings are keyed by the lower-case letter, as in "--colore-squadra-a". The
    // second colour passed is the one to use when the setting gives none.
    const QString l = m_ab.toLower();
    c.coloreSquadra = ConfigHelpers::getColor(vars, QStringLiteral("--colore-squadra-") + l,
                                              l == QLatin1String("a") ? QColor(0xBC, 0xFD, 0xF7) : QColor(0xEE, 0xEE, 0xEE));
    c.coloreLibero = ConfigHelpers::getColor(vars, QStringLiteral("--colore-libero-") + l, QColor(0x9B, 0xC1, 0xFF));
    c.compatto = isCompact();
    return c;
}

// Runs the rebuild from the event loop, and requests made before then share one rebuild. The delay
// also matters to the buttons: costruisci() destroys the widget that was clicked, which must not
// happen while its click is still being handled.
void StoriaAtletaDialog::programmaAggiornamento()
{
    if (m_aggiornamentoProgrammato)
        return;
    m_aggiornamentoProgrammato = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the build, so a change signalled during it schedules another one instead
        // of being lost.
        m_aggiornamentoProgrammato = false;
        costruisci();
    });
}

void StoriaAtletaDialog::costruisci()
{
    // The header and the body are made anew from the state holders at every change.
    while (panelLayout()->count() > 0) {
        // Taking an item out of the layout does not remove its widget, so the old header has to be
        // disposed of separately. The scroll area is spared because it is used again below.
        QLayoutItem* item = panelLayout()->takeAt(0);
        if (item->widget() && item->widget() != m_scroll)
            item->widget()->deleteLater();
        delete item;
    }
    const std::optional<Contesto> c = contesto();
    if (!c) {
        // With nothing to show, the panel shrinks instead of closing. The dialog stays subscribed,
        // so a later change can fill it again.
        m_scroll->hide();
        setPanelWidth(1);
        panel()->setFixedHeight(0);
        return;
    }
    // Undoes the fixed height of 0 from the branch above, which had set both the minimum and the
    // maximum.
    panel()->setMinimumHeight(0);
    panel()->setMaximumHeight(QWIDGETSIZE_MAX);
    setPanelWidth(800);
    DialogHeaderOptions o;
    o.title = c->nome;
    o.compact = c->compatto;
    o.onClose = [this] { reject(); };
    auto* header = new DialogHeader(o, panel());
    panelLayout()->addWidget(draggableHeader(header));
    // Made while the dialog is shown: shown now, so the panel is measured with them.
    header->show();

    auto* contenuto = new QWidget();
    contenuto->setObjectName(QStringLiteral("contenutoStoria"));
    contenuto->setStyleSheet(QStringLiteral("QWidget#contenutoStoria { background: white; }"));
    auto* h = new QHBoxLayout(contenuto);
    const int m = c->compatto ? 8 : 14;
    h->setContentsMargins(m, 0, m, 0);
    h->setSpacing(m);
    h->addWidget(campi(*c, contenuto), 0, Qt::AlignTop);
    auto* destra = new QVBoxLayout();
    destra->setSpacing(8);
    destra->addWidget(infoAtleta(*c, contenuto));
    // One panel is shown at a time, and the correction of the line-up wins if both modes are on.
    if (m_modificaFormazione)
        destra->addWidget(pannelloModifica(*c, contenuto));
    else if (m_ridesignazione)
        destra->addWidget(pannelloRidesignazione(*c, contenuto));
    else
        destra->addWidget(storico(*c, contenuto));
    destra->addStretch(1);
    h->addLayout(destra, 1);
    // The scroll area deletes the contents it held before at this point, so pointers to widgets of
    // the previous build are no longer valid afterwards.
    m_scroll->setWidget(contenuto);
    m_scroll->show();
    panelLayout()->addWidget(m_scroll, 1);
    contenuto->adjustSize();
    // The minimum height follows the contents up to a limit, beyond which they scroll. In a host
    // 1000 high the limit is 900 - 80 = 820; without a host it is 600 - 80 = 520.
    const int alto = host() ? int(host()->height() * 0.9) : 600;
    m_scroll->setMinimumHeight(std::min(contenuto->sizeHint().height() + 4, alto - 80));
}

// Draws the court twice with the same code, at the start of the set and now. The difference lies
// in the flag given to griglia(), which decides who stands in each zone.
QWidget* StoriaAtletaDialog::campi(const Contesto& c, QWidget* parent)
{
    auto* colonna = new QWidget(parent);
    colonna->setFixedWidth(c.compatto ? 120 : 160);
    auto* v = new QVBoxLayout(colonna);
    v->setContentsMargins(0, 0, 0, 0);
    const int lato = c.compatto ? 28 : 36;
    for (const bool attuale : {false, true}) {
        auto* titolo = new QLabel(attuale ? QStringLiteral("ATTUALE") : QStringLiteral("INIZIO SET"), colonna);
        titolo->setAlignment(Qt::AlignCenter);
        titolo->setStyleSheet(QStringLiteral("font-weight: bold; color: #37474F;"));
        v->addWidget(titolo);
        auto* campo = new QFrame(colonna);
        campo->setObjectName(attuale ? QStringLiteral("campoAttuale") : QStringLiteral("campoInizio"));
        campo->setStyleSheet(QStringLiteral("QFrame#%1 { background: #E8D5A0; border-radius: 4px; }")
                                 .arg(campo->objectName()));
        auto* g = new QGridLayout(campo);
        g->setContentsMargins(4, 4, 4, 4);
        g->setSpacing(3);
        const std::array<FieldSlot, 6> zone = griglia(c.righe, c.atleti, c.mostrata, c.offset, attuale);
        // The zones as seen with the net at the top: 4, 3, 2 in front and 5, 6, 1 behind. The
        // array starts from 0, so zone 4 is read at index 3.
        static constexpr int kOrdine[2][3] = {{4, 3, 2}, {5, 6, 1}};
        for (int r = 0; r < 2; ++r) {
            for (int k = 0; k < 3; ++k) {
                const int z = kOrdine[r][k];
                const FieldSlot& s = zone.at(z - 1);
                auto* cella = new QPushButton(s.numero > 0 ? QString::number(s.numero) : QString(), campo);
                cella->setObjectName(QStringLiteral("zona%1").arg(z));
                cella->setProperty("zona", z);
                cella->setFixedSize(lato, lato);
                cella->setAutoDefault(false);
                const QColor sfondo = s.numero == 0 ? QColor(Qt::white) : s.libero ? c.coloreLibero : c.coloreSquadra;
                // No inner space: the theme's padding would leave the digit no room in so small a box.
                // The digit in black or white, whichever stands out from the team's colour.
                const QString inchiostro = ColorManager::contrasto(sfondo, Qt::black) >= ColorManager::contrasto(sfondo, Qt::white)
                    ? QStringLiteral("black")
                    : QStringLiteral("white");
                // The markers are out of order in the text: %3 is the bold weight, and the ink
                // goes to %4.
                cella->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: %2; color: %4; padding: 0; %3 }")
                                         .arg(sfondo.name(),
                                              s.selezionato ? QStringLiteral("2px solid black")
                                                            : QStringLiteral("1px solid #BDBDBD"),
                                              s.selezionato ? QStringLiteral("font-weight: bold;") : QString(), inchiostro));
                cella->setAccessibleName(QStringLiteral("Zona %1%2").arg(z).arg(
                    s.numero > 0 ? QStringLiteral(": %1").arg(s.numero) : QString()));
                // A click leads to another athlete's history, so the empty zones and the athlete
                // already shown do nothing and are left out of the keyboard focus. The number is
                // captured by value because the grid is local to this method.
                if (s.numero > 0 && !s.selezionato) {
                    connect(cella, &QPushButton::clicked, this, [this, n = s.numero] { apriAltro(n); });
                } else {
                    cella->setFocusPolicy(Qt::NoFocus);
                }
                g->addWidget(cella, r, k);
            }
        }
        v->addWidget(campo, 0, Qt::AlignHCenter);
        v->addSpacing(8);
    }
    v->addStretch(1);
    return colonna;
}

QWidget* StoriaAtletaDialog::infoAtleta(const Contesto& c, QWidget* parent)
{
    auto* blocco = new QFrame(parent);
    blocco->setObjectName(QStringLiteral("infoAtleta"));
    // The selector names this frame because QLabel is itself a QFrame: a plain QFrame rule would
    // give the labels inside the same background and rounded corners.
    blocco->setStyleSheet(QStringLiteral("QFrame#infoAtleta { background: #F5F5F5; border-radius: 8px; }"));
    auto* h = new QHBoxLayout(blocco);
    h->setContentsMargins(10, 6, 10, 6);
    auto* numero = new QLabel(QString::number(c.mostrata), blocco);
    numero->setObjectName(QStringLiteral("magliaAtleta"));
    QFont f = numero->font();
    f.setBold(true);
    f.setPixelSize(c.compatto ? 20 : 28);
    numero->setFont(f);
    h->addWidget(numero);
    auto* nome = new QLabel(c.atleta.personaNome, blocco);
    nome->setObjectName(QStringLiteral("nomeAtleta"));
    h->addWidget(nome);
    auto* matricola = new QLabel(QStringLiteral("(%1)").arg(c.atleta.atleta.matricola), blocco);
    matricola->setStyleSheet(QStringLiteral("color: #757575;"));
    h->addWidget(matricola);
    // The sex is shown just in division "X", and then only if it is known.
    if (c.gara.campionatoDivisione == QStringLiteral("X") && c.atleta.personaSesso) {
        h->addWidget(tag(*c.atleta.personaSesso,
                         *c.atleta.personaSesso == QLatin1String("M") ? QStringLiteral("#DDEEFF")
                                                                        : QStringLiteral("#FFDDDD"),
                         blocco));
    }
    const std::optional<int> anno = RegoleCampo::annoNascitaInt(c.atleta.personaDataNascita);
    // The rules compare years of birth, so an athlete without a readable date gets none of these
    // tags.
    if (!c.regole.isEmpty() && anno) {
        const std::optional<QDateTime> data = RegoleCampo::dataGara(c.gara);
        for (const RegolaAtleti& r : c.regole) {
            if (regolaApplica(r, *anno))
                h->addWidget(tag(regolaLabel(r, data), r.tipoUnder ? QStringLiteral("#E8F5E9") : QStringLiteral("#FFF3E0"),
                                 blocco));
        }
    }
    // The cards are looked up under numeroMaglia, not under the number shown in large type, which
    // may be the changed one. m_maglia serves when the athlete has no number.
    const QStringList carte =
        cartellini(m_allScouts, c.co, int(c.atleta.atleta.numeroMaglia.value_or(m_maglia)));
    if (!carte.isEmpty())
        h->addWidget(new CarteSanzioni(carte, c.compatto ? 14 : 18, blocco));
    h->addStretch(1);

    // While the line-up is being corrected, the one button left here is the way out of it. The
    // other actions are hidden, so two changes cannot be under way at once.
    if (m_modificaFormazione) {
        auto* annulla = bottone(QStringLiteral("Annulla"), QStringLiteral("#757575"), blocco, c.compatto);
        connect(annulla, &QPushButton::clicked, this, [this] {
            m_modificaFormazione = false;
            programmaAggiornamento();
        });
        h->addWidget(annulla);
    } else if (canModificaFormazione(m_maglia, c.co, c.righe, c.eventiSet)) {
        auto* modifica = bottone(QStringLiteral("MODIFICA\nFORMAZIONE ERRATA"), QStringLiteral("#EF6C00"), blocco,
                                 c.compatto);
        connect(modifica, &QPushButton::clicked, this, [this] {
            m_modificaFormazione = true;
            programmaAggiornamento();
        });
        h->addWidget(modifica);
    }
    if (c.libero && !m_modificaFormazione && !m_ridesignazione) {
        if (offreRidesignazione(c.atleta, c.atleti, c.squalificate)) {
            auto* r = bottone(QStringLiteral("RIDESIGNAZIONE"), QStringLiteral("#1565C0"), blocco, c.compatto);
            connect(r, &QPushButton::clicked, this, [this] {
                m_ridesignazione = true;
                // A choice left from an earlier attempt that was cancelled must not come back
                // preselected.
                m_magliaSelezionata.reset();
                m_nuovoNumero.clear();
                programmaAggiornamento();
            });
            h->addWidget(r);
        }
        if (offreDichiaraInabile(c.atleta, c.righe, c.squalificate)) {
            auto* d = bottone(QStringLiteral("DICHIARA INABILE"), QStringLiteral("#1565C0"), blocco, c.compatto);
            // A slot cannot wait for a coroutine, so the question is started here and goes on by
            // itself.
            connect(d, &QPushButton::clicked, this, [this] { fireAndForget(confirmDichiaraInabile()); });
            h->addWidget(d);
        }
    }
    // Excludes the correction mode, which has already added its own "Annulla" above.
    if (m_ridesignazione && !m_modificaFormazione) {
        auto* annulla = bottone(QStringLiteral("Annulla"), QStringLiteral("#757575"), blocco, c.compatto);
        connect(annulla, &QPushButton::clicked, this, [this] {
            m_ridesignazione = false;
            programmaAggiornamento();
        });
        h->addWidget(annulla);
    }
    return blocco;
}

QWidget* StoriaAtletaDialog::storico(const Contesto& c, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("storico"));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(barraTitolo(QStringLiteral("Storico Atleta per Set in corso"), w));
    // The history is built from the events loaded at opening together with the number of the
    // current set, whereas the courts and the correction rely on the events in the current state.
    Ingresso in;
    in.codiceSquadra = c.co;
    in.righe = c.righe;
    in.libero = c.libero;
    in.maglie = c.maglie;
    in.mostrata = c.mostrata;
    in.offset = c.offset;
    in.eventi = m_allScouts;
    in.setCorrente = c.setCorrente;
    for (const QString& voce : buildStoria(in)) {
        auto* l = new QLabel(QStringLiteral("• ") + voce, w);
        l->setObjectName(QStringLiteral("voceStoria"));
        l->setWordWrap(true);
        v->addWidget(l);
    }
    return w;
}

QWidget* StoriaAtletaDialog::pannelloModifica(const Contesto& c, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("pannelloModifica"));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(barraTitolo(QStringLiteral("Selezionare l'atleta corretto"), w));
    auto* colonne = new QHBoxLayout();
    const CandidatiModifica cand = candidatiModifica(c.atleti, c.righe, c.eventiSet, c.co, m_maglia);
    const bool misto = c.gara.campionatoDivisione == QStringLiteral("X");
    // Adds its column to the right of what is already in the row, so the order of the calls below
    // is the order on screen. Capturing by reference works because it is called only within this
    // method.
    auto colonna = [&](const QString& titolo, const QList<Candidato>& lista, bool inCampo) {
        auto* col = new QVBoxLayout();
        auto* t = new QLabel(titolo, w);
        t->setStyleSheet(QStringLiteral("font-weight: bold; color: #37474F;"));
        col->addWidget(t);
        for (const Candidato& k : lista) {
            auto* riga = new RigaCandidato(k.maglia, k.atleta.personaNome, w);
            riga->setObjectName(inCampo ? QStringLiteral("candidatoInCampo") : QStringLiteral("candidatoPanchina"));
            riga->setProperty("maglia", k.maglia);
            riga->setAutoDefault(false);
            riga->setAccessibleName(QStringLiteral("%1 %2").arg(k.maglia).arg(k.atleta.personaNome));
            QString sfondo = QStringLiteral("white");
            // The sex is optional, and a missing one equals neither letter, so the row stays
            // white.
            if (misto && k.atleta.personaSesso == QStringLiteral("F"))
                sfondo = QStringLiteral("#F8BBD0");
            else if (misto && k.atleta.personaSesso == QStringLiteral("M"))
                sfondo = QStringLiteral("#BBDEFB");
            riga->setStyleSheet(
                QStringLiteral("QPushButton { text-align: left; padding: 4px 8px; background: %1; border: 1px solid "
                               "#E0E0E0; border-radius: 4px; %2 }")
                    .arg(sfondo, k.attivo ? QStringLiteral("color: #9E9E9E; text-decoration: line-through;") : QString()));
            // A candidate marked attivo stays visible, struck out and disabled, so the user sees
            // the whole team but cannot choose him.
            riga->setEnabled(!k.attivo);
            // Shirt and column are copied into the handler, since the loop variable and the
            // parameter are gone by the time of the click.
            connect(riga, &QPushButton::clicked, this,
                    [this, m = k.maglia, inCampo] { fireAndForget(confermaModifica(m, inCampo)); });
            col->addWidget(riga);
        }
        col->addStretch(1);
        colonne->addLayout(col, 1);
    };
    colonna(QStringLiteral("IN CAMPO"), cand.inCampo, true);
    auto* linea = new QFrame(w);
    linea->setFrameShape(QFrame::VLine);
    linea->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    colonne->addWidget(linea);
    colonna(QStringLiteral("IN PANCHINA"), cand.inPanchina, false);
    v->addLayout(colonne);
    return w;
}

QWidget* StoriaAtletaDialog::pannelloRidesignazione(const Contesto& c, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("pannelloRidesignazione"));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(barraTitolo(QStringLiteral("Ridesignazione Libero n° %1").arg(m_maglia), w));
    v->addWidget(new QLabel(QStringLiteral("Selezionare l'atleta da ridesignare come libero:"), w));
    const QList<Candidato> cand = candidatiRidesignazione(c.atleti, c.righe, m_maglia);
    // The message replaces just the rows: the number field and the button still follow below it.
    if (cand.isEmpty()) {
        auto* nessuno = new QLabel(QStringLiteral("Nessun giocatore disponibile per la ridesignazione."), w);
        nessuno->setObjectName(QStringLiteral("nessunCandidato"));
        nessuno->setStyleSheet(QStringLiteral("color: #C62828; font-style: italic;"));
        v->addWidget(nessuno);
    }
    const bool conAnni = !c.regole.isEmpty();
    for (const Candidato& k : cand) {
        auto* riga = new QPushButton(w);
        riga->setObjectName(QStringLiteral("candidatoRidesignazione"));
        riga->setProperty("maglia", k.maglia);
        riga->setAutoDefault(false);
        // While nothing has been chosen the optional is empty and equals no shirt, so no row is
        // highlighted.
        const bool scelto = m_magliaSelezionata == k.maglia;
        // The row is a button with labels laid out inside it. The labels let mouse clicks through
        // to the button, and most have a transparent background so that the colour of the chosen
        // row shows behind them.
        auto* h = new QHBoxLayout(riga);
        h->setContentsMargins(8, 2, 8, 2);
        auto* numero = new QLabel(QString::number(k.maglia), riga);
        numero->setFixedWidth(28);
        numero->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        numero->setStyleSheet(QStringLiteral("font-weight: bold; background: transparent;"));
        h->addWidget(numero);
        auto* nome = new QLabel(nomeTagliato(k.atleta.personaNome, 220, riga->fontMetrics()), riga);
        nome->setStyleSheet(QStringLiteral("background: transparent;"));
        h->addWidget(nome);
        const std::optional<int> anno = RegoleCampo::annoNascitaInt(k.atleta.personaDataNascita);
        if (conAnni && anno) {
            auto* a = new QLabel(QStringLiteral("[%1]").arg(*anno), riga);
            a->setStyleSheet(QStringLiteral("color: #757575; background: transparent;"));
            h->addWidget(a);
        }
        if (k.atleta.atleta.capitano)
            h->addWidget(new QLabel(QStringLiteral("(K)"), riga));
        if (k.atleta.atleta.infortunato) {
            auto* inf = new QLabel(QStringLiteral("(inf.)"), riga);
            inf->setStyleSheet(QStringLiteral("color: #757575; background: transparent;"));
            h->addWidget(inf);
        }
        // Reduces the cards to one per kind, in this fixed order: an athlete with PE, AV and AV
        // shows AV and PE. infoAtleta() shows the list as it comes instead.
        QStringList tipi;
        const QStringList carte = cartellini(m_allScouts, c.co, k.maglia);
        for (const char* codice : {"AV", "PE", "ES", "SQ"}) {
            if (carte.contains(QLatin1String(codice)))
                tipi << QString::fromLatin1(codice);
        }
        if (!tipi.isEmpty())
            h->addWidget(new CarteSanzioni(tipi, c.compatto ? 14 : 18, riga));
        h->addStretch(1);
        if (scelto) {
            auto* spunta = new QLabel(riga);
            Icone::suEtichetta(spunta, QStringLiteral("check"), c.compatto ? 16 : 20, QColor(0x15, 0x65, 0xC0));
            spunta->setStyleSheet(QStringLiteral("background: transparent;"));
            h->addWidget(spunta);
        }
        // A button takes its height from its own text, which is empty here, and not from the
        // layout inside it, so without this minimum the labels could be squeezed.
        riga->setMinimumHeight(c.compatto ? 28 : 34);
        // The button has no text of its own, so it needs a name for screen readers.
        riga->setAccessibleName(QStringLiteral("%1 %2").arg(k.maglia).arg(k.atleta.personaNome));
        riga->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid #E0E0E0; border-radius: 4px; }")
                                .arg(scelto ? QStringLiteral("#BBDEFB") : QStringLiteral("white")));
        connect(riga, &QPushButton::clicked, this, [this, m = k.maglia] { selezionaRidesignato(m); });
        v->addWidget(riga);
    }
    auto* basso = new QHBoxLayout();
    basso->addWidget(new QLabel(QStringLiteral("Nuovo N° Maglia:"), w));
    // Starts from the saved text, because choosing a row or a change in the state rebuilds the
    // panel and would otherwise lose what was typed.
    auto* campo = new QLineEdit(m_nuovoNumero, w);
    campo->setObjectName(QStringLiteral("nuovoNumero"));
    campo->setAccessibleName(QStringLiteral("Nuovo N° Maglia"));
    campo->setAlignment(Qt::AlignCenter);
    campo->setInputMethodHints(Qt::ImhDigitsOnly);
    campo->setFixedWidth(80);
    // Saves the text without asking for an update: a rebuild at each key would replace the field
    // and take the focus from it.
    connect(campo, &QLineEdit::textChanged, this, [this](const QString& t) { m_nuovoNumero = t; });
    basso->addWidget(campo);
    basso->addStretch(1);
    auto* ridesigna = bottone(QStringLiteral("RIDESIGNA"), QStringLiteral("#1565C0"), w, c.compatto);
    connect(ridesigna, &QPushButton::clicked, this, [this] { fireAndForget(validaRidesignazione()); });
    basso->addWidget(ridesigna);
    v->addLayout(basso);
    return w;
}

// Changes just the choice; the highlight and the check mark appear with the rebuild, which has to
// wait until the click on the row is over.
void StoriaAtletaDialog::selezionaRidesignato(int maglia)
{
    m_magliaSelezionata = maglia;
    programmaAggiornamento();
}

// The member is set first, so the number is kept even if the panel is not built yet. If the field
// exists, its own signal writes the same text back, which changes nothing.
void StoriaAtletaDialog::setNuovoNumero(const QString& testo)
{
    m_nuovoNumero = testo;
    if (auto* campo = findChild<QLineEdit*>(QStringLiteral("nuovoNumero")))
        campo->setText(testo);
}

// Closes this dialog and opens the history of another athlete of the same team. What the new
// dialog needs is taken before reject(), because closing lets showStoriaAtletaDialog() schedule
// this one for deletion. The host is held through a QPointer in case it disappears as well.
void StoriaAtletaDialog::apriAltro(int maglia)
{
    QPointer<QWidget> dove = host();
    ProviderScope& scope = m_scope;
    const QString ab = m_ab;
    reject();
    if (dove)
        fireAndForget(showStoriaAtletaDialog(dove, scope, maglia, ab));
}

// The dialog can be destroyed while the question is open, yet the coroutine still resumes. The
// guard is therefore made before the first wait and tested after it, before members are read.
QCoro::Task<void> StoriaAtletaDialog::confermaModifica(int nuova, bool inCampo)
{
    QPointer<StoriaAtletaDialog> self(this);
    const std::optional<bool> si = co_await SetDialogs::conferma(
        QPointer<QWidget>(this), QStringLiteral("Conferma modifica"),
        QStringLiteral("Verrà modificata la formazione mettendo l'atleta con numero maglia %1 al posto dell'atleta con "
                       "numero maglia %2. Si conferma la modifica?")
            .arg(nuova)
            .arg(m_maglia),
        QStringLiteral("Annulla"), QStringLiteral("Conferma"));
    // Covers both a refusal and a question closed without an answer, since an empty optional also
    // differs from true.
    if (!self || si != true)
        co_return;
    RefereeNotifier* motore = &m_scope.get<RefereeNotifier>();
    const int vecchia = m_maglia;
    const QString ab = m_ab;
    // The action captures the local copies and not the dialog, so it does not depend on the dialog
    // still being there. The change signals it causes schedule a rebuild of this dialog, which
    // runs later.
    const EsitoAzione r = motore->eseguiAzioneUtente(
        [=]() -> Esito { return motore->modificaFormazioneAtleta(nuova, vecchia, inCampo, ab); });
    // If the engine did not run the action there is no outcome to report, so the dialog stays as
    // it was.
    if (!self || !r.eseguita)
        co_return;
    // A failure leaves the dialog open in the same mode, so the user can pick another athlete; a
    // failure without a message ends quietly.
    if (!r.esito.isFatto()) {
        if (r.esito.haMessaggio())
            co_await SetDialogs::avviso(QPointer<QWidget>(this), QStringLiteral("Conferma modifica"), r.esito.testo());
        co_return;
    }
    // The corrected place now belongs to the new shirt, so the history moves on to that athlete.
    apriAltro(nuova);
}

QCoro::Task<void> StoriaAtletaDialog::validaRidesignazione()
{
    QPointer<StoriaAtletaDialog> self(this);
    const std::optional<Contesto> c = contesto();
    if (!c)
        co_return;
    // The namespace is spelled out because the method being defined has the same name and would
    // hide the function. The result holds either an error text or the number to use.
    const Validazione v = StoriaAtleta::validaRidesignazione(m_magliaSelezionata, m_nuovoNumero, maglieInUso(c->atleti));
    if (!v.errore.isEmpty()) {
        fireAndForget(SetDialogs::avviso(QPointer<QWidget>(this), QStringLiteral("Ridesignazione"), v.errore));
        co_return;
    }
    // Reading the optional relies on the check above reporting an error when no athlete is chosen.
    // Shirt and number are fixed before the question, so what is recorded is what the user read,
    // even if the panel changes meanwhile.
    const int s = *m_magliaSelezionata;
    const std::optional<bool> si = co_await SetDialogs::conferma(
        QPointer<QWidget>(this), QStringLiteral("Ridesignazione"), testoConfermaRidesignazione(s, v.numero),
        QStringLiteral("Annulla"), QStringLiteral("Continua"));
    // The match is checked again because it may have been closed while the question was open.
    if (!self || si != true || !m_scope.get<CurrentGaraProvider>().state())
        co_return;
    RefereeNotifier* motore = &m_scope.get<RefereeNotifier>();
    const bool ricorsivo = m_ricorsivo;
    const QString ab = m_ab;
    const QString co = c->co;
    const int vecchio = m_maglia;
    const int n = v.numero;
    // A redesignation chained to the event before it belongs to the flow that recorded that event,
    // which may itself be inside the engine's guard: it runs directly.
    const Esito e = ricorsivo ? motore->registraRidesignazione(s, n, true, ab, co, vecchio)
                              : motore->eseguiAzioneUtente([=]() -> Esito {
                                    return motore->registraRidesignazione(s, n, false, ab, co, vecchio);
                                }).esito;
    if (!self)
        co_return;
    if (!e.isFatto()) {
        if (e.haMessaggio())
            co_await SetDialogs::avviso(QPointer<QWidget>(this), QStringLiteral("Ridesignazione"), e.testo());
        co_return;
    }
    // Set before closing, because the caller waiting in showStoriaAtletaDialog() reads it as soon
    // as the dialog is closed.
    m_risultato = true;
    accept();
}

// Follows the same course as confermaModifica(): snapshot, question, guarded action, then a
// message on failure. The shirt given to the engine is m_maglia, the one named in the question.
QCoro::Task<void> StoriaAtletaDialog::confirmDichiaraInabile()
{
    QPointer<StoriaAtletaDialog> self(this);
    const std::optional<Contesto> c = contesto();
    if (!c)
        co_return;
    const std::optional<bool> si = co_await SetDialogs::conferma(
        QPointer<QWidget>(this), QStringLiteral("Dichiara Inabile"),
        QStringLiteral("Il Libero con maglia n° %1 verrà dichiarato INABILE.\nContinuare?").arg(m_maglia),
        QStringLiteral("Annulla"), QStringLiteral("Conferma"));
    if (!self || si != true)
        co_return;
    RefereeNotifier* motore = &m_scope.get<RefereeNotifier>();
    const int n = m_maglia;
    const QString ab = m_ab;
    // Still valid after the wait, because the snapshot belongs to the coroutine and not to the
    // dialog.
    const QString co = c->co;
    const EsitoAzione r =
        motore->eseguiAzioneUtente([=]() -> Esito { return motore->dichiaraInabile(n, ab, co); });
    if (!self || !r.eseguita)
        co_return;
    if (!r.esito.isFatto()) {
        if (r.esito.haMessaggio())
            co_await SetDialogs::avviso(QPointer<QWidget>(this), QStringLiteral("Dichiara Inabile"), r.esito.testo());
        co_return;
    }
    // Closes without setting m_risultato, so the caller is not told of a redesignation; that one
    // sets it and closes with accept().
    reject();
}

// Completes with true after a recorded redesignation. Closing the dialog, correcting the line-up,
// moving to another athlete or declaring the libero unable to play leaves it false.
QCoro::Task<bool> showStoriaAtletaDialog(QWidget* contesto, ProviderScope& scope, int maglia, QString ab,
                                         bool apriRidesignazione, bool ricorsivo)
{
    if (!contesto)
        co_return false;
    // The dialog may be destroyed together with its host during the wait; the pointer then becomes
    // null and the result is false.
    QPointer<StoriaAtletaDialog> d =
        new StoriaAtletaDialog(contesto, scope, maglia, std::move(ab), apriRidesignazione, ricorsivo);
    // open() returns at once and the event loop keeps running; the wait is the one on the next
    // line.
    d->open();
    co_await SetDialogs::attendiChiusura(QPointer<QDialog>(d.data()));
    const bool risultato = d && d->risultato();
    // Deletion is deferred because the closing may have been started by one of the dialog's own
    // handlers or coroutines, which still has to finish.
    if (d)
        d->deleteLater();
    co_return risultato;
}
