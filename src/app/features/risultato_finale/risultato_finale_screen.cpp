/*
 * Shows the final result with its approval panel and, after the first referee's signature, takes
 * the match through digital signature and server processing. The screen watches
 * RisultatoFinaleProvider; a change for its match passes through onDati and a deferred
 * ricostruisci, which replaces the whole widget tree with one built from the stored data and the
 * member flags. Building also calls maybeAvviaElabora, so the next step follows from the data,
 * even when the screen is opened again later. m_fase, m_attesaFirmaDigitale, m_firmaInCorso and
 * m_avvioPianificato keep steps from starting twice. Coroutines that use members after a wait
 * first check a QPointer to the screen.
 */
#include "features/risultato_finale/risultato_finale_screen.h"

#include "core/database/database_helper.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/signature_utils.h"
#include "features/referee/dialogs/cronologia_scout_dialog.h"
#include "features/referee/dialogs/osservazione_dialog.h"
#include "features/referee/dialogs/riepilogo_sanzioni_dialog.h"
#include "features/referee/dialogs/set_dialog_frame.h"
#include "features/referee/referee_presenter.h"
#include "features/risultato_finale/firma_digitale.h"
#include "features/risultato_finale/pannello_approvazione.h"
#include "features/risultato_finale/tabella_risultato_finale.h"
#include "providers/auth_provider.h"
#include "providers/gara_provider.h"
#include "providers/giocatori_provider.h"
#include "providers/home_providers.h"
#include "providers/provider_scope.h"
#include "providers/referee_provider/referee_provider.h"
#include "router/app_router.h"
#include "widgets/busy_indicator.h"
#include "widgets/messenger.h"

#include <qcorotimer.h>

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>


namespace {

// Suspends the calling coroutine while the event loop goes on. The timer lives in the coroutine's
// frame; callers must check that their screen still exists when this returns.
QCoro::Task<void> attendi(int ms)
{
    QTimer t;
    t.setTimerType(Qt::PreciseTimer);
    t.setSingleShot(true);
    t.setInterval(ms);
    t.start();
    co_await qCoro(t).waitForTimeout();
}

QLabel* testo(const QString& t, QWidget* parent, const QString& stile = {})
{
    auto* l = new QLabel(t, parent);
    // Names and server messages are shown literally: markup in them is not interpreted as rich
    // text.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    if (!stile.isEmpty())
        l->setStyleSheet(stile);
    return l;
}

QScrollArea* scorrevole(QWidget* contenuto, QWidget* parent)
{
    auto* s = new QScrollArea(parent);
    s->setWidgetResizable(true);
    s->setFrameShape(QFrame::NoFrame);
    s->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always there: a bar that appears after the content was sized (word-wrapped texts) would
    // leave the content wider than the view, cut at the right.
    s->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    s->setWidget(contenuto);
    return s;
}

} // namespace

// One set of waiting times for the whole process, returned by reference so it can be changed.
// attendiCodaInviata copies it at its start, while the automatic signature reads the poll interval
// at each turn.
AttesaCodaConfig& RisultatoFinaleScreen::attesaCoda()
{
    static AttesaCodaConfig c;
    return c;
}

