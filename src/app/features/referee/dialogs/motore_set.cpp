/*
 * Forwards the line-up and set operations to the match engine and turns its text answers into
 * Esito values. Each function makes one engine call and passes the answer through daTesto(), so
 * success and failure are told apart in a single place. No state is kept here; the caller owns the
 * engine.
 */
#include "features/referee/dialogs/motore_set.h"

#include "providers/referee_provider/referee_provider.h"

namespace MotoreSet {

namespace {

// The engine answers with a text: empty when done (or silently refused), else what went wrong.
Esito daTesto(const QString& errore)
{
    return errore.isEmpty() ? Esito::fatto() : Esito::fallito(errore);
}

} // namespace

Esito iniziaSet(RefereeNotifier& motore, const QDateTime& inizio)
{
    return daTesto(motore.iniziaSet(inizio));
}

Esito insFormazione(RefereeNotifier& motore, const QString& ab, qint64 maglia, int posizione)
{
    // The number is narrowed to int here, so it must fit one.
    return daTesto(motore.insFormazione(ab, int(maglia), posizione));
}

Esito cancFormazione(RefereeNotifier& motore, const QString& ab, qint64 maglia, int posizione)
{
    return daTesto(motore.cancFormazione(ab, int(maglia), posizione));
}

Esito svuotaFormazione(RefereeNotifier& motore, const QString& ab)
{
    return daTesto(motore.svuotaFormazione(ab));
}

Esito ruotaFormazioneDX(RefereeNotifier& motore, const QString& ab)
{
    return daTesto(motore.ruotaFormazioneDX(ab));
}

Esito ruotaFormazioneSX(RefereeNotifier& motore, const QString& ab)
{
    return daTesto(motore.ruotaFormazioneSX(ab));
}

Esito caricaFormazionePrec(RefereeNotifier& motore, const QString& ab, const QMap<int, qint64>& posizioni)
{
    // QMap iterates in ascending key order, so the pairs reach the engine sorted by position.
    QList<QPair<int, int>> coppie;
    for (auto it = posizioni.cbegin(); it != posizioni.cend(); ++it)
        coppie.append({it.key(), int(it.value())});
    return daTesto(motore.caricaFormazionePrec(ab, coppie));
}

Esito esegui(RefereeNotifier& motore, const QString& ab, const FormazioneModel::Operazione& op)
{
    // Every type other than inserisci is carried out as a removal.
    return op.tipo == FormazioneModel::Operazione::Tipo::inserisci ? insFormazione(motore, ab, op.maglia, op.posizione)
                                                                    : cancFormazione(motore, ab, op.maglia, op.posizione);
}

} // namespace MotoreSet
