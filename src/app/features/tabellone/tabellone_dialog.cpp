/*
 * Shows a dialog that starts and stops the scoreboard, picks the side of each team and gives the
 * address to open on a display. The notifier holds the state: buttons only call it, and its
 * changed signal leads to ricostruisci, which throws the body away and builds the view for the
 * running or the stopped board anew. While the board is off, a timer also looks up the local
 * networks and keeps the answer in m_reti for the next rebuild. The views are therefore
 * short-lived, and anything that must outlast a rebuild belongs in the dialog or the notifier.
 */
#include "tabellone_dialog.h"

#include "core/responsive/responsive.h"
#include "core/theme/icone.h"
#include "core/utils/fire_and_forget.h"
#include "features/tabellone/qr_code.h"
#include "providers/provider_scope.h"
#include "providers/tabellone_provider/tabellone_provider.h"
#include "widgets/dialog_header.h"
#include "widgets/messenger.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr const char* kVerde = "#2e7d32";
constexpr const char* kArancio = "#ef6c00";
constexpr const char* kRosso = "#c62828";
constexpr const char* kGrigio = "#757575";
constexpr int kControlloRetiMs = 3000;

QLabel* testo(const QString& t, QWidget* parent, const QString& stile = {})
{
    auto* l = new QLabel(t, parent);
    // The scroll area has no horizontal bar, so a long text has to wrap and grow downwards
    // instead.
    l->setWordWrap(true);
    if (!stile.isEmpty())
        l->setStyleSheet(stile);
    return l;
}

// One of the application's icons, in the colour of what it stands beside.
QLabel* icona(const QString& nome, int lato, const QColor& colore, QWidget* parent)
{
    auto* l = new QLabel(parent);
    Icone::suEtichetta(l, nome, lato, colore);
    l->setFixedSize(lato, lato);
    return l;
}

// A small turning arc: the start in progress.
class Attesa : public QWidget {
public:
    explicit Attesa(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(16, 16);
        auto* t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [this] {
            // Twelve steps of 30 degrees at 80 ms make a full turn in just under a second. The
            // timer is a child of the widget and ends with it when the body is rebuilt.
            m_angolo = (m_angolo + 30) % 360;
            update();
        });
        t->start(80);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette().color(QPalette::ButtonText), 2));
        // drawArc counts in sixteenths of a degree and anticlockwise, so the minus sign makes the
        // three-quarter arc turn clockwise. The inset keeps the 2 pixel pen inside the widget.
        p.drawArc(rect().adjusted(2, 2, -2, -2), -m_angolo * 16, 270 * 16);
    }

private:
    int m_angolo = 0;
};

QString descrizionePosizione(PosizioneSquadre p)
{
    switch (p) {
    case PosizioneSquadre::comeSegnapunti:
        return QStringLiteral("Squadre come le vede il segnapunti: seguono i cambi campo.");
    case PosizioneSquadre::latoOpposto:
        return QStringLiteral("Display di fronte al segnapunti: lati invertiti, seguono i cambi campo.");
    case PosizioneSquadre::casaSinistra:
        break;
    }
    return QStringLiteral("Casa sempre a sinistra, ospite a destra.");
}

QString testoSchermi(int n)
{
    if (n == 0)
        return QStringLiteral("nessun display");
    if (n == 1)
        return QStringLiteral("1 display");
    return QString::number(n) + QStringLiteral(" display");
}

} // namespace

