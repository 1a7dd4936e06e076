/*
 * Turns the match's events into the content of the sanctions summary. costruisci walks the events
 * in the order given: an RI event only raises the flag of its side, each of the six codes in
 * kCodici appends one row, and other codes are skipped. The side letter comes from co2ab and the
 * set text from etichettaSet, so the rows hold finished text.
 */
#include "features/referee/dialogs/riepilogo_sanzioni_model.h"

#include "providers/referee_provider/scout_descriptions.h"

namespace RiepilogoSanzioni
{

QString co2ab(const std::optional<QString>& squadra, const Gara& gara)
{
    if (!squadra)
        return {};
    // A match without a stored home letter counts home as "A". With home "B", side "C" gives "B"
    // and another side gives "A".
    const QString casa = gara.squadraCasaAB.value_or(QStringLiteral("A"));
    const QString altra = casa == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A");
    return *squadra == QLatin1String("C") ? casa : altra;
}

QString etichettaSet(qint64 numeroSet, const QList<SetGara>& sets)
{
    // Set numbers start at 1 and list positions at 0, so set 5 is sets.at(4); the range test must
    // come first because at() needs a valid index.
    if (numeroSet >= 1 && numeroSet <= sets.size() && sets.at(numeroSet - 1).goldenSet.value_or(false))
        return QStringLiteral("GS");
    return QString::number(numeroSet);
}

Dati costruisci(const QList<Scout>& eventi, const Gara& gara, const QList<SetGara>& sets)
{
    Dati d;
    for (const Scout& e : eventi) {
        const QString ab = co2ab(e.squadra, gara);
        const QString& codice = e.azioneTipo;
        if (codice == QLatin1String("RI")) {
            (ab == QLatin1String("A") ? d.richiestaImpropriaA : d.richiestaImpropriaB) = true;
            continue;
        }
        static const QStringList kCodici { QStringLiteral("AR"), QStringLiteral("RG"), QStringLiteral("AV"),
            QStringLiteral("PE"), QStringLiteral("ES"), QStringLiteral("SQ") };
        if (!kCodici.contains(codice))
            continue;
        const auto dettagli = ScoutDettagli::leggi(e.azioneVars);
        auto valore = [&dettagli](const char* chiave) {
            for (const auto& [k, v] : dettagli) {
                if (k == QLatin1String(chiave))
                    return std::optional<QString>(v);
            }
            return std::optional<QString>();
        };
        SanzioneRiga r;
        r.squadraAB = ab;
        r.set = etichettaSet(e.numeroSet, sets);
        r.punteggio = valore("Punteggio").value_or(QString());
        const QString ruolo = valore("Ruolo").value_or(QString());
        // A missing key gives an empty optional, which equals no text, so the circle needs both
        // keys present.
        const bool cerchiato
            = valore("Panchina") == QStringLiteral("1") && valore("TipoPersona") == QStringLiteral("A");
        // The two delay codes write the fixed text "RG" and ignore the role; the individual codes
        // write the role, so AV with role "7" puts "7" in colonnaA.
        if (codice == QLatin1String("AR")) {
            r.colonnaA = QStringLiteral("RG");
        } else if (codice == QLatin1String("RG")) {
            r.colonnaP = QStringLiteral("RG");
        } else {
            r.cerchiato = cerchiato;
            if (codice == QLatin1String("AV"))
                r.colonnaA = ruolo;
            else if (codice == QLatin1String("PE"))
                r.colonnaP = ruolo;
            else if (codice == QLatin1String("ES"))
                r.colonnaE = ruolo;
            else
                r.colonnaS = ruolo;
        }
        d.righe.append(r);
    }
    return d;
}

} // namespace RiepilogoSanzioni
