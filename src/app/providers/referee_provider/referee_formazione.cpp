// Line-up editing of one team in the current set. No event is written: the server learns the
// line-up through the items queued here.

#include "providers/referee_provider/referee_provider.h"

#include "providers/referee_provider/referee_coda.h"
#include "providers/provider_scope.h"
#include "providers/referee_provider/referee_rules.h"

using namespace RefereeRules;

namespace {

// The three placeholders are bound in this order: match id, team letter, set number. A condition
// added after the filter takes its value after them, while the value of a SET clause goes before
// them, because its placeholder comes earlier in the statement.
const QString kDoveSquadra = QStringLiteral(
    "FormazioneRifGara = ? AND FormazioneSquadraAB = ? AND FormazioneSetNumero = ?");

} // namespace

// Puts a shirt at one position of the current set as an update or an insert, so calling it again
// for the same position replaces the shirt and adds no second row. The queued item is the same in
// both cases. Only the letter is checked here; shirt and position are taken as given.
Esito RefereeNotifier::insFormazione(const QString& ab, int maglia, int posizione)
{
    if (!letteraValida(ab))
        return valoreNonValido(__func__, ab);
    const auto gara = garaCorrente();
    if (!gara)
        return Esito::rifiutato();
    Lavoro l = nuovoLavoro(*gara);
    const int n = l.numeroSet;
    try {
        RefereeDb d = db();
        RefereeTransazione t(d);
        // The lookup decides between UPDATE and INSERT, so it runs after the transaction object is
        // created, together with the write that depends on it.
        const auto esistenti = d.seleziona(
            QStringLiteral("SELECT FormazioneId FROM tblFormazione WHERE %1 AND FormazionePosizione = ?").arg(kDoveSquadra),
            {gara->id, ab, n, posizione});
        if (!esistenti.isEmpty()) {
            d.esegui(QStringLiteral("UPDATE tblFormazione SET FormazioneNumeroMaglia = ? WHERE %1 AND "
                                    "FormazionePosizione = ?")
                         .arg(kDoveSquadra),
                     {maglia, gara->id, ab, n, posizione});
        } else {
            d.inserisci(QStringLiteral("tblFormazione"), {{QStringLiteral("FormazioneRifGara"), gara->id},
                                                          {QStringLiteral("FormazioneSquadraAB"), ab},
                                                          {QStringLiteral("FormazioneSetNumero"), n},
                                                          {QStringLiteral("FormazionePosizione"), posizione},
                                                          {QStringLiteral("FormazioneNumeroMaglia"), maglia}});
        }
        const Gara g = *gara;
        // The queue wants a home flag, not a letter: with casaAB equal to "B", an ab of "B" gives
        // true and any other letter false.
        const bool casa = ab == l.casaAB;
        // The closure captures copies, so it does not depend on the locals of this method still
        // existing when the queue runs it.
        l.coda.append([g, casa, maglia, n, posizione](RefereeCoda& s) {
            return s.queueInsFormazione(g, casa, maglia, n, posizione);
        });
        // Takes the transaction and the queued work together, so the item has to be in l.coda
        // before this call.
        confermaLavoro(t, l);
    } catch (const RefereeErrore& e) {
        return fallimento(e, __func__);
    }
    return concludi(l);
}

// Empties a position whatever shirt stands there: maglia is not part of the DELETE condition and
// only travels in the queued item. If the position has no row, the statement matches nothing and
// the item is queued all the same.
Esito RefereeNotifier::cancFormazione(const QString& ab, int maglia, int posizione)
{
    if (!letteraValida(ab))
        return valoreNonValido(__func__, ab);
    const auto gara = garaCorrente();
    if (!gara)
        return Esito::rifiutato();
    Lavoro l = nuovoLavoro(*gara);
    const int n = l.numeroSet;
    const Gara g = *gara;
    const bool casa = ab == l.casaAB;
    // inTransazione hands back a value only on failure; that value is returned as it is and
    // concludi is skipped. The outer lambda can capture by reference because it is used during
    // this call, while the queued one inside it keeps copies.
    if (const auto errore = inTransazione(l, __func__, [&](RefereeDb& d) {
            d.esegui(QStringLiteral("DELETE FROM tblFormazione WHERE %1 AND FormazionePosizione = ?").arg(kDoveSquadra),
                     {gara->id, ab, n, posizione});
            l.coda.append([g, casa, maglia, n, posizione](RefereeCoda& s) {
                return s.queueCancFormazione(g, casa, maglia, n, posizione);
            });
        }))
        return *errore;
    return concludi(l);
}