RisultatoFinaleScreen::RisultatoFinaleScreen(ProviderScope& scope, int garaId, QWidget* parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_garaId(garaId)
    , m_presenter(std::make_shared<RefereeScreenPresenterDefault>(scope))
{
    setObjectName(QStringLiteral("RisultatoFinaleScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto& provider = scope.get<RisultatoFinaleProvider>();
    // Connected before the watch is taken, because the first watch computes the value and emits
    // changed at once.
    connect(&provider, &RisultatoFinaleProvider::changed, this, [this](qint64 id) {
        if (id != m_garaId)
            return;
        onDati();
        pianificaRicostruzione();
    });
    m_watch = provider.watch(garaId);
    // Called here as well, since no signal comes when another watcher had already caused the value
    // to be computed.
    onDati();
    ricostruisci();
}

RisultatoFinaleScreen::~RisultatoFinaleScreen() = default;

void RisultatoFinaleScreen::setPresenter(std::shared_ptr<RefereeScreenPresenter> presenter)
{
    m_presenter = std::move(presenter);
}

// A golden set found in the data answers the question by itself: it counts as a confirmed yes. The
// view is preset only when nothing was chosen, so a recomputation does not undo the switch made
// with the banner's button.
void RisultatoFinaleScreen::onDati()
{
    const auto stato = m_scope.get<RisultatoFinaleProvider>().stato(m_garaId);
    if (!stato.data || !stato.data->goldenSet)
        return;
    if (!m_rispostaGoldenSet) {
        m_rispostaGoldenSet = true;
        m_goldenSetConfermato = true;
    }
    if (!m_mostraGoldenSet)
        m_mostraGoldenSet = true;
}

// Gathers several requests of the same turn into one rebuild. The delay also matters for callers
// that are widgets of the current tree, such as the view button: the tree is not replaced while
// their click is being handled.
void RisultatoFinaleScreen::pianificaRicostruzione()
{
    if (m_ricostruzionePendente)
        return;
    m_ricostruzionePendente = true;
    QTimer::singleShot(0, this, [this] {
        m_ricostruzionePendente = false;
        ricostruisci();
    });
}

void RisultatoFinaleScreen::ricostruisci()
{
    // The columns keep their scroll position across rebuilds.
    if (m_contenuto) {
        // Only direct children of the content are the screen's columns; scroll areas nested deeper
        // are left out.
        const auto aree = m_contenuto->findChildren<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
        for (QScrollArea* a : aree) {
            if (a->objectName() == QLatin1String("colonnaSinistra"))
                m_scrollSinistra = a->verticalScrollBar()->value();
            else if (a->objectName() == QLatin1String("colonnaDestra"))
                m_scrollDestra = a->verticalScrollBar()->value();
        }
        m_contenuto->hide();
        // Deleted later rather than now, since events for the old widgets may still be on the
        // stack or in the queue.
        m_contenuto->deleteLater();
    }
    m_ampio = width() >= 1000;
    m_contenuto = costruisci();
    layout()->addWidget(m_contenuto);
    // Shown now, not at the layout's next turn: a rebuild under an open dialog must not leave
    // the screen blank.
    m_contenuto->show();
    for (QScrollArea* a : m_contenuto->findChildren<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly)) {
        const int v = a->objectName() == QLatin1String("colonnaDestra") ? m_scrollDestra : m_scrollSinistra;
        // Set one turn later, when the new layout has given the scroll bars their range; before
        // that the value would be clamped. The area is the timer's context, so a further rebuild
        // that deletes it cancels the call.
        QTimer::singleShot(0, a, [a, v] { a->verticalScrollBar()->setValue(v); });
    }
}

void RisultatoFinaleScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Rebuilds only when the width crosses 1000 pixels: from 1200 to 1100 nothing happens, from
    // 1010 to 990 the two columns become one.
    if ((width() >= 1000) != m_ampio)
        pianificaRicostruzione();
}

// Needs a golden set in the data; until a choice is made, the golden set is the view shown.
bool RisultatoFinaleScreen::mostraGoldenSetAttuale(const RisultatoFinaleData& data) const
{
    return data.goldenSet.has_value() && m_mostraGoldenSet.value_or(true);
}

// True as soon as one of the three signatures of the chosen view is there. The chronology and the
// observations use it to open read-only.
bool RisultatoFinaleScreen::haFirme(const RisultatoFinaleData& d, bool gs) const
{
    const Gara& g = d.gara;
    if (gs)
        return SignatureUtils::presente(g.firmaGsSegnapunti) || SignatureUtils::presente(g.firmaGsSecondoArbitro)
               || SignatureUtils::presente(g.firmaGsPrimoArbitro);
    return SignatureUtils::presente(g.firmaSegnapunti) || SignatureUtils::presente(g.firmaSecondoArbitro)
           || SignatureUtils::presente(g.firmaPrimoArbitro);
}

QWidget* RisultatoFinaleScreen::costruisci()
{
    // stato is a copy and data refers into it, so the reference is good only until this method
    // returns; whatever a click needs later has to be copied into its lambda.
    const auto stato = m_scope.get<RisultatoFinaleProvider>().stato(m_garaId);
    // Without data there is either an error to show or a computation not yet done. No later step
    // is considered in that case, because maybeAvviaElabora comes after this exit.
    if (!stato.data) {
        if (stato.errore) {
            auto* l = testo(QStringLiteral("Errore: ") + *stato.errore, this);
            l->setObjectName(QStringLiteral("erroreRisultato"));
            l->setAlignment(Qt::AlignCenter);
            return l;
        }
        auto* w = new QWidget(this);
        auto* h = new QHBoxLayout(w);
        h->addWidget(new BusyIndicator(36, w), 0, Qt::AlignCenter);
        return w;
    }
    const RisultatoFinaleData& data = *stato.data;
    // Called from inside the build, so it does not change what is being built: it only schedules a
    // step for the next turn of the event loop.
    maybeAvviaElabora(data);
    const bool gs = mostraGoldenSetAttuale(data);

    auto* w = new QWidget(this);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(12, 12, 12, 12);
    v->setSpacing(12);
    v->addWidget(bottoniRiquadri(data, gs));
    auto* tabella = new TabellaRisultatoFinale(data, gs, w);
    QWidget* azioni = colonnaAzioni(data, gs);
    if (m_ampio) {
        auto* riga = new QHBoxLayout();
        riga->setSpacing(12);
        auto* sx = scorrevole(azioni, w);
        sx->setObjectName(QStringLiteral("colonnaSinistra"));
        auto* contTabella = new QWidget(w);
        auto* ct = new QVBoxLayout(contTabella);
        ct->setContentsMargins(0, 0, 0, 0);
        ct->addWidget(tabella);
        ct->addStretch(1);
        auto* dx = scorrevole(contTabella, w);
        dx->setObjectName(QStringLiteral("colonnaDestra"));
        riga->addWidget(sx, 1);
        riga->addWidget(dx, 1);
        v->addLayout(riga, 1);
    } else {
        auto* colonna = new QWidget(w);
        auto* cv = new QVBoxLayout(colonna);
        cv->setContentsMargins(0, 0, 0, 0);
        cv->setSpacing(12);
        cv->addWidget(tabella);
        cv->addWidget(azioni);
        cv->addStretch(1);
        auto* s = scorrevole(colonna, w);
        // Same name as the left column of the wide layout, so ricostruisci saves and restores the
        // single column's scroll position through the same member.
        s->setObjectName(QStringLiteral("colonnaSinistra"));
        v->addWidget(s, 1);
    }
    return w;
}

QWidget* RisultatoFinaleScreen::bottoniRiquadri(const RisultatoFinaleData& data, bool gs)
{
    auto* w = new QWidget(this);
    w->setObjectName(QStringLiteral("bottoniRiquadri"));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    struct B {
        QString testo;
        QStyle::StandardPixmap icona;
    };
    const QList<B> bottoni = {{QStringLiteral("OSSERVAZIONI"), QStyle::SP_FileDialogContentsView},
                              {QStringLiteral("CRONOLOGIA"), QStyle::SP_FileDialogDetailedView},
                              {QStringLiteral("SANZIONI"), QStyle::SP_MessageBoxWarning},
                              {QStringLiteral("RIQUADRI SET"), QStyle::SP_FileDialogListView},
                              {QStringLiteral("PDF REFERTO"), QStyle::SP_FileIcon}};
    // The index ties the button's text, its object name and the switch below together: inserting
    // an entry in the list shifts the cases.
    for (int i = 0; i < bottoni.size(); ++i) {
        auto* b = new QPushButton(style()->standardIcon(bottoni[i].icona), bottoni[i].testo, w);
        b->setObjectName(QStringLiteral("riquadro%1").arg(i));
        b->setAccessibleName(bottoni[i].testo);
        b->setMinimumHeight(40);
        b->setStyleSheet(QStringLiteral("QPushButton { background: #E3F2FD; color: #0D47A1; font-weight: bold; "
                                        "border: 1px solid #90CAF9; border-radius: 6px; padding: 6px; }"));
        h->addWidget(b, 1);
        // A copy for the lambdas, because data belongs to costruisci's local state and is gone by
        // the time of a click.
        const RisultatoFinaleData d = data;
        switch (i) {
        case 0:
            connect(b, &QPushButton::clicked, this, [this, d, gs] { fireAndForget(apriOsservazioni(d, gs)); });
            break;
        case 1:
            connect(b, &QPushButton::clicked, this, [this, d, gs] { fireAndForget(apriCronologia(d, gs)); });
            break;
        case 2:
            connect(b, &QPushButton::clicked, this, [this, d] { fireAndForget(apriSanzioni(d)); });
            break;
        case 3:
            connect(b, &QPushButton::clicked, this, [this, d] { fireAndForget(apriRiquadriSet(d)); });
            break;
        default:
            connect(b, &QPushButton::clicked, this, [this] { fireAndForget(apriPdf()); });
        }
    }
    return w;
}

QWidget* RisultatoFinaleScreen::colonnaAzioni(const RisultatoFinaleData& data, bool gs)
{
    const bool giocato = data.goldenSet.has_value();
    // Pending means that the match's goldenSet field is 1 and no golden set exists yet. Once one
    // is in the data, the question gives way to the banner.
    const bool pendente = data.gara.goldenSet.value_or(0) == 1 && !giocato;
    const bool primoFirmato = SignatureUtils::primoArbitroPresente(gs ? data.gara.firmaGsPrimoArbitro : data.gara.firmaPrimoArbitro);
    // Signing waits for a confirmed answer. Pending and unanswered gives false; after a confirmed
    // yes or no it is true; a first referee's signature already present makes it true regardless.
    const bool abilitato = !(pendente && !m_goldenSetConfermato) || primoFirmato;
    // Only a confirmed yes makes the first referee's signature create the golden set. With no, or
    // with nothing pending, it leads to processing.
    const bool creaGoldenSet = pendente && m_rispostaGoldenSet.value_or(false);

    auto* w = new QWidget(this);
    w->setObjectName(QStringLiteral("colonnaAzioni"));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);

    if (pendente && !primoFirmato) {
        auto* domanda = new QFrame(w);
        domanda->setObjectName(QStringLiteral("domandaGoldenSet"));
        domanda->setStyleSheet(QStringLiteral("QFrame#domandaGoldenSet { border: 1px solid #BDBDBD; border-radius: 6px; background: white; }"));
        auto* h = new QHBoxLayout(domanda);
        auto* q = testo(QStringLiteral("Deve essere giocato il Golden Set?"), domanda,
                        QStringLiteral("font-weight: bold; border: none; color: %1;")
                            .arg(m_goldenSetConfermato ? QStringLiteral("#757575") : QStringLiteral("#980303")));
        q->setObjectName(QStringLiteral("testoDomanda"));
        h->addWidget(q, 1);
        for (bool si : {true, false}) {
            auto* chip = new QRadioButton(si ? QStringLiteral("Sì") : QStringLiteral("No"), domanda);
            chip->setObjectName(si ? QStringLiteral("chipSi") : QStringLiteral("chipNo"));
            // An empty answer equals neither true nor false, so at first both chips are unchecked.
            const bool scelto = m_rispostaGoldenSet == si;
            chip->setChecked(scelto);
            // An auto-exclusive radio button refuses to be unchecked while it is the checked one,
            // which would defeat the undo below. It also keeps one chip from changing the other.
            chip->setAutoExclusive(false);
            chip->setStyleSheet(QStringLiteral("QRadioButton { background: %1; border: 1px solid #BDBDBD; border-radius: 14px; "
                                               "padding: 4px 10px; }")
                                    .arg(scelto ? QStringLiteral("#C8E6C9") : QStringLiteral("white")));
            // The chip shows the confirmed answer only: a choice asks first. A tap, a key and an
            // accessibility action all toggle the chip; the toggle is undone and the question asked.
            connect(chip, &QRadioButton::toggled, this, [this, chip, si] {
                const bool confermato = m_rispostaGoldenSet == si;
                if (chip->isChecked() == confermato)
                    return;
                {
                    // Signals are blocked so that putting the chip back does not enter this
                    // handler again.
                    const QSignalBlocker blocco(chip);
                    chip->setChecked(confermato);
                }
                handleGoldenSetChoice(si);
            });
            h->addWidget(chip);
        }
        v->addWidget(domanda);
    }
    if (giocato) {
        auto* banner = new QFrame(w);
        banner->setObjectName(QStringLiteral("bannerGoldenSet"));
        banner->setStyleSheet(QStringLiteral("QFrame#bannerGoldenSet { background: #E8F5E9; border-radius: 6px; }"));
        auto* h = new QHBoxLayout(banner);
        h->addWidget(testo(QStringLiteral("Per questa gara è stato giocato il Golden Set"), banner,
                           QStringLiteral("font-weight: bold; color: #2E7D32;")),
                     1);
        auto* b = new QPushButton(gs ? QStringLiteral("VAI A RIEPILOGO GARA") : QStringLiteral("VAI A RIEPILOGO GOLDEN SET"), banner);
        b->setObjectName(QStringLiteral("cambiaVista"));
        connect(b, &QPushButton::clicked, this, [this] {
            // Unset counts as showing the golden set, so the first press goes to the match
            // summary.
            m_mostraGoldenSet = !m_mostraGoldenSet.value_or(true);
            pianificaRicostruzione();
        });
        h->addWidget(b);
        v->addWidget(banner);
    }
    QPointer<RisultatoFinaleScreen> self(this);
    // The callback holds a QPointer, as the panel's coroutine can finish after the screen has been
    // closed.
    v->addWidget(new PannelloApprovazione(m_scope, data, gs, abilitato, creaGoldenSet,
                                          [self](bool creato) {
                                              if (self)
                                                  self->onFirma1Saved(creato);
                                          },
                                          w));
    // The button stands for a digital signature that is due; as soon as a processing phase exists
    // the status box takes its place.
    if (m_attesaFirmaDigitale && !m_fase) {
        QString etichetta = QStringLiteral("FIRMA DIGITALE 1° ARBITRO");
        if (data.ufficiali.contains(QStringLiteral("1"))) {
            const UfficialeGara u = data.ufficiali.value(QStringLiteral("1"));
            etichetta += QStringLiteral("\n") + u.nome + QStringLiteral(" [") + u.matricola + QStringLiteral("]");
        }
        auto* b = new QPushButton(etichetta, w);
        b->setObjectName(QStringLiteral("bottoneFirmaDigitale"));
        // Disabled while the dialogue runs; firmaDigitale asks for a rebuild when it sets and when
        // it clears the flag.
        b->setEnabled(!m_firmaInCorso);
        b->setMinimumHeight(56);
        b->setStyleSheet(QStringLiteral("QPushButton { background: #2E7D32; color: white; font-weight: bold; border: none; "
                                        "border-radius: 6px; padding: 8px; } QPushButton:disabled { background: #A5D6A7; }"));
        const RisultatoFinaleData d = data;
        connect(b, &QPushButton::clicked, this, [this, d] { fireAndForget(firmaDigitale(d)); });
        v->addWidget(b);
    }
    if (m_fase) {
        auto* box = statoBox();
        // Retrying is offered for a server error or an unsent queue. A block by the server gets no
        // button here: its message is shown instead.
        if (*m_fase == ElaboraFaseUI::errore || *m_fase == ElaboraFaseUI::codaInAttesa) {
            auto* riprova = new QPushButton(QStringLiteral("Riprova"), box);
            riprova->setObjectName(QStringLiteral("riprovaElabora"));
            const Gara g = data.gara;
            connect(riprova, &QPushButton::clicked, this, [this, g] { eseguiElabora(g); });
            box->layout()->addWidget(riprova);
        }
        v->addWidget(box);
    }
    v->addStretch(1);
    return w;
}

