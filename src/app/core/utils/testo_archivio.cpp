/*
 * Logs a storage failure with its technical detail as a database error, then joins the same
 * context to a fixed explanation for the screen, so the detail is in the log entry but not in the
 * returned text.
 */
#include "core/utils/testo_archivio.h"

#include "core/utils/error_logger.h"
#include "core/provider_scope.h"

QString spiegazioneErroreArchivio()
{
    return QStringLiteral("i dati salvati su questo dispositivo non sono leggibili o non si possono modificare. "
                          "Riprovare; se il problema continua contattare l'assistenza.");
}

QString testoErroreArchivio(ProviderScope& scope, const QString& contesto, const QString& dettaglio,
                            const QString& modulo)
{
    scope.get<ErrorLogger>().logError(contesto + QStringLiteral(": ") + dettaglio, std::nullopt, TipoErrore::database,
                                      {.modulo = modulo});
    return contesto + QStringLiteral(": ") + spiegazioneErroreArchivio();
}
