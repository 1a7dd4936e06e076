/*
 * Builds match documents directly as JSON, with no engine or database behind them. A roster
 * builder and a match skeleton give the fixed parts, and a log writer keeps the running score and
 * the serving letter and copies them into each event, so its methods have to be called in the
 * order of play. A rally player drives that writer to a finished set, five such sets fill the
 * skeleton, and the long variant enlarges the result. Teams are "C" and "O" in the calls and
 * events, but "A" and "B" where a field holds a serving or side letter.
 */
#pragma once
// Match data documents written by hand for the scoresheet tests and benchmark: a match object in
// the form of the JSON export (the keys and value forms that the export writes), and a small
// rally player that writes a set's event log the way the match engine records it (score after
// each event, serving letter, set start, points, time-outs, libero exchanges, sanctions).

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace refertofix {

// One roster entry for an athlete or a libero. The caller chooses shirt, role, membership code and
// captaincy; the rest is fixed to an athlete who is neither injured nor excluded and whose shirt
// number was not changed.
inline QJsonObject membro(const QString& nome, int maglia, const QString& ruolo, const QString& matricola,
                          bool capitano = false)
{
    return QJsonObject{
        { "Nome", nome },          { "NumeroMaglia", maglia }, { "Ruolo", ruolo },     { "Matricola", matricola },
        { "Comitato", "Milano" },  { "Capitano", capitano },   { "SJ", false },        { "Infortunato", false },
        { "Escluso", false },      { "NumeroMagliaCambiato", QJsonValue::Null },       { "Ridesignato", false },
        { "RiferimentoCamp3", "" },
    };
}

// A staff entry has almost the same keys as an athlete's, but its shirt number is 0 and it has no
// "Ridesignato" key.
inline QJsonObject staff(const QString& nome, const QString& ruolo, const QString& matricola)
{
    return QJsonObject{
        { "Nome", nome },         { "NumeroMaglia", 0 },  { "Ruolo", ruolo },      { "Matricola", matricola },
        { "Comitato", "Milano" }, { "Capitano", false },  { "SJ", false },         { "Infortunato", false },
        { "Escluso", false },     { "NumeroMagliaCambiato", QJsonValue::Null },    { "RiferimentoCamp3", "" },
    };
}

// A team of `atleti` athletes (shirts 1..n, the first the captain), optionally two liberos
// (shirts 50 and 51), a coach and a team manager.
inline QJsonArray squadra(const QString& prefisso, int atleti, bool liberi)
{
    // The order is athletes, liberos, staff. Membership codes start with the first two letters of
    // the prefix, so "Rossi" gives RO1001, RO1002 and so on; two teams whose prefixes begin alike
    // would share codes.
    QJsonArray a;
    for (int i = 1; i <= atleti; ++i)
        a.append(membro(QStringLiteral("%1 Atleta%2").arg(prefisso).arg(i), i, QStringLiteral("Atl"),
                        QStringLiteral("%1%2").arg(prefisso.left(2).toUpper()).arg(1000 + i), i == 1));
    // The scripted exchanges below name shirts 50 and 51, so a roster made without liberos does
    // not fit sets played by setGiocato(). The numbers stay distinct from the athletes' as long as
    // there are fewer than 50 of those.
    if (liberi) {
        a.append(membro(prefisso + QStringLiteral(" Liberouno"), 50, QStringLiteral("L1"), prefisso.left(2).toUpper() + "L1"));
        a.append(membro(prefisso + QStringLiteral(" Liberodue"), 51, QStringLiteral("L2"), prefisso.left(2).toUpper() + "L2"));
    }
    a.append(staff(prefisso + QStringLiteral(" Allenatore"), QStringLiteral("A"), prefisso.left(2).toUpper() + "A1"));
    a.append(staff(prefisso + QStringLiteral(" Dirigente"), QStringLiteral("D"), prefisso.left(2).toUpper() + "D1"));
    return a;
}

// A small signature: an SVG data URL with a move, a quadratic piece and a line.
inline QString firma()
{
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"600\" height=\"200\">"
                           "<path d=\"M 10 150 Q 100 20 200 120 L 300 60 Q 400 180 550 40\" stroke-width=\"3\"/></svg>";
    // Base64 text is plain ASCII, so the Latin-1 conversion loses nothing.
    return QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(svg.toBase64());
}

// The match object with its header, teams, officials and signatures, and no sets.
inline QJsonObject garaBase(int atletiCasa = 12, int atletiOspite = 12, bool liberi = true)
{
    // Sets won start at 0:0 with an empty "Set" array; whoever adds sets must also write the two
    // totals, as garaCinqueSet() does. The home team is fixed as "A", which SetScritto takes for
    // granted. The away coach's signature and the three golden-set signatures are null, so the
    // keys are present without an image.
    return QJsonObject{
        { "GaraId", 5 },
        { "GaraIdPortale", 9005 },
        { "Numero", 117 },
        { "Codice", "" },
        { "CodiceSbloccoReferto", "1234" },
        { "DataOra", "2025-03-06T20:30:00" },
        { "DataOraInizio", "2025-03-06T20:31:00" },
        { "DataOraFine", "2025-03-06T22:16:00" },
        { "CambioCampoUltimoSet", 8 },
        { "CampionatoSerie", "Serie C" },
        { "CampionatoManifestazione", "Campionato Regionale" },
        { "CampionatoDivisione", "F" },
        { "CampionatoFase", "Girone B" },
        { "CampionatoNome", "Serie C Femminile" },
        { "CampionatoCambioCampoOpzionale", 0 },
        { "ImpiantoNome", "Palazzetto Comunale" },
        { "ImpiantoLuogo", "Monza" },
        { "MaxTimeout", 2 },
        { "GaraConCambioCampo", 1 },
        { "SquadraCasaAB", "A" },
        { "SquadraCasaNome", "Pallavolo Brianza" },
        { "SquadraCasaNome2", "BRIANZA" },
        { "SquadraCasaPunti", 0 },
        { "SquadraCasaTesserati", squadra(QStringLiteral("Rossi"), atletiCasa, liberi) },
        { "SquadraOspiteAB", "B" },
        { "SquadraOspiteNome", "Volley Lario" },
        { "SquadraOspiteNome2", "LARIO" },
        { "SquadraOspitePunti", 0 },
        { "SquadraOspiteTesserati", squadra(QStringLiteral("Bianchi"), atletiOspite, liberi) },
        { "Stato", 2 },
        { "StatoReferto", 0 },
        { "SquadraCasaFirmaCapitano", firma() },
        { "SquadraOspiteFirmaCapitano", firma() },
        { "SquadraCasaFirmaAllenatore", firma() },
        { "SquadraOspiteFirmaAllenatore", QJsonValue::Null },
        { "FirmaPrimoArbitro", firma() },
        { "FirmaSecondoArbitro", firma() },
        { "FirmaSegnapunti", firma() },
        { "FirmaGsPrimoArbitro", QJsonValue::Null },
        { "FirmaGsSecondoArbitro", QJsonValue::Null },
        { "FirmaGsSegnapunti", QJsonValue::Null },
        { "Set", QJsonArray() },
        { "Osservazioni", QJsonArray() },
        { "OsservazioniDati", QJsonArray() },
        { "UfficialiGara",
          QJsonArray{
              QJsonObject{ { "Nome", "Verdi Mario" }, { "Cognome", "" }, { "Ruolo", "1" }, { "Matricola", "AR001" },
                           { "Comitato", "Como" }, { "SJ", false }, { "PasswordCrypt", "" } },
              QJsonObject{ { "Nome", "Neri Luca" }, { "Cognome", "" }, { "Ruolo", "2" }, { "Matricola", "" },
                           { "Comitato", "Lecco" }, { "SJ", false }, { "PasswordCrypt", "" } },
              QJsonObject{ { "Nome", "Gialli Anna" }, { "Cognome", "" }, { "Ruolo", "S" }, { "Matricola", "SG9" },
                           { "Comitato", "Monza" }, { "SJ", false }, { "PasswordCrypt", "" } },
          } },
        { "Versione", "4.2.0.7" },
        { "PiattaformaDominio", "" },
        { "NomeMatricola", "Tessera" },
    };
}

// Writes a set's event log the way the engine records it. Letters: the home team is "A".
class SetScritto {
public:
    // The first server is stored twice because m_servizio moves with the points while m_primo must
    // still hold the opening letter when oggetto() writes the set.
    SetScritto(int numero, const QString& primoServizioAB, const QString& sinistraAB = QStringLiteral("A"))
        : m_numero(numero)
        , m_servizio(primoServizioAB)
        , m_primo(primoServizioAB)
        , m_sinistra(sinistraAB)
    {
        // The start event is logged at 0:0 before anything else, so the log is never empty;
        // garaLunga() depends on that when it takes the last event as a model.
        evento(QStringLiteral("SS"), QString(), m_servizio);
    }

    // A rally won by "C" (home, letter A) or "O" (away, letter B).
    SetScritto& punto(const QString& squadra)
    {
        // Any text other than "C" counts as a point for the away team; there is no check for a
        // wrong letter.
        if (squadra == QLatin1String("C"))
            ++m_casa;
        else
            ++m_ospite;
        // The score and the server are both updated before the event is written, since an event
        // shows the state after the rally. The winner of the rally serves next.
        m_servizio = squadra == QLatin1String("C") ? QStringLiteral("A") : QStringLiteral("B");
        evento(QStringLiteral("PT"), squadra, m_servizio);
        return *this;
    }
    SetScritto& punti(const QString& sequenza)  // e.g. "CCOOC"
    {
        // From 0:0, "CCOOC" logs 1:0, 2:0, 2:1, 2:2 and 3:2, with A, A, B, B, A serving.
        for (const QChar c : sequenza)
            punto(QString(c));
        return *this;
    }
    SetScritto& timeout(const QString& squadra)
    {
        // Score and service stay as they are. No counter is kept here: oggetto() counts the
        // time-outs from the log.
        evento(QStringLiteral("TO"), squadra, m_servizio);
        return *this;
    }
    SetScritto& libero(const QString& codice, const QString& squadra, int in, int out)
    {
        // `in` is the shirt that enters and `out` the one that leaves, for both codes: "LI" with
        // 50 and 4 brings the libero on for 4, "LO" with 4 and 50 brings 4 back. Nothing checks
        // that the pair fits who is on court.
        evento(codice, squadra, m_servizio, QStringLiteral("AtletaId_In=%1&AtletaId_Out=%2").arg(in).arg(out));
        return *this;
    }
    // A sanction of `squadra`; a penalty gives the opponent the point.
    SetScritto& sanzione(const QString& codice, const QString& squadra, const QString& ruolo, bool panchina = false,
                         const QString& tipoPersona = QStringLiteral("A"))
    {
        // Two codes, "PE" and "RG", move the score; with the others the event repeats the current
        // score and server.
        const bool punto = codice == QLatin1String("PE") || codice == QLatin1String("RG");
        // This score must be taken before the penalty point is added, and it puts the sanctioned
        // team first. At home 10, away 12, a "PE" against "O" stores 12:10, while the event itself
        // carries 11 for the home team, 12 for the away team and A serving.
        const QString prima = squadra == QLatin1String("C") ? QStringLiteral("%1:%2").arg(m_casa).arg(m_ospite)
                                                            : QStringLiteral("%1:%2").arg(m_ospite).arg(m_casa);
        if (punto) {
            if (squadra == QLatin1String("C"))
                ++m_ospite;
            else
                ++m_casa;
            m_servizio = squadra == QLatin1String("C") ? QStringLiteral("B") : QStringLiteral("A");
        }
        QString vars = QStringLiteral("PuntoPenalita=%1&Punteggio=%2").arg(punto ? 1 : 0).arg(prima);
        // "AR" and "RG" are written without a person, so the role, the bench flag and the person
        // type passed in are ignored for them.
        if (codice != QLatin1String("AR") && codice != QLatin1String("RG"))
            vars += QStringLiteral("&TipoPersona=%1&Ruolo=%2&Panchina=%3").arg(tipoPersona, ruolo).arg(panchina ? 1 : 0);
        evento(codice, squadra, m_servizio, vars);
        return *this;
    }
    SetScritto& cambioCampo(const QString& sinistraDopo)
    {
        evento(QStringLiteral("CC"), QString(), m_servizio, {}, sinistraDopo);
        return *this;
    }
    // The one place where events are added. It copies the current score, so callers change the
    // score first. An empty `squadra` becomes null, and an empty `sinistra` means the side given
    // to the constructor.
    SetScritto& evento(const QString& tipo, const QString& squadra, const QString& possesso, const QString& vars = {},
                       const QString& sinistra = {})
    {
        // The minute is taken from the number of events already logged: 30 for the first, 58 for
        // the 29th, then 30 again. It stays a valid two-digit minute, but times repeat in a long
        // set, so the array order gives the sequence.
        m_eventi.append(QJsonObject{
            { "DataOra", QStringLiteral("2025-03-06T20:%1:00").arg(30 + m_eventi.size() % 29, 2, 10, QLatin1Char('0')) },
            { "SquadraSxAB", sinistra.isEmpty() ? m_sinistra : sinistra },
            { "SquadraDxAB", (sinistra.isEmpty() ? m_sinistra : sinistra) == QLatin1String("A") ? "B" : "A" },
            { "Squadra", squadra.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(squadra) },
            { "PossessoPallaAB", possesso },
            { "SquadraCasaPunti", m_casa },
            { "SquadraOspitePunti", m_ospite },
            { "FormazioneCasaOffset", 0 },
            { "FormazioneOspiteOffset", 0 },
            { "AzioneTipo", tipo },
            { "AzioneVars", vars },
            { "Ricorsivo", 0 },
        });
        return *this;
    }

    int casa() const { return m_casa; }
    int ospite() const { return m_ospite; }

    // The set object; `finito` marks it finished (Stato 2) with start and end times.
    QJsonObject oggetto(bool finito = true, bool decisivo = false, bool golden = false) const
    {
        // Fixed line-ups: shirts 1 to 6 for the home team and 2 to 7 for the away team, by
        // position and with no substitutes. Shirts named in the scripted events have to agree with
        // these.
        QJsonArray formCasa;
        QJsonArray formOspite;
        for (int p = 1; p <= 6; ++p) {
            formCasa.append(QJsonObject{ { "Posizione", p }, { "NumeroMaglia", p }, { "NumeroMagliaSost", QJsonValue::Null },
                                         { "NumeroMagliaSostSZ", QJsonValue::Null } });
            formOspite.append(QJsonObject{ { "Posizione", p }, { "NumeroMaglia", p + 1 }, { "NumeroMagliaSost", QJsonValue::Null },
                                           { "NumeroMagliaSostSZ", QJsonValue::Null } });
        }
        // Counting from the log keeps the totals in the set object equal to the time-out events it
        // contains.
        int toC = 0, toO = 0;
        for (const auto& v : m_eventi) {
            const QJsonObject e = v.toObject();
            if (e.value("AzioneTipo").toString() == QLatin1String("TO"))
                (e.value("Squadra").toString() == QLatin1String("C") ? toC : toO)++;
        }
        // The serving letter here is that of the first server, not the current one. The start hour
        // is 18 plus the set number, so sets 1 to 5 begin at 19:00 to 23:00; a higher number would
        // run past the end of the day. An unfinished set has a null end time and Stato 1.
        return QJsonObject{
            { "Numero", m_numero },
            { "SetGoldenSet", golden },
            { "SetDecisivo", decisivo },
            { "DataOraInizio", QStringLiteral("2025-03-06T%1:00:00").arg(18 + m_numero, 2, 10, QLatin1Char('0')) },
            { "DataOraFine", finito ? QJsonValue(QStringLiteral("2025-03-06T%1:24:59").arg(18 + m_numero, 2, 10, QLatin1Char('0')))
                                    : QJsonValue(QJsonValue::Null) },
            { "PossessoPallaAB", m_primo },
            { "SquadraSxAB", m_sinistra },
            { "SquadraDxAB", m_sinistra == QLatin1String("A") ? "B" : "A" },
            { "SquadraCasaPunti", m_casa },
            { "SquadraCasaPuntiSetSuccessivo", QJsonValue::Null },
            { "SquadraCasaSostituzioni", m_sostCasa },
            { "SquadraCasaTimeout", toC },
            { "SquadraCasaFormazione", formCasa },
            { "SquadraOspitePunti", m_ospite },
            { "SquadraOspitePuntiSetSuccessivo", QJsonValue::Null },
            { "SquadraOspiteSostituzioni", 0 },
            { "SquadraOspiteTimeout", toO },
            { "SquadraOspiteFormazione", formOspite },
            { "Stato", finito ? 2 : 1 },
            { "Scout", m_eventi },
        };
    }

    // Public and written out as it stands: no event method changes it, so a caller that wants a
    // count sets it before calling oggetto(). The away count is fixed at 0.
    int m_sostCasa = 0;

private:
    int m_numero;
    QString m_servizio;
    QString m_primo;
    QString m_sinistra;
    int m_casa = 0;
    int m_ospite = 0;
    // Each entry is a full snapshot, so later changes to the score or the server do not touch
    // events already logged.
    QJsonArray m_eventi;
};

// Plays a set to its end with a fixed pseudo-random rally sequence: `a` points to win (15 for the
// deciding set), two clear; time-outs, libero exchanges and a sanction along the way.
inline QJsonObject setGiocatoUnaVolta(int numero, unsigned seme, bool vinceCasa, bool decisivo, bool cambioCampo,
                                      bool& vintoDallaCasa)
{
    // One attempt, whose winner is not guaranteed. The result comes back through `vintoDallaCasa`,
    // so that the caller can discard a set won by the wrong team.
    const int obiettivo = decisivo ? 15 : 25;
    // Teams change sides after every set: A starts on the left in odd sets.
    SetScritto s(numero, numero % 2 ? QStringLiteral("A") : QStringLiteral("B"),
                 numero % 2 ? QStringLiteral("A") : QStringLiteral("B"));
    unsigned x = seme;
    bool cambiato = false;
    int scambi = 0;
    // Both conditions are needed: 25:24 goes on, 26:24 ends the set. It is checked once per pass,
    // after the scripted events, so a penalty point counts towards the end as well.
    const auto finito = [&] {
        const int a = s.casa(), b = s.ospite();
        return (a >= obiettivo || b >= obiettivo) && std::abs(a - b) >= 2;
    };
    while (!finito()) {
        // Unsigned arithmetic wraps without error, so a seed gives the same rallies on each run.
        // The draw uses the upper bits because the low bits of this kind of generator repeat in
        // short cycles.
        x = x * 1103515245u + 12345u;
        // A lean towards the set's intended winner.
        const bool casa = ((x >> 16) % 100) < (vinceCasa ? 58u : 42u);
        s.punto(casa ? QStringLiteral("C") : QStringLiteral("O"));
        // Counts rallies, not points: a penalty point raises the score without raising this. A
        // 25-point set needs at least 24 rallies, so the events scripted up to rally 22 fall
        // inside it.
        ++scambi;
        if (scambi == 7)
            s.timeout(QStringLiteral("O"));
        if (scambi == 15)
            s.timeout(QStringLiteral("C"));
        // Libero 50 replaces 4 here and gives the place back at rally 9. The away libero 51 comes
        // on for 3 at rally 11 and stays on to the end of the set. Both replaced shirts are in the
        // line-ups that oggetto() writes.
        if (scambi == 3)
            s.libero(QStringLiteral("LI"), QStringLiteral("C"), 50, 4);
        if (scambi == 9)
            s.libero(QStringLiteral("LO"), QStringLiteral("C"), 4, 50);
        if (scambi == 11)
            s.libero(QStringLiteral("LI"), QStringLiteral("O"), 51, 3);
        // Home shirt 7 is not among the starting six, hence the bench flag.
        if (scambi == 20 && numero == 2)
            s.sanzione(QStringLiteral("AV"), QStringLiteral("C"), QStringLiteral("7"), true);
        // A penalty against the away coach: the home team gets a point and the service without a
        // rally being played.
        if (scambi == 22 && numero == 3)
            s.sanzione(QStringLiteral("PE"), QStringLiteral("O"), QStringLiteral("A"), false, QStringLiteral("T"));
        // The higher score can stay at 8 for several rallies, as in 8:6, 8:7, 8:8; the flag keeps
        // the change to one event.
        if (decisivo && cambioCampo && !cambiato && std::max(s.casa(), s.ospite()) == 8) {
            // "B" on the left is a real change because an odd-numbered set starts with A there; a
            // deciding set with an even number would already have B on the left.
            s.cambioCampo(QStringLiteral("B"));
            cambiato = true;
        }
    }
    vintoDallaCasa = s.casa() > s.ospite();
    return s.oggetto(true, decisivo);
}

// Plays a set to its end with a fixed pseudo-random rally sequence (25 points, 15 for the deciding
// set, two clear), won by the team asked for; time-outs, libero exchanges and a sanction along
// the way, and in the deciding set with the option the court change at 8.
inline QJsonObject setGiocato(int numero, unsigned seme, bool vinceCasa, bool decisivo = false,
                              bool cambioCampo = false)
{
    // The lean in the draw makes the wanted winner likely, not certain, so the set is replayed
    // with a shifted seed until it comes out right: seed 1077 first, then 8996, and so on. The
    // result is still repeatable. There is no limit on attempts.
    for (unsigned tentativo = 0;; ++tentativo) {
        bool casa = false;
        QJsonObject o = setGiocatoUnaVolta(numero, seme + tentativo * 7919u, vinceCasa, decisivo, cambioCampo, casa);
        if (casa == vinceCasa)
            return o;
    }
}

// A full five-set match (3:2 for the home team), with substitutions, liberos, sanctions,
// observations and signatures.
inline QJsonObject garaCinqueSet()
{
    QJsonObject g = garaBase();
    QJsonArray sets;
    // Three wins and two losses for the home team; the totals written after the loop are constants
    // and must be changed together with this list.
    const bool vince[] = { true, false, true, false, true };
    for (int i = 1; i <= 5; ++i) {
        QJsonObject s = setGiocato(i, 1000u + i * 77u, vince[i - 1], i == 5, i == 5);
        // Qt's JSON getters return copies, so the changed player, line-up and set each have to be
        // stored back into their container, or the substitution would be lost.
        QJsonArray form = s.value("SquadraCasaFormazione").toArray();
        QJsonObject p3 = form[2].toObject();
        // Index 2 is position 3, where shirt 3 starts. Shirt 9 is its substitute, with one score
        // pair of 6:4 and a second of 14:11, which agrees with the count of 2 below. The scores
        // are constants, not read from the set's log.
        p3["NumeroMagliaSost"] = 9;
        p3["PuntiSostCasa"] = 6;
        p3["PuntiSostOspite"] = 4;
        p3["PuntiSost2Casa"] = 14;
        p3["PuntiSost2Ospite"] = 11;
        form[2] = p3;
        s["SquadraCasaFormazione"] = form;
        s["SquadraCasaSostituzioni"] = 2;
        sets.append(s);
    }
    g["Set"] = sets;
    g["SquadraCasaPunti"] = 3;
    g["SquadraOspitePunti"] = 2;
    g["OsservazioniDati"] = QJsonArray{
        QJsonObject{ { "NumeroSet", 3 }, { "Orario", "18:42" }, { "SquadraAB", "A" }, { "PuntiCasa", 12 },
                     { "PuntiOspite", 10 }, { "Testo", "Ritardo per sostituzione della rete" }, { "GoldenSet", false } },
    };
    return g;
}

// The five-set match with what makes a sheet long: names of 30 to 45 characters, two dozen
// libero exchanges per team and set, sixteen sanctions and fifteen observations (the sheet holds
// twelve and ten: the rest goes on a continuation page).
inline QJsonObject garaLunga()
{
    QJsonObject g = garaCinqueSet();
    g["SquadraCasaNome"] = "POLISPORTIVA VOLLEY LAGO VERDE SAN MARTINO ASD";
    g["SquadraCasaNome2"] = "VOLLEY LAGO VERDE SAN MARTINO AL CIMINO";
    g["SquadraOspiteNome"] = "ASSOCIAZIONE PALLAVOLO BORGO ANTICO CASTELNUOVO";
    g["SquadraOspiteNome2"] = "PALLAVOLO BORGO ANTICO CASTELNUOVO DI SOTTO";
    g["ImpiantoNome"] = "PALAZZETTO DELLO SPORT COMUNALE ENRICO MATTEI";
    // The new rosters keep shirts 1 to 12, 50 and 51, so the line-ups and events already written
    // still point to existing players.
    g["SquadraCasaTesserati"] = squadra(QStringLiteral("BARTOLOMEI DELLA ROVERE MARIA"), 12, true);
    g["SquadraOspiteTesserati"] = squadra(QStringLiteral("SANTAMBROGIO FERRAGAMO ANNA"), 12, true);
    QJsonArray sets = g.value("Set").toArray();
    for (int i = 0; i < sets.size(); ++i) {
        QJsonObject s = sets[i].toObject();
        QJsonArray scout = s.value("Scout").toArray();
        // Added events are copies of the last one with type, team and details replaced. They
        // therefore carry the final score, server and sides, and the end of the log still agrees
        // with the set's result.
        QJsonObject modello = scout.last().toObject();
        const auto evento = [&](const char* tipo, const char* squadra, const QString& vars) {
            QJsonObject e = modello;
            e["AzioneTipo"] = tipo;
            e["Squadra"] = squadra;
            e["AzioneVars"] = vars;
            scout.append(e);
        };
        // Each entry is followed by the return of the same player, so no exchange is left open.
        // Shirts run 1 to 6 and start again; two teams with 24 pairs each add 96 events to a set.
        for (int k = 0; k < 24; ++k) {
            for (const char* squadra : { "C", "O" }) {
                evento("LI", squadra, QStringLiteral("AtletaId_In=50&AtletaId_Out=%1").arg(1 + k % 6));
                evento("LO", squadra, QStringLiteral("AtletaId_In=%1&AtletaId_Out=50").arg(1 + k % 6));
            }
        }
        // Shirts 2 and 4 of the home team and 3 of the away team, which makes fifteen over the
        // five sets, besides those already logged in sets 2 and 3. They give no penalty point, so
        // the copied score stays valid.
        for (int k = 0; k < 3; ++k)
            evento("AV", k % 2 ? "O" : "C", QStringLiteral("PuntoPenalita=0&TipoPersona=A&Ruolo=%1&Panchina=0&Punteggio=20:18").arg(k + 2));
        s["Scout"] = scout;
        sets[i] = s;
    }
    g["Set"] = sets;
    QJsonArray osservazioni;
    // Three observations per set, since k = 0, 5 and 10 all give set 1, with the team letter
    // alternating. They replace the single one from garaCinqueSet(), and the numbered ending keeps
    // the texts distinct.
    for (int k = 0; k < 15; ++k)
        osservazioni.append(QJsonObject{
            { "NumeroSet", 1 + k % 5 }, { "Orario", "19:05" }, { "SquadraAB", k % 2 ? "B" : "A" }, { "PuntiCasa", 12 },
            { "PuntiOspite", 10 }, { "GoldenSet", false },
            { "Testo", QStringLiteral("Il secondo arbitro segnala un ritardo nella ripresa del gioco per la sostituzione "
                                      "della rete danneggiata; nessuna sanzione (nota %1)").arg(k + 1) } });
    g["OsservazioniDati"] = osservazioni;
    return g;
}

// The match data document around a match object.
inline QJsonObject documento(const QJsonObject& gara)
{
    // The match goes inside a one-element "Gare" array, the same shape that esporta() unwraps from
    // the real export.
    return QJsonObject{ { "DataOraExport", "2025-03-06T22:30:00" }, { "Gare", QJsonArray{ gara } } };
}

} // namespace refertofix
