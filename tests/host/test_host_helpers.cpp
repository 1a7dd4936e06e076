// The Windows host's pure helpers: argument conversion, UTF-16 to UTF-8, DPI scaling, dark title bar.
#include "host_helpers.h"

#include <QtTest>

#include <optional>
#include <string>
#include <vector>

// Checks each helper against fixed inputs and expected results. The slots ending in _data fill a
// table, and Qt Test runs the slot of the same name once per row, where QFETCH reads the columns
// by name, so column names and types must agree on both sides. These declarations let the standard
// library types travel through QVariant as columns. The slots share no state and can run in any
// order.
Q_DECLARE_METATYPE(std::u16string)
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(std::optional<std::uint32_t>)
Q_DECLARE_METATYPE(std::optional<bool>)

class TestHostHelpers : public QObject {
    Q_OBJECT
private slots:
    void utf8_data()
    {
        QTest::addColumn<std::u16string>("input");
        QTest::addColumn<std::string>("expected");
        QTest::newRow("empty") << std::u16string() << std::string();
        QTest::newRow("ascii") << std::u16string(u"--debug") << std::string("--debug");
        QTest::newRow("accents") << std::u16string(u"Forlì città") << std::string("Forl\xC3\xAC citt\xC3\xA0");
        QTest::newRow("three bytes") << std::u16string(u"\u20AC") << std::string("\xE2\x82\xAC");
        // U+1F3D0 is the pair D83C DFD0 in UTF-16 and must join into one four-byte sequence. The
        // expected literal is split before "b" because b is a hex digit and would otherwise extend
        // the \x90 escape.
        QTest::newRow("surrogate pair") << std::u16string(u"a\U0001F3D0b") << std::string("a\xF0\x9F\x8F\x90" "b");
        // One unpaired surrogate empties the whole result: the valid letters around it are not
        // kept, and no replacement character appears.
        QTest::newRow("lone high surrogate") << std::u16string{u'a', char16_t(0xD83C), u'b'} << std::string();
        QTest::newRow("high surrogate at end") << std::u16string{u'a', char16_t(0xD83C)} << std::string();
        QTest::newRow("lone low surrogate") << std::u16string{char16_t(0xDF10), u'x'} << std::string();
        QTest::newRow("swapped pair") << std::u16string{char16_t(0xDF10), char16_t(0xD83C)} << std::string();
    }
    void utf8()
    {
        QFETCH(std::u16string, input);
        QFETCH(std::string, expected);
        QCOMPARE(host::utf16ToUtf8(input), expected);
    }

    void argumentsFromTheSecond()
    {
        QVERIFY(host::argumentsAfterProgram({}).empty());
        QVERIFY(host::argumentsAfterProgram({u"C:\\Programmi\\orvento.exe"}).empty());

        const std::u16string invalid{u'x', char16_t(0xD800)};
        // Five entries go in and four come out: the program path is dropped, while the
        // unconvertible argument stays as an empty string, so later arguments keep their
        // positions.
        const std::vector<std::string> args = host::argumentsAfterProgram(
            {u"C:\\orvento.exe", u"--gara", invalid, u"Forlì", u""});
        const std::vector<std::string> expected{"--gara", "", "Forl\xC3\xAC", ""};
        QVERIFY(args == expected);
    }

    void dpi_data()
    {
        QTest::addColumn<unsigned>("dpi");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("96") << 96u << 10 << 1280 << 720;
        // The scale is dpi / 96, here 1.25, so 10 becomes 12.5 and is cut to 12.
        QTest::newRow("120") << 120u << 12 << 1600 << 900;
        QTest::newRow("144") << 144u << 15 << 1920 << 1080;
        QTest::newRow("168 truncated") << 168u << 17 << 2240 << 1260;
        QTest::newRow("192") << 192u << 20 << 2560 << 1440;
    }
    void dpi()
    {
        QFETCH(unsigned, dpi);
        QFETCH(int, x);
        QFETCH(int, width);
        QFETCH(int, height);
        QCOMPARE(host::scaleToDpi(10, dpi), x);
        QCOMPARE(host::scaleToDpi(1280, dpi), width);
        QCOMPARE(host::scaleToDpi(720, dpi), height);
    }

    void truncatesTowardZero()
    {
        // 7 * 1.75 = 12.25 and 3 * 1.25 = 3.75: the fraction is dropped, never rounded.
        QCOMPARE(host::scaleToDpi(7, 168), 12);
        QCOMPARE(host::scaleToDpi(3, 120), 3);
        // -3 * 1.25 = -3.75 must give -3; rounding down would give -4.
        QCOMPARE(host::scaleToDpi(-3, 120), -3);
        QCOMPARE(host::scaleFactorForDpi(144), 1.5);
    }

    void darkTitleBar_data()
    {
        QTest::addColumn<std::optional<std::uint32_t>>("appsUseLightTheme");
        QTest::addColumn<std::optional<bool>>("dark");
        // An absent setting gives an absent answer, which is distinct from false, the answer for
        // light.
        QTest::newRow("unreadable") << std::optional<std::uint32_t>() << std::optional<bool>();
        QTest::newRow("dark") << std::optional<std::uint32_t>(0) << std::optional<bool>(true);
        QTest::newRow("light") << std::optional<std::uint32_t>(1) << std::optional<bool>(false);
        // Zero alone means dark in these rows; 2 counts as light just as 1 does.
        QTest::newRow("other non-zero") << std::optional<std::uint32_t>(2) << std::optional<bool>(false);
    }
    void darkTitleBar()
    {
        QFETCH(std::optional<std::uint32_t>, appsUseLightTheme);
        QFETCH(std::optional<bool>, dark);
        QCOMPARE(host::darkTitleBar(appsUseLightTheme), dark);
    }
};

// Runs the slots without creating a Qt application object, so the helpers tested here must not
// depend on one.
QTEST_APPLESS_MAIN(TestHostHelpers)
#include "test_host_helpers.moc"
