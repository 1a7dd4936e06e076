/*
 * Compares the people of a parsed team list with the match data and turns each comparison into
 * cell colours, messages and a flag that says whether the row may be selected. A player is looked
 * up by matricola in this side's scoresheet, then the other side's, then the available people, and
 * the first hit picks the level that builds the row. Officials go through a mapping from list
 * codes to match roles and are checked against the current holder of that role. The functions keep
 * no state: they read the context and return new values, and the small text converters keep both
 * sides of a comparison in the same form.
 */
#include "features/giocatori/distinta_matching.h"

#include "providers/tesserati_provider.h"

namespace {

// Treats a missing value and an empty one alike, so the comparisons below need no separate case
// for each.
QString opt(const std::optional<QString>& s)
{
    return s.value_or(QString());
}

// Returns the first athlete with this matricola, or null. The pointer goes into the caller's list,
// so it holds only while that list lives unchanged.
const AtletaConPersona* atletaConMatricola(const QList<AtletaConPersona>& atleti, const QString& matricola)
{
    for (const AtletaConPersona& a : atleti) {
        if (a.atleta.matricola == matricola)
            return &a;
    }
    return nullptr;
}

// Marks of the listed player that another athlete of this side already holds. Adds its messages
// and tells whether there is a conflict.
bool conflittiIndicatore(const DistintaContesto& c, const DistintaGiocatore& g,
                         const std::optional<QString>& escludiMatricola, QStringList& messaggi)
{
    const QString ind = opt(g.indicatore);
    // A player listed without marks cannot clash with anyone.
    if (ind.isEmpty())
        return false;
    bool conflitto = false;
    auto cerca = [&](const QString& marca, auto flag) {
        // Substring test, so "KL1" is checked both as captain and as first libero.
        if (!ind.contains(marca))
            return;
        for (const AtletaConPersona& a : c.atletiSquadra) {
            // The player's own scoresheet row is passed in at level 1; without this skip a captain
            // would clash with himself.
            if (escludiMatricola && a.atleta.matricola == *escludiMatricola)
                continue;
            if (flag(a.atleta)) {
                messaggi << QStringLiteral("Ruolo ") + marca + QStringLiteral(" già assegnato a ") + a.personaNome;
                conflitto = true;
                // One message per mark is enough, so the search ends at the first holder; the
                // lambda then runs again for the next mark.
                return;
            }
        }
    };
    cerca(QStringLiteral("K"), [](const Atleta& a) { return a.capitano; });
    cerca(QStringLiteral("L1"), [](const Atleta& a) { return a.libero1; });
    cerca(QStringLiteral("L2"), [](const Atleta& a) { return a.libero2; });
    return conflitto;
}

// The number cell of levels 2 and 3: dark red when another athlete of this side wears it.
void cellaNumero(const DistintaContesto& c, GiocatoreMatch& m)
{
    // Without a number in the list, or without another wearer, the cell keeps no colour: at these
    // levels the player has no scoresheet number to agree with.
    const QString numero = opt(m.giocatore.numero);
    if (numero.isEmpty())
        return;
    for (const AtletaConPersona& a : c.atletiSquadra) {
        if (DistintaMatching::numeroReferto(a.atleta) == numero) {
            m.messaggi << QStringLiteral("Numero maglia ") + numero + QStringLiteral(" già assegnato a ") + a.personaNome;
            m.coloreNumero = StatoCella::conflitto;
            return;
        }
    }
}

// Level 1: the player is already on this side's scoresheet. Number, name, marks and birth date are
// each compared with that row; a difference turns the cell orange and adds a message with the
// scoresheet's value.
GiocatoreMatch livello1(const DistintaContesto& c, const DistintaGiocatore& g, const AtletaConPersona& a)
{
    GiocatoreMatch m { g, MatchLevel::referto };
    const QString numero = DistintaMatching::numeroReferto(a.atleta);
    // A list that gives no number does not contradict the scoresheet, so it counts as agreement.
    if (!g.numero || numero == *g.numero) {
        m.coloreNumero = StatoCella::accordo;
    } else {
        m.messaggi << QStringLiteral("A referto con numero maglia ") + (numero.isEmpty() ? QStringLiteral("-") : numero);
        m.coloreNumero = StatoCella::differenza;
    }
    if (a.personaNome == g.nome) {
        m.coloreNome = StatoCella::accordo;
    } else {
        m.messaggi << QStringLiteral("A referto con nome ") + a.personaNome;
        m.coloreNome = StatoCella::differenza;
    }
    const QString ind = DistintaMatching::buildIndicatore(a.atleta);
    // Marks are compared as whole text, which relies on buildIndicatore writing them in the order
    // K, L1, L2.
    if (ind == opt(g.indicatore)) {
        m.coloreIndicatore = StatoCella::accordo;
    } else {
        m.messaggi << (ind.isEmpty() ? QStringLiteral("A referto senza indicazione ") + opt(g.indicatore)
                                     : QStringLiteral("A referto con indicazione ") + ind);
        m.coloreIndicatore = StatoCella::differenza;
    }
    // Runs after the comparison so that a mark held by another athlete overrides the green or
    // orange set above.
    if (conflittiIndicatore(c, g, a.atleta.matricola, m.messaggi))
        m.coloreIndicatore = StatoCella::conflitto;
    // The stored date is first put in the list's day/month/year form; 2004-03-21 then equals
    // 21/03/2004.
    const QString nascita = DistintaMatching::formatNascita(a.personaDataNascita);
    if (nascita == opt(g.dataNascita)) {
        m.coloreNascita = StatoCella::accordo;
    } else {
        m.messaggi << (nascita.isEmpty() ? QStringLiteral("A referto senza data nascita")
                                         : QStringLiteral("A referto con data nascita ") + nascita);
        m.coloreNascita = StatoCella::differenza;
    }
    // The athlete is on the scoresheet already, so there is nothing to add.
    m.selezionabile = false;
    return m;
}

// Level 2: the person is available but not on the scoresheet. Name and birth date are compared
// with the stored person, number and marks with the athletes who already hold them.
GiocatoreMatch livello2(const DistintaContesto& c, const DistintaGiocatore& g, const Persona& p)
{
    GiocatoreMatch m { g, MatchLevel::disponibile };
    cellaNumero(c, m);
    if (p.nome == g.nome) {
        m.coloreNome = StatoCella::accordo;
    } else {
        m.messaggi << QStringLiteral("Disponibile con nome ") + p.nome;
        m.coloreNome = StatoCella::differenza;
    }
    // No athlete is excluded here because the person has no scoresheet row yet. The cell is green
    // whenever no clash is found, also when the list gives no mark.
    m.coloreIndicatore = conflittiIndicatore(c, g, std::nullopt, m.messaggi) ? StatoCella::conflitto : StatoCella::accordo;
    const QString nascita = DistintaMatching::formatNascita(p.dataNascita);
    if (nascita == opt(g.dataNascita)) {
        m.coloreNascita = StatoCella::accordo;
    } else {
        m.messaggi << (nascita.isEmpty() ? QStringLiteral("Disponibile senza data nascita")
                                         : QStringLiteral("Disponibile con data nascita ") + nascita);
        m.coloreNascita = StatoCella::differenza;
    }
    // Conflicts are recognised by their wording: the messages of cellaNumero and
    // conflittiIndicatore both contain "già assegnato". Rewording them means changing this test
    // too, or a clash of marks would no longer block the row.
    bool giaAssegnato = false;
    for (const QString& msg : m.messaggi)
        giaAssegnato = giaAssegnato || msg.contains(QStringLiteral("già assegnato"));
    // A shirt number is required here. Differences in name or birth date leave the row selectable,
    // since their messages lack the words searched for above.
    m.selezionabile = g.numero && !g.numero->isEmpty() && m.coloreNumero != StatoCella::conflitto && !giaAssegnato;
    return m;
}

// Level 3: a matricola unknown to the three lists. There is no stored person to compare with, so
// name and birth date keep no colour, and only clashes of number or marks block the row. Unlike
// level 2, a missing number does not.
GiocatoreMatch livello3(const DistintaContesto& c, const DistintaGiocatore& g)
{
    GiocatoreMatch m { g, MatchLevel::nuovo };
    cellaNumero(c, m);
    if (conflittiIndicatore(c, g, std::nullopt, m.messaggi))
        m.coloreIndicatore = StatoCella::conflitto;
    m.selezionabile = m.coloreNumero != StatoCella::conflitto && m.coloreIndicatore != StatoCella::conflitto;
    return m;
}

} // namespace

