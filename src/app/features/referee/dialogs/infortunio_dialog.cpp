#include "features/referee/dialogs/infortunio_dialog.h"

#include "widgets/messenger.h"

#include <QWidget>

QCoro::Task<std::optional<InfortunioResult>>
showInfortunioDialog(QWidget* contesto, QString, QList<Formazione>, QList<AtletaConPersona>, QString, int,
                     QList<RegolaAtleti>, std::optional<QDate>)
{
    if (Messenger* m = Messenger::of(contesto))
        m->showNotice(QStringLiteral("Infortunio: disponibile in una prossima versione."), 4000);
    co_return std::nullopt;
}
