/*
 * Builds the dialog once, then refills its list of persons from the setup state whenever that
 * state changes. The pending choice lives in `m_matricolaSelezionata` and `m_nessunoSelezionato`:
 * it is loaded from the saved official on the first `redraw` that finds a match, changed by clicks
 * on the rows, and painted by `aggiornaSelezione`. Adding and deleting persons act on the shared
 * pool at once, while the choice itself reaches the setup state in `_conferma`. `m_occupato`
 * guards these three actions, so that one cannot start while another is under way, and a redraw in
 * between carries it over to the new rows.
 */
#include "features/imposta_gara/selezione_arbitro_dialog.h"

#include "core/theme/app_theme.h"
#include "core/theme/icone.h"
#include "core/utils/attesa_segnale.h"
#include "core/utils/fire_and_forget.h"
#include "providers/auth_provider.h"
#include "providers/imposta_gara_provider.h"
#include "providers/provider_scope.h"
#include "widgets/dialog_header.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char* const kVerdeSelezione = "#C8E6C9";
const char* const kRosso = "#D32F2F";

} // namespace

bool SelezioneArbitroDialog::isCompatto(const QSize& finestra)
{
    // One short side is enough: a 1024x480 window is compact because of its height alone.
    return finestra.width() < 600 || finestra.height() < 500;
}

