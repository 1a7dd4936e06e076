/*
 * Implements the presenter's dialog methods, mostly as thin coroutines that forward to free
 * functions of the same name. The base class opens its dialogs without any provider access, while
 * the default presenter passes on m_scope where a dialog or flow needs it. The two plain alerts
 * are built here instead: nuovaBox creates the box, and scelta opens it, waits for it, deletes it
 * and turns the pressed button into an index. Arguments arrive by value and are moved on, so a
 * suspended coroutine does not depend on the caller's variables. The scope is held by reference
 * and must outlive the presenter and its running flows.
 */
#include "features/referee/referee_presenter.h"

#include "core/documents/gara_json_export.h"
#include "core/utils/attesa_segnale.h"
#include "core/utils/fire_and_forget.h"
#include "features/referee/dialogs/campo_panchina_dialog.h"
#include "features/referee/dialogs/cronologia_scout_dialog.h"
#include "features/referee/dialogs/infortunio_dialog.h"
#include "features/referee/dialogs/libero_in_dialog.h"
#include "features/referee/dialogs/modifica_punteggio_dialog.h"
#include "features/referee/dialogs/osservazione_dialog.h"
#include "features/referee/dialogs/riassunto_set_dialog.h"
#include "features/referee/dialogs/riepilogo_sanzioni_dialog.h"
#include "features/referee/dialogs/sanzione_dialog.h"
#include "features/referee/dialogs/set_dialogs_live.h"
#include "features/referee/dialogs/sostituzione_dialog.h"
#include "features/referee/dialogs/suggerimento_libero_dialog.h"
#include "features/referee/side_panel_flows.h"
#include "features/referee/dialogs/set_dialogs_presenter.h"
#include "features/referee/dialogs/storia_atleta_dialog.h"
#include "features/referee/dialogs/timeout_dialog.h"
#include "features/referee/referee_azioni.h"
#include "features/utility/referto_pdf_generator/referto_pdf_generator.h"
#include "providers/provider_scope.h"
#include "providers/referee_provider/referee_provider.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {

// Dialogs are parented to the top-level window, not to the widget that asked for them. A null
// context gives a null parent, so the box is then a window of its own.
QWidget* finestra(QWidget* contesto)
{
    return contesto ? contesto->window() : nullptr;
}

// A message box opened without a nested loop; `scelta` awaits it and deletes it afterwards. It
// must not delete itself on closing: the waiting flow resumes from the event loop and deletes it
// then.
QMessageBox* nuovaBox(QWidget* contesto, const QString& titolo, const QString& testo, const char* nome)
{
    // With a null parent nothing but `scelta` deletes the box, so a box made here has to be handed
    // to `scelta`.
    auto* box = new QMessageBox(finestra(contesto));
    box->setObjectName(QLatin1String(nome));
    box->setWindowTitle(titolo);
    box->setText(testo);
    return box;
}

// Opens the box and completes, once it has closed, with the index in `bottoni` of the button the
// scorer pressed, or -1 when it was closed otherwise. The choice is taken as the button is
// pressed.
QCoro::Task<int> scelta(QMessageBox* box, QList<QAbstractButton*> bottoni)
{
    // Shared between this coroutine and the lambda below, because the connection can outlast the
    // coroutine: the box is deleted later. The -1 stays if no button is pressed. indexOf also
    // gives -1 for a button missing from `bottoni`, so an unlisted button counts as a plain close.
    auto indice = std::make_shared<int>(-1);
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [indice, bottoni](QAbstractButton* b) { *indice = static_cast<int>(bottoni.indexOf(b)); });
    // open() shows the box and returns at once, so the wait below is reached before the scorer can
    // press anything.
    box->open();
    // The parent window may take the box with it during the wait, and the pointer is then null and
    // the deletion is skipped.
    QPointer<QMessageBox> vivo(box);
    co_await AttesaSegnale<>(box, &QMessageBox::finished);
    if (vivo)
        vivo->deleteLater();
    // Read from the shared integer and not from the box, so the answer holds even when the box is
    // gone.
    co_return *indice;
}

} // namespace

// ---- side panel: the real dialogs ----

QCoro::Task<std::optional<QList<CoppiaSostituzione>>>
RefereeScreenPresenter::showSostituzioneDialog(QWidget* contesto, InputSostituzione input)
{
    // The leading `::` is essential here and in the forwards below. Without it the name would find
    // this member first, and since the arguments match, the method would call itself without end.
    co_return co_await ::showSostituzioneDialog(contesto, std::move(input));
}

