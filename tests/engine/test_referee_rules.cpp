/*
 * Exercises the RefereeRules functions with fixed inputs and expected answers, from rotation and
 * scoring to match end, planning of the next set and timestamp texts. Qt Test calls a slot ending
 * in _data first, then runs the slot of the same name once per row, and QFETCH reads the row's
 * columns by name. Inputs and expected values therefore sit together in the tables, and a new case
 * is usually one more row. The tests share no mutable state: the results list used by the
 * match-end and next-set tables is constant, so they can run in any order.
 */
#include "providers/referee_provider/referee_rules.h"

#include <QtTest>

using namespace RefereeRules;

namespace {
using Risultati = QList<TipoRisultato>;
// Keeps each pair in the order casa, ospite, so {3, 1} stands for three sets won by casa and one
// by ospite.
Risultati risultati(std::initializer_list<std::pair<int, int>> coppie)
{
    Risultati out;
    for (const auto& [casa, ospite] : coppie)
        out.append(TipoRisultato{casa, ospite});
    return out;
}
// The six final scores of a best-of-five match. Scores such as 2-1 and 2-2 are absent, and that
// absence is what keeps the match open in the tests below.
const Risultati kTreSuCinque = risultati({{3, 0}, {3, 1}, {3, 2}, {0, 3}, {1, 3}, {2, 3}});
} // namespace

class TestRefereeRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected zones fit ((posizione - 1 - offset) mod 6) + 1 with a non-negative remainder.
    // Position 1 at offset 1 gives -1 mod 6 = 5, hence zone 6; at offset 5 it gives -5 mod 6 = 1,
    // hence zone 2.
    void zone_data()
    {
        QTest::addColumn<int>("posizione");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("zona");
        QTest::newRow("no rotation") << 3 << 0 << 3;
        QTest::newRow("pos 2 after one") << 2 << 1 << 1;
        QTest::newRow("pos 1 after one") << 1 << 1 << 6;
        QTest::newRow("pos 5 after one: front row") << 5 << 1 << 4;
        QTest::newRow("pos 1 after five") << 1 << 5 << 2;
        QTest::newRow("pos 6 after five") << 6 << 5 << 1;
    }
    void zone()
    {
        QFETCH(int, posizione);
        QFETCH(int, offset);
        QFETCH(int, zona);
        // The qualifier is needed because QFETCH declares a local int named zona, which hides the
        // function of the same name.
        QCOMPARE(RefereeRules::zona(posizione, offset), zona);
    }

    void rotationAndFrontRow()
    {
        // Offsets stay within 0 to 5: after six rotations the players are back where they started,
        // so 5 is followed by 0.
        QCOMPARE(avanzaOffset(5), 0);
        QCOMPARE(avanzaOffset(0), 1);
        QVERIFY(!isPrimaLinea(1));
        QVERIFY(isPrimaLinea(2) && isPrimaLinea(3) && isPrimaLinea(4));
        QVERIFY(!isPrimaLinea(5) && !isPrimaLinea(6));
    }

    void teamIdentity()
    {
        // A home letter that is absent and one that is present but empty both fall back to "A".
        QCOMPARE(letteraCasa(std::nullopt), QStringLiteral("A"));
        QCOMPARE(letteraCasa(QString()), QStringLiteral("A"));
        QCOMPARE(letteraCasa(QStringLiteral("B")), QStringLiteral("B"));
        QCOMPARE(altraLettera(QStringLiteral("A")), QStringLiteral("B"));
        QCOMPARE(altraLettera(QString()), QStringLiteral("A"));
        // The first argument is the letter of the home team. With home as "B", side "C" maps to
        // "B" and side "O" to "A"; latoDiLettera goes the other way, from "A" back to "O".
        QCOMPARE(letteraDiLato(QStringLiteral("B"), QStringLiteral("C")), QStringLiteral("B"));
        QCOMPARE(letteraDiLato(QStringLiteral("B"), QStringLiteral("O")), QStringLiteral("A"));
        QCOMPARE(latoDiLettera(QStringLiteral("B"), QStringLiteral("A")), QStringLiteral("O"));
    }

    void point_data()
    {
        QTest::addColumn<QString>("co");
        QTest::addColumn<QString>("prima");
        QTest::addColumn<int>("offCasa");
        QTest::addColumn<int>("offOspite");
        QTest::addColumn<bool>("chiude");
        QTest::addColumn<int>("attCasa");
        QTest::addColumn<int>("attOspite");
        QTest::addColumn<QString>("possesso");
        QTest::addColumn<bool>("ruotato");
        // Home is "A".
        QTest::newRow("server scores: no rotation") << "C" << "A" << 2 << 3 << false << 2 << 3 << "A" << false;
        // The visitors score while "A" was serving, so the serve passes to "B" and their offset
        // goes from 3 to 4. The home offset stays at 2.
        QTest::newRow("side-out rotates scorer only") << "O" << "A" << 2 << 3 << false << 2 << 4 << "B" << true;
        QTest::newRow("offset 5 wraps") << "C" << "B" << 5 << 0 << false << 0 << 0 << "A" << true;
        // An empty previous server differs from whichever team scores, so even the first point
        // rotates the scorer, here from 0 to 1.
        QTest::newRow("no server yet counts as side-out") << "C" << "" << 0 << 0 << false << 1 << 0 << "A" << true;
        // Possession still passes to "B", but both offsets stay at 1 because the set closes with
        // this point.
        QTest::newRow("set-ending side-out: no rotation") << "O" << "A" << 1 << 1 << true << 1 << 1 << "B" << false;
    }
    void point()
    {
        QFETCH(QString, co);
        QFETCH(QString, prima);
        QFETCH(int, offCasa);
        QFETCH(int, offOspite);
        QFETCH(bool, chiude);
        QFETCH(int, attCasa);
        QFETCH(int, attOspite);
        QFETCH(QString, possesso);
        QFETCH(bool, ruotato);
        const auto e = calcolaPunto(co, QStringLiteral("A"), 10, 10, prima, offCasa, offOspite, chiude);
        // Both scores start at 10, so exactly one of them must reach 11.
        QCOMPARE(e.puntiCasa, co == "C" ? 11 : 10);
        QCOMPARE(e.puntiOspite, co == "C" ? 10 : 11);
        QCOMPARE(e.offsetCasa, attCasa);
        QCOMPARE(e.offsetOspite, attOspite);
        QCOMPARE(e.possessoPallaAB, possesso);
        QCOMPARE(e.ruotato, ruotato);
        // A change of serve is separate from a rotation: in the set-ending row cambioPalla is true
        // while ruotato is false.
        QCOMPARE(e.cambioPalla, prima != possesso);
    }

    // The two win counts are those before the set just finished, and vinceCasa says who took that
    // set. In the first row 2-1 plus a home win makes 3-1, which is in the list, so the match is
    // over.
    void matchEnd_data()
    {
        QTest::addColumn<Risultati>("elenco");
        QTest::addColumn<bool>("golden");
        QTest::addColumn<int>("vintiCasa");
        QTest::addColumn<int>("vintiOspite");
        QTest::addColumn<bool>("vinceCasa");
        QTest::addColumn<bool>("terminata");
        QTest::newRow("best of five: third win") << kTreSuCinque << false << 2 << 1 << true << true;
        QTest::newRow("best of five: 2-1 not over") << kTreSuCinque << false << 1 << 1 << true << false;
        QTest::newRow("best of five: 2-3") << kTreSuCinque << false << 2 << 2 << false << true;
        const Risultati treSet = risultati({{3, 0}, {2, 1}, {1, 2}, {0, 3}});
        // When all three sets are played whatever happens, 2-1 is a final score but 2-0 is not,
        // since the list holds only results that add up to three.
        QTest::newRow("three sets always: 2-1") << treSet << false << 1 << 1 << true << true;
        QTest::newRow("three sets always: 2-0 not over") << treSet << false << 1 << 0 << true << false;
        QTest::newRow("no results: never") << Risultati{} << false << 2 << 0 << true << false;
        // The golden flag decides alone: the match ends with an empty list and no earlier wins,
        // whereas an empty list without the flag never ends it.
        QTest::newRow("golden set always") << Risultati{} << true << 0 << 0 << false << true;
    }
    void matchEnd()
    {
        QFETCH(Risultati, elenco);
        QFETCH(bool, golden);
        QFETCH(int, vintiCasa);
        QFETCH(int, vintiOspite);
        QFETCH(bool, vinceCasa);
        QFETCH(bool, terminata);
        QCOMPARE(isGaraTerminata(golden, vintiCasa, vintiOspite, vinceCasa, elenco), terminata);
    }

    void courtChange_data()
    {
        QTest::addColumn<bool>("golden");
        QTest::addColumn<bool>("decisivo");
        QTest::addColumn<bool>("conCambio");
        QTest::addColumn<int>("expected"); // 0 = no change
        QTest::newRow("deciding with court change") << false << true << true << 8;
        QTest::newRow("deciding without court change") << false << true << false << 0;
        QTest::newRow("ordinary set") << false << false << true << 0;
        QTest::newRow("golden set ignores the match flag") << true << true << false << 5;
    }
    void courtChange()
    {
        QFETCH(bool, golden);
        QFETCH(bool, decisivo);
        QFETCH(bool, conCambio);
        QFETCH(int, expected);
        // The fourth argument is the score for a deciding set and the fifth the one for a golden
        // set, so the golden row expects 5 even with conCambio false.
        const auto p = punteggioCambioCampo(golden, decisivo, conCambio, qint64(8), qint64(5));
        QCOMPARE(p.value_or(0), expected);
        // A configured score of 0 means no court change, just like an absent one. A golden set
        // without its own score does not borrow the 8 of the deciding set.
        QVERIFY(!punteggioCambioCampo(false, true, true, qint64(0), std::nullopt));
        QVERIFY(!punteggioCambioCampo(true, true, true, qint64(8), std::nullopt));
        // Either team reaching the score triggers the change, but only at that exact value: 9-5 no
        // longer does with a threshold of 8. A true last argument suppresses it even at 8-5.
        QVERIFY(isCambioCampo(8, 8, 5, false));
        QVERIFY(isCambioCampo(8, 3, 8, false));
        QVERIFY(!isCambioCampo(8, 8, 5, true));
        QVERIFY(!isCambioCampo(8, 9, 5, false));
        QVERIFY(!isCambioCampo(std::nullopt, 8, 5, false));
    }

    void serveLimit()
    {
        QVERIFY(isLimiteBattute(3, 3, 1, false, QStringLiteral("A")));
        QVERIFY(!isLimiteBattute(3, 2, 1, false, QStringLiteral("A")));
        // A limit of 0 switches the rule off, so nine serves do not trip it.
        QVERIFY(!isLimiteBattute(0, 9, 1, false, QStringLiteral("A")));
        QVERIFY(!isLimiteBattute(3, 3, 2, true, QStringLiteral("A")));
        // Without a serving team there is nobody to limit, even when the count has reached 3.
        QVERIFY(!isLimiteBattute(3, 3, 1, false, QString()));
    }

    void nextSet_data()
    {
        QTest::addColumn<Risultati>("elenco");
        QTest::addColumn<int>("finito");
        QTest::addColumn<bool>("conCambio");
        QTest::addColumn<bool>("decisivo");
        QTest::addColumn<QString>("sx");
        QTest::addColumn<QString>("servizio");
        QTest::newRow("set 4 with court change") << kTreSuCinque << 3 << true << false << "B" << "B";
        QTest::newRow("set 4 without court change") << kTreSuCinque << 3 << false << false << "A" << "B";
        // With court change the deciding set leaves both side and server empty, as the toss will
        // settle them. Without it, the next row keeps "A" on the left and still hands the serve to
        // "B".
        QTest::newRow("set 5: coin toss") << kTreSuCinque << 4 << true << true << "" << "";
        QTest::newRow("set 5 without court change") << kTreSuCinque << 4 << false << true << "A" << "B";
        QTest::newRow("no results: never deciding") << Risultati{} << 4 << true << false << "B" << "B";
    }
    void nextSet()
    {
        QFETCH(Risultati, elenco);
        QFETCH(int, finito);
        QFETCH(bool, conCambio);
        QFETCH(bool, decisivo);
        QFETCH(QString, sx);
        QFETCH(QString, servizio);
        const auto p = pianoSetSuccessivo(finito, elenco, conCambio, QStringLiteral("A"), QStringLiteral("A"));
        QCOMPARE(p.numero, finito + 1);
        QCOMPARE(p.decisivo, decisivo);
        // An empty expected side doubles as the marker for a toss, so the table needs no column
        // for it.
        QCOMPARE(p.sorteggio, sx.isEmpty());
        QCOMPARE(p.squadraSxAB, sx);
        QCOMPARE(p.possessoPallaAB, servizio);
    }

    void times()
    {
        const QDateTime t(QDate(2026, 3, 7), QTime(9, 5, 4, 21));
        // Milliseconds are padded to three digits: 21 becomes .021. The sync text drops them.
        QCOMPARE(formatDataOraEvento(t), QStringLiteral("2026-03-07T09:05:04.021"));
        QCOMPARE(formatDataOraSync(t), QStringLiteral("20260307 09:05:04"));
        QCOMPARE(formatDataOraSyncFromString(formatDataOraEvento(t)), QStringLiteral("20260307 09:05:04"));
        // More than three fractional digits are accepted, and the fraction is discarded.
        QCOMPARE(formatDataOraSyncFromString(QStringLiteral("2026-03-07T09:05:04.123456")),
                 QStringLiteral("20260307 09:05:04"));
        const QString fine = testoFineSet(QDate(2026, 3, 7), QStringLiteral("21:35"));
        QCOMPARE(fine, QStringLiteral("2026-03-07 21:35:00"));
        // The end-of-set text has a space where the event text has a T, and both must be readable
        // by the same converter.
        QCOMPARE(formatDataOraSyncFromString(fine), QStringLiteral("20260307 21:35:00"));
        // Text that cannot be read as a time comes back unchanged instead of empty. The same goes
        // for 30 February, which has the right shape but does not exist.
        QCOMPARE(formatDataOraSyncFromString(QStringLiteral("ieri sera")), QStringLiteral("ieri sera"));
        QCOMPARE(formatDataOraSyncFromString(QStringLiteral("2026-02-30T10:00:00.000")),
                 QStringLiteral("2026-02-30T10:00:00.000"));
        // Near-canonical texts that are not a time stay as they are.
        for (const char* testo : {"2026-03-07T25:00:00.000", "2026-03-07T09:05:0x.000", "2026-03-07X09:05:04.021",
                                  "2026-3-07T09:05:04.021", "2026-03-07T09:05:04;021"})
            QCOMPARE(formatDataOraSyncFromString(QString::fromLatin1(testo)), QString::fromLatin1(testo));
        // Surrounding blanks are tolerated, and missing seconds are filled in as 00.
        QCOMPARE(formatDataOraSyncFromString(QStringLiteral(" 2026-03-07T09:05:04 ")), QStringLiteral("20260307 09:05:04"));
        QCOMPARE(formatDataOraSyncFromString(QStringLiteral("2026-03-07T09:05")), QStringLiteral("20260307 09:05:00"));
        // The texts are those of the C locale, over a spread of days, hours and years (also years
        // without four digits).
        QDateTime giro(QDate(1999, 12, 31), QTime(23, 59, 59, 999));
        // Each step adds 29 days, one hour, seven seconds and seven milliseconds, so all the
        // fields keep shifting against each other. The 400 steps run from the end of 1999 into
        // 2031.
        for (int i = 0; i < 400; ++i) {
            QCOMPARE(formatDataOraEvento(giro), QLocale::c().toString(giro, QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
            QCOMPARE(formatDataOraSync(giro), QLocale::c().toString(giro, QStringLiteral("yyyyMMdd HH:mm:ss")));
            QCOMPARE(formatDataOraSyncFromString(formatDataOraEvento(giro)), formatDataOraSync(giro));
            giro = giro.addSecs(86400LL * 29 + 3607).addMSecs(7);
        }
        // Only the two formatters are compared for these years; reading the text back is checked
        // just in the loop above.
        for (int anno : {999, 10000, 1}) {
            const QDateTime t(QDate(anno, 1, 2), QTime(3, 4, 5, 6));
            QCOMPARE(formatDataOraEvento(t), QLocale::c().toString(t, QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
            QCOMPARE(formatDataOraSync(t), QLocale::c().toString(t, QStringLiteral("yyyyMMdd HH:mm:ss")));
        }
    }

    void texts()
    {
        QCOMPARE(sqlLiteral(QStringLiteral("C")), QStringLiteral("'C'"));
        QCOMPARE(sqlLiteral(QString()), QStringLiteral("''"));
        // A quote inside the text is doubled, so l'a stays one SQL string instead of ending after
        // the l.
        QCOMPARE(sqlLiteral(QStringLiteral("l'a")), QStringLiteral("'l''a'"));
        QCOMPARE(testoPunteggio(12, 7), QStringLiteral("12:7"));
        QCOMPARE(valoreDettaglio(QStringLiteral("ppsc=1&PuntoPenalita=1"), QStringLiteral("ppsc")),
                 std::optional<QString>(QStringLiteral("1")));
        // Details may also be free text such as a time. Without a matching key the result is an
        // empty optional, which differs from a key with an empty value.
        QVERIFY(!valoreDettaglio(QStringLiteral("21:35"), QStringLiteral("ppsc")));
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc include must follow
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestRefereeRules)
#include "test_referee_rules.moc"
