#include "features/referee/dialogs/osservazione_dialog.h"

#include "features/referee/referee_presenter.h"
#include "providers/provider_scope.h"
#include "widgets/messenger.h"

QCoro::Task<bool> showOsservazioneDialog(QWidget* contesto, Gara gara, bool goldenSet, RefereeState state,
                                         std::optional<QString> preselectedSquadraAB, bool readOnly)
{
    ProviderScope* scope = contesto ? ProviderScope::of(contesto) : nullptr;
    if (!scope)
        co_return false;
    co_return co_await showOsservazioneDialog(*scope, contesto, std::move(gara), goldenSet, std::move(state),
                                              std::move(preselectedSquadraAB), readOnly);
}

QCoro::Task<bool> showOsservazioneDialog(ProviderScope&, QWidget* contesto, Gara, bool, RefereeState,
                                         std::optional<QString>, bool)
{
    if (Messenger* m = Messenger::of(contesto))
        m->showNotice(RefereeScreenPresenterDefault::testoInArrivo(QStringLiteral("Osservazioni")), 4000);
    co_return false;
}
