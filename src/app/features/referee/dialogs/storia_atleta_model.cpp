/*
 * Turns line-up rows, logged events and roster entries of one team into what the dialog shows and
 * allows: history lines, card codes, two six-cell court grids, candidate lists and yes-or-no
 * answers about corrections. The functions keep no state and write nothing; they work on the lists
 * passed in and return fresh values. Line-up rows give the start and current position, while the
 * event list gives the rotation offset and the things that happened. Shirt numbers link the
 * sources: they are compared as numbers in rows and rosters, and as text inside the event
 * variables.
 */
#include "features/referee/dialogs/storia_atleta_model.h"

#include "core/utils/helpers.h"
#include "features/referee/rules/regole_campo.h"

#include <algorithm>

namespace StoriaAtleta {

namespace {

// A stored zero or negative number counts as no shirt, the same as an empty optional.
bool haMaglia(const std::optional<qint64>& n)
{
    return n && *n >= 1;
}

bool sanzione(const QString& c)
{
    return c == QLatin1String("AV") || c == QLatin1String("PE") || c == QLatin1String("ES") ||
           c == QLatin1String("SQ");
}

bool tra(const std::optional<qint64>& n, const QSet<qint64>& maglie)
{
    return n && maglie.contains(*n);
}

// An athlete sanction or an injury of shirt `n` among the team's events of the set; with `cambi`
// also a substitution or a libero move in or out.
bool haEventi(int n, const QList<Scout>& eventiSet, const QString& co, bool cambi)
{
    const QString t = QString::number(n);
    static const QStringList kCambi{QStringLiteral("SO"), QStringLiteral("SZ"), QStringLiteral("LI"),
                                    QStringLiteral("LO"), QStringLiteral("LS")};
    for (const Scout& e : eventiSet) {
        if (e.squadra.value_or(QString()) != co)
            continue;
        const QueryParams v = Helpers::parseQueryString(e.azioneVars);
        // Ruolo is read as a shirt number only when TipoPersona is "A"; a sanction with another
        // person type does not count here.
        if (sanzione(e.azioneTipo) && v.value(QStringLiteral("TipoPersona")) == QLatin1String("A") &&
            v.value(QStringLiteral("Ruolo")) == t)
            return true;
        if (e.azioneTipo == QLatin1String("IN") && v.value(QStringLiteral("AtletaId")) == t)
            return true;
        // Either side of the move counts, so both the shirt coming in and the one going out are
        // reported as having events.
        if (cambi && kCambi.contains(e.azioneTipo) &&
            (v.value(QStringLiteral("AtletaId_In")) == t || v.value(QStringLiteral("AtletaId_Out")) == t))
            return true;
    }
    return false;
}

void ordinaPerMaglia(QList<Candidato>& c)
{
    // The stable sort keeps roster order between candidates that share a shirt number.
    std::stable_sort(c.begin(), c.end(), [](const Candidato& a, const Candidato& b) { return a.maglia < b.maglia; });
}

// The list is taken by value, so the sorting leaves the caller's rows in their own order.
QList<Formazione> perPosizione(QList<Formazione> righe)
{
    std::stable_sort(righe.begin(), righe.end(),
                     [](const Formazione& a, const Formazione& b) { return a.posizione < b.posizione; });
    return righe;
}

} // namespace

std::optional<AtletaConPersona> atletaDi(const QList<AtletaConPersona>& atleti, int n)
{
    for (const AtletaConPersona& a : atleti) {
        if (a.haMaglia(n))
            return a;
    }
    return std::nullopt;
}

// The rotation offset in force is the one stored on the last event, so the list must be in playing
// order. With no events yet the offset is 0 and every position equals its zone.
int offset(const QList<Scout>& eventiSet, bool casa)
{
    if (eventiSet.isEmpty())
        return 0;
    const Scout& e = eventiSet.last();
    return int(casa ? e.formazioneCasaOffset : e.formazioneOspiteOffset);
}

// Maps a starting position to the zone held after the rotation offset. Position 1 with offset 1
// gives (0 - 1) % 6 = -1, then +6 and % 6 give 5, and +1 gives zone 6. The second modulo is needed
// because the C++ remainder keeps the sign of a negative value; without it the zone could fall
// below 1.
int zona(qint64 posizione, int offset)
{
    return int((((posizione - 1 - offset) % 6) + 6) % 6) + 1;
}

QHash<QString, QString> parseVars(const QString& vars)
{
    QHash<QString, QString> out;
    if (vars.isEmpty())
        return out;
    for (const QString& pezzo : vars.split(QLatin1Char('&'))) {
        const QStringList kv = pezzo.split(QLatin1Char('='));
        // A piece without exactly one equals sign is dropped, and a repeated key keeps its last
        // value. Values stay as written, with no percent decoding.
        if (kv.size() == 2)
            out.insert(kv.at(0), kv.at(1));
    }
    return out;
}

bool varsContainsMaglia(const QString& vars, const QString& t)
{
    // The number must be followed by an ampersand or end the string, so a short number does not
    // match a longer one: with "AtletaId_In=12&AtletaId_Out=5", shirt 1 is not found, while 12
    // matches before the ampersand and 5 at the end.
    for (const QString& chiave : {QStringLiteral("_In="), QStringLiteral("_Out="), QStringLiteral("Ruolo=")}) {
        if (vars.contains(chiave + t + QLatin1Char('&')) || vars.endsWith(chiave + t))
            return true;
    }
    return false;
}

QStringList buildStoria(const Ingresso& in)
{
    QStringList out;
    // This sorted copy must live as long as riga, which points into it.
    const QList<Formazione> righe = perPosizione(in.righe);
    const Formazione* riga = nullptr;
    for (const Formazione& r : righe) {
        // The first row by position that mentions one of the athlete's shirts, as starter or in
        // any replacement field, decides the opening lines. Rows without a real starter number are
        // skipped.
        if (r.numeroMaglia >= 1 &&
            (in.maglie.contains(r.numeroMaglia) || tra(r.cambioNumeroMaglia, in.maglie) ||
             tra(r.cambioNumeroMagliaSZ, in.maglie) || tra(r.cambioNumeroMagliaLibero, in.maglie))) {
            riga = &r;
            break;
        }
    }
    if (!riga) {
        out << QStringLiteral("In panchina da inizio set");
    } else {
        const qint64 p = riga->posizione;
        // From here p is the zone at the start of the set and z the zone now, after rotation. They
        // differ whenever the offset is not a multiple of 6.
        const int z = zona(p, in.offset);
        const QString inizio = QStringLiteral("In formazione a inizio set (zona %1)").arg(p);
        const QString inCampo = QStringLiteral("Attualmente in campo (zona %1)").arg(z);
        const QString fuori = QStringLiteral("Attualmente non in campo");
        // The libero field is tested first: a shirt found there is on court now, whatever the rest
        // of the row says.
        if (tra(riga->cambioNumeroMagliaLibero, in.maglie)) {
            out << QStringLiteral("Libero attualmente in campo (zona %1)").arg(z);
        } else if (in.maglie.contains(riga->numeroMaglia)) {
            // For a starter, a libero or an SZ replacement in the row means off court. With
            // neither, no substitution means on court since the start; a substitution without
            // cambioPunteggio2 means still out, and with it, back on court.
            if (riga->cambioNumeroMagliaLibero || riga->cambioNumeroMagliaSZ)
                out << inizio << fuori;
            else if (!riga->cambioNumeroMaglia)
                out << QStringLiteral("In formazione da inizio set (zona %1)").arg(p) << inCampo;
            else if (!riga->cambioPunteggio2)
                out << inizio << fuori;
            else
                out << inizio << inCampo;
        } else if (tra(riga->cambioNumeroMagliaSZ, in.maglie)) {
            out << QStringLiteral("In panchina a inizio set") << inCampo;
        } else {
            // What remains is a shirt found in cambioNumeroMaglia, so the reading of
            // cambioPunteggio2 is reversed: once it is set the substitute has gone out again. A
            // set cambioPunteggioSZ also puts the substitute off court.
            out << QStringLiteral("In panchina a inizio set");
            if (riga->cambioPunteggio2)
                out << fuori;
            else if (!riga->cambioPunteggioSZ)
                out << inCampo;
            else
                out << fuori;
        }
    }

    // The position above accepts any number in maglie, but the events below are matched against
    // the displayed shirt alone.
    const QString t = QString::number(in.mostrata);
    static const QStringList kCambi{QStringLiteral("SO"), QStringLiteral("SZ"), QStringLiteral("LI"),
                                    QStringLiteral("LO"), QStringLiteral("LS"), QStringLiteral("AV"),
                                    QStringLiteral("PE"), QStringLiteral("ES")};
    for (const Scout& e : in.eventi) {
        if (e.squadra.value_or(QString()) != in.codiceSquadra)
            continue;
        const QString& c = e.azioneTipo;
        const bool diQuestoSet = e.numeroSet == in.setCorrente;
        // Moves, cards and injuries are taken from the current set, while SQ and DI are accepted
        // from any set in the list. Injury and DI variables must equal the whole expected text, so
        // an extra variable would make the event go unlisted.
        const bool prende =
            (diQuestoSet && ((kCambi.contains(c) && varsContainsMaglia(e.azioneVars, t)) ||
                             (c == QLatin1String("IN") && e.azioneVars == QStringLiteral("AtletaId=") + t))) ||
            (c == QLatin1String("SQ") && e.varValore() == t) ||
            (c == QLatin1String("DI") && e.azioneVars == QStringLiteral("NumeroMaglia=") + t);
        if (!prende)
            continue;
        const QString punti = QStringLiteral("%1-%2").arg(e.puntiCasa).arg(e.puntiOspite);
        // Only SQ and DI use this prefix, since the other codes have already been limited to the
        // current set. An SQ from set 1 seen during set 3 starts with "1° set ".
        const QString prefisso = e.numeroSet < in.setCorrente ? QStringLiteral("%1° set ").arg(e.numeroSet) : QString();
        const QHash<QString, QString> v = parseVars(e.azioneVars);
        const QString entra = v.value(QStringLiteral("AtletaId_In"));
        const QString esce = v.value(QStringLiteral("AtletaId_Out"));
        if (c == QLatin1String("SQ")) {
            out << prefisso + punti + QStringLiteral(" Squalifica");
        } else if (c == QLatin1String("DI")) {
            out << prefisso + punti + QStringLiteral(" Libero dichiarato inabile");
        } else if (c == QLatin1String("SO") || c == QLatin1String("SZ")) {
            const QString eccezionale = c == QLatin1String("SZ") ? QStringLiteral(" Eccezionale") : QString();
            if (esce == t)
                out << punti + QStringLiteral(" Esce per Sostituzione%1 con ").arg(eccezionale) + entra;
            if (entra == t)
                out << punti + QStringLiteral(" Entra per Sostituzione%1 con ").arg(eccezionale) + esce;
        } else if (c == QLatin1String("LI")) {
            // The wording follows in.libero, not the side on which the shirt was matched: a libero
            // reads whom he replaces, another athlete reads which libero came in.
            out << punti + (in.libero ? QStringLiteral(" Entra al posto di ") + esce
                                      : QStringLiteral(" Esce per ingresso libero ") + entra);
        } else if (c == QLatin1String("LO")) {
            out << punti + (in.libero ? QStringLiteral(" Esce per far rientrare ") + entra
                                      : QStringLiteral(" Rientra per uscita libero ") + esce);
        } else if (c == QLatin1String("LS")) {
            // Both shirts here belong to the same exchange, so the side is decided by comparing
            // the incoming number with the displayed one.
            out << punti + (entra == t ? QStringLiteral(" Entra per scambio con ") + esce
                                       : QStringLiteral(" Esce per scambio con ") + entra);
        } else if (c == QLatin1String("AV")) {
            out << punti + QStringLiteral(" Avvertimento");
        } else if (c == QLatin1String("PE")) {
            out << punti + QStringLiteral(" Penalità");
        } else if (c == QLatin1String("ES")) {
            out << punti + QStringLiteral(" Espulsione");
        } else if (c == QLatin1String("IN")) {
            out << punti + QStringLiteral(" Infortunio");
        }
    }
    return out;
}

// Codes come back in event order, with repeats kept. There is no set filter, so the span covered
// is that of the list passed in.
QStringList cartellini(const QList<Scout>& eventi, const QString& co, int maglia)
{
    QStringList out;
    const QString t = QString::number(maglia);
    for (const Scout& e : eventi) {
        if (e.squadra.value_or(QString()) != co || !sanzione(e.azioneTipo))
            continue;
        if (Helpers::parseQueryString(e.azioneVars).value(QStringLiteral("Ruolo")) == t)
            out << e.azioneTipo;
    }
    return out;
}

// The limit year itself is included on both sides: with anno 2005, an athlete born in 2005
// satisfies an under rule and an over rule alike.
bool regolaApplica(const RegolaAtleti& regola, int annoNascita)
{
    return regola.tipoUnder ? annoNascita >= regola.anno : annoNascita <= regola.anno;
}

QString regolaLabel(const RegolaAtleti& regola, const std::optional<QDateTime>& dataGara)
{
    const QString tipo = regola.tipoUnder ? QStringLiteral("Under ") : QStringLiteral("Over ");
    if (!dataGara || !dataGara->isValid())
        return tipo + QString::number(regola.anno);
    // The stored birth year becomes an age: with a season year of 2025 and anno 2006 the label is
    // "Under 19". Without a valid match date the year itself is shown, as "Under 2006".
    return tipo + QString::number(RegoleCampo::annoStagione(dataGara->date()) - regola.anno);
}

std::array<FieldSlot, 6> griglia(const QList<Formazione>& righe, const QList<AtletaConPersona>& atleti, int mostrata,
                                 int offset, bool attuale)
{
    // Zones that no row fills keep a default FieldSlot. If two rows lead to the same zone, the
    // later one in the list wins.
    std::array<FieldSlot, 6> zone{};
    for (const Formazione& r : righe) {
        if (r.numeroMaglia < 1)
            continue;
        // The current court rotates the position, while the starting court uses it as stored.
        // Since zona wraps into 1 to 6, the range check below matters for the starting court,
        // where a bad position would index outside the array.
        const int z = attuale ? zona(r.posizione, offset) : int(r.posizione);
        if (z < 1 || z > 6)
            continue;
        const qint64 numero = attuale ? r.numeroMagliaInCampo() : r.numeroMaglia;
        // A row may hold a number other than the athlete's effective shirt, so the roster
        // translates it before display and before the highlight comparison. A number not found in
        // the roster is shown as it is.
        int mostrato = int(numero);
        for (const AtletaConPersona& a : atleti) {
            if (a.haMaglia(numero)) {
                mostrato = int(a.magliaEffettiva().value_or(numero));
                break;
            }
        }
        zone[z - 1] = FieldSlot{mostrato, mostrato == mostrata,
                                attuale && haMaglia(r.cambioNumeroMagliaLibero)};
    }
    return zone;
}

bool canModificaFormazione(int n, const QString& co, const QList<Formazione>& righe, const QList<Scout>& eventiSet)
{
    if (n <= 0)
        return false;
    // Held as a copy because the sorted list in the loop is a temporary that is gone once the loop
    // ends.
    std::optional<Formazione> titolare;
    for (const Formazione& r : perPosizione(righe)) {
        if (r.numeroMaglia == n) {
            titolare = r;
            break;
        }
        // A shirt met as a replacement before its own starting row has already taken part in the
        // set, so the correction is refused.
        if (r.cambioNumeroMaglia == n || r.cambioNumeroMagliaSZ == n || r.cambioNumeroMagliaLibero == n)
            return false;
    }
    if (!titolare)
        return false;
    if (haMaglia(titolare->cambioNumeroMaglia) || titolare->haRientro() || haMaglia(titolare->cambioNumeroMagliaLibero) ||
        haMaglia(titolare->cambioNumeroMagliaSZ))
        return false;
    // Replacements were ruled out through the row, so this asks only about sanctions and injuries.
    return !haEventi(n, eventiSet, co, false);
}

bool atletaHaAttivita(int m, const QList<Formazione>& righe, const QList<Scout>& eventiSet, const QString& co)
{
    for (const Formazione& r : righe) {
        if (r.numeroMaglia == m && (r.cambioNumeroMaglia.value_or(0) > 0 || r.cambioNumeroMagliaLibero.value_or(0) > 0 ||
                                    r.cambioNumeroMagliaSZ.value_or(0) > 0))
            return true;
        if (r.cambioNumeroMaglia == m || r.cambioNumeroMagliaSZ == m || r.cambioNumeroMagliaLibero == m)
            return true;
    }
    // Passing true also counts logged substitutions and libero moves, so an athlete has activity
    // even when no row carries the shirt any more.
    if (haEventi(m, eventiSet, co, true))
        return true;
    return false;
}

CandidatiModifica candidatiModifica(const QList<AtletaConPersona>& atleti, const QList<Formazione>& righe,
                                    const QList<Scout>& eventiSet, const QString& co, int n)
{
    CandidatiModifica out;
    const QSet<qint64> inCampo = RegoleCampo::maglieInCampo(righe);
    for (const AtletaConPersona& a : atleti) {
        const std::optional<qint64> m = a.magliaEffettiva();
        // Excluded athletes, liberos, those without a shirt and the athlete being replaced cannot
        // be candidates.
        if (a.atleta.escluso || !m || a.atleta.libero1 || a.atleta.libero2 || *m == n)
            continue;
        Candidato c{a, int(*m), atletaHaAttivita(int(*m), righe, eventiSet, co)};
        (inCampo.contains(*m) ? out.inCampo : out.inPanchina).append(c);
    }
    ordinaPerMaglia(out.inCampo);
    ordinaPerMaglia(out.inPanchina);
    return out;
}

// Finds whom libero n is covering. With starter 4 replaced by 9, the answer is 9 until haRientro
// holds, then 4 again. If n is in no row's libero field, the result is empty.
std::optional<int> magliaSottoLibero(const QList<Formazione>& righe, int n)
{
    for (const Formazione& r : righe) {
        if (r.cambioNumeroMagliaLibero == n) {
            if (haMaglia(r.cambioNumeroMaglia) && !r.haRientro())
                return int(*r.cambioNumeroMaglia);
            return int(r.numeroMaglia);
        }
    }
    return std::nullopt;
}

QList<Candidato> candidatiRidesignazione(const QList<AtletaConPersona>& atleti, const QList<Formazione>& righe, int n)
{
    QList<Candidato> out;
    const QSet<qint64> inCampo = RegoleCampo::maglieInCampo(righe);
    // The covered player is looked up separately because he is off court only while the libero
    // stands in for him. When n covers nobody the optional is empty and equals no shirt, so nobody
    // is excluded by it.
    const std::optional<int> sotto = magliaSottoLibero(righe, n);
    for (const AtletaConPersona& a : atleti) {
        const std::optional<qint64> m = a.magliaEffettiva();
        if (!m || a.atleta.escluso || a.atleta.libero1 || a.atleta.libero2 || inCampo.contains(*m) || sotto == *m)
            continue;
        out.append(Candidato{a, int(*m), false});
    }
    ordinaPerMaglia(out);
    return out;
}

// An athlete with a changed shirt occupies both numbers, the effective one and the original.
// Excluded athletes and liberos are counted too.
QSet<int> maglieInUso(const QList<AtletaConPersona>& atleti)
{
    QSet<int> out;
    for (const AtletaConPersona& a : atleti) {
        if (const auto m = a.magliaEffettiva())
            out.insert(int(*m));
        if (a.atleta.numeroMaglia)
            out.insert(int(*a.atleta.numeroMaglia));
    }
    return out;
}

// The checks run in order and the first failure gives its message with number 0; success gives an
// empty message and the parsed number. Text that is not an integer, or is zero or negative, is
// refused.
Validazione validaRidesignazione(std::optional<int> selezionata, const QString& testo, const QSet<int>& inUso)
{
    if (!selezionata)
        return {QStringLiteral("Selezionare l'atleta da Ridesignare come Libero"), 0};
    bool ok = false;
    const int n = testo.trimmed().toInt(&ok);
    if (!ok || n <= 0)
        return {QStringLiteral("Inserire il Nuovo N° Maglia (anche se è lo stesso del giocatore ridesignato)"), 0};
    // The selected athlete's own shirt is in use by definition, so it is let through: with 8
    // selected, 8 is accepted, while 12 is refused if it is in inUso.
    if (n != *selezionata && inUso.contains(n))
        return {QStringLiteral("Il numero %1 è già a referto. Scegli un numero diverso o usa lo stesso del giocatore "
                               "selezionato.")
                    .arg(n),
                0};
    return {QString(), n};
}

QString testoConfermaRidesignazione(int s, int n)
{
    const QString inizio =
        QStringLiteral("Verrà fatta la ridesignazione del libero con l'atleta %1 che giocherà con la maglia N° %2.\n\n")
            .arg(s)
            .arg(n);
    if (n == s)
        return inizio + QStringLiteral("L'atleta ridesignato deve avere una maglia di colore diverso dal resto della "
                                       "squadra.\n\nIl Nuovo N° Maglia inserito è lo stesso del giocatore "
                                       "selezionato.\n\nContinuare?");
    return inizio + QStringLiteral("Continuare?");
}

// Redesignation is offered only when no libero is left who is neither excluded nor disqualified.
// Disqualification is checked against the original shirt number.
bool offreRidesignazione(const AtletaConPersona& atleta, const QList<AtletaConPersona>& atleti,
                         const QSet<int>& squalificate)
{
    const bool qualcunoDisponibile = std::any_of(atleti.begin(), atleti.end(), [&](const AtletaConPersona& a) {
        return (a.atleta.libero1 || a.atleta.libero2) && !a.atleta.escluso &&
               !(a.atleta.numeroMaglia && squalificate.contains(int(*a.atleta.numeroMaglia)));
    });
    // A second libero gets no offer while the roster has a first libero, even one who is excluded
    // or disqualified.
    const bool secondoConPrimo =
        atleta.atleta.libero2 &&
        std::any_of(atleti.begin(), atleti.end(), [](const AtletaConPersona& a) { return a.atleta.libero1; });
    return !qualcunoDisponibile && !secondoConPrimo;
}

bool offreDichiaraInabile(const AtletaConPersona& atleta, const QList<Formazione>& righe,
                          const QSet<int>& squalificate)
{
    if (atleta.atleta.escluso)
        return false;
    if (atleta.atleta.numeroMaglia && squalificate.contains(int(*atleta.atleta.numeroMaglia)))
        return false;
    // A libero now on court cannot be declared unable to play; both his original and his changed
    // number are compared.
    return std::none_of(righe.begin(), righe.end(), [&](const Formazione& r) {
        // The field must hold a value before the comparisons: two empty optionals are equal, so a
        // libero without a changed number would otherwise match every row that has no libero in
        // it.
        return r.cambioNumeroMagliaLibero &&
               (r.cambioNumeroMagliaLibero == atleta.atleta.numeroMaglia ||
                r.cambioNumeroMagliaLibero == atleta.atleta.numeroMagliaCambiato);
    });
}

} // namespace StoriaAtleta
