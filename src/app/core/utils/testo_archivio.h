#pragma once
// The scorer's text for a failure of the local storage. SQLite's own words (a statement, "database
// disk image is malformed", a constraint) mean nothing to a scorer and may show table names: they
// go to the error log, and the screen gets what happened in plain Italian.

#include <QString>

class ProviderScope;

// Records `contesto` and `dettaglio` (the driver's text) in the error log under `modulo`, and
// gives `contesto` + ": " + a plain explanation, for the screen.
QString testoErroreArchivio(ProviderScope& scope, const QString& contesto, const QString& dettaglio,
                            const QString& modulo);

// The plain explanation alone.
QString spiegazioneErroreArchivio();
