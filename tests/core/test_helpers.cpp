// Query strings, version forms and the password cipher.
#include "core/constants/app_constants.h"
#include "core/crypto/xor_cipher.h"
#include "core/utils/helpers.h"

#include <QtTest>

namespace {

// The inverse of the cipher, as the server computes it.
QString decipher(const QString& hex, const QString& key)
{
    // The first two digits are the byte mixed into each unit. With key "tests", "5A4F5D" gives r =
    // 0x5A; then 0x4F^0x5A^'t' = 'a' and 0x5D^0x5A^'e' = 'b'.
    const uint r = hex.left(2).toUInt(nullptr, 16);
    QString out;
    // Units of 255 or less take two digits; the tests use such texts.
    for (qsizetype i = 2, n = 0; i + 1 < hex.size(); i += 2, ++n) {
        const uint v = hex.mid(i, 2).toUInt(nullptr, 16);
        // The key starts over when the text is longer, so it must not be empty: the remainder
        // would divide by zero.
        out += QChar(char16_t(v ^ r ^ key.at(n % key.size()).unicode()));
    }
    return out;
}

using Pairs = QList<std::pair<QString, QString>>;

Pairs pairsOf(const QueryParams& p)
{
    Pairs out;
    // Lists the pairs in the order of the keys, so that the comparison also checks their place,
    // which a comparison of maps would not show.
    for (const QString& k : p.keys())
        out.append({k, p.value(k)});
    return out;
}

} // namespace

// Lets the type be a column of test data. It goes through the alias because the comma inside the
// pair would split the macro's argument, and it stands outside the unnamed namespace because it
// specialises a Qt template.
Q_DECLARE_METATYPE(Pairs)

