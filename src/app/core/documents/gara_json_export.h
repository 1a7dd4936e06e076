#pragma once
// The match data document: the JSON text of one stored match (`esportaGaraJson`), read by the
// scoresheet PDF and shown by the utility screen. The platform server sends matches in the same
// form and the import reads it back (see providers/gare_import.cpp).
//
// The document's key order, its two-blank indentation and the absence of a final newline are part
// of the format: it is written with OrderedJson, never with QJsonDocument (which sorts keys).

#include "core/utils/esito.h"

#include <QString>
#include <QVariant>

#include <optional>

class ProviderScope;

// The document of the match `garaId` of the open platform database.
// Refused with "Gara <id> non trovata" when the match is not stored; failed (recorded in the error
// log) when the platform database cannot be read.
EsitoDi<QString> esportaGaraJson(ProviderScope& scope, qint64 garaId);

namespace GaraJsonExport {
// The date-time form of the document: "YYYY-MM-DDTHH:MM:SS" for a text that reads as an ISO-8601
// date-time (lenient: optional hyphens and colons, blank or "T", fraction, zone), the trimmed text
// itself when it does not, none for NULL, "" or "null".
std::optional<QString> formatDataOra(const QVariant& value);
// "12-10" or "12:10" -> (12, 10); each none when not a whole number; both none for fewer parts.
std::pair<std::optional<qint64>, std::optional<qint64>> parsePunteggio(const QVariant& value);
} // namespace GaraJsonExport
