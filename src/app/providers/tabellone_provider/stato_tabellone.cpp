/*
 * Builds the scoreboard document as a tree of ordered values and writes that tree as JSON text.
 * buildStatoTabellone chooses between a waiting document without a match, a short one while the
 * referee state is loading or belongs to another match, and the full one with scores, sides and
 * set results. It fills the tree through chained add and append calls, and toJson then walks it
 * recursively through scrivi. Nothing is kept between calls.
 */
#include "stato_tabellone.h"

#include <algorithm>

QString nomePosizione(PosizioneSquadre p)
{
    switch (p) {
    case PosizioneSquadre::comeSegnapunti:
        return QStringLiteral("comeSegnapunti");
    case PosizioneSquadre::latoOpposto:
        return QStringLiteral("latoOpposto");
    case PosizioneSquadre::casaSinistra:
        break;
    }
    // Reached by casaSinistra and by a number outside the enum, so that a name is returned on
    // every path.
    return QStringLiteral("casaSinistra");
}

// Compares with the names nomePosizione writes, so the two directions cannot drift apart. Case
// matters, and a new position must join this list to be read back.
std::optional<PosizioneSquadre> posizioneDaNome(const QString& nome)
{
    for (auto p : {PosizioneSquadre::casaSinistra, PosizioneSquadre::comeSegnapunti, PosizioneSquadre::latoOpposto})
        if (nomePosizione(p) == nome)
            return p;
    return std::nullopt;
}

ValoreTabellone::ValoreTabellone(bool b)
    : m_tipo(Tipo::Flag)
    , m_flag(b)
{
}
// int and qint64 need a constructor each: with only the 64-bit one, an int would convert equally
// well to bool and the call would be ambiguous.
ValoreTabellone::ValoreTabellone(int i)
    : m_tipo(Tipo::Intero)
    , m_intero(i)
{
}
ValoreTabellone::ValoreTabellone(qint64 i)
    : m_tipo(Tipo::Intero)
    , m_intero(i)
{
}
// Without this overload a text literal would decay to a pointer, convert to bool and be written as
// true.
ValoreTabellone::ValoreTabellone(const char* s)
    : m_tipo(Tipo::Testo)
    , m_testo(QString::fromUtf8(s))
{
}
ValoreTabellone::ValoreTabellone(QString s)
    : m_tipo(Tipo::Testo)
    , m_testo(std::move(s))
{
}

ValoreTabellone ValoreTabellone::lista()
{
    return ValoreTabellone(Tipo::Lista);
}

ValoreTabellone ValoreTabellone::oggetto()
{
    return ValoreTabellone(Tipo::Oggetto);
}

// Key and value take the same index in two parallel lists, which valore and scrivi rely on. A
// repeated key is not merged: both pairs are written, and valore finds the first.
ValoreTabellone& ValoreTabellone::add(const QString& key, ValoreTabellone value)
{
    m_chiavi.append(key);
    m_elementi.push_back(std::move(value));
    return *this;
}

// Adds no key, so it belongs to lists; on an object it would break the pairing of keys and values.
ValoreTabellone& ValoreTabellone::append(ValoreTabellone value)
{
    m_elementi.push_back(std::move(value));
    return *this;
}

// The pointer leads into m_elementi, so a later add or append may leave it dangling.
const ValoreTabellone* ValoreTabellone::valore(const QString& key) const
{
    const qsizetype i = m_chiavi.indexOf(key);
    return i < 0 ? nullptr : &m_elementi[static_cast<std::size_t>(i)];
}

QString ValoreTabellone::toJson() const
{
    QString out;
    scrivi(out);
    return out;
}

namespace {

void scriviTesto(QString& out, const QString& s)
{
    out += QLatin1Char('"');
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\b':
            out += QLatin1String("\\b");
            break;
        case '\f':
            out += QLatin1String("\\f");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
}

} // namespace

