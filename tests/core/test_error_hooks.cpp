// The two error hooks: the report's text form, the widget to blame, the event dispatch's hook and
// the fire-and-forget launcher's hook.
#include "core/utils/app_log.h"
#include "core/utils/error_hooks.h"
#include "core/utils/fire_and_forget.h"
#include "fake_platform.h"
#include "main.h"

#include <QCoroTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <optional>
#include <stdexcept>

namespace {

// A screen of ours whose button throws when pressed.
class ExplodingScreen : public QWidget {
    Q_OBJECT
public:
    ExplodingScreen()
    {
        // The object name set here is what turns up in the reports, as "QPushButton-[puntoCasa]".
        button = new QPushButton(QStringLiteral("Punto"), this);
        button->setObjectName(QStringLiteral("puntoCasa"));
        // Connected to `pressed` and not to `clicked`, so the exception leaves the slot while the
        // mouse press is being dispatched. That is why the report names MouseButtonPress and why
        // the release adds no second one.
        connect(button, &QPushButton::pressed, this, [] { throw std::runtime_error("punto rifiutato"); });
    }
    QPushButton* button;
};

QCoro::Task<int> failingLater()
{
    // Suspends first, so the exception escapes later from the event loop, when the code that
    // launched the task has long gone on.
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    throw std::logic_error("coda corrotta");
}

QCoro::Task<> succeedsLater(bool* done)
{
    // The flag is written after the suspension, so it must outlive the task; the test waits for it
    // before it returns.
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    *done = true;
}

} // namespace

