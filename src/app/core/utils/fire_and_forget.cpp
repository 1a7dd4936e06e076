/*
 * Passes an escaped exception to the installed hooks, or prints a warning without them; whatever
 * reporting itself throws is swallowed, since leaving a noexcept function would terminate the
 * program.
 */
#include "core/utils/fire_and_forget.h"

#include "core/utils/app_log.h"
#include "core/utils/error_hooks.h"

#include <QDebug>

namespace detail {

void reportEscapedException(std::exception_ptr error) noexcept
{
    try {
        if (ErrorHooks* hooks = ErrorHooks::installed()) {
            hooks->unhandledError(error);
            return;
        }
        const auto [type, text] = AppLog::describe(error);
        qWarning().noquote() << "Errore non gestito |" << type + QStringLiteral(": ") + text;
    } catch (...) {
    }
}

} // namespace detail