TabelloneDialog::TabelloneDialog(ProviderScope& scope, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_scope(scope)
    , m_notifier(scope.get<TabelloneNotifier>())
{
    setModal(true);
    setObjectName(QStringLiteral("TabelloneDialog"));
    setWindowTitle(QStringLiteral("Tabellone risultato"));
    setAccessibleName(QStringLiteral("Tabellone risultato"));
    const QSize finestra = Responsive::windowSize(parent ? parent : this);
    // The preferred width gives way to the window less 16 pixels, but not below 200. A window 1200
    // by 800 gives 640; one 400 wide counts as compact and gives min(680, 384) = 384.
    const int larghezza = std::min(isCompatto() ? 680 : 640, std::max(200, finestra.width() - 16));
    // vistaAttivo reads this maximum to fit the address into its line, so it has to be set before
    // the first ricostruisci.
    setMaximumWidth(larghezza);
    resize(larghezza, std::min(finestra.height() - 16, 620));

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(1, 1, 1, 8);
    v->setSpacing(0);
    // The header has to stay the first item of this layout: ricostruisci takes item 0 as the
    // header when it works out the height.
    v->addWidget(draggableHeader(new DialogHeader({.title = QStringLiteral("Tabellone risultato"),
                                                   .compact = isCompatto(),
                                                   .onClose = [this] { reject(); },
                                                   .icon = Icone::icona(QStringLiteral("tv"), Qt::white)},
                                                  this)));
    m_area = new QScrollArea(this);
    m_area->setWidgetResizable(true);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->addWidget(m_area, 1);
    wrapDraggable(this);

    // From here on a changed signal can rebuild the body at once, so m_area must already exist.
    // Connecting before loadPosizione means that a change it reports is not missed.
    connect(&m_notifier, &TabelloneNotifier::changed, this, &TabelloneDialog::ricostruisci);
    m_notifier.loadPosizione();
    m_timer = new QTimer(this);
    m_timer->setInterval(m_scope.clock().ms(kControlloRetiMs));
    connect(m_timer, &QTimer::timeout, this, &TabelloneDialog::controllaReti);
    // Ends the polling when the dialog is finished, without waiting for its destruction.
    connect(this, &QDialog::finished, m_timer, &QTimer::stop);
    ricostruisci();
    // The body built just above still says that the check is in progress. The first lookup waits
    // for the event loop, so the constructor does not wait for it; the repeating timer would bring
    // it only after a full interval.
    QTimer::singleShot(0, this, &TabelloneDialog::controllaReti);
    m_timer->start();
}

bool TabelloneDialog::isCompatto() const
{
    const QSize s = Responsive::windowSize(parentWidget() ? parentWidget() : this);
    return s.width() < 600 || s.height() < 500;
}

void TabelloneDialog::controllaReti()
{
    // Once the board runs, its addresses come from the notifier's state and m_reti is not used.
    if (m_notifier.state().attivo)
        return;
    QList<IndirizzoTabellone> reti;
    try {
        reti = m_notifier.indirizziLocali(0);
    } catch (...) {
        // A failed lookup counts as no network found. The resulting empty list differs from an
        // unset m_reti, which means that no lookup has finished yet; statoRete shows a different
        // text for each.
        reti.clear();
    }
    m_reti = reti;
    // Runs at each poll while the board is off, even if the list is the same, so no pointer into
    // the body may be kept between polls.
    ricostruisci();
}

void TabelloneDialog::ricostruisci()
{
    QWidget* corpo = m_notifier.state().attivo ? vistaAttivo() : vistaSpento();
    corpo->setObjectName(m_notifier.state().attivo ? QStringLiteral("vistaAttivo") : QStringLiteral("vistaSpento"));
    // The old body goes later: the click that led here may still be running inside it.
    if (QWidget* vecchio = m_area->takeWidget()) {
        // takeWidget has handed ownership back to this method; without it, setWidget below would
        // delete the old body on the spot.
        vecchio->hide();
        vecchio->deleteLater();
    }
    m_area->setWidget(corpo);
    // As tall as the body needs, within the window; the body scrolls beyond that.
    const QSize finestra = Responsive::windowSize(parentWidget() ? parentWidget() : this);
    // With a header of 48, a body of 400 and a window 700 high this gives min(684, 460) = 460. The
    // width stays as it is.
    const int testa = layout()->itemAt(0)->widget()->sizeHint().height();
    resize(width(), std::min(finestra.height() - 16, testa + corpo->sizeHint().height() + 12));
}

// Returns a widget without a parent; the scroll area in ricostruisci becomes its owner. The click
// handler reads nothing from s, which is only used while building.
QWidget* TabelloneDialog::vistaSpento()
{
    const TabelloneState& s = m_notifier.state();
    auto* corpo = new QWidget;
    auto* c = new QVBoxLayout(corpo);
    c->setContentsMargins(16, 12, 16, 8);
    c->setSpacing(10);

    auto* intro = new QHBoxLayout;
    intro->addWidget(icona(QStringLiteral("tv"), 40, QColor(0x15, 0x65, 0xC0), corpo), 0, Qt::AlignTop);
    auto* punti = new QVBoxLayout;
    punti->addWidget(testo(QStringLiteral("Mostra il punteggio agli spettatori su una TV, un monitor o un "
                                          "telefono collegati alla stessa rete Wi-Fi di questo dispositivo."),
                           corpo));
    for (const char* p : {"Durante il set: punteggio in grande", "A fine set: set vinti e parziali",
                          "Sola lettura: il referto non si può modificare"}) {
        auto* riga = new QHBoxLayout;
        riga->addWidget(icona(QStringLiteral("check"), 16, QColor(QLatin1String(kVerde)), corpo));
        riga->addWidget(testo(QString::fromUtf8(p), corpo), 1);
        punti->addLayout(riga);
    }
    intro->addLayout(punti, 1);
    c->addLayout(intro);
    c->addWidget(statoRete());
    c->addWidget(testo(QStringLiteral("Se Windows chiede di consentire l'accesso alla rete, rispondi \"Consenti\"."),
                       corpo, QStringLiteral("color: %1; font-size: 11px;").arg(QLatin1String(kGrigio))));
    if (s.errore) {
        auto* e = testo(*s.errore, corpo, QStringLiteral("color: %1;").arg(QLatin1String(kRosso)));
        e->setObjectName(QStringLiteral("erroreTabellone"));
        c->addWidget(e);
    }
    c->addWidget(posizione());

    auto* attiva = new QPushButton(corpo);
    attiva->setObjectName(QStringLiteral("attivaTabellone"));
    // Otherwise Enter pressed elsewhere in the dialog could trigger this button, as QDialog does
    // with auto-default ones.
    attiva->setAutoDefault(false);
    attiva->setMinimumHeight(40);
    auto* b = new QHBoxLayout(attiva);
    b->setContentsMargins(12, 0, 12, 0);
    b->addStretch();
    // The button has no text of its own: icon or turning arc and label are widgets in a layout
    // inside it. That is why the accessible name is set by hand below.
    if (s.avvio)
        b->addWidget(new Attesa(attiva));
    else
        b->addWidget(icona(QStringLiteral("play_arrow"), 18, Qt::white, attiva));
    auto* etichetta = new QLabel(QStringLiteral("Attiva tabellone"), attiva);
    etichetta->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The label lies on the button's blue ground (grey while the board starts): its colours go
    // with that ground, as the button's own text would.
    etichetta->setStyleSheet(QStringLiteral("QLabel { color: white; background: transparent; font-weight: 500; }"
                                            "QLabel:disabled { color: #6f7179; }"));
    b->addWidget(etichetta);
    b->addStretch();
    attiva->setAccessibleName(QStringLiteral("Attiva tabellone"));
    // Blocks a second start while one is in progress. The rebuild after the state changes creates
    // the button afresh, enabled or not.
    attiva->setEnabled(!s.avvio);
    // The result is not awaited here; success or an error reaches the dialog through the
    // notifier's changed signal and the rebuild it causes.
    connect(attiva, &QPushButton::clicked, this, [this] { fireAndForget(m_notifier.start()); });
    c->addWidget(attiva);
    c->addStretch();
    return corpo;
}

void TabelloneDialog::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // The window is frameless, so it draws its own outline, in the pixel that the layout's margins
    // leave free.
    QPainter p(this);
    p.setPen(QColor(0x74, 0x77, 0x7f));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

QWidget* TabelloneDialog::statoRete()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("statoRete"));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    // Three cases: no lookup finished yet, none found, or at least one. In the last case only the
    // first address is named, even if there are several.
    if (!m_reti) {
        h->addWidget(testo(QStringLiteral("Verifica della rete in corso…"), w));
    } else if (m_reti->isEmpty()) {
        h->addWidget(icona(QStringLiteral("wifi_off"), 20, QColor(QLatin1String(kArancio)), w), 0, Qt::AlignTop);
        h->addWidget(testo(QStringLiteral("Nessuna rete locale: collega questo dispositivo a una rete Wi-Fi, oppure "
                                          "crea un hotspot con un telefono (o con questo dispositivo) e collega lì i "
                                          "display."),
                           w, QStringLiteral("color: %1;").arg(QLatin1String(kArancio))),
                     1);
    } else {
        h->addWidget(icona(QStringLiteral("wifi"), 20, QColor(QLatin1String(kVerde)), w), 0, Qt::AlignTop);
        h->addWidget(testo(QStringLiteral("Rete locale trovata (") + m_reti->first().indirizzo
                               + QStringLiteral("): i display collegati alla stessa rete potranno vedere il "
                                                "tabellone."),
                           w, QStringLiteral("color: %1;").arg(QLatin1String(kVerde))),
                     1);
    }
    return w;
}

