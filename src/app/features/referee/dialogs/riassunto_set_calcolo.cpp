/*
 * Rebuilds the scoresheet box of one set by replaying the stored events in list order. `calc`
 * fills in the sides, names, points and line-ups, then feeds the events of that set to a
 * `Percorso`, which writes service turns, libero entries, time-outs and penalty points straight
 * into the same `SetData`. `fine` must come after the last event, since it completes the turn
 * reached by then. The left and right fields follow the side each team has in the set, while the
 * maps are keyed by "C" and "O", so the drawing code joins them through `coSx` and `coDx`.
 */
#include "features/referee/dialogs/riassunto_set_calcolo.h"

#include "core/utils/helpers.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Counts athletes with either libero flag, leaving out the excluded ones. More than one makes the
// libero entries name the libero too.
int contaLiberi(const QList<AtletaConPersona>& atleti)
{
    return static_cast<int>(std::count_if(atleti.begin(), atleti.end(), [](const AtletaConPersona& a) {
        return (a.atleta.libero1 || a.atleta.libero2) && !a.atleta.escluso;
    }));
}

// A missing key or a text that is not a number counts as 0, so the sums with penalty points need
// no check of their own.
int intero(const QueryParams& vars, const QString& chiave)
{
    bool ok = false;
    const int n = vars.value(chiave).trimmed().toInt(&ok);
    return ok ? n : 0;
}

QList<Formazione> ordinata(QList<Formazione> righe)
{
    std::stable_sort(righe.begin(), righe.end(),
                     [](const Formazione& a, const Formazione& b) { return a.posizione < b.posizione; });
    return righe;
}

// The walk over one set's events: who serves, each team's current position and libero entries.
class Percorso {
public:
    // Keeps a reference to `dati` and writes into it, so the box must outlive the walk. One object
    // serves one set, because the rotation and libero counters start from zero here.
    Percorso(SetData& dati, QString letteraCasa, bool dueLibC, bool dueLibO)
        : m_dati(dati)
        , m_letteraCasa(std::move(letteraCasa))
        , m_dueLibC(dueLibC)
        , m_dueLibO(dueLibO)
    {
    }