// The server's or the queue's message replaces the default text, except for success and error,
// whose wording is fixed whatever m carries.
QString RisultatoFinaleScreen::testoFase(ElaboraFaseUI f, const std::optional<QString>& m)
{
    switch (f) {
    case ElaboraFaseUI::inCorso:
        return m.value_or(QStringLiteral("Gara Terminata. Invio al server in corso. Attendere prego..."));
    case ElaboraFaseUI::ok:
        return QStringLiteral("Gara elaborata correttamente");
    case ElaboraFaseUI::blocco:
        return m.value_or(QStringLiteral("Elaborazione bloccata dal server"));
    case ElaboraFaseUI::errore:
        return QStringLiteral("Errore lato server. Riprovare più tardi");
    case ElaboraFaseUI::codaInAttesa:
        return m.value_or(QStringLiteral("Ci sono ancora dati da inviare al server"));
    }
    return {};
}

// Must be called with m_fase set, since it is read without a check. The outer vertical layout is
// what colonnaAzioni uses to add the retry button below the text.
QWidget* RisultatoFinaleScreen::statoBox()
{
    const ElaboraFaseUI f = *m_fase;
    QString colore;
    QStyle::StandardPixmap icona = QStyle::SP_MessageBoxInformation;
    switch (f) {
    case ElaboraFaseUI::inCorso:
        colore = QStringLiteral("#FFA000");
        break;
    case ElaboraFaseUI::ok:
        colore = QStringLiteral("#2E7D32");
        icona = QStyle::SP_DialogApplyButton;
        break;
    case ElaboraFaseUI::blocco:
        colore = QStringLiteral("#EF6C00");
        icona = QStyle::SP_BrowserStop;
        break;
    case ElaboraFaseUI::errore:
        colore = QStringLiteral("#D32F2F");
        icona = QStyle::SP_MessageBoxCritical;
        break;
    case ElaboraFaseUI::codaInAttesa:
        colore = QStringLiteral("#EF6C00");
        icona = QStyle::SP_ArrowUp;
        break;
    }
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("elaboraStatoBox"));
    box->setStyleSheet(QStringLiteral("QFrame#elaboraStatoBox { border: 2px solid %1; border-radius: 6px; background: white; }").arg(colore));
    auto* v = new QVBoxLayout(box);
    auto* h = new QHBoxLayout();
    if (f == ElaboraFaseUI::inCorso) {
        h->addWidget(new BusyIndicator(20, box));
    } else {
        auto* i = new QLabel(box);
        i->setPixmap(style()->standardIcon(icona).pixmap(22, 22));
        i->setStyleSheet(QStringLiteral("border: none;"));
        h->addWidget(i);
    }
    auto* t = testo(testoFase(f, m_messaggio), box, QStringLiteral("border: none; font-weight: bold; color: %1;").arg(colore));
    t->setObjectName(QStringLiteral("testoFase"));
    h->addWidget(t, 1);
    v->addLayout(h);
    return box;
}

