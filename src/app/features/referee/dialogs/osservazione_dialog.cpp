/*
 * Shows the observations of a match and, unless read-only, a form to add, change or delete them.
 * Widgets and Form values are exchanged through form() and applicaForm(), while m_modifica decides
 * whether the form inserts or edits. Saving and deleting run as coroutines, one at a time through
 * inEsclusiva(); on success they reload the list and clear the form, except when the save ended
 * the match, which closes the dialog. The engine's changed signal refreshes m_state and the
 * offered actions. The show functions wait for the dialog to close and tell the caller whether the
 * match was ended.
 */
#include "features/referee/dialogs/osservazione_dialog.h"

#include "core/utils/clock.h"
#include "core/utils/fire_and_forget.h"
#include "features/auth/overlay_dialog.h"
#include "features/referee/dialogs/cartellini.h"
#include "providers/provider_scope.h"
#include "providers/referee_provider/referee_provider.h"
#include "widgets/dialog_header.h"
#include "widgets/riga_toccabile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

using namespace OsservazioneModel;

namespace
{

// These serve both as tab and as page indexes, because the tab bar passes its index straight to
// the stacked pages. Tabs and pages must therefore be added in the same order.
constexpr int kTabElenco = 0;
constexpr int kTabInserimento = 1;

QLabel* etichetta(const QString& testo, bool compatto, QWidget* parent)
{
    auto* l = new QLabel(testo, parent);
    QFont f = l->font();
    f.setBold(true);
    f.setPixelSize(compatto ? 12 : 14);
    l->setFont(f);
    return l;
}

// A confirmation whose "yes" button can be coloured: true for yes, false for no, none for a tap
// outside.
QCoro::Task<std::optional<bool>> chiedi(
    QPointer<QWidget> contesto, QString titolo, QString testo, QString no, QString si, QString coloreSi)
{
    if (!contesto)
        co_return std::nullopt;
    // The answer is shared with the button handlers, so it can still be read after the dialog has
    // closed and been destroyed. It stays empty unless one of the two buttons is clicked.
    auto risposta = std::make_shared<std::optional<bool>>();
    QPointer<OverlayDialog> d
        = OverlayDialog::confirm(contesto, titolo, testo, no, si, [risposta] { *risposta = true; });
    // Buttons are recognised by their text, so `no` and `si` must differ. Both callers go on only
    // when the answer is true, so "no" and a tap outside cancel alike.
    for (QPushButton* b : d->panel()->findChildren<QPushButton*>()) {
        if (b->text() == no)
            QObject::connect(b, &QPushButton::clicked, d.data(), [risposta] { *risposta = false; });
        if (b->text() == si && !coloreSi.isEmpty())
            b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                            "border-radius: 4px; padding: 6px 14px; font-weight: bold; }")
                                 .arg(coloreSi));
    }
    co_await SetDialogs::attendiChiusura(QPointer<QDialog>(d.data()));
    co_return *risposta;
}

} // namespace

