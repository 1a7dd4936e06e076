/*
 * Leads the scorer through a substitution in up to three steps: how many, which pairs of players,
 * and a final confirmation. The model holds the step, the current selection and the pairs made so
 * far; the widgets keep none of it. Each tap goes to the model first and then `ricostruisci`
 * replaces the whole view with one drawn from the new state. The buttons that end the dialog go
 * through `chiudiCon`, which stores the result before the dialog finishes, and
 * `showSostituzioneDialog` passes that result to its awaiting caller. An exceptional substitution
 * offers a refusal, asked for in a second dialog, where an ordinary one offers a cancel.
 */
#include "features/referee/dialogs/sostituzione_dialog.h"

#include "core/utils/fire_and_forget.h"
#include "features/referee/dialogs/scelta_dialog.h"
#include "features/referee/icone_laterali.h"
#include "features/referee/regole_campo.h"
#include "widgets/dialog_header.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

const QString kVerde = QStringLiteral("#2E7D32");
const QString kRosso = QStringLiteral("#C62828");

// Builds an outlined button for the neutral choices. `setStyleSheet` replaces whatever sheet the
// button already had, so the border, padding and colours are all given here.
QPushButton* contorno(const QString& testo, QWidget* parent, bool compatto)
{
    QPushButton* b = SetDialogs::bottone(testo, QString(), parent, compatto);
    b->setStyleSheet(QStringLiteral("QPushButton { background: white; color: #37474F; border: 1px solid #90A4AE; "
                                    "border-radius: 6px; padding: 6px 14px; }"));
    return b;
}

} // namespace

// The compact flag is read once here and used by every view, so a later resize of the window does
// not change the sizes. `ricostruisci` comes last because it needs both that flag and the scroll
// area.
SostituzioneDialog::SostituzioneDialog(QWidget* context, InputSostituzione input)
    : SetDialogFrame(context, false)
    , m_modello(std::move(input))
{
    setObjectName(QStringLiteral("sostituzioneDialog"));
    m_compatto = isCompact();
    // The parameter has been moved into the model, so the input must be read back from there.
    const InputSostituzione& in = m_modello.input();
    const QString titolo = (m_modello.eccezionale() ? QStringLiteral("Sostituzione Eccezionale per %1")
                                                    : QStringLiteral("Sostituzione per %1"))
                               .arg(in.nomeSquadra);
    setAccessibleName(titolo);
    DialogHeaderOptions o;
    o.title = titolo;
    o.compact = m_compatto;
    o.centered = true;
    o.icon = IconeLaterali::icona(IconaLaterale::Scambio, m_compatto ? 16 : 24);
    // An exceptional substitution gets no close handler in the header: it has to be carried out or
    // refused through the views' own buttons.
    if (!m_modello.eccezionale())
        o.onClose = [this] { chiudiCon(std::nullopt); };
    panelLayout()->addWidget(draggableHeader(new DialogHeader(o, panel())));
    m_scroll = new QScrollArea(panel());
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: white; border: none; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    panelLayout()->addWidget(m_scroll, 1);
    setPanelWidth(750);
    ricostruisci();
}

// Ends the dialog at most once, so a second click or a late refusal cannot overwrite the first
// result. A list closes with `accept`, no value with `reject`.
void SostituzioneDialog::chiudiCon(std::optional<QList<CoppiaSostituzione>> r)
{
    if (m_chiuso)
        return;
    m_chiuso = true;
    // Must be stored before `accept` or `reject`: both emit `finished` at once, and the handler in
    // `showSostituzioneDialog` reads the result there.
    m_risultato = std::move(r);
    if (m_risultato)
        accept();
    else
        reject();
}

// The rebuild is what moves the highlight to the new number, since the buttons do not track the
// choice themselves.
void SostituzioneDialog::scegliNumero(int n)
{
    m_modello.scegliNumero(n);
    ricostruisci();
}