// ---- golden set ----

void RisultatoFinaleScreen::handleGoldenSetChoice(bool si)
{
    QPointer<RisultatoFinaleScreen> self(this);
    const QString messaggio
        = QStringLiteral("ATTENZIONE!\nAlla domanda: \"Deve essere giocato il Golden Set?\"\n")
          + (si ? QStringLiteral("è stato selezionato Sì\nUna volta fatta la firma del 1° arbitro\nVERRÀ DISPUTATO il Golden Set\n")
                : QStringLiteral("è stato selezionato No\nUna volta fatta la firma del 1° arbitro la gara sarà comunicata e\n"
                                 "NON verrà disputato il Golden Set\n"))
          + QStringLiteral("Confermare?");
    // Everything arrives as a parameter and nothing is captured: the lambda object dies when this
    // method returns, while the coroutine's frame, holding the parameters, lasts until the dialog
    // closes.
    auto passo = [](QPointer<RisultatoFinaleScreen> self, QString messaggio, bool si) -> QCoro::Task<void> {
        const QPointer<QWidget> contesto = self.data();
        const auto r = co_await SetDialogs::confermaEsplicita(contesto, QStringLiteral("ATTENZIONE"), messaggio,
                                                              QStringLiteral("Annulla"), QStringLiteral("Conferma"));
        if (!self)
            co_return;
        // Closing or cancelling does more than keep the old answer: it clears it. After a
        // confirmed yes, choosing No and then cancelling leaves the question open and signing
        // disabled again.
        if (r.value_or(false)) {
            self->m_rispostaGoldenSet = si;
            self->m_goldenSetConfermato = true;
        } else {
            self->m_rispostaGoldenSet.reset();
            self->m_goldenSetConfermato = false;
        }
        self->pianificaRicostruzione();
    };
    fireAndForget(passo(self, messaggio, si));
}

