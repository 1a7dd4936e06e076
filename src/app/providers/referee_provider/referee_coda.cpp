#include "providers/referee_provider/referee_coda.h"

#include "providers/provider_scope.h"

#if __has_include("core/network/sync_service.h")
#include "core/network/sync_service.h"
#define REFEREE_CON_SYNC 1
#else
#include "core/database/database_helper.h"
#define REFEREE_CON_SYNC 0
#endif

#if __has_include("providers/note_gara_provider.h")
#include "providers/note_gara_provider.h"
#define REFEREE_CON_NOTE 1
#else
#define REFEREE_CON_NOTE 0
#endif

using namespace SyncItems;

#if REFEREE_CON_SYNC

DbStatus RefereeCoda::addSync(const QString& cosa, const Gara& gara, const SyncPairs& pairs)
{
    return m_scope.get<SyncService>().addSync(cosa, gara, pairs);
}

DbStatus RefereeCoda::queueInsSet(const Gara& gara, int setNumero, const QString& squadraSxAB, bool decisivo)
{
    return m_scope.get<SyncService>().queueInsSet(gara, setNumero, squadraSxAB, decisivo);
}

DbStatus RefereeCoda::queuePossessoPalla(const Gara& gara, int setNumero, const QString& squadraAB)
{
    return m_scope.get<SyncService>().queuePossessoPalla(gara, setNumero, squadraAB);
}

DbStatus RefereeCoda::queueRuotaFormazioneDX(const Gara& gara, bool isCasa, int setNumero)
{
    return m_scope.get<SyncService>().queueRuotaFormazioneDX(gara, isCasa, setNumero);
}

DbStatus RefereeCoda::queueRuotaFormazioneSX(const Gara& gara, bool isCasa, int setNumero)
{
    return m_scope.get<SyncService>().queueRuotaFormazioneSX(gara, isCasa, setNumero);
}

DbStatus RefereeCoda::queueSvuotaFormazione(const Gara& gara, bool isCasa, int setNumero)
{
    return m_scope.get<SyncService>().queueSvuotaFormazione(gara, isCasa, setNumero);
}

DbStatus RefereeCoda::queueInsFormazione(const Gara& gara, bool isCasa, int maglia, int setNumero, int posizione)
{
    return m_scope.get<SyncService>().queueInsFormazione(gara, isCasa, maglia, setNumero, posizione);
}

DbStatus RefereeCoda::queueCancFormazione(const Gara& gara, bool isCasa, int maglia, int setNumero, int posizione)
{
    return m_scope.get<SyncService>().queueCancFormazione(gara, isCasa, maglia, setNumero, posizione);
}

DbStatus RefereeCoda::queueInsFormazionePrec(const Gara& gara, bool isCasa, int setNumero,
                                             const QList<std::pair<int, int>>& formazione)
{
    return m_scope.get<SyncService>().queueInsFormazionePrec(gara, isCasa, setNumero, formazione);
}

DbStatus RefereeCoda::queueSalvaScout(const Gara& gara, const ScoutSync& scout)
{
    return m_scope.get<SyncService>().queueSalvaScout(gara, scout);
}

DbStatus RefereeCoda::queueEliminaScout(const QString& codice, const Gara& gara, const EliminaScoutOpzioni& opzioni)
{
    return m_scope.get<SyncService>().queueEliminaScout(codice, gara, opzioni);
}

DbStatus RefereeCoda::queueModificaFormazioneAtleta(const Gara& gara, int magliaIn, int magliaOut, bool isCasa,
                                                    const QString& squadraAB, int setNumero, const QString& dataOra,
                                                    const QString& punteggio)
{
    return m_scope.get<SyncService>().queueModificaFormazioneAtleta(gara, magliaIn, magliaOut, isCasa, squadraAB,
                                                                    setNumero, dataOra, punteggio);
}

#else

namespace {

QString num(qint64 n)
{
    return QString::number(n);
}

} // namespace

// Without the synchroniser in the build: the same texts, stored as queue rows, chained to the
// match's previous item. Nothing starts a pass; the synchroniser sends them once it runs.
DbStatus RefereeCoda::addSync(const QString& cosa, const Gara& gara, const SyncPairs& pairs)
{
    const SyncGaraRef ref(gara);
    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    const auto precedente = db.getUltimoSincroId(ref.garaId, ref.codiceSbloccoReferto);
    if (!precedente)
        return precedente.error();
    const QString dati = buildSincroDati(ref.codiceSbloccoReferto, ref.garaIdPortalePerSincro(), cosa, pairs,
                                         *precedente, m_scope.clock().nowMs());
    const auto id = db.addSincronizzazione(ref.garaId, dati);
    if (!id)
        return id.error();
    return {};
}

DbStatus RefereeCoda::queueInsSet(const Gara& gara, int setNumero, const QString& squadraSxAB, bool decisivo)
{
    return addSync(Cosa::InsSet, gara,
                   {{QStringLiteral("SetNumero"), num(setNumero)},
                    {QStringLiteral("SetSquadraSxAB"), squadraSxAB},
                    {QStringLiteral("SetPossessoPallaAB"), QString()},
                    {QStringLiteral("SetDecisivo"), flag(decisivo)},
                    {QStringLiteral("SetTerminato"), QStringLiteral("0")},
                    {QStringLiteral("SetStato"), QStringLiteral("0")},
                    {QStringLiteral("SetPuntiCasa"), QStringLiteral("0")},
                    {QStringLiteral("SetPuntiOspite"), QStringLiteral("0")}});
}

