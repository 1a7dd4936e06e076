/*
 * Shows the recorded events of the match, newest first and grouped by set, and lets the user undo
 * back to a chosen one. carica reads events and golden sets from the engine into members, and
 * costruisci rebuilds the visible list from them. confermaAnnulla asks for consent, runs the undo
 * through the engine, reloads and may close the dialog. While it runs, m_annullamentoInCorso
 * blocks a second undo, closing, and the reload on engine changes. The functions in Cronologia
 * hold the decisions and depend only on their arguments.
 */
#include "features/referee/dialogs/cronologia_scout_dialog.h"

#include "core/utils/fire_and_forget.h"
#include "providers/gara_provider.h"
#include "providers/provider_scope.h"
#include "providers/referee_provider/referee_provider.h"
#include "providers/referee_provider/scout_descriptions.h"
#include "widgets/dialog_header.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace Cronologia {

// The form with milliseconds is tried before the plain one. Text that neither can parse gives an
// empty cell rather than an error.
QString formatOra(const QString& dataOra)
{
    QDateTime t = QDateTime::fromString(dataOra, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(dataOra, Qt::ISODate);
    return t.isValid() ? t.toString(QStringLiteral("HH:mm:ss")) : QString();
}

// Points name the team by its letter on court instead of home or away: with the home team as "B",
// side "C" gives "PUNTO B" and "O" gives "PUNTO A". If the home letter is unknown or the side is
// another code, the code is printed as stored.
QString formatDescrizione(const Scout& e, const std::optional<QString>& casaAB)
{
    if (e.azioneTipo != QLatin1String("PT"))
        return scoutToString(e, casaAB);
    const QString squadra = e.squadra.value_or(QString());
    QString lettera = squadra;
    if (casaAB && squadra == QLatin1String("C"))
        lettera = *casaAB;
    else if (casaAB && squadra == QLatin1String("O"))
        lettera = *casaAB == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A");
    return QStringLiteral("PUNTO ") + lettera;
}

// Returns 0 when there are no events.
int lastSetWithScouts(const QList<Scout>& eventi)
{
    int n = 0;
    for (const Scout& e : eventi)
        n = std::max(n, int(e.numeroSet));
    return n;
}

// Walks back from the last set past those whose events are all `ricorsivo`. If set 3 holds only
// such events and set 2 has an ordinary one, the answer is 2. The walk stops at 1 without checking
// that set; an empty list gives 0.
int annullabileSet(const QList<Scout>& eventi)
{
    int set = lastSetWithScouts(eventi);
    auto haNonConcatenati = [&eventi](int n) {
        return std::any_of(eventi.begin(), eventi.end(),
                           [n](const Scout& e) { return e.numeroSet == n && !e.ricorsivo; });
    };
    while (set > 1 && !haNonConcatenati(set))
        --set;
    return set;
}

// The button appears on ordinary events of the one undoable set, as long as the first referee has
// not signed.
bool offreAnnulla(const Scout& e, const QList<Scout>& eventi, const QSet<int>& goldenSets,
                  const std::optional<Gara>& gara, bool readOnly)
{
    if (readOnly || e.ricorsivo || e.numeroSet != annullabileSet(eventi))
        return false;
    if (!gara)
        return true;
    // A golden set has its own signature, so the ordinary one does not lock it, nor the reverse.
    const std::optional<QString>& firma =
        goldenSets.contains(int(e.numeroSet)) ? gara->firmaGsPrimoArbitro : gara->firmaPrimoArbitro;
    return !firma || firma->isEmpty();
}

// Counts everything recorded after `e`, plus `e` itself. If `e` is the second of 4 events in set 2
// and set 3 has 5, the result is 5 + 3 = 8. Within a set the list must run from oldest to newest,
// because position decides what comes after.
int countScoutsToUndo(const Scout& e, const QList<Scout>& eventi)
{
    const int ultimoSet = lastSetWithScouts(eventi);
    int n = 0;
    for (const Scout& s : eventi) {
        if (s.numeroSet > e.numeroSet && s.numeroSet <= ultimoSet)
            ++n;
    }
    QList<Scout> delSet;
    for (const Scout& s : eventi) {
        if (s.numeroSet == e.numeroSet)
            delSet.append(s);
    }
    int contati = 0;
    for (auto it = delSet.crbegin(); it != delSet.crend(); ++it) {
        ++contati;
        if (it->id == e.id)
            return n + contati;
    }
    // Reached only when no event of the set has the same id; the whole set is then counted.
    return n + int(delSet.size());
}

// The last event is the one with the highest id in the last set, whatever its place in the list.
// Events without an id are ignored and are never the last.
bool eUltimo(const Scout& e, const QList<Scout>& eventi)
{
    const int ultimoSet = lastSetWithScouts(eventi);
    std::optional<qint64> massimo;
    for (const Scout& s : eventi) {
        if (s.numeroSet == ultimoSet && s.id && (!massimo || *s.id > *massimo))
            massimo = s.id;
    }
    return massimo && e.id == massimo;
}

// Closes in two cases: the undo brought the report state from 3 or more down to 2 or less, or the
// caller asked for it and the current set is still unfinished with a state below 3. So 3 before
// and 2 after closes whatever the flag says.
bool deveChiudere(qint64 statoPrima, qint64 statoOra, const std::optional<SetGara>& setCorrente,
                  bool chiudiSeGaraInCorso)
{
    if (statoPrima >= 3 && statoOra <= 2)
        return true;
    return chiudiSeGaraInCorso && setCorrente && !setCorrente->terminato && statoOra < 3;
}

} // namespace Cronologia