void SostituzioneDialog::continua()
{
    m_modello.continua();
    ricostruisci();
}

void SostituzioneDialog::tapCampo(int maglia)
{
    m_modello.tapCampo(maglia);
    ricostruisci();
}

void SostituzioneDialog::tapPanchina(int maglia)
{
    m_modello.tapPanchina(maglia);
    ricostruisci();
}

// When the model returns true, the pairs are handed over at once and the dialog closes without
// drawing another view. Otherwise the view is redrawn for whatever step and selection the model
// now has.
void SostituzioneDialog::confermaCoppia()
{
    if (m_modello._confirmCurrentPair()) {
        chiudiCon(m_modello.coppie());
        return;
    }
    ricostruisci();
}

void SostituzioneDialog::confermaTutte()
{
    // Outside the final step, or with no pairs, the call does nothing, so an empty list is never
    // returned as a confirmed substitution from here.
    if (m_modello.step() == SostituzioneModello::Step::confirmAll && !m_modello.coppie().isEmpty())
        chiudiCon(m_modello.coppie());
}

// Asks for confirmation before the refusal is final. The refusal marker travels as the dialog's
// result, the same way as the chosen pairs, so the caller has to tell the two apart.
QCoro::Task<void> SostituzioneDialog::rifiuta()
{
    // This dialog can be destroyed while the question is open. The pointer is then null and no
    // member may be touched, so it is tested before `m_chiuso`.
    QPointer<SostituzioneDialog> self(this);
    const QString testo = m_modello.testoRifiuto();
    QList<OpzioneScelta> opzioni;
    opzioni << OpzioneScelta{QStringLiteral("Annulla"), QString()} << OpzioneScelta{QStringLiteral("Conferma"), kRosso};
    const int r = co_await showScelta(QPointer<QWidget>(this), QStringLiteral("Rifiuta Sostituzione Eccezionale"), testo,
                                      opzioni, true);
    // Index 1 is "Conferma" in the list above, so a change to the order of the options must be
    // matched here.
    if (r == 1 && self && !self->m_chiuso)
        self->chiudiCon(SostituzioneModello::marcatoreRifiuto());
}

// Looks a button up by its exact accessible name, skipping those hidden within the panel, and
// returns null when there is no match. `isVisibleTo` also works before the dialog itself is on
// screen. A replaced view is not searched, because it no longer belongs to the panel.
QPushButton* SostituzioneDialog::bottone(const QString& testo) const
{
    for (QPushButton* b : panel()->findChildren<QPushButton*>()) {
        if (b->accessibleName() == testo && b->isVisibleTo(panel()))
            return b;
    }
    return nullptr;
}

void SostituzioneDialog::ricostruisci()
{
    // The old view is taken out first because `setWidget` would delete it on the spot. A rebuild
    // usually starts in the click handler of a button inside that view, so its deletion has to
    // wait for the event loop.
    QWidget* vecchio = m_scroll->takeWidget();
    if (vecchio)
        vecchio->deleteLater();
    QWidget* vista = nullptr;
    // Each step needs its case here, because `vista` is used without a null check right after the
    // switch.
    switch (m_modello.step()) {
    case SostituzioneModello::Step::selectCount:
        vista = vistaNumero();
        break;
    case SostituzioneModello::Step::selectPair:
        vista = vistaCoppia();
        break;
    case SostituzioneModello::Step::confirmAll:
        vista = vistaConferma();
        break;
    }
    vista->setObjectName(QStringLiteral("vistaSostituzione"));
    // The selector names this one widget, so the white background is not inherited by the buttons
    // and labels inside.
    vista->setStyleSheet(QStringLiteral("QWidget#vistaSostituzione { background: white; }"));
    m_scroll->setWidget(vista);
    // The step's view scrolls below the header; the dialog never exceeds 85% of the window.
    const int altezzaHost = host() ? host()->height() : 800;
    const int intestazione = m_compatto ? 40 : 56;
    // In a window 800 high with the normal header the limit is 680 - 56 - 24 = 600. A view whose
    // hint is 350 then gets 354, while one of 900 gets 600 and scrolls. The floor of 120 keeps the
    // view usable in a very low window.
    const int massimo = std::max(120, static_cast<int>(altezzaHost * 0.85) - intestazione - 24);
    m_scroll->setFixedHeight(std::min(vista->sizeHint().height() + 4, massimo));
}