OsservazioneDialog::OsservazioneDialog(QWidget* contesto, ProviderScope& scope, Gara gara, bool goldenSet,
    RefereeState state, std::optional<QString> preselectedSquadraAB, bool readOnly)
    : SetDialogFrame(contesto, false)
    , m_scope(scope)
    , m_gara(std::move(gara))
    , m_goldenSet(goldenSet)
    , m_state(std::move(state))
    , m_readOnly(readOnly)
{
    // Read once: fonts and margins keep this choice for the life of the dialog, whereas isNarrow()
    // is asked again at each resize.
    m_compatto = isCompact();
    const bool c = m_compatto;
    setObjectName(QStringLiteral("osservazioneDialog"));
    setAccessibleName(QStringLiteral("Osservazioni"));

    DialogHeaderOptions o;
    o.title = QStringLiteral("Osservazioni");
    o.compact = c;
    o.icon = IconeDialoghi::nota();
    o.onClose = [this] { reject(); };
    m_header = draggableHeader(new DialogHeader(o, panel()));
    panelLayout()->addWidget(m_header);

    m_tabBar = new QTabBar(panel());
    m_tabBar->setObjectName(QStringLiteral("tabOsservazioni"));
    m_tabBar->setExpanding(true);
    QFont ft = m_tabBar->font();
    ft.setBold(true);
    ft.setPixelSize(c ? 11 : 13);
    m_tabBar->setFont(ft);
    m_tabBar->addTab(QStringLiteral("ELENCO OSSERVAZIONI"));
    m_pagine = new QStackedWidget(panel());

    // The list.
    auto* area = new QScrollArea();
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    m_elencoContenuto = new QWidget(area);
    m_elencoContenuto->setObjectName(QStringLiteral("elencoOsservazioni"));
    m_elencoContenuto->setStyleSheet(QStringLiteral("QWidget#elencoOsservazioni { background: white; }"));
    m_elenco = new QVBoxLayout(m_elencoContenuto);
    m_elenco->setContentsMargins(c ? 8 : 16, c ? 4 : 8, c ? 8 : 16, c ? 4 : 8);
    m_elenco->setSpacing(0);
    area->setWidget(m_elencoContenuto);
    m_pagine->addWidget(area);

    // In read-only mode the form widgets are not created, which is why form(), applicaForm() and
    // the other form helpers test a widget pointer before doing anything.
    if (!m_readOnly) {
        m_tabBar->addTab(QStringLiteral("INSERIMENTO OSSERVAZIONE"));
        m_pagine->addWidget(costruisciTabInserimento());
    }
    auto* schede = new QVBoxLayout();
    schede->setContentsMargins(c ? 6 : 12, 0, c ? 6 : 12, 0);
    schede->setSpacing(0);
    schede->addWidget(m_tabBar);
    schede->addWidget(m_pagine, 1);
    panelLayout()->addLayout(schede, 1);
    connect(m_tabBar, &QTabBar::currentChanged, m_pagine, &QStackedWidget::setCurrentIndex);

    // Opening: the tabs, the preselected team, the defaults, the observations, the results.
    if (!m_readOnly) {
        Form f = formVuoto(m_state, m_scope.clock().now().time());
        // Only "A" or "B" replaces the team of the blank form; another text is ignored.
        if (preselectedSquadraAB
            && (*preselectedSquadraAB == QLatin1String("A") || *preselectedSquadraAB == QLatin1String("B")))
            f.squadraAB = *preselectedSquadraAB;
        applicaForm(f);
        m_tabBar->setCurrentIndex(kTabInserimento);
        m_pagine->setCurrentIndex(kTabInserimento);
    }
    // The header, tabs and pages must exist by now: this call rebuilds the rows and measures the
    // panel. The results come next because the action labels are made from them, and the load
    // rebuilds the action boxes itself.
    caricaOsservazioni();
    caricaRisultati();
    aggiornaModo();
    dimensiona();
    // The match moves on behind the dialog (a set end confirmed while it is open): the actions it
    // offers are read again from the engine whenever the engine publishes.
    RefereeNotifier* motore = &m_scope.get<RefereeNotifier>();
    // What has been typed is left alone, but a ticked action survives only if the new state still
    // offers it. Having `this` as context ends the connection with the dialog.
    connect(motore, &RefereeNotifier::changed, this, [this, motore] {
        m_state = motore->state();
        ricostruisciAzioni();
    });
}

