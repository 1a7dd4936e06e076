#include "features/referee/dialogs/timeout_dialog.h"

#include "widgets/messenger.h"

#include <QWidget>

QCoro::Task<bool> showTimeoutDialog(QWidget* contesto, QString, std::function<void()>)
{
    if (Messenger* m = Messenger::of(contesto))
        m->showNotice(QStringLiteral("Timeout: disponibile in una prossima versione."), 4000);
    co_return false;
}