// First step: one button for each possible count, with the model's current count highlighted. The
// choice can be changed freely until "Continua" moves the model on.
QWidget* SostituzioneDialog::vistaNumero()
{
    auto* w = new QWidget();
    auto* v = new QVBoxLayout(w);
    const int m = m_compatto ? 10 : 20;
    v->setContentsMargins(m, m_compatto ? 6 : 12, m, 0);
    v->setSpacing(m_compatto ? 8 : 14);
    auto* domanda = new QLabel(QStringLiteral("Quante sostituzioni vuoi effettuare?"), w);
    domanda->setAlignment(Qt::AlignCenter);
    QFont f = domanda->font();
    f.setBold(true);
    f.setPixelSize(m_compatto ? 14 : 18);
    domanda->setFont(f);
    v->addWidget(domanda);
    auto* numeri = new QHBoxLayout();
    numeri->addStretch(1);
    // The model sets the upper bound; if it is 0, the loop adds no number button.
    const int massimo = m_modello._computeMaxAvailable();
    const int lato = m_compatto ? 36 : 52;
    for (int n = 1; n <= massimo; ++n) {
        auto* b = new QPushButton(QString::number(n), w);
        b->setAccessibleName(QString::number(n));
        b->setFixedSize(lato, lato);
        const bool scelto = n == m_modello.totalSubs();
        b->setStyleSheet(scelto ? QStringLiteral("QPushButton { background: #C8E6C9; border: 3px solid #2E7D32; "
                                                 "border-radius: 6px; padding: 0; font-weight: bold; font-size: %1px; }")
                                      .arg(m_compatto ? 14 : 20)
                                : QStringLiteral("QPushButton { background: white; border: 1px solid #90A4AE; "
                                                 "border-radius: 6px; padding: 0; font-size: %1px; }")
                                      .arg(m_compatto ? 14 : 20));
        connect(b, &QPushButton::clicked, this, [this, n] { scegliNumero(n); });
        numeri->addWidget(b);
    }
    numeri->addStretch(1);
    v->addLayout(numeri);
    auto* riga = new QHBoxLayout();
    if (m_modello.eccezionale()) {
        QPushButton* r = SetDialogs::bottone(QStringLiteral("Rifiuta Sost. Eccez."), kRosso, w, m_compatto);
        // A click handler cannot await, so the refusal runs on its own and closes the dialog
        // itself if confirmed.
        connect(r, &QPushButton::clicked, this, [this] { fireAndForget(rifiuta()); });
        riga->addWidget(r);
    } else {
        QPushButton* a = contorno(QStringLiteral("Annulla"), w, m_compatto);
        connect(a, &QPushButton::clicked, this, [this] { chiudiCon(std::nullopt); });
        riga->addWidget(a);
    }
    QPushButton* c = SetDialogs::bottone(QStringLiteral("Continua"), kVerde, w, m_compatto);
    connect(c, &QPushButton::clicked, this, &SostituzioneDialog::continua);
    // The count shown is already chosen: Enter goes on with it.
    c->setDefault(true);
    riga->addWidget(c);
    v->addLayout(riga);
    return w;
}