namespace {

// A curved arrow turning back: the undo icon.
QIcon iconaAnnulla(const QColor& colore)
{
    QPixmap pm(40, 40);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arco;
    arco.moveTo(12, 16);
    arco.lineTo(26, 16);
    arco.cubicTo(36, 16, 36, 32, 26, 32);
    arco.lineTo(14, 32);
    p.setPen(QPen(colore, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(arco);
    QPainterPath punta;
    punta.moveTo(4, 16);
    punta.lineTo(14, 7);
    punta.lineTo(14, 25);
    punta.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colore);
    p.drawPath(punta);
    return QIcon(pm);
}

// A width of 0 leaves the label free to take the space its layout gives it.
QLabel* cella(const QString& testo, int larghezza, QWidget* parent, bool grassetto = false)
{
    auto* l = new QLabel(testo, parent);
    if (larghezza > 0)
        l->setFixedWidth(larghezza);
    if (grassetto)
        l->setStyleSheet(QStringLiteral("font-weight: bold; color: #37474F;"));
    return l;
}

struct Colonne {
    int ora;
    int pp;
    int punti;
    int annulla;
};

// Heading and rows both take their widths from here, which keeps the columns aligned.
Colonne colonne(bool compatto)
{
    return compatto ? Colonne{62, 24, 48, 30} : Colonne{74, 30, 58, 36};
}

} // namespace

// Creates the parts that stay for the dialog's life: header, column headings, scroll area and the
// placeholder label. Only the content of the scroll area is replaced later.
CronologiaScoutDialog::CronologiaScoutDialog(QWidget* context, ProviderScope& scope, bool readOnly,
                                             bool chiudiSeGaraInCorso)
    : SetDialogFrame(context, true)
    , m_scope(scope)
    , m_readOnly(readOnly)
    , m_chiudiSeGaraInCorso(chiudiSeGaraInCorso)
{
    const bool compatto = isCompact();
    setObjectName(QStringLiteral("cronologiaScoutDialog"));
    setAccessibleName(QStringLiteral("Cronologia Scout"));
    DialogHeaderOptions o;
    o.title = QStringLiteral("Cronologia Scout");
    o.compact = compatto;
    o.onClose = [this] { reject(); };
    auto* header = new DialogHeader(o, panel());
    m_chiudi = header->closeButton();
    panelLayout()->addWidget(draggableHeader(header));

    const Colonne c = colonne(compatto);
    m_intestazione = new QWidget(panel());
    auto* h = new QHBoxLayout(m_intestazione);
    h->setContentsMargins(compatto ? 8 : 14, 0, compatto ? 8 : 14, 0);
    h->addWidget(cella(QStringLiteral("Orario"), c.ora, m_intestazione, true));
    h->addWidget(cella(QStringLiteral("PP"), c.pp, m_intestazione, true));
    h->addWidget(cella(QStringLiteral("Punti"), c.punti, m_intestazione, true));
    h->addWidget(cella(QStringLiteral("Descrizione"), 0, m_intestazione, true), 1);
    // Reserves the width of the undo button, which has no heading.
    h->addSpacing(c.annulla);
    panelLayout()->addWidget(m_intestazione);

    m_scroll = new QScrollArea(panel());
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setObjectName(QStringLiteral("viewportCronologia"));
    m_scroll->viewport()->setStyleSheet(QStringLiteral("QWidget#viewportCronologia { background: white; }"));
    panelLayout()->addWidget(m_scroll, 1);
    m_vuoto = new QLabel(QStringLiteral("Nessuno scout registrato"), panel());
    m_vuoto->setObjectName(QStringLiteral("nessunoScout"));
    m_vuoto->setAlignment(Qt::AlignCenter);
    panelLayout()->addWidget(m_vuoto, 1);

    setPanelWidth(500);
    setPanelHeight(compatto ? 300 : 450);

    // The list follows the match and the engine, as the screen beneath does.
    connect(&m_scope.get<RefereeNotifier>(), &RefereeNotifier::changed, this, [this] {
        if (!m_annullamentoInCorso)
            carica();
    });
    // A change of the match alone does not reload the events: it affects the team letters and the
    // signatures, and costruisci reads both from the match each time.
    connect(&m_scope.get<CurrentGaraProvider>(), &CurrentGaraProvider::changed, this, &CronologiaScoutDialog::costruisci);
    carica();
}

std::optional<Gara> CronologiaScoutDialog::gara() const
{
    return m_scope.get<CurrentGaraProvider>().state();
}

void CronologiaScoutDialog::carica()
{
    RefereeNotifier& motore = m_scope.get<RefereeNotifier>();
    // Emptied and reset before loading, so that a failure shows the engine's message in place of
    // an outdated list, and a later success does not leave an old message behind.
    m_scouts.clear();
    m_vuoto->setText(QStringLiteral("Nessuno scout registrato"));
    if (gara()) {
        const EsitoDi<QList<Scout>> eventi = motore.loadAllScouts();
        if (eventi.isFatto())
            m_scouts = eventi.valore();
        else if (eventi.esito().haMessaggio())
            m_vuoto->setText(eventi.testo());
    }
    // Kept beside the events because both the set titles and the choice of signature depend on it.
    m_goldenSets.clear();
    for (const SetGara& s : motore.state().sets) {
        if (s.goldenSet.value_or(false))
            m_goldenSets.insert(int(s.numero));
    }
    costruisci();
}

void CronologiaScoutDialog::costruisci()
{
    const bool compatto = isCompact();
    const Colonne c = colonne(compatto);
    const std::optional<Gara> g = gara();
    const std::optional<QString> casaAB = g ? g->squadraCasaAB : std::nullopt;
    // These buttons belong to the old list, which setWidget deletes at the end of this method.
    m_bottoni.clear();
    if (m_chiudi)
        m_chiudi->setEnabled(!m_annullamentoInCorso);

    const bool vuoto = m_scouts.isEmpty();
    // Either the placeholder or the headings with the list are visible, never both.
    m_vuoto->setVisible(vuoto);
    m_intestazione->setVisible(!vuoto);
    m_scroll->setVisible(!vuoto);

    auto* lista = new QWidget();
    lista->setObjectName(QStringLiteral("listaScout"));
    lista->setStyleSheet(QStringLiteral("QWidget#listaScout { background: white; }"));
    auto* v = new QVBoxLayout(lista);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    std::optional<qint64> setSopra;
    int alterna = 0;
    // Backwards, to put the newest event on top.
    for (auto it = m_scouts.crbegin(); it != m_scouts.crend(); ++it) {
        const Scout& e = *it;
        // A title is inserted whenever the set differs from the row above, and the striping starts
        // again at white beneath it.
        if (!setSopra || *setSopra != e.numeroSet) {
            const QString titolo = m_goldenSets.contains(int(e.numeroSet)) ? QStringLiteral("Golden Set")
                                                                             : QStringLiteral("%1° Set").arg(e.numeroSet);
            auto* t = new QLabel(titolo, lista);
            t->setObjectName(QStringLiteral("titoloSet"));
            t->setStyleSheet(QStringLiteral("QLabel { background: #ECEFF1; color: #1565C0; font-weight: bold; "
                                            "padding: 4px 10px; }"));
            v->addWidget(t);
            setSopra = e.numeroSet;
            alterna = 0;
        }
        auto* riga = new QFrame(lista);
        riga->setObjectName(QStringLiteral("rigaScout"));
        riga->setAttribute(Qt::WA_StyledBackground, true);
        riga->setStyleSheet(QStringLiteral("QFrame#rigaScout { background: %1; }")
                                .arg(alterna++ % 2 == 0 ? QStringLiteral("white") : QStringLiteral("#F5F5F5")));
        auto* h = new QHBoxLayout(riga);
        h->setContentsMargins(compatto ? 8 : 14, 2, compatto ? 8 : 14, 2);
        h->addWidget(cella(Cronologia::formatOra(e.dataOra), c.ora, riga));
        h->addWidget(cella(e.possessoPallaAB, c.pp, riga));
        h->addWidget(cella(QStringLiteral("%1-%2").arg(e.puntiCasa).arg(e.puntiOspite), c.punti, riga));
        auto* descrizione = new QLabel(riga);
        const QString testo = Cronologia::formatDescrizione(e, casaAB);
        descrizione->setToolTip(testo);
        descrizione->setMinimumWidth(60);
        // Ignoring the text's own width stops a long description from widening the row, which
        // could not be scrolled sideways. The tooltip carries the full text.
        descrizione->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The row has no final width yet, so the space is computed from the panel width of 500 set
        // in the constructor; the two must stay equal. It comes to 250 in the normal layout and
        // 296 in the compact one, less the scroll bar.
        const int spazio = 500 - 2 * (compatto ? 8 : 14) - c.ora - c.pp - c.punti - c.annulla - 24 -
                           m_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        descrizione->setText(descrizione->fontMetrics().elidedText(testo, Qt::ElideRight, spazio));
        h->addWidget(descrizione, 1);
        if (Cronologia::offreAnnulla(e, m_scouts, m_goldenSets, g, m_readOnly)) {
            auto* b = new QToolButton(riga);
            b->setObjectName(QStringLiteral("annullaScout"));
            b->setAutoRaise(true);
            b->setIconSize(QSize(c.annulla - 10, c.annulla - 10));
            b->setFixedSize(c.annulla, c.annulla);
            b->setEnabled(!m_annullamentoInCorso);
            b->setIcon(iconaAnnulla(m_annullamentoInCorso ? QColor(0x9E, 0x9E, 0x9E) : QColor(0xD3, 0x2F, 0x2F)));
            const QString suggerimento = m_annullamentoInCorso ? QStringLiteral("Annullamento in corso...")
                                                               : QStringLiteral("Annulla");
            b->setToolTip(suggerimento);
            b->setAccessibleName(QStringLiteral("Annulla: ") + testo);
            // The event is captured by value because m_scouts can be reloaded, and the row
            // rebuilt, before the user answers.
            connect(b, &QToolButton::clicked, this, [this, e] { fireAndForget(confermaAnnulla(e)); });
            m_bottoni.append(b);
            h->addWidget(b);
        } else {
            // Fills the button's column so that descriptions end at the same point in each row.
            h->addSpacing(c.annulla);
        }
        v->addWidget(riga);
    }
    v->addStretch(1);
    m_scroll->setWidget(lista);
}

// Asks, undoes, reloads, reports and finally decides whether to close. The dialog may be destroyed
// during any wait, so `self` is checked after each one before members are touched again.
QCoro::Task<void> CronologiaScoutDialog::confermaAnnulla(Scout e)
{
    // Without an id the engine could not be told where to stop.
    if (m_annullamentoInCorso || !e.id)
        co_return;
    const std::optional<Gara> g = gara();
    const QString descrizione = scoutToString(e, g ? g->squadraCasaAB : std::nullopt);
    const bool singolo = Cronologia::eUltimo(e, m_scouts);
    const int n = singolo ? 1 : Cronologia::countScoutsToUndo(e, m_scouts);
    QPointer<CronologiaScoutDialog> self(this);
    const QString titolo = singolo ? QStringLiteral("Annulla Scout") : QStringLiteral("Annulla Scout Multipli");
    const QString testo =
        singolo ? QStringLiteral("Verrà annullato lo scout:\n\n%1\n\nUna volta annullato non potrà essere "
                                 "ripristinato.\nContinuare?")
                      .arg(descrizione)
                : QStringLiteral("Per annullare lo scout:\n\n%1\n\nverranno annullati %2 scout (dall'ultimo fino a "
                                 "questo incluso).\n\nUna volta annullati non potranno essere ripristinati.\nContinuare?")
                      .arg(descrizione)
                      .arg(n);
    const QString si = singolo ? QStringLiteral("Sì, annulla") : QStringLiteral("Sì, annulla %1 scout").arg(n);
    const std::optional<bool> risposta =
        co_await SetDialogs::conferma(QPointer<QWidget>(this), titolo, testo, QStringLiteral("No"), si,
                                      QStringLiteral("#D32F2F"));
    // A dismissed question has no value and counts as a refusal. The flag is tested again because
    // another undo may have begun while the question was open.
    if (!self || risposta != true || m_annullamentoInCorso)
        co_return;

    ProviderScope& scope = m_scope;
    // Held in a local so that the steps below can reach the engine without going through the
    // dialog.
    RefereeNotifier* motore = &scope.get<RefereeNotifier>();
    const qint64 statoPrima = g ? g->rifStatoReferto : 0;
    // Raised before the rebuild so that the undo and close buttons come out disabled.
    m_annullamentoInCorso = true;
    costruisci();
    Esito esito = Esito::fatto();
    if (singolo) {
        esito = motore->eseguiAzioneUtente([motore]() -> Esito { return motore->annullaUltimoScout(); }).esito;
    } else {
        const qint64 id = *e.id;
        // Reloads the list explicitly, since the handler of the engine's changes skips it while
        // the flag is up. If the dialog is gone it does nothing and the undo goes on.
        auto passo = [self]() -> QCoro::Task<void> {
            if (self)
                self->carica();
            co_return;
        };
        // A lambda that is a coroutine reads its captures from the lambda object, so that object
        // must outlive the run. As a named local it lasts until the wait below is over.
        auto azione = [motore, id, passo]() -> QCoro::Task<Esito> {
            const EsitoAnnullamento a = co_await motore->annullaFinoAScout(id, passo);
            co_return a.esito;
        };
        QCoro::Task<EsitoAzione> guardata = motore->eseguiAzioneUtente(azione);
        esito = (co_await std::move(guardata)).esito;
    }
    if (!self)
        co_return;
    // Lowered before reloading; otherwise the rebuilt list would still have its buttons disabled.
    m_annullamentoInCorso = false;
    carica();
    if (esito.haMessaggio())
        co_await SetDialogs::avviso(QPointer<QWidget>(this), titolo, esito.testo());
    if (!self)
        co_return;
    // The match is read again because the undo may have changed its state; statoPrima was taken
    // from the copy made before the question.
    const std::optional<Gara> dopo = gara();
    if (Cronologia::deveChiudere(statoPrima, dopo ? dopo->rifStatoReferto : 0, motore->state().currentSet(),
                                 m_chiudiSeGaraInCorso))
        accept();
}

void CronologiaScoutDialog::reject()
{
    // While an undo runs the chronology stays: its list follows the undo step by step.
    if (m_annullamentoInCorso)
        return;
    SetDialogFrame::reject();
}

// Completes when the dialog has closed, then schedules its deletion. The guarded pointer covers
// the case in which the dialog was already destroyed during the wait. Without a context widget
// nothing is shown.
QCoro::Task<void> showCronologiaScoutDialog(QWidget* contesto, ProviderScope& scope, bool readOnly,
                                            bool chiudiSeGaraInCorso)
{
    if (!contesto)
        co_return;
    QPointer<CronologiaScoutDialog> d = new CronologiaScoutDialog(contesto, scope, readOnly, chiudiSeGaraInCorso);
    d->open();
    co_await SetDialogs::attendiChiusura(QPointer<QDialog>(d.data()));
    if (d)
        d->deleteLater();
}