// Runs after the provider has computed the match again, so the state read here holds the new
// signature. When no digital signature is needed nothing is started here: the rebuild caused by
// that computation reaches maybeAvviaElabora.
void RisultatoFinaleScreen::onFirma1Saved(bool creatoGoldenSet)
{
    const auto stato = m_scope.get<RisultatoFinaleProvider>().stato(m_garaId);
    if (creatoGoldenSet) {
        // The current match is replaced first, so the referee page opens on the recomputed one.
        if (stato.data)
            m_scope.get<CurrentGaraProvider>().set(stato.data->gara);
        m_scope.get<AppRouter>().go(QStringLiteral("/referee/%1").arg(m_garaId));
        return;
    }
    const auto& piattaforma = m_scope.get<SelectedPiattaformaProvider>().state();
    if (stato.data && richiedeFirmaDigitale(stato.data->gara, piattaforma && piattaforma->firmaDigitale))
        fireAndForget(avviaFirmaDigitaleAutomatica(stato.data->gara));
}

// ---- end-of-match processing ----

bool RisultatoFinaleScreen::richiedeFirmaDigitale(const Gara& gara, bool piattaformaFirmaDigitale)
{
    // Test matches never need it, whatever the platform asks for.
    return !gara.isTest() && piattaformaFirmaDigitale;
}