// Draws one label per planned substitution. With three planned, one pair made and the current
// index at 1, it shows the first pair's shirt numbers in green, "Sost. 2" in yellow and "Sost. 3"
// in grey.
QWidget* SostituzioneDialog::strisciaSlot()
{
    auto* w = new QWidget();
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    const QList<CoppiaSostituzione>& coppie = m_modello.coppie();
    for (int i = 0; i < m_modello.totalSubs(); ++i) {
        QString testo;
        QString stile;
        // Tested before the current index, so a finished pair stays green even if the index still
        // points at it.
        if (i < coppie.size()) {
            testo = QStringLiteral("IN %1  OUT %2").arg(coppie[i].magliaIn).arg(coppie[i].magliaOut);
            stile = QStringLiteral("background: #2E7D32; color: white;");
        } else if (i == m_modello.currentIndex()) {
            testo = QStringLiteral("Sost. %1").arg(i + 1);
            stile = QStringLiteral("background: #FFF176; color: black; font-weight: bold;");
        } else {
            testo = QStringLiteral("Sost. %1").arg(i + 1);
            stile = QStringLiteral("background: #EEEEEE; color: #9E9E9E;");
        }
        auto* l = new QLabel(testo, w);
        l->setObjectName(QStringLiteral("slot%1").arg(i + 1));
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(stile + QStringLiteral(" border-radius: 4px; padding: %1px; font-size: %2px;")
                                     .arg(m_compatto ? 2 : 5)
                                     .arg(m_compatto ? 11 : 14));
        h->addWidget(l, 1);
    }
    return w;
}

// Builds one player as a button with two labels laid over it. The object name joins the column and
// the shirt number, for example "panchina7" or "campo7", so the same number stays distinct between
// the columns.
QWidget* SostituzioneDialog::riga(const CandidatoSostituzione& c, bool selezionato, bool panchina)
{
    const InputSostituzione& in = m_modello.input();
    auto* b = new QPushButton();
    b->setObjectName(QStringLiteral("%1%2").arg(panchina ? QStringLiteral("panchina") : QStringLiteral("campo")).arg(c.maglia));
    b->setAccessibleName(QStringLiteral("%1 %2").arg(c.maglia).arg(c.nome));
    // A blocked player stays in the list, greyed out, but cannot be tapped.
    b->setEnabled(!c.bloccato);
    b->setCheckable(false);
    b->setMinimumHeight(m_compatto ? 26 : 36);
    // Blocked is tested first, so it wins over the selection's green background.
    const QString fondo = c.bloccato ? QStringLiteral("#EEEEEE") : selezionato ? QStringLiteral("#C8E6C9")
                                                                                : QStringLiteral("white");
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid #E0E0E0; border-radius: 4px; "
                                    "text-align: left; }")
                         .arg(fondo));
    auto* h = new QHBoxLayout(b);
    h->setContentsMargins(6, 0, 6, 0);
    h->setSpacing(6);
    const QString colore = c.bloccato ? QStringLiteral("#9E9E9E") : QStringLiteral("#212121");
    const int px = m_compatto ? 11 : 14;
    auto* radio = new QLabel(selezionato ? QStringLiteral("\u25C9") : QStringLiteral("\u25CB"), b);
    radio->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; background: transparent; border: none;")
                             .arg(selezionato ? QStringLiteral("#2E7D32") : colore)
                             .arg(px + 4));
    h->addWidget(radio);
    // The label renders rich text, so names and other outside texts are escaped; a "<" or "&" in a
    // name would otherwise be read as markup.
    QString testo = QStringLiteral("<b>%1</b> %2").arg(c.maglia).arg(c.nome.toHtmlEscaped());
    // The birth year and category tags need both age rules and a known year; without either, the
    // row shows just the number and name with any captain or injury mark.
    if (!in.regoleAtleti.isEmpty() && c.annoNascita) {
        testo += QStringLiteral(" (%1)").arg(*c.annoNascita);
        const QString tag = _categoriaTagsAtleta(*c.annoNascita, in.regoleAtleti, in.dataGara);
        if (!tag.isEmpty())
            testo += QStringLiteral(" ") + tag.toHtmlEscaped();
    }
    if (c.capitano)
        testo += QStringLiteral(" (%1)").arg(in.letteraCapitano.toHtmlEscaped());
    if (c.infortunato)
        testo += QStringLiteral(" (inf.)");
    // The background marks the sex in mixed matches only, and any value other than "F" or "M"
    // leaves it transparent.
    QString sfondoSesso = QStringLiteral("transparent");
    if (in.isMisto && c.sesso == QLatin1String("F"))
        sfondoSesso = QStringLiteral("#F8BBD0");
    else if (in.isMisto && c.sesso == QLatin1String("M"))
        sfondoSesso = QStringLiteral("#BBDEFB");
    auto* etichetta = new QLabel(testo, b);
    etichetta->setTextFormat(Qt::RichText);
    etichetta->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; background: %3; border: none; "
                                            "border-radius: 3px; padding: 1px 4px;")
                                 .arg(colore)
                                 .arg(px)
                                 .arg(sfondoSesso));
    h->addWidget(etichetta);
    h->addStretch(1);
    // The labels cover much of the button, so they let mouse events through to it and a tap on the
    // name counts as a tap on the row.
    for (QLabel* l : {radio, etichetta})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Copied because the candidate belongs to a list local to `vistaCoppia`, which is gone by the
    // time of a click.
    const int maglia = c.maglia;
    connect(b, &QPushButton::clicked, this, [this, maglia, panchina] {
        if (panchina)
            tapPanchina(maglia);
        else
            tapCampo(maglia);
    });
    return b;
}

