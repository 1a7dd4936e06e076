/*
 * Shows the athletes of one match, one team at a time, as those still available and those on the
 * match report, and lets the user add, edit, remove, delete or import them. The view is not
 * patched in place: a change of match, login or player state, a team switch or a new layout throws
 * the content away and builds it again from the notifier's state. Writes pass through `esegui`,
 * which waits for them in a coroutine and shows the error text left in that state. Once a captain
 * or coach has signed, the athletes that may still be edited are held in one set per team,
 * refreshed when a load ends.
 */
#include "features/giocatori/giocatori_screen.h"


#include "core/responsive/responsive.h"
#include "core/theme/app_theme.h"
#include "core/theme/icone.h"
#include "core/utils/fire_and_forget.h"
#include "features/giocatori/atleta_dialog.h"
#include "features/giocatori/atleti_helpers.h"
#include "features/giocatori/importa_distinta_dialog.h"
#include "features/giocatori/validazione_giocatori_check.h"
#include "providers/auth_provider.h"
#include "providers/gara_provider.h"
#include "providers/giocatori_provider.h"
#include "providers/provider_scope.h"
#include "router/app_router.h"
#include "widgets/messenger.h"
#include "widgets/overlay_dialog.h"
#include "widgets/tastiera.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Shared by style sheets and icons: red for errors and removal, green for a team in order, orange
// for warnings. The dimmed team selectors repeat the red and the green as decimal numbers, so a
// change here must be made there too.
const char* kRosso = "#d32f2f";
const char* kVerde = "#2e7d32";
const char* kArancio = "#ef6c00";

// A row of a list that reacts to a tap (when enabled) like a flat button.
class RigaCliccabile : public QFrame {
public:
    // An empty `onTap` gives an inert row: no hand cursor, no keyboard focus, and presses left to
    // the base class. The report list uses this for athletes that can no longer be edited.
    RigaCliccabile(std::function<void()> onTap, QWidget* parent)
        : QFrame(parent)
        , m_onTap(std::move(onTap))
    {
        if (m_onTap) {
            setCursor(Qt::PointingHandCursor);
            // Reached with Tab and opened with Enter or Space, like a button.
            setFocusPolicy(Qt::StrongFocus);
        }
    }

protected:
    // The texts and badges of the row let presses through to it (a rich-text label would keep
    // them); its buttons keep their own.
    bool event(QEvent* e) override
    {
        // Polish comes before the row is first shown, when its labels have already been added; in
        // the constructor there would be none to find.
        if (e->type() == QEvent::Polish && m_onTap)
            for (QLabel* l : findChildren<QLabel*>())
                l->setAttribute(Qt::WA_TransparentForMouseEvents);
        return QFrame::event(e);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // The press has to be accepted: a plain frame ignores it, and the matching release would
        // then go to the parent instead of this row.
        if (m_onTap && e->button() == Qt::LeftButton)
            e->accept();
        else
            QFrame::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // A release outside the row cancels the tap, so the user can press, change their mind and
        // drag away.
        if (m_onTap && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            m_onTap();
        QFrame::mouseReleaseEvent(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (m_onTap && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
            e->accept();
            auto tap = m_onTap; // the tap may rebuild the list and delete this row
            tap();
            return;
        }
        QFrame::keyPressEvent(e);
    }
    // The outline is drawn from the focus state, so gaining or losing focus asks for a repaint.
    void focusInEvent(QFocusEvent* e) override
    {
        QFrame::focusInEvent(e);
        update();
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QFrame::focusOutEvent(e);
        update();
    }
    void paintEvent(QPaintEvent* e) override
    {
        QFrame::paintEvent(e);
        if (!hasFocus())
            return;
        // Where the keyboard is: a blue outline round the row.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x1E, 0x88, 0xE5), 2));
        // Pulled in by one unit because the pen is two wide and straddles the line: on a 200 by 30
        // row the outline runs from 1,1 to 199,29 and its stroke just reaches the edges without
        // being cut.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }

private:
    // Empty when the row must not react; the event handlers test it before they act.
    std::function<void()> m_onTap;
};

QLabel* badge(const QString& testo, const QString& colore, QWidget* parent)
{
    auto* l = new QLabel(testo, parent);
    l->setStyleSheet(QStringLiteral("background: %1; color: white; padding: 0px 4px; border-radius: 3px; font-weight: bold;").arg(colore));
    return l;
}

// The radius of 11 is half the minimum side of 22, which makes the button a circle. As it shows an
// icon without text, `nome` serves both as its tooltip and as its name for a screen reader.
QToolButton* bottoneTondo(const QString& icona, const QString& nome, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setIcon(Icone::icona(icona, Qt::white));
    b->setIconSize(QSize(16, 16));
    b->setToolTip(nome);
    b->setAccessibleName(nome);
    b->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white; border-radius: 11px; min-width: 22px; "
                                    "min-height: 22px; font-weight: bold; }")
                         .arg(QLatin1String(kRosso)));
    return b;
}

// Gives midnight of the match day, or nothing when the date is missing, shorter than ten
// characters or not a real date. Only the first ten characters are read: "2024-03-16T18:30"
// becomes 16 March 2024 at 00:00.
std::optional<QDateTime> dataGara(const Gara& g)
{
    if (!g.dataOra || g.dataOra->size() < 10)
        return std::nullopt;
    const QDate d = QDate::fromString(g.dataOra->left(10), Qt::ISODate);
    if (!d.isValid())
        return std::nullopt;
    return QDateTime(d, QTime(0, 0));
}

// Errors outweigh warnings: red warning sign with at least one error, orange with warnings alone,
// green tick when both lists are empty. `statoParole` follows the same order and must stay in step
// with it.
QString statoIcona(const ValidazioneGiocatori& v)
{
    if (v.errori.isEmpty() && v.avvisi.isEmpty())
        return Icone::html(QStringLiteral("check_circle"), QColor(QLatin1String(kVerde)));
    return Icone::html(QStringLiteral("warning"), QColor(QLatin1String(v.errori.isEmpty() ? kArancio : kRosso)));
}

// What the state icon says, in words, for a screen reader.
QString statoParole(const ValidazioneGiocatori& v)
{
    if (!v.errori.isEmpty())
        return QStringLiteral("errori");
    return v.avvisi.isEmpty() ? QStringLiteral("in regola") : QStringLiteral("avvisi");
}

} // namespace

