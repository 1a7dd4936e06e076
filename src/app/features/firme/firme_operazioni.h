#pragma once
// The writes of the signatures: a signature stored in its column of the match row, the cancelling
// of one post-match signature, and the cancelling of the four pre-match signatures. Each is one
// transaction that holds the rows AND the synchronisation items (the signature and its item reach
// the disk together or not at all); after the commit the stored row becomes the current match.
//
// Operations never throw: a failure is recorded in the error log (never with the signature's
// value: it is personal data) and comes back as a failed `Esito` with a short Italian text.

#include "core/utils/esito.h"
#include "models/gara.h"

#include <QStringList>

#include <optional>

class ProviderScope;

// What follows a post-match signature.
enum class FirmaPostAction { none, creaGoldenSet, elaboraGaraTerminata };

namespace FirmeOperazioni {

// The ten signature fields, each the column name without its "Gara" prefix.
const QStringList& campiFirma();
// The value of a signature field of the row; none for another name.
std::optional<QString> firmaDi(const Gara& gara, const QString& campo);
// A copy of the row whose field holds `valore`; any other name leaves the copy unchanged.
Gara conFirma(const Gara& gara, const QString& campo, const std::optional<QString>& valore);

// Stores `valore` in the column "Gara" + `campo` of the match and queues it ("Firma"). With
// `creaGoldenSet` the golden set is created in the same transaction, after the signature and
// before its item, which then carries gs=1 and gsN=the new set's number.
Esito salvaFirma(ProviderScope& scope, const Gara& gara, const QString& campo, const QString& valore,
                 FirmaPostAction postAction = FirmaPostAction::none);
// Clears the column and queues "Annulla" + the column name.
Esito annullaFirma(ProviderScope& scope, const Gara& gara, const QString& campo);

// The line-up rows of the match that carry a shirt number (any set, either team).
EsitoDi<qint64> contaFormazioniConMaglia(ProviderScope& scope, qint64 garaId);
// Clears the four pre-match signatures, leaves a dated observation and queues both; refused with
// the scorer's text while a line-up row has a shirt number.
Esito annullaFirmePrePartita(ProviderScope& scope, const Gara& gara);

} // namespace FirmeOperazioni
