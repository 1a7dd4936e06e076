// The exact bytes of the synchronisation items, kind by kind.
#include "core/network/sync_items.h"

#include <QtTest>

using namespace SyncItems;

// Checks the pure functions that build the text of queue items, with no server or database
// involved. Expected results are mostly written out whole, because order of pairs, quoting and
// escaping are all part of the format. Text values pass through two layers: sqlLiteral quotes
// them, then encodeValue escapes the literal, quotes included.
class TestSyncItems : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void encoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("component");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("query");
        // The three encoders differ on two characters only among these rows: encodeValue also
        // escapes the apostrophe, and encodeQueryComponent writes a space as a plus.
        QTest::newRow("unreserved") << "aZ09-_.!~*'()" << "aZ09-_.!~*'()" << "aZ09-_.!~*%27()" << "aZ09-_.!~*'()";
        QTest::newRow("space and plus") << "a b+c" << "a%20b%2Bc" << "a%20b%2Bc" << "a+b%2Bc";
        QTest::newRow("reserved") << "k=v&x/y?#%:" << "k%3Dv%26x%2Fy%3F%23%25%3A" << "k%3Dv%26x%2Fy%3F%23%25%3A"
                                  << "k%3Dv%26x%2Fy%3F%23%25%3A";
        QTest::newRow("utf-8") << QStringLiteral("Niccolò €") << "Niccol%C3%B2%20%E2%82%AC"
                               << "Niccol%C3%B2%20%E2%82%AC" << "Niccol%C3%B2+%E2%82%AC";
        QTest::newRow("quoted literal") << "'C'" << "'C'" << "%27C%27" << "'C'";
        QTest::newRow("empty") << QString() << QString() << QString() << QString();
        // The emoji is a surrogate pair in UTF-16 and has to come out as one four-byte UTF-8
        // sequence, not as two encoded halves.
        QTest::newRow("outside the basic plane, control and DEL")
            << QStringLiteral("🏐\t\x7f") << "%F0%9F%8F%90%09%7F" << "%F0%9F%8F%90%09%7F" << "%F0%9F%8F%90%09%7F";
        // 400 euro signs of three bytes each give 3600 encoded characters; the final x shows that
        // the end of a long text is kept.
        const QString lungo = QString(400, QChar(0x20AC)) + QStringLiteral("x");
        const QString lungoCodificato = QStringLiteral("%E2%82%AC").repeated(400) + QStringLiteral("x");
        QTest::newRow("long non-ASCII text") << lungo << lungoCodificato << lungoCodificato << lungoCodificato;
    }
    void encoding()
    {
        QFETCH(QString, text);
        QFETCH(QString, component);
        QFETCH(QString, value);
        QFETCH(QString, query);
        QCOMPARE(encodeComponent(text), component);
        QCOMPARE(encodeValue(text), value);
        QCOMPARE(encodeQueryComponent(text), query);
    }

    void sqlLiterals()
    {
        QCOMPARE(sqlLiteral(QStringLiteral("C")), QStringLiteral("'C'"));
        QCOMPARE(sqlLiteral(QStringLiteral("D'Angelo")), QStringLiteral("'D''Angelo'"));
        // A null QString is still a value and gives an empty literal; std::nullopt gives the bare
        // word null.
        QCOMPARE(sqlLiteral(QString()), QStringLiteral("''"));
        QCOMPARE(sqlLiteralOrNull(std::nullopt), QStringLiteral("null"));
        // The whole literal of a quoted value with an apostrophe, as it travels.
        QCOMPARE(encodeValue(sqlLiteral(QStringLiteral("Nome=D'Angelo"))),
                 QStringLiteral("%27Nome%3DD%27%27Angelo%27"));
    }

    void queryForm()
    {
        // SetNumero is in both lists: mergePairs keeps its place from the first and takes the
        // value 2 from the second, while SquadraAB, new, goes to the end.
        const SyncPairs notes{{"NoteGara", "1"}, {"DataOra", "'20260110 18:30:05'"}, {"SetNumero", "null"}};
        const SyncPairs kind{{"SetNumero", "2"}, {"SquadraAB", "A"}};
        QCOMPARE(buildSincroDati("AB C", 77, "InsFormazione", mergePairs(notes, kind), std::nullopt, 1700000000123),
                 QStringLiteral("csr=AB%20C&GaraIdPortale=77&cosa=InsFormazione&NoteGara=1"
                                "&DataOra=%2720260110%2018%3A30%3A05%27&SetNumero=2&SquadraAB=A"
                                "&PrimoSincro=1&_=1700000000123"));
        // With a previous identifier, SincroIdPrecedente=41 stands where PrimoSincro=1 stood
        // above; an empty csr keeps its key.
        QCOMPARE(buildSincroDati("", 5, "GaraConCambioCampo", {{"GaraConCambioCampo", "0"}}, 41, 9),
                 QStringLiteral("csr=&GaraIdPortale=5&cosa=GaraConCambioCampo&GaraConCambioCampo=0"
                                "&SincroIdPrecedente=41&_=9"));
    }

    void formPost()
    {
        // The leading pairs stand on both sides of the |POST| mark; the image and the extra pairs
        // come after it only. The apostrophe in csr is left alone, unlike those in item values.
        QCOMPARE(buildFirmaDati("x'y", 12, "GaraFirmaSegnapunti", "data:image/svg+xml;base64,AB+/=",
                                {{"gs", "1"}, {"gsN", "6"}}, 7),
                 QStringLiteral("csr=x'y&GaraIdPortale=12&cosa=Firma&quale=GaraFirmaSegnapunti|POST|"
                                "csr=x'y&GaraIdPortale=12&cosa=Firma&quale=GaraFirmaSegnapunti"
                                "&valore=data%3Aimage%2Fsvg%2Bxml%3Bbase64%2CAB%2B%2F%3D&gs=1&gsN=6"
                                "&SincroIdPrecedente=7"));
        QCOMPARE(buildAnnullaFirmeDati("", 3, std::nullopt),
                 QStringLiteral("csr=&GaraIdPortale=3&cosa=AnnullaFirmePrePartita|POST|"
                                "csr=&GaraIdPortale=3&cosa=AnnullaFirmePrePartita&PrimoSincro=1"));
    }

    void squadraLetters()
    {
        QCOMPARE(squadraAB(std::nullopt, true), QStringLiteral("A"));
        QCOMPARE(squadraAB(std::nullopt, false), QStringLiteral("B"));
        QCOMPARE(squadraAB(QStringLiteral("B"), true), QStringLiteral("B"));
        QCOMPARE(squadraAB(QStringLiteral("B"), false), QStringLiteral("A"));
        // true returns the given letter, with nothing given counting as A; false returns the other
        // one. An empty letter is not A, so its opposite is A.
        QCOMPARE(squadraAB(QString(""), true), QString(""));
        QCOMPARE(squadraAB(QString(""), false), QStringLiteral("A"));
    }

    void dataNascita_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("d/m/y") << "5/3/2001" << "'20010305'";
        QTest::newRow("y-m-d") << "2001-03-05" << "'20010305'";
        QTest::newRow("empty") << "" << "''";
        QTest::newRow("time part") << "2001-03-05T10:00:00" << "''";
        QTest::newRow("dots") << "05.03.2001" << "''";
        QTest::newRow("two parts") << "03/2001" << "''";
        QTest::newRow("letters") << "aa/03/2001" << "''";
        // Day and month are padded to two digits, but the year is taken as written, so 99 gives
        // six digits in all.
        QTest::newRow("short year") << "5/3/99" << "'990305'";
    }
    void dataNascita()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(formatDataNascitaPerSync(in), out);
    }

    void eliminaScout()
    {
        EliminaScoutOpzioni o;
        o.puntiCasa = 3;
        // Only one of the two scores is set, so neither is sent.
        QCOMPARE(eliminaScoutPairs("PT", o), (SyncPairs{{"ScoutAzioneTipo", "'PT'"}}));
        o.puntiOspite = 4;
        o.numeroSet = 2;
        o.dataOra = QStringLiteral("20260110 18:30:05");
        o.extraDati = {{"x", "1"}};
        QCOMPARE(eliminaScoutPairs("PT", o),
                 (SyncPairs{{"ScoutNumeroSet", "2"},
                            {"ScoutDataOra", "'20260110 18:30:05'"},
                            {"ScoutAzioneTipo", "'PT'"},
                            {"PuntiCasa", "3"},
                            {"PuntiOspite", "4"},
                            {"x", "1"}}));
        // Of the six pairs above the two scores drop out, because the type is no longer PT: 6 - 2
        // = 4.
        QCOMPARE(eliminaScoutPairs("TO", o).size(), 4);
    }
};

QTEST_GUILESS_MAIN(TestSyncItems)
#include "test_sync_items.moc"