GiocatoriScreen::GiocatoriScreen(ProviderScope& scope, QWidget* parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_giocatori(scope.get<GiocatoriNotifier>())
{
    Tastiera::invioPremeIlBottone(this);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(8, 8, 8, 8);
    // The window decides the size; narrow windows get the compact layout rather than a wider window.
    m_layout->setSizeConstraint(QLayout::SetNoConstraint);
    // Taken from the current state, so that a load already running when the screen is created is
    // still recognised when it ends.
    m_eraInCaricamento = m_giocatori.state().isLoading;

    connect(&m_giocatori, &GiocatoriNotifier::changed, this, [this] {
        const bool caricamento = m_giocatori.state().isLoading;
        // True just on the step from loading to loaded, not on later changes. The old flag must be
        // read before the next line overwrites it.
        const bool finito = m_eraInCaricamento && !caricamento;
        m_eraInCaricamento = caricamento;
        const auto g = gara();
        // Fresh lists may hold other athletes or shirts, so the editable sets are worked out
        // again, but only for a match with signatures and after the screen has first been shown.
        // The rebuild below still runs, since the refresh leaves early when a check fails.
        if (finito && m_aperta && g && hasFirmePreGara(*g))
            aggiornaModificabili();
        ricostruisci();
    });
    connect(&scope.get<CurrentGaraProvider>(), &CurrentGaraProvider::changed, this, [this] { ricostruisci(); });
    connect(&scope.get<AuthNotifier>(), &AuthNotifier::changed, this, [this] { ricostruisci(); });
    ricostruisci();
}

void GiocatoriScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Loading starts on the first show alone; hiding the screen and showing it again keeps the
    // state it has.
    if (!m_aperta) {
        m_aperta = true;
        // After the first frame, as the scorer sees the screen.
        QTimer::singleShot(0, this, [this] { apertura(); });
    }
}

void GiocatoriScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Rebuilds when the kind of layout changes, not for each new width, because a rebuild replaces
    // all the widgets and loses the scroll position.
    if (compatta() != m_compattaCostruita)
        ricostruisci();
}

// Both conditions are needed: a phone held sideways still gets the two lists side by side.
bool GiocatoriScreen::compatta() const
{
    const ResponsiveSize r(this);
    return r.isMobile() && r.isPortrait();
}

std::optional<Gara> GiocatoriScreen::gara() const
{
    return m_scope.get<CurrentGaraProvider>().state();
}

// One signature by a captain or coach of either team is enough to lock both teams. A missing
// signature and an empty one count the same, as not signed.
bool GiocatoriScreen::hasFirmePreGara(const Gara& g) const
{
    for (const auto* f : {&g.squadraCasaFirmaCapitano, &g.squadraOspiteFirmaCapitano, &g.squadraCasaFirmaAllenatore,
                          &g.squadraOspiteFirmaAllenatore})
        if (*f && !(*f)->isEmpty())
            return true;
    return false;
}

void GiocatoriScreen::apertura()
{
    const auto g = gara();
    if (!g)
        return;
    // The load is requested before the editable sets are worked out. If it is still running at
    // that point, the handler of `changed` works them out again when it ends.
    m_giocatori.caricaDati(g->id);
    if (hasFirmePreGara(*g))
        aggiornaModificabili();
}

// Asks the notifier, athlete by athlete, who may still be edited after the signatures, and stores
// the ids for `puoModificare`. Both teams are done together, so switching team needs no new check.
void GiocatoriScreen::aggiornaModificabili()
{
    const auto g = gara();
    if (!g)
        return;
    // Filled aside and copied to the members only when all checks have succeeded, so an error
    // halfway never leaves a half-filled set. Index 0 is the home team, 1 the visitors.
    QSet<QString> insiemi[2];
    for (int i = 0; i < 2; ++i) {
        const bool casa = i == 0;
        // An athlete without a shirt number is checked with 0.
        for (const auto& a : m_giocatori.state().atleti(casa)) {
            const auto r = m_giocatori.isAtletaModificabileDopoFirme(casa, g->id, a.atleta.matricola,
                                                                     a.magliaEffettiva().value_or(0));
            if (!r.ok()) {
                // The old sets stay; the failure goes to the diagnostics.
                qWarning().noquote() << QStringLiteral("[GIOCATORI] Errore verifica modificabili: ") + r.errorMessage();
                return;
            }
            if (r.value())
                insiemi[i].insert(a.atleta.matricola);
        }
    }
    m_modificabiliCasa = insiemi[0];
    m_modificabiliOspite = insiemi[1];
    ricostruisci();
}

// Before the signatures everybody can be edited. Afterwards an athlete must be in the set of the
// team on show, so while that set is still empty its rows are locked.
bool GiocatoriScreen::puoModificare(const AtletaConPersona& a) const
{
    const auto g = gara();
    if (!g || !hasFirmePreGara(*g))
        return true;
    return modificabili(m_casa).contains(a.atleta.matricola);
}