    // Must be called in the order of the log, since each step builds on the server, the rotation
    // and the last libero entry left by the earlier ones. One event can count twice: a penalty
    // that also moves the ball to the other side closes a service turn and marks a penalty point.
    void evento(const Scout& e)
    {
        const QueryParams vars = Helpers::parseQueryString(e.azioneVars);
        const QString& codice = e.azioneTipo;
        const QString squadra = e.squadra.value_or(QString());

        if (codice == QLatin1String("LI")) {
            const QString co = squadra == QLatin1String("C") ? QStringLiteral("C") : QStringLiteral("O");
            const QString libero = vars.contains(QStringLiteral("AtletaId_InX"))
                                       ? vars.value(QStringLiteral("AtletaId_InX"))
                                       : vars.value(QStringLiteral("AtletaId_In"));
            const QString esce = vars.value(QStringLiteral("AtletaId_Out"));
            // The count gives the entry its key. The first entry of the home side is "C1": with
            // two liberos, player 7 replaced by 12 is stored as "7-12", with one libero just as
            // "7".
            const int n = ++m_contaLiberi[co];
            const QString chiave = co + QString::number(n);
            const bool due = co == QLatin1String("C") ? m_dueLibC : m_dueLibO;
            m_dati.liberi[chiave] = QStringList{due ? esce + QLatin1Char('-') + libero : esce};
            m_ultimoLibero[co] = chiave;
        }
        // Both codes change the side's latest entry instead of opening a new one. Starting from
        // "7-12", `LS` with 15 gives "7-12-15", and a following `LO` gives "~7-12-15". Without an
        // earlier entry, or with a side other than "C" or "O", nothing happens.
        if (codice == QLatin1String("LS") || codice == QLatin1String("LO")) {
            const QString chiave = (squadra == QLatin1String("C") || squadra == QLatin1String("O"))
                                       ? m_ultimoLibero.value(squadra)
                                       : QString();
            if (!chiave.isEmpty() && m_dati.liberi.contains(chiave)) {
                QString& voce = m_dati.liberi[chiave].first();
                if (codice == QLatin1String("LS"))
                    voce += QLatin1Char('-') + vars.value(QStringLiteral("AtletaId_In"));
                else
                    voce = QLatin1Char('~') + voce;
            }
        }
        if (codice == QLatin1String("SS")) {
            m_servizio = e.possessoPallaAB;
            if (!m_primoServizio)
                m_primoServizio = e.possessoPallaAB;
            // The receiving side rotates before it serves for the first time, so its first turn
            // belongs to index 1. The bare lookup leaves an empty list at index 0, the position
            // whose first box is crossed out in the drawing.
            const QString ricevente = coDi(m_servizio) == QLatin1String("C") ? QStringLiteral("O") : QStringLiteral("C");
            m_dati.turni[ricevente + QLatin1Char('0')];
            avanza(ricevente);
        }
        if (!m_servizio.isEmpty()) {
            // A lost service is recognised by the ball's side, whatever the event's code. If home
            // serves first and loses the ball at 3-4, "C0" receives 3 and the home index moves to
            // 1; the guests, already at index 1, get their next score in "O1". Before the first
            // `SS` no turn is written.
            if (e.possessoPallaAB != m_servizio) {
                const QString perde = coDi(e.possessoPallaAB) == QLatin1String("C") ? QStringLiteral("O")
                                                                                     : QStringLiteral("C");
                turno(perde).append(punti(e, perde));
                avanza(perde);
                m_servizio = e.possessoPallaAB;
            } else if (codice == QLatin1String("SE")) {
                const QString serve = coDi(m_servizio);
                QList<int>& voce = turno(serve);
                const int p = punti(e, serve);
                // The score is skipped when it is already the last one written in this turn.
                if (voce.isEmpty() || voce.last() != p)
                    voce.append(p);
            } else if (codice == QLatin1String("PS")) {
                // When a side loses the set by decision, the score is written in the current turn
                // of the other side, whether or not it was serving.
                const QString perdeSet = squadra == QLatin1String("O") ? QStringLiteral("O") : QStringLiteral("C");
                const QString altra = perdeSet == QLatin1String("C") ? QStringLiteral("O") : QStringLiteral("C");
                turno(altra).append(punti(e, altra));
            }
        }
        if (codice == QLatin1String("TO")) {
            const QString co = squadra == QLatin1String("O") ? QStringLiteral("O") : QStringLiteral("C");
            const QString altra = co == QLatin1String("C") ? QStringLiteral("O") : QStringLiteral("C");
            m_dati.tempi[co].append(QStringLiteral("%1 : %2").arg(punti(e, co)).arg(punti(e, altra)));
        }
        // The point goes to the opponent of the penalised side. Its number is the event's score
        // plus the points carried in the variables: guests at 12 with `ppso` 1 mark point 13.
        if (codice == QLatin1String("PE") || codice == QLatin1String("RG")) {
            if (squadra == QLatin1String("C"))
                m_dati.penalita[QStringLiteral("O")].insert(int(e.puntiOspite) + intero(vars, QStringLiteral("ppso")));
            else
                m_dati.penalita[QStringLiteral("C")].insert(int(e.puntiCasa) + intero(vars, QStringLiteral("ppsc")));
        }
    }

    // The finished set: the winner's final score in its current entry, once.
    void fine(const SetGara& set)
    {
        // A set still open or level has no winner, so nothing is written. The `contains` test
        // avoids a second copy when the closing event has already put the score in this turn.
        const int casa = int(set.puntiCasa.value_or(0));
        const int ospite = int(set.puntiOspite.value_or(0));
        if (!set.terminato || casa == ospite)
            return;
        const QString vince = casa > ospite ? QStringLiteral("C") : QStringLiteral("O");
        QList<int>& voce = turno(vince);
        const int p = std::max(casa, ospite);
        if (!voce.contains(p))
            voce.append(p);
    }

