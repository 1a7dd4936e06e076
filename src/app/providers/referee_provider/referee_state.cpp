/*
 * Computes what the screens and the engine need to know about a match by scanning its sets,
 * line-up rows and events on each call, with no cached result to keep in step. Event lists must
 * run from oldest to newest, because the backward walks and the offset readers take the end of the
 * list as the latest event. The member functions pass `currentScouts` to the RefereeScouts
 * functions, which also accept a list that is not yet in a state. Changes go through copyWith,
 * which edits a copy and leaves the source object as it was.
 */
#include "providers/referee_provider/referee_state.h"

#include "providers/referee_provider/referee_rules.h"

#include <QUrl>

namespace {

bool isCodice(const Scout& s, const char* codice)
{
    return s.azioneTipo == QLatin1String(codice);
}

// An event without a team matches neither side.
bool isSquadra(const Scout& s, const QString& co)
{
    return s.squadra && *s.squadra == co;
}

// Details read as query pairs: a pair counts only when it holds exactly one "="; keys and values
// are percent-decoded.
QMap<QString, QString> coppieDecodificate(const QString& dettagli)
{
    QMap<QString, QString> out;
    QString testo = dettagli;
    if (testo.startsWith(QLatin1Char('?')))
        testo.remove(0, 1);
    // Splitting comes before decoding, so an encoded & or = inside a value (%26, %3D) does not
    // break its pair. When a key is repeated, the last pair wins.
    for (const QString& coppia : testo.split(QLatin1Char('&'))) {
        const auto parti = coppia.split(QLatin1Char('='));
        if (parti.size() != 2)
            continue;
        out.insert(QUrl::fromPercentEncoding(parti[0].toUtf8()), QUrl::fromPercentEncoding(parti[1].toUtf8()));
    }
    return out;
}

// Gives no value, rather than 0, for text that is empty, not a whole number or too large for an
// int: " 12 " gives 12, "12a" gives nothing.
std::optional<int> intero(const QString& testo)
{
    bool ok = false;
    const int v = testo.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

} // namespace

FineSetInfo FineSetInfo::copyWith(const Changes& c) const
{
    FineSetInfo f = *this;
    if (c.garaTerminata)
        f.garaTerminata = *c.garaTerminata;
    if (c.puntiCasa)
        f.puntiCasa = *c.puntiCasa;
    if (c.puntiOspite)
        f.puntiOspite = *c.puntiOspite;
    // The outer optional says whether to replace the field, the inner one is the new value, so a
    // change can also set the team to none.
    if (c.squadraSanzionataCO)
        f.squadraSanzionataCO = *c.squadraSanzionataCO;
    if (c.puntiNextSetCasa)
        f.puntiNextSetCasa = *c.puntiNextSetCasa;
    if (c.puntiNextSetOspite)
        f.puntiNextSetOspite = *c.puntiNextSetOspite;
    return f;
}

RefereeState RefereeState::copyWith(const RefereeStateChanges& c) const
{
    RefereeState s = *this;
    // Doubly optional as well: a present outer value holding an empty inner one clears the match
    // id.
    if (c.garaId)
        s.garaId = *c.garaId;
    if (c.sets)
        s.sets = *c.sets;
    if (c.currentSetNumber)
        s.currentSetNumber = *c.currentSetNumber;
    if (c.formazioni)
        s.formazioni = *c.formazioni;
    if (c.currentScouts)
        s.currentScouts = *c.currentScouts;
    if (c.isLoading)
        s.isLoading = *c.isLoading;
    // From here to `fineSetPending` the change is a single optional, so an absent value means
    // "keep" and cannot mean "erase". Erasing needs the clear flags.
    if (c.errorMessage)
        s.errorMessage = c.errorMessage;
    if (c.liberoAutoOutMessage)
        s.liberoAutoOutMessage = c.liberoAutoOutMessage;
    if (c.capitanoAutoAlertMessage)
        s.capitanoAutoAlertMessage = c.capitanoAutoAlertMessage;
    if (c.cambioCampoAutoMessage)
        s.cambioCampoAutoMessage = c.cambioCampoAutoMessage;
    if (c.cambioPallaAutoMessage)
        s.cambioPallaAutoMessage = c.cambioPallaAutoMessage;
    if (c.suggerimentoLibero)
        s.suggerimentoLibero = c.suggerimentoLibero;
    if (c.fineSetPending)
        s.fineSetPending = c.fineSetPending;
    if (c.hasSanzioni)
        s.hasSanzioni = *c.hasSanzioni;
    if (c.scoutSanzioni)
        s.scoutSanzioni = *c.scoutSanzioni;
    // The flags are applied after all the assignments; placed earlier, a value given in the same
    // change would undo the clearing.
    if (c.clearError)
        s.errorMessage.reset();
    if (c.clearLiberoMsg)
        s.liberoAutoOutMessage.reset();
    if (c.clearCapitanoMsg)
        s.capitanoAutoAlertMessage.reset();
    if (c.clearCambioCampoMsg)
        s.cambioCampoAutoMessage.reset();
    if (c.clearCambioPallaMsg)
        s.cambioPallaAutoMessage.reset();
    if (c.clearSuggerimentoLibero)
        s.suggerimentoLibero.reset();
    if (c.clearFineSetPending)
        s.fineSetPending.reset();
    return s;
}

QString RefereeState::chiaveFormazione(const QString& ab, int numeroSet)
{
    return ab + QLatin1Char('_') + QString::number(numeroSet);
}

// Returns a copy of the first set with the current number, or nothing if the list has no such set.
std::optional<SetGara> RefereeState::currentSet() const
{
    for (const SetGara& s : sets) {
        if (s.numero == currentSetNumber)
            return s;
    }
    return std::nullopt;
}

QString RefereeState::possessoPallaAB() const
{
    const auto set = currentSet();
    // The set's own letter is the fallback until an event decides the serve; without a current set
    // the result may be an empty string.
    return RefereeScouts::possessoPallaAB(currentScouts, set ? set->possessoPallaAB : QString());
}

int RefereeState::setVintiCasa() const
{
    // The golden set decides a tie of two matches and is no set of this match: the count is the
    // one the match row holds.
    int n = 0;
    for (const SetGara& s : sets) {
        // Missing points count as 0 and a missing golden flag as false. A finished set with equal
        // points goes to neither team.
        if (s.terminato && !s.goldenSet.value_or(false) && s.puntiCasa.value_or(0) > s.puntiOspite.value_or(0))
            ++n;
    }
    return n;
}

int RefereeState::setVintiOspite() const
{
    // The golden set decides a tie of two matches and is no set of this match: the count is the
    // one the match row holds.
    int n = 0;
    for (const SetGara& s : sets) {
        if (s.terminato && !s.goldenSet.value_or(false) && s.puntiOspite.value_or(0) > s.puntiCasa.value_or(0))
            ++n;
    }
    return n;
}

QList<Formazione> RefereeState::formazioniSquadra(const QString& ab) const
{
    // An unknown key gives an empty list, so a team without rows simply counts as incomplete.
    return formazioni.value(chiaveFormazione(ab, currentSetNumber));
}

// Rows with a shirt number of 0 or less are unfilled places. The count must be exactly six, so a
// seventh filled row also gives false.
bool RefereeState::isFormazioneCompleta(const QString& ab) const
{
    int n = 0;
    for (const Formazione& f : formazioniSquadra(ab)) {
        if (f.numeroMaglia > 0)
            ++n;
    }
    return n == 6;
}

int RefereeState::timeoutSquadra(const QString& co) const
{
    int n = 0;
    for (const Scout& s : currentScouts) {
        if (isCodice(s, "TO") && isSquadra(s, co))
            ++n;
    }
    return n;
}

// A return recorded as SO counts too, so 7 out for 12 and back again makes two. Exceptional ones
// (SZ) are left out.
int RefereeState::sostituzioniSquadra(const QString& co) const
{
    int n = 0;
    for (const Scout& s : currentScouts) {
        if (isCodice(s, "SO") && isSquadra(s, co))
            ++n;
    }
    return n;
}

QSet<int> RefereeState::maglieEspulseSetCorrente(const QString& co) const
{
    QSet<int> out;
    const QString chiave = QStringLiteral("Ruolo=");
    for (const Scout& s : currentScouts) {
        if (!isCodice(s, "ES") || !isSquadra(s, co))
            continue;
        const int at = s.azioneVars.indexOf(chiave);
        if (at < 0)
            continue;
        // Takes the digits right after the key and stops at the first other character. In
        // "TipoPersona=A&Ruolo=12" the key is at 14, so `end` goes from 20 to 22 and the number is
        // 12. With no digits the event is skipped.
        int end = at + chiave.size();
        while (end < s.azioneVars.size() && s.azioneVars.at(end).isDigit())
            ++end;
        const QString cifre = s.azioneVars.mid(at + chiave.size(), end - at - chiave.size());
        if (const auto n = intero(cifre); n && !cifre.isEmpty())
            out.insert(*n);
    }
    return out;
}

// Reads `scoutSanzioni` instead of the current set's events, so the result does not depend on
// `currentScouts`.
QSet<int> RefereeState::maglieSqualificate(const QString& co) const
{
    QSet<int> out;
    for (const Scout& s : scoutSanzioni) {
        if (!isCodice(s, "SQ") || !isSquadra(s, co))
            continue;
        const auto coppie = coppieDecodificate(s.azioneVars);
        // A missing TipoPersona is taken as "A"; events with another value add no shirt.
        if (coppie.value(QStringLiteral("TipoPersona"), QStringLiteral("A")) != QLatin1String("A"))
            continue;
        if (const auto n = intero(coppie.value(QStringLiteral("Ruolo"))))
            out.insert(*n);
    }
    return out;
}

QSet<int> RefereeState::maglieIndisponibiliSetCorrente(const QString& co) const
{
    return maglieEspulseSetCorrente(co) | maglieSqualificate(co);
}

int RefereeState::formazioneCasaOffset() const
{
    return RefereeScouts::offsetCasa(currentScouts);
}

int RefereeState::formazioneOspiteOffset() const
{
    return RefereeScouts::offsetOspite(currentScouts);
}

// Walks back to the latest PT, whichever team it belongs to. Chained SO events are passed over,
// and if there is no PT the whole list is searched.
bool RefereeState::haFattoSostDaUltimoPunto(const QString& co) const
{
    for (auto it = currentScouts.crbegin(); it != currentScouts.crend(); ++it) {
        if (isCodice(*it, "PT"))
            return false;
        if (isCodice(*it, "SO") && isSquadra(*it, co) && !it->ricorsivo)
            return true;
    }
    return false;
}

int RefereeState::battuteTurnoCorrente() const
{
    return RefereeScouts::battuteTurnoCorrente(currentScouts, possessoPallaAB());
}

namespace RefereeScouts {

QString possessoPallaAB(const QList<Scout>& scouts, const QString& primoServizio)
{
    // Chained events are skipped even when they carry a letter.
    for (auto it = scouts.crbegin(); it != scouts.crend(); ++it) {
        if (!it->ricorsivo && !it->possessoPallaAB.isEmpty())
            return it->possessoPallaAB;
    }
    return primoServizio;
}

// The turn begins after the last event carrying another letter, and its first event with a letter
// is left out, since that one brought the serve over. PT events with letters A, B, B, B and
// `possesso` B give `inizio` 1, `escluso` 1 and a result of 2. If no other letter occurs, nothing
// is left out: A, A, A gives 3. Events with an empty letter neither end the turn nor count.
int battuteTurnoCorrente(const QList<Scout>& scouts, const QString& possesso)
{
    if (possesso.isEmpty())
        return 0;
    qsizetype inizio = 0;
    qsizetype escluso = -1;
    for (qsizetype i = scouts.size() - 1; i >= 0; --i) {
        const QString& p = scouts.at(i).possessoPallaAB;
        if (!p.isEmpty() && p != possesso) {
            inizio = i + 1;
            for (qsizetype j = inizio; j < scouts.size(); ++j) {
                if (!scouts.at(j).possessoPallaAB.isEmpty()) {
                    escluso = j;
                    break;
                }
            }
            break;
        }
    }
    int n = 0;
    for (qsizetype i = inizio; i < scouts.size(); ++i) {
        if (i == escluso)
            continue;
        if (isCodice(scouts.at(i), "PT") && !scouts.at(i).possessoPallaAB.isEmpty())
            ++n;
    }
    return n;
}

int offsetCasa(const QList<Scout>& scouts)
{
    // The last event counts whatever its type, so each new event has to carry the offsets forward.
    return scouts.isEmpty() ? 0 : static_cast<int>(scouts.last().formazioneCasaOffset);
}

int offsetOspite(const QList<Scout>& scouts)
{
    return scouts.isEmpty() ? 0 : static_cast<int>(scouts.last().formazioneOspiteOffset);
}

QPair<int, int> puntiRiportati(const QList<Scout>& scoutsDelSet)
{
    int casa = 0;
    int ospite = 0;
    // The unchained event is itself read before the walk stops. Within the chain an older positive
    // value replaces a newer one, while 0, negative or unreadable values leave the total
    // untouched. If the last event is chained and the one before it is an unchained PE with
    // ppsc=2, both are read and the home side gets 2.
    for (auto it = scoutsDelSet.crbegin(); it != scoutsDelSet.crend(); ++it) {
        if (isCodice(*it, "PE") || isCodice(*it, "RG")) {
            if (const auto v = RefereeRules::valoreDettaglio(it->azioneVars, QStringLiteral("ppsc"))) {
                if (const auto n = intero(*v); n && *n > 0)
                    casa = *n;
            }
            if (const auto v = RefereeRules::valoreDettaglio(it->azioneVars, QStringLiteral("ppso"))) {
                if (const auto n = intero(*v); n && *n > 0)
                    ospite = *n;
            }
        }
        if (!it->ricorsivo)
            break;
    }
    return {casa, ospite};
}

} // namespace RefereeScouts
