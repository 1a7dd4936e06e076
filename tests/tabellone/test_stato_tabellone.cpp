// The scoreboard document: its three shapes and the compact texts the displays receive.
#include "providers/tabellone_provider/stato_tabellone.h"

#include <QtTest>

namespace {

// Fills just the fields that the rows vary. In the rows, `stato` 0 goes with a set not yet begun,
// 1 with one in play and 2 with a finished one; `sx` is the letter of the team on the scorer's
// left, empty when not yet known.
SetGara set(qint64 numero, std::optional<qint64> casa, std::optional<qint64> ospite, qint64 stato, bool terminato,
            const QString& sx = QStringLiteral("A"))
{
    SetGara s;
    s.numero = numero;
    s.puntiCasa = casa;
    s.puntiOspite = ospite;
    s.stato = stato;
    s.terminato = terminato;
    s.squadraSxAB = sx;
    return s;
}

// `squadra` is C for home or O for away, while `possesso` is a letter, A or B, that has to be
// matched to home or away through the match. Time-outs are given without a possession.
Scout evento(const char* tipo, const char* squadra, const char* possesso = "")
{
    Scout s;
    s.azioneTipo = QString::fromLatin1(tipo);
    s.squadra = QString::fromLatin1(squadra);
    s.possessoPallaAB = QString::fromLatin1(possesso);
    return s;
}

Gara gara()
{
    Gara g;
    g.id = 77;
    // The quotes inside the name check the escaping: they have to come out as \" in the JSON text,
    // as `testa` below spells them.
    g.campionatoNome = QStringLiteral("Serie C \"Gir. A\"");
    g.squadraCasaNome = QStringLiteral("Forlì");
    g.squadraOspiteNome = QStringLiteral("Cesena");
    g.maxTimeout = 2;
    return g;
}

// The match id equals that of gara(), which is what makes the engine's data count for that match.
// A row that wants a mismatch changes garaId afterwards.
RefereeState motore(QList<SetGara> sets, int corrente, QList<Scout> scouts = {})
{
    RefereeState s;
    s.garaId = 77;
    s.sets = std::move(sets);
    s.currentSetNumber = corrente;
    s.currentScouts = std::move(scouts);
    return s;
}

} // namespace

// The test table stores its cells by metatype, so the column types are declared here, at global
// scope and ahead of their use in the class.
Q_DECLARE_METATYPE(RefereeState)
Q_DECLARE_METATYPE(std::optional<Gara>)
Q_DECLARE_METATYPE(PosizioneSquadre)

