/*
 * Translates between the set dialogs and the answer types of the live screen. Each coroutine
 * awaits the global dialog function of the same name, passes an empty answer through as none and
 * converts a given one with the matching risposta() overload, which has no side effects.
 */
#include "features/referee/dialogs/set_dialogs_live.h"

#include "features/referee/dialogs/set_dialogs_presenter.h"
#include "providers/provider_scope.h"

namespace SetDialogsLive {

RispostaFineSet risposta(const FineSetAction& azione)
{
    RispostaFineSet r;
    // The action holds one alternative at a time, so at most one branch runs. The end time is
    // filled only for a confirmation and the side only for the two sanctions; other fields keep
    // their defaults.
    if (const auto* c = std::get_if<FineSetConferma>(&azione)) {
        r.tipo = RispostaFineSet::Tipo::Conferma;
        r.oraFine = c->orarioFine;
    } else if (std::holds_alternative<FineSetAnnulla>(azione)) {
        r.tipo = RispostaFineSet::Tipo::Annulla;
    } else if (const auto* s = std::get_if<FineSetSanzioneStessa>(&azione)) {
        r.tipo = RispostaFineSet::Tipo::SanzioneStessa;
        r.squadraCO = s->squadraCO;
    } else if (const auto* a = std::get_if<FineSetSanzioneAltra>(&azione)) {
        r.tipo = RispostaFineSet::Tipo::SanzioneAltra;
        r.squadraCO = a->squadraCO;
    }
    return r;
}

RispostaAssegnazioneCampo risposta(const AssegnazioneCampoResult& esito)
{
    RispostaAssegnazioneCampo r;
    // Whatever is not the cancelling of the previous set's end counts as a confirmation.
    r.azione = esito.azione == AssegnazioneCampoAction::annullaFineSetPrecedente
        ? RispostaAssegnazioneCampo::Azione::AnnullaFineSetPrecedente
        : RispostaAssegnazioneCampo::Azione::Conferma;
    // A missing left team becomes an empty string.
    r.squadraSxAB = esito.squadraSxAB.value_or(QString());
    return r;
}

QCoro::Task<std::optional<RispostaFineSet>> showFineSetDialog(QWidget* contesto, FineSetInfo info, QString casaAB,
                                                             ProviderScope& scope)
{
    // Read before the dialog opens, so the preselected time is that of the opening.
    const std::optional<QTime> adesso = scope.clock().now().time();
    const std::optional<FineSetAction> a = co_await ::showFineSetDialog(contesto, info, casaAB, adesso);
    if (!a)
        co_return std::nullopt;
    co_return risposta(*a);
}

QCoro::Task<std::optional<RispostaAssegnazioneCampo>>
showAssegnazioneCampoDialog(QWidget* contesto, int numeroSet, QString nomeA, QString nomeB,
                            bool offriAnnullaFineSetPrecedente)
{
    const std::optional<AssegnazioneCampoResult> r
        = co_await ::showAssegnazioneCampoDialog(offriAnnullaFineSetPrecedente, contesto, numeroSet, nomeA, nomeB);
    if (!r)
        co_return std::nullopt;
    co_return risposta(*r);
}

} // namespace SetDialogsLive