// Runs of parameters share a type (three flags, two usage counts), so swapping two of them still
// compiles. Keep the order identical in the declaration, the definition and the forwarded call.
QCoro::Task<std::optional<SuggerimentoLiberoResult>> RefereeScreenPresenter::showSuggerimentoLiberoDialog(
    QWidget* contesto, QList<AtletaConPersona> atleti, QList<Formazione> formazioni, bool mostraAnno, bool isMisto,
    bool isSinistra, int utilizziL1, int utilizziL2, QSet<int> maglieIndisponibili, QString nomeSquadra, int offset)
{
    co_return co_await ::showSuggerimentoLiberoDialog(contesto, std::move(atleti), std::move(formazioni), mostraAnno,
                                                      isMisto, isSinistra, utilizziL1, utilizziL2,
                                                      std::move(maglieIndisponibili), std::move(nomeSquadra), offset);
}

QCoro::Task<int> RefereeScreenPresenter::showScelta(QWidget* contesto, QString titolo, QString testo,
                                                    QList<OpzioneScelta> opzioni, bool chiudibileFuori)
{
    // The raw pointer becomes a QPointer at this moment, so the callee can notice a widget
    // destroyed from now on. `contesto` must still be alive when this runs.
    co_return co_await ::showScelta(QPointer<QWidget>(contesto), std::move(titolo), std::move(testo),
                                    std::move(opzioni), chiudibileFuori);
}

QCoro::Task<std::optional<SanzioneResult>>
RefereeScreenPresenter::showSanzioneDialog(QWidget* contesto, QList<Persona> altriTesserati,
                                           QList<AtletaConPersona> atleti, QList<Formazione> formazioni, Gara gara,
                                           QString letteraCapitano, QString nomeSquadra, QList<Scout> scouts,
                                           QString squadraAB, QString squadraCO)
{
    // `squadraAB` and `squadraCO` are two different ways of naming a team, both plain strings and
    // next to each other. The compiler does not notice if they are exchanged.
    co_return co_await ::showSanzioneDialog(contesto, std::move(altriTesserati), std::move(atleti),
                                            std::move(formazioni), std::move(gara), std::move(letteraCapitano),
                                            std::move(nomeSquadra), std::move(scouts), std::move(squadraAB),
                                            std::move(squadraCO));
}

QCoro::Task<bool> RefereeScreenPresenter::showOsservazioneDialog(QWidget* contesto, Gara gara, bool goldenSet,
                                                                 RefereeState state,
                                                                 std::optional<QString> preselectedSquadraAB,
                                                                 bool readOnly)
{
    // The overload without a scope. The default presenter overrides this method to pass its own
    // scope, so only presenters that keep the base version come through here.
    co_return co_await ::showOsservazioneDialog(contesto, std::move(gara), goldenSet, std::move(state),
                                                std::move(preselectedSquadraAB), readOnly);
}

QCoro::Task<bool> RefereeScreenPresenter::showTimeoutDialog(QWidget* contesto, QString nomeSquadra,
                                                            std::function<void()> onConfermato)
{
    // The callback is moved into the dialog and may run long after the caller has suspended. What
    // it captures must stay valid until the dialog has closed.
    co_return co_await ::showTimeoutDialog(contesto, std::move(nomeSquadra), std::move(onConfermato));
}

QCoro::Task<std::optional<int>>
RefereeScreenPresenter::showLiberoInDialog(QWidget* contesto, QList<AtletaConPersona> atleti,
                                           std::optional<QDate> dataGara, QList<Formazione> formazione, bool misto,
                                           bool aSinistra, QString letteraCapitano,
                                           std::optional<QString> dataNascitaLibero, int numeroLibero,
                                           QString nomeLibero, int indiceLibero, std::optional<QString> sessoLibero,
                                           QString nomeSquadra, int offset, QString possessoPallaAB,
                                           QList<RegolaAtleti> regole, QString squadraAB)
{
    // An empty optional travels on unchanged, so an unknown match date, birth date or sex reaches
    // the dialog as unknown and not as a default value.
    co_return co_await ::showLiberoInDialog(contesto, std::move(atleti), dataGara, std::move(formazione), misto,
                                            aSinistra, std::move(letteraCapitano), std::move(dataNascitaLibero),
                                            numeroLibero, std::move(nomeLibero), indiceLibero,
                                            std::move(sessoLibero), std::move(nomeSquadra), offset,
                                            std::move(possessoPallaAB), std::move(regole), std::move(squadraAB));
}