QWidget* SostituzioneDialog::colonna(const QString& titolo, const QList<CandidatoSostituzione>& righe, bool panchina)
{
    auto* w = new QWidget();
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(m_compatto ? 2 : 4);
    auto* barra = new QLabel(titolo, w);
    barra->setAlignment(Qt::AlignCenter);
    barra->setStyleSheet(QStringLiteral("background: #37474F; color: white; font-weight: bold; border-radius: 4px; "
                                        "padding: %1px; font-size: %2px;")
                             .arg(m_compatto ? 2 : 5)
                             .arg(m_compatto ? 12 : 15));
    v->addWidget(barra);
    // A dash stands in for the rows, so an empty column is visibly empty.
    if (righe.isEmpty()) {
        auto* vuoto = new QLabel(QStringLiteral("\u2014"), w);
        vuoto->setAlignment(Qt::AlignCenter);
        v->addWidget(vuoto);
    }
    // The bench supplies the player going in and the court the one going out. With nothing
    // selected the optional is empty and equals no shirt number, so no row is marked.
    const std::optional<int> scelto = panchina ? m_modello.selectedIn() : m_modello.selectedOut();
    for (const CandidatoSostituzione& c : righe)
        v->addWidget(riga(c, scelto == c.maglia, panchina));
    v->addStretch(1);
    return w;
}

// Second step: bench and court side by side, for the pair at the current index. It is redrawn
// after each tap.
QWidget* SostituzioneDialog::vistaCoppia()
{
    auto* w = new QWidget();
    auto* v = new QVBoxLayout(w);
    const int m = m_compatto ? 8 : 16;
    v->setContentsMargins(m, m_compatto ? 4 : 8, m, 0);
    v->setSpacing(m_compatto ? 6 : 10);
    v->addWidget(strisciaSlot());
    // Asked of the model on each rebuild, so the rows follow the selection and the pairs already
    // made.
    const CandidatiSostituzione c = m_modello._getAvailablePlayers();
    auto* colonne = new QHBoxLayout();
    colonne->setSpacing(m_compatto ? 6 : 12);
    colonne->addWidget(colonna(QStringLiteral("In panchina"), c.panchina, true), 1);
    colonne->addWidget(colonna(QStringLiteral("In campo"), c.campo, false), 1);
    v->addLayout(colonne);
    // The index starts at 0 and the label at 1, so the first pair reads "Conferma 1".
    QPushButton* conf = SetDialogs::bottone(QStringLiteral("Conferma %1").arg(m_modello.currentIndex() + 1), kVerde, w,
                                            m_compatto);
    // The button's state is fixed when the view is built, which is why a tap must lead to a
    // rebuild before the pair can be confirmed.
    conf->setEnabled(m_modello.puoConfermare());
    connect(conf, &QPushButton::clicked, this, &SostituzioneDialog::confermaCoppia);
    v->addWidget(conf);
    if (m_modello.eccezionale()) {
        QPushButton* r = SetDialogs::bottone(QStringLiteral("Rifiuta Sostituzione Eccezionale"), kRosso, w, m_compatto);
        connect(r, &QPushButton::clicked, this, [this] { fireAndForget(rifiuta()); });
        v->addWidget(r);
    }
    return w;
}

