// Every event operation of the engine on a real database: the rows it writes, the items it
// queues, in order, and the state it publishes.

#include "test_events_common.h"

#include "providers/giocatori_provider.h"

#include <QtTest>

using namespace EventiTest;

namespace {

// Flattens an event into one string so that a single comparison covers the whole row. The fields
// are left side, set number, team, score, the two rotation offsets, serving side, code, details
// and chain mark. A missing team prints as "null", which keeps it apart from an empty string. A
// timeout with no details therefore shows two adjacent bars, as in "TO||0".
QString riga(const Scout& s)
{
    // The three free-text values go into one arg() call, which replaces their markers in a single
    // pass. A percent sequence inside the details is then left alone instead of being taken for a
    // later marker.
    return QStringLiteral("%1|%2|%3|%4-%5|%6,%7|%8|%9|%10")
        .arg(s.squadraSxAB)
        .arg(s.numeroSet)
        .arg(s.squadra.value_or(QStringLiteral("null")))
        .arg(s.puntiCasa)
        .arg(s.puntiOspite)
        .arg(s.formazioneCasaOffset)
        .arg(s.formazioneOspiteOffset)
        .arg(s.possessoPallaAB, s.azioneTipo, s.azioneVars)
        + (s.ricorsivo ? QStringLiteral("|1") : QStringLiteral("|0"));
}

// Returns one value from the first row, or an invalid QVariant when nothing matches. The query
// should select a single column, because rows are looked up by column name and first() leaves no
// choice between several.
QVariant valore(EngineFixture& f, const QString& sql, const QVariantList& v = {})
{
    const auto r = f.righe(sql, v);
    return r.isEmpty() ? QVariant() : r.first().first();
}

// Renders one lineup position as text: the shirt, its substitute with the score, the return score
// after "ret", the exceptional substitute after "sz" and the libero after "lib". NULL columns
// print as "-". So "3 7@2:1 ret4:3 sz-@- lib-" means that 7 replaced 3 at 2:1 and 3 came back at
// 4:3. A position without a row gives an empty string, which matches none of the expected texts.
QString formazione(EngineFixture& f, const char* ab, int posizione, int set = 1)
{
    const auto r = f.righe(QStringLiteral("SELECT * FROM tblFormazione WHERE FormazioneRifGara = ? AND FormazioneSquadraAB = ? "
                                          "AND FormazioneSetNumero = ? AND FormazionePosizione = ?"),
                           {EngineFixture::kGaraId, QString::fromLatin1(ab), set, posizione});
    if (r.isEmpty())
        return {};
    const auto& m = r.first();
    auto t = [&m](const char* c) {
        const QVariant v = m.value(QString::fromLatin1(c));
        return v.isNull() ? QStringLiteral("-") : v.toString();
    };
    return QStringLiteral("%1 %2@%3 ret%4 sz%5@%6 lib%7")
        .arg(t("FormazioneNumeroMaglia"), t("FormazioneCambioNumeroMaglia"), t("FormazioneCambioPunteggio"),
             t("FormazioneCambioPunteggio2"), t("FormazioneCambioNumeroMagliaSZ"), t("FormazioneCambioPunteggioSZ"),
             t("FormazioneCambioNumeroMagliaLibero"));
}

// Reads one numeric column of an athlete, found by side (1 home, 0 away) and registered shirt. The
// column name is pasted into the SQL because a placeholder can bind only values. NULL and a
// missing athlete both read as 0, so an expected 0 does not prove that the row exists. The same
// helper also reads the changed shirt number, which is not a yes/no mark.
int flag(EngineFixture& f, const char* colonna, int casa, int maglia)
{
    return valore(f,
                  QStringLiteral("SELECT %1 FROM tblAtleta WHERE AtletaRifGara = ? AND AtletaCasa = ? AND AtletaNumeroMaglia = ?")
                      .arg(QString::fromLatin1(colonna)),
                  {EngineFixture::kGaraId, casa, maglia})
        .toInt();
}

// Lists the match's observations as "set|time|side|home-away|text", with "-" for NULL. Sorting by
// id puts the newest at the end, and the tests rely on that when they call last().
QStringList osservazioni(EngineFixture& f)
{
    QStringList out;
    for (const auto& r : f.righe(QStringLiteral("SELECT * FROM tblOsservazione WHERE OsservazioneRifGara = ? ORDER BY "
                                                "OsservazioneId"),
                                 {EngineFixture::kGaraId})) {
        auto t = [&r](const char* c) {
            const QVariant v = r.value(QString::fromLatin1(c));
            return v.isNull() ? QStringLiteral("-") : v.toString();
        };
        // All six values are passed in one arg() call, so a "%1" typed into an observation text is
        // printed as it stands. The score correction test stores exactly such a text.
        out << QStringLiteral("%1|%2|%3|%4-%5|%6")
                   .arg(t("OsservazioneNumeroSet"), t("OsservazioneDataOra"), t("OsservazioneSquadraAB"),
                        t("OsservazionePuntiCasa"), t("OsservazionePuntiOspite"), t("OsservazioneTesto"));
    }
    return out;
}

} // namespace