// Puts regular players first by shirt number, then libero 1, then libero 2. For example 7, no
// number, L2 with 5, 3, L1 with 12 comes out as 3, 7, no number, L1, L2: a libero's own number
// plays no part.
QList<AtletaConPersona> GiocatoriScreen::ordinaAReferto(QList<AtletaConPersona> atleti)
{
    // An athlete with both flags set is ranked as libero 1, the same choice the badge in the list
    // makes.
    auto chiave = [](const AtletaConPersona& a) { return a.atleta.libero1 ? 1 : (a.atleta.libero2 ? 2 : 0); };
    std::stable_sort(atleti.begin(), atleti.end(), [&](const AtletaConPersona& a, const AtletaConPersona& b) {
        const int ka = chiave(a), kb = chiave(b);
        if (ka != kb)
            return ka < kb;
        // Two liberos of the same kind compare as equal, and the stable sort leaves them in the
        // order they came in.
        if (ka != 0)
            return false;
        // The 999 puts players without a number after the numbered ones, yet still ahead of the
        // liberos.
        return a.magliaEffettiva().value_or(999) < b.magliaEffettiva().value_or(999);
    });
    return atleti;
}

// Replaces the whole content with one of three views: a notice when no match is selected, a busy
// bar while loading, or the two lists. Choices that must survive, such as the team and the compact
// tab, live in members and not in the widgets.
void GiocatoriScreen::ricostruisci()
{
    if (m_contenuto) {
        // Detached now, destroyed later: the rebuild may come from a tap inside the old content.
        m_layout->removeWidget(m_contenuto);
        m_contenuto->hide();
        // Without a parent the old content is no longer found in a search by object name, so the
        // new widgets, which reuse the same names, are the ones that turn up.
        m_contenuto->setParent(nullptr);
        m_contenuto->deleteLater();
    }
    const auto g = gara();
    QWidget* w = nullptr;
    if (!g) {
        w = new QWidget(this);
        auto* v = new QVBoxLayout(w);
        v->addStretch();
        auto* icona = new QLabel(w);
        Icone::suEtichetta(icona, QStringLiteral("sports_volleyball"), 56, QColor(0x9E, 0x9E, 0x9E));
        v->addWidget(icona);
        auto* l = new QLabel(QStringLiteral("Nessuna gara selezionata"), w);
        l->setAlignment(Qt::AlignCenter);
        v->addWidget(l);
        v->addStretch();
    } else if (m_giocatori.state().isLoading) {
        w = new QWidget(this);
        auto* v = new QVBoxLayout(w);
        auto* p = new QProgressBar(w);
        // An empty range turns the bar into a busy indicator without a percentage, as the length
        // of the load is not known.
        p->setRange(0, 0);
        p->setAccessibleName(QStringLiteral("Caricamento"));
        v->addStretch();
        v->addWidget(p);
        v->addStretch();
    } else {
        w = costruisciContenuto(*g);
    }
    m_contenuto = w;
    m_layout->addWidget(w);
    // A child created after its parent is already visible starts out hidden.
    w->show();
}