SelezioneArbitroDialog::SelezioneArbitroDialog(ProviderScope& scope, const QString& ruolo, const QString& titolo,
                                               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_scope(scope)
    , m_ruolo(ruolo)
    , m_titolo(titolo)
{
    setObjectName(QStringLiteral("SelezioneArbitroDialog"));
    setModal(true);
    const QWidget* finestra = parent ? parent->window() : nullptr;
    // The layout is measured against the parent's window; without a parent the screen's free area
    // is used, and a fixed size when there is no screen either.
    const QSize area = finestra ? finestra->size()
                                : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableSize()
                                                                    : QSize(1280, 800));
    m_compatto = isCompatto(area);
    // The compact form fills the area less 16 pixels, but stays at least 200 on each side: 500x700
    // gives 484x684. The normal form is 600 wide and at most 500 high, so an area 510 high gives
    // 494.
    if (m_compatto)
        setFixedSize(std::max(area.width() - 16, 200), std::max(area.height() - 16, 200));
    else
        setFixedSize(600, std::min(500, area.height() - 16));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(draggableHeader(
        new DialogHeader({.title = titolo, .compact = m_compatto, .onClose = [this] { reject(); }}, this)));

    // This label and `m_contenuto` take the same place in the layout; `redraw` shows one and hides
    // the other, depending on whether there is a match.
    m_nessunaGara = new QLabel(QStringLiteral("Nessuna gara"), this);
    m_nessunaGara->setAlignment(Qt::AlignCenter);
    root->addWidget(m_nessunaGara, 1);

    m_contenuto = new QWidget(this);
    root->addWidget(m_contenuto, 1);
    auto* col = new QVBoxLayout(m_contenuto);
    const int margine = m_compatto ? 6 : 14;
    col->setContentsMargins(margine, margine, margine, margine);
    col->setSpacing(m_compatto ? 4 : 8);

    // The form for a person who is not listed.
    auto* form = new QHBoxLayout;
    auto campo = [this](const QString& nome, const QString& hint, const QString& accessibile) {
        auto* e = new QLineEdit(m_contenuto);
        e->setObjectName(nome);
        e->setPlaceholderText(hint);
        e->setAccessibleName(accessibile);
        // `textEdited` fires on the user's typing but not on `clear()`, so emptying the form from
        // code does not come through here.
        connect(e, &QLineEdit::textEdited, this, [this] { _clearError(); });
        return e;
    };
    _nomeController = campo(QStringLiteral("nome"), QStringLiteral("Cognome e nome.."), QStringLiteral("Cognome e nome"));
    _matricolaController = campo(QStringLiteral("matricola"), _nomeMatricola() + QStringLiteral(".."), _nomeMatricola());
    _cittaController = campo(QStringLiteral("citta"), QStringLiteral("Citta.."), QStringLiteral("Citta"));
    m_salva = new QPushButton(QStringLiteral("Salva"), m_contenuto);
    m_salva->setObjectName(QStringLiteral("salva"));
    connect(m_salva, &QPushButton::clicked, this, &SelezioneArbitroDialog::_salvaPersona);
    connect(_cittaController, &QLineEdit::returnPressed, this, &SelezioneArbitroDialog::_salvaPersona);
    form->addWidget(_nomeController, 3);
    form->addWidget(_matricolaController, 2);
    form->addWidget(_cittaController, 2);
    form->addWidget(m_salva);
    col->addLayout(form);

    m_erroreLabel = new QLabel(m_contenuto);
    m_erroreLabel->setObjectName(QStringLiteral("errore"));
    m_erroreLabel->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(kRosso)));
    m_erroreLabel->hide();
    col->addWidget(m_erroreLabel);

    if (!m_compatto) {
        auto* head = new QHBoxLayout;
        head->setContentsMargins(8, 4, 8, 0);
        auto intestazione = [this](const QString& t) {
            auto* l = new QLabel(t, m_contenuto);
            l->setTextFormat(Qt::PlainText);
            l->setStyleSheet(QStringLiteral("font-weight: bold;"));
            return l;
        };
        // The fixed gaps leave room for the selection mark on the left and the delete button on
        // the right. The stretches 3, 2, 2 must match those in `riga`, or the headings drift away
        // from their columns.
        head->addSpacing(28);
        head->addWidget(intestazione(QStringLiteral("Cognome e nome")), 3);
        head->addWidget(intestazione(_nomeMatricola()), 2);
        head->addWidget(intestazione(QStringLiteral("Citta")), 2);
        head->addSpacing(36);
        col->addLayout(head);
    }

    auto* scroll = new QScrollArea(m_contenuto);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* listaW = new QWidget(scroll);
    m_lista = new QVBoxLayout(listaW);
    m_lista->setContentsMargins(0, 0, 0, 0);
    m_lista->setSpacing(0);
    scroll->setWidget(listaW);
    col->addWidget(scroll, 1);

    m_confermaBtn = new QPushButton(QStringLiteral("Conferma ") + titolo, m_contenuto);
    m_confermaBtn->setObjectName(QStringLiteral("conferma"));
    m_confermaBtn->setMinimumHeight(m_compatto ? 34 : 42);
    m_confermaBtn->setStyleSheet(QStringLiteral("QPushButton { background: #1565C0; color: white; font-weight: bold; "
                                                "border-radius: 6px; } QPushButton:disabled { background: #BDBDBD; }"));
    connect(m_confermaBtn, &QPushButton::clicked, this, &SelezioneArbitroDialog::_conferma);
    col->addWidget(m_confermaBtn);

    // Changes made elsewhere, as well as those this dialog triggers itself, rebuild the list
    // through this connection, so `redraw` must cope with being called in the middle of an action.
    connect(&scope.get<ImpostaGaraNotifier>(), &ImpostaGaraNotifier::changed, this, &SelezioneArbitroDialog::redraw);
    wrapDraggable(this);
    redraw();
}

QString SelezioneArbitroDialog::_nomeMatricola() const
{
    const auto& auth = m_scope.get<AuthNotifier>().state();
    // The platform may give the membership number its own name; a missing platform, a missing name
    // and an empty one all fall back to "Matricola".
    if (auth.piattaforma && auth.piattaforma->nomeMatricola && !auth.piattaforma->nomeMatricola->isEmpty())
        return *auth.piattaforma->nomeMatricola;
    return QStringLiteral("Matricola");
}

QList<Persona> SelezioneArbitroDialog::_getDisponibili() const
{
    QList<Persona> out = m_scope.get<ImpostaGaraNotifier>().state().getPersonePerRuolo(m_ruolo);
    // Persons whose names differ only in case keep the order in which the setup state gave them.
    std::stable_sort(out.begin(), out.end(),
                     [](const Persona& a, const Persona& b) { return a.nome.toLower() < b.nome.toLower(); });
    return out;
}

