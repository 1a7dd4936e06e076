#pragma once
// The set and line-up dialogs' only way into the match engine: one small function per operation,
// each giving the shared outcome type, so that the dialogs never depend on how the engine reports.

#include "core/utils/esito.h"
#include "features/referee/dialogs/formazione_model.h"

#include <QDateTime>
#include <QMap>
#include <QString>

class RefereeNotifier;

namespace MotoreSet {

Esito iniziaSet(RefereeNotifier& motore, const QDateTime& inizio);
Esito insFormazione(RefereeNotifier& motore, const QString& ab, qint64 maglia, int posizione);
Esito cancFormazione(RefereeNotifier& motore, const QString& ab, qint64 maglia, int posizione);
Esito svuotaFormazione(RefereeNotifier& motore, const QString& ab);
Esito ruotaFormazioneDX(RefereeNotifier& motore, const QString& ab);
Esito ruotaFormazioneSX(RefereeNotifier& motore, const QString& ab);
Esito caricaFormazionePrec(RefereeNotifier& motore, const QString& ab, const QMap<int, qint64>& posizioni);

// One step of a gesture's plan.
Esito esegui(RefereeNotifier& motore, const QString& ab, const FormazioneModel::Operazione& op);

} // namespace MotoreSet