QWidget* GiocatoriScreen::costruisciContenuto(const Gara& g)
{
    const GiocatoriState& s = m_giocatori.state();
    // Both teams are validated even though one is shown: each selector is coloured by its own
    // team's result, and the final button needs both to be valid. `v` is the result of the team on
    // show.
    const ValidazioneGiocatori vCasa = m_giocatori.validaGiocatori(true, g);
    const ValidazioneGiocatori vOspite = m_giocatori.validaGiocatori(false, g);
    const ValidazioneGiocatori& v = m_casa ? vCasa : vOspite;
    const ConteggiSquadra c = s.conteggi(m_casa);
    // Division "X" is the mixed championship: it adds the counts by sex, the row tints and a
    // section of its own among the rules.
    const bool misto = g.campionatoDivisione == QStringLiteral("X");
    const auto piattaforma = m_scope.get<AuthNotifier>().state().piattaforma;

    auto* w = new QWidget(this);
    auto* root = new QVBoxLayout(w);
    root->setContentsMargins(0, 0, 0, 0);

    // Team selectors.
    auto* squadre = new QHBoxLayout;
    for (bool casa : {true, false}) {
        const bool valida = casa ? vCasa.isValid : vOspite.isValid;
        const QString nome = casa ? g.squadraCasaNome.value_or(QStringLiteral("Squadra Casa"))
                                  : g.squadraOspiteNome.value_or(QStringLiteral("Squadra Ospite"));
        const bool sel = casa == m_casa;
        auto* b = new QPushButton(nome, w);
        const QString colore = QLatin1String(valida ? kVerde : kRosso);
        // The other team's selector is dimmed: a pale tint of its colour with the text in the full
        // colour (white on the dimmed colour could not be read).
        b->setIcon(Icone::icona(sel ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"),
                                sel ? QColor(Qt::white) : QColor(colore)));
        b->setObjectName(casa ? QStringLiteral("squadraCasa") : QStringLiteral("squadraOspite"));
        b->setCheckable(true);
        b->setChecked(sel);
        b->setAccessibleName(nome);
        // The same green and red as the constants, written in decimal because `rgba` takes
        // numbers: #2e7d32 is 46,125,50 and #d32f2f is 211,47,47.
        const QString rgb = valida ? QStringLiteral("46,125,50") : QStringLiteral("211,47,47");
        b->setStyleSheet(sel ? QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; padding: 8px; "
                                              "border-radius: 6px; }")
                                   .arg(colore)
                             : QStringLiteral("QPushButton { background: rgba(%1, 0.16); color: %2; font-weight: bold; "
                                              "padding: 8px; border-radius: 6px; }")
                                   .arg(rgb, colore));
        // A click on the team already selected would leave its button unchecked; the rebuild sets
        // the checked state again from `m_casa`.
        connect(b, &QPushButton::clicked, this, [this, casa] {
            m_casa = casa;
            ricostruisci();
        });
        squadre->addWidget(b, 1);
    }
    root->addLayout(squadre);

    // Header.
    auto* intest = new QHBoxLayout;
    auto* lblDisp = new QLabel(QStringLiteral("Atleti disponibili ") + QString::number(s.disponibili(m_casa).size()), w);
    lblDisp->setObjectName(QStringLiteral("atletiDisponibili"));
    intest->addWidget(lblDisp);
    if (piattaforma && piattaforma->importaDistinta) {
        auto* imp = new QPushButton(QStringLiteral("Imp. ") + piattaforma->nomeDistinta.value_or(QStringLiteral("Distinta")), w);
        imp->setObjectName(QStringLiteral("importaDistinta"));
        // `g` is captured by copy, here and in the other handlers: the reference points to a local
        // of `ricostruisci`, which is gone by the time the button is clicked.
        connect(imp, &QPushButton::clicked, this, [this, g] { apriImportDistinta(g); });
        intest->addWidget(imp);
    }
    auto* piu = new QPushButton(QStringLiteral("+"), w);
    piu->setObjectName(QStringLiteral("nuovoAtletaSJ"));
    piu->setToolTip(QStringLiteral("Nuovo atleta Sub Judice"));
    piu->setAccessibleName(QStringLiteral("Nuovo atleta Sub Judice"));
    // With neither an existing athlete nor an available person, the dialog creates a new one.
    connect(piu, &QPushButton::clicked, this, [this, g] { apriDialog(g, std::nullopt, std::nullopt); });
    intest->addWidget(piu);
    intest->addStretch();
    const QString coloreConteggio = v.isValid ? QStringLiteral("black") : QLatin1String(kRosso);
    QString regole = QStringLiteral("<span style='color:%1'><u>Atleti a referto </u>%2</span> (Lib. %3)")
                         .arg(coloreConteggio)
                         .arg(s.atleti(m_casa).size())
                         .arg(c.liberi);
    if (misto)
        regole += QStringLiteral(" [F:%1 M:%2]").arg(c.femmine).arg(c.maschi);
    regole += QStringLiteral(" ") + statoIcona(v) + QStringLiteral("&nbsp;&nbsp;Nr.");
    // The same facts as the rich text, in plain words: the label's markup and icon would mean
    // little to a screen reader. A change to one text belongs in the other as well.
    QString regoleParole = QStringLiteral("Atleti a referto %1 (Lib. %2)").arg(s.atleti(m_casa).size()).arg(c.liberi);
    if (misto)
        regoleParole += QStringLiteral(" [F:%1 M:%2]").arg(c.femmine).arg(c.maschi);
    regoleParole += QStringLiteral(", ") + statoParole(v);
    // A push button cannot draw rich text, so a label laid over a flat, empty button does it, and
    // lets the mouse through so that the click reaches the button.
    auto* btnRegole = new QPushButton(w);
    btnRegole->setObjectName(QStringLiteral("regole"));
    btnRegole->setFlat(true);
    btnRegole->setAccessibleName(QStringLiteral("Regole Giocatori"));
    auto* lblRegole = new QLabel(regole, btnRegole);
    lblRegole->setObjectName(QStringLiteral("atletiAReferto"));
    lblRegole->setAccessibleName(regoleParole);
    lblRegole->setTextFormat(Qt::RichText);
    lblRegole->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* lr = new QHBoxLayout(btnRegole);
    lr->setContentsMargins(4, 0, 4, 0);
    lr->addWidget(lblRegole);
    // A button takes its size from its own text, which is empty here, and not from a layout inside
    // it. The label's size is therefore imposed by hand; the 8 covers the two side margins of 4.
    btnRegole->setMinimumWidth(lblRegole->sizeHint().width() + 8);
    btnRegole->setMinimumHeight(lblRegole->sizeHint().height() + 6);
    connect(btnRegole, &QPushButton::clicked, this, [this, g] { mostraRegole(g); });
    intest->addWidget(btnRegole);
    root->addLayout(intest);

    // Lists.
    m_compattaCostruita = compatta();
    if (m_compattaCostruita) {
        // In the narrow layout one list at a time is shown, and the two buttons act as tabs. Their
        // checked state comes from `m_compattaDisponibili`, so they need no button group.
        auto* toggles = new QHBoxLayout;
        auto* tDisp = new QPushButton(QStringLiteral("Disponibili (%1)").arg(s.disponibili(m_casa).size()), w);
        auto* tRef = new QPushButton(QStringLiteral("A referto (%1)").arg(s.atleti(m_casa).size()), w);
        tDisp->setCheckable(true);
        tRef->setCheckable(true);
        tDisp->setChecked(m_compattaDisponibili);
        tRef->setChecked(!m_compattaDisponibili);
        connect(tDisp, &QPushButton::clicked, this, [this] {
            m_compattaDisponibili = true;
            ricostruisci();
        });
        connect(tRef, &QPushButton::clicked, this, [this] {
            m_compattaDisponibili = false;
            ricostruisci();
        });
        toggles->addWidget(tDisp);
        toggles->addWidget(tRef);
        root->addLayout(toggles);
        root->addWidget(m_compattaDisponibili ? listaDisponibili(g) : listaAReferto(g), 1);
    } else {
        auto* liste = new QHBoxLayout;
        liste->addWidget(listaDisponibili(g), 1);
        auto* linea = new QFrame(w);
        linea->setFrameShape(QFrame::VLine);
        liste->addWidget(linea);
        liste->addWidget(listaAReferto(g), 1);
        root->addLayout(liste, 1);
    }

    // The way forward appears only when both teams pass; warnings do not enter into it unless they
    // clear `isValid`.
    if (vCasa.isValid && vOspite.isValid) {
        auto* ok = new QPushButton(QStringLiteral("GIOCATORI IMPOSTATI CORRETTAMENTE"), w);
        ok->setObjectName(QStringLiteral("giocatoriOk"));
        ok->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; padding: 10px; }")
                              .arg(QLatin1String(kVerde)));
        connect(ok, &QPushButton::clicked, this, [this] {
            Q_EMIT naviga(QStringLiteral("/"));
            m_scope.get<AppRouter>().go(QStringLiteral("/"));
        });
        root->addWidget(ok);
    }
    return w;
}