DbStatus RefereeCoda::queuePossessoPalla(const Gara& gara, int setNumero, const QString& squadraAB)
{
    return addSync(Cosa::PossessoPalla, gara,
                   {{QStringLiteral("SetNumero"), num(setNumero)}, {QStringLiteral("possesso"), squadraAB}});
}

DbStatus RefereeCoda::queueRuotaFormazioneDX(const Gara& gara, bool isCasa, int setNumero)
{
    return addSync(Cosa::RuotaFormazioneDX, gara,
                   {{QStringLiteral("SetNumero"), num(setNumero)},
                    {QStringLiteral("SquadraAB"), squadraAB(gara.squadraCasaAB, isCasa)}});
}

DbStatus RefereeCoda::queueRuotaFormazioneSX(const Gara& gara, bool isCasa, int setNumero)
{
    return addSync(Cosa::RuotaFormazioneSX, gara,
                   {{QStringLiteral("SetNumero"), num(setNumero)},
                    {QStringLiteral("SquadraAB"), squadraAB(gara.squadraCasaAB, isCasa)}});
}

DbStatus RefereeCoda::queueSvuotaFormazione(const Gara& gara, bool isCasa, int setNumero)
{
    return addSync(Cosa::SvuotaFormazione, gara,
                   {{QStringLiteral("SetNumero"), num(setNumero)},
                    {QStringLiteral("SquadraAB"), squadraAB(gara.squadraCasaAB, isCasa)}});
}

DbStatus RefereeCoda::queueInsFormazione(const Gara& gara, bool isCasa, int maglia, int setNumero, int posizione)
{
    return addSync(Cosa::InsFormazione, gara,
                   {{QStringLiteral("SetNumero"), num(setNumero)},
                    {QStringLiteral("SquadraAB"), squadraAB(gara.squadraCasaAB, isCasa)},
                    {QStringLiteral("maglia"), num(maglia)},
                    {QStringLiteral("posizione"), num(posizione)}});
}

DbStatus RefereeCoda::queueCancFormazione(const Gara& gara, bool isCasa, int maglia, int setNumero, int posizione)
{
    return addSync(Cosa::CancFormazione, gara,
                   {{QStringLiteral("SetNumero"), num(setNumero)},
                    {QStringLiteral("SquadraAB"), squadraAB(gara.squadraCasaAB, isCasa)},
                    {QStringLiteral("maglia"), num(maglia)},
                    {QStringLiteral("posizione"), num(posizione)}});
}

DbStatus RefereeCoda::queueInsFormazionePrec(const Gara& gara, bool isCasa, int setNumero,
                                             const QList<std::pair<int, int>>& formazione)
{
    SyncPairs pairs{{QStringLiteral("SetNumero"), num(setNumero)},
                    {QStringLiteral("SquadraAB"), squadraAB(gara.squadraCasaAB, isCasa)}};
    for (const auto& [posizione, maglia] : formazione)
        pairs.append({QStringLiteral("p") + num(posizione), num(maglia)});
    return addSync(Cosa::InsFormazionePrec, gara, pairs);
}

DbStatus RefereeCoda::queueSalvaScout(const Gara& gara, const ScoutSync& scout)
{
    return addSync(Cosa::SalvaScout, gara, salvaScoutPairs(scout));
}

DbStatus RefereeCoda::queueEliminaScout(const QString& codice, const Gara& gara, const EliminaScoutOpzioni& opzioni)
{
    return addSync(Cosa::EliminaScout, gara, eliminaScoutPairs(codice, opzioni));
}

DbStatus RefereeCoda::queueModificaFormazioneAtleta(const Gara& gara, int magliaIn, int magliaOut, bool isCasa,
                                                    const QString& squadraAB, int setNumero, const QString& dataOra,
                                                    const QString& punteggio)
{
    return addSync(Cosa::ModificaFormazioneAtleta, gara,
                   {{QStringLiteral("NoteGara"), QStringLiteral("1")},
                    {QStringLiteral("DataOra"), sqlLiteral(dataOra)},
                    {QStringLiteral("SetNumero"), num(setNumero)},
                    {QStringLiteral("Punteggio"), punteggio},
                    {QStringLiteral("ab"), squadraAB},
                    {QStringLiteral("casa"), flag(isCasa)},
                    {QStringLiteral("vars"), QStringLiteral("AtletaId_In=%1&AtletaId_Out=%2").arg(magliaIn).arg(magliaOut)},
                    {QStringLiteral("SquadraAB"), squadraAB},
                    {QStringLiteral("AtletaId_In"), num(magliaIn)},
                    {QStringLiteral("AtletaId_Out"), num(magliaOut)}});
}

#endif

DbStatus RefereeCoda::notaModificaFormazioneAtleta(bool isCasa, const Gara& gara, int magliaIn, int magliaOut)
{
#if REFEREE_CON_NOTE
    return m_scope.get<NoteGaraService>().notaModificaFormazioneAtleta(isCasa, gara, magliaIn, magliaOut);
#else
    Q_UNUSED(isCasa);
    Q_UNUSED(gara);
    Q_UNUSED(magliaIn);
    Q_UNUSED(magliaOut);
    return {};
#endif
}