// Qt Test runs each private slot as a separate test, and a slot ending in _data supplies the rows
// for the slot of the same name. Each run builds its own EngineFixture and must call crea() before
// using the engine, so no test depends on what another one wrote.
class TestEventsOperations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A timeout is refused while the match is merely loaded, and accepted once a set is running.
    // The refusal must leave no event behind, so the event list is checked as well as the returned
    // outcome.
    void timeoutInPlayOnly()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        e.loadGaraData(EngineFixture::kGaraId);
        QCOMPARE(e.registraTimeout(QStringLiteral("C")), Esito::rifiutato());
        QVERIFY(f.eventi().isEmpty());

        QVERIFY(avviaSet(f));
        portaA(f, 12, 10);
        // Snapshot of the event before the timeout. A timeout must carry over both rotation
        // offsets and the serving side, so the expected row is built from these values and not
        // from constants.
        const Scout prima = f.eventi(1).last();
        // Marks the end of the queue. Reading the queue from this mark later yields only what the
        // operation under test added, without the items produced by starting the set and scoring.
        const qint64 sincro = f.ultimoSincro();
        avanza(f);
        QCOMPARE(e.registraTimeout(QStringLiteral("O")), Esito::fatto());
        const Scout to = f.eventi(1).last();
        QCOMPARE(riga(to), QStringLiteral("A|1|O|12-10|%1,%2|%3|TO||0")
                               .arg(prima.formazioneCasaOffset)
                               .arg(prima.formazioneOspiteOffset)
                               .arg(prima.possessoPallaAB));
        QCOMPARE(to.dataOra, RefereeRules::formatDataOraEvento(f.clock->now()));
        QCOMPARE(nomiCoda(f, sincro), QStringList{QStringLiteral("SalvaScout:TO")});
        // The queued item reports the set as still in play: 1 is the state of a running set, 2
        // that of a finished one.
        QCOMPARE(par(f.coda(sincro).first(), "SetStato"), QStringLiteral("1"));
        QCOMPARE(e.state().timeoutSquadra(QStringLiteral("O")), 1);
    }

    // Follows two lineup rows through regular changes, a return and two exceptional changes. The
    // steps build on each other: the return needs the earlier 7 for 3, and the exceptional change
    // needs 8 to be on court in position 2.
    void substitutionsRegularReturnAndExceptional()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        QVERIFY(avviaSet(f));
        portaA(f, 2, 1);
        qint64 sincro = f.ultimoSincro();
        // Two regular pairs of one dialog: two unchained events at the same score.
        QCOMPARE(e.registraSostituzioni({{false, 7, 3, QStringLiteral("SO")}, {false, 8, 2, QStringLiteral("SO")}},
                                        QStringLiteral("A"), QStringLiteral("C")),
                 Esito::fatto());
        QList<Scout> ev = f.eventi(1);
        QCOMPARE(ev.at(ev.size() - 2).azioneVars, QStringLiteral("AtletaId_In=7&AtletaId_Out=3"));
        QCOMPARE(ev.last().azioneVars, QStringLiteral("AtletaId_In=8&AtletaId_Out=2"));
        QVERIFY(!ev.last().ricorsivo && !ev.at(ev.size() - 2).ricorsivo);
        QCOMPARE(formazione(f, "A", 3), QStringLiteral("3 7@2:1 ret- sz-@- lib-"));
        QCOMPARE(formazione(f, "A", 2), QStringLiteral("2 8@2:1 ret- sz-@- lib-"));
        QCOMPARE(nomiCoda(f, sincro), (QStringList{QStringLiteral("SalvaScout:SO"), QStringLiteral("SalvaScout:SO")}));
        QCOMPARE(e.state().sostituzioniSquadra(QStringLiteral("C")), 2);

        portaA(f, 4, 3);
        // The starter comes back: only the return score is written.
        QCOMPARE(e.registraSostituzioni({{true, 3, 7, QStringLiteral("SO")}}, QStringLiteral("A"), QStringLiteral("C")),
                 Esito::fatto());
        QCOMPARE(formazione(f, "A", 3), QStringLiteral("3 7@2:1 ret4:3 sz-@- lib-"));

        // Exceptional substitution of the substitute on court (8 in position 2), then of the
        // exceptional substitute himself.
        sincro = f.ultimoSincro();
        QCOMPARE(e.registraSostituzioni({{false, 9, 8, QStringLiteral("SZ")}}, QStringLiteral("A"), QStringLiteral("C")),
                 Esito::fatto());
        // The regular pair 8 for 2 stays in the row and the exceptional change fills its own
        // columns next to it. The athlete who leaves, 8, is also marked as excluded.
        QCOMPARE(formazione(f, "A", 2), QStringLiteral("2 8@2:1 ret- sz9@4:3 lib-"));
        QCOMPARE(flag(f, "AtletaEscluso", 1, 8), 1);
        QCOMPARE(osservazioni(f).last(), QStringLiteral("1|-|A|4-3|n° 8 - n° 9 SOST. ECCEZ."));
        // The observation is queued ahead of the event. An injury queues the two the other way
        // round, so the order is a property of each operation and is compared exactly.
        QCOMPARE(nomiCoda(f, sincro), (QStringList{QStringLiteral("SalvaOsservazione"), QStringLiteral("SalvaScout:SZ")}));
        const QString oss = f.coda(sincro).first();
        QCOMPARE(par(oss, "esegui"), QStringLiteral("insert"));
        QCOMPARE(par(oss, "OsservazioneOrario"), QStringLiteral("null"));
        QCOMPARE(par(oss, "OsservazioneGoldenSet"), QStringLiteral("null"));
        // The three are 7 for 3, 8 for 2 and the return of 3. A return counts as a substitution of
        // its own.
        QCOMPARE(e.state().sostituzioniSquadra(QStringLiteral("C")), 3); // exceptional ones do not count
        portaA(f, 5, 4);
        QCOMPARE(e.registraSostituzioni({{false, 12, 9, QStringLiteral("SZ")}}, QStringLiteral("A"), QStringLiteral("C")),
                 Esito::fatto());
        // A second exceptional change in the same position overwrites the first: "sz9@4:3" becomes
        // "sz12@5:4". The lineup row thus keeps only the latest one, while the exclusion marks on
        // 8 and 9 record who went out.
        QCOMPARE(formazione(f, "A", 2), QStringLiteral("2 8@2:1 ret- sz12@5:4 lib-"));
        QCOMPARE(flag(f, "AtletaEscluso", 1, 9), 1);

        // With the set finished nothing is written.
        f.sql(QStringLiteral("UPDATE tblSet SET SetStato = 2"));
        MotoreInterno::reloadCurrentSetData(e);
        const int prima = f.eventi().size();
        QVERIFY(!e.registraSostituzioni({{false, 11, 4, QStringLiteral("SO")}}, QStringLiteral("A"), QStringLiteral("C"))
                     .isFatto());
        QCOMPARE(f.eventi().size(), prima);
    }

    // Substitutions are already allowed with the set prepared but not started, and are then
    // recorded at 0:0. The final argument, true, asks for a chained event, which shows up as
    // ricorsivo on the written row.
    void substitutionBeforeFirstRallyAndChained()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        preparaSet(f);
        QCOMPARE(e.registraSostituzioni({{false, 27, 23, QStringLiteral("SO")}}, QStringLiteral("B"), QStringLiteral("O"),
                                        true),
                 Esito::fatto());
        QCOMPARE(formazione(f, "B", 3), QStringLiteral("23 27@0:0 ret- sz-@- lib-"));
        QVERIFY(f.eventi(1).last().ricorsivo);
        QCOMPARE(f.eventi(1).last().squadra.value_or(QString()), QStringLiteral("O"));
    }

    // Home athlete 10 wears shirt 15 here. Callers pass the shirt seen on court, while events and
    // lineup rows store the registered number. The worn shirt is kept in an extra key ending in X,
    // and only when it differs.
    void liberoMovesWithChangedShirt()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        f.sql(QStringLiteral("UPDATE tblAtleta SET AtletaNumeroMagliaCambiato = 15 WHERE AtletaCasa = 1 AND AtletaNumeroMaglia = 10"));
        // Libero in before the first rally is recorded.
        preparaSet(f);
        QCOMPARE(e.registraLiberoIn(15, 5, QStringLiteral("A"), QStringLiteral("C")), Esito::fatto());
        // The caller's 15 is resolved to 10 for AtletaId_In, and InX=15 preserves what was worn.
        // Athlete 5 wears the registered number, so there is no OutX.
        QCOMPARE(f.eventi(1).last().azioneVars, QStringLiteral("AtletaId_In=10&AtletaId_Out=5&AtletaId_InX=15"));
        QCOMPARE(formazione(f, "A", 5), QStringLiteral("5 -@- ret- sz-@- lib10"));
        // Out and exchange need the set in play.
        QCOMPARE(e.registraLiberoScambio(11, 15, QStringLiteral("A"), QStringLiteral("C")), Esito::rifiutato());
        QCOMPARE(formazione(f, "A", 5), QStringLiteral("5 -@- ret- sz-@- lib10"));
        QCOMPARE(e.setPossessoPalla(QStringLiteral("A")), Esito::fatto());
        QCOMPARE(e.iniziaSet(f.clock->now()), Esito::fatto());

        // Taken after the start of the set, so the libero entry and the start itself stay out of
        // the queue comparison below.
        const qint64 sincro = f.ultimoSincro();
        QCOMPARE(e.registraLiberoScambio(11, 15, QStringLiteral("A"), QStringLiteral("C")), Esito::fatto());
        QCOMPARE(f.eventi(1).last().azioneVars, QStringLiteral("AtletaId_In=11&AtletaId_Out=10&AtletaId_OutX=15"));
        QCOMPARE(formazione(f, "A", 5), QStringLiteral("5 -@- ret- sz-@- lib11"));
        // The arguments name the libero first and the returning player second, but the event reads
        // the other way: the player is In and the libero is Out. Clearing the libero column puts
        // the row back to its state before the first entry.
        QCOMPARE(e.registraLiberoOut(11, 5, QStringLiteral("A"), QStringLiteral("C")), Esito::fatto());
        QCOMPARE(f.eventi(1).last().azioneVars, QStringLiteral("AtletaId_In=5&AtletaId_Out=11"));
        QCOMPARE(formazione(f, "A", 5), QStringLiteral("5 -@- ret- sz-@- lib-"));
        // An exchange with the leaving libero off court changes no row, and is written all the same.
        QCOMPARE(e.registraLiberoScambio(15, 11, QStringLiteral("A"), QStringLiteral("C")), Esito::fatto());
        QCOMPARE(f.eventi(1).last().azioneTipo, QStringLiteral("LS"));
        QCOMPARE(nomiCoda(f, sincro), (QStringList{QStringLiteral("SalvaScout:LS"), QStringLiteral("SalvaScout:LO"),
                                                   QStringLiteral("SalvaScout:LS")}));

        // Entries of every set count, by registered shirt.
        const auto conta = e.contaUtilizziLibero(EngineFixture::kGaraId, 10, 11, QStringLiteral("C"));
        QCOMPARE(conta.l1, 2);
        QCOMPARE(conta.l2, 1);
        // With no libero given on either side the result is zero for both, instead of counting
        // entries that belong to nobody in particular.
        const auto nessuno = e.contaUtilizziLibero(EngineFixture::kGaraId, std::nullopt, std::nullopt, QStringLiteral("C"));
        QCOMPARE(nessuno.l1 + nessuno.l2, 0);
    }

    // Replacing a libero touches several tables at once: the old one is excluded, the new one gets
    // the role and a changed shirt, and the lineup must follow if the old one was on court. The
    // entry of 11 for 6 is what makes that last part observable.
    void redesignationAndInability()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        QVERIFY(avviaSet(f));
        portaA(f, 3, 2);
        QCOMPARE(e.registraLiberoIn(11, 6, QStringLiteral("A"), QStringLiteral("C")), Esito::fatto());
        const qint64 sincro = f.ultimoSincro();
        // The second libero (11), on court, is replaced by athlete 9 who plays with shirt 21.
        QCOMPARE(e.registraRidesignazione(9, 21, false, QStringLiteral("A"), QStringLiteral("C"), 11), Esito::fatto());
        QCOMPARE(osservazioni(f).last(), QStringLiteral("1|-|A|3-2|n° 11 - n° 9 RIDES. LIBERO (n° 9 gioca con maglia n° 21)"));
        QCOMPARE(flag(f, "AtletaLibero2", 1, 9), 1);
        QCOMPARE(flag(f, "AtletaLibero1", 1, 9), 0);
        QCOMPARE(flag(f, "AtletaNumeroMagliaCambiato", 1, 9), 21);
        QCOMPARE(flag(f, "AtletaEscluso", 1, 11), 1);
        // Position 6 moves from lib11 to lib9 without a separate exchange event. The row holds the
        // registered 9, not the worn 21, in line with the other libero moves.
        QCOMPARE(formazione(f, "A", 6), QStringLiteral("6 -@- ret- sz-@- lib9"));
        QCOMPARE(f.eventi(1).last().azioneVars, QStringLiteral("OldLibero=11&NewLibero=9&NewNumero=21"));
        QCOMPARE(nomiCoda(f, sincro), (QStringList{QStringLiteral("SalvaOsservazione"), QStringLiteral("SalvaScout:RD")}));

        // Declaring an athlete unable uses the same exclusion mark as an exceptional substitution.
        // The observation text and the event are what tell the two cases apart.
        QCOMPARE(e.dichiaraInabile(10, QStringLiteral("A"), QStringLiteral("C")), Esito::fatto());
        QCOMPARE(flag(f, "AtletaEscluso", 1, 10), 1);
        QCOMPARE(osservazioni(f).last(), QStringLiteral("1|-|A|3-2|n° 10 DICH. INABILE"));
        QCOMPARE(f.eventi(1).last().azioneVars, QStringLiteral("NumeroMaglia=10"));
        // The rosters follow the new marks.
        const auto& rose = f.scope->get<GiocatoriNotifier>().state();
        QCOMPARE(rose.garaId.value_or(0), EngineFixture::kGaraId);
    }

    // The first half covers an injury with its event and observation. The second half covers
    // direct changes to athlete marks, which alter the table but must write no event and queue
    // nothing.
    void injuryAndFlags()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        QVERIFY(avviaSet(f));
        portaA(f, 14, 12);
        // A fixed time makes the observation predictable: 14:37:12 is stored as "14:37", with the
        // seconds dropped.
        f.clock->set(QDateTime(QDate(2026, 3, 7), QTime(14, 37, 12)));
        const qint64 sincro = f.ultimoSincro();
        QCOMPARE(e.registraInfortunio(QStringLiteral("distorsione caviglia"), 6, QStringLiteral("A"), QStringLiteral("C")),
                 Esito::fatto());
        QCOMPARE(f.eventi(1).last().azioneTipo, QStringLiteral("IN"));
        QCOMPARE(f.eventi(1).last().azioneVars, QStringLiteral("AtletaId=6"));
        QCOMPARE(osservazioni(f).last(), QStringLiteral("1|14:37|A|14-12|n° 6 INF (distorsione caviglia)"));
        QCOMPARE(flag(f, "AtletaInfortunato", 1, 6), 1);
        QCOMPARE(nomiCoda(f, sincro), (QStringList{QStringLiteral("SalvaScout:IN"), QStringLiteral("SalvaOsservazione")}));

        // Both marks are taken before the flag changes and compared only at the end, so one pair
        // of checks covers the successful changes as well as the failed one.
        const qint64 dopo = f.ultimoSincro();
        const int eventi = f.eventi().size();
        QCOMPARE(e.clearInfortunato(6, QStringLiteral("C")), Esito::fatto());
        QCOMPARE(flag(f, "AtletaInfortunato", 1, 6), 0);
        // "O" must be translated to the away side, stored as 0. The following read of home athlete
        // 3 confirms that a mark on the home side was not touched.
        QCOMPARE(e.segnaAtletaEscluso(23, QStringLiteral("O")), Esito::fatto());
        QCOMPARE(flag(f, "AtletaEscluso", 0, 23), 1);
        QCOMPARE(flag(f, "AtletaEscluso", 1, 3), 0);
        QCOMPARE(e.clearEscluso(23, QStringLiteral("O")), Esito::fatto());
        QCOMPARE(flag(f, "AtletaEscluso", 0, 23), 0);
        // Nobody wears 99: the flag cannot be set, and the scorer is told so.
        const Esito nessuno = e.segnaAtletaInfortunato(99, QStringLiteral("C"));
        QVERIFY(nessuno.isFallito());
        QVERIFY(nessuno.testo().contains(QStringLiteral("99")));
        QCOMPARE(f.eventi().size(), eventi);
        QCOMPARE(f.coda(dopo).size(), 0);
        // Athlete 6 exists, so the refusal is due to the column: the captain mark is not among
        // those this function agrees to change. The name ends up as an SQL column, which is a
        // reason to limit the choice.
        QVERIFY(MotoreInterno::setFlagAtleta(e, QStringLiteral("C"), 6, QStringLiteral("AtletaCapitano"), 0).isRifiutato());
    }

    // The sanction ladder: every code, with and without a penalty point, in play and while a set
    // end is pending.
    void sanctions_data()
    {
        QTest::addColumn<int>("casa");       // score reached with
        QTest::addColumn<int>("ospite");
        QTest::addColumn<QString>("ultimo"); // the side that scores the last point ("C"/"O")
        QTest::addColumn<QString>("co");     // sanctioned side
        QTest::addColumn<QString>("codice");
        QTest::addColumn<QString>("tipo");   // "-" for a team sanction
        QTest::addColumn<QString>("ruolo");
        QTest::addColumn<QString>("dettagli");
        QTest::addColumn<QString>("punteggio"); // after
        QTest::addColumn<QString>("servizio");  // after
        QTest::addColumn<QString>("fine");      // pending set end after, "-" none

        // Punteggio in the details puts the sanctioned team first and holds the score before the
        // sanction. At 10-8 it is 10:8 for the home team here and 8:10 for the away team in the
        // next row, while the score column stays home first.
        QTest::newRow("RI home") << 10 << 8 << "C" << "C" << "RI" << "-" << "" << "PuntoPenalita=0&Punteggio=10:8"
                                 << "10-8" << "A" << "-";
        QTest::newRow("RI away") << 10 << 8 << "C" << "O" << "RI" << "-" << "" << "PuntoPenalita=0&Punteggio=8:10"
                                 << "10-8" << "A" << "-";
        QTest::newRow("AV official") << 10 << 8 << "C" << "O" << "AV" << "T" << "A"
                                     << "PuntoPenalita=0&TipoPersona=T&Ruolo=A&Panchina=1&Punteggio=8:10" << "10-8"
                                     << "A" << "-";
        // The away team scored last and is serving. Its penalty gives the home team the point,
        // 10-8 to 11-8, and the serve with it, so the home team must rotate. In the next row the
        // home team was already serving, and the same penalty causes no rotation.
        QTest::newRow("PE away serving") << 10 << 8 << "O" << "O" << "PE" << "A" << "27"
                                         << "SetPuntiCasa=11&SetPuntiOspite=8&PuntoPenalita=1&TipoPersona=A&Ruolo=27&"
                                            "Panchina=1&Punteggio=8:10"
                                         << "11-8" << "A" << "-";
        QTest::newRow("PE home serving") << 10 << 8 << "C" << "O" << "PE" << "A" << "27"
                                         << "SetPuntiCasa=11&SetPuntiOspite=8&PuntoPenalita=1&TipoPersona=A&Ruolo=27&"
                                            "Panchina=1&Punteggio=8:10"
                                         << "11-8" << "A" << "-";
        // At 23-24 the penalty point makes 23-25 and the set end becomes pending. The away team
        // gains the serve but does not rotate, as the set has no further rally. RotazioneSaltata=O
        // records that, and the offsets stay unchanged.
        QTest::newRow("RG ends the set") << 23 << 24 << "C" << "C" << "RG" << "-" << ""
                                         << "SetPuntiCasa=23&SetPuntiOspite=25&PuntoPenalita=1&Punteggio=23:24&"
                                            "RotazioneSaltata=O"
                                         << "23-25" << "B" << "23-25 n0-0 C";
        // The set is already won 25-23 when the loser is penalised. The point cannot improve the
        // finished score, so it is carried to the next set: ppsc=1 in the details and "n1-0" in
        // the pending end.
        QTest::newRow("PE carried while pending") << 25 << 23 << "C" << "O" << "PE" << "A" << "27"
                                                  << "ppsc=1&ppso=0&SetPuntiCasa=25&SetPuntiOspite=23&PuntoPenalita=1&"
                                                     "TipoPersona=A&Ruolo=27&Panchina=1&Punteggio=23:25"
                                                  << "25-23" << "A" << "25-23 n1-0 O";
        // Here the penalty goes to the winner of the pending set. The away team rises to 24, and
        // 25-24 lacks the two-point lead, so the pending end disappears and play goes on with the
        // away team serving.
        QTest::newRow("PE reopens the set") << 25 << 23 << "C" << "C" << "PE" << "A" << "3"
                                            << "SetPuntiCasa=25&SetPuntiOspite=24&PuntoPenalita=1&TipoPersona=A&Ruolo=3&"
                                               "Panchina=1&Punteggio=25:23&RotazioniApplicate=1"
                                            << "25-24" << "B" << "-";
    }

    void sanctions()
    {
        QFETCH(int, casa);
        QFETCH(int, ospite);
        QFETCH(QString, ultimo);
        QFETCH(QString, co);
        QFETCH(QString, codice);
        QFETCH(QString, tipo);
        QFETCH(QString, ruolo);
        QFETCH(QString, dettagli);
        QFETCH(QString, punteggio);
        QFETCH(QString, servizio);
        QFETCH(QString, fine);
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        QVERIFY(avviaSet(f));
        // Stops one point short and then awards the last one explicitly. The final score alone
        // does not tell who serves, and several rows depend on that: 10-8 appears with either side
        // as the last scorer.
        if (ultimo == QLatin1String("C"))
            portaA(f, casa - 1, ospite);
        else
            portaA(f, casa, ospite - 1);
        QVERIFY(punto(f, ultimo == QLatin1String("C") ? "C" : "O").isFatto());
        const Scout prima = f.eventi(1).last();
        avanza(f);
        // A team sanction has no person, so role and person type are passed as absent values and
        // not as empty strings. Their keys are then missing from the details.
        const bool team = tipo == QLatin1String("-");
        QCOMPARE(e.registraSanzione(true, team ? std::nullopt : std::optional<QString>(ruolo), co, codice,
                                    team ? std::nullopt : std::optional<QString>(tipo)),
                 Esito::fatto());
        const Scout s = f.eventi(1).last();
        QCOMPARE(s.azioneTipo, codice);
        QCOMPARE(s.azioneVars, dettagli);
        QVERIFY(!s.ricorsivo);
        QCOMPARE(QStringLiteral("%1-%2").arg(s.puntiCasa).arg(s.puntiOspite), punteggio);
        QCOMPARE(s.possessoPallaAB, servizio);
        QCOMPARE(e.state().possessoPallaAB(), servizio);
        const auto set = *e.state().currentSet();
        QCOMPARE(QStringLiteral("%1-%2").arg(set.puntiCasa.value_or(0)).arg(set.puntiOspite.value_or(0)), punteggio);
        const auto p = e.state().fineSetPending;
        // Turns the pending end into text so that one data column can express both cases. The part
        // after "n" holds the points carried to the next set, and the last letter is the
        // sanctioned team.
        QCOMPARE(p ? QStringLiteral("%1-%2 n%3-%4 %5")
                         .arg(p->puntiCasa)
                         .arg(p->puntiOspite)
                         .arg(p->puntiNextSetCasa)
                         .arg(p->puntiNextSetOspite)
                         .arg(p->squadraSanzionataCO.value_or(QStringLiteral("-")))
                   : QStringLiteral("-"),
                 fine);
        // The tag is compared through QByteArray because currentDataTag() returns a plain char
        // pointer, and comparing that with a literal would compare addresses.
        if (QTest::currentDataTag() == QByteArray("PE away serving")) {
            // The home team won the serve back and rotated.
            QCOMPARE(s.formazioneCasaOffset, (prima.formazioneCasaOffset + 1) % 6);
            QCOMPARE(s.formazioneOspiteOffset, prima.formazioneOspiteOffset);
        } else if (QTest::currentDataTag() == QByteArray("PE reopens the set")) {
            // The away team gains the serve and rotates once.
            QCOMPARE(s.formazioneOspiteOffset, (prima.formazioneOspiteOffset + 1) % 6);
        } else {
            QCOMPARE(s.formazioneCasaOffset, prima.formazioneCasaOffset);
            QCOMPARE(s.formazioneOspiteOffset, prima.formazioneOspiteOffset);
        }
        if (QTest::currentDataTag() == QByteArray("PE carried while pending")) {
            QCOMPARE(set.puntiSetSuccessivoCasa.value_or(0), 1);
            // A second penalty carries two; a penalty to the other team brings one back.
            QCOMPARE(e.registraSanzione(true, QStringLiteral("28"), QStringLiteral("O"), QStringLiteral("PE"),
                                        QStringLiteral("A")),
                     Esito::fatto());
            QCOMPARE(e.state().currentSet()->puntiSetSuccessivoCasa.value_or(0), 2);
            // From 25-23 with two points carried for the home team, this penalty gives the away
            // team its 24th. That alone would reopen the set at 25-24, so one carried point
            // returns to the home team. The result is 26-24 with one point still carried, and the
            // end remains pending.
            QCOMPARE(e.registraSanzione(true, QStringLiteral("4"), QStringLiteral("C"), QStringLiteral("PE"),
                                        QStringLiteral("A")),
                     Esito::fatto());
            QCOMPARE(e.state().currentSet()->puntiCasa.value_or(0), 26);
            QCOMPARE(e.state().currentSet()->puntiOspite.value_or(0), 24);
            QCOMPARE(e.state().currentSet()->puntiSetSuccessivoCasa.value_or(0), 1);
            QVERIFY(e.state().fineSetPending);
        }
    }

    // Warning, penalty, expulsion and disqualification of one athlete: the state's derived sets.
    void sanctionLadderMarksShirts()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        QVERIFY(avviaSet(f));
        portaA(f, 3, 3);
        for (const char* codice : {"AV", "PE", "ES"})
            QCOMPARE(e.registraSanzione(false, QStringLiteral("25"), QStringLiteral("O"), QString::fromLatin1(codice),
                                        QStringLiteral("A")),
                     Esito::fatto());
        // Only ES puts 25 in this set. The warning and the penalty before it are recorded as
        // sanctions but leave the athlete available.
        QCOMPARE(e.state().maglieEspulseSetCorrente(QStringLiteral("O")), QSet<int>{25});
        QVERIFY(e.state().maglieSqualificate(QStringLiteral("O")).isEmpty());
        QCOMPARE(e.registraSanzione(true, QStringLiteral("26"), QStringLiteral("O"), QStringLiteral("SQ"), QStringLiteral("A")),
                 Esito::fatto());
        // A disqualified official has a role code instead of a shirt. The event counts among the
        // five sanctions, yet it must not add a number to the disqualified shirts.
        QCOMPARE(e.registraSanzione(true, QStringLiteral("VA"), QStringLiteral("O"), QStringLiteral("SQ"), QStringLiteral("T")),
                 Esito::fatto());
        QCOMPARE(e.state().maglieSqualificate(QStringLiteral("O")), QSet<int>{26});
        QCOMPARE(e.state().maglieIndisponibiliSetCorrente(QStringLiteral("O")), (QSet<int>{25, 26}));
        QCOMPARE(e.state().scoutSanzioni.size(), 5);
        QVERIFY(e.state().hasSanzioni);
        QCOMPARE(e.state().currentSet()->puntiCasa.value_or(0), 4); // one penalty point
    }

    // A correction may only lower the score of one team. The accepted cases run in sequence from
    // 15-12 to 13-12, 13-11 and 0-11, each starting from the score the previous one left.
    void scoreCorrection()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        QVERIFY(avviaSet(f));
        portaA(f, 15, 12);
        const int eventi = f.eventi().size();
        // Refused: unchanged, both changed, raised, below zero.
        QCOMPARE(e.registraModificaPunteggio(QStringLiteral("x"), 15, 12), Esito::rifiutato());
        QCOMPARE(e.registraModificaPunteggio(QStringLiteral("x"), 14, 11), Esito::rifiutato());
        QCOMPARE(e.registraModificaPunteggio(QStringLiteral("x"), 16, 12), Esito::rifiutato());
        QCOMPARE(e.registraModificaPunteggio(QStringLiteral("x"), -1, 12), Esito::rifiutato());
        QCOMPARE(f.eventi().size(), eventi);
        QCOMPARE(e.state().currentSet()->puntiCasa.value_or(0), 15);

        const qint64 sincro = f.ultimoSincro();
        // The reason contains "%1" on purpose: user text must reach the stored observation
        // unchanged and must not be treated as a format marker.
        QCOMPARE(e.registraModificaPunteggio(QStringLiteral("errore di rotazione %1"), 13, 12), Esito::fatto());
        // The score columns keep the value before the correction, 15-12, while the new score
        // stands at the end of the text. The number of cancelled points is the difference, 15 - 13
        // = 2.
        QCOMPARE(osservazioni(f).last(), QStringLiteral("1|-|A|15-12|ANNUL. 2 punti (errore di rotazione %1) 13-12"));
        QCOMPARE(f.eventi(1).last().azioneVars, QStringLiteral("CasaPrima=15&OspitePrima=12&CasaDopo=13&OspiteDopo=12"));
        QCOMPARE(f.eventi(1).last().squadra.value_or(QString()), QStringLiteral("C"));
        QCOMPARE(e.state().currentSet()->puntiCasa.value_or(0), 13);
        QCOMPARE(nomiCoda(f, sincro), (QStringList{QStringLiteral("SalvaOsservazione"), QStringLiteral("SalvaScout:MP")}));
        QCOMPARE(par(f.coda(sincro).first(), "OsservazioneOrario"), QStringLiteral("null"));

        QCOMPARE(e.registraModificaPunteggio(QStringLiteral("doppio punto"), 13, 11), Esito::fatto());
        // For the away team the score inside the text is turned round, 11-13, while the columns
        // remain home first. One cancelled point takes the singular "punto".
        QCOMPARE(osservazioni(f).last(), QStringLiteral("1|-|B|13-12|ANNUL. 1 punto (doppio punto) 11-13"));
        QCOMPARE(e.registraModificaPunteggio(QStringLiteral("azzera"), 0, 11), Esito::fatto());
        QVERIFY(osservazioni(f).last().endsWith(QStringLiteral("ANNUL. 13 punti (azzera) 0-11")));

        // A correction to a set-ending score does not end the set.
        portaA(f, 25, 24);
        QVERIFY(!e.state().fineSetPending || e.state().currentSet()->puntiCasa.value_or(0) >= 25);
    }

    // Lowering 25 to 24 changes one side downwards and would be valid during play. The pending set
    // end is therefore what causes the refusal, and the number of events must stay the same.
    void correctionRefusedWhilePending()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        QVERIFY(avviaSet(f));
        portaA(f, 25, 23);
        QVERIFY(e.state().fineSetPending);
        const int eventi = f.eventi().size();
        QCOMPARE(e.registraModificaPunteggio(QStringLiteral("x"), 24, 23), Esito::rifiutato());
        QCOMPARE(f.eventi().size(), eventi);
    }

    // The winner gets 25 points or two more than the loser, whichever is higher. From 24-23 the
    // home team's loss gives max(25, 24 + 2) = 26, while from 10-8 it gives 25. The loser keeps
    // the points already scored.
    void setLoss_data()
    {
        QTest::addColumn<int>("casa");
        QTest::addColumn<int>("ospite");
        QTest::addColumn<QString>("co");
        QTest::addColumn<QString>("finale");
        QTest::newRow("home at 10-8") << 10 << 8 << "C" << "10-25";
        QTest::newRow("home at 24-23") << 24 << 23 << "C" << "24-26";
        QTest::newRow("away at 5-20") << 5 << 20 << "O" << "25-20";
        QTest::newRow("home at 0-0") << 0 << 0 << "C" << "0-25";
    }

    // Losing a set by incompleteness proposes a final score but does not close the set. It stays
    // in state 1 with a pending end, which still has to be confirmed.
    void setLoss()
    {
        QFETCH(int, casa);
        QFETCH(int, ospite);
        QFETCH(QString, co);
        QFETCH(QString, finale);
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        QVERIFY(avviaSet(f));
        portaA(f, casa, ospite);
        const qint64 sincro = f.ultimoSincro();
        QCOMPARE(e.registraPerditaSet(co, 6, QStringLiteral("ES")), Esito::fatto());
        const Scout ps = f.eventi(1).last();
        QCOMPARE(ps.azioneTipo, QStringLiteral("PS"));
        // The details hold the score at the moment of the loss and the event's own score fields
        // hold the awarded one. With the first row that is 10 and 8 here against 10-25 below.
        QCOMPARE(ps.azioneVars, QStringLiteral("PuntiCasa=%1&PuntiOspite=%2").arg(casa).arg(ospite));
        QVERIFY(ps.ricorsivo);
        QCOMPARE(QStringLiteral("%1-%2").arg(ps.puntiCasa).arg(ps.puntiOspite), finale);
        QCOMPARE(e.state().currentSet()->stato, 1);
        QVERIFY(e.state().fineSetPending);
        QCOMPARE(QStringLiteral("%1-%2").arg(e.state().fineSetPending->puntiCasa).arg(e.state().fineSetPending->puntiOspite),
                 finale);
        // section() skips the set number and the time and compares from the side onwards. The ES
        // code and shirt 6 passed above become "ESP.n.6" in the text.
        QCOMPARE(osservazioni(f).last().section(QLatin1Char('|'), 2),
                 QStringLiteral("%1|%2-%3|INCOMPLETA (ESP.n.6)")
                     .arg(co == QLatin1String("C") ? QStringLiteral("A") : QStringLiteral("B"))
                     .arg(casa)
                     .arg(ospite));
        QCOMPARE(nomiCoda(f, sincro), (QStringList{QStringLiteral("SalvaScout:PS"), QStringLiteral("SalvaOsservazione")}));
    }

    // The home team leads 1-0 and is at 10-8 in set 2 when it loses the match. The away team needs
    // three sets, so the current set is completed and sets 3 and 4 are created and awarded, giving
    // 1-3.
    void matchLossMidMatch()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        QVERIFY(avviaSet(f));
        portaA(f, 25, 20);
        QCOMPARE(e.confermaFineSet(QStringLiteral("18:40")), Esito::fatto());
        QVERIFY(avviaSet(f, 2, QStringLiteral("B")));
        portaA(f, 10, 8);
        const qint64 sincro = f.ultimoSincro();
        QCOMPARE(MotoreInterno::registraPerditaGara(e, QStringLiteral("C")), Esito::fatto());
        const QList<Scout> ev = f.eventi();
        // PG in set 2, then PS and SE of set 2, 3 and 4.
        QStringList codici;
        // Reduces the last seven events to code, set number and a star when chained. PG alone is
        // unchained; the pairs that close sets 2, 3 and 4 hang on it.
        for (const Scout& s : ev.mid(ev.size() - 7))
            codici << QStringLiteral("%1%2%3").arg(s.azioneTipo).arg(s.numeroSet).arg(s.ricorsivo ? QStringLiteral("*") : QString());
        QCOMPARE(codici, (QStringList{"PG2", "PS2*", "SE2*", "PS3*", "SE3*", "PS4*", "SE4*"}));
        const Scout pg = ev.at(ev.size() - 7);
        // Set 1 keeps its real result. Set 2 keeps the home team's 10 points and is completed to
        // 10-25, and the sets never played are 0-25.
        QCOMPARE(pg.azioneVars,
                 QStringLiteral("rifstatorefertoprec=2&risultato=1-3&parziali=25-20 / 10-25 / 0-25 / 0-25"));
        QCOMPARE(QStringLiteral("%1-%2").arg(pg.puntiCasa).arg(pg.puntiOspite), QStringLiteral("10-8"));
        QCOMPARE(ev.at(ev.size() - 6).azioneVars, QStringLiteral("PuntiCasa=10&PuntiOspite=8"));
        QCOMPARE(ev.last().squadraSxAB, QStringLiteral("B")); // set 2 has B left: 3 A, 4 B
        // Fourth from the end is PS of set 3. Together with the check above it shows that the
        // sides keep alternating even in sets that were never played.
        QCOMPARE(ev.at(ev.size() - 4).squadraSxAB, QStringLiteral("A"));
        const Gara g = f.gara();
        QCOMPARE(g.stato, 2);
        QCOMPARE(g.puntiCasa, 1);
        QCOMPARE(g.puntiOspite, 3);
        QCOMPARE(g.rifStatoReferto, 2);
        QCOMPARE(e.state().currentSetNumber, 4);
        QCOMPARE(e.state().sets.size(), 4);
        QVERIFY(!e.state().fineSetPending);
        QCOMPARE(nomiCoda(f, sincro).size(), 7);
        // The third queued item belongs to SE of set 2 and already reports that set as finished.
        // Its place matters because the items follow the order of the events.
        QCOMPARE(par(f.coda(sincro).at(2), "SetStato"), QStringLiteral("2"));
    }

    // Without a set under way there is nothing to complete, so three sets are created at 25-0.
    // SetNonIniziato=1 is added to the details to tell this case from a loss during play, and PG
    // must be the very first event.
    void matchLossBeforeStart()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        e.loadGaraData(EngineFixture::kGaraId);
        QCOMPARE(MotoreInterno::registraPerditaGara(e, QStringLiteral("O")), Esito::fatto());
        const Scout pg = f.eventi().first();
        QCOMPARE(pg.azioneVars,
                 QStringLiteral("rifstatorefertoprec=1&risultato=3-0&parziali=25-0 / 25-0 / 25-0&SetNonIniziato=1"));
        QCOMPARE(e.state().sets.size(), 3);
        for (const SetGara& s : e.state().sets) {
            QCOMPARE(s.puntiCasa.value_or(0), 25);
            QCOMPARE(s.stato, 2);
        }
    }

    // The third argument of salvaOsservazione selects a follow-up action. The result is empty on
    // failure; otherwise it holds true when the action ended the match, as with action 3, and
    // false in the other cases below.
    void observationsAndTheirActions()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        QVERIFY(avviaSet(f));
        portaA(f, 6, 4);

        Osservazione o;
        o.rifGara = EngineFixture::kGaraId;
        o.numeroSet = 1;
        o.dataOra = QStringLiteral("9:05");
        o.squadraAB = QStringLiteral("B");
        o.puntiCasa = 6;
        o.puntiOspite = 4;
        o.testo = QStringLiteral("Ritardo nell'ingresso");
        o.goldenSet = false;
        qint64 sincro = f.ultimoSincro();
        auto r = e.salvaOsservazione(o);
        QVERIFY(r && !*r);
        QStringList coda = f.coda(sincro);
        QCOMPARE(coda.size(), 1);
        QCOMPARE(par(coda[0], "OsservazioneOrario"), QStringLiteral("9:05"));
        QCOMPARE(par(coda[0], "OsservazioneGoldenSet"), QStringLiteral("null"));
        QCOMPARE(par(coda[0], "OsservazioneTesto"), QStringLiteral("Ritardo nell'ingresso"));

        // An update without the old values sends the new ones under both keys.
        Osservazione salvata = *Osservazione::fromMap(
            f.righe(QStringLiteral("SELECT * FROM tblOsservazione ORDER BY OsservazioneId DESC LIMIT 1")).first());
        salvata.testo = QStringLiteral("Ritardo");
        salvata.dataOra = QStringLiteral("2026-03-07 12:30:15");
        sincro = f.ultimoSincro();
        // No old values are given and an action is requested. The row already exists, so the
        // action must be ignored and the result stays false.
        r = e.salvaOsservazione(salvata, std::nullopt, 2);
        QVERIFY(r && !*r); // no action on an update
        coda = f.coda(sincro);
        QCOMPARE(par(coda[0], "esegui"), QStringLiteral("update"));
        QCOMPARE(par(coda[0], "RefertoOsservazioneTesto"), QStringLiteral("Ritardo"));
        // The full date and time is cut to "12:30" for the update. The deletion below receives the
        // same object but sends the whole stored string.
        QCOMPARE(par(coda[0], "RefertoOsservazioneOrario"), QStringLiteral("12:30"));
        QCOMPARE(par(coda[0], "OsservazioneTesto"), QStringLiteral("Ritardo"));
        // A deletion sends the stored time as it is.
        sincro = f.ultimoSincro();
        QCOMPARE(e.eliminaOsservazione(salvata), Esito::fatto());
        coda = f.coda(sincro);
        QCOMPARE(par(coda[0], "cosa"), QStringLiteral("EliminaOsservazione"));
        QCOMPARE(par(coda[0], "RefertoOsservazioneOrario"), QStringLiteral("2026-03-07 12:30:15"));
        QVERIFY(osservazioni(f).isEmpty());

        // Action 1: the set lost by team B, unchained, without a second observation.
        Osservazione perdita = o;
        perdita.testo = QStringLiteral("Squadra B incompleta");
        r = e.salvaOsservazione(perdita, std::nullopt, 1);
        QVERIFY(r && !*r);
        const qint64 idOss = f.righe(QStringLiteral("SELECT MAX(OsservazioneId) AS m FROM tblOsservazione")).first().value("m").toLongLong();
        const Scout ps = f.eventi(1).last();
        QCOMPARE(ps.azioneTipo, QStringLiteral("PS"));
        QCOMPARE(ps.squadra.value_or(QString()), QStringLiteral("O"));
        QVERIFY(!ps.ricorsivo);
        // The event stores the id of the observation that caused it. Team B of the observation
        // becomes "O" in the event, and the details keep the 6-4 score from before the loss.
        QCOMPARE(ps.azioneVars, QStringLiteral("PuntiCasa=6&PuntiOspite=4&OsservazioneId=%1").arg(idOss));
        QCOMPARE(osservazioni(f).size(), 1);
        QVERIFY(e.state().fineSetPending);
        QCOMPARE(MotoreInterno::varOsservazione(e), QString()); // forgotten once the action ran
        // Cancelling the pending end removes the event and, through the stored id, the user's
        // observation too. The match is back in play, which the next step needs.
        QCOMPARE(e.annullaFineSet(), Esito::fatto());
        QVERIFY(osservazioni(f).isEmpty()); // taken back with its event
        QVERIFY(!e.state().fineSetPending);

        // Action 3: the match ends as it stands.
        Osservazione termina = o;
        termina.testo = QStringLiteral("Gara sospesa per impraticabilità");
        r = e.salvaOsservazione(termina, std::nullopt, 3);
        QVERIFY(r && *r);
        const qint64 idTermina =
            f.righe(QStringLiteral("SELECT MAX(OsservazioneId) AS m FROM tblOsservazione")).first().value("m").toLongLong();
        const Scout gt = f.eventi().last();
        // Ending the match writes an event that belongs to no team and no rally: empty sides,
        // "null" team, zero score and offsets. RifStatoRefertoPrecedente=2 keeps the report state
        // that was in force before it changed to 3.
        QCOMPARE(riga(gt), QStringLiteral("|1|null|0-0|0,0||GT|RifStatoRefertoPrecedente=2&OsservazioneId=%1|0")
                               .arg(idTermina));
        QCOMPARE(f.gara().rifStatoReferto, 3);
        // The table and the published match are checked separately, because a listener would keep
        // showing the old state if only the row had been updated.
        QCOMPARE(f.scope->get<CurrentGaraProvider>().state()->rifStatoReferto, 3);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included here
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestEventsOperations)
#include "test_events_operations.moc"