// Builds the form inside a scroll area and returns it together with its button bar. The signals
// are connected at the end, so filling the combo boxes on the way triggers none of the handlers.
QWidget* OsservazioneDialog::costruisciTabInserimento()
{
    const bool c = m_compatto;
    auto* area = new QScrollArea();
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* pagina = new QWidget(area);
    m_paginaInserimento = pagina;
    if (c) {
        QFont fp = pagina->font();
        fp.setPixelSize(12);
        pagina->setFont(fp);
    }
    pagina->setObjectName(QStringLiteral("paginaInserimento"));
    pagina->setStyleSheet(QStringLiteral("QWidget#paginaInserimento { background: white; }"));
    auto* v = new QVBoxLayout(pagina);
    const int m = c ? 8 : 16;
    v->setContentsMargins(m, c ? 6 : 12, m, c ? 4 : 8);
    v->setSpacing(c ? 6 : 10);

    // The team.
    auto* rigaSquadra = new QHBoxLayout();
    auto* lSquadra = etichetta(QStringLiteral("Squadra"), c, pagina);
    m_squadra = new QComboBox(pagina);
    m_squadra->setObjectName(QStringLiteral("squadraOsservazione"));
    const QString casa = casaAB(m_gara);
    const QString altra = altraLettera(casa);
    // The item data carries the team letter and the empty one stands for no team, which form()
    // turns into a missing value. The home team is listed before the other, whichever letter it
    // has.
    m_squadra->addItem(QStringLiteral("(nessuna squadra)"), QString());
    m_squadra->addItem(casa + QStringLiteral(" - ") + nomeSquadra(casa, m_gara), casa);
    m_squadra->addItem(altra + QStringLiteral(" - ") + nomeSquadra(altra, m_gara), altra);
    lSquadra->setBuddy(m_squadra);
    rigaSquadra->addWidget(lSquadra);
    rigaSquadra->addWidget(m_squadra, 1);
    v->addLayout(rigaSquadra);

    // Time and set.
    m_boxOra = new QFrame(pagina);
    m_boxOra->setObjectName(QStringLiteral("boxOra"));
    m_boxOra->setStyleSheet(
        QStringLiteral("QFrame#boxOra { border: 1px solid #E0E0E0; border-radius: 6px; }"));
    auto* hOra = new QHBoxLayout(m_boxOra);
    hOra->setContentsMargins(6, 4, 6, 4);
    m_oraAttiva = new QCheckBox(QStringLiteral("ORA"), m_boxOra);
    m_ora = new QLineEdit(m_boxOra);
    m_ora->setObjectName(QStringLiteral("oraOsservazione"));
    m_ora->setPlaceholderText(QStringLiteral("HH:MM"));
    m_ora->setMaxLength(5);
    m_ora->setAccessibleName(QStringLiteral("Ora"));
    // The pattern limits the characters, not the shape: "12:30", "12:" and "::" all pass, so the
    // text read from this field is not yet known to be a time.
    m_ora->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9:]{0,5}")), m_ora));
    hOra->addWidget(m_oraAttiva);
    hOra->addWidget(m_ora, 1);

    m_boxSet = new QFrame(pagina);
    m_boxSet->setObjectName(QStringLiteral("boxSet"));
    m_boxSet->setStyleSheet(
        QStringLiteral("QFrame#boxSet { border: 1px solid #E0E0E0; border-radius: 6px; }"));
    auto* hSet = new QHBoxLayout(m_boxSet);
    hSet->setContentsMargins(6, 4, 6, 4);
    m_setAttivo = new QCheckBox(QStringLiteral("SET"), m_boxSet);
    m_numeroSet = new QComboBox(m_boxSet);
    m_numeroSet->setObjectName(QStringLiteral("numeroSetOsservazione"));
    m_numeroSet->setAccessibleName(QStringLiteral("Numero del set"));
    for (int n : numeriSet(m_state))
        m_numeroSet->addItem(QString::number(n), n);
    // A combo box selects its first item as soon as it is added. Clearing the choice lets the SET
    // handler see, from index -1, that no set has been picked yet.
    m_numeroSet->setCurrentIndex(-1);
    auto punti = [](const QString& suggerimento, const QString& nome, QWidget* parent) {
        auto* e = new QLineEdit(parent);
        e->setPlaceholderText(suggerimento);
        e->setAccessibleName(nome);
        e->setMaxLength(2);
        // Gives 0 to 99 and also accepts an empty field, so the points may be left out while
        // typing.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), e));
        e->setAlignment(Qt::AlignCenter);
        e->setMaximumWidth(56);
        return e;
    };
    m_puntiCasa = punti(QStringLiteral("C"), QStringLiteral("Punti casa"), m_boxSet);
    m_puntiOspite = punti(QStringLiteral("O"), QStringLiteral("Punti ospite"), m_boxSet);
    hSet->addWidget(m_setAttivo);
    hSet->addWidget(m_numeroSet);
    hSet->addWidget(m_puntiCasa);
    hSet->addWidget(new QLabel(QStringLiteral("-"), m_boxSet));
    hSet->addWidget(m_puntiOspite);
    hSet->addStretch(1);

    m_oraSetContenitore = new QWidget(pagina);
    v->addWidget(m_oraSetContenitore);
    // Needs both boxes and the container to exist, since it places the boxes in the container's
    // layout.
    disponiOraSet();

    // The text.
    auto* lTesto = etichetta(QStringLiteral("Testo osservazione"), c, pagina);
    m_testo = new QPlainTextEdit(pagina);
    m_testo->setObjectName(QStringLiteral("testoOsservazione"));
    m_testo->setTabChangesFocus(true);
    const int righe = c ? 6 : 8;
    // The height is counted in text lines plus 12 pixels for the surround: with 6 lines of 17
    // pixels it is 6 * 17 + 12 = 114.
    m_testo->setFixedHeight(m_testo->fontMetrics().lineSpacing() * righe + 12);
    lTesto->setBuddy(m_testo);
    v->addWidget(lTesto);
    v->addWidget(m_testo);

    // The actions.
    m_boxAzioni = new QFrame(pagina);
    m_boxAzioni->setObjectName(QStringLiteral("boxAzioni"));
    m_boxAzioni->setStyleSheet(
        QStringLiteral("QFrame#boxAzioni { border: 1px solid #90A4AE; border-radius: 6px; }"));
    m_azioniLayout = new QVBoxLayout(m_boxAzioni);
    m_azioniLayout->setContentsMargins(8, 6, 8, 6);
    m_azioniLayout->setSpacing(c ? 2 : 6);
    auto* titoloAzioni
        = new QLabel(QStringLiteral("Azione da eseguire al salvataggio di questa Osservazione"), m_boxAzioni);
    QFont fa = titoloAzioni->font();
    fa.setBold(true);
    titoloAzioni->setFont(fa);
    titoloAzioni->setWordWrap(true);
    titoloAzioni->setStyleSheet(QStringLiteral("border: none;"));
    m_azioniLayout->addWidget(titoloAzioni);
    v->addWidget(m_boxAzioni);

    v->addStretch(1);
    area->setWidget(pagina);

    // The buttons, under the scrolling form and never scrolled away: on a low window the form
    // scrolls, while "SALVA OSSERVAZIONE" and "Chiudi" stay in view.
    auto* inserimento = new QWidget();
    auto* vi = new QVBoxLayout(inserimento);
    vi->setContentsMargins(0, 0, 0, 0);
    vi->setSpacing(0);
    vi->addWidget(area, 1);
    auto* barra = new QWidget(inserimento);
    barra->setObjectName(QStringLiteral("barraInserimento"));
    // The bar sits beside the scroll area, not inside the form page, so it would not inherit the
    // smaller compact font by itself.
    barra->setFont(pagina->font());
    barra->setStyleSheet(QStringLiteral("QWidget#barraInserimento { background: white; }"));
    barra->setAttribute(Qt::WA_StyledBackground);
    vi->addWidget(barra);
    auto* bottoni = new QHBoxLayout(barra);
    bottoni->setContentsMargins(m, c ? 4 : 8, m, c ? 4 : 8);
    bottoni->setSpacing(8);
    m_elimina = SetDialogs::bottone(QStringLiteral("ELIMINA"), QStringLiteral("#D32F2F"), barra, c);
    m_elimina->setIcon(IconeDialoghi::cestino(Qt::white));
    m_annullaModifica
        = SetDialogs::bottone(QStringLiteral("Annulla modifica"), QStringLiteral("#757575"), barra, c);
    m_chiudi = SetDialogs::bottone(QStringLiteral("Chiudi"), QStringLiteral("#757575"), barra, c);
    m_salva = SetDialogs::bottone(QStringLiteral("SALVA OSSERVAZIONE"), QStringLiteral("#2E7D32"), barra, c);
    bottoni->addWidget(m_elimina);
    bottoni->addStretch(1);
    bottoni->addWidget(m_annullaModifica);
    bottoni->addWidget(m_chiudi);
    bottoni->addWidget(m_salva);

    // The actions offered and their labels depend on the team, so a tick made for the previous
    // team is dropped before the boxes are rebuilt.
    connect(m_squadra, &QComboBox::currentIndexChanged, this, [this] {
        m_azione = 0;
        ricostruisciAzioni();
    });
    // Ticking the box fills in the present time only when the field is empty; a time typed earlier
    // survives unticking and ticking again.
    connect(m_oraAttiva, &QCheckBox::toggled, this, [this](bool on) {
        if (on && m_ora->text().isEmpty())
            m_ora->setText(testoOra(m_scope.clock().now().time()));
        aggiornaAbilitazioni();
    });
    // Only a tick with no set chosen picks the current set and its score. If a set is already
    // there, its number and points are kept.
    connect(m_setAttivo, &QCheckBox::toggled, this, [this](bool on) {
        if (on && m_numeroSet->currentIndex() < 0) {
            const int i = m_numeroSet->findData(m_state.currentSetNumber);
            QSignalBlocker b(m_numeroSet);
            m_numeroSet->setCurrentIndex(i);
            precompila(m_state.currentSetNumber);
        }
        aggiornaAbilitazioni();
    });
    // The activated signal comes from a choice by the user and not from setCurrentIndex(), so
    // loading a stored observation does not replace its points with the ones known for that set.
    connect(m_numeroSet, &QComboBox::activated, this,
        [this](int i) { precompila(m_numeroSet->itemData(i).toInt()); });
    connect(m_annullaModifica, &QPushButton::clicked, this, [this] { resetForm(); });
    connect(m_chiudi, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_salva, &QPushButton::clicked, this, [this] { fireAndForget(salva()); });
    connect(m_elimina, &QPushButton::clicked, this, [this] { fireAndForget(elimina()); });
    return inserimento;
}