// Last step, also reached when no substitution could be put together.
QWidget* SostituzioneDialog::vistaConferma()
{
    auto* w = new QWidget();
    auto* v = new QVBoxLayout(w);
    const int m = m_compatto ? 8 : 16;
    v->setContentsMargins(m, m_compatto ? 4 : 8, m, 0);
    v->setSpacing(m_compatto ? 6 : 10);
    const QList<CoppiaSostituzione>& coppie = m_modello.coppie();
    // With no pairs there is nothing to confirm or refuse, so the view offers just a close without
    // a result, for an exceptional substitution too.
    if (coppie.isEmpty()) {
        auto* t = new QLabel(QStringLiteral("Nessuna sostituzione disponibile."), w);
        t->setAlignment(Qt::AlignCenter);
        v->addWidget(t);
        QPushButton* chiudi = contorno(QStringLiteral("Chiudi"), w, m_compatto);
        connect(chiudi, &QPushButton::clicked, this, [this] { chiudiCon(std::nullopt); });
        v->addWidget(chiudi);
        return w;
    }
    v->addWidget(strisciaSlot());
    // One pair has its own singular text; three pairs give "Conferma le 3 Sostituzioni".
    const QString testo = coppie.size() == 1 ? QStringLiteral("Conferma la Sostituzione")
                                             : QStringLiteral("Conferma le %1 Sostituzioni").arg(coppie.size());
    QPushButton* conf = SetDialogs::bottone(testo, kVerde, w, m_compatto);
    connect(conf, &QPushButton::clicked, this, &SostituzioneDialog::confermaTutte);
    v->addWidget(conf);
    if (m_modello.eccezionale()) {
        QPushButton* r = SetDialogs::bottone(QStringLiteral("Rifiuta Sostituzione Eccezionale"), kRosso, w, m_compatto);
        connect(r, &QPushButton::clicked, this, [this] { fireAndForget(rifiuta()); });
        v->addWidget(r);
    } else {
        QPushButton* a = contorno(QStringLiteral("Annulla"), w, m_compatto);
        connect(a, &QPushButton::clicked, this, [this] { chiudiCon(std::nullopt); });
        v->addWidget(a);
    }
    return w;
}

// Returns no value when there is no parent widget, when the dialog is cancelled or when it is
// destroyed early. Otherwise it returns the confirmed pairs or the refusal marker.
QCoro::Task<std::optional<QList<CoppiaSostituzione>>> showSostituzioneDialog(QWidget* contesto, InputSostituzione input)
{
    if (!contesto)
        co_return std::nullopt;
    // Shared with the handler, so the result survives the deletion of the dialog that produced it.
    auto esito = std::make_shared<std::optional<QList<CoppiaSostituzione>>>();
    QPointer<SostituzioneDialog> dialog = new SostituzioneDialog(contesto, std::move(input));
    // The result is copied out before the deletion is scheduled. With the dialog as the
    // connection's context, the handler cannot run once the dialog is gone.
    QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), [d = dialog.data(), esito] {
        *esito = d->risultato();
        d->deleteLater();
    });
    dialog->open();
    co_await SetDialogs::attendiChiusura(QPointer<QDialog>(dialog.data()));
    co_return *esito;
}
