#include "features/referee/dialogs/campo_panchina_dialog.h"

#include "features/referee/referee_presenter.h"
#include "widgets/messenger.h"

QDialog* showCampoPanchinaDialog(QWidget* contesto, QString ab, ProviderScope&, std::function<void(int, QString)>)
{
    if (Messenger* m = Messenger::of(contesto))
        m->showNotice(RefereeScreenPresenterDefault::testoInArrivo(QStringLiteral("Campo e panchina squadra %1").arg(ab)),
                      4000);
    return nullptr;
}