// Builds the list of people not yet on the report: a tap on a row opens the dialog to add that
// person, the round button asks to delete them. The area is returned without a parent; the
// caller's layout takes it over.
QWidget* GiocatoriScreen::listaDisponibili(const Gara& g)
{
    const GiocatoriState& s = m_giocatori.state();
    const bool misto = g.campionatoDivisione == QStringLiteral("X");
    // Birth years matter only to the under/over rules, so they are shown just when the match has
    // such rules.
    const bool regole = !s.regoleAtleti.isEmpty();
    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("listaDisponibili"));
    area->setWidgetResizable(true);
    auto* corpo = new QWidget(area);
    auto* v = new QVBoxLayout(corpo);
    v->setSpacing(2);
    if (s.disponibili(m_casa).isEmpty()) {
        auto* l = new QLabel(QStringLiteral("Tutti gli atleti sono a referto"), corpo);
        l->setStyleSheet(QStringLiteral("color: grey;"));
        v->addWidget(l);
    }
    for (const Persona& p : s.disponibili(m_casa)) {
        auto* riga = new RigaCliccabile([this, g, p] { apriDialog(g, std::nullopt, p); }, corpo);
        riga->setAccessibleName(p.nome);
        if (misto && p.sesso == QStringLiteral("F"))
            riga->setStyleSheet(QStringLiteral("background: #fce4ec;"));
        else if (misto && p.sesso == QStringLiteral("M"))
            riga->setStyleSheet(QStringLiteral("background: #e3f2fd;"));
        auto* h = new QHBoxLayout(riga);
        h->setContentsMargins(4, 2, 4, 2);
        auto* del = bottoneTondo(QStringLiteral("close"), QStringLiteral("Elimina atleta"), riga);
        connect(del, &QToolButton::clicked, this, [this, g, p] { confermaElimina(g, p); });
        h->addWidget(del);
        // Id and name are escaped because the label reads rich text: a name with "<" or "&" would
        // otherwise be taken for markup. Both values go in with one `arg` call, so a "%2" inside
        // the id is not replaced by the name.
        QString testo = QStringLiteral("(%1) %2").arg(p.matricola.toHtmlEscaped(), p.nome.toHtmlEscaped());
        if (regole && p.dataNascita)
            if (const auto anno = AtletiHelpers::estraiAnno(*p.dataNascita))
                testo += QStringLiteral("<span style='color:grey'> [%1]</span>").arg(*anno);
        auto* l = new QLabel(testo, riga);
        l->setTextFormat(Qt::RichText);
        h->addWidget(l, 1);
        if (p.sj)
            h->addWidget(badge(QStringLiteral("SJ"), QLatin1String(kRosso), riga));
        v->addWidget(riga);
    }
    v->addStretch();
    // Set once the layout is in place: a scroll area given a widget without a layout does not show
    // what is added later.
    area->setWidget(corpo);
    return area;
}

// Builds the list of athletes on the report, in the order of `ordinaAReferto`. A row that may be
// edited opens the dialog and has a button to take the athlete off; a locked row has neither.
QWidget* GiocatoriScreen::listaAReferto(const Gara& g)
{
    const GiocatoriState& s = m_giocatori.state();
    const bool misto = g.campionatoDivisione == QStringLiteral("X");
    const bool regole = !s.regoleAtleti.isEmpty();
    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("listaAReferto"));
    area->setWidgetResizable(true);
    auto* corpo = new QWidget(area);
    auto* v = new QVBoxLayout(corpo);
    v->setSpacing(2);
    const auto atleti = ordinaAReferto(s.atleti(m_casa));
    if (atleti.isEmpty()) {
        auto* l = new QLabel(QStringLiteral("Nessun giocatore a referto"), corpo);
        l->setStyleSheet(QStringLiteral("color: grey;"));
        v->addWidget(l);
    }
    for (const AtletaConPersona& a : atleti) {
        const bool modificabile = puoModificare(a);
        auto* riga = new RigaCliccabile(modificabile ? std::function<void()>([this, g, a] { apriDialog(g, a, std::nullopt); })
                                                     : std::function<void()>(),
                                        corpo);
        riga->setObjectName(QStringLiteral("aReferto_") + a.atleta.matricola);
        riga->setAccessibleName(a.personaNome);
        // Exclusion comes first: an excluded athlete is grey even in a mixed championship, where
        // the others are tinted by sex.
        if (a.atleta.escluso)
            riga->setStyleSheet(QStringLiteral("background: #eeeeee;"));
        else if (misto && a.personaSesso == QStringLiteral("F"))
            riga->setStyleSheet(QStringLiteral("background: #fce4ec;"));
        else if (misto && a.personaSesso == QStringLiteral("M"))
            riga->setStyleSheet(QStringLiteral("background: #e3f2fd;"));
        auto* h = new QHBoxLayout(riga);
        h->setContentsMargins(4, 2, 4, 2);
        if (modificabile) {
            auto* rim = bottoneTondo(QStringLiteral("remove"), QStringLiteral("Rimuovi dal referto"), riga);
            rim->setObjectName(QStringLiteral("rimuovi"));
            // The id and the team are fixed when the row is built, so the button acts on the
            // athlete it stands beside and not on whichever team is selected later.
            const QString matricola = a.atleta.matricola;
            const bool casa = m_casa;
            connect(rim, &QToolButton::clicked, this,
                    [this, g, matricola, casa] { esegui(m_giocatori.rimuoviDaReferto(casa, g, matricola)); });
            h->addWidget(rim);
        }
        QString testo = QStringLiteral("(%1) %2").arg(a.atleta.matricola.toHtmlEscaped(), a.personaNome.toHtmlEscaped());
        // The strike-through wraps the id and name before the year is appended, so the year stays
        // readable.
        if (a.atleta.escluso)
            testo = QStringLiteral("<span style='color:grey'><s>%1</s></span>").arg(testo);
        if (regole && a.personaDataNascita)
            if (const auto anno = AtletiHelpers::estraiAnno(*a.personaDataNascita))
                testo += QStringLiteral("<span style='color:grey'> [%1]</span>").arg(*anno);
        auto* l = new QLabel(testo, riga);
        l->setTextFormat(Qt::RichText);
        h->addWidget(l, 1);
        if (a.personaSJ)
            h->addWidget(badge(QStringLiteral("SJ"), QLatin1String(kArancio), riga));
        if (a.atleta.capitano)
            h->addWidget(badge(QStringLiteral("C"), QLatin1String(kVerde), riga));
        if (a.atleta.libero1 || a.atleta.libero2)
            h->addWidget(badge(a.atleta.libero1 ? QStringLiteral("L1") : QStringLiteral("L2"), QLatin1String(kVerde), riga));
        const auto maglia = a.magliaEffettiva();
        // A dash stands for a shirt not yet assigned, so that it is not mistaken for number 0.
        auto* num = new QLabel(maglia ? QString::number(*maglia) : QStringLiteral("-"), riga);
        num->setObjectName(QStringLiteral("maglia"));
        num->setMinimumWidth(28);
        num->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        num->setStyleSheet(a.atleta.escluso ? QStringLiteral("color: grey; font-weight: bold;") : QStringLiteral("font-weight: bold;"));
        h->addWidget(num);
        v->addWidget(riga);
    }
    v->addStretch();
    area->setWidget(corpo);
    return area;
}

