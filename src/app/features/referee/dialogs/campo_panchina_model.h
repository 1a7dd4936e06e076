#pragma once
// The rules of the court-and-bench dialog, without widgets: who is on court and who on the bench,
// the player linked to each position, the cards of the match, and the on-court age and
// mixed-gender rules counted over the dialog's own on-court lines.

#include "models/formazione.h"
#include "models/gara.h"
#include "models/regola_atleti.h"
#include "models/scout.h"
#include "providers/giocatori_state.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace CampoPanchina
{

// The cards an athlete received in the match.
struct Cartellini {
    bool av = false;
    bool pe = false;
    bool es = false;
    bool sq = false;
    bool operator==(const Cartellini&) const = default;
};
// Key: side code followed by the shirt as written in the event ("C7").
using MappaSanzioni = QHash<QString, Cartellini>;
// The cards of the match's athletes from every event of the match; officials (whose "Ruolo" is
// not a number) are left out.
MappaSanzioni caricaSanzioni(const QList<Scout>& eventi);

// One displayed athlete.
struct GiocatoreRiga {
    qint64 numero = 0;
    std::optional<qint64> numeroOriginale;
    QString nome;
    bool isLibero = false;
    bool capitano = false;
    bool infortunato = false;
    bool escluso = false;
    std::optional<QString> dataNascita;
    std::optional<QString> sesso;
    std::optional<qint64> altroNumero;
    bool altroNumeroChiuso = false;
    std::optional<QString> altroLibero;
    Cartellini cartellini;
    bool operator==(const GiocatoreRiga&) const = default;
};

struct Righe {
    QList<GiocatoreRiga> inCampo;
    QList<GiocatoreRiga> panchina;
};

// The player linked to the position of an athlete on court with shown shirt `n` and registered
// shirt `r`.
std::optional<qint64> altroNumero(const Formazione& riga, qint64 n, std::optional<qint64> r);
bool altroNumeroChiuso(const Formazione& riga, qint64 n, std::optional<qint64> r);

// The lines of a team (`co`: its side code), on court by shirt, on the bench non-liberos first.
Righe costruisciRighe(const QList<AtletaConPersona>& atleti, const QList<Formazione>& formazioni,
    const QString& co, const MappaSanzioni& sanzioni);

// The team's name, with " [F:<f> M:<m>]" counted on court in a mixed championship.
QString titolo(const Gara& gara, const QString& ab, const QList<GiocatoreRiga>& inCampo);
bool isMisto(const Gara& gara);

// The birth year as written: the last part of "d/m/y", the first of "y-m-d"; none otherwise.
std::optional<QString> estraiAnnoNascita(const std::optional<QString>& dataNascita);

// One rule chip.
struct Chip {
    QString testo;
    bool soddisfatta = false;
    QString colore; // the warning's colour when the rule does not hold
    bool operator==(const Chip&) const = default;
};
inline const char* kRosso = "#D32F2F";
inline const char* kArancio = "#EF6C00";

// The age-rule chips (rules with an on-court limit, in order).
QList<Chip> chipRegoleAtleti(const QList<GiocatoreRiga>& inCampo, const QList<RegolaAtleti>& regole,
    const std::optional<QDateTime>& dataGara);

struct SezioneMisto {
    int femmine = 0;
    int maschi = 0;
    QList<Chip> chip; // empty: the section is absent
};
// The mixed section, or none when the match is not mixed or its blocking flag is not given.
std::optional<SezioneMisto> sezioneMisto(const Gara& gara, const QList<GiocatoreRiga>& inCampo);

} // namespace CampoPanchina
