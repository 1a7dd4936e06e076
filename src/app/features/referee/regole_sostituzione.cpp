/*
 * Works out how a player who must leave can be replaced, from the line-up rows, the athletes and
 * the recorded events. An athlete can answer to two shirt numbers, so the lookups go through
 * atletaDellaMaglia or haMaglia where a plain comparison could miss him.
 * _determinaTipoSostituzione leans on _isAtletaDisponibilePerRientro, which leans on
 * magliaBloccata. Nothing is kept between calls, so the answers are as fresh as the lists passed
 * in.
 */
#include "features/referee/regole_sostituzione.h"

namespace RegoleSostituzione {

bool presente(const std::optional<qint64>& n)
{
    return n && *n > 0;
}

bool coppiaAperta(const Formazione& f)
{
    return presente(f.cambioNumeroMaglia) && (!f.cambioPunteggio2 || f.cambioPunteggio2->isEmpty());
}

const AtletaConPersona* atletaDellaMaglia(const QList<AtletaConPersona>& atleti, qint64 maglia)
{
    const AtletaConPersona* registrato = nullptr;
    for (const AtletaConPersona& a : atleti) {
        if (!a.haMaglia(maglia))
            continue;
        // A shown shirt wins even after a registered match was noted: if one athlete is registered
        // with 7 but shows 12, and a later one shows 7, shirt 7 means the later one.
        if (a.magliaEffettiva() == maglia)
            return &a;
        if (!registrato)
            registrato = &a;
    }
    return registrato;
}

qint64 magliaInFormazione(const QList<AtletaConPersona>& atleti, const QList<Formazione>& formazioni, qint64 maglia)
{
    const AtletaConPersona* a = atletaDellaMaglia(atleti, maglia);
    if (!a)
        return maglia;
    for (const Formazione& f : formazioni) {
        // The first row that names him decides; within a row the starter is tried first, then the
        // regular and exceptional substitutes, then the libero.
        for (const std::optional<qint64>& n : {std::optional<qint64>(f.numeroMaglia), f.cambioNumeroMaglia,
                                               f.cambioNumeroMagliaSZ, f.cambioNumeroMagliaLibero}) {
            if (presente(n) && a->haMaglia(*n))
                return *n;
        }
    }
    return a->magliaEffettiva().value_or(maglia);
}

bool magliaTra(const QList<AtletaConPersona>& atleti, const QSet<int>& maglie, qint64 maglia)
{
    // The number itself is tested first, so a shirt that belongs to no listed athlete can still be
    // found.
    if (maglie.contains(static_cast<int>(maglia)))
        return true;
    const AtletaConPersona* a = atletaDellaMaglia(atleti, maglia);
    return a && a->isIndisponibile(maglie);
}

bool magliaBloccata(qint64 maglia, const std::optional<QList<Scout>>& scouts, std::optional<int> numeroSet,
                    const QString& co, const AtletaConPersona* atleta)
{
    if (!scouts)
        return false;
    const QString testo = QString::number(maglia);
    for (const Scout& s : *scouts) {
        if (s.squadra != co)
            continue;
        const std::optional<QString> valore = s.varValore();
        if (!valore)
            continue;
        bool numero = false;
        const qint64 n = valore->toLongLong(&numero);
        // Equal text is enough without an athlete. The other number needs one: for shirt 12 of an
        // athlete registered with 7, an event on "7" matches through haMaglia(7).
        if (*valore != testo && !(atleta && numero && atleta->haMaglia(n)))
            continue;
        if (s.azioneTipo == QLatin1String("SQ"))
            return true;
        // With no set number given, an expulsion bars nobody, while the disqualification above has
        // already returned.
        if (s.azioneTipo == QLatin1String("ES") && numeroSet && s.numeroSet == *numeroSet)
            return true;
    }
    return false;
}

} // namespace RegoleSostituzione

using namespace RegoleSostituzione;

