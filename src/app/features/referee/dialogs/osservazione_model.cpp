/*
 * Turns the observations of a match into form values and list text and back, and works out the
 * scores and captions of the three actions that can go with a new observation. These are free
 * functions without shared state; the match, the engine state and the current time come in as
 * arguments. A Form starts from formVuoto or daOsservazione, is checked by valida and becomes a
 * record again in costruisci. That last step reports no errors, so valida has to pass first. The
 * captions of actions 1 and 2 both rest on nuovoPunteggioSetPerso, so they show the same score for
 * the lost set.
 */
#include "features/referee/dialogs/osservazione_model.h"

#include <algorithm>

namespace OsservazioneModel
{

namespace
{

// Missing points read as 0, so a partial always shows two numbers.
QString punti(const std::optional<qint64>& p)
{
    return QString::number(p.value_or(0));
}

QString parziale(const SetGara& s)
{
    return QStringLiteral("%1-%2").arg(punti(s.puntiCasa), punti(s.puntiOspite));
}

} // namespace

QString casaAB(const Gara& gara)
{
    return gara.squadraCasaAB.value_or(QStringLiteral("A"));
}

// Anything other than "A", the empty string included, gives "A".
QString altraLettera(const QString& ab)
{
    return ab == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A");
}

// Compares with the home letter instead of assuming A is home: when the home team is B, "B" gives
// "C" and "A" gives "O". An unknown letter counts as the away side.
QString ab2co(const QString& ab, const Gara& gara)
{
    return ab == casaAB(gara) ? QStringLiteral("C") : QStringLiteral("O");
}

QString nomeSquadra(const QString& ab, const Gara& gara)
{
    if (ab == casaAB(gara))
        return gara.squadraCasaNome.value_or(QStringLiteral("Casa"));
    return gara.squadraOspiteNome.value_or(QStringLiteral("Ospite"));
}

QList<Osservazione> filtra(const QList<Osservazione>& osservazioni, bool goldenSet)
{
    QList<Osservazione> out;
    for (const Osservazione& o : osservazioni) {
        // A record without the flag belongs to the normal sets.
        if (o.goldenSet.value_or(false) == goldenSet)
            out.append(o);
    }
    return out;
}

// Joins only the parts that are present, for example "2° set 12-10 ore 21:30 sq. A" followed by
// the text. The score needs both values and depends on the set number: without a set it is not
// shown.
QString formatta(const Osservazione& o)
{
    QStringList parti;
    if (o.numeroSet) {
        QString set = QStringLiteral("%1° set").arg(*o.numeroSet);
        if (o.puntiCasa && o.puntiOspite)
            set += QStringLiteral(" %1-%2").arg(*o.puntiCasa).arg(*o.puntiOspite);
        parti << set;
    }
    if (o.dataOra && !o.dataOra->isEmpty())
        parti << QStringLiteral("ore ") + *o.dataOra;
    if (o.squadraAB && !o.squadraAB->isEmpty())
        parti << QStringLiteral("sq. ") + *o.squadraAB;
    const QString testo = o.testo.value_or(QString());
    if (!testo.isEmpty())
        parti << testo;
    return parti.join(QLatin1Char(' '));
}

QString testoOra(const QTime& t)
{
    // Pads both fields to two digits, so 9:05 becomes "09:05".
    return QStringLiteral("%1:%2")
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

// Switches on either the time or the set with its score, never both. It only sets fields and
// clears none, so it expects a fresh Form.
void applicaDefault(Form& f, const RefereeState& state, const QTime& adesso)
{
    const std::optional<SetGara> corrente = state.currentSet();
    if (!corrente || corrente->stato != 1) {
        f.oraAttiva = true;
        f.ora = testoOra(adesso);
        return;
    }
    f.setAttivo = true;
    f.numeroSet = state.currentSetNumber;
    f.puntiCasa = punti(corrente->puntiCasa);
    f.puntiOspite = punti(corrente->puntiOspite);
}

Form formVuoto(const RefereeState& state, const QTime& adesso)
{
    Form f;
    applicaDefault(f, state, adesso);
    return f;
}

Form daOsservazione(const Osservazione& o)
{
    Form f;
    if (o.squadraAB && !o.squadraAB->isEmpty())
        f.squadraAB = *o.squadraAB;
    const QString ora = o.dataOra.value_or(QString());
    f.oraAttiva = !ora.isEmpty();
    f.ora = ora;
    if (o.numeroSet) {
        f.setAttivo = true;
        f.numeroSet = static_cast<int>(*o.numeroSet);
        // Missing points stay empty here instead of becoming 0, so that editing a record does not
        // invent a score.
        f.puntiCasa = o.puntiCasa ? QString::number(*o.puntiCasa) : QString();
        f.puntiOspite = o.puntiOspite ? QString::number(*o.puntiOspite) : QString();
    }
    f.testo = o.testo.value_or(QString());
    // An existing observation is opened with no action selected.
    f.azione = 0;
    return f;
}

// Gives a score only for the current set number; nullopt means there is nothing to prefill for the
// chosen set. If the number is current but has no set record, the result is 0-0.
std::optional<QPair<QString, QString>> punteggioPrecompilato(const RefereeState& state, int numeroSet)
{
    if (numeroSet != state.currentSetNumber)
        return std::nullopt;
    const std::optional<SetGara> corrente = state.currentSet();
    if (!corrente)
        return QPair<QString, QString>(QStringLiteral("0"), QStringLiteral("0"));
    return QPair<QString, QString>(punti(corrente->puntiCasa), punti(corrente->puntiOspite));
}

QList<int> numeriSet(const RefereeState& state)
{
    QList<int> out;
    for (const SetGara& s : state.sets)
        out << static_cast<int>(s.numero);
    // Keeps at least one entry, so set 1 can be chosen before any set exists.
    if (out.isEmpty())
        out << 1;
    return out;
}

bool tuttiISetTerminati(const RefereeState& state)
{
    const std::optional<SetGara> corrente = state.currentSet();
    // Without a current set the answer is false; all_of alone would be true on an empty list.
    if (!corrente || !corrente->terminato)
        return false;
    return std::all_of(state.sets.begin(), state.sets.end(), [](const SetGara& s) { return s.terminato; });
}

// Actions 1 and 2 need a team, as they name the loser; action 3 does not look at the team. Action
// 1 also needs a current set that has started, is not finished and has no end of set pending.
AzioniOfferte azioniOfferte(const RefereeState& state, const std::optional<QString>& squadraAB)
{
    const bool squadra = squadraAB && !squadraAB->isEmpty();
    const std::optional<SetGara> corrente = state.currentSet();
    const bool finiti = tuttiISetTerminati(state);
    AzioniOfferte a;
    a.setPerso = squadra && corrente && corrente->dataOraInizio.has_value() && !corrente->terminato
        && !state.fineSetPending;
    a.garaPersa = squadra && !finiti;
    a.terminaGara = !state.sets.isEmpty() && !finiti;
    return a;
}

// The loser `ab` keeps its points and the other side gets the winning score. With limit 25 and
// margin 2, a loser on 20 gives 25 and a loser on 24 gives 26.
QPair<int, int> nuovoPunteggioSetPerso(const Gara& gara, const RefereeState& state, const QString& ab)
{
    const std::optional<SetGara> corrente = state.currentSet();
    const int h = corrente ? static_cast<int>(corrente->puntiCasa.value_or(0)) : 0;
    const int a = corrente ? static_cast<int>(corrente->puntiOspite.value_or(0)) : 0;
    const RegoleSet r = RegoleSet::per(
        gara, corrente && corrente->decisivo, corrente && corrente->goldenSet.value_or(false));
    const bool perdeCasa = ab2co(ab, gara) == QLatin1String("C");
    const int p = perdeCasa ? h : a;
    const int w = perdeCasa ? a : h;
    int t = std::max(static_cast<int>(r.pointLimit), p + static_cast<int>(r.scarto));
    // The cap may cut the margin: with a cap of 27, a loser on 26 gives 27, not 28. A loser
    // already at the cap still has to be passed, hence p + 1.
    if (r.max && t > *r.max)
        t = p < *r.max ? static_cast<int>(*r.max) : p + 1;
    // Points the winner already has are never taken away.
    const int vincitore = std::max(w, t);
    return perdeCasa ? QPair<int, int>(p, vincitore) : QPair<int, int>(vincitore, p);
}

QString labelAzione1(const Gara& gara, const RefereeState& state, const QString& ab)
{
    const auto finale = nuovoPunteggioSetPerso(gara, state, ab);
    return QStringLiteral("Perdita Set per squadra %1\nil %2° Set terminerà col punteggio: %3-%4")
        .arg(ab)
        .arg(state.currentSetNumber)
        .arg(finale.first)
        .arg(finale.second);
}

QString labelAzione2(
    const Gara& gara, const RefereeState& state, const QString& ab, const QList<TipoRisultato>& risultati)
{
    QStringList parziali;
    // The last set is left out because its score is replaced by the computed one below.
    for (qsizetype i = 0; i + 1 < state.sets.size(); ++i)
        parziali << parziale(state.sets.at(i));
    const auto finale = nuovoPunteggioSetPerso(gara, state, ab);
    parziali << QStringLiteral("%1-%2").arg(finale.first).arg(finale.second);

    const bool vinceCasa = ab2co(ab, gara) != QLatin1String("C");
    int casa = state.setVintiCasa() + (vinceCasa ? 1 : 0);
    int ospite = state.setVintiOspite() + (vinceCasa ? 0 : 1);
    // The highest total among the allowed results is taken as the number of the deciding set.
    qint64 decisivo = 0;
    for (const TipoRisultato& r : risultati)
        decisivo = std::max(decisivo, r.totale());
    const int puntiSet = static_cast<int>(gara.pointLimit.value_or(25));
    const int puntiDecisivo = static_cast<int>(gara.pointLimitUltimoSet.value_or(15));
    // Adds sets won to zero until the score is an allowed result. Example: home leads 1-0 and
    // loses in set 2, with results up to 2-1. The score becomes 1-1, which is not allowed; set 3
    // is the deciding one, so "0-15" is added with the default limit and 1-2 ends the loop. The
    // bound stops it when no result ever matches.
    for (int k = 0; k <= 10; ++k) {
        const bool ammesso = std::any_of(risultati.begin(), risultati.end(),
            [&](const TipoRisultato& r) { return r.setCasa == casa && r.setOspite == ospite; });
        if (ammesso)
            break;
        const qint64 numero = state.sets.size() + k + 1;
        const int p = numero == decisivo ? puntiDecisivo : puntiSet;
        if (vinceCasa) {
            ++casa;
            parziali << QStringLiteral("%1-0").arg(p);
        } else {
            ++ospite;
            parziali << QStringLiteral("0-%1").arg(p);
        }
    }
    return QStringLiteral("Perdita Gara per squadra %1 per %2-%3\n%4")
        .arg(ab)
        .arg(casa)
        .arg(ospite)
        .arg(parziali.join(QStringLiteral(" / ")));
}

QString labelAzione3(const RefereeState& state)
{
    QString label = QStringLiteral("Termina gara allo stato attuale %1-%2")
                        .arg(state.setVintiCasa())
                        .arg(state.setVintiOspite());
    QStringList parziali;
    for (const SetGara& s : state.sets)
        parziali << parziale(s);
    const QString testo = parziali.join(QStringLiteral(" / "));
    // A lone 0-0 set adds nothing to the caption, so the second line is dropped.
    if (!testo.isEmpty() && testo != QLatin1String("0-0"))
        label += QLatin1Char('\n') + testo;
    return label;
}

// A missing team is passed on as an empty letter, so captions 1 and 2 make sense only once a team
// is chosen, the same condition azioniOfferte sets.
QString labelAzione(int azione, const Gara& gara, const RefereeState& state, const std::optional<QString>& ab,
    const QList<TipoRisultato>& risultati)
{
    const QString lettera = ab.value_or(QString());
    switch (azione) {
    case 1:
        return labelAzione1(gara, state, lettera);
    case 2:
        return labelAzione2(gara, state, lettera, risultati);
    case 3:
        return labelAzione3(state);
    default:
        return {};
    }
}

QString testoTerminaConSquadra()
{
    return QStringLiteral(
        "Per terminare la gara allo stato attuale va inserita un'osservazione senza riferimento alla "
        "squadra");
}

// Returns the message of the first rule broken, or nullopt when the form can be saved. The empty
// time is tested before its format so that it gets its own message.
std::optional<QString> valida(const Form& f)
{
    if (f.testo.trimmed().size() < 3)
        return QStringLiteral("Il testo deve avere almeno 3 caratteri");
    if (f.oraAttiva && f.ora.trimmed().isEmpty())
        return QStringLiteral("Orario obbligatorio se ORA è selezionato");
    if (f.oraAttiva && !Osservazione::normalizzaOra(f.ora))
        return QStringLiteral("Orario non valido: scrivere l'ora come HH:MM (es. 21:30)");
    if (f.setAttivo && !f.numeroSet)
        return QStringLiteral("Selezionare il numero di set");
    if (f.setAttivo && (f.puntiCasa.trimmed().isEmpty() || f.puntiOspite.trimmed().isEmpty()))
        return QStringLiteral("Punteggio obbligatorio se SET è selezionato");
    if (f.azione == 3 && !f.oraAttiva)
        return QStringLiteral("ORA obbligatoria per \"Termina gara\"");
    return std::nullopt;
}

Osservazione costruisci(
    const Form& f, const Gara& gara, const std::optional<Osservazione>& vecchia, bool goldenSet)
{
    // Text that is not a whole number gives no value rather than 0.
    auto numero = [](const QString& testo) -> std::optional<qint64> {
        bool ok = false;
        const qint64 n = testo.trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    };
    Osservazione o;
    // Keeping the old id ties the result to the edited record; a new observation has none.
    o.id = vecchia ? vecchia->id : std::nullopt;
    o.rifGara = gara.id;
    if (f.setAttivo && f.numeroSet)
        o.numeroSet = *f.numeroSet;
    if (f.oraAttiva)
        o.dataOra = Osservazione::normalizzaOra(f.ora);
    // No team is stored as an empty string, which daOsservazione and formatta read back as no
    // team.
    o.squadraAB = f.squadraAB.value_or(QString());
    if (f.setAttivo) {
        o.puntiCasa = numero(f.puntiCasa);
        o.puntiOspite = numero(f.puntiOspite);
    }
    o.testo = f.testo.trimmed();
    // An edited record keeps its own golden set flag; the argument counts only when there is none.
    o.goldenSet = vecchia && vecchia->goldenSet ? vecchia->goldenSet : std::optional<bool>(goldenSet);
    return o;
}

} // namespace OsservazioneModel
