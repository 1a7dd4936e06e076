#pragma once
// The central server's address chosen by an installer or a tester: given once on the command line
// ("--server-centrale=https://host" or "--server-centrale https://host"), kept in the application
// database so that it holds before any platform is chosen and across restarts. An empty value
// ("--server-centrale=") forgets it, and the default address applies again.

#include "core/utils/esito.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class ProviderScope;

namespace ServerCentrale {

inline constexpr const char* kOpzione = "--server-centrale";

// The option's value among the program's arguments; none when the option is absent.
std::optional<QString> daArgomenti(const QStringList& argomenti);

// A base address the lists and logos can be asked from: http or https with a host, no query.
bool indirizzoValido(const QString& indirizzo);

// Stores the option's value when the arguments carry it (an empty value forgets the stored one).
// A malformed address is refused with the scorer's text, and the stored one is kept.
Esito applicaArgomenti(ProviderScope& scope, const QStringList& argomenti);

// The stored address; none when nothing is stored or the application database cannot be read.
std::optional<QString> memorizzato(ProviderScope& scope);

// Where the address in use comes from, for the diagnostics: the stored address (`memorizzato`),
// else the platform's setting among `impostazioni`, else the default.
QString origine(const std::optional<QString>& memorizzato, const QMap<QString, QString>& impostazioni);

} // namespace ServerCentrale