    std::optional<QString> primoServizio() const { return m_primoServizio; }

private:
    QString coDi(const QString& lettera) const
    {
        return lettera == m_letteraCasa ? QStringLiteral("C") : QStringLiteral("O");
    }
    static int punti(const Scout& e, const QString& co)
    {
        return int(co == QLatin1String("C") ? e.puntiCasa : e.puntiOspite);
    }
    // Creates the list on first use; the index is that of the side's current or next service turn.
    QList<int>& turno(const QString& co) { return m_dati.turni[co + QString::number(m_indice.value(co))]; }
    // After index 5 the side returns to 0, so a second round adds further scores to the same six
    // lists.
    void avanza(const QString& co) { m_indice[co] = (m_indice.value(co) + 1) % 6; }

    SetData& m_dati;
    QString m_letteraCasa;
    bool m_dueLibC;
    bool m_dueLibO;
    QString m_servizio;
    std::optional<QString> m_primoServizio;
    QHash<QString, int> m_indice;
    QHash<QString, int> m_contaLiberi;
    QHash<QString, QString> m_ultimoLibero;
};

} // namespace

RiassuntoSetStato::RiassuntoSetStato(Gara gara, QList<SetGara> sets, QList<Scout> eventi,
                                     QMap<QString, QList<Formazione>> formazioni,
                                     const QList<AtletaConPersona>& atletiCasa,
                                     const QList<AtletaConPersona>& atletiOspite, int setIniziale)
    : m_gara(std::move(gara))
    , m_sets(std::move(sets))
    , m_eventi(std::move(eventi))
    , m_formazioni(std::move(formazioni))
    , m_dueLibC(contaLiberi(atletiCasa) > 1)
    , m_dueLibO(contaLiberi(atletiOspite) > 1)
{
    m_selSet = setValido(setIniziale);
}

// With sets 1, 2 and 3, asking for 5 gives 3; with sets 2 and 3, asking for 1 gives the first in
// the list. An empty list returns the number unchanged, and `setDi` then finds nothing for it.
int RiassuntoSetStato::setValido(int numero) const
{
    if (m_sets.isEmpty() || setDi(numero))
        return numero;
    int migliore = 0;
    for (const SetGara& s : m_sets) {
        if (s.numero < numero && s.numero > migliore)
            migliore = int(s.numero);
    }
    return migliore > 0 ? migliore : int(m_sets.first().numero);
}

// The pointer leads into `m_sets` and must not be kept beyond the life of this object.
const SetGara* RiassuntoSetStato::setDi(int numero) const
{
    for (const SetGara& s : m_sets) {
        if (s.numero == numero)
            return &s;
    }
    return nullptr;
}

SetData RiassuntoSetStato::calc(int numero) const
{
    SetData d;
    if (const SetGara* s = setDi(numero))
        d.set = *s;
    const QString letteraCasa = m_gara.squadraCasaAB.value_or(QStringLiteral("A"));
    const QString nomeCasa = m_gara.squadraCasaNome.value_or(QStringLiteral("Casa"));
    const QString nomeOspite = m_gara.squadraOspiteNome.value_or(QStringLiteral("Ospite"));
    const int puntiCasa = int(d.set.puntiCasa.value_or(0));
    const int puntiOspite = int(d.set.puntiOspite.value_or(0));
    const bool casaSx = d.set.squadraSxAB == letteraCasa;
    d.nomeSx = casaSx ? nomeCasa : nomeOspite;
    d.nomeDx = casaSx ? nomeOspite : nomeCasa;
    d.coSx = casaSx ? QStringLiteral("C") : QStringLiteral("O");
    d.coDx = casaSx ? QStringLiteral("O") : QStringLiteral("C");
    d.puntiSx = casaSx ? puntiCasa : puntiOspite;
    d.puntiDx = casaSx ? puntiOspite : puntiCasa;
    const QString letteraDx = d.set.squadraSxAB == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A");
    // Line-ups are stored under the team's letter and the set number, such as "A_2"; a missing key
    // gives an empty list.
    const QString suffisso = QLatin1Char('_') + QString::number(numero);
    d.formazioneSx = ordinata(m_formazioni.value(d.set.squadraSxAB + suffisso));
    d.formazioneDx = ordinata(m_formazioni.value(letteraDx + suffisso));
    // The bare lookups create the entries, so both sides are present in the box even without
    // time-outs or penalties.
    d.tempi[QStringLiteral("C")];
    d.tempi[QStringLiteral("O")];
    d.penalita[QStringLiteral("C")];
    d.penalita[QStringLiteral("O")];

    Percorso percorso(d, letteraCasa, m_dueLibC, m_dueLibO);
    QHash<qint64, int> ultimoDelSet;
    for (int i = 0; i < m_eventi.size(); ++i) {
        const Scout& e = m_eventi.at(i);
        ultimoDelSet[e.numeroSet] = i;
        if (e.numeroSet == numero)
            percorso.evento(e);
    }

    // A penalty given while the previous set's end was pending carries its points into this set:
    // those first points are penalty points.
    if (numero > 1 && ultimoDelSet.contains(numero - 1)) {
        int i = ultimoDelSet.value(numero - 1);
        // Steps back over the events marked `ricorsivo` to the one that caused them, stopping at
        // the first of the list. With `ppso` 1 the guests get 0 and 1 in their set; the 0 shows
        // nowhere, because the points column starts at 1.
        while (m_eventi.at(i).ricorsivo && i > 0)
            --i;
        const Scout& e = m_eventi.at(i);
        if (e.azioneTipo == QLatin1String("PE") || e.azioneTipo == QLatin1String("RG")) {
            const QueryParams vars = Helpers::parseQueryString(e.azioneVars);
            for (int p = 0; p <= intero(vars, QStringLiteral("ppsc")); ++p)
                d.penalita[QStringLiteral("C")].insert(p);
            for (int p = 0; p <= intero(vars, QStringLiteral("ppso")); ++p)
                d.penalita[QStringLiteral("O")].insert(p);
        }
    }

    percorso.fine(d.set);
    // Without a service event yet, the side holding the ball in the set record counts as the first
    // server.
    d.battutaSx = percorso.primoServizio().value_or(d.set.possessoPallaAB) == d.set.squadraSxAB;
    return d;
}