QWidget* TabelloneDialog::posizione()
{
    const PosizioneSquadre attuale = m_notifier.state().posizione;
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 4, 0, 4);
    v->addWidget(testo(QStringLiteral("Posizione delle squadre sul tabellone"), w, QStringLiteral("font-weight: bold;")));
    auto* segmenti = new QHBoxLayout;
    segmenti->setSpacing(0);
    auto* gruppo = new QButtonGroup(w);
    gruppo->setExclusive(true);
    const std::pair<PosizioneSquadre, const char*> valori[] = {
        {PosizioneSquadre::casaSinistra, "Casa | Ospite"},
        {PosizioneSquadre::comeSegnapunti, "Come il segnapunti"},
        {PosizioneSquadre::latoOpposto, "Lato opposto"},
    };
    for (const auto& [valore, etichetta] : valori) {
        auto* b = new QPushButton(QString::fromUtf8(etichetta), w);
        b->setCheckable(true);
        b->setAutoDefault(false);
        // Checked before the group's signal is connected further down. In the other order,
        // building the row would itself call setPosizione, and a change reported from there would
        // start another rebuild in the middle of this one.
        b->setChecked(valore == attuale);
        b->setMinimumHeight(32);
        b->setMinimumWidth(0);
        // With the text width ignored, the stretch factors given to addWidget below share out the
        // row.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #90a4ae; padding: 4px %1px; background: white;%2 }"
                                        "QPushButton:checked { background: #1565c0; color: white; }")
                             .arg(isCompatto() ? 4 : 10)
                             .arg(isCompatto() ? QStringLiteral(" font-size: 11px;") : QString()));
        gruppo->addButton(b, static_cast<int>(valore));
        // Each segment as wide as its text asks, so that none is cut in the compact layout.
        QFont f = b->font();
        if (isCompatto())
            f.setPixelSize(11);
        // Texts 80 and 130 pixels wide get the factors 104 and 154, so the longer one receives the
        // larger share.
        segmenti->addWidget(b, QFontMetrics(f).horizontalAdvance(b->text()) + 24);
    }
    // One path for a click, a key and an accessibility action: the segment that becomes checked.
    connect(gruppo, &QButtonGroup::idToggled, this, [this](int id, bool scelto) {
        // An exclusive group reports a change twice, once for the segment that is released and
        // once for the one that is chosen; only the second may reach the notifier.
        if (scelto)
            m_notifier.setPosizione(static_cast<PosizioneSquadre>(id));
    });
    v->addLayout(segmenti);
    // Describes the position in the state, not the one just clicked, so it follows a choice only
    // when the body is rebuilt.
    v->addWidget(testo(descrizionePosizione(attuale), w, QStringLiteral("color: %1;").arg(QLatin1String(kGrigio))));
    return w;
}