QCoro::Task<std::optional<InfortunioResult>>
RefereeScreenPresenter::showInfortunioDialog(QWidget* contesto, QString nomeSquadra, QList<Formazione> formazione,
                                             QList<AtletaConPersona> atleti, QString letteraCapitano,
                                             int liberiUtilizzabili, QList<RegolaAtleti> regole,
                                             std::optional<QDate> dataGara)
{
    // Here the line-up comes before the athletes, whereas showLiberoInDialog takes the athletes
    // first. An empty result is passed back as it is.
    co_return co_await ::showInfortunioDialog(contesto, std::move(nomeSquadra), std::move(formazione),
                                              std::move(atleti), std::move(letteraCapitano), liberiUtilizzabili,
                                              std::move(regole), dataGara);
}

RefereeScreenPresenterDefault::RefereeScreenPresenterDefault(ProviderScope& scope)
    : m_scope(scope)
{
}

QCoro::Task<void> RefereeScreenPresenterDefault::showAvviso(QWidget* contesto, QString titolo, QString testo)
{
    QMessageBox* box = nuovaBox(contesto, titolo, testo, "avviso");
    box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    // With an empty button list the index is -1 for "OK" as well as for a close, so it is dropped.
    // Completion therefore says that the alert is gone, not that it was acknowledged.
    co_await scelta(box, QList<QAbstractButton*>());
}

QCoro::Task<bool> RefereeScreenPresenterDefault::confermaAnnullaScout(QWidget* contesto, QString descrizione)
{
    QMessageBox* box = nuovaBox(contesto, QStringLiteral("Annulla Scout"),
                                QStringLiteral("Verra annullato lo scout:\n%1\n\nContinuare?").arg(descrizione),
                                "confermaAnnullaScout");
    // As the one button with the reject role, "No" is also what QMessageBox triggers on Escape.
    box->addButton(QStringLiteral("No"), QMessageBox::RejectRole);
    QPushButton* si = box->addButton(QStringLiteral("Si, annulla"), QMessageBox::AcceptRole);
    // A red button (red text on the theme's blue button could hardly be read).
    si->setStyleSheet(QStringLiteral("QPushButton { background: #D32F2F; color: white; border: none; "
                                     "border-radius: 6px; padding: 6px 14px; font-weight: bold; }"));
    // Only the confirming button is listed, so it has index 0. "No" and a plain close both give
    // -1, and the comparison below turns them into false. A button placed before `si` in this list
    // would break that test.
    const QList<QAbstractButton*> bottoni{si};
    co_return co_await scelta(box, bottoni) == 0;
}

QCoro::Task<std::optional<RispostaFineSet>> RefereeScreenPresenterDefault::showFineSetDialog(QWidget* contesto,
                                                                                            FineSetInfo info,
                                                                                            QString casaAB)
{
    // An empty answer is handed back untouched, and the screen's set-end loop takes it as a close
    // and stops.
    co_return co_await SetDialogsLive::showFineSetDialog(contesto, std::move(info), std::move(casaAB), m_scope);
}

QCoro::Task<std::optional<RispostaAssegnazioneCampo>>
RefereeScreenPresenterDefault::showAssegnazioneCampoDialog(QWidget* contesto, int numeroSet, QString nomeA,
                                                           QString nomeB, bool offriAnnullaFineSetPrecedente)
{
    // This dialog gets no scope because it only returns the choice. The screen's
    // _maybeShowAssegnazioneCampo then carries it out on the engine.
    co_return co_await SetDialogsLive::showAssegnazioneCampoDialog(contesto, numeroSet, std::move(nomeA),
                                                                   std::move(nomeB), offriAnnullaFineSetPrecedente);
}

QCoro::Task<void> RefereeScreenPresenterDefault::showInizioSetDialog(QWidget* contesto)
{
    co_await ::showInizioSetDialog(contesto, m_scope);
}

// Not a coroutine, so there is no task to wait for, and an exception from the dialog function
// reaches the caller directly.
void RefereeScreenPresenterDefault::showFormazioneDialog(QWidget* contesto, QString ab)
{
    ::showFormazioneDialog(contesto, m_scope, ab);
}

QCoro::Task<void> RefereeScreenPresenterDefault::showRiassuntoSetDialog(QWidget* contesto, DatiRiassuntoSet dati)
{
    // `dati` belongs to this coroutine, so its lists can be moved out one by one, each exactly
    // once. It must not be read after this call.
    QCoro::Task<void> mostra =
        ::showRiassuntoSetDialog(contesto, std::move(dati.eventi), std::move(dati.atletiCasa),
                                 std::move(dati.atletiOspite), std::move(dati.formazioni), std::move(dati.gara),
                                 dati.numeroSet, std::move(dati.sets));
    co_await std::move(mostra);
}

QCoro::Task<void> RefereeScreenPresenterDefault::showCronologiaScoutDialog(QWidget* contesto)
{
    QCoro::Task<void> mostra = ::showCronologiaScoutDialog(contesto, m_scope);
    co_await std::move(mostra);
}