void SelezioneArbitroDialog::_initializeSelection()
{
    // Runs once per dialog. `redraw` calls it at every state change, and without this flag each
    // change would replace the user's unsaved pick with the saved official.
    if (m_selezioneInizializzata)
        return;
    m_selezioneInizializzata = true;
    const auto ufficiale = m_scope.get<ImpostaGaraNotifier>().state().getUfficiale(m_ruolo);
    if (!ufficiale) {
        m_nessunoSelezionato = true;
        m_matricolaSelezionata.reset();
    } else {
        m_nessunoSelezionato = false;
        m_matricolaSelezionata = ufficiale->matricola;
    }
}

void SelezioneArbitroDialog::redraw()
{
    const bool haGara = m_scope.get<ImpostaGaraNotifier>().state().gara.has_value();
    m_nessunaGara->setVisible(!haGara);
    m_contenuto->setVisible(haGara);
    // Leaving before `_initializeSelection` keeps the flag unset, so the saved official is still
    // read if a match arrives later.
    if (!haGara)
        return;
    _initializeSelection();

    // Rows are destroyed later, from the event loop, because a redraw may happen while an event of
    // one of them is still being handled. Both lists of raw pointers are emptied now, so nothing
    // reaches a row on its way out.
    for (const auto& [w, m] : m_righe)
        w->deleteLater();
    m_righe.clear();
    m_eliminaBtn.clear();
    // `takeAt` hands over the layout item but not its widget, so the item is deleted here. The old
    // row is hidden because it stays alive for a moment; the trailing stretch has no widget.
    while (QLayoutItem* item = m_lista->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->hide();
        delete item;
    }
    // The "no official" row has index 0 and persons count from 1, which in the compact form shades
    // the first, third and further odd persons.
    m_lista->addWidget(riga(std::nullopt, 0));
    int i = 1;
    for (const Persona& p : _getDisponibili())
        m_lista->addWidget(riga(p, i++));
    m_lista->addStretch(1);
    aggiornaSelezione();
    mostraErrore();
    // The new delete buttons start out enabled; applying the current state again disables them
    // when the list is rebuilt during an action.
    setOccupato(m_occupato);
}

QWidget* SelezioneArbitroDialog::riga(const std::optional<Persona>& persona, int indice)
{
    auto* r = new QFrame;
    // The name also serves as the style selector in `aggiornaSelezione`, so a row needs one before
    // it is painted.
    r->setObjectName(persona ? QStringLiteral("riga_") + persona->matricola : QStringLiteral("nessuno"));
    r->setCursor(Qt::PointingHandCursor);
    r->installEventFilter(this);
    if (m_compatto && indice % 2 == 1)
        r->setProperty("alterna", true);
    auto* h = new QHBoxLayout(r);
    h->setContentsMargins(8, m_compatto ? 2 : 4, 8, m_compatto ? 2 : 4);
    auto* mark = new QRadioButton(r);
    // Each mark sits in its own row, where Qt's exclusivity among siblings cannot link it to the
    // others. A click on the selected mark unchecks it for an instant, then `_selezionaPersona`
    // repaints all rows and checks it again.
    mark->setAutoExclusive(false);
    mark->setObjectName(QStringLiteral("mark"));
    h->addWidget(mark);
    const std::optional<QString> matricola = persona ? std::optional<QString>(persona->matricola) : std::nullopt;
    // `clicked` is used because `setChecked` does not emit it; repainting the marks therefore does
    // not lead back into the selection.
    connect(mark, &QRadioButton::clicked, this, [this, matricola] { _selezionaPersona(matricola); });
    if (!persona) {
        auto* l = new QLabel(QStringLiteral("nessun ufficiale di gara selezionato"), r);
        l->setStyleSheet(QStringLiteral("color: #757575; font-style: italic;"));
        mark->setAccessibleName(l->text());
        h->addWidget(l, 1);
    } else {
        mark->setAccessibleName(persona->nome);
        auto testo = [r](const QString& t) {
            auto* l = new QLabel(t, r);
            // Names come from data, so they are shown literally even when they look like markup.
            l->setTextFormat(Qt::PlainText);
            // With its width hint ignored, a long name cannot widen the row; the column widths
            // follow the stretches alone.
            l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            return l;
        };
        if (m_compatto) {
            auto* v = new QVBoxLayout;
            v->setSpacing(0);
            v->addWidget(testo(persona->nome));
            auto* sotto = testo(persona->matricola + QStringLiteral(" - ") + persona->comitato);
            sotto->setStyleSheet(QStringLiteral("color: #757575; font-size: 11px;"));
            v->addWidget(sotto);
            h->addLayout(v, 1);
        } else {
            h->addWidget(testo(persona->nome), 3);
            h->addWidget(testo(persona->matricola), 2);
            h->addWidget(testo(persona->comitato), 2);
        }
        auto* elimina = new QToolButton(r);
        elimina->setObjectName(QStringLiteral("elimina"));
        elimina->setIcon(Icone::icona(QStringLiteral("delete"), Qt::white));
        elimina->setAccessibleName(QStringLiteral("Elimina ") + persona->nome);
        elimina->setToolTip(QStringLiteral("Elimina"));
        elimina->setStyleSheet(QStringLiteral("QToolButton { color: white; background: %1; border-radius: 4px; padding: %2px; }")
                                   .arg(QLatin1String(kRosso))
                                   .arg(m_compatto ? 1 : 4));
        // The handler keeps its own copy, since the list this person came from is gone by the time
        // the button is clicked.
        const Persona p = *persona;
        connect(elimina, &QToolButton::clicked, this, [this, p] { fireAndForget(_eliminaPersona(p)); });
        m_eliminaBtn.append(elimina);
        h->addWidget(elimina);
    }
    m_righe.append({r, matricola});
    return r;
}