bool OsservazioneDialog::isNarrow() const
{
    // Measures the window that hosts the dialog, not the panel; without a host the layout is the
    // wide one.
    return host() && host()->width() < 500;
}

void OsservazioneDialog::disponiOraSet()
{
    if (!m_oraSetContenitore)
        return;
    const bool stretto = isNarrow();
    // Resizing calls this repeatedly, so the layout is rebuilt only on the first call or when the
    // width crosses the limit of isNarrow().
    if (m_oraSetContenitore->layout() && stretto == m_stretto)
        return;
    m_stretto = stretto;
    // A widget holds one layout at a time, so the old one must go before the new one is created.
    // Deleting a layout leaves its widgets alive, and both boxes are then added to the new layout.
    delete m_oraSetContenitore->layout();
    QBoxLayout* l = stretto ? static_cast<QBoxLayout*>(new QVBoxLayout(m_oraSetContenitore))
                            : static_cast<QBoxLayout*>(new QHBoxLayout(m_oraSetContenitore));
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(m_compatto ? 6 : 10);
    // The time takes one third of the width.
    l->addWidget(m_boxOra, stretto ? 0 : 1);
    l->addWidget(m_boxSet, stretto ? 0 : 2);
}

void OsservazioneDialog::precompila(int numeroSet)
{
    // When the state has no score to offer for this set, the two fields keep what they hold.
    if (const auto p = punteggioPrecompilato(m_state, numeroSet)) {
        m_puntiCasa->setText(p->first);
        m_puntiOspite->setText(p->second);
    }
}

// Takes a snapshot of the widgets. Fields of an unticked box are copied as well, and oraAttiva and
// setAttivo travel with them to tell whether the box was ticked. Without a form the result is a
// default Form.
Form OsservazioneDialog::form() const
{
    Form f;
    if (!m_squadra)
        return f;
    const QString ab = m_squadra->currentData().toString();
    if (!ab.isEmpty())
        f.squadraAB = ab;
    f.oraAttiva = m_oraAttiva->isChecked();
    f.ora = m_ora->text();
    f.setAttivo = m_setAttivo->isChecked();
    if (m_numeroSet->currentIndex() >= 0)
        f.numeroSet = m_numeroSet->currentData().toInt();
    f.puntiCasa = m_puntiCasa->text();
    f.puntiOspite = m_puntiOspite->text();
    f.testo = m_testo->toPlainText();
    f.azione = m_azione;
    return f;
}

