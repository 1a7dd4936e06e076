/*
 * Opens the set and line-up dialogs without blocking and turns their outcome into a value or an
 * engine call. The awaited functions share one pattern: the dialog's `finished` handler fills a
 * shared slot, the coroutine resumes after the closing and reads the slot, since the dialog itself
 * may already be deleted by then. The set start goes further: it checks the chosen time against a
 * fresh clock reading, asks or refuses where needed, and then calls the engine. The line-up dialog
 * is opened without waiting and handed back to the caller.
 */
#include "features/referee/dialogs/set_dialogs_presenter.h"

#include "features/referee/dialogs/assegnazione_campo_dialog.h"
#include "features/referee/dialogs/fine_set_dialog.h"
#include "features/referee/dialogs/formazione_dialog.h"
#include "features/referee/dialogs/inizio_set_dialog.h"
#include "features/referee/dialogs/motore_set.h"
#include "providers/config_provider.h"
#include "providers/gara_provider.h"
#include "providers/provider_scope.h"
#include "providers/referee_provider/referee_provider.h"
#include "widgets/messenger.h"

namespace {

void mostraEsito(QWidget* context, const Esito& esito)
{
    if (!esito.haMessaggio() || !context)
        return;
    if (Messenger* m = Messenger::of(context))
        m->showNotice(esito.testo(), 4000);
}

} // namespace

QCoro::Task<void> showInizioSetDialog(QWidget* context, ProviderScope& scope)
{
    // Becomes null when the screen is destroyed, which can happen during an await, so it is tested
    // again before the sequence goes on.
    QPointer<QWidget> ctx(context);
    if (!ctx)
        co_return;
    const RefereeState stato = scope.get<RefereeNotifier>().state();
    const InizioSetProposta proposta = propostaInizioSet(stato, scope.get<ConfigNotifier>().vars());
    const QTime adessoApertura = scope.clock().now().time();

    // Held by both the handler and this coroutine, so it outlives the dialog. It stays empty if
    // the dialog is destroyed without `finished`, and the start is then dropped.
    auto scelto = std::make_shared<std::optional<QTime>>();
    QPointer<InizioSetDialog> dialog = new InizioSetDialog(ctx, proposta, adessoApertura);
    QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), [d = dialog.data(), scelto] {
        *scelto = d->risultato();
        d->deleteLater();
    });
    dialog->open();
    co_await SetDialogs::attendiChiusura(QPointer<QDialog>(dialog.data()));
    if (!*scelto || !ctx)
        co_return;

    // The dialog may have stayed open for minutes, so the clock is read again: opened at 19:07 and
    // closed at 19:10, the choice is judged against 19:10.
    const QDateTime adesso = scope.clock().now();
    const QTime orario = **scelto;
    // Dropping the seconds lets a choice of 19:10 equal a clock at 19:10:42.
    const QTime dispositivo(adesso.time().hour(), adesso.time().minute());
    const int tolleranza = ConfigHelpers::getInt(scope.get<ConfigNotifier>().vars(),
                                                 QStringLiteral("MinutiTolleranzaOrarioFuturo"), 1);
    switch (verificaOrarioInizio(orario, dispositivo, tolleranza)) {
    case VerificaOrario::rifiuta:
        co_await SetDialogs::avviso(ctx, QStringLiteral("ATTENZIONE!"), testoOrarioFuturo());
        co_return;
    case VerificaOrario::conferma: {
        const auto si = co_await SetDialogs::conferma(ctx, QStringLiteral("ATTENZIONE!"),
                                                      testoOrarioDiverso(orario, dispositivo), QStringLiteral("No"),
                                                      QStringLiteral("Sì, continua"));
        // An empty answer also differs from true, so it counts as a no.
        if (si != true || !ctx)
            co_return;
        break;
    }
    case VerificaOrario::accetta:
        break;
    }
    // Uses the reading taken before the question, so the stored date comes from the clock the
    // choice was checked against, even if the answer arrives after midnight.
    mostraEsito(ctx, MotoreSet::iniziaSet(scope.get<RefereeNotifier>(), inizioSet(adesso, orario)));
}

// The reference parameters are read before the first suspension, so they need not outlive the
// wait.
QCoro::Task<std::optional<FineSetAction>> showFineSetDialog(QWidget* context, const FineSetInfo& fine,
                                                            const QString& casaAB, std::optional<QTime> adesso)
{
    if (!context)
        co_return std::nullopt;
    auto esito = std::make_shared<std::optional<FineSetAction>>();
    QPointer<FineSetDialog> dialog = new FineSetDialog(context, fine, casaAB.isEmpty() ? QStringLiteral("A") : casaAB,
                                                       adesso.value_or(QTime::currentTime()));
    QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), [d = dialog.data(), esito] {
        *esito = d->risultato();
        d->deleteLater();
    });
    dialog->open();
    co_await SetDialogs::attendiChiusura(QPointer<QDialog>(dialog.data()));
    co_return *esito;
}

QCoro::Task<std::optional<AssegnazioneCampoResult>> showAssegnazioneCampoDialog(bool puoAnnullareFineSet,
                                                                                QWidget* context, int numeroSet,
                                                                                const QString& nomeA,
                                                                                const QString& nomeB)
{
    if (!context)
        co_return std::nullopt;
    auto esito = std::make_shared<std::optional<AssegnazioneCampoResult>>();
    QPointer<AssegnazioneCampoDialog> dialog = new AssegnazioneCampoDialog(
        context, puoAnnullareFineSet, numeroSet, nomeA.isEmpty() ? QStringLiteral("Squadra A") : nomeA,
        nomeB.isEmpty() ? QStringLiteral("Squadra B") : nomeB);
    QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), [d = dialog.data(), esito] {
        *esito = d->risultato();
        d->deleteLater();
    });
    dialog->open();
    co_await SetDialogs::attendiChiusura(QPointer<QDialog>(dialog.data()));
    co_return *esito;
}

FormazioneDialog* showFormazioneDialog(QWidget* context, ProviderScope& scope, const QString& squadraAB)
{
    const auto& gara = scope.get<CurrentGaraProvider>().state();
    if (!context || !gara)
        return nullptr;
    auto* dialog = new FormazioneDialog(context, scope, *gara, squadraAB,
                                        scope.get<RefereeNotifier>().state().currentSetNumber);
    // The dialog deletes itself after closing, so the returned pointer must not be used beyond
    // that.
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->open();
    return dialog;
}