// Default arguments of a virtual method follow the static type of the caller, not the object. The
// base and this class must therefore declare the same defaults, and showCampoPanchinaDialog relies
// on them below.
QCoro::Task<bool> RefereeScreenPresenterDefault::showStoriaAtletaDialog(QWidget* contesto, int maglia, QString ab,
                                                                        bool apriRidesignazione, bool ricorsivo)
{
    QCoro::Task<bool> mostra =
        ::showStoriaAtletaDialog(contesto, m_scope, maglia, std::move(ab), apriRidesignazione, ricorsivo);
    co_return co_await std::move(mostra);
}

QCoro::Task<void> RefereeScreenPresenterDefault::showCampoPanchinaDialog(QWidget* contesto, QString ab)
{
    // A tap on an athlete opens his history while the screen (and this presenter with it) lives.
    QPointer<QWidget> schermo(contesto);
    ::showCampoPanchinaDialog(contesto, std::move(ab), m_scope, [this, schermo](int numero, QString squadra) {
        // The guard comes before `this` is used, so a tap after the screen has gone does nothing.
        // The callback cannot wait, hence the detached start, and the redesignation result is
        // dropped.
        if (schermo)
            fireAndForget(showStoriaAtletaDialog(schermo, numero, std::move(squadra)));
    });
    // Nothing is awaited here: the task is complete as soon as the call above returns. The
    // co_return is what makes this function a coroutine that can return a Task.
    co_return;
}

QCoro::Task<std::optional<RispostaModificaPunteggio>>
RefereeScreenPresenterDefault::showModificaPunteggioDialog(QWidget* contesto, bool casaSx, QString sxAB,
                                                           QString dxAB, int puntiSx, int puntiDx, int numeroSet)
{
    // Points go in by side but come back by home and away team, and `casaSx` links the two. With
    // `casaSx` false and points 12 and 15, the home team is on the right and has 15.
    co_return co_await ::showModificaPunteggioDialog(contesto, casaSx, std::move(sxAB), std::move(dxAB), puntiSx,
                                                     puntiDx, numeroSet);
}

QCoro::Task<void> RefereeScreenPresenterDefault::showRiepilogoSanzioniDialog(QWidget* contesto, QList<Scout> eventi,
                                                                           Gara gara, QList<SetGara> sets)
{
    // The dialog receives the lists as the screen had them when it was opened, not a live view of
    // the engine.
    co_await ::showRiepilogoSanzioniDialog(contesto, std::move(eventi), std::move(gara), std::move(sets));
}

QCoro::Task<void> RefereeScreenPresenterDefault::showRefertoPdf(QWidget* contesto, qint64 garaId, bool anonimo)
{
    // The document is exported at once, before the first wait, so the scope is used while alive.
    ProviderScope& scope = m_scope;
    // Capturing the scope instead of `this` keeps the exporter independent of the presenter. The
    // captured reference names the scope itself, so it does not dangle when the local reference
    // goes out of use.
    EsportaGaraJson esporta = [&scope](qint64 g) { return esportaGaraJson(scope, g); };
    QCoro::Task<void> mostra = ::showRefertoPdf(contesto, garaId, anonimo, std::move(esporta));
    co_await std::move(mostra);
}

QCoro::Task<bool> RefereeScreenPresenterDefault::showOsservazioneDialog(QWidget* contesto, Gara gara, bool goldenSet,
                                                                        RefereeState state,
                                                                        std::optional<QString> preselectedSquadraAB,
                                                                        bool readOnly)
{
    // Same dialog as in the base, but through the overload that takes the scope first.
    co_return co_await ::showOsservazioneDialog(m_scope, contesto, std::move(gara), goldenSet, std::move(state),
                                                std::move(preselectedSquadraAB), readOnly);
}

QCoro::Task<void> RefereeScreenPresenterDefault::sanzioneTraSet(QWidget* contesto, QString squadraCO)
{
    // Passing `this` sends the dialogs of the flow back through this presenter, which must
    // therefore live until the flow ends. The temporary Contesto lasts as long, being part of the
    // awaited expression.
    co_await FlussiPannello::sanzioneTraSet(FlussiPannello::Contesto{contesto, &m_scope, this}, squadraCO);
}

QCoro::Task<void> RefereeScreenPresenterDefault::suggerimentoLibero(QWidget* contesto, QString squadraCO,
                                                                    QString squadraAB)
{
    // Both strings are parameters kept in this coroutine's frame, so they stay valid for the whole
    // flow. Their order, CO before AB, must match the flow's.
    co_await FlussiPannello::_showSuggerimentoLibero(FlussiPannello::Contesto{contesto, &m_scope, this}, squadraCO,
                                                     squadraAB);
}