void OsservazioneDialog::applicaForm(const Form& f)
{
    if (!m_squadra)
        return;
    {
        // Unblocked, the team handler would reset the action, and the two check boxes could fill
        // in the present time or the score of the current set before the values of `f` are
        // written.
        const QSignalBlocker b1(m_squadra);
        const QSignalBlocker b2(m_oraAttiva);
        const QSignalBlocker b3(m_setAttivo);
        const QSignalBlocker b4(m_numeroSet);
        // A letter that is not in the list gives -1, which is raised to 0, the entry for no team.
        m_squadra->setCurrentIndex(std::max(0, m_squadra->findData(f.squadraAB.value_or(QString()))));
        m_oraAttiva->setChecked(f.oraAttiva);
        m_ora->setText(f.ora);
        m_setAttivo->setChecked(f.setAttivo);
        int i = f.numeroSet ? m_numeroSet->findData(*f.numeroSet) : -1;
        if (f.numeroSet && i < 0) {
            // A stored observation of a set the list does not hold keeps its number.
            m_numeroSet->addItem(QString::number(*f.numeroSet), *f.numeroSet);
            // With entries 1, 2 and 3, a stored 5 is appended and selected at index 3. The entry
            // then stays in the list until the dialog is destroyed.
            i = m_numeroSet->count() - 1;
        }
        m_numeroSet->setCurrentIndex(i);
        m_puntiCasa->setText(f.puntiCasa);
        m_puntiOspite->setText(f.puntiOspite);
        m_testo->setPlainText(f.testo);
    }
    // The action must be set after the team and before the rebuild, which reads the team from the
    // widgets, ticks the box matching m_azione and clears m_azione if that action is not offered.
    // The enabled states are refreshed by hand because the signals were blocked.
    m_azione = f.azione;
    ricostruisciAzioni();
    aggiornaAbilitazioni();
}

void OsservazioneDialog::resetForm()
{
    // Editing is left before the blank form is applied, because the actions are hidden for as long
    // as m_modifica holds a value.
    m_modifica.reset();
    m_vecchia.reset();
    applicaForm(formVuoto(m_state, m_scope.clock().now().time()));
    aggiornaModo();
}

void OsservazioneDialog::aggiornaModo()
{
    if (m_readOnly || !m_salva)
        return;
    // While editing, "ELIMINA" and "Annulla modifica" take the place of "Chiudi", so the way out
    // of an edit is back to a blank form and not out of the dialog through that button.
    const bool modifica = m_modifica.has_value();
    m_tabBar->setTabText(kTabInserimento,
        modifica ? QStringLiteral("MODIFICA OSSERVAZIONE") : QStringLiteral("INSERIMENTO OSSERVAZIONE"));
    m_elimina->setVisible(modifica);
    m_annullaModifica->setVisible(modifica);
    m_chiudi->setVisible(!modifica);
    ricostruisciAzioni();
    aggiornaAbilitazioni();
}

void OsservazioneDialog::aggiornaAbilitazioni()
{
    if (!m_salva)
        return;
    m_ora->setEnabled(m_oraAttiva->isChecked());
    const bool set = m_setAttivo->isChecked();
    m_numeroSet->setEnabled(set);
    m_puntiCasa->setEnabled(set);
    m_puntiOspite->setEnabled(set);
    // Both buttons are off while a save or delete is running, including the time its question or
    // message stays open.
    m_salva->setEnabled(!m_occupato);
    m_elimina->setEnabled(!m_occupato);
}

void OsservazioneDialog::ricostruisciAzioni()
{
    if (!m_boxAzioni)
        return;
    // The boxes are deleted at once, not later, so this must not be reached from a box's own
    // clicked handler. That is why sceltaAzione() adjusts the ticks and does not rebuild.
    for (const auto& [numero, box] : m_azioni)
        delete box;
    m_azioni.clear();
    const std::optional<QString> squadra = form().squadraAB;
    const AzioniOfferte offerte = azioniOfferte(m_state, squadra);
    // Actions belong to a new observation only. While editing, or when nothing is offered, the
    // whole box is hidden and the choice cleared, so no unseen action is left selected.
    const bool visibile = !m_modifica && !offerte.nessuna();
    m_boxAzioni->setVisible(visibile);
    if (!visibile) {
        m_azione = 0;
        return;
    }
    // These numbers are the values that m_azione holds and that are handed to salvaOsservazione();
    // 0 means no action.
    const QList<QPair<int, bool>> righe { { 1, offerte.setPerso }, { 2, offerte.garaPersa },
        { 3, offerte.terminaGara } };
    for (const auto& [numero, offerta] : righe) {
        if (!offerta)
            continue;
        auto* box = new QCheckBox(labelAzione(numero, m_gara, m_state, squadra, m_risultati), m_boxAzioni);
        box->setObjectName(QStringLiteral("azione%1").arg(numero));
        box->setStyleSheet(QStringLiteral("border: none;"));
        box->setChecked(m_azione == numero);
        // A plain copy, because a lambda cannot capture a structured binding before C++20.
        const int n = numero;
        // The clicked signal is not emitted by setChecked(), so ticks set in code do not come back
        // as choices.
        connect(box, &QCheckBox::clicked, this, [this, n](bool spuntata) { sceltaAzione(n, spuntata); });
        m_azioniLayout->addWidget(box);
        m_azioni.append({ numero, box });
    }
    // If action 1 was chosen and the rebuild offers only 2 and 3, the choice falls back to 0.
    if (std::none_of(m_azioni.begin(), m_azioni.end(), [this](const auto& a) { return a.first == m_azione; }))
        m_azione = 0;
}