// The hook tests follow one order: log, hooks, install, then the recorder if there is one. The
// ErrorHooks object is local to each test, as is the list its recorder fills by reference.
class TestErrorHooks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void serialise()
    {
        // An empty report still gives its context line, with "null", but no stack heading.
        UiErrorReport bare;
        QCOMPARE(ErrorHooks::_serializzaDettagliKestro(bare), QStringLiteral("Context: null\n"));

        UiErrorReport full;
        full.context = QStringLiteral("while dispatching the event MouseButtonPress to QPushButton");
        // Each diagnostic ends with a line break, so the empty string in the list comes out as an
        // empty line instead of being skipped.
        full.diagnostics = QStringList{QStringLiteral("The relevant error-causing widget was:\n  RefereeScreen"),
                                       QString()};
        // A function rather than a list: its lines are asked for when the text is built, and they
        // go after the diagnostics and before the stack.
        full.collector = [] { return QStringList{QStringLiteral("creator: QPushButton \u2190 RefereeScreen")}; };
        full.stack = QStringLiteral("#0 a\n#1 b");
        QCOMPARE(ErrorHooks::_serializzaDettagliKestro(full),
                 QStringLiteral("Context: while dispatching the event MouseButtonPress to QPushButton\n"
                                "The relevant error-causing widget was:\n  RefereeScreen\n"
                                "\n"
                                "creator: QPushButton \u2190 RefereeScreen\n"
                                "--- Stack ---\n#0 a\n#1 b\n"));
    }

    void extract_data()
    {
        // The rows go through the ways of finding a name: the sentence about the widget, a source
        // location under src/app, the creator chain and a render object. The first of these wins
        // over the second: "blamed with location" contains both and gives the widget.
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("name");
        const std::optional<QString> none;
        // 9 letters and 391 fillers make exactly 400, the longest name that is kept whole.
        const QString long400 = QStringLiteral("Abcdefghi") + QString(391, QLatin1Char('x'));
        QStringList many;
        // 60 names of 8 characters with 59 separators of 3 make 480 + 177 = 657, well over the
        // limit. The cut keeps 397 and adds three dots, so the result is again 400 long.
        for (int i = 0; i < 60; ++i)
            many << QStringLiteral("Widget%1").arg(i, 2, 10, QLatin1Char('0'));

        QTest::newRow("empty") << QString() << none;
        // The path shrinks to its file name and the column is dropped: home_screen.cpp:45:12
        // becomes home_screen.cpp:45.
        QTest::newRow("blamed with location")
            << "Context: x\nThe relevant error-causing widget was:\n  Column Column:file:///src/app/features/home/home_screen.cpp:45:12\n"
            << std::optional<QString>(QStringLiteral("Column @ home_screen.cpp:45"));
        QTest::newRow("second sentence, case-insensitive, no location")
            << "the WIDGET being handled was:\n\tQPushButton-[ok]\nmore"
            << std::optional<QString>(QStringLiteral("QPushButton-[ok]"));
        QTest::newRow("sentence with words before colon, backslash path")
            << "The relevant error-causing widget was (x):\n  Row C:\\src\\row_view.cpp:7"
            << std::optional<QString>(QStringLiteral("Row @ row_view.cpp:7"));
        // The name is looked for on the line after the sentence, so a name on the same line is not
        // taken.
        QTest::newRow("sentence without a line break falls through")
            << "The relevant error-causing widget was: Column" << none;
        QTest::newRow("own source location")
            << "#3 0x1 in Foo::bar() /work/src/app/features/referee/referee_screen.cpp:120:9\n"
            << std::optional<QString>(QStringLiteral("app:referee_screen.cpp:120"));
        QTest::newRow("own location without slash")
            << "at (src/app/main.cpp:12)"
            << std::optional<QString>(QStringLiteral("app:main.cpp:12"));
        QTest::newRow("creator chain")
            << "creator: QPushButton-[puntoCasa] \u2190 QWidget \u2190 RefereeScreen \u2190 AppShell\n"
            << std::optional<QString>(QStringLiteral("QPushButton-[puntoCasa] < QWidget < RefereeScreen < AppShell"));
        // Both arrows and the question mark separate pieces. The chain ends at the first piece
        // that is no name, so "Later" is left out although it would be one.
        QTest::newRow("debugCreator with hash and generic, stops at a non-name")
            << "DebugCreator:   Padding#1a2b \u2192 Container<int> ? Text \u2190 has spaces \u2190 Later"
            << std::optional<QString>(QStringLiteral("Padding#1a2b < Container<int> < Text"));
        QTest::newRow("creator chain of exactly 400")
            << "creator: " + long400 << std::optional<QString>(long400);
        QTest::newRow("creator chain over 400 is cut")
            << "creator: " + many.join(QStringLiteral(" \u2190 "))
            << std::optional<QString>(many.join(QStringLiteral(" < ")).left(397) + QStringLiteral("..."));
        // A name cannot begin with a digit, so this chain gives nothing and the search goes on.
        // The render object is then reported without its hash.
        QTest::newRow("creator whose first piece is no name falls to render object")
            << "creator: 12abc \u2190 Foo\nRenderFlex#a1b2c overflowed"
            << std::optional<QString>(QStringLiteral("RenderFlex"));
        QTest::newRow("render object needs lower-case hex")
            << "RenderBox#ABC" << none;
        QTest::newRow("nothing matches") << "qualcosa e' andato storto" << none;
    }
    void extract()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, name);
        QCOMPARE(ErrorHooks::_estraiWidgetColpevole(text), name);
    }

    void uiHookBlamesOurWidget()
    {
        TestScope scope;
        scope->get<AppLog>().init();
        ErrorHooks hooks(*scope);
        hooks.install();
        QList<ErrorReport> reports;
        hooks.setRecorder([&](const ErrorReport& r) { reports << r; });

        ExplodingScreen screen;
        screen.resize(200, 100);
        screen.show();
        // Must be set before the press, and it covers a single message, which is why it is
        // repeated for the second press.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Errore UI:")));
        QTest::mousePress(screen.button, Qt::LeftButton);
        QTest::mouseRelease(screen.button, Qt::LeftButton);

        QCOMPARE(reports.size(), 1);
        const ErrorReport& r = reports.first();
        QCOMPARE(r.tipo, TipoErrore::ui);
        QCOMPARE(r.message, QStringLiteral("punto rifiutato"));
        QCOMPARE(r.modulo, std::optional<QString>(QStringLiteral("gestures")));
        // The button received the event, but the blame goes to the nearest widget of the
        // application's own, here the screen that contains it.
        QCOMPARE(r.widget, std::optional<QString>(QStringLiteral("ExplodingScreen")));
        // For an error in the interface the `stack` field holds the whole serialised report,
        // beginning with its context line.
        QVERIFY(r.stack.startsWith(QStringLiteral("Context: while dispatching the event MouseButtonPress to QPushButton-[puntoCasa]\n")));
        QVERIFY(r.stack.contains(QStringLiteral("creator: QPushButton-[puntoCasa] \u2190 ExplodingScreen")));
        // The application goes on: the button still works for the next event.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Errore UI:")));
        QTest::mousePress(screen.button, Qt::LeftButton);
        QCOMPARE(reports.size(), 2);
    }

    void uiHookWritesTheLogUntilTheErrorLogExists()
    {
        TestScope scope;
        AppLog& log = scope->get<AppLog>();
        log.init();
        ErrorHooks hooks(*scope);
        hooks.install();
        ExplodingScreen screen;
        screen.show();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Errore UI:")));
        // No recorder has been set in this test, so the log is the place where the error can be
        // found.
        QTest::mousePress(screen.button, Qt::LeftButton);
        QVERIFY(log.getTail().contains(QStringLiteral("[ERR] Errore UI in ExplodingScreen (gestures) | punto rifiutato")));
    }

    void fireAndForgetReportsEscapedErrors()
    {
        TestScope scope;
        AppLog& log = scope->get<AppLog>();
        log.init();
        ErrorHooks hooks(*scope);
        hooks.install();
        QList<ErrorReport> reports;
        hooks.setRecorder([&](const ErrorReport& r) { reports << r; });

        bool done = false;
        fireAndForget(succeedsLater(&done));
        fireAndForget(failingLater());
        // Both tasks are still asleep at this point. The waiting check runs the event loop, which
        // lets them resume and the failure reach the hook.
        QTRY_COMPARE(reports.size(), 1);
        QTRY_VERIFY(done);
        QCOMPARE(reports.first().tipo, TipoErrore::unhandled);
        QCOMPARE(reports.first().message, QStringLiteral("coda corrotta"));
        // The log line names the exception's type, while the recorded message holds just its text.
        QVERIFY(log.getTail().contains(QStringLiteral("[ERR] Errore non gestito | std::logic_error: coda corrotta")));
        // The hook answers true also when its recorder fails.
        hooks.setRecorder([](const ErrorReport&) { throw std::runtime_error("db chiuso"); });
        // Called directly, as its return value cannot be seen through fireAndForget. The exception
        // thrown by the recorder must not get out of the hook.
        QVERIFY(hooks.unhandledError(std::make_exception_ptr(std::runtime_error("x"))));
    }

    void exceptionOfAnyType()
    {
        TestScope scope;
        scope->get<AppLog>().init();
        ErrorHooks hooks(*scope);
        hooks.install();
        QList<ErrorReport> reports;
        hooks.setRecorder([&](const ErrorReport& r) { reports << r; });
        // The co_return is not reached, but it makes the lambda a coroutine; without it the 42
        // would be thrown at the caller. The task fails before it suspends, so the report is there
        // at once and no waiting is needed. An int has no what(), so the log has its type name to
        // show.
        fireAndForget([]() -> QCoro::Task<> { throw 42; co_return; }());
        QCOMPARE(reports.size(), 1);
        QVERIFY(scope->get<AppLog>().getTail().contains(QStringLiteral("Errore non gestito | int: ")));
    }
};

int main(int argc, char** argv)
{
    // QTEST_MAIN would create a plain QApplication. These tests run under the program's own
    // application class, which has to exist before the first widget.
    OrventoApplication app(argc, argv);
    TestErrorHooks t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_error_hooks.moc"