// Turns the match rules and the team's counts into lines of text, each with the current count
// where it helps and a colour when the rule is broken. It only describes; whether the team is
// valid is decided by `validaGiocatori`.
QList<GiocatoriScreen::RigaRegola> GiocatoriScreen::righeRegole(const Gara& g, const GiocatoriState& s, bool casa)
{
    const ConteggiSquadra c = s.conteggi(casa);
    const qint64 maxLiberi = g.maxLiberi.value_or(0);
    // Without a limit in the match, 14 players apply, and the limits for one and two liberos fall
    // back to this base. With only `maxGiocatori1` set to 13, the lines read 14, 13 and 14.
    const qint64 base = g.maxGiocatori.value_or(14);
    const qint64 max1 = g.maxGiocatori1.value_or(base);
    const qint64 max2 = g.maxGiocatori2.value_or(base);
    // The limit that holds for the team's present number of liberos. The lines below print all the
    // limits but compare the total with this one.
    const qint64 applica = ValidazioneGiocatoriCheck::maxGiocatori(g, c.liberi);
    const QString rosso = QStringLiteral("red");
    // An empty string means no special colour; `mostraRegole` recognises just "red" and "orange".
    auto se = [&](bool rotta) { return rotta ? rosso : QString(); };
    auto n = [](qint64 v) { return QString::number(v); };

    QList<RigaRegola> r;
    r << RigaRegola{QStringLiteral("REGOLE BASE:"), {}, true};
    r << RigaRegola{QStringLiteral("  Minimo 6 giocatori (esclusi liberi) [%1]").arg(c.regolari()), se(c.regolari() < 6)};
    r << RigaRegola{QStringLiteral("  Max liberi: %1 [%2]").arg(n(maxLiberi)).arg(c.liberi), se(c.liberi > maxLiberi)};
    // Among the three player limits, only the line that fits the present number of liberos can
    // turn red. With one libero and a total above the limit, the "1 lib" line is marked and the
    // other two stay plain.
    r << RigaRegola{QStringLiteral("  Max giocatori (0 lib): ") + n(base), se(c.liberi == 0 && c.totale > applica)};
    if (maxLiberi >= 1)
        r << RigaRegola{QStringLiteral("  Max giocatori (1 lib): ") + n(max1), se(c.liberi == 1 && c.totale > applica)};
    // This line also covers more than two liberos, a case the libero limit above marks on its own
    // when the match allows two.
    if (maxLiberi >= 2)
        r << RigaRegola{QStringLiteral("  Max giocatori (2 lib): ") + n(max2), se(c.liberi >= 2 && c.totale > applica)};
    // Orange rather than red, and silent for a team with nobody on the report, where a missing
    // captain says nothing yet.
    r << RigaRegola{QStringLiteral("  Capitano obbligatorio"), c.capitani == 0 && c.totale > 0 ? QStringLiteral("orange") : QString()};
    // Unlike the other basic rules, this one is listed only when broken.
    if (c.libero2Attivi > 0 && c.libero1Attivi == 0)
        r << RigaRegola{QStringLiteral("  Libero 2 richiede Libero 1"), rosso};

    if (!s.regoleAtleti.isEmpty()) {
        r << RigaRegola{QStringLiteral("REGOLE UNDER/OVER:"), {}, true};
        const auto data = dataGara(g);
        for (const RegolaAtleti& regola : s.regoleAtleti) {
            int conta = 0;
            for (const auto& a : s.atleti(casa)) {
                const auto anno = a.personaDataNascita ? AtletiHelpers::estraiAnno(*a.personaDataNascita) : std::nullopt;
                // The rule's own year is included on both sides. With 2005, an under rule counts
                // those born in 2005 or 2006 but not 2004, while an over rule counts 2004 and 2005
                // but not 2006. An athlete without a readable year is not counted.
                if (anno && (regola.tipoUnder ? *anno >= regola.anno : *anno <= regola.anno))
                    ++conta;
            }
            bool rotta = false;
            // Under rules ask for a minimum, and zero or no value means there is none. Over rules
            // set a maximum, where zero is a real limit: a single counted athlete breaks it.
            if (regola.tipoUnder)
                rotta = regola.minimoAReferto.value_or(0) > 0 && conta < *regola.minimoAReferto;
            else
                rotta = regola.massimoAReferto && conta > *regola.massimoAReferto;
            r << RigaRegola{QStringLiteral("  %1 [%2 a referto]").arg(regola.getDescrizione(data)).arg(conta), se(rotta)};
        }
    }

    if (g.campionatoDivisione == QStringLiteral("X")) {
        r << RigaRegola{QStringLiteral("CAMPIONATO MISTO:"), {}, true};
        // What matters is that a limit is present, not its value, so a maximum of 0 is listed too.
        // With no limit at all, the plain counts are given with a note in italics.
        if (g.regoleMistoMinF || g.regoleMistoMaxF || g.regoleMistoMinM || g.regoleMistoMaxM) {
            if (g.regoleMistoMinF)
                r << RigaRegola{QStringLiteral("  Min %1 femmine a referto [%2]").arg(n(*g.regoleMistoMinF)).arg(c.femmine),
                                se(c.femmine < *g.regoleMistoMinF)};
            if (g.regoleMistoMaxF)
                r << RigaRegola{QStringLiteral("  Max %1 femmine a referto [%2]").arg(n(*g.regoleMistoMaxF)).arg(c.femmine),
                                se(c.femmine > *g.regoleMistoMaxF)};
            if (g.regoleMistoMinM)
                r << RigaRegola{QStringLiteral("  Min %1 maschi a referto [%2]").arg(n(*g.regoleMistoMinM)).arg(c.maschi),
                                se(c.maschi < *g.regoleMistoMinM)};
            if (g.regoleMistoMaxM)
                r << RigaRegola{QStringLiteral("  Max %1 maschi a referto [%2]").arg(n(*g.regoleMistoMaxM)).arg(c.maschi),
                                se(c.maschi > *g.regoleMistoMaxM)};
        } else {
            r << RigaRegola{QStringLiteral("  Femmine a referto: %1").arg(c.femmine)};
            r << RigaRegola{QStringLiteral("  Maschi a referto: %1").arg(c.maschi)};
            r << RigaRegola{QStringLiteral("  Nessun vincolo specifico M/F"), {}, false, true};
        }
    }
    return r;
}