QString _determinaTipoSostituzione(const QList<AtletaConPersona>& atleti, const QList<Formazione>& formazioni,
                                   int maxSostituzioni, int magliaOut, int sostituzioniEffettuate,
                                   const QString& squadraCO, const std::optional<QList<Scout>>& scouts,
                                   std::optional<int> currentSetNumber)
{
    const QString so = QStringLiteral("SO");
    const QString sz = QStringLiteral("SZ");
    const bool restano = sostituzioniEffettuate < maxSostituzioni;
    for (const Formazione& f : formazioni) {
        // A row without a starter must not match a zero shirt.
        if (f.numeroMaglia < 1)
            continue;
        // An exceptional substitute who leaves is replaced exceptionally again, whatever the
        // number of substitutions left.
        if (presente(f.cambioNumeroMagliaSZ) && *f.cambioNumeroMagliaSZ == magliaOut)
            return sz;
        // A filled second score means the row's pair is used up, so the starter can leave only by
        // SZ even when substitutions remain. With 6 made out of 6 the answer is SZ too.
        if (f.numeroMaglia == magliaOut)
            return (!f.cambioPunteggio2 || f.cambioPunteggio2->isEmpty()) && restano ? so : sz;
        if (presente(f.cambioNumeroMaglia) && *f.cambioNumeroMaglia == magliaOut) {
            // A regular substitute can leave regularly only for his own starter, so the type
            // depends on whether that starter may return.
            const bool rientro = _isAtletaDisponibilePerRientro(atleti, currentSetNumber, formazioni,
                                                                static_cast<int>(f.numeroMaglia), scouts, squadraCO);
            return rientro && restano ? so : sz;
        }
    }
    // Reached when no row names the shirt; the substitution count plays no part here.
    return so;
}

bool _isAtletaDisponibilePerRientro(const QList<AtletaConPersona>& atleti, std::optional<int> currentSetNumber,
                                    const QList<Formazione>& formazioni, int magliaTitolare,
                                    const std::optional<QList<Scout>>& scouts, const QString& squadraCO)
{
    const AtletaConPersona* a = atletaDellaMaglia(atleti, magliaTitolare);
    if (!a)
        return false;
    if (a->atleta.infortunato || a->atleta.escluso || a->atleta.libero1 || a->atleta.libero2)
        return false;
    // A starter who is on court as somebody's exceptional substitute cannot also return to his own
    // row.
    for (const Formazione& f : formazioni) {
        if (presente(f.cambioNumeroMagliaSZ) && *f.cambioNumeroMagliaSZ == magliaTitolare)
            return false;
    }
    if (!scouts)
        return true;
    return !magliaBloccata(magliaTitolare, scouts, currentSetNumber, squadraCO, a);
}

bool _hasSostitutiDisponibili(const QList<AtletaConPersona>& atleti, std::optional<int> currentSetNumber,
                              const QList<Formazione>& formazioni, int magliaOut,
                              const std::optional<QList<Scout>>& scouts, const QString& squadraCO)
{
    // Collects the shirts that cannot come in: for each filled row, the player of the row even
    // when a libero covers him, and the libero.
    QSet<qint64> occupate;
    for (const Formazione& f : formazioni) {
        if (f.numeroMaglia < 1)
            continue;
        // The player under a libero is neither on the bench nor free to come in.
        occupate.insert(f.numeroMagliaSottoLibero());
        if (presente(f.cambioNumeroMagliaLibero))
            occupate.insert(*f.cambioNumeroMagliaLibero);
    }
    for (const AtletaConPersona& a : atleti) {
        const Atleta& at = a.atleta;
        if (at.libero1 || at.libero2 || at.escluso || at.infortunato)
            continue;
        const auto m = a.magliaEffettiva();
        if (!m)
            continue;
        if (occupate.contains(*m) || *m == magliaOut)
            continue;
        // Passing the athlete makes a sanction under his other number count as well.
        if (magliaBloccata(*m, scouts, currentSetNumber, squadraCO, &a))
            continue;
        return true;
    }
    return false;
}

std::optional<int> _trovaTitolarePerSostituto(const QList<Formazione>& formazioni, int maglia)
{
    // Closed pairs are passed over, so a substitute whose starter is already back yields none.
    for (const Formazione& f : formazioni) {
        if (presente(f.cambioNumeroMaglia) && *f.cambioNumeroMaglia == maglia
            && (!f.cambioPunteggio2 || f.cambioPunteggio2->isEmpty()))
            return static_cast<int>(f.numeroMaglia);
    }
    return std::nullopt;
}