// With a golden set in the data its first referee's signature is the one that counts; the match's
// own is not enough. State 4 means nothing more is to be done, and maybeAvviaElabora shows it as
// processed.
bool RisultatoFinaleScreen::elaboraRichiesta(const RisultatoFinaleData& d)
{
    const auto& primo = d.goldenSet ? d.gara.firmaGsPrimoArbitro : d.gara.firmaPrimoArbitro;
    return SignatureUtils::presente(primo) && d.gara.rifStatoReferto != 4;
}

// Picks the next step from the data at each build: wait for the digital signature, process, or
// show the match as already processed. A phase, a signature being waited for or a step already
// scheduled stops it, otherwise every rebuild would start another round.
void RisultatoFinaleScreen::maybeAvviaElabora(const RisultatoFinaleData& data)
{
    if (m_fase || m_attesaFirmaDigitale || m_avvioPianificato)
        return;
    const auto& piattaforma = m_scope.get<SelectedPiattaformaProvider>().state();
    const bool dovuta = elaboraRichiesta(data);
    const Gara gara = data.gara;
    QPointer<RisultatoFinaleScreen> self(this);
    if (dovuta && richiedeFirmaDigitale(gara, piattaforma && piattaforma->firmaDigitale)) {
        m_avvioPianificato = true;
        // The timer has the screen as its context, so it does not fire once the screen is
        // destroyed. Raising the flag makes colonnaAzioni show the signature button in the rebuild
        // that follows; processing waits for that signature.
        QTimer::singleShot(0, this, [this] {
            m_avvioPianificato = false;
            m_attesaFirmaDigitale = true;
            pianificaRicostruzione();
        });
        return;
    }
    if (dovuta) {
        m_avvioPianificato = true;
        QTimer::singleShot(0, this, [this, gara] {
            m_avvioPianificato = false;
            // Checked again because processing may have begun in the turn between scheduling and
            // running.
            if (!m_fase)
                eseguiElabora(gara);
        });
        return;
    }
    // Reached when the screen opens on a match processed before: the success box is shown without
    // asking the server.
    if (gara.rifStatoReferto == 4
        && (SignatureUtils::presente(gara.firmaPrimoArbitro) || SignatureUtils::presente(gara.firmaGsPrimoArbitro))) {
        m_avvioPianificato = true;
        QTimer::singleShot(0, this, [this] {
            m_avvioPianificato = false;
            m_fase = ElaboraFaseUI::ok;
            pianificaRicostruzione();
        });
    }
}

// Entry point for the automatic start, the retry button, the retry in the alert and the end of the
// digital signature. A second request during a run is ignored.
void RisultatoFinaleScreen::eseguiElabora(const Gara& gara)
{
    if (m_fase == ElaboraFaseUI::inCorso)
        return;
    fireAndForget(eseguiElaboraImpl(gara));
}

// The match is taken by value, since the caller's object, often a lambda's copy in a widget about
// to be rebuilt, may not outlive the waits. Order: empty the queue, ask for processing, record the
// outcome, refresh, and only then show the alert.
QCoro::Task<void> RisultatoFinaleScreen::eseguiElaboraImpl(Gara gara)
{
    QPointer<RisultatoFinaleScreen> self(this);
    m_fase = ElaboraFaseUI::inCorso;
    m_messaggio.reset();
    // Reset per attempt, so each run may show its own alert once.
    m_alertMostrato = false;
    pianificaRicostruzione();
    // The processing request is sent only after the wait reports the match's queue as empty, so
    // that the server does not process a match whose data are still on their way.
    const bool inviata = co_await attendiCodaInviata(gara);
    if (!self)
        co_return;
    if (!inviata) {
        m_fase = ElaboraFaseUI::codaInAttesa;
        // A fallback only: attendiCodaInviata leaves its own message, with the number of missing
        // operations, when it gives up.
        if (!m_messaggio)
            m_messaggio = QStringLiteral("Ci sono ancora dati da inviare al server. Controllare la connessione e premere Riprova.");
        pianificaRicostruzione();
        co_return;
    }
    QPointer<SyncService> sync(&m_scope.get<SyncService>());
    const SyncGaraRef rif = gara;
    const ElaboraResult r = co_await sync->elaboraGaraTerminata(rif);
    if (!self)
        co_return;
    m_fase = r.esito == ElaboraEsito::ok ? ElaboraFaseUI::ok
             : r.esito == ElaboraEsito::blocco ? ElaboraFaseUI::blocco
                                                : ElaboraFaseUI::errore;
    m_messaggio = r.messaggio;
    // The phase is set before the recomputation, so the rebuild it causes finds m_fase filled and
    // does not start processing again.
    m_scope.get<RisultatoFinaleProvider>().invalida(m_garaId);
    pianificaRicostruzione();
    if (r.esito != ElaboraEsito::ok)
        co_await mostraAlertElabora(gara, r);
}

QString RisultatoFinaleScreen::testoMancanti(qint64 n)
{
    return n == 1 ? QStringLiteral("manca 1 operazione") : QStringLiteral("mancano %1 operazioni").arg(n);
}

