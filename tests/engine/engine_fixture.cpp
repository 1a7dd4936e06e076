/*
 * Stores one complete match in a platform database and gives the tests short ways to change and
 * read it. crea() has to succeed first: it opens the connection that the SQL helpers use, writes
 * the match and makes it the current one. Reads go through righe(), whose maps gara() and eventi()
 * turn into models. Apart from ultimoSincro(), the ready-made queries are limited to kGaraId.
 */
#include "engine_fixture.h"

#include "models/row_reader.h"

#include <QUrl>

namespace {

QVariantMap colonneBase()
{
    return {
        {QStringLiteral("GaraId"), EngineFixture::kGaraId},
        {QStringLiteral("GaraRifStatoReferto"), 1},
        {QStringLiteral("GaraStato"), 0},
        {QStringLiteral("GaraSquadraCasaAB"), QStringLiteral("A")},
        {QStringLiteral("GaraSquadraCasaNome"), QStringLiteral("Volley Lago")},
        {QStringLiteral("GaraSquadraOspiteNome"), QStringLiteral("Pallavolo Colle")},
        {QStringLiteral("GaraSquadraCasaFirmaCapitano"), QStringLiteral("data:image/svg+xml;base64,AA")},
        {QStringLiteral("GaraSquadraOspiteFirmaCapitano"), QStringLiteral("data:image/svg+xml;base64,BB")},
        // The test-match marker: items are queued but no pass reaches for a server.
        {QStringLiteral("GaraCodiceSbloccoReferto"), QStringLiteral("482917")},
        {QStringLiteral("GaraConCambioCampo"), 1},
        {QStringLiteral("GaraCambioCampoUltimoSet"), 8},
        {QStringLiteral("GaraPointLimitUltimoSet"), 15},
        {QStringLiteral("GaraPuntiCasa"), 0},
        {QStringLiteral("GaraPuntiOspite"), 0},
    };
}

} // namespace

bool EngineFixture::crea(const QVariantMap& colonneGara)
{
    auto conn = scope->get<DatabaseHelper>().initPlatformDatabase(QStringLiteral("Prova Motore"));
    if (!conn) {
        qWarning() << conn.errorMessage();
        return false;
    }
    // A real file, without waiting for the disk on every commit: the tests check rows, not
    // durability, and stay fast.
    sql(QStringLiteral("PRAGMA synchronous = OFF"));
    // The match with its results and rosters in one transaction: a process killed while the match
    // is being stored leaves either no match or the whole match, never a match row without the
    // results that end it.
    if (!db().transaction()) {
        qWarning() << db().lastError().text();
        return false;
    }
    QVariantMap colonne = colonneBase();
    // insert() replaces the value of a key already there, so a caller can override a default, such
    // as the 15 of GaraPointLimitUltimoSet, or add a column.
    for (auto it = colonneGara.cbegin(); it != colonneGara.cend(); ++it)
        colonne.insert(it.key(), it.value());
    // The three lists grow in the same pass, so the nth ? belongs to the nth name. Names cannot be
    // bound and go into the SQL text, so each key must be a real column of tblGara.
    QStringList nomi;
    QStringList segni;
    QVariantList valori;
    for (auto it = colonne.cbegin(); it != colonne.cend(); ++it) {
        nomi << it.key();
        segni << QStringLiteral("?");
        valori << it.value();
    }
    // Gathers the error texts of all the inserts; still empty at the end means that every one
    // succeeded.
    QString errore = sql(QStringLiteral("INSERT INTO tblGara (%1) VALUES (%2)").arg(nomi.join(','), segni.join(',')),
                         valori);
    const QList<QPair<int, int>> risultati{{3, 0}, {3, 1}, {3, 2}, {0, 3}, {1, 3}, {2, 3}};
    for (const auto& r : risultati) {
        errore += sql(QStringLiteral("INSERT INTO tblTipoRisultato (TipoRisultatoRifGara, TipoRisultatoSetCasa, "
                                     "TipoRisultatoSetOspite) VALUES (?, ?, ?)"),
                      {kGaraId, r.first, r.second});
    }
    // Away shirts are the home ones plus 20: i = 4 makes captains of 4 and 24, i = 10 first
    // liberos of 10 and 30. Only the home team has a second libero, 11.
    for (int casa = 1; casa >= 0; --casa) {
        const int base = casa ? 0 : 20;
        for (int i = 1; i <= 12; ++i) {
            const int maglia = base + i;
            errore += sql(QStringLiteral("INSERT INTO tblAtleta (AtletaMatricola, AtletaRifGara, AtletaCasa, "
                                         "AtletaNumeroMaglia, AtletaCapitano, AtletaLibero1, AtletaLibero2, "
                                         "AtletaInfortunato, AtletaEscluso) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0)"),
                          {QStringLiteral("M%1").arg(maglia), kGaraId, casa, maglia, i == 4 ? 1 : 0,
                           i == 10 ? 1 : 0, (i == 11 && casa) ? 1 : 0});
        }
    }
    // With an error gathered, the commit is not even tried; either failure ends in the rollback.
    if (!errore.isEmpty() || !db().commit()) {
        qWarning() << errore << db().lastError().text();
        db().rollback();
        return false;
    }
    // Comes after the commit and reads the row back, so the current match also holds what the
    // database filled in.
    rendiCorrente();
    return true;
}

