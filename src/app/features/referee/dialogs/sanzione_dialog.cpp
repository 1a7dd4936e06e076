#include "features/referee/dialogs/sanzione_dialog.h"

#include "features/referee/referee_presenter.h"
#include "widgets/messenger.h"

QCoro::Task<std::optional<SanzioneResult>> showSanzioneDialog(QWidget* contesto, QList<Persona>,
                                                             QList<AtletaConPersona>, QList<Formazione>, Gara,
                                                             QString, QString, QList<Scout>, QString, QString)
{
    if (Messenger* m = Messenger::of(contesto))
        m->showNotice(RefereeScreenPresenterDefault::testoInArrivo(QStringLiteral("Sanzione")), 4000);
    co_return std::nullopt;
}
