#pragma once
// The synchronisation items of a match in readable form: the time, the set and score concerned,
// an Italian label of the operation, the team, a short detail and the row's colours. A pure
// computation over the stored items and two letters.

#include "models/sincro.h"

#include <QByteArrayView>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

struct SincroRowData {
    QString orario;
    std::optional<QString> orarioFine;
    bool pendente = true;
    QString set;
    QString punteggio;
    QString etichetta;
    QString co; // "C", "O" or empty
    QString ab;
    QString dettaglio;
    QColor sfondo;
    QColor colore;
    Sincro item;
};

namespace CodaSincro {

// The items (newest first) as display rows; set insertions give none.
QList<SincroRowData> parseSincroRows(const QList<Sincro>& items, const std::optional<QString>& casaAB,
                                     const QString& letteraCapitano);
// One item's row, given the deletions counted before it (newest first); the count is updated as
// the item moves it. What parseSincroRows does for each item that gives a row.
SincroRowData decodificaRiga(const Sincro& item, const std::optional<QString>& casaAB, const QString& letteraCapitano,
                             int& eliminazioni);

// What a row needs from the items before it, read from the request text alone (its UTF-8 bytes),
// so that a long queue is indexed without decoding it:
// the value of "cosa", still encoded, as qs2dic gives it (empty when absent);
QByteArrayView cosaDi(QByteArrayView dati);
// whether an item of that operation gives a row (set insertions give none);
bool generaRiga(QByteArrayView cosa);
// the deletion count after an item of that operation that gives a row.
int eliminazioniDopo(QByteArrayView cosa, int eliminazioni);
// The pairs of a request text (before any "|POST|"); values kept encoded, "'" as "%27".
QHash<QString, QString> qs2dic(const QString& testo);
// "HH:mm:ss" of seconds or milliseconds since the epoch, or of an ISO date-time; else as given.
QString formatDataOra(const QString& testo);
QString co2ab(const QString& co, const std::optional<QString>& casaAB);
QString ab2co(const QString& ab, const std::optional<QString>& casaAB);
QString tipoTesseratoDaCampo(const QString& campo);
// The request text with the values of secret keys shown as "***".
QString maschera(const QString& testo);
// One line per pair ("key: value", decoded), with the POST body after "[POST DATA]".
QString formatSincroDati(const QString& testo);

} // namespace CodaSincro