void OsservazioneDialog::sceltaAzione(int numero, bool spuntata)
{
    if (numero == 3 && spuntata && form().squadraAB) {
        // Ending the match as it stands belongs to no team.
        if (QCheckBox* b = azione(3)) {
            // The refused tick is undone and m_azione is left as it was: with action 1 ticked,
            // clicking 3 shows the message and 1 stays chosen.
            const QSignalBlocker blocco(b);
            b->setChecked(false);
        }
        fireAndForget(SetDialogs::avviso(
            QPointer<QWidget>(this), QStringLiteral("Attenzione"), testoTerminaConSquadra()));
        return;
    }
    // The boxes behave like a radio group that may also be empty. With 1 ticked, clicking 2
    // unticks 1 and sets m_azione to 2; clicking 2 again brings it back to 0.
    m_azione = spuntata ? numero : 0;
    for (const auto& [n, box] : m_azioni) {
        const QSignalBlocker blocco(box);
        box->setChecked(n == m_azione);
    }
}

QCheckBox* OsservazioneDialog::azione(int numero) const
{
    for (const auto& [n, box] : m_azioni) {
        if (n == numero)
            return box;
    }
    // Null means that the action is not offered at present.
    return nullptr;
}

int OsservazioneDialog::tab() const
{
    return m_tabBar->currentIndex();
}

QWidget* OsservazioneDialog::riga(int indice) const
{
    return indice >= 0 && indice < m_righe.size() ? m_righe.at(indice) : nullptr;
}

void OsservazioneDialog::caricaOsservazioni()
{
    // On failure the previous observations stay in place and a message is shown only if the engine
    // gave one; the rows are rebuilt in both cases.
    const EsitoDi<QList<Osservazione>> esito = m_scope.get<RefereeNotifier>().loadOsservazioni(m_gara.id);
    if (esito.isFatto())
        m_osservazioni = filtra(esito.valore(), m_goldenSet);
    else if (esito.esito().haMessaggio())
        fireAndForget(mostraErrore(esito.testo()));
    ricostruisciElenco();
}

void OsservazioneDialog::caricaRisultati()
{
    const EsitoDi<QList<TipoRisultato>> esito = m_scope.get<RefereeNotifier>().loadTipiRisultato(m_gara.id);
    // A failure is passed over without a message and the labels go on using the results held so
    // far.
    if (esito.isFatto())
        m_risultati = esito.valore();
    ricostruisciAzioni();
}

