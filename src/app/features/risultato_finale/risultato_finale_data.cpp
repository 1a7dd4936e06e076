/*
 * Computes a match's final result from five tables and shares it among watchers. calcola is a
 * plain function of the database: it reads all the rows first, gives up at the first error, then
 * builds the per-set summaries and the totals. The provider keeps one entry per watched match in
 * m_voci; the first watch fills it, invalida fills it again, and each computation ends with the
 * changed signal, after which readers fetch a copy through stato. The handle returned by watch
 * gives its place back when destroyed, and the entry goes with the last one.
 */
#include "features/risultato_finale/risultato_finale_data.h"

#include "core/database/database_helper.h"
#include "core/utils/error_hooks.h"
#include "core/utils/error_logger.h"
#include "models/formazione.h"
#include "models/regole_set.h"
#include "models/set_gara.h"
#include "providers/provider_scope.h"

#include <QDateTime>

namespace {

// Turns rows into models, all or nothing: a query error is passed on and a single unreadable row
// fails the whole list, so totals are never built from part of the data.
template <typename T>
DbResult<QList<T>> righe(const DbResult<QList<QVariantMap>>& rows)
{
    if (!rows)
        return rows.error();
    QList<T> out;
    for (const QVariantMap& r : *rows) {
        auto v = T::fromMap(r);
        if (!v)
            return v.error();
        out.append(*v);
    }
    return out;
}

bool nonVuoto(const std::optional<QString>& t)
{
    return t && !t->isEmpty();
}

} // namespace

QString RisultatoFinaleData::letteraCasa() const
{
    return gara.squadraCasaAB && !gara.squadraCasaAB->isEmpty() ? *gara.squadraCasaAB : QStringLiteral("A");
}

// The blank between date and time becomes "T" because the ISO formats are tried on the text. A
// time with a zone or "Z" is converted to local time, so it can be compared with the stored texts
// that have none.
QDateTime leggiDataOra(const std::optional<QString>& testo)
{
    if (!testo || testo->isEmpty())
        return {};
    QString t = *testo;
    const qsizetype spazio = t.indexOf(QLatin1Char(' '));
    if (spazio >= 0)
        t[spazio] = QLatin1Char('T');
    QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!d.isValid())
        d = QDateTime::fromString(t, Qt::ISODate);
    if (d.isValid() && d.timeSpec() != Qt::LocalTime)
        d = d.toLocalTime();
    return d;
}

std::optional<int> calcDurataMinuti(const std::optional<QString>& inizio, const std::optional<QString>& fine)
{
    const QDateTime a = leggiDataOra(inizio);
    const QDateTime b = leggiDataOra(fine);
    if (!a.isValid() || !b.isValid())
        return std::nullopt;
    const qint64 ms = a.msecsTo(b);
    // 18:00:00 to 18:24:59 is 1,499,000 ms, which gives 24 minutes.
    const qint64 minuti = ms / 60'000; // truncated toward zero
    if (minuti < 0)
        return std::nullopt;
    return static_cast<int>(minuti);
}