// Removes all rows of the team in the current set; other sets and the other team stay untouched
// because the filter binds match, letter and set number.
Esito RefereeNotifier::svuotaFormazione(const QString& ab)
{
    if (!letteraValida(ab))
        return valoreNonValido(__func__, ab);
    const auto gara = garaCorrente();
    if (!gara)
        return Esito::rifiutato();
    Lavoro l = nuovoLavoro(*gara);
    const int n = l.numeroSet;
    const Gara g = *gara;
    const bool casa = ab == l.casaAB;
    if (const auto errore = inTransazione(l, __func__, [&](RefereeDb& d) {
            d.esegui(QStringLiteral("DELETE FROM tblFormazione WHERE %1").arg(kDoveSquadra), {gara->id, ab, n});
            l.coda.append([g, casa, n](RefereeCoda& s) { return s.queueSvuotaFormazione(g, casa, n); });
        }))
        return *errore;
    return concludi(l);
}

// Replaces the whole line-up of the current set with the given pairs of position and shirt.
// Nothing is read from an earlier set here: the caller supplies the pairs. An empty list leaves
// the team with no rows and queues an empty map.
Esito RefereeNotifier::caricaFormazionePrec(const QString& ab, const QList<QPair<int, int>>& posizioneMaglia)
{
    if (!letteraValida(ab))
        return valoreNonValido(__func__, ab);
    const auto gara = garaCorrente();
    if (!gara)
        return Esito::rifiutato();
    Lavoro l = nuovoLavoro(*gara);
    const int n = l.numeroSet;
    const Gara g = *gara;
    const bool casa = ab == l.casaAB;
    // The same pairs in the std::pair form used for the queue, in the same order. The closure
    // copies this list, so it is independent of the caller's argument.
    QList<std::pair<int, int>> mappa;
    for (const auto& [posizione, maglia] : posizioneMaglia)
        mappa.append({posizione, maglia});
    if (const auto errore = inTransazione(l, __func__, [&](RefereeDb& d) {
            // Deleting first keeps old positions that are absent from the list from surviving, and
            // keeps those present in it from ending up with two rows.
            d.esegui(QStringLiteral("DELETE FROM tblFormazione WHERE %1").arg(kDoveSquadra), {gara->id, ab, n});
            for (const auto& [posizione, maglia] : posizioneMaglia) {
                d.inserisci(QStringLiteral("tblFormazione"), {{QStringLiteral("FormazioneRifGara"), gara->id},
                                                              {QStringLiteral("FormazioneSquadraAB"), ab},
                                                              {QStringLiteral("FormazioneSetNumero"), n},
                                                              {QStringLiteral("FormazionePosizione"), posizione},
                                                              {QStringLiteral("FormazioneNumeroMaglia"), maglia}});
            }
            l.coda.append([g, casa, n, mappa](RefereeCoda& s) { return s.queueInsFormazionePrec(g, casa, n, mappa); });
        }))
        return *errore;
    return concludi(l);
}

namespace {

// Rotates the rows of one team in one set through temporary positions above 100, so that every
// update of the second pass addresses exactly one row (inside the caller's transaction).
void ruota(RefereeDb& d, qint64 garaId, const QString& ab, int n, const QList<Formazione>& righe, bool destra)
{
    // Positions 1 to 6 become 101 to 106. Without this pass, a right turn that began with 1 to 6
    // would leave two rows at 6, and the later step from 6 to 5 would move both.
    for (const Formazione& f : righe) {
        d.esegui(QStringLiteral("UPDATE tblFormazione SET FormazionePosizione = ? WHERE %1 AND FormazionePosizione = ?")
                     .arg(kDoveSquadra),
                 {f.posizione + 100, garaId, ab, n, f.posizione});
    }
    for (const Formazione& f : righe) {
        const qint64 p = f.posizione;
        // A right turn lowers the position and wraps 1 to 6; a left turn raises it and wraps 6 to
        // 1. The row that started at 1 waits at 101, so a right turn looks for 101 and writes 6.
        // f.posizione still holds the starting position, because the first pass changed only the
        // table.
        const qint64 nuova = destra ? (p == 1 ? 6 : p - 1) : (p == 6 ? 1 : p + 1);
        d.esegui(QStringLiteral("UPDATE tblFormazione SET FormazionePosizione = ? WHERE %1 AND FormazionePosizione = ?")
                     .arg(kDoveSquadra),
                 {nuova, garaId, ab, n, p + 100});
    }
}

} // namespace

// Right turn: the shirt at position 2 goes to 1 and the one at 1 goes to 6.
Esito RefereeNotifier::ruotaFormazioneDX(const QString& ab)
{
    return ruotaFormazione(ab, true);
}

// Left turn, the inverse of the right one: the shirt at position 1 goes to 2 and the one at 6 goes
// to 1.
Esito RefereeNotifier::ruotaFormazioneSX(const QString& ab)
{
    return ruotaFormazione(ab, false);
}