void GiocatoriScreen::mostraRegole(const Gara& g)
{
    // Validated again at the moment of opening, so that the icon in the title agrees with the
    // lines, which are read from the same current state.
    const auto v = m_giocatori.validaGiocatori(m_casa, g);
    // A layer of the window, closed by a tap outside it: part of the window's accessibility tree,
    // where a separate popup window is not.
    auto* d = new OverlayDialog(this, true);
    d->setObjectName(QStringLiteral("regoleGiocatori"));
    d->setWindowTitle(QStringLiteral("Regole Giocatori"));
    d->setAccessibleName(QStringLiteral("Regole Giocatori"));
    d->setPanelMaxWidth(560);
    QWidget* corpo = d->panel();
    auto* lay = d->panelLayout();
    lay->setSpacing(4);
    auto* titolo = new QLabel(statoIcona(v) + QStringLiteral(" <b>Regole Giocatori</b>"), corpo);
    titolo->setTextFormat(Qt::RichText);
    titolo->setAccessibleName(QStringLiteral("Regole Giocatori, ") + statoParole(v));
    lay->addWidget(titolo);
    for (const auto& riga : righeRegole(g, m_giocatori.state(), m_casa)) {
        auto* l = new QLabel(riga.testo, corpo);
        QString stile = QStringLiteral("white-space: pre;");
        // The rule lines carry colour names, translated here into the screen's own shades; an
        // empty colour keeps the label's default.
        if (riga.colore == QStringLiteral("red"))
            stile += QStringLiteral("color: %1;").arg(QLatin1String(kRosso));
        else if (riga.colore == QStringLiteral("orange"))
            stile += QStringLiteral("color: %1;").arg(QLatin1String(kArancio));
        if (riga.grassetto)
            stile += QStringLiteral("font-weight: bold;");
        if (riga.corsivo)
            stile += QStringLiteral("font-style: italic;");
        l->setStyleSheet(stile);
        lay->addWidget(l);
    }
    auto* chiudi = new QPushButton(QStringLiteral("Chiudi"), corpo);
    connect(chiudi, &QPushButton::clicked, d, &QDialog::accept);
    lay->addWidget(chiudi, 0, Qt::AlignRight);
    // Returns at once without waiting for the panel to close.
    d->open();
}