void SelezioneArbitroDialog::aggiornaSelezione()
{
    for (const auto& [w, m] : m_righe) {
        // The "no official" row carries no number and follows the flag; a person's row needs the
        // flag off and its own number chosen.
        const bool selezionata = m ? (!m_nessunoSelezionato && m_matricolaSelezionata == m) : m_nessunoSelezionato;
        if (auto* mark = w->findChild<QRadioButton*>(QStringLiteral("mark")))
            mark->setChecked(selezionata);
        QString sfondo = QStringLiteral("transparent");
        if (selezionata)
            sfondo = QLatin1String(kVerdeSelezione);
        else if (m_compatto)
            sfondo = w->property("alterna").toBool() ? QStringLiteral("#F7F7F7") : QStringLiteral("white");
        // Labels are frames too in Qt, so the selector names this one row; a plain `QFrame` rule
        // would also paint the texts inside it.
        w->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 4px; }").arg(w->objectName(), sfondo));
    }
}

bool SelezioneArbitroDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Labels ignore mouse events, so a release on a text travels up to its row and selects it. The
    // mark and the delete button handle their own clicks and do not pass them on.
    if (event->type() == QEvent::MouseButtonRelease) {
        for (const auto& [w, m] : m_righe) {
            if (watched == w) {
                _selezionaPersona(m);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SelezioneArbitroDialog::_selezionaPersona(const std::optional<QString>& matricola)
{
    m_matricolaSelezionata = matricola;
    // Both fields change together, so that choosing a person drops "no official" and the other way
    // round.
    m_nessunoSelezionato = !matricola.has_value();
    aggiornaSelezione();
}

void SelezioneArbitroDialog::_clearError()
{
    if (!m_errore)
        return;
    m_errore.reset();
    mostraErrore();
}

void SelezioneArbitroDialog::mostraErrore()
{
    m_erroreLabel->setText(m_errore.value_or(QString()));
    m_erroreLabel->setVisible(m_errore.has_value());
}

void SelezioneArbitroDialog::setOccupato(bool occupato)
{
    m_occupato = occupato;
    m_salva->setEnabled(!occupato);
    m_confermaBtn->setEnabled(!occupato);
    // The search is limited to `m_contenuto`. The delete confirmation is a child of the dialog
    // itself, so its buttons stay usable while everything here is disabled.
    for (QPushButton* b : m_contenuto->findChildren<QPushButton*>())
        if (b != m_salva && b != m_confermaBtn)
            b->setEnabled(!occupato);
    for (QWidget* w : m_contenuto->findChildren<QToolButton*>(QStringLiteral("elimina")))
        w->setEnabled(!occupato);
}

void SelezioneArbitroDialog::_salvaPersona()
{
    if (m_occupato)
        return;
    // Blanks at the ends are cut before the check, so a field holding just spaces counts as empty;
    // the three values are passed on in upper case.
    const QString nome = _nomeController->text().trimmed().toUpper();
    const QString matricola = _matricolaController->text().trimmed().toUpper();
    const QString citta = _cittaController->text().trimmed().toUpper();
    if (nome.isEmpty() || matricola.isEmpty() || citta.isEmpty()) {
        m_errore = QStringLiteral("Compila tutti i campi");
        mostraErrore();
        return;
    }
    setOccupato(true);
    // A refusal ("Matricola già presente") or a failure is shown by the setup screen from the
    // setup state; the form is emptied in every case.
    (void)m_scope.get<ImpostaGaraNotifier>().aggiungiPersonaDisponibile(
        nome, matricola, citta, int(RuoloUfficiale::tipoPersonaPer(m_ruolo)));
    setOccupato(false);
    _nomeController->clear();
    _matricolaController->clear();
    _cittaController->clear();
    // Clearing the fields from code does not trigger `_clearError`, so an earlier message is
    // removed here.
    m_errore.reset();
    mostraErrore();
}

// The person is taken by value because the coroutine outlives its caller: a reference could dangle
// once it has been suspended.
QCoro::Task<void> SelezioneArbitroDialog::_eliminaPersona(Persona persona)
{
    // Removal works by id, so a person without one is left alone and no question is asked.
    if (m_occupato || !persona.id)
        co_return;
    QPointer<SelezioneArbitroDialog> self(this);
    setOccupato(true);
    // The box is a child of the dialog and goes with it, so it is held by a guarded pointer, like
    // the dialog itself in `self`.
    QPointer<QMessageBox> box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("confermaEliminazione"));
    box->setWindowTitle(QStringLiteral("Conferma eliminazione"));
    box->setAccessibleName(QStringLiteral("Conferma eliminazione"));
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("Vuoi eliminare ") + persona.nome + QStringLiteral(" dalla lista?"));
    box->addButton(QStringLiteral("Annulla"), QMessageBox::RejectRole);
    QPushButton* si = box->addButton(QStringLiteral("Elimina"), QMessageBox::AcceptRole);
    si->setObjectName(QStringLiteral("elimina"));
    AppTheme::bottoneTesto(si, AppTheme::Tono::Errore);
    m_confermaBox = box;
    // `open()` returns at once and the wait for `finished` suspends the coroutine, leaving the
    // event loop running; the state may change and the dialog may be destroyed in the meantime.
    box->open();
    co_await AttesaSegnale<>(box.data(), &QDialog::finished);
    // Anything but the "Elimina" button, including closing with Escape, counts as a refusal.
    const bool confermato = box && box->clickedButton() == si;
    if (box)
        box->deleteLater();
    // From here on members are used, so the coroutine ends if the dialog is gone. The box was
    // handled first through its own pointer.
    if (!self)
        co_return;
    if (confermato) {
        (void)m_scope.get<ImpostaGaraNotifier>().rimuoviPersonaDisponibile(*persona.id);
        if (!self)
            co_return;
        // If the deleted person was the pending pick, the choice falls back to no official. This
        // changes the dialog's selection; the saved official is dealt with in `_conferma`.
        if (m_matricolaSelezionata == persona.matricola)
            _selezionaPersona(std::nullopt);
    }
    // The busy state is lifted before the redraw, which hands the current value to the rows it
    // creates.
    setOccupato(false);
    redraw();
}

void SelezioneArbitroDialog::_conferma()
{
    if (m_occupato)
        return;
    setOccupato(true);
    ImpostaGaraNotifier& n = m_scope.get<ImpostaGaraNotifier>();
    if (m_nessunoSelezionato) {
        (void)n.rimuoviUfficialeGara(m_ruolo);
    } else if (m_matricolaSelezionata) {
        // The number is looked up in the current pool, so a person who has left it in the meantime
        // is not saved. The loop runs over its own copy of the list, which keeps `p` valid even if
        // saving changes the state and redraws the rows.
        for (const Persona& p : _getDisponibili()) {
            if (p.matricola == *m_matricolaSelezionata) {
                (void)n.salvaUfficialeGara(p, m_ruolo);
                break;
            }
        }
    }
    setOccupato(false);
    // The dialog closes whatever the calls above returned, since their results are discarded.
    accept();
}
