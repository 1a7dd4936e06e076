#pragma once
// The match as the scoresheet reads it: the few values of the match data document (the JSON
// export of one match) that the PDF prints, read once and checked for their types. Everything the
// drawers need comes from here; nothing else of the document is kept.
//
// Reading rules: a missing or null text is the empty text and a missing or null number is 0; a
// value of the wrong kind (a list where a match object is expected, a word where a number is)
// fails with `RefertoErrore`, which the PDF entry reports to the scorer.

#include <QJsonObject>
#include <QList>
#include <QString>

#include <stdexcept>

class RefertoErrore : public std::runtime_error {
public:
    explicit RefertoErrore(const QString& testo)
        : std::runtime_error(testo.toStdString())
        , m_testo(testo)
    {
    }
    const QString& testo() const { return m_testo; }

private:
    QString m_testo;
};

// One member of a team's scoresheet list (athlete or bench staff).
struct RefertoMembro {
    QString nome;
    QString numeroMaglia;        // as printed
    int numeroMagliaOrdine = 0;  // for sorting (null as 0)
    QString ruolo;               // "Atl", "L1", "L2" or a staff role code
    QString matricola;
    bool capitano = false;       // JSON true only
    bool ridesignato = false;    // JSON true only
    QString numeroMagliaCambiato;

    bool isLibero() const { return ruolo == QLatin1String("L1") || ruolo == QLatin1String("L2"); }
    // A libero who plays as one: counted and listed among the athletes.
    bool isRidesignato() const;
    // Takes an athlete row: an athlete or a re-designated libero.
    bool contaComeAtleta() const { return ruolo == QLatin1String("Atl") || isRidesignato(); }
};

// One line-up entry of a team in a set.
struct RefertoFormazione {
    int posizione = 1;
    QString numeroMaglia;
    int numeroMagliaSost = 0;
    QString puntiSostCasa;  // texts: a missing score prints as nothing
    QString puntiSostOspite;
    int puntiSost2Casa = 0;
    int puntiSost2Ospite = 0;
};

// One event of a set's log.
struct RefertoEvento {
    QString azioneTipo;
    QString squadra;          // "C", "O" or empty
    QString possessoPallaAB;  // serving letter after the event
    QString squadraSxAB;
    int puntiCasa = 0;
    int puntiOspite = 0;
    QString azioneVars;
};

struct RefertoSet {
    int numero = 0;
    QString numeroTesto;
    bool goldenSet = false;
    bool decisivo = false;
    QString dataOraInizio;
    QString dataOraFine;
    int stato = 0;
    QString possessoPallaAB;
    QString squadraSxAB;
    QString squadraDxAB;
    int puntiCasa = 0;
    int puntiOspite = 0;
    int sostituzioniCasa = 0;
    int sostituzioniOspite = 0;
    int timeoutCasa = 0;
    int timeoutOspite = 0;
    QList<RefertoFormazione> formazioneCasa;
    QList<RefertoFormazione> formazioneOspite;
    QList<RefertoEvento> scout;
};

struct RefertoOsservazione {
    bool goldenSet = false;
    QString numeroSet;
    bool haPunti = false;  // both scores present
    QString puntiCasa;
    QString puntiOspite;
    QString orario;
    QString squadraAB;
    QString testo;
};

struct RefertoUfficiale {
    QString ruolo;
    QString nome;
    QString matricola;
    QString comitato;
};

struct RefertoGara {
    QString codice;
    QString numero;
    QString dataOra;
    QString dataOraInizio;
    QString dataOraFine;
    QString campionatoSerie;
    QString campionatoManifestazione;
    QString campionatoDivisione;
    QString campionatoFase;
    QString impiantoNome;
    QString impiantoLuogo;
    bool conCambioCampo = false;  // GaraConCambioCampo equals 1
    int cambioCampoUltimoSet = 0;
    QString squadraCasaAB;        // as stored: "A", "B" or empty
    QString squadraOspiteAB;
    QString squadraCasaNome;
    QString squadraOspiteNome;
    QString squadraCasaNome2;
    QString squadraOspiteNome2;
    int squadraCasaPunti = 0;     // sets won
    int squadraOspitePunti = 0;
    QList<RefertoMembro> tesseratiCasa;   // in document order
    QList<RefertoMembro> tesseratiOspite;
    QString firmaCapitanoCasa;
    QString firmaCapitanoOspite;
    QString firmaAllenatoreCasa;
    QString firmaAllenatoreOspite;
    QString firmaPrimoArbitro;
    QString firmaSecondoArbitro;
    QString firmaSegnapunti;
    QString firmaGsPrimoArbitro;
    QString firmaGsSecondoArbitro;
    QString firmaGsSegnapunti;
    QList<RefertoSet> sets;
    QList<RefertoOsservazione> osservazioni;
    QList<RefertoUfficiale> ufficiali;
    QString versione;
    QString nomeMatricola;

    // The scoresheet letters: the home letter as stored (empty when unset) and the away letter
    // derived from it the way the set boxes read it ("B" for "A", otherwise "A").
    QString letteraCasa() const { return squadraCasaAB; }
    QString letteraOspite() const { return squadraCasaAB == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A"); }

    // Reads a match object of the document. Throws RefertoErrore on a value of the wrong kind.
    static RefertoGara daJson(const QJsonObject& gara);
};

namespace referto {

// A value as printed: the empty text for null or missing, numbers without a fraction when whole.
QString testo(const QJsonObject& o, const char* chiave);

// A list sorted ascending by shirt number (null as 0), stable.
QList<RefertoMembro> ordinatiPerMaglia(QList<RefertoMembro> membri);

bool haLibero(const QList<RefertoMembro>& membri);
int contaAtleti(const QList<RefertoMembro>& membri);
// The team lists' row limit: 13 when either team has a libero, else 15.
int limiteRighe(const RefertoGara& gara);
// Whether a team has more athletes than the sheet's rows.
bool serveAllegato(const RefertoGara& gara);

// "k=v&k2=v2" into its pairs (percent-decoded; "+" is a blank; a repeated key keeps the last).
QList<std::pair<QString, QString>> leggiQuery(const QString& query);
QString valoreQuery(const QList<std::pair<QString, QString>>& coppie, const QString& chiave);

// The date (dd/MM/yyyy) and the time of day (HH:mm) of a document date-time, or the empty text.
QString dataDa(const QString& dataOra);
QString oraDa(const QString& dataOra);

// Whole minutes from `inizio` to `fine` (local date-times); 0 when either does not parse.
int minutiTra(const QString& inizio, const QString& fine);
// "1 h 45 min", "45 min", or the empty text below one minute.
QString oreMinuti(int minuti);

} // namespace referto