void OsservazioneDialog::ricostruisciElenco()
{
    // Deleting a row also takes it out of the layout, so the loop below meets only the dividers,
    // the empty-list label and the stretch, whose widget is null. Rows go at once, so this must
    // not run from a row's own tap.
    for (QWidget* w : m_righe)
        delete w;
    m_righe.clear();
    while (QLayoutItem* item = m_elenco->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const bool c = m_compatto;
    if (m_osservazioni.isEmpty()) {
        auto* vuoto = new QLabel(QStringLiteral("Nessuna osservazione"), m_elencoContenuto);
        vuoto->setObjectName(QStringLiteral("nessunaOsservazione"));
        vuoto->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
        vuoto->setAlignment(Qt::AlignCenter);
        m_elenco->addWidget(vuoto);
        m_elenco->addStretch(1);
        if (m_header)
            dimensiona();
        return;
    }
    for (int i = 0; i < m_osservazioni.size(); ++i) {
        std::function<void()> tocco;
        // The row keeps an index, not a copy. It stays right because the rows are rebuilt each
        // time m_osservazioni is loaded; changing the list without a rebuild would open the wrong
        // observation.
        if (!m_readOnly)
            tocco = [this, i] { modifica(i); };
        auto* riga = new RigaToccabile(tocco, m_elencoContenuto);
        riga->setObjectName(QStringLiteral("rigaOsservazione"));
        auto* h = new QHBoxLayout(riga);
        h->setContentsMargins(4, c ? 4 : 8, 4, c ? 4 : 8);
        auto* testo = new QLabel(formatta(m_osservazioni.at(i)), riga);
        testo->setWordWrap(true);
        testo->setStyleSheet(QStringLiteral("border: none;"));
        QFont f = testo->font();
        f.setPixelSize(c ? 12 : 14);
        testo->setFont(f);
        h->addWidget(testo, 1);
        if (!m_readOnly) {
            auto* icona = new QLabel(riga);
            icona->setPixmap(
                IconeDialoghi::matita(QColor(0x15, 0x65, 0xC0)).pixmap(c ? 16 : 20, c ? 16 : 20));
            icona->setStyleSheet(QStringLiteral("border: none;"));
            icona->setAccessibleName(QStringLiteral("Modifica"));
            h->addWidget(icona);
        }
        riga->setAccessibleName(testo->text());
        if (i > 0) {
            auto* divisore = new QFrame(m_elencoContenuto);
            divisore->setFrameShape(QFrame::HLine);
            divisore->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
            m_elenco->addWidget(divisore);
        }
        m_elenco->addWidget(riga);
        m_righe.append(riga);
    }
    m_elenco->addStretch(1);
    if (m_header)
        dimensiona();
}

void OsservazioneDialog::modifica(int indice)
{
    if (m_readOnly || indice < 0 || indice >= m_osservazioni.size())
        return;
    const Osservazione o = m_osservazioni.at(indice);
    // Set before applicaForm(), so that the actions are already hidden when the form is filled.
    // m_vecchia keeps the observation as it was opened, for the comparison side of the save.
    m_modifica = o;
    m_vecchia = o;
    applicaForm(daOsservazione(o));
    aggiornaModo();
    m_tabBar->setCurrentIndex(kTabInserimento);
}

// Runs one operation at a time. A second request while the first is still running, even if it is
// just waiting for an answer, returns at once and does nothing.
QCoro::Task<void> OsservazioneDialog::inEsclusiva(QCoro::Task<void> (OsservazioneDialog::*operazione)())
{
    if (m_occupato)
        co_return;
    m_occupato = true;
    aggiornaAbilitazioni();
    QPointer<OsservazioneDialog> self(this);
    // The flag is cleared however the operation ends.
    struct Libera {
        // The operation may wait on a question during which the dialog is destroyed, so the
        // destructor checks the pointer before it touches the dialog.
        QPointer<OsservazioneDialog> d;
        ~Libera()
        {
            if (d) {
                d->m_occupato = false;
                d->aggiornaAbilitazioni();
            }
        }
    } libera { self };
    co_await (this->*operazione)();
}

QCoro::Task<void> OsservazioneDialog::salva()
{
    co_await inEsclusiva(&OsservazioneDialog::salvaImpl);
}

QCoro::Task<void> OsservazioneDialog::elimina()
{
    if (!m_modifica)
        co_return;
    co_await inEsclusiva(&OsservazioneDialog::eliminaImpl);
}

// The text is taken by value so that the coroutine keeps its own copy while the message is open
// and the caller has moved on.
QCoro::Task<void> OsservazioneDialog::mostraErrore(QString testo)
{
    co_await SetDialogs::avviso(QPointer<QWidget>(this), QStringLiteral("Osservazioni"), testo);
}

QCoro::Task<void> OsservazioneDialog::salvaImpl()
{
    QPointer<OsservazioneDialog> self(this);
    // The values are read once, before the question is asked, so what is validated and confirmed
    // is also what is saved. `self` tells after each wait whether the dialog still exists.
    const Form f = form();
    if (const std::optional<QString> errore = valida(f)) {
        co_await SetDialogs::avviso(QPointer<QWidget>(this), QStringLiteral("Dati mancanti"), *errore);
        co_return;
    }
    const bool inserimento = !m_modifica;
    // Changing a stored observation passes 0, so editing never carries out an action.
    const int azione = inserimento ? f.azione : 0;
    if (azione != 0) {
        const QString label = labelAzione(azione, m_gara, m_state, f.squadraAB, m_risultati);
        const std::optional<bool> si
            = co_await chiedi(QPointer<QWidget>(this), QStringLiteral("Conferma azione"),
                QStringLiteral("Salvando questa osservazione verrà eseguita l'azione:\n\n%1\n\nContinuare?")
                    .arg(label),
                QStringLiteral("No"), QStringLiteral("Sì"), QString());
        // An empty answer also differs from true, so "No", a tap outside and a destroyed dialog
        // all stop here, before anything is written.
        if (!self || si != true)
            co_return;
    }
    const Osservazione o = costruisci(f, m_gara, m_vecchia, m_goldenSet);
    RefereeNotifier& motore = m_scope.get<RefereeNotifier>();
    const EsitoDi<bool> esito = motore.salvaOsservazione(o, m_vecchia, azione);
    // Handlers that run during the engine call could have destroyed the dialog, so no member is
    // used until this check has passed.
    if (!self)
        co_return;
    if (!esito.isFatto()) {
        // Nothing was written: the form keeps what the scorer typed.
        if (esito.esito().haMessaggio())
            co_await mostraErrore(esito.testo());
        co_return;
    }
    // True means that the save ended the match. The flag is set before closing because
    // showOsservazioneDialog() reads it afterwards, and the list is not reloaded since the dialog
    // goes away.
    if (esito.valore()) {
        m_garaTerminata = true;
        accept();
        co_return;
    }
    caricaOsservazioni();
    resetForm();
    m_tabBar->setCurrentIndex(kTabElenco);
}

QCoro::Task<void> OsservazioneDialog::eliminaImpl()
{
    QPointer<OsservazioneDialog> self(this);
    const std::optional<bool> si = co_await chiedi(QPointer<QWidget>(this),
        QStringLiteral("Conferma eliminazione"), QStringLiteral("Eliminare questa osservazione?"),
        QStringLiteral("Annulla"), QStringLiteral("Elimina"), QStringLiteral("#D32F2F"));
    // m_modifica is tested again because the busy flag does not disable "Annulla modifica", and
    // the edit may have ended while the question was open; dereferencing an empty optional would
    // be undefined.
    if (!self || si != true || !m_modifica)
        co_return;
    const Esito esito = m_scope.get<RefereeNotifier>().eliminaOsservazione(*m_modifica);
    if (!self)
        co_return;
    if (!esito.isFatto()) {
        if (esito.haMessaggio())
            co_await mostraErrore(esito.testo());
        co_return;
    }
    caricaOsservazioni();
    // Unlike a save, a deletion stays on the form tab, which returns to inserting.
    resetForm();
}

void OsservazioneDialog::dimensiona()
{
    if (!host())
        return;
    const QSize finestra = host()->size();
    // A window 500 wide gives a panel of 475, one of 800 gives 640, and from 900 upwards the width
    // stays at 720.
    int w = 720;
    if (finestra.width() < 600)
        w = qRound(finestra.width() * 0.95);
    else if (finestra.width() < 900)
        w = qRound(finestra.width() * 0.8);
    // At most 95 % (compact) or 85 % of the window, and never past the frame's margins; the pages
    // take what their content needs within that and scroll beyond it.
    const int massimo
        = std::min(qRound(finestra.height() * (m_compatto ? 0.95 : 0.85)), finestra.height() - 32);
    // The height taken by everything around the pages: header, tab bar, the spacing between the
    // parts and the bottom margin.
    const int fisso = m_header->sizeHint().height() + m_tabBar->sizeHint().height()
        + 2 * panelLayout()->spacing() + panelLayout()->contentsMargins().bottom() + 4;
    // Both pages are measured and the taller one counts, so the panel keeps its height when the
    // tab changes. The form's share includes its button bar, reached as the parent of the save
    // button.
    int contenuto = m_elencoContenuto->sizeHint().height();
    if (m_paginaInserimento)
        contenuto = std::max(contenuto, m_paginaInserimento->sizeHint().height()
                                            + m_salva->parentWidget()->sizeHint().height());
    // In a non-compact window 800 high the limit is 680; with 120 of fixed parts, content of 900
    // is cut to 560 and scrolls. Content of 50 is raised to 100, a minimum that holds even when
    // the window leaves less.
    m_pagine->setFixedHeight(std::max(100, std::min(contenuto + 4, massimo - fisso)));
    setPanelWidth(w);
}

void OsservazioneDialog::resizeEvent(QResizeEvent* event)
{
    SetDialogFrame::resizeEvent(event);
    // A resize can arrive before the pages are built. The time and set boxes are arranged first,
    // because stacking them changes the form height that dimensiona() measures.
    if (m_pagine) {
        disponiOraSet();
        dimensiona();
    }
}

QCoro::Task<bool> showOsservazioneDialog(QWidget* contesto, Gara gara, bool goldenSet, RefereeState state,
    std::optional<QString> preselectedSquadraAB, bool readOnly)
{
    // Finds the providers through the widget. Without a widget or a scope nothing is shown and the
    // answer is false, the same as for a match that was not ended.
    ProviderScope* scope = contesto ? ProviderScope::of(contesto) : nullptr;
    if (!scope)
        co_return false;
    co_return co_await showOsservazioneDialog(*scope, contesto, std::move(gara), goldenSet, std::move(state),
        std::move(preselectedSquadraAB), readOnly);
}

QCoro::Task<bool> showOsservazioneDialog(ProviderScope& scope, QWidget* contesto, Gara gara, bool goldenSet,
    RefereeState state, std::optional<QString> preselectedSquadraAB, bool readOnly)
{
    if (!contesto)
        co_return false;
    // Held through a QPointer because the parent may destroy the dialog while it is open; the
    // answer is then false.
    QPointer<OsservazioneDialog> d = new OsservazioneDialog(contesto, scope, std::move(gara), goldenSet,
        std::move(state), std::move(preselectedSquadraAB), readOnly);
    d->open();
    co_await SetDialogs::attendiChiusura(QPointer<QDialog>(d.data()));
    bool terminata = false;
    if (d) {
        terminata = d->garaTerminata();
        // Deletion waits for the event loop, since this coroutine may be resumed from within the
        // dialog's own closing and an immediate delete would pull the object from under that call.
        d->deleteLater();
    }
    co_return terminata;
}
