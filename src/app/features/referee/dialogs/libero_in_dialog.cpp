#include "features/referee/dialogs/libero_in_dialog.h"

#include "widgets/messenger.h"

#include <QWidget>

QCoro::Task<std::optional<int>>
showLiberoInDialog(QWidget* contesto, QList<AtletaConPersona>, std::optional<QDate>, QList<Formazione>, bool, bool,
                   QString, std::optional<QString>, int, QString, int, std::optional<QString>, QString, int, QString,
                   QList<RegolaAtleti>, QString)
{
    if (Messenger* m = Messenger::of(contesto))
        m->showNotice(QStringLiteral("Libero IN: disponibile in una prossima versione."), 4000);
    co_return std::nullopt;
}