// Common body of both turns: it reads the rows, moves them with ruota and queues an item that
// carries the direction, the side and the set, but not the resulting positions.
Esito RefereeNotifier::ruotaFormazione(const QString& ab, bool destra)
{
    if (!letteraValida(ab))
        return valoreNonValido(__func__, ab);
    const auto gara = garaCorrente();
    if (!gara)
        return Esito::rifiutato();
    Lavoro l = nuovoLavoro(*gara);
    const int n = l.numeroSet;
    const Gara g = *gara;
    const bool casa = ab == l.casaAB;
    try {
        RefereeDb d = db();
        RefereeTransazione t(d);
        const auto righe = d.leggiFormazioniSquadra(gara->id, ab, n);
        // A team with no line-up has nothing to turn, so the call is refused before anything is
        // written or queued.
        if (righe.isEmpty())
            return Esito::rifiutato();
        ruota(d, gara->id, ab, n, righe, destra);
        if (destra)
            l.coda.append([g, casa, n](RefereeCoda& s) { return s.queueRuotaFormazioneDX(g, casa, n); });
        else
            l.coda.append([g, casa, n](RefereeCoda& s) { return s.queueRuotaFormazioneSX(g, casa, n); });
        confermaLavoro(t, l);
    } catch (const RefereeErrore& e) {
        return fallimento(e, __func__);
    }
    return concludi(l);
}

// Changes shirts in the line-up of the current set. Without scambio, magliaIn takes the rows that
// hold magliaOut; with scambio both shirts are already placed and trade rows. A note is then
// written and an item with time and score is queued.
Esito RefereeNotifier::modificaFormazioneAtleta(int magliaIn, int magliaOut, bool scambio, const QString& ab)
{
    if (!letteraValida(ab))
        return valoreNonValido(__func__, ab);
    const auto gara = garaCorrente();
    if (!gara)
        return Esito::rifiutato();
    Lavoro l = nuovoLavoro(*gara);
    const int n = l.numeroSet;
    const bool casa = ab == l.casaAB;
    try {
        RefereeDb d = db();
        RefereeTransazione t(d);
        if (scambio) {
            // The two starters exchange places row by row: going through a placeholder shirt would
            // also hit an empty place that holds that placeholder.
            const auto righe = d.leggiFormazioniSquadra(gara->id, ab, n);
            // Both groups of row ids are gathered before any update. With 12 in and 7 out, the row
            // holding 12 gets 7 and the row holding 7 gets 12; searching by shirt after the first
            // update would find the changed row as well.
            QList<qint64> righeIn;
            QList<qint64> righeOut;
            for (const Formazione& f : righe) {
                // The updates below address rows by id, so a row without one cannot take part.
                if (!f.id)
                    continue;
                if (f.numeroMaglia == magliaIn)
                    righeIn << *f.id;
                else if (f.numeroMaglia == magliaOut)
                    righeOut << *f.id;
            }
            for (qint64 id : righeIn)
                d.esegui(QStringLiteral("UPDATE tblFormazione SET FormazioneNumeroMaglia = ? WHERE FormazioneId = ?"),
                         {magliaOut, id});
            for (qint64 id : righeOut)
                d.esegui(QStringLiteral("UPDATE tblFormazione SET FormazioneNumeroMaglia = ? WHERE FormazioneId = ?"),
                         {magliaIn, id});
        } else {
            d.esegui(QStringLiteral("UPDATE tblFormazione SET FormazioneNumeroMaglia = ? WHERE %1 AND "
                                    "FormazioneNumeroMaglia = ?")
                         .arg(kDoveSquadra),
                     {magliaIn, gara->id, ab, n, magliaOut});
        }
        // The note is written at once and not through l.coda. Its failed status is turned into the
        // exception used by the database calls, so the method leaves through the same catch before
        // confermaLavoro is reached.
        const DbStatus nota = RefereeCoda(m_scope).notaModificaFormazioneAtleta(casa, *gara, magliaIn,
                                                                                          magliaOut);
        if (!nota)
            throw RefereeErrore{nota.errorMessage()};
        const auto set = m_state.currentSet();
        // The text is ready to go into SQL: the bare word null when there is no set or its state
        // is below 1, otherwise a literal made by sqlLiteral. Home points come first whichever
        // team changes, so 12 home and 9 away give 12-9; a missing score counts as 0.
        const QString punteggio = !set || set->stato < 1
            ? QStringLiteral("null")
            : sqlLiteral(QString::number(set->puntiCasa.value_or(0)) + QLatin1Char('-')
                         + QString::number(set->puntiOspite.value_or(0)));
        // Time and score are fixed here and copied into the closure, so the item describes the
        // moment of the change and not the moment the queue runs.
        const QString dataOra = formatDataOraSync(adesso());
        const Gara g = *gara;
        l.coda.append([g, magliaIn, magliaOut, casa, ab, n, dataOra, punteggio](RefereeCoda& s) {
            return s.queueModificaFormazioneAtleta(g, magliaIn, magliaOut, casa, ab, n, dataOra, punteggio);
        });
        confermaLavoro(t, l);
    } catch (const RefereeErrore& e) {
        return fallimento(e, __func__);
    }
    return concludi(l);
}