DbResult<RisultatoFinaleData> RisultatoFinaleProvider::calcola(DatabaseHelper& db, qint64 g)
{
    auto righeGara = db.select(QStringLiteral("SELECT * FROM tblGara WHERE GaraId = ?"), {g});
    if (!righeGara)
        return righeGara.error();
    if (righeGara->isEmpty())
        return DbError{DbError::Kind::Sql, QStringLiteral("Gara %1 non trovata").arg(g)};
    auto gara = Gara::fromMap(righeGara->first());
    if (!gara)
        return gara.error();

    auto sets = righe<SetGara>(db.select(QStringLiteral("SELECT * FROM tblSet WHERE SetRifGara = ? ORDER BY SetNumero"), {g}));
    if (!sets)
        return sets.error();
    auto tipi = righe<TipoRisultato>(
        db.select(QStringLiteral("SELECT * FROM tblTipoRisultato WHERE TipoRisultatoRifGara = ?"), {g}));
    if (!tipi)
        return tipi.error();
    auto formazioni = righe<Formazione>(db.select(QStringLiteral("SELECT * FROM tblFormazione WHERE FormazioneRifGara = ?"), {g}));
    if (!formazioni)
        return formazioni.error();
    auto timeout = db.select(QStringLiteral("SELECT ScoutNumeroSet, ScoutSquadra FROM tblScout "
                                            "WHERE ScoutRifGara = ? AND ScoutAzioneTipo = 'TO'"),
                             {g});
    if (!timeout)
        return timeout.error();
    auto ufficiali = righe<UfficialeGara>(
        db.select(QStringLiteral("SELECT * FROM tblUfficialeGara WHERE UfficialeGaraRifGara = ? ORDER BY UfficialeGaraId"), {g}));
    if (!ufficiali)
        return ufficiali.error();

    RisultatoFinaleData d;
    d.gara = *gara;
    qint64 righeSet = 0;
    // The box needs a row for each set of the longest possible result: with 3-0 and 3-2 among the
    // result types the sums are 3 and 5, so 5 rows.
    for (const TipoRisultato& t : *tipi)
        righeSet = std::max(righeSet, t.setCasa + t.setOspite);
    // Without usable result types the sets themselves decide, leaving out the deciding ones, with
    // a minimum of 5: 3 sets still give 5 rows, 6 give 6.
    if (righeSet <= 0) {
        qint64 nonDecisivi = 0;
        for (const SetGara& s : *sets)
            if (!s.decisivo)
                ++nonDecisivi;
        righeSet = std::max<qint64>(nonDecisivi, 5);
    }
    d.numeroRigheSet = static_cast<int>(righeSet);
    // insert replaces an earlier value, so when a role occurs twice the row with the higher
    // UfficialeGaraId is kept.
    for (const UfficialeGara& u : *ufficiali)
        d.ufficiali.insert(u.ruolo, u);

    // Substitutions are matched by scoresheet letter, time-outs by "C" and "O"; the letter has to
    // be settled before the sets are counted.
    const QString casa = d.letteraCasa();
    const QString ospite = casa == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A");
    auto sostituzioni = [&](qint64 numero, const QString& lettera) {
        int n = 0;
        for (const Formazione& f : *formazioni) {
            if (f.setNumero != numero || f.squadraAB != lettera)
                continue;
            // Each of the three score fields that is filled counts as one substitution, so a
            // line-up row adds 0 to 3.
            n += nonVuoto(f.cambioPunteggio) + nonVuoto(f.cambioPunteggio2) + nonVuoto(f.cambioPunteggioSZ);
        }
        return n;
    };
    auto timeOut = [&](qint64 numero, const QString& co) {
        int n = 0;
        for (const QVariantMap& r : *timeout)
            if (r.value(QStringLiteral("ScoutNumeroSet")).toLongLong() == numero
                && r.value(QStringLiteral("ScoutSquadra")).toString() == co)
                ++n;
        return n;
    };

    for (const SetGara& s : *sets) {
        SetRiepilogo r;
        r.numero = static_cast<int>(s.numero);
        r.puntiCasa = static_cast<int>(s.puntiCasa.value_or(0));
        r.puntiOspite = static_cast<int>(s.puntiOspite.value_or(0));
        // Equal points, such as 0-0 for a set with no score yet, count as won by neither side.
        r.vintoCasa = r.puntiCasa > r.puntiOspite ? 1 : 0;
        r.vintoOspite = r.puntiOspite > r.puntiCasa ? 1 : 0;
        r.sostituzioniCasa = sostituzioni(s.numero, casa);
        r.sostituzioniOspite = sostituzioni(s.numero, ospite);
        r.timeoutCasa = timeOut(s.numero, QStringLiteral("C"));
        r.timeoutOspite = timeOut(s.numero, QStringLiteral("O"));
        r.durataMinuti = calcDurataMinuti(s.dataOraInizio, s.dataOraFine);
        // The golden set leaves the loop before the totals are touched; moving this test down
        // would add its points and its won set to the match.
        if (s.goldenSet.value_or(false)) {
            d.goldenSet = r;
            continue;
        }
        d.sets.append(r);
        d.puntiTotaliCasa += r.puntiCasa;
        d.puntiTotaliOspite += r.puntiOspite;
        d.setVintiCasa += r.vintoCasa;
        d.setVintiOspite += r.vintoOspite;
        d.sostituzioniTotaliCasa += r.sostituzioniCasa;
        d.sostituzioniTotaliOspite += r.sostituzioniOspite;
        d.timeoutTotaliCasa += r.timeoutCasa;
        d.timeoutTotaliOspite += r.timeoutOspite;
        // The total stays empty until one set has a duration: 25, none and 30 minutes give 55,
        // while no durations at all give none rather than 0.
        if (r.durataMinuti)
            d.durataTotaleMinuti = d.durataTotaleMinuti.value_or(0) + *r.durataMinuti;
    }
    return d;
}

