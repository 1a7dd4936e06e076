/*
 * Loads Qt's Italian catalogue from the chosen folder and installs it on the application.
 */
#include "core/utils/traduzioni_qt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

namespace TraduzioniQt {

bool installa(QCoreApplication& app, const QString& cartella)
{
    const QString dove = cartella.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : cartella;
    // The application owns the translator, which must stay alive while installed; a failed load
    // deletes it at once instead of keeping it until exit.
    auto* traduttore = new QTranslator(&app);
    if (!traduttore->load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"), QStringLiteral("_"), dove)) {
        delete traduttore;
        return false;
    }
    return QCoreApplication::installTranslator(traduttore);
}

bool installa(QCoreApplication& app)
{
    return installa(app, QString());
}

} // namespace TraduzioniQt