// Serves three uses, told apart by the two optionals: `esistente` edits an athlete on the report,
// `disponibile` puts a known person on it, and neither creates a new person. The result is turned
// into a matching write when the dialog ends.
void GiocatoriScreen::apriDialog(const Gara& g, std::optional<AtletaConPersona> esistente, std::optional<Persona> disponibile)
{
    // Fixed on opening, so the result is written to the team the dialog was opened for even if
    // `m_casa` has changed meanwhile.
    const bool casa = m_casa;
    const auto piattaforma = m_scope.get<AuthNotifier>().state().piattaforma;
    AtletaDialogArgs args;
    args.isCasa = casa;
    args.gara = g;
    args.giocatoriState = m_giocatori.state();
    args.magliaDuplicata = [this, casa](qint64 numero, std::optional<QString> escludi) {
        return m_giocatori.magliaDuplicata(numero, casa, escludi);
    };
    args.nomeMatricola = piattaforma && piattaforma->nomeMatricola ? *piattaforma->nomeMatricola : QStringLiteral("Matricola");
    if (piattaforma)
        args.regexpMatricola = piattaforma->regexpMatricola;
    args.atletaEsistente = esistente;
    args.personaDisponibile = disponibile;
    // Today's date comes from the application's clock rather than the system's, so the dialog
    // follows the same time as the rest of the screen.
    args.oggi = m_scope.clock().now().date();
    const bool modifica = esistente.has_value();
    const bool daDisponibili = disponibile.has_value();
    // The answer arrives later, when the screen may have been destroyed; the guarded pointer is
    // then null and the answer is dropped.
    QPointer<GiocatoriScreen> self(this);
    m_dialog = mostraAtletaDialog(this, std::move(args), [self, g, casa, modifica, daDisponibili](std::optional<AtletaDialogResult> r) {
        // An empty result means that nothing is to be written.
        if (!self || !r)
            return;
        GiocatoriNotifier& n = self->m_giocatori;
        if (modifica) {
            // In an edit, two negative numbers in the shirt field are commands: -1 deletes the
            // athlete altogether, -2 only takes them off the report. Other values are saved as the
            // shirt number. The two additions below do not look for these codes.
            if (r->numero == -1)
                self->esegui(n.eliminaAtleta(casa, g, r->matricola));
            else if (r->numero == -2)
                self->esegui(n.rimuoviDaReferto(casa, g, r->matricola));
            else
                self->esegui(n.modificaAtleta(r->capitano, casa, g, r->libero1, r->libero2, r->matricola, r->numero, r->sesso));
        } else if (daDisponibili) {
            self->esegui(n.aggiungiAReferto(r->capitano, casa, g, r->libero1, r->libero2, r->matricola, r->numero));
        } else {
            self->esegui(n.aggiungiPersonaSJ(r->capitano, casa, r->dataNascita, g, r->libero1, r->libero2, r->matricola, r->nome,
                                             r->numero, r->sesso));
        }
    });
}

// Asks before deleting a person for good. The box opens without blocking and frees itself on
// closing, so the work is done in the handler of `finished`.
void GiocatoriScreen::confermaElimina(const Gara& g, const Persona& p)
{
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("confermaElimina"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Elimina atleta"));
    box->setAccessibleName(QStringLiteral("Elimina atleta"));
    box->setText(QStringLiteral("Verrà ELIMINATO l'atleta [%1] %2.\nContinuare?").arg(p.matricola, p.nome));
    box->addButton(QStringLiteral("Annulla"), QMessageBox::RejectRole);
    QPushButton* si = box->addButton(QStringLiteral("Elimina"), QMessageBox::AcceptRole);
    AppTheme::bottoneTesto(si, AppTheme::Tono::Errore);
    const bool casa = m_casa;
    const QString matricola = p.matricola;
    QPointer<GiocatoriScreen> self(this);
    connect(box, &QMessageBox::finished, this, [self, box, si, g, casa, matricola] {
        // The clicked button is compared, not the result code, which has no fixed meaning for
        // buttons with custom texts. Annulla and closing the box both end here without a write.
        if (self && box->clickedButton() == si)
            self->esegui(self->m_giocatori.eliminaAtleta(casa, g, matricola));
    });
    box->open();
}

// Waits for the import dialog and then reloads the match, whatever the outcome, since the dialog
// may have changed the lists. `g` is taken by value because the coroutine goes on after its caller
// has returned, when a reference could be dangling.
QCoro::Task<void> GiocatoriScreen::importaEPoiRicarica(Gara g, bool casa)
{
    QPointer<GiocatoriScreen> self(this);
    ProviderScope& scope = m_scope;
    co_await mostraImportDistintaDialog(this, scope, ImportaDistintaArgs::daStato(scope, g, casa));
    // The screen may have been closed during the wait, so its members are reached through the
    // guarded pointer.
    if (self)
        self->m_giocatori.caricaDati(g.id);
}

void GiocatoriScreen::apriImportDistinta(const Gara& g)
{
    fireAndForget(importaEPoiRicarica(g, m_casa));
}


// Lets button and dialog handlers, which cannot wait, start a write. The task is moved along
// because it has a single owner, and its outcome is reported by `eseguiEMostra`.
void GiocatoriScreen::esegui(QCoro::Task<void> scrittura)
{
    fireAndForget(eseguiEMostra(std::move(scrittura)));
}

QCoro::Task<void> GiocatoriScreen::eseguiEMostra(QCoro::Task<void> scrittura)
{
    QPointer<GiocatoriScreen> self(this);
    // Taken before the wait: afterwards `this` may be gone, and reading the member through it
    // would touch freed memory.
    GiocatoriNotifier& n = m_giocatori;
    co_await std::move(scrittura);
    // A failed write must not go unnoticed: the scorer sees its text.
    const auto errore = n.state().errorMessage;
    if (!self || !errore)
        co_return;
    // A passing notice of 6000 ms is preferred, as it does not interrupt the work. Where the
    // screen has no messenger, a message box takes its place, so the error is shown either way.
    if (Messenger* m = Messenger::of(self)) {
        m->showNotice(*errore, self->m_scope.clock().ms(6000));
    } else {
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Errore"), *errore, QMessageBox::Ok, self);
        box->setObjectName(QStringLiteral("erroreScrittura"));
        box->setAccessibleName(QStringLiteral("Errore"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
    // Sent once the message is on display, in both cases, and with the same text the user sees.
    Q_EMIT self->erroreMostrato(*errore);
}