namespace DistintaMatching {

QString numeroReferto(const Atleta& a)
{
    const auto n = a.numeroMagliaCambiato ? a.numeroMagliaCambiato : a.numeroMaglia;
    return n ? QString::number(*n) : QString();
}

// The fixed order matters because livello1 compares this text with the list's: a captain who is
// also first libero gives "KL1".
QString buildIndicatore(const Atleta& a)
{
    QString s;
    if (a.capitano)
        s += QLatin1String("K");
    if (a.libero1)
        s += QLatin1String("L1");
    if (a.libero2)
        s += QLatin1String("L2");
    return s;
}

// Reads marks by substring, the reverse of buildIndicatore: "KL1" sets capitano and libero1 and
// leaves libero2 false.
DistintaIndicatore parseIndicatore(const std::optional<QString>& testo)
{
    if (!testo || testo->isEmpty())
        return {};
    return { testo->contains(QLatin1Char('K')), testo->contains(QLatin1String("L1")), testo->contains(QLatin1String("L2")) };
}

QString formatNascita(const std::optional<QString>& data)
{
    if (!data || data->isEmpty())
        return QString();
    if (!data->contains(QLatin1Char('-')))
        return *data;
    const QStringList p = data->split(QLatin1Char('-'));
    // The parts are only swapped, not checked as a date; text that does not split into three is
    // returned as it came.
    if (p.size() == 3)
        return p[2] + QLatin1Char('/') + p[1] + QLatin1Char('/') + p[0];
    return *data;
}

std::optional<QString> nascitaToDb(const std::optional<QString>& data)
{
    // An empty text becomes no value, so a missing date is not passed on as an empty string.
    if (!data || data->isEmpty())
        return std::nullopt;
    if (!data->contains(QLatin1Char('/')))
        return *data;
    const QStringList p = data->split(QLatin1Char('/'));
    if (p.size() == 3)
        return p[2] + QLatin1Char('-') + p[1] + QLatin1Char('-') + p[0];
    return *data;
}

// "SC" and "1A" both map to "A", so two listed officials can compete for one match role.
std::optional<QString> ruoloGara(const QString& codiceLista)
{
    static const QMap<QString, QString> ruoli = {
        { QStringLiteral("D"), QStringLiteral("D") },   { QStringLiteral("SC"), QStringLiteral("A") },
        { QStringLiteral("1A"), QStringLiteral("A") },  { QStringLiteral("2A"), QStringLiteral("VA") },
        { QStringLiteral("AP"), QStringLiteral("AP") }, { QStringLiteral("M"), QStringLiteral("M") },
        { QStringLiteral("FT"), QStringLiteral("FT") },
    };
    const auto it = ruoli.constFind(codiceLista);
    if (it == ruoli.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QString> etichettaLista(const QString& codiceLista)
{
    static const QMap<QString, QString> etichette = {
        { QStringLiteral("D"), QStringLiteral("Dirigente") },
        { QStringLiteral("SC"), QStringLiteral("Smart Coach") },
        { QStringLiteral("1A"), QStringLiteral("1° Allenatore") },
        { QStringLiteral("2A"), QStringLiteral("2° Allenatore") },
        { QStringLiteral("AP"), QStringLiteral("All. Praticante") },
        { QStringLiteral("M"), QStringLiteral("Medico") },
        { QStringLiteral("FT"), QStringLiteral("Fisioterapista") },
        { QStringLiteral("AA"), QStringLiteral("Arbitro Assoc.") },
        { QStringLiteral("SP"), QStringLiteral("Segnapunti") },
    };
    const auto it = etichette.constFind(codiceLista);
    if (it == etichette.constEnd())
        return std::nullopt;
    return *it;
}

QString etichettaRuoloGara(const QString& ruolo)
{
    static const QMap<QString, QString> etichette = {
        { QStringLiteral("A"), QStringLiteral("Allenatore") },
        { QStringLiteral("VA"), QStringLiteral("Vice Allenatore") },
        { QStringLiteral("AP"), QStringLiteral("All. Praticante") },
        { QStringLiteral("M"), QStringLiteral("Medico") },
        { QStringLiteral("FT"), QStringLiteral("Fisioterapista") },
        { QStringLiteral("D"), QStringLiteral("Dirigente") },
    };
    return etichette.value(ruolo, ruolo);
}

// Gives one row per listed player, in list order. The order of the lookups decides the level: a
// person on this side's scoresheet who is also among the available ones is treated as level 1.
QVector<GiocatoreMatch> matchGiocatori(const DistintaContesto& c, const QVector<DistintaGiocatore>& giocatori)
{
    QVector<GiocatoreMatch> out;
    for (const DistintaGiocatore& g : giocatori) {
        const QString matricola = opt(g.matricola);
        // Without a matricola no lookup is possible; the row keeps its default of not selectable
        // and only carries the message.
        if (matricola.isEmpty()) {
            GiocatoreMatch m { g, MatchLevel::nuovo };
            m.messaggi << QStringLiteral("Matricola mancante");
            out.append(m);
            continue;
        }
        if (const AtletaConPersona* a = atletaConMatricola(c.atletiSquadra, matricola)) {
            out.append(livello1(c, g, *a));
            continue;
        }
        if (atletaConMatricola(c.atletiAltraSquadra, matricola)) {
            // The third value sets altraSquadra. The row stays unselectable by default, and the
            // four cells turn dark red whatever the list says about them.
            GiocatoreMatch m { g, MatchLevel::referto, true };
            m.coloreNumero = m.coloreNome = m.coloreIndicatore = m.coloreNascita = StatoCella::conflitto;
            m.messaggi << QStringLiteral("Atleta presente a referto per la squadra avversaria");
            out.append(m);
            continue;
        }
        const Persona* disponibile = nullptr;
        for (const Persona& p : c.disponibili) {
            if (p.matricola == matricola) {
                disponibile = &p;
                break;
            }
        }
        // The pointer refers to an element of c.disponibili and is used before that list can go
        // away.
        out.append(disponibile ? livello2(c, g, *disponibile) : livello3(c, g));
    }
    return out;
}

// Compares each listed official with the match role its code maps to. The result can be shorter
// than the input, because codes without a match role, such as "AA" and "SP", are left out.
QVector<TesseratoMatch> matchTesserati(const DistintaContesto& c, const QVector<DistintaTesserato>& tesserati)
{
    QVector<TesseratoMatch> out;
    for (const DistintaTesserato& t : tesserati) {
        const auto ruolo = ruoloGara(t.ruolo);
        if (!ruolo)
            continue;
        TesseratoMatch m { t, *ruolo };
        // The current holder's matricola, or empty text when the role is free.
        const QString titolare = RuoliStaff::matricolaDi(c.gara, c.isCasa, *ruolo).value_or(QString());
        // The name is looked up among the available people first, then on this side's scoresheet,
        // since an athlete can be listed as an official too. No value means the person was not
        // found, which differs from a found person with an empty name.
        std::optional<QString> nomeTrovato;
        for (const Persona& p : c.disponibili) {
            if (p.matricola == t.matricola) {
                nomeTrovato = p.nome;
                break;
            }
        }
        if (!nomeTrovato) {
            if (const AtletaConPersona* a = atletaConMatricola(c.atletiSquadra, t.matricola))
                nomeTrovato = a->personaNome;
        }
        m.giaAssegnato = titolare == t.matricola;
        bool bloccato = false;
        const QString giaAssegnato = QStringLiteral("Ruolo ") + etichettaRuoloGara(*ruolo)
            + QStringLiteral(" già assegnato a matricola ") + titolare;
        if (nomeTrovato) {
            // For a known person there are three outcomes: already the holder (green, nothing to
            // do), role held by someone else (dark red, blocked), role free (blue).
            if (m.giaAssegnato) {
                m.coloreRuolo = StatoCella::accordo;
                bloccato = true;
            } else if (!titolare.isEmpty()) {
                m.messaggi << giaAssegnato;
                m.coloreRuolo = StatoCella::conflitto;
                bloccato = true;
            } else {
                m.coloreRuolo = StatoCella::libero;
            }
            // A stored person without a name has nothing to contradict the list, so the cell is
            // green.
            if (nomeTrovato->isEmpty() || *nomeTrovato == t.nome) {
                m.coloreNome = StatoCella::accordo;
            } else {
                m.messaggi << QStringLiteral("Nel DB con nome ") + *nomeTrovato;
                m.coloreNome = StatoCella::differenza;
            }
        } else if (!titolare.isEmpty()) {
            m.messaggi << giaAssegnato;
            m.coloreRuolo = StatoCella::conflitto;
            bloccato = true;
        }
        // Any message blocks the row, so for officials a different name is enough, unlike for
        // players. An unknown person for a free role has no message and stays selectable without
        // colours.
        m.selezionabile = !bloccato && m.messaggi.isEmpty();
        out.append(m);
    }
    return out;
}

// Builds the chips in display order: match reference, club, then club code and list reference when
// the document gave them.
QVector<DistintaChip> chipsMetadati(const DistintaDati& d, const Gara& gara, bool isCasa)
{
    QVector<DistintaChip> out;
    const QString numero = opt(d.numeroGara);
    const QString rif = gara.riferimento();
    if (numero.isEmpty())
        out.append({ QStringLiteral("Rif. Gara: non trovato"), StatoCella::conflitto, QStringLiteral("fiber_manual_record") });
    else if (numero == rif)
        out.append({ QStringLiteral("Rif. Gara: ") + numero, StatoCella::accordo, QStringLiteral("fiber_manual_record") });
    else
        out.append({ QStringLiteral("Rif. Gara: ") + numero + QStringLiteral(" (in carico: ") + rif + QStringLiteral(")"),
                     StatoCella::differenza, QStringLiteral("fiber_manual_record") });

    const QString codice = opt(d.codiceSocieta);
    const QString nome = opt(d.nomeSocieta);
    // Own and opposing club codes swap with isCasa; an away list is expected to carry
    // societaOspiteCodice.
    const QString proprio = opt(isCasa ? gara.societaCasaCodice : gara.societaOspiteCodice);
    const QString altro = opt(isCasa ? gara.societaOspiteCodice : gara.societaCasaCodice);
    DistintaChip club { QString(), std::nullopt, QStringLiteral("groups") };
    if (!codice.isEmpty()) {
        // The opponent's code is tested first, so a list loaded for the wrong side shows as a
        // conflict rather than as a mere difference.
        if (codice == altro) {
            club.testo = nome + QStringLiteral(" (SQUADRA AVVERSARIA!)");
            club.stato = StatoCella::conflitto;
        } else if (codice == proprio) {
            club.testo = nome.isEmpty() ? QStringLiteral("Cod. ") + codice : nome;
            club.stato = StatoCella::accordo;
        } else {
            club.testo = nome + QStringLiteral(" (cod. diverso)");
            club.stato = StatoCella::differenza;
        }
    } else if (!nome.isEmpty()) {
        // A name without a code cannot be matched against the match row, so it is marked as a
        // difference, not as agreement.
        club.testo = nome;
        club.stato = StatoCella::differenza;
    } else {
        club.testo = QStringLiteral("Società: non trovata");
        club.stato = StatoCella::conflitto;
    }
    out.append(club);
    // Takes the club chip's state, so this must follow the block that settles it.
    if (d.codiceSocieta)
        out.append({ QStringLiteral("Cod. ") + *d.codiceSocieta, club.stato, QStringLiteral("#") });
    if (d.riferimento)
        out.append({ QStringLiteral("Rif. ") + *d.riferimento, std::nullopt, QStringLiteral("№") });
    return out;
}

QColor colore(StatoCella s)
{
    switch (s) {
    case StatoCella::accordo:
        return QColor(0x2E, 0x7D, 0x32);
    case StatoCella::differenza:
        return QColor(0xE6, 0x51, 0x00);
    case StatoCella::conflitto:
        return QColor(0xB7, 0x1C, 0x1C);
    case StatoCella::libero:
        return QColor(0x15, 0x65, 0xC0);
    }
    // Reached only by a value outside the enumeration; the cases above cover its named values.
    return QColor(Qt::black);
}

} // namespace DistintaMatching