void RiassuntoSetStato::calcDims(double larghezza, double altezza)
{
    if (larghezza <= 0)
        return;
    // Heights are in the same units as the fixed width of 1108. A widget of 554 x 300 gives a
    // height of 600, a header of 78 and rows of 58; the three fonts then reach their upper limits
    // of 18, 14 and 22. A width of zero or less keeps the earlier values.
    m_dims.altezza = altezza * DimensioniBox::larghezza / larghezza;
    m_dims.rigaTitolo = 0.13 * m_dims.altezza;
    m_dims.riga = (m_dims.altezza - m_dims.rigaTitolo) / 9;
    m_dims.fontValori = std::clamp(0.42 * m_dims.riga, 8.0, 18.0);
    m_dims.fontEtichette = std::clamp(0.34 * m_dims.riga, 6.0, 14.0);
    m_dims.fontGrandi = std::clamp(0.52 * m_dims.riga, 10.0, 22.0);
}

QString RiassuntoSetStato::fmtTime(const std::optional<QString>& valore)
{
    if (!valore || valore->isEmpty())
        return QStringLiteral("--:--");
    const QDateTime t = QDateTime::fromString(*valore, Qt::ISODateWithMs);
    if (t.isValid())
        return t.toString(QStringLiteral("HH:mm"));
    // Reached by texts that are no full date-time: "20:30:00" still gives "20:30".
    static const QRegularExpression ora(QStringLiteral("(\\d{2}):(\\d{2})"));
    const QRegularExpressionMatch m = ora.match(*valore);
    return m.hasMatch() ? m.captured(0) : QStringLiteral("--:--");
}

QString RiassuntoSetStato::formatPunteggioCambio(const std::optional<QString>& punteggio, const QString& co)
{
    if (!punteggio || punteggio->isEmpty())
        return QString();
    // Both separators are accepted and the result uses a colon: "8-10" becomes "10:8" for the
    // guests. A text that does not split into exactly two parts is returned as it is.
    const QStringList parti = punteggio->split(punteggio->contains(QLatin1Char(':')) ? QLatin1Char(':')
                                                                                    : QLatin1Char('-'));
    if (parti.size() != 2)
        return *punteggio;
    return co == QLatin1String("O") ? parti.at(1) + QLatin1Char(':') + parti.at(0)
                                    : parti.at(0) + QLatin1Char(':') + parti.at(1);
}

QString RiassuntoSetStato::trn(const QString& nome)
{
    return nome.size() >= 21 ? nome.left(20) : nome;
}