void ValoreTabellone::scrivi(QString& out) const
{
    switch (m_tipo) {
    case Tipo::Flag:
        out += m_flag ? QLatin1String("true") : QLatin1String("false");
        break;
    case Tipo::Intero:
        out += QString::number(m_intero);
        break;
    case Tipo::Testo:
        scriviTesto(out, m_testo);
        break;
    case Tipo::Lista:
        out += QLatin1Char('[');
        for (std::size_t i = 0; i < m_elementi.size(); ++i) {
            if (i)
                out += QLatin1Char(',');
            m_elementi[i].scrivi(out);
        }
        out += QLatin1Char(']');
        break;
    case Tipo::Oggetto:
        out += QLatin1Char('{');
        for (std::size_t i = 0; i < m_elementi.size(); ++i) {
            if (i)
                out += QLatin1Char(',');
            scriviTesto(out, m_chiavi[static_cast<qsizetype>(i)]);
            out += QLatin1Char(':');
            m_elementi[i].scrivi(out);
        }
        out += QLatin1Char('}');
        break;
    }
}

namespace {

struct Parziale {
    qint64 set = 0;
    qint64 casa = 0;
    qint64 ospite = 0;
};

// Only an absent name gets the fallback; an empty one stays empty.
QString nomeCasa(const Gara& g)
{
    return g.squadraCasaNome.value_or(QStringLiteral("Casa"));
}

QString nomeOspite(const Gara& g)
{
    return g.squadraOspiteNome.value_or(QStringLiteral("Ospite"));
}

} // namespace