RisultatoFinaleProvider::RisultatoFinaleProvider(ProviderScope& scope)
    : m_scope(scope)
{
}

// Clears the flag the watch handles look at, so a handle released after the provider has gone does
// not call into it.
RisultatoFinaleProvider::~RisultatoFinaleProvider()
{
    *m_vivo = false;
}

std::shared_ptr<void> RisultatoFinaleProvider::watch(qint64 garaId)
{
    Voce& v = m_voci[garaId];
    ++v.watchers;
    // Only the first watcher triggers the computation, which runs at once: changed is emitted
    // before the handle is returned, and later watchers get no signal.
    if (v.watchers == 1)
        calcolaVoce(garaId);
    std::weak_ptr<bool> vivo = m_vivo;
    // The handle carries a null pointer and matters only for its deleter, which runs when the last
    // copy goes. It therefore tests as false even while it holds the watch.
    return std::shared_ptr<void>(nullptr, [this, vivo, garaId](void*) {
        if (auto v = vivo.lock(); v && *v)
            rilascia(garaId);
    });
}

void RisultatoFinaleProvider::rilascia(qint64 garaId)
{
    auto it = m_voci.find(garaId);
    if (it == m_voci.end())
        return;
    if (--it->watchers <= 0)
        m_voci.erase(it);
}

// For a match nobody watches this is a default state, with loading set and no data.
RisultatoFinaleStato RisultatoFinaleProvider::stato(qint64 garaId) const
{
    return m_voci.value(garaId).stato;
}

void RisultatoFinaleProvider::invalida(qint64 garaId)
{
    // Without this check calcolaVoce would create an entry with no watcher, which no release would
    // ever remove.
    if (!m_voci.contains(garaId))
        return;
    calcolaVoce(garaId);
}

void RisultatoFinaleProvider::calcolaVoce(qint64 garaId)
{
    auto r = calcola(m_scope.get<DatabaseHelper>(), garaId);
    // Starts from an empty state: after a failure the previous data are dropped, not shown beside
    // the error.
    RisultatoFinaleStato s;
    s.loading = false;
    if (r) {
        s.data = *r;
    } else if (r.errorMessage() == QStringLiteral("Gara %1 non trovata").arg(garaId)) {
        s.errore = r.errorMessage();
    } else {
        // The driver's own text goes to the error log, the scorer reads a short one.
        ErrorLogOptions opzioni;
        opzioni.modulo = QStringLiteral("risultato_finale");
        opzioni.gareId = garaId;
        m_scope.get<ErrorLogger>().logError(QStringLiteral("Errore calcolo risultato finale: ") + r.errorMessage(),
                                            std::nullopt, TipoErrore::database, opzioni);
        s.errore = r.isStateError() ? QStringLiteral("nessun database della piattaforma aperto")
                                    : QStringLiteral("archivio locale non disponibile");
    }
    m_voci[garaId].stato = s;
    emit changed(garaId);
}
