#include "features/referee/dialogs/motore_set.h"

#include "providers/referee_provider/referee_provider.h"

namespace MotoreSet {


Esito iniziaSet(RefereeNotifier& motore, const QDateTime& inizio)
{
    return motore.iniziaSet(inizio);
}

Esito insFormazione(RefereeNotifier& motore, const QString& ab, qint64 maglia, int posizione)
{
    return motore.insFormazione(ab, int(maglia), posizione);
}

Esito cancFormazione(RefereeNotifier& motore, const QString& ab, qint64 maglia, int posizione)
{
    return motore.cancFormazione(ab, int(maglia), posizione);
}

Esito svuotaFormazione(RefereeNotifier& motore, const QString& ab)
{
    return motore.svuotaFormazione(ab);
}

Esito ruotaFormazioneDX(RefereeNotifier& motore, const QString& ab)
{
    return motore.ruotaFormazioneDX(ab);
}

Esito ruotaFormazioneSX(RefereeNotifier& motore, const QString& ab)
{
    return motore.ruotaFormazioneSX(ab);
}

Esito caricaFormazionePrec(RefereeNotifier& motore, const QString& ab, const QMap<int, qint64>& posizioni)
{
    QList<QPair<int, int>> coppie;
    for (auto it = posizioni.cbegin(); it != posizioni.cend(); ++it)
        coppie.append({it.key(), int(it.value())});
    return motore.caricaFormazionePrec(ab, coppie);
}

Esito esegui(RefereeNotifier& motore, const QString& ab, const FormazioneModel::Operazione& op)
{
    return op.tipo == FormazioneModel::Operazione::Tipo::inserisci ? insFormazione(motore, ab, op.maglia, op.posizione)
                                                                    : cancFormazione(motore, ab, op.maglia, op.posizione);
}

} // namespace MotoreSet