// An empty text means success; otherwise it is the error of the prepare or the exec. Values are
// bound by position, one for each ?.
QString EngineFixture::sql(const QString& testo, const QVariantList& valori)
{
    QSqlQuery q(db());
    if (!q.prepare(testo))
        return q.lastError().text();
    for (const QVariant& v : valori)
        q.addBindValue(v);
    if (!q.exec())
        return q.lastError().text();
    return {};
}

// A statement that fails gives an empty list, just like one that finds no rows.
QList<QVariantMap> EngineFixture::righe(const QString& testo, const QVariantList& valori)
{
    QSqlQuery q(db());
    q.prepare(testo);
    for (const QVariant& v : valori)
        q.addBindValue(v);
    q.exec();
    QList<QVariantMap> out;
    while (q.next())
        out.append(rowToMap(q));
    return out;
}

// Needs the row stored by crea(): first() requires a non-empty list, and the dereference a row
// that Gara::fromMap accepts.
Gara EngineFixture::gara()
{
    return *Gara::fromMap(righe(QStringLiteral("SELECT * FROM tblGara WHERE GaraId = ?"), {kGaraId}).first());
}

// A test that changes tblGara through sql() calls this again to hand the new values to the
// provider.
void EngineFixture::rendiCorrente()
{
    scope->get<CurrentGaraProvider>().set(gara());
}

// Team A gets shirts 1..6 and B 21..26, which matches the rosters while the home team is A, as in
// the default columns.
void EngineFixture::formazioni(int numeroSet)
{
    for (int p = 1; p <= 6; ++p) {
        sql(QStringLiteral("INSERT INTO tblFormazione (FormazioneRifGara, FormazioneSquadraAB, FormazioneSetNumero, "
                           "FormazionePosizione, FormazioneNumeroMaglia) VALUES (?, 'A', ?, ?, ?)"),
            {kGaraId, numeroSet, p, p});
        sql(QStringLiteral("INSERT INTO tblFormazione (FormazioneRifGara, FormazioneSquadraAB, FormazioneSetNumero, "
                           "FormazionePosizione, FormazioneNumeroMaglia) VALUES (?, 'B', ?, ?, ?)"),
            {kGaraId, numeroSet, p, 20 + p});
    }
}

// Zero, the default, or a negative number selects the whole match.
QList<Scout> EngineFixture::eventi(int numeroSet)
{
    const auto elenco = numeroSet > 0 ? righe(QStringLiteral("SELECT * FROM tblScout WHERE ScoutRifGara = ? AND "
                                                             "ScoutNumeroSet = ? ORDER BY ScoutId"),
                                              {kGaraId, numeroSet})
                                      : righe(QStringLiteral("SELECT * FROM tblScout WHERE ScoutRifGara = ? ORDER BY "
                                                             "ScoutId"),
                                              {kGaraId});
    QList<Scout> out;
    for (const QVariantMap& r : elenco)
        out.append(*Scout::fromMap(r));
    return out;
}

// The bound is exclusive: passing an ultimoSincro() taken before an action returns only what was
// queued after it.
QStringList EngineFixture::coda(qint64 dopo)
{
    QStringList out;
    for (const QVariantMap& r : righe(QStringLiteral("SELECT SincroDati FROM tblSincro WHERE SincroRifGara = ? AND "
                                                     "SincroId > ? ORDER BY SincroId"),
                                      {kGaraId, dopo}))
        out << r.value(QStringLiteral("SincroDati")).toString();
    return out;
}

// MAX over an empty table still yields one row, holding null, which toLongLong() turns into 0;
// coda() then starts from the beginning.
qint64 EngineFixture::ultimoSincro()
{
    const auto r = righe(QStringLiteral("SELECT MAX(SincroId) AS m FROM tblSincro"));
    return r.isEmpty() ? 0 : r.first().value(QStringLiteral("m")).toLongLong();
}

// The text is split before it is decoded, so an encoded & or = inside a value does no harm. Only
// the first = divides a pair: k=a=b gives a=b for k. Pairs with no = or no key are skipped, and
// the first match wins.
QString EngineFixture::parametro(const QString& item, const QString& chiave)
{
    for (const QString& coppia : item.split(QLatin1Char('&'))) {
        const int eq = coppia.indexOf(QLatin1Char('='));
        if (eq > 0 && QUrl::fromPercentEncoding(coppia.left(eq).toUtf8()) == chiave)
            return QUrl::fromPercentEncoding(coppia.mid(eq + 1).toUtf8());
    }
    return QString();
}