class TestStatoTabellone : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before documento() and then calls documento() once per row. Cells are
    // streamed in column order and their types have to match the columns exactly, hence the
    // explicit std::optional<Gara>(...) around each match.
    void documento_data()
    {
        QTest::addColumn<RefereeState>("referee");
        QTest::addColumn<std::optional<Gara>>("g");
        QTest::addColumn<PosizioneSquadre>("posizione");
        QTest::addColumn<QString>("json");

        // Team blocks with everything at zero, for the row before the first set. These pieces and
        // `testa` carry no outer commas; the strings joined around them supply those.
        const QString casa0 = QStringLiteral(R"({"nome":"Forlì","setVinti":0,"punti":0,"timeout":0,"battuta":false})");
        const QString ospite0 = QStringLiteral(R"({"nome":"Cesena","setVinti":0,"punti":0,"timeout":0,"battuta":false})");
        const QString testa = QStringLiteral("\"campionato\":\"Serie C \\\"Gir. A\\\"\"");

        // The engine has a set in play at 5-3, but without a match to show nothing of it may
        // appear: the waiting document has its mode and no other key.
        QTest::newRow("no match") << motore({set(1, 5, 3, 1, false)}, 1) << std::optional<Gara>()
                                  << PosizioneSquadre::latoOpposto << QStringLiteral(R"({"modo":"attesa"})");

        // The engine holds match 12 while the display shows 77, so the row expects the short form:
        // no set, teams with names alone, and no "posizione". Home is on the left even though
        // latoOpposto is asked for.
        RefereeState altra = motore({}, 1);
        altra.garaId = 12;
        QTest::newRow("engine on another match")
            << altra << std::optional<Gara>(gara()) << PosizioneSquadre::latoOpposto
            << QStringLiteral(R"({"modo":"preGara","refertoAperto":false,"sinistra":"casa",)") + testa
                + QStringLiteral(R"(,"casa":{"nome":"Forlì"},"ospite":{"nome":"Cesena"}})");

        // A default engine state and a match with just an id: the team names fall back to "Casa"
        // and "Ospite", while the championship stays an empty string.
        RefereeState vuoto;
        Gara senzaNomi;
        senzaNomi.id = 77;
        QTest::newRow("no engine match, null names")
            << vuoto << std::optional<Gara>(senzaNomi) << PosizioneSquadre::casaSinistra
            << QStringLiteral(R"({"modo":"preGara","refertoAperto":false,"sinistra":"casa","campionato":"","casa":{"nome":"Casa"},"ospite":{"nome":"Ospite"}})");

        // The id matches and a set is in play, yet while loading the expected text is the same
        // short form as for an engine on another match.
        RefereeState caricando = motore({set(1, 0, 0, 1, false)}, 1);
        caricando.isLoading = true;
        QTest::newRow("engine loading") << caricando << std::optional<Gara>(gara()) << PosizioneSquadre::casaSinistra
                                        << QStringLiteral(R"({"modo":"preGara","refertoAperto":false,"sinistra":"casa",)")
                + testa + QStringLiteral(R"(,"casa":{"nome":"Forlì"},"ospite":{"nome":"Cesena"}})");

        // With no limit set on the match, the expected "maxTimeout" is still 2. The row also has
        // null points, which become 0, and no left-hand letter, which puts home on the left.
        Gara senzaTimeout = gara();
        senzaTimeout.maxTimeout.reset();
        QTest::newRow("before the first set")
            << motore({set(1, std::nullopt, std::nullopt, 0, false, QString())}, 1) << std::optional<Gara>(senzaTimeout)
            << PosizioneSquadre::comeSegnapunti
            << QStringLiteral(R"({"modo":"preGara","refertoAperto":true,"sinistra":"casa","posizione":"comeSegnapunti",)")
                + testa + QStringLiteral(R"(,"set":1,"garaTerminata":false,"maxTimeout":2,"casa":)") + casa0
                + QStringLiteral(R"(,"ospite":)") + ospite0 + QStringLiteral(R"(,"parziali":[]})");

        // Set 2 in play: home (A) serving, one home time-out, set 1 won by home.
        const QList<Scout> scouts{evento("TO", "C"), evento("PT", "C", "A"), evento("TO", "O"), evento("TO", "C")};
        // The two TO events of C and the one of O give time-outs 2 and 1. Home serves because the
        // PT event names A; the TO events after it have no possession and leave the serve as it
        // was. Set 2 is unfinished, so "parziali" lists set 1 alone.
        QTest::newRow("in play")
            << motore({set(1, 25, 20, 2, true, QStringLiteral("A")), set(2, 7, 5, 1, false, QStringLiteral("B"))}, 2, scouts)
            << std::optional<Gara>(gara()) << PosizioneSquadre::casaSinistra
            << QStringLiteral(R"({"modo":"set","refertoAperto":true,"sinistra":"casa","posizione":"casaSinistra",)") + testa
                + QStringLiteral(R"(,"set":2,"garaTerminata":false,"maxTimeout":2,)"
                                 R"("casa":{"nome":"Forlì","setVinti":1,"punti":7,"timeout":2,"battuta":true},)"
                                 R"("ospite":{"nome":"Cesena","setVinti":0,"punti":5,"timeout":1,"battuta":false},)"
                                 R"("parziali":[{"set":1,"casa":25,"ospite":20}]})");

        // The scorer sees B (away) on the left in set 2: as the scorer -> away left; facing -> home left.
        QTest::newRow("as the scorer follows the court change")
            << motore({set(1, 25, 20, 2, true, QStringLiteral("A")), set(2, 0, 0, 1, false, QStringLiteral("B"))}, 2)
            << std::optional<Gara>(gara()) << PosizioneSquadre::comeSegnapunti
            << QStringLiteral(R"({"modo":"set","refertoAperto":true,"sinistra":"ospite","posizione":"comeSegnapunti",)")
                + testa
                + QStringLiteral(R"(,"set":2,"garaTerminata":false,"maxTimeout":2,)"
                                 R"("casa":{"nome":"Forlì","setVinti":1,"punti":0,"timeout":0,"battuta":false},)"
                                 R"("ospite":{"nome":"Cesena","setVinti":0,"punti":0,"timeout":0,"battuta":false},)"
                                 R"("parziali":[{"set":1,"casa":25,"ospite":20}]})");

        // A set numbered above the current one never decides; an empty letter is skipped.
        QTest::newRow("facing, later and empty sets skipped")
            << motore({set(1, 25, 20, 2, true, QStringLiteral("B")), set(2, 0, 0, 0, false, QString()),
                       set(3, 0, 0, 0, false, QStringLiteral("A"))},
                      2)
            << std::optional<Gara>(gara()) << PosizioneSquadre::latoOpposto
            << QStringLiteral(R"({"modo":"fineSet","refertoAperto":true,"sinistra":"casa","posizione":"latoOpposto",)")
                + testa
                + QStringLiteral(R"(,"set":2,"garaTerminata":false,"maxTimeout":2,)"
                                 R"("casa":{"nome":"Forlì","setVinti":1,"punti":0,"timeout":0,"battuta":false},)"
                                 R"("ospite":{"nome":"Cesena","setVinti":0,"punti":0,"timeout":0,"battuta":false},)"
                                 R"("parziali":[{"set":1,"casa":25,"ospite":20}]})");

        // A set end waiting for confirmation: listed and counted already, points at 0.
        RefereeState pendente = motore({set(1, 25, 20, 2, true), set(2, 18, 25, 1, false)}, 2, scouts);
        // The set itself still reads as in play, and `scouts` holds time-outs and a serve. The
        // pending end overrides all that: mode "fineSet", zero time-outs and nobody serving.
        // Away's 25 against 18 makes the sets one each.
        pendente.fineSetPending = FineSetInfo{.numeroSet = 2, .garaTerminata = false, .puntiCasa = 18, .puntiOspite = 25};
        QTest::newRow("set end pending")
            << pendente << std::optional<Gara>(gara()) << PosizioneSquadre::casaSinistra
            << QStringLiteral(R"({"modo":"fineSet","refertoAperto":true,"sinistra":"casa","posizione":"casaSinistra",)")
                + testa
                + QStringLiteral(R"(,"set":2,"garaTerminata":false,"maxTimeout":2,)"
                                 R"("casa":{"nome":"Forlì","setVinti":1,"punti":0,"timeout":0,"battuta":false},)"
                                 R"("ospite":{"nome":"Cesena","setVinti":1,"punti":0,"timeout":0,"battuta":false},)"
                                 R"("parziali":[{"set":1,"casa":25,"ospite":20},{"set":2,"casa":18,"ospite":25}]})");

        // The pending set already marked finished: not listed nor counted twice; its flag decides.
        RefereeState doppio = motore({set(1, 25, 20, 2, true), set(2, 25, 23, 2, true)}, 2);
        // Counting both the finished set and the pending one would give home three sets; the row
        // expects 2, with set 2 listed once. The match's own `stato` is left at its default, so
        // "garaTerminata" true has to come from the pending end.
        doppio.fineSetPending = FineSetInfo{.numeroSet = 2, .garaTerminata = true, .puntiCasa = 25, .puntiOspite = 23};
        QTest::newRow("pending set already finished")
            << doppio << std::optional<Gara>(gara()) << PosizioneSquadre::casaSinistra
            << QStringLiteral(R"({"modo":"fineSet","refertoAperto":true,"sinistra":"casa","posizione":"casaSinistra",)")
                + testa
                + QStringLiteral(R"(,"set":2,"garaTerminata":true,"maxTimeout":2,)"
                                 R"("casa":{"nome":"Forlì","setVinti":2,"punti":0,"timeout":0,"battuta":false},)"
                                 R"("ospite":{"nome":"Cesena","setVinti":0,"punti":0,"timeout":0,"battuta":false},)"
                                 R"("parziali":[{"set":1,"casa":25,"ospite":20},{"set":2,"casa":25,"ospite":23}]})");

        // Home letter B: the away team is A and serves when the serving letter is A.
        Gara casaB = gara();
        // Possession A now means away, so the PT event gives the serve to Cesena. The left-hand
        // letter A likewise puts "ospite" on the left when the display follows the scorer.
        casaB.squadraCasaAB = QStringLiteral("B");
        // With no set finished and no set end pending, this is what goes with "garaTerminata"
        // true; the mode remains "set", as the current set is in play.
        casaB.stato = 2;
        QTest::newRow("home is B, away serving")
            << motore({set(1, 3, 4, 1, false, QStringLiteral("A"))}, 1, {evento("PT", "O", "A")})
            << std::optional<Gara>(casaB) << PosizioneSquadre::comeSegnapunti
            << QStringLiteral(R"({"modo":"set","refertoAperto":true,"sinistra":"ospite","posizione":"comeSegnapunti",)")
                + testa
                + QStringLiteral(R"(,"set":1,"garaTerminata":true,"maxTimeout":2,)"
                                 R"("casa":{"nome":"Forlì","setVinti":0,"punti":3,"timeout":0,"battuta":false},)"
                                 R"("ospite":{"nome":"Cesena","setVinti":0,"punti":4,"timeout":0,"battuta":true},)"
                                 R"("parziali":[]})");
    }

    void documento()
    {
        QFETCH(RefereeState, referee);
        QFETCH(std::optional<Gara>, g);
        QFETCH(PosizioneSquadre, posizione);
        QFETCH(QString, json);
        // The text is compared character by character, so key order and the absence of spaces are
        // part of what is tested. A new or moved key means changing the expected strings above.
        const QString testo = buildStatoTabellone(referee, g, posizione).toJson();
        QCOMPARE(testo, json);
        // The compact text is valid JSON.
        QJsonParseError err{};
        // Parsed from UTF-8, since names such as "Forlì" are not ASCII. QCOMPARE returns on
        // failure, so this is reached when the text already matches, and it then also guards the
        // expected strings against being malformed.
        QJsonDocument::fromJson(testo.toUtf8(), &err);
        QCOMPARE(err.error, QJsonParseError::NoError);
    }

    // Each position has to survive the trip to its name and back; an unknown name and a null one
    // both give an empty optional and not some default position. A new enumerator has to be added
    // to the list by hand.
    void nomiPosizione()
    {
        for (auto p : {PosizioneSquadre::casaSinistra, PosizioneSquadre::comeSegnapunti, PosizioneSquadre::latoOpposto})
            QCOMPARE(posizioneDaNome(nomePosizione(p)), std::optional<PosizioneSquadre>(p));
        QCOMPARE(posizioneDaNome(QStringLiteral("destra")), std::optional<PosizioneSquadre>());
        QCOMPARE(posizioneDaNome(QString()), std::optional<PosizioneSquadre>());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestStatoTabellone)
#include "test_stato_tabellone.moc"
