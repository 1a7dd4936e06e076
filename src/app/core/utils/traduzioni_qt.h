#pragma once
// Qt's own Italian texts (file pickers, context menus, standard buttons), installed at start so
// that no part of the window speaks English.

class QCoreApplication;
class QString;

namespace TraduzioniQt {

// Loads "qtbase_it" from Qt's translations folder into the application; false (and nothing
// installed) when the file is not there. `cartella` replaces Qt's folder when not empty.
bool installa(QCoreApplication& app, const QString& cartella);
bool installa(QCoreApplication& app);

} // namespace TraduzioniQt