class TestHelpers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void versioneServerDa_data()
    {
        // The last digit of the third part becomes a part of its own and what precedes it stays,
        // or 0 if nothing does: 7 gives 0.7, 15 gives 1.5 and 123 gives 12.3. Texts without
        // exactly three parts are not split.
        QTest::addColumn<QString>("versione");
        QTest::addColumn<QString>("server");
        QTest::newRow("plain") << "4.2.7" << "4.2.0.7";
        QTest::newRow("build suffix") << "4.2.7+26" << "4.2.0.7";
        QTest::newRow("pre-release suffix") << "4.2.7-beta" << "4.2.0.7";
        QTest::newRow("two digits") << "4.2.15" << "4.2.1.5";
        QTest::newRow("three digits") << "4.2.123" << "4.2.12.3";
        QTest::newRow("empty third part") << "4.2." << "4.2.0.0";
        QTest::newRow("two parts") << "4.2" << "4.2";
        QTest::newRow("four parts") << "4.2.7.1" << "4.2.7.1";
        // The text is cut at the first plus or minus, so a leading minus leaves nothing.
        QTest::newRow("leading minus") << "-4.2.7" << "";
        QTest::newRow("blanks trimmed") << " 4.2.7 +1" << "4.2.0.7";
    }
    void versioneServerDa()
    {
        QFETCH(QString, versione);
        QFETCH(QString, server);
        QCOMPARE(AppConstants::versioneServerDa(versione), server);
    }

    void initVersioneKeepsBuiltInOnEmpty()
    {
        // AppConstants keeps the version for the whole process. These checks need the built-in
        // value, so they have to run before initVersione() below replaces it.
        QCOMPARE(AppConstants::versione(), QStringLiteral("4.2.7"));
        QCOMPARE(AppConstants::versioneServer(), QStringLiteral("4.2.0.7"));
        AppConstants::initVersioneDa(QString());
        QCOMPARE(AppConstants::versione(), QStringLiteral("4.2.7"));
        AppConstants::initVersione();
        QCOMPARE(AppConstants::versione(), QStringLiteral("4.2.7+26"));
        QCOMPARE(AppConstants::versioneServer(), QStringLiteral("4.2.0.7"));
    }

    void parseQueryString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Pairs>("expected");
        QTest::newRow("leading ?") << "?a=1&b=2" << Pairs{{"a", "1"}, {"b", "2"}};
        QTest::newRow("empty") << "" << Pairs{};
        // A later value replaces the earlier one, but the key keeps the place where it first
        // appeared.
        QTest::newRow("repeated key keeps place") << "a=1&b=2&a=3"
                                                  << Pairs{{"a", "3"}, {"b", "2"}};
        // A piece counts if it has exactly one "="; with two or none it is dropped, and the other
        // pieces are still read.
        QTest::newRow("two =") << "a=b=c" << Pairs{};
        QTest::newRow("no =") << "abc" << Pairs{};
        QTest::newRow("empty key") << "=1" << Pairs{{"", "1"}};
        QTest::newRow("empty value") << "a=" << Pairs{{"a", ""}};
        QTest::newRow("bad pieces skipped") << "x&a=1&&b=2=3&c=%C3%A8"
                                            << Pairs{{"a", "1"}, {"c", "\u00e8"}};
        // A plus is not turned into a space; %20 is.
        QTest::newRow("plus stays") << "n=a+b%20c" << Pairs{{"n", "a+b c"}};
        QTest::newRow("decoded key") << "%41=1" << Pairs{{"A", "1"}};
    }
    void parseQueryString()
    {
        QFETCH(QString, text);
        QFETCH(Pairs, expected);
        QCOMPARE(pairsOf(Helpers::parseQueryString(text)), expected);
    }

    void decodificaSicura_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("no percent") << "a+b \U0001F600" << "a+b \U0001F600";
        // In this row and the next three, a percent without two hex digits after it leaves the
        // text as it was, with no error.
        QTest::newRow("lone % at end") << "abc%" << "abc%";
        QTest::newRow("% and one hex digit at end") << "abc%4" << "abc%4";
        QTest::newRow("% and non-hex") << "a%zzb" << "a%zzb";
        QTest::newRow("% and one non-hex") << "a%4zb" << "a%4zb";
        QTest::newRow("two-byte letter") << "%C3%A8" << "\u00e8";
        // The bytes are read as UTF-8, where E8 alone is incomplete, so the replacement character
        // comes out and not the Latin-1 letter.
        QTest::newRow("lone Latin-1 byte") << "%E8" << "\uFFFD";
        QTest::newRow("ascii") << "%41%42" << "AB";
        QTest::newRow("space and plus") << "a%20b+c" << "a b+c";
        QTest::newRow("lower-case hex") << "%c3%a8" << "\u00e8";
        QTest::newRow("raw non-ascii kept") << "\u00e8%21" << "\u00e8!";
        QTest::newRow("astral with percent") << "\U0001F600%21" << "\U0001F600!";
        QTest::newRow("astral beside a literal percent") << "\U0001F600 50%" << "\U0001F600 50%";
        QTest::newRow("astral percent-encoded") << "%F0%9F%98%80%25" << "\U0001F600%";
        // Half of a surrogate pair has no UTF-8 form, so it becomes the replacement character once
        // the text goes through decoding.
        QTest::newRow("unpaired half with percent") << QString(QChar(0xD83D)) + QStringLiteral("%21") << "\uFFFD!";
    }
    void decodificaSicura()
    {
        QFETCH(QString, text);
        QFETCH(QString, decoded);
        QCOMPARE(Helpers::decodificaSicura(text), decoded);
    }

    void cipherRoundTrip_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("letters") << "Segnapunti2026";
        QTest::newRow("one letter") << "x";
        QTest::newRow("accents and symbols") << "\u00e8\u00e0 !#%&+=?";
        // 26 letters against a key of 5, so the key is used several times over.
        QTest::newRow("longer than the key") << "abcdefghijklmnopqrstuvwxyz";
    }
    void cipherRoundTrip()
    {
        QFETCH(QString, password);
        const QString key = QStringLiteral("tests"); // a test key: the real one is a build setting
        XorCipher::setKey(key);
        const QString cipher = XorCipher::encrypt(password);
        // Two digits for the random byte and two for each unit: 14 characters give 30. This holds
        // because the passwords above have no unit over 255.
        QCOMPARE(cipher.size(), 2 + 2 * password.size());
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]+$")).match(cipher).hasMatch());
        QCOMPARE(decipher(cipher, key), password);
        // Known value: r = 0x5A, "ab" with key "tests": 0x5A^'a'^'t' = 0x4F, 0x5A^'b'^'e' = 0x5D.
        QCOMPARE(XorCipher::encryptWith(QStringLiteral("ab"), 0x5A, key), QStringLiteral("5A4F5D"));
    }

    void cipherEdgeCases()
    {
        XorCipher::setKey(QStringLiteral("tests"));
        // An empty password gives an empty text, without even the random byte.
        QCOMPARE(XorCipher::encrypt(QString()), QString());
        QCOMPARE(XorCipher::encrypt(QStringLiteral("x")).size(), 4);
        // A unit above 255 takes three or four digits.
        QCOMPARE(XorCipher::encryptWith(QStringLiteral("\u20ac"), 0, QStringLiteral("tests")),
                 QStringLiteral("00") + QString::number(0x20ac ^ 't', 16).toUpper());
        // The random byte changes the cipher text from one call to the next (almost always).
        QSet<QString> seen;
        // One repeat can happen by chance, so twenty results are collected and two different ones
        // are enough.
        for (int i = 0; i < 20; ++i)
            seen.insert(XorCipher::encrypt(QStringLiteral("password")));
        QVERIFY(seen.size() > 1);
    }
};

// Nothing here draws a widget, so the tests run without a graphical application.
QTEST_GUILESS_MAIN(TestHelpers)
#include "test_helpers.moc"