int TabelloneDialog::latoQr() const
{
    const QSize finestra = Responsive::windowSize(parentWidget() ? parentWidget() : this);
    const bool compatto = isCompatto();
    // What the window leaves in height is clamped first, and the 30 pixels for the box around the
    // code come off afterwards. A window 800 high, not compact, gives 656, clamped to 210, so 180;
    // a compact one 480 high gives 414, then 190, so 160. The result is at least 80. vistaAttivo
    // adds the 30 back to get the width of the box.
    const int disponibile = finestra.height() - (compatto ? 66 : 144);
    return std::clamp(disponibile, 110, compatto ? 190 : 210) - 30;
}

QWidget* TabelloneDialog::vistaAttivo()
{
    const TabelloneState& s = m_notifier.state();
    auto* corpo = new QWidget;
    auto* h = new QHBoxLayout(corpo);
    h->setContentsMargins(16, 12, 16, 8);
    h->setSpacing(16);

    // The board can be active without an address; then the code is left out and the text column
    // takes the whole width.
    if (!s.indirizzi.isEmpty()) {
        auto* riquadro = new QWidget(corpo);
        riquadro->setObjectName(QStringLiteral("riquadroQr"));
        riquadro->setStyleSheet(QStringLiteral("#riquadroQr { background: white; border: 1px solid #cfd8dc; border-radius: 6px; }"));
        auto* q = new QVBoxLayout(riquadro);
        q->setContentsMargins(6, 6, 6, 6);
        auto* qr = new QrCodeWidget(s.indirizzi.first().url(), latoQr(), riquadro);
        qr->setObjectName(QStringLiteral("qrTabellone"));
        q->addWidget(qr, 0, Qt::AlignHCenter);
        auto* didascalia = testo(QStringLiteral("Inquadra con il telefono"), riquadro,
                                 QStringLiteral("color: %1; font-size: 11px;").arg(QLatin1String(kGrigio)));
        didascalia->setAlignment(Qt::AlignHCenter);
        q->addWidget(didascalia);
        h->addWidget(riquadro, 0, Qt::AlignTop);
    }

    auto* c = new QVBoxLayout;
    c->setSpacing(10);
    auto* stato = new QHBoxLayout;
    auto* punto = new QLabel(corpo);
    Icone::suEtichetta(punto, QStringLiteral("fiber_manual_record"), 16, QColor(QLatin1String(kVerde)));
    stato->addWidget(punto);
    stato->addWidget(testo(QStringLiteral("Tabellone attivo"), corpo, QStringLiteral("font-weight: bold;")), 1);
    const QString colore = QLatin1String(s.schermi == 0 ? kGrigio : kVerde);
    stato->addWidget(icona(QStringLiteral("tv"), 18, QColor(colore), corpo));
    auto* schermi = new QLabel(testoSchermi(s.schermi), corpo);
    schermi->setObjectName(QStringLiteral("schermi"));
    schermi->setStyleSheet(QStringLiteral("color: %1;").arg(colore));
    stato->addWidget(schermi);
    c->addLayout(stato);

    if (s.indirizzi.isEmpty()) {
        auto* nessuna = testo(QStringLiteral("Nessuna rete trovata: collega questo dispositivo a una rete Wi-Fi (o "
                                             "all'hotspot di un telefono) e attendi qualche secondo."),
                              corpo, QStringLiteral("color: %1;").arg(QLatin1String(kRosso)));
        nessuna->setObjectName(QStringLiteral("nessunaRete"));
        c->addWidget(nessuna);
    } else {
        c->addWidget(testo(QStringLiteral("Sul display apri nel browser:"), corpo));
        const QString url = s.indirizzi.first().url();
        auto* riga = new QHBoxLayout;
        auto* grande = new QLabel(url, corpo);
        grande->setObjectName(QStringLiteral("urlTabellone"));
        grande->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont f = grande->font();
        f.setBold(true);
        f.setPointSizeF(isCompatto() ? 15 : 20);
        // Shrunk to fit the width on one line.
        const int spazio = maximumWidth() - 32 - (latoQr() + 30) - 48;
        // Starts at 20 points, or 15 when compact, and goes down by one until the address fits or
        // 8 is reached; a longer one stays at 8. With a maximum width of 640 and a code of 180,
        // spazio is 640 - 32 - 210 - 48 = 350.
        while (f.pointSizeF() > 8 && QFontMetrics(f).horizontalAdvance(url) > spazio)
            f.setPointSizeF(f.pointSizeF() - 1);
        grande->setFont(f);
        riga->addWidget(grande, 1);
        auto* copia = new QToolButton(corpo);
        copia->setObjectName(QStringLiteral("copiaIndirizzo"));
        copia->setIcon(Icone::icona(QStringLiteral("content_copy"), QColor(0x42, 0x42, 0x42)));
        copia->setToolTip(QStringLiteral("Copia indirizzo"));
        copia->setAccessibleName(QStringLiteral("Copia indirizzo"));
        // The address is captured by value, since s refers to the notifier's state and its list
        // may have changed by the time of the click.
        connect(copia, &QToolButton::clicked, this, [this, url] { copiaUrl(url); });
        riga->addWidget(copia);
        c->addLayout(riga);
        if (s.indirizzi.size() > 1) {
            QStringList altri;
            // Starts at 1 because the first address is already shown large and in the code.
            for (qsizetype i = 1; i < s.indirizzi.size(); ++i)
                altri.append(s.indirizzi[i].url());
            auto* altre = new QLabel(corpo);
            altre->setObjectName(QStringLiteral("altreReti"));
            altre->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(QLatin1String(kGrigio)));
            altre->setWordWrap(true);
            const QString pieno = QStringLiteral("Su altre reti: ") + altri.join(QStringLiteral("  ·  "));
            // At most two lines, cut with an ellipsis.
            const int larghezzaRiga = std::max(120, maximumWidth() - 32 - (latoQr() + 30) - 16);
            // Two line widths less 20 pixels: a maximum width of 640 and a code of 180 give lines
            // of 382 and a limit of 744. The tooltip keeps the whole list.
            altre->setText(QFontMetrics(altre->font()).elidedText(pieno, Qt::ElideRight, larghezzaRiga * 2 - 20));
            altre->setToolTip(pieno);
            c->addWidget(altre);
        }
    }
    c->addWidget(posizione());
    auto* disattiva = new QPushButton(Icone::icona(QStringLiteral("stop"), Qt::white), QStringLiteral("Disattiva tabellone"),
                                      corpo);
    disattiva->setObjectName(QStringLiteral("disattivaTabellone"));
    disattiva->setAutoDefault(false);
    disattiva->setMinimumHeight(40);
    // As with the start, the view switches only when the notifier reports the new state.
    connect(disattiva, &QPushButton::clicked, this, [this] { fireAndForget(m_notifier.stop()); });
    c->addWidget(disattiva);
    c->addStretch();
    h->addLayout(c, 1);
    return corpo;
}

void TabelloneDialog::copiaUrl(const QString& url)
{
    QApplication::clipboard()->setText(url);
    // The notice goes to the parent's messenger when there is a parent. Without a messenger the
    // address is still copied, just without a notice.
    if (Messenger* m = Messenger::of(parentWidget() ? parentWidget() : this))
        m->showNotice(QStringLiteral("Indirizzo copiato"), 4000);
}

void showTabelloneDialog(QWidget* context)
{
    ProviderScope* scope = ProviderScope::of(context);
    if (!scope)
        return;
    // The dialog keeps a reference to the scope and to its notifier, so both have to outlive it.
    auto* d = new TabelloneDialog(*scope, context ? context->window() : nullptr);
    // open() returns at once, so the dialog lives on the heap and deletes itself when it is
    // closed.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->open();
}
