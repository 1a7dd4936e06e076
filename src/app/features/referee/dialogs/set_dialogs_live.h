#pragma once
// The set dialogs in the answer types of the live screen's presenter (`RefereeScreenPresenter`),
// so that its application presenter opens the real dialogs with one call each:
//   showFineSetDialog            -> SetDialogsLive::showFineSetDialog(contesto, info, casaAB, m_scope)
//   showAssegnazioneCampoDialog  -> SetDialogsLive::showAssegnazioneCampoDialog(...)
//   showInizioSetDialog          -> ::showInizioSetDialog(contesto, m_scope)
//   showFormazioneDialog         -> ::showFormazioneDialog(contesto, m_scope, ab)

#include "features/referee/dialogs/set_dialogs_model.h"
#include "features/referee/referee_presenter.h"

#include <QCoroTask>

#include <optional>

class ProviderScope;
class QWidget;

namespace SetDialogsLive {

RispostaFineSet risposta(const FineSetAction& azione);
RispostaAssegnazioneCampo risposta(const AssegnazioneCampoResult& esito);

// The set end dialog with the device's time of the scope's clock preselected.
QCoro::Task<std::optional<RispostaFineSet>> showFineSetDialog(QWidget* contesto, FineSetInfo info, QString casaAB,
                                                             ProviderScope& scope);
QCoro::Task<std::optional<RispostaAssegnazioneCampo>>
showAssegnazioneCampoDialog(QWidget* contesto, int numeroSet, QString nomeA, QString nomeB,
                            bool offriAnnullaFineSetPrecedente);

} // namespace SetDialogsLive
