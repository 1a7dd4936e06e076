#include "features/referee/dialogs/modifica_punteggio_dialog.h"

#include "widgets/messenger.h"

#include <QWidget>

QCoro::Task<std::optional<ModificaPunteggioResult>>
showModificaPunteggioDialog(QWidget* contesto, bool, QString, QString, int, int, int)
{
    if (Messenger* m = Messenger::of(contesto))
        m->showNotice(QStringLiteral("Correzione del punteggio: disponibile in una prossima versione."), 4000);
    co_return std::nullopt;
}
