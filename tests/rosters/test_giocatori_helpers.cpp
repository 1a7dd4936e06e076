/*
 * Checks the AtletiHelpers functions that parse, format and validate the dates, matricole, names
 * and shirt numbers entered for athletes. Two tests are table driven: QtTest runs the `_data`
 * method first, then calls the method of the same name once for each row, which fetches its
 * columns by name. The others compare literals inline. No state is shared between the tests, so
 * they don't depend on their order.
 */
#include "features/giocatori/atleti_helpers.h"

#include <QtTest>

class TestGiocatoriHelpers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void validaData_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QString>("atteso"); // ISO date, empty when refused
        QTest::newRow("bisestile") << "29/02/2024" << "2024-02-29";
        QTest::newRow("non bisestile") << "29/02/2023" << "";
        // 1900 divides by 100 but not by 400, so it has no 29 February; 2000 divides by 400 and
        // has one.
        QTest::newRow("1900 non bisestile") << "29/02/1900" << "";
        QTest::newRow("2000 bisestile") << "29/02/2000" << "2000-02-29";
        QTest::newRow("aprile 31") << "31/04/2000" << "";
        QTest::newRow("prima del 1900") << "15/06/1899" << "";
        QTest::newRow("senza zeri") << "5/3/1990" << "1990-03-05";
        QTest::newRow("anno prima") << "1990-05-12" << "1990-05-12";
        // With dashes both orders are read: 1990-05-12 and 12-05-1990 give the same day.
        QTest::newRow("trattini giorno prima") << "12-05-1990" << "1990-05-12";
        // The upper limit is the year of the reference date, not its day: seen from 1 March 2026,
        // 31/12/2026 passes and the next day, in 2027, is refused.
        QTest::newRow("piu avanti quest'anno") << "31/12/2026" << "2026-12-31";
        QTest::newRow("anno futuro") << "01/01/2027" << "";
        QTest::newRow("mese 13") << "01/13/1990" << "";
        QTest::newRow("lettere") << "aa/bb/cccc" << "";
        QTest::newRow("due parti") << "12/1990" << "";
        QTest::newRow("senza separatori") << "12051990" << "";
        // The part before the slash would be a valid date on its own; the whole text must still be
        // refused.
        QTest::newRow("barre non numeriche poi trattini") << "1990-05-12/x" << "";
    }
    void validaData()
    {
        QFETCH(QString, testo);
        QFETCH(QString, atteso);
        // The reference date is passed in, so the rows about this year and the next give the same
        // result whenever the test runs.
        const auto d = AtletiHelpers::validaData(testo, QDate(2026, 3, 1));
        // A refused date comes back as an empty optional and is turned into an empty string, to
        // compare with the empty column.
        QCOMPARE(d ? d->toString(Qt::ISODate) : QString(), atteso);
    }

    void formattaInputData_data()
    {
        QTest::addColumn<QString>("nuovo");
        QTest::addColumn<QString>("mostrato");
        QTest::newRow("cifre") << "25121990" << "25/12/1990";
        QTest::newRow("lettere tolte") << "25a12b1990" << "25/12/1990";
        // A slash appears only when a digit follows it: "25" stays "25" and "251" becomes "25/1".
        QTest::newRow("parziale") << "251" << "25/1";
        QTest::newRow("due") << "25" << "25";
        QTest::newRow("oltre otto") << "2512199077" << "25/12/1990";
        // Text that already has its slashes comes out unchanged, so the result can be fed in again
        // on the next keystroke.
        QTest::newRow("gia formattato") << "25/12/19" << "25/12/19";
        QTest::newRow("vuoto") << "" << "";
    }
    void formattaInputData()
    {
        QFETCH(QString, nuovo);
        QFETCH(QString, mostrato);
        QCOMPARE(AtletiHelpers::formattaInputData(nuovo), mostrato);
    }

    void anniEDateMostrate()
    {
        QCOMPARE(AtletiHelpers::estraiAnno(QStringLiteral("2009-03-15")), std::optional<int>(2009));
        QCOMPARE(AtletiHelpers::estraiAnno(QStringLiteral("15/03/2009")), std::optional<int>(2009));
        QCOMPARE(AtletiHelpers::estraiAnno(QStringLiteral("2009")), std::optional<int>(2009));
        // Day and month without a year give no value rather than a wrong number.
        QCOMPARE(AtletiHelpers::estraiAnno(QStringLiteral("15/03")), std::optional<int>());
        QCOMPARE(AtletiHelpers::estraiAnno(QStringLiteral("")), std::optional<int>());

        QCOMPARE(AtletiHelpers::formattaData(QStringLiteral("1990-05-12")), QStringLiteral("12/05/1990"));
        QCOMPARE(AtletiHelpers::formattaData(QStringLiteral("12/05/1990")), QStringLiteral("12/05/1990"));
        // Only the year-first form is rewritten; anything else is returned as it came, even with
        // dashes.
        QCOMPARE(AtletiHelpers::formattaData(QStringLiteral("12-05-1990")), QStringLiteral("12-05-1990"));
        QCOMPARE(AtletiHelpers::formattaData(std::nullopt), QString());

        // The single quotes are part of the result, and month and day are padded to two digits.
        // Text that isn't a date in three numeric parts is returned unchanged and without quotes.
        QCOMPARE(AtletiHelpers::formatDataNascitaAaaaammgg(QStringLiteral("15/3/2009")), QStringLiteral("'20090315'"));
        QCOMPARE(AtletiHelpers::formatDataNascitaAaaaammgg(QStringLiteral("2009-3-5")), QStringLiteral("'20090305'"));
        QCOMPARE(AtletiHelpers::formatDataNascitaAaaaammgg(QStringLiteral("20090315")), QStringLiteral("20090315"));
        QCOMPARE(AtletiHelpers::formatDataNascitaAaaaammgg(QStringLiteral("15/xx/2009")), QStringLiteral("15/xx/2009"));
    }

    void matricolaENumero()
    {
        // Spaces are trimmed before the leading zeros go. A code of zeros only becomes empty, and
        // zeros after a letter stay.
        QCOMPARE(AtletiHelpers::normalizzaMatricola(QStringLiteral("  00123 ")), QStringLiteral("123"));
        QCOMPARE(AtletiHelpers::normalizzaMatricola(QStringLiteral("000")), QString());
        QCOMPARE(AtletiHelpers::normalizzaMatricola(QStringLiteral("A0012")), QStringLiteral("A0012"));

        // A broken pattern from the server falls back to the default one.
        const auto rotto = AtletiHelpers::patternMatricola(QStringLiteral("^[0-9"));
        QCOMPARE(rotto.pattern(), AtletiHelpers::patternMatricolaPredefinito());
        QVERIFY(rotto.match(QStringLiteral("AB_12")).hasMatch());
        QVERIFY(!rotto.match(QStringLiteral("1234567890123")).hasMatch());
        const auto proprio = AtletiHelpers::patternMatricola(QStringLiteral("^\\d{6}$"));
        QVERIFY(proprio.match(QStringLiteral("123456")).hasMatch());
        QVERIFY(!proprio.match(QStringLiteral("12345A")).hasMatch());
        QCOMPARE(AtletiHelpers::patternMatricola(QString()).pattern(), AtletiHelpers::patternMatricolaPredefinito());

        QVERIFY(AtletiHelpers::nomeCompleto(QStringLiteral("ROSSI MARIO")));
        QVERIFY(!AtletiHelpers::nomeCompleto(QStringLiteral("ROSSI M")));
        QVERIFY(!AtletiHelpers::nomeCompleto(QStringLiteral("ROSSI")));

        // The accepted range is 1 to 99, and a leading zero doesn't matter: "07" is 7, while "00"
        // is refused like "0".
        QCOMPARE(AtletiHelpers::leggiNumeroMaglia(QStringLiteral("07")), std::optional<int>(7));
        QCOMPARE(AtletiHelpers::leggiNumeroMaglia(QStringLiteral("99")), std::optional<int>(99));
        QCOMPARE(AtletiHelpers::leggiNumeroMaglia(QStringLiteral("0")), std::optional<int>());
        QCOMPARE(AtletiHelpers::leggiNumeroMaglia(QStringLiteral("00")), std::optional<int>());
        QCOMPARE(AtletiHelpers::leggiNumeroMaglia(QStringLiteral("")), std::optional<int>());
        QCOMPARE(AtletiHelpers::leggiNumeroMaglia(QStringLiteral("100")), std::optional<int>());
    }
};

QTEST_GUILESS_MAIN(TestGiocatoriHelpers)
#include "test_giocatori_helpers.moc"
