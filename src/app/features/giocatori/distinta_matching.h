#pragma once
// The comparison of a parsed team list with what the match already holds: each listed player
// against this side's scoresheet, the other side's scoresheet and this side's available athletes;
// each listed official against the staff roles of the match row. Pure functions.

#include "features/giocatori/distinta_parser.h"
#include "models/gara.h"
#include "models/persona.h"
#include "providers/giocatori_state.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// What the comparison needs of the match and its rosters, for one side.
struct DistintaContesto {
    Gara gara;
    bool isCasa = true;
    QList<AtletaConPersona> atletiSquadra;
    QList<AtletaConPersona> atletiAltraSquadra;
    QList<Persona> disponibili;
};

// The meaning of a cell's colour.
enum class StatoCella {
    accordo,    // agrees: green
    differenza, // differs: orange
    conflitto,  // conflict, or on the other side's scoresheet: dark red
    libero,     // official's role free and person found: blue
};

enum class MatchLevel { referto, disponibile, nuovo };

struct GiocatoreMatch {
    DistintaGiocatore giocatore;
    MatchLevel level = MatchLevel::nuovo;
    bool altraSquadra = false;
    std::optional<StatoCella> coloreNumero;
    std::optional<StatoCella> coloreNome;
    std::optional<StatoCella> coloreIndicatore;
    std::optional<StatoCella> coloreNascita;
    QStringList messaggi;
    bool selezionabile = false;
};

struct TesseratoMatch {
    DistintaTesserato tesserato;
    QString ruoloGara;
    std::optional<StatoCella> coloreRuolo;
    std::optional<StatoCella> coloreNome;
    QStringList messaggi;
    bool selezionabile = false;
    bool giaAssegnato = false;
};

// One chip of the data section.
struct DistintaChip {
    QString testo;
    std::optional<StatoCella> stato;
    QString icona; // the name of its icon (core/theme/icone)
};

struct DistintaIndicatore {
    bool capitano = false;
    bool libero1 = false;
    bool libero2 = false;
};

namespace DistintaMatching {

QVector<GiocatoreMatch> matchGiocatori(const DistintaContesto& c, const QVector<DistintaGiocatore>& giocatori);
QVector<TesseratoMatch> matchTesserati(const DistintaContesto& c, const QVector<DistintaTesserato>& tesserati);
QVector<DistintaChip> chipsMetadati(const DistintaDati& d, const Gara& gara, bool isCasa);

// The staff role of the match a list code maps to ("1A" -> "A"); none for "AA", "SP" and others.
std::optional<QString> ruoloGara(const QString& codiceLista);
// The list's label of a code ("1A" -> "1° Allenatore"); none when it has none.
std::optional<QString> etichettaLista(const QString& codiceLista);
// The label of a match role ("AP" -> "All. Praticante"); the role itself when it has none.
QString etichettaRuoloGara(const QString& ruolo);

// 2004-03-21 -> 21/03/2004; anything else unchanged; none -> "".
QString formatNascita(const std::optional<QString>& data);
// 21/03/2004 -> 2004-03-21; anything else unchanged; none or "" -> none.
std::optional<QString> nascitaToDb(const std::optional<QString>& data);
DistintaIndicatore parseIndicatore(const std::optional<QString>& testo);
// "K", "L1", "L2" of the athlete, joined without separators.
QString buildIndicatore(const Atleta& a);
// The scoresheet number as text: the changed shirt when set, else the shirt; "" when none.
QString numeroReferto(const Atleta& a);

QColor colore(StatoCella s);

} // namespace DistintaMatching