// True when nothing is left to send, false when the queue stalled too long or the screen was
// closed. There is no limit on the total time, only on the time without progress, so a long but
// moving queue is waited for.
QCoro::Task<bool> RisultatoFinaleScreen::attendiCodaInviata(Gara gara)
{
    if (gara.isTest())
        co_return true;
    QPointer<RisultatoFinaleScreen> self(this);
    SyncService& sync = m_scope.get<SyncService>();
    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    auto conta = sync.contaSincronizzazioniPendenti(gara.id);
    // A failed count is taken as one pending operation: an unreadable queue must not pass for an
    // empty one.
    qint64 n = conta.ok() ? *conta : 1;
    if (n == 0)
        co_return true;
    sync.forceProcess();
    QElapsedTimer stallo;
    stallo.start();
    bool forzato = false;
    const AttesaCodaConfig cfg = attesaCoda();
    while (true) {
        if (!self)
            co_return false;
        m_messaggio = QStringLiteral("Invio dei dati al server in corso: ") + testoMancanti(n)
                      + QStringLiteral(". Attendere prego...");
        pianificaRicostruzione();
        co_await attendi(cfg.pollMs);
        if (!self)
            co_return false;
        const auto m = db.countSincronizzazioniPendenti(gara.id);
        // If the count fails during the wait, the last known number stands, which counts neither
        // as progress nor as the end.
        const qint64 rimasti = m.ok() ? *m : n;
        if (rimasti == 0) {
            m_messaggio.reset();
            co_return true;
        }
        // Progress restarts the clock and allows another push. Going from 5 to 4 resets it;
        // staying at 4, or rising to 6, lets it run on.
        if (rimasti < n) {
            stallo.restart();
            forzato = false;
        }
        n = rimasti;
        // One extra push per stall, not one at each poll. It is repeated only after the number has
        // dropped and then stopped again.
        if (!forzato && stallo.elapsed() > cfg.forzaDopoMs) {
            m_scope.get<SyncService>().forceProcess();
            forzato = true;
        }
        if (stallo.elapsed() > cfg.abbandonaDopoMs)
            break;
    }
    m_messaggio = QStringLiteral("Non è stato possibile inviare tutti i dati al server (") + testoMancanti(n)
                  + QStringLiteral("). Controllare la connessione e premere Riprova.");
    co_return false;
}

QCoro::Task<void> RisultatoFinaleScreen::mostraAlertElabora(Gara gara, ElaboraResult r)
{
    // At most one alert per attempt; eseguiElaboraImpl clears the flag when a new one begins.
    if (m_alertMostrato)
        co_return;
    m_alertMostrato = true;
    QPointer<RisultatoFinaleScreen> self(this);
    // A block is only reported, with the server's own text; the other failure also offers to try
    // again from the dialog.
    if (r.esito == ElaboraEsito::blocco) {
        // Named first: a temporary inside a co_await expression is destroyed twice by this compiler.
        const QString testo = r.messaggio.value_or(QString());
        const QPointer<QWidget> contesto = self.data();
        co_await SetDialogs::avviso(contesto, QStringLiteral("Elaborazione bloccata"), testo);
        co_return;
    }
    const QPointer<QWidget> contesto = self.data();
    const auto riprova = co_await SetDialogs::conferma(contesto, QStringLiteral("Errore"),
                                                       QStringLiteral("Errore lato server. Riprovare più tardi"),
                                                       QStringLiteral("Chiudi"), QStringLiteral("Riprova"));
    // Starts a fresh run through the guarded entry point. The phase is no longer inCorso at this
    // point, so the guard lets it through.
    if (self && riprova.value_or(false))
        self->eseguiElabora(gara);
}

// ---- digital signature ----

QCoro::Task<void> RisultatoFinaleScreen::firmaDigitale(RisultatoFinaleData data)
{
    // The button and the automatic start can both arrive here; the flag lets one dialogue run at a
    // time for this screen.
    if (m_firmaInCorso)
        co_return;
    QPointer<RisultatoFinaleScreen> self(this);
    m_firmaInCorso = true;
    pianificaRicostruzione();
    const UfficialeGara primo = data.ufficiali.value(QStringLiteral("1"));
    const bool ok = co_await FirmaDigitale::eseguiFirmaDigitale(primo.matricola, primo.nome, this, data.gara, m_scope);
    if (!self)
        co_return;
    m_firmaInCorso = false;
    if (ok) {
        // The two lines belong together: with the waiting flag down, the phase set by
        // eseguiElabora is what keeps the next rebuild from asking for the signature again. After
        // a failure the waiting flag stays up and the button is enabled once more.
        m_attesaFirmaDigitale = false;
        eseguiElabora(data.gara);
    }
    pianificaRicostruzione();
}