StatoTabellone buildStatoTabellone(const RefereeState& referee, const std::optional<Gara>& gara,
                                   PosizioneSquadre posizione)
{
    if (!gara)
        return ValoreTabellone::oggetto().add(QStringLiteral("modo"), "attesa");
    const Gara& g = *gara;
    const QString campionato = g.campionatoNome.value_or(QString());

    // An absent garaId never equals g.id, so this also covers a referee state with no match. Its
    // scores must not be shown under this match's names, hence a document with names only.
    if (referee.garaId != std::optional<qint64>(g.id) || referee.isLoading) {
        return ValoreTabellone::oggetto()
            .add(QStringLiteral("modo"), "preGara")
            .add(QStringLiteral("refertoAperto"), false)
            .add(QStringLiteral("sinistra"), "casa")
            .add(QStringLiteral("campionato"), campionato)
            .add(QStringLiteral("casa"), ValoreTabellone::oggetto().add(QStringLiteral("nome"), nomeCasa(g)))
            .add(QStringLiteral("ospite"), ValoreTabellone::oggetto().add(QStringLiteral("nome"), nomeOspite(g)));
    }

    // The guests take the other letter: an absent home letter gives A against B, a stored B gives
    // B against A.
    const QString letteraCasa = g.squadraCasaAB.value_or(QStringLiteral("A"));
    const QString letteraOspite = letteraCasa == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A");

    // Set results: the finished sets, then a pending set end not listed yet.
    std::vector<Parziale> parziali;
    for (const SetGara& s : referee.sets)
        if (s.terminato)
            parziali.push_back({s.numero, s.puntiCasa.value_or(0), s.puntiOspite.value_or(0)});
    int setVintiCasa = referee.setVintiCasa();
    int setVintiOspite = referee.setVintiOspite();
    const std::optional<FineSetInfo>& fine = referee.fineSetPending;
    if (fine) {
        const bool presente = std::any_of(parziali.begin(), parziali.end(),
                                          [&](const Parziale& p) { return p.set == fine->numeroSet; });
        // A pending set already listed is skipped, so that neither its row nor its win is counted
        // twice. With sets at 1-1 and a pending third set ended 25-20, a row is added and the
        // count becomes 2-1; equal points add a row but no win.
        if (!presente) {
            parziali.push_back({fine->numeroSet, fine->puntiCasa, fine->puntiOspite});
            if (fine->puntiCasa > fine->puntiOspite)
                ++setVintiCasa;
            else if (fine->puntiOspite > fine->puntiCasa)
                ++setVintiOspite;
        }
    }
    // The pending set was appended last, whatever its number, so the rows are put in set order
    // here.
    std::stable_sort(parziali.begin(), parziali.end(), [](const Parziale& a, const Parziale& b) { return a.set < b.set; });

    const std::optional<SetGara> corrente = referee.currentSet();
    // A pending set end takes the board out of play even if the current set still looks open. Out
    // of play, one listed result is enough for "fineSet"; with none the mode is "preGara", here
    // still with refertoAperto true.
    const bool inGioco = !fine && corrente && corrente->stato == 1 && !corrente->terminato;
    const char* modo = inGioco ? "set" : (!parziali.empty() ? "fineSet" : "preGara");

    bool garaTerminata = false;
    // The pending set end decides first, then the match's own state; the current set's flag counts
    // only when neither applies.
    if (fine)
        garaTerminata = fine->garaTerminata;
    else if (g.stato == 2)
        garaTerminata = true;
    else
        garaTerminata = corrente ? corrente->terminato : false;

    bool casaASinistra = true;
    if (posizione != PosizioneSquadre::casaSinistra) {
        QString letteraSx;
        // Walks back from the end of the list, past sets numbered above the current one, to the
        // first with a valid left side. If set 3 is current with no side and set 2 has B, B is
        // used. With home as A, comeSegnapunti then puts the guests on the left and latoOpposto
        // puts home there. With no side recorded, home counts as the scorer's left.
        for (auto it = referee.sets.crbegin(); it != referee.sets.crend(); ++it) {
            if (it->numero > referee.currentSetNumber)
                continue;
            if (it->squadraSxAB == QLatin1String("A") || it->squadraSxAB == QLatin1String("B")) {
                letteraSx = it->squadraSxAB;
                break;
            }
        }
        if (letteraSx.isEmpty())
            letteraSx = letteraCasa;
        const bool casaASinistraSegnapunti = letteraSx == letteraCasa;
        casaASinistra = posizione == PosizioneSquadre::comeSegnapunti ? casaASinistraSegnapunti
                                                                       : !casaASinistraSegnapunti;
    }

    const QString servizio = inGioco ? referee.possessoPallaAB() : QString();
    // Two codes are needed per team: C or O for the timeouts, the A/B letter for the serve. Out of
    // play, points, timeouts and serve are cleared, while the finished score stays visible in the
    // set results.
    auto squadra = [&](const QString& nome, int setVinti, qint64 punti, const QString& co, const QString& lettera) {
        return ValoreTabellone::oggetto()
            .add(QStringLiteral("nome"), nome)
            .add(QStringLiteral("setVinti"), setVinti)
            .add(QStringLiteral("punti"), inGioco ? punti : 0)
            .add(QStringLiteral("timeout"), inGioco ? referee.timeoutSquadra(co) : 0)
            .add(QStringLiteral("battuta"), inGioco && servizio == lettera);
    };

    ValoreTabellone lista = ValoreTabellone::lista();
    for (const Parziale& p : parziali)
        lista.append(ValoreTabellone::oggetto()
                         .add(QStringLiteral("set"), p.set)
                         .add(QStringLiteral("casa"), p.casa)
                         .add(QStringLiteral("ospite"), p.ospite));

    const qint64 puntiCasa = corrente ? corrente->puntiCasa.value_or(0) : 0;
    const qint64 puntiOspite = corrente ? corrente->puntiOspite.value_or(0) : 0;
    // Keys are written in the order of these calls, so moving a line changes the text sent to the
    // displays.
    return ValoreTabellone::oggetto()
        .add(QStringLiteral("modo"), modo)
        .add(QStringLiteral("refertoAperto"), true)
        .add(QStringLiteral("sinistra"), casaASinistra ? "casa" : "ospite")
        .add(QStringLiteral("posizione"), nomePosizione(posizione))
        .add(QStringLiteral("campionato"), campionato)
        .add(QStringLiteral("set"), referee.currentSetNumber)
        .add(QStringLiteral("garaTerminata"), garaTerminata)
        .add(QStringLiteral("maxTimeout"), g.maxTimeout.value_or(2))
        .add(QStringLiteral("casa"), squadra(nomeCasa(g), setVintiCasa, puntiCasa, QStringLiteral("C"), letteraCasa))
        .add(QStringLiteral("ospite"),
             squadra(nomeOspite(g), setVintiOspite, puntiOspite, QStringLiteral("O"), letteraOspite))
        .add(QStringLiteral("parziali"), lista);
}
