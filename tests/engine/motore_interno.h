#pragma once
// The engine's internal steps that the tests drive directly (a set prepared behind the engine's
// back, a match lost, a flag column), reached through a derived class that makes them public.

#include "core/utils/esito.h"
#include "providers/referee_provider/referee_provider.h"

#include <QtTest>

namespace MotoreInterno {

struct Accesso : RefereeNotifier {
    using RefereeNotifier::_dataOraToOrario;
    using RefereeNotifier::_registraPerditaGara;
    using RefereeNotifier::_reloadCurrentSetData;
    using RefereeNotifier::_setFlagAtleta;
    using RefereeNotifier::_varOsservazione;
};

inline void reloadCurrentSetData(RefereeNotifier& e)
{
    (e.*(&Accesso::_reloadCurrentSetData))();
}

inline Esito registraPerditaGara(RefereeNotifier& e, const QString& co)
{
    return (e.*(&Accesso::_registraPerditaGara))(co);
}

inline Esito setFlagAtleta(RefereeNotifier& e, const QString& co, int maglia, const QString& colonna, int valore)
{
    return (e.*(&Accesso::_setFlagAtleta))(co, maglia, colonna, valore);
}

inline QString varOsservazione(const RefereeNotifier& e)
{
    return (e.*(&Accesso::_varOsservazione))();
}

inline QString dataOraToOrario(const std::optional<QString>& dataOra)
{
    return Accesso::_dataOraToOrario(dataOra);
}

} // namespace MotoreInterno

// Readable outcomes in the test log: descrizioneEsito for a message (QVERIFY2), toString for
// QCOMPARE, which frees what it is given.
inline QByteArray descrizioneEsito(const Esito& e)
{
    const char* tipo = e.isFatto() ? "fatto" : e.isRifiutato() ? "rifiutato" : "fallito";
    return QStringLiteral("%1(%2)").arg(QLatin1String(tipo), e.testo()).toUtf8();
}

namespace QTest {
template <>
inline char* toString(const Esito& e)
{
    return qstrdup(descrizioneEsito(e).constData());
}
} // namespace QTest
