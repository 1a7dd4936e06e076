#include "features/referee/dialogs/riepilogo_sanzioni_dialog.h"

#include "features/referee/referee_presenter.h"
#include "widgets/messenger.h"

QCoro::Task<void> showRiepilogoSanzioniDialog(QWidget* contesto, QList<Scout>, Gara, QList<SetGara>)
{
    if (Messenger* m = Messenger::of(contesto))
        m->showNotice(RefereeScreenPresenterDefault::testoInArrivo(QStringLiteral("Riepilogo sanzioni")), 4000);
    co_return;
}