// Opens the dialogue without a click after the first referee's signature, once the queue is empty.
// Whenever it gives up it does so silently, and the button that maybeAvviaElabora brings up
// remains as the way to sign.
QCoro::Task<void> RisultatoFinaleScreen::avviaFirmaDigitaleAutomatica(Gara gara)
{
    QPointer<RisultatoFinaleScreen> self(this);
    // At most 30 polls, unlike attendiCodaInviata, which follows progress. With a 1000 ms
    // interval, for example, that is about half a minute.
    for (int i = 0; i < 30; ++i) {
        if (!self)
            co_return;
        const auto n = m_scope.get<DatabaseHelper>().countSincronizzazioniPendenti(gara.id);
        if (n.ok() && *n == 0)
            break;
        co_await attendi(attesaCoda().pollMs);
    }
    if (!self)
        co_return;
    // Counted again, because the loop also ends when its 30 turns are used up; a failed count
    // stops here too.
    const auto pendenti = m_scope.get<SyncService>().contaSincronizzazioniPendenti(gara.id);
    if (!pendenti.ok() || *pendenti != 0)
        co_return;
    // Read afresh from the database, since gara dates from before the wait: the signature may have
    // gone or the match may have been processed meanwhile.
    auto dati = RisultatoFinaleProvider::calcola(m_scope.get<DatabaseHelper>(), m_garaId);
    if (!dati || !elaboraRichiesta(*dati))
        co_return;
    co_await firmaDigitale(*dati);
}

// ---- review ----

void RisultatoFinaleScreen::ensureDepsLoaded(const RisultatoFinaleData& data)
{
    // The review dialogs work on the shared current match, engine and players, so these must point
    // to this match first. Engine and players are loaded only when they hold another match; if
    // they already hold this one their state is kept.
    m_scope.get<CurrentGaraProvider>().set(data.gara);
    RefereeNotifier& engine = m_scope.get<RefereeNotifier>();
    if (engine.state().garaId != data.gara.id)
        engine.loadGaraData(data.gara.id);
    GiocatoriNotifier& giocatori = m_scope.get<GiocatoriNotifier>();
    if (giocatori.state().garaId != data.gara.id)
        giocatori.caricaDati(data.gara.id);
}

QCoro::Task<void> RisultatoFinaleScreen::apriRiquadriSet(RisultatoFinaleData data)
{
    ensureDepsLoaded(data);
    RefereeNotifier& engine = m_scope.get<RefereeNotifier>();
    // If the events cannot be read, the dialog opens with an empty list instead of not opening.
    const auto eventi = engine.loadAllScouts();
    const RefereeState& s = engine.state();
    const GiocatoriState& g = m_scope.get<GiocatoriNotifier>().state();
    // The data are gathered before the first suspension: s and g refer to live provider state,
    // which may change while the dialog is open. Without sets the selected set number falls back
    // to 1.
    DatiRiassuntoSet dati{eventi ? *eventi : QList<Scout>(), g.atletiCasa, g.atletiOspite, s.formazioni, data.gara,
                          s.sets.isEmpty() ? 1 : static_cast<int>(s.sets.first().numero), s.sets};
    // A local copy of the shared pointer keeps the presenter alive during the dialog, even if
    // setPresenter replaces it or the screen closes.
    auto presenter = m_presenter;
    co_await presenter->showRiassuntoSetDialog(this, dati);
}

QCoro::Task<void> RisultatoFinaleScreen::apriSanzioni(RisultatoFinaleData data)
{
    ensureDepsLoaded(data);
    RefereeNotifier& engine = m_scope.get<RefereeNotifier>();
    const auto eventi = engine.loadAllScouts();
    const QList<Scout> lista = eventi ? *eventi : QList<Scout>();
    const QList<SetGara> sets = engine.state().sets;
    co_await ::showRiepilogoSanzioniDialog(this, lista, data.gara, sets);
}

QCoro::Task<void> RisultatoFinaleScreen::apriCronologia(RisultatoFinaleData data, bool gs)
{
    ensureDepsLoaded(data);
    QPointer<RisultatoFinaleScreen> self(this);
    // One signature in the view shown is enough to make the chronology read-only.
    const bool readOnly = haFirme(data, gs);
    co_await ::showCronologiaScoutDialog(this, m_scope, readOnly, true);
    if (!self)
        co_return;
    // Corrections in the chronology can reopen the match. If the current set is not finished and
    // the report state is at most 2, the user goes back to the referee page; otherwise the result
    // is computed again from the changed events.
    const auto set = m_scope.get<RefereeNotifier>().state().currentSet();
    const auto& corrente = m_scope.get<CurrentGaraProvider>().state();
    const qint64 stato = corrente ? corrente->rifStatoReferto : 0;
    if (set && !set->terminato && stato <= 2) {
        m_scope.get<AppRouter>().go(QStringLiteral("/referee/%1").arg(m_garaId));
        co_return;
    }
    m_scope.get<RisultatoFinaleProvider>().invalida(m_garaId);
}

QCoro::Task<void> RisultatoFinaleScreen::apriOsservazioni(RisultatoFinaleData data, bool gs)
{
    ensureDepsLoaded(data);
    const bool readOnly = haFirme(data, gs);
    // Copied, not referenced, so the dialog keeps the engine state it was opened with.
    const RefereeState stato = m_scope.get<RefereeNotifier>().state();
    // Named instead of passed as a temporary, for the reason given in mostraAlertElabora.
    const std::optional<QString> nessunaSquadra;
    co_await ::showOsservazioneDialog(m_scope, this, data.gara, gs, stato, nessunaSquadra, readOnly);
}

QCoro::Task<void> RisultatoFinaleScreen::apriPdf()
{
    auto presenter = m_presenter;
    // Read before the wait, so the PDF is shown according to who was signed in at the moment of
    // the click.
    const bool anonimo = m_scope.get<AuthNotifier>().state().isAnonimo();
    co_await presenter->showRefertoPdf(this, m_garaId, anonimo);
}
