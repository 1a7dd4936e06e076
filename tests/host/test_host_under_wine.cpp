// The real orvento.exe run under Wine on a private X server: one copy per session, the main window
// with its class, icon, title, place and size, the view of the application library filling it, the
// window shown only after the first frame, messages offered to the library, and the exit codes.
// In place of data\app.dll a recording stand-in (tests/host/wine/recording_app.cpp) writes what the
// host asked of it to app.log; window_probe.exe looks at the window from another process.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{

constexpr int kWait = 30000;
const QByteArray kFailureMessage = "Failed to create view controller.";

struct Event {
    QString name;
    QMap<QString, QString> fields;
    QString operator[](const QString& key) const { return fields.value(key); }
};

// The stand-in's log: one event a line, a name and key=value fields.
QList<Event> readLog(const QString& folder)
{
    QList<Event> events;
    QFile file(folder + QStringLiteral("/data/app.log"));
    if (!file.open(QIODevice::ReadOnly))
        return events;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.value(0).isEmpty())
            continue;
        Event e { QString::fromUtf8(words.first()), {} };
        for (qsizetype i = 1; i < words.size(); ++i) {
            const qsizetype eq = words[i].indexOf('=');
            e.fields.insert(QString::fromUtf8(words[i].left(eq)), QString::fromUtf8(words[i].mid(eq + 1)));
        }
        events.append(e);
    }
    return events;
}

QStringList names(const QList<Event>& events)
{
    QStringList out;
    for (const Event& e : events)
        out << e.name;
    return out;
}

QList<Event> named(const QList<Event>& events, const QString& name)
{
    QList<Event> out;
    for (const Event& e : events)
        if (e.name == name)
            out << e;
    return out;
}

QString rect(int left, int top, int right, int bottom)
{
    return QStringLiteral("%1,%2,%3,%4").arg(left).arg(top).arg(right).arg(bottom);
}

// "WxH" of the client area as the view's rectangle in client coordinates.
QString fillingRect(const QString& client)
{
    const QStringList wh = client.split(QLatin1Char('x'));
    return rect(0, 0, wh.value(0).toInt(), wh.value(1).toInt());
}

} // namespace

class TestHostUnderWine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_xvfb;
    QString m_wine;
    QProcessEnvironment m_env;
    int m_installs = 0;

    struct Probe {
        int exitCode = -1;
        QMap<QString, QString> values;
        QString operator[](const QString& key) const { return values.value(key); }
    };

    QProcess* wine(const QStringList& arguments, const QProcessEnvironment& env)
    {
        auto* p = new QProcess(this);
        p->setProcessEnvironment(env);
        // The host finds its library beside itself, not in the working folder.
        p->setWorkingDirectory(m_dir.path());
        p->start(m_wine, arguments);
        return p;
    }

    Probe probe(const QStringList& arguments)
    {
        std::unique_ptr<QProcess> p(wine(QStringList { windowsPart("window_probe.exe") } + arguments, m_env));
        Probe result;
        if (!p->waitForFinished(kWait)) {
            p->kill();
            p->waitForFinished();
            return result;
        }
        result.exitCode = p->exitCode();
        for (const QByteArray& line : p->readAllStandardOutput().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0)
                result.values.insert(
                    QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1).trimmed()));
        }
        return result;
    }

    static QString windowsPart(const char* file)
    {
        return QStringLiteral(ORVENTO_WINDOWS_TEST_PARTS "/") + QLatin1String(file);
    }

    // A fresh folder with orvento.exe and, as data\app.dll, the given file (none: no data folder).
    QString install(const QString& library)
    {
        const QString folder = m_dir.filePath(QStringLiteral("install-%1").arg(++m_installs));
        QDir().mkpath(folder);
        QFile::copy(QStringLiteral(ORVENTO_WINDOWS_HOST), folder + QStringLiteral("/orvento.exe"));
        if (!library.isEmpty()) {
            QDir().mkpath(folder + QStringLiteral("/data"));
            QFile::copy(library, folder + QStringLiteral("/data/app.dll"));
        }
        return folder;
    }

    QProcess* startHost(const QString& folder, const QStringList& arguments = {}, const QString& mode = {})
    {
        QProcessEnvironment env = m_env;
        if (!mode.isEmpty())
            env.insert(QStringLiteral("ORVENTO_TEST_APP_MODE"), mode);
        return wine(QStringList { folder + QStringLiteral("/orvento.exe") } + arguments, env);
    }

    static bool ended(QProcess* host)
    {
        if (host->state() == QProcess::NotRunning || host->waitForFinished(kWait))
            return true;
        host->kill();
        host->waitForFinished();
        return false;
    }

    // Starts the host with the recording library and waits for its window to be shown.
    Probe startShown(const QString& folder, QProcess*& host)
    {
        host = startHost(folder);
        return probe({ QStringLiteral("wait-shown"), QString::number(kWait) });
    }

    void closeAndExpectNormalEnd(QProcess* host)
    {
        QCOMPARE(probe({ QStringLiteral("close") }).exitCode, 0);
        QVERIFY(ended(host));
        QCOMPARE(host->exitStatus(), QProcess::NormalExit);
        QCOMPARE(host->exitCode(), 0);
    }

private slots:
    void initTestCase()
    {
        m_wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
        if (m_wine.isEmpty()) {
            // scripts/setup installs Wine wherever Debian has it for this machine.
            if (QSysInfo::currentCpuArchitecture() == QLatin1String("x86_64"))
                QFAIL("Wine is missing: run scripts/setup");
            QSKIP("skipped: Wine not available");
        }
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        QVERIFY2(!xvfb.isEmpty(), "Xvfb is missing: run scripts/setup");
        QVERIFY(m_dir.isValid());

        // A private X server on a free display, large enough for the window at 144 DPI.
        m_xvfb.start(xvfb,
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("2560x1600x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp") });
        QVERIFY(m_xvfb.waitForStarted());
        QElapsedTimer t;
        t.start();
        while (!m_xvfb.canReadLine() && t.elapsed() < kWait)
            m_xvfb.waitForReadyRead(200);
        const QByteArray display = m_xvfb.readLine().trimmed();
        QVERIFY2(!display.isEmpty(), "Xvfb chose no display");

        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("WINEPREFIX"), m_dir.filePath(QStringLiteral("prefix")));
        m_env.insert(QStringLiteral("WINEARCH"), QStringLiteral("win64"));
        m_env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        // No offer to download the .NET and HTML engines when the prefix is made.
        m_env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
        m_env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display));
        m_env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        m_env.remove(QStringLiteral("APPDATA"));

        t.restart();
        std::unique_ptr<QProcess> boot(wine({ QStringLiteral("wineboot"), QStringLiteral("--init") }, m_env));
        QVERIFY(boot->waitForFinished(180000));
        QCOMPARE(boot->exitCode(), 0);
        // Windows of their own on the X server, not handed to a window manager: there is none, and
        // Wine would wait two seconds for one at every hide.
        const QString settings = m_dir.filePath(QStringLiteral("settings.reg"));
        QFile reg(settings);
        QVERIFY(reg.open(QIODevice::WriteOnly));
        reg.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\n\"Managed\"=\"N\"\n");
        reg.close();
        std::unique_ptr<QProcess> regedit(wine(
            { QStringLiteral("regedit"), QStringLiteral("/S"), QDir::toNativeSeparators(settings) }, m_env));
        QVERIFY(regedit->waitForFinished(kWait));
        QCOMPARE(regedit->exitCode(), 0);
        qInfo("Wine prefix ready in %lld ms", static_cast<long long>(t.elapsed()));
    }

    void cleanupTestCase()
    {
        if (!m_wine.isEmpty() && m_env.contains(QStringLiteral("WINEPREFIX"))) {
            // Ends this prefix's server and whatever still runs in it (nothing, when all went well).
            QProcess server;
            server.setProcessEnvironment(m_env);
            server.start(QStringLiteral("wineserver"), { QStringLiteral("-k") });
            server.waitForFinished(kWait);
        }
        if (m_xvfb.state() != QProcess::NotRunning) {
            m_xvfb.terminate();
            if (!m_xvfb.waitForFinished(5000))
                m_xvfb.kill();
            m_xvfb.waitForFinished();
        }
    }

    // A failed check leaves its host running: end it, so that the next test starts a first copy.
    void cleanup()
    {
        for (QProcess* p : findChildren<QProcess*>()) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
            delete p;
        }
    }

    // First copy: its mutex, the window at (10,10) 1280x720 with class, icon and title, the library
    // given the client area and the arguments, the plug-ins, the window shown after the first
    // frame, and a normal end with the engine released when the window is closed.
    void firstCopyOpensTheWindowAndEndsWhenClosed()
    {
        const QString folder = install(windowsPart("app.dll"));
        const QStringList arguments { QStringLiteral("--alfa"), QStringLiteral("è b"), QStringLiteral("") };
        QProcess* host = startHost(folder, arguments);
        const Probe shown = probe({ QStringLiteral("wait-shown"), QString::number(kWait) });
        QCOMPARE(shown.exitCode, 0);
        QCOMPARE(shown["visible"], QStringLiteral("1"));
        QCOMPARE(shown["windows"], QStringLiteral("1"));
        QCOMPARE(shown["mutex"], QStringLiteral("held"));
        QCOMPARE(shown["rect"], rect(10, 10, 1290, 730));
        QCOMPARE(shown["view_rect"], fillingRect(shown["client"]));

        const QList<Event> log = readLog(folder);
        const QList<Event> created = named(log, QStringLiteral("create"));
        QCOMPARE(created.size(), 1);
        const Event& c = created.first();
        QCOMPARE(c["parent"], shown["window"]);
        QCOMPARE(c["class"], QStringLiteral("KESTRO_RUNNER_WIN32_WINDOW"));
        QCOMPARE(c["title"], QStringLiteral("orvento"));
        QCOMPARE(QByteArray::fromHex(c["caption"].toLatin1()), QByteArray("orvento"));
        QCOMPARE(c["icon"], QStringLiteral("101"));
        QCOMPARE(c["window"], rect(10, 10, 1290, 730));
        QCOMPARE(c["size"], shown["client"]);
        QCOMPARE(c["visible"], QStringLiteral("0"));
        QCOMPARE(named(log, QStringLiteral("view_created")).value(0)["window"], shown["view"]);

        // The program's path, then the host's own arguments as UTF-8.
        const QList<Event> args = named(log, QStringLiteral("arg"));
        QCOMPARE(args.size(), arguments.size() + 1);
        QVERIFY(QByteArray::fromHex(args[0]["utf8"].toLatin1()).endsWith("\\orvento.exe"));
        for (qsizetype i = 0; i < arguments.size(); ++i)
            QCOMPARE(QString::fromUtf8(QByteArray::fromHex(args[i + 1]["utf8"].toLatin1())), arguments[i]);

        // Each plug-in registered in order, and each answers on this system.
        const QList<Event> plugins = named(log, QStringLiteral("plugin"));
        QCOMPARE(plugins.size(), 3);
        QCOMPARE(plugins[0]["channel"], QStringLiteral("orvento/battery"));
        QCOMPARE(plugins[1]["channel"], QStringLiteral("orvento/connectivity"));
        QCOMPARE(plugins[2]["channel"], QStringLiteral("orvento/url_launcher"));
        for (const Event& p : plugins)
            QCOMPARE(p["rc"], QStringLiteral("0"));
        bool number = false;
        const int battery = plugins[0]["reply"].toInt(&number);
        QVERIFY(number && battery >= -1 && battery <= 100);
        QVERIFY(plugins[1]["reply"].startsWith(QLatin1Char('[')));
        QCOMPARE(plugins[2]["reply"], QStringLiteral("false"));

        // Hidden until the library has drawn, shown by its first frame.
        const QStringList order = names(log);
        QVERIFY(
            order.indexOf(QStringLiteral("view_created")) < order.indexOf(QStringLiteral("on_next_frame")));
        QVERIFY(
            order.indexOf(QStringLiteral("on_next_frame")) < order.indexOf(QStringLiteral("force_redraw")));
        QCOMPARE(named(log, QStringLiteral("frame")).value(0)["visible"], QStringLiteral("0"));
        QCOMPARE(named(log, QStringLiteral("after_frame")).value(0)["visible"], QStringLiteral("1"));

        closeAndExpectNormalEnd(host);
        const QList<Event> end = readLog(folder);
        QCOMPARE(named(end, QStringLiteral("shutdown")).size(), 1);
        QCOMPARE(end.last().name, QStringLiteral("shutdown"));
        QStringList offered;
        for (const Event& m : named(end.mid(order.size()), QStringLiteral("message")))
            offered << m["name"];
        QVERIFY2(
            offered.contains(QStringLiteral("WM_CLOSE")) && offered.contains(QStringLiteral("WM_DESTROY")),
            qPrintable(offered.join(QLatin1Char(' '))));

        const Probe after = probe({ QStringLiteral("state") });
        QCOMPARE(after["windows"], QStringLiteral("0"));
        QCOMPARE(after["mutex"], QStringLiteral("absent"));
    }

    // Resizing the main window, or a new DPI with the system's suggested rectangle, keeps the
    // view filling the client area, and the library sees every new size.
    void viewFollowsTheWindow()
    {
        const QString folder = install(windowsPart("app.dll"));
        QProcess* host = nullptr;
        QCOMPARE(startShown(folder, host).exitCode, 0);
        const QList<QStringList> steps {
            { QStringLiteral("resize"), QStringLiteral("900"), QStringLiteral("500") },
            { QStringLiteral("resize"), QStringLiteral("1600"), QStringLiteral("900") },
            { QStringLiteral("dpi-change"), QStringLiteral("144") },
        };
        for (const QStringList& step : steps) {
            const Probe state = probe(step);
            const QString what = step.join(QLatin1Char(' '));
            QVERIFY2(state.exitCode == 0, qPrintable(what));
            if (step.first() == QLatin1String("resize")) {
                const QStringList r = state["rect"].split(QLatin1Char(','));
                QCOMPARE(r.value(2).toInt() - r.value(0).toInt(), step[1].toInt());
                QCOMPARE(r.value(3).toInt() - r.value(1).toInt(), step[2].toInt());
            } else {
                QCOMPARE(state["rect"], rect(40, 50, 1040, 650)); // the suggested rectangle
            }
            QVERIFY2(state["view_rect"] == fillingRect(state["client"]),
                qPrintable(what + QLatin1String(": ") + state["view_rect"]));
            const QList<Event> log = readLog(folder);
            QCOMPARE(named(log, QStringLiteral("view_size")).last()["size"], state["client"]);
            QCOMPARE(named(log, QStringLiteral("message")).last()["name"], QStringLiteral("WM_SIZE"));
        }
        closeAndExpectNormalEnd(host);
    }

    void secondCopyBringsTheFirstToTheFront_data()
    {
        QTest::addColumn<QString>("away");
        QTest::addColumn<bool>("minimised");
        QTest::newRow("first copy minimised") << QStringLiteral("minimize") << true;
        QTest::newRow("first copy behind another window") << QStringLiteral("deactivate") << false;
    }

    // A second copy finds the mutex, restores and raises the first copy's window, and leaves with
    // 0 without a window or a library of its own.
    void secondCopyBringsTheFirstToTheFront()
    {
        QFETCH(QString, away);
        QFETCH(bool, minimised);
        const QString folder = install(windowsPart("app.dll"));
        QProcess* first = nullptr;
        const Probe shown = startShown(folder, first);
        QCOMPARE(shown.exitCode, 0);
        const Probe before = probe({ away });
        QVERIFY(before["foreground"] != shown["window"]);
        QCOMPARE(before["iconic"], minimised ? QStringLiteral("1") : QStringLiteral("0"));

        std::unique_ptr<QProcess> second(startHost(folder));
        QVERIFY(ended(second.get()));
        QCOMPARE(second->exitCode(), 0);
        QVERIFY(!second->readAllStandardError().contains(kFailureMessage));

        const Probe after = probe({ QStringLiteral("state") });
        QCOMPARE(after["windows"], QStringLiteral("1"));
        QCOMPARE(after["window"], shown["window"]);
        QCOMPARE(after["iconic"], QStringLiteral("0"));
        QCOMPARE(after["visible"], QStringLiteral("1"));
        QCOMPARE(after["foreground"], shown["window"]);
        QCOMPARE(after["rect"], shown["rect"]);
        QCOMPARE(named(readLog(folder), QStringLiteral("create")).size(), 1);
        closeAndExpectNormalEnd(first);
    }

    // Switching the user's light/dark setting while the program runs: the title bar follows at
    // the next colourisation change; a missing or non-DWORD value changes nothing.
    void titleBarFollowsTheUserTheme()
    {
        const QString folder = install(windowsPart("app.dll"));
        QProcess* host = nullptr;
        const Probe shown = startShown(folder, host);
        QCOMPARE(shown.exitCode, 0);
        auto restore = qScopeGuard([this] { probe({ QStringLiteral("theme"), QStringLiteral("none") }); });
        struct Case {
            const char* setting;
            int dark; // -1: the title bar is left alone
        };
        const Case cases[] = { { "0", 1 }, { "1", 0 }, { "0", 1 }, { "none", -1 }, { "text", -1 } };
        for (const Case& c : cases) {
            const qsizetype seen = named(readLog(folder), QStringLiteral("dwm")).size();
            QCOMPARE(probe({ QStringLiteral("theme"), QLatin1String(c.setting) }).exitCode, 0);
            QCOMPARE(
                probe({ QStringLiteral("send"), QString::number(0x0320), QStringLiteral("0") })["result"],
                QStringLiteral("0"));
            const QList<Event> calls = named(readLog(folder), QStringLiteral("dwm")).mid(seen);
            QVERIFY2(calls.size() == (c.dark < 0 ? 0 : 1), c.setting);
            if (calls.isEmpty())
                continue;
            QCOMPARE(calls[0]["window"], shown["window"]);
            QCOMPARE(calls[0]["attribute"], QStringLiteral("20"));
            QCOMPARE(calls[0]["value"], QString::number(c.dark));
            if (calls[0]["hr"] == QLatin1String("0x80004001"))
                QSKIP("skipped: this Wine lacks the dark title bar attribute (E_NOTIMPL)");
            QCOMPARE(calls[0]["hr"], QStringLiteral("0x00000000"));
        }
        closeAndExpectNormalEnd(host);
    }

    // The library sees a top-level message first: a font change it leaves alone reaches the
    // engine's font reload through the host; one it handles is answered with its result only.
    void messagesAreOfferedToTheLibraryFirst()
    {
        const QString folder = install(windowsPart("app.dll"));
        QProcess* host = nullptr;
        QCOMPARE(startShown(folder, host).exitCode, 0);
        const QString fontChange = QString::number(0x001D);

        qsizetype seen = readLog(folder).size();
        QCOMPARE(probe({ QStringLiteral("send"), fontChange, QStringLiteral("0") })["result"],
            QStringLiteral("0"));
        QCOMPARE(names(readLog(folder).mid(seen)),
            (QStringList { QStringLiteral("message"), QStringLiteral("reload_fonts") }));

        seen = readLog(folder).size();
        QCOMPARE(probe({ QStringLiteral("send"), fontChange, QStringLiteral("1") })["result"],
            QStringLiteral("7"));
        QCOMPARE(names(readLog(folder).mid(seen)), QStringList { QStringLiteral("message") });
        closeAndExpectNormalEnd(host);
    }

    void windowIsScaledByTheMonitorDpi_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("window");
        QTest::newRow("96") << 96 << rect(10, 10, 1290, 730);
        QTest::newRow("120: 12.5 truncated") << 120 << rect(12, 12, 1612, 912);
        QTest::newRow("144") << 144 << rect(15, 15, 1935, 1095);
    }

    void windowIsScaledByTheMonitorDpi()
    {
        QFETCH(int, dpi);
        QFETCH(QString, window);
        auto restore = qScopeGuard([this] { probe({ QStringLiteral("system-dpi"), QStringLiteral("96") }); });
        QCOMPARE(probe({ QStringLiteral("system-dpi"), QString::number(dpi) }).exitCode, 0);
        const QString folder = install(windowsPart("app.dll"));
        QProcess* host = nullptr;
        const Probe shown = startShown(folder, host);
        QCOMPARE(shown.exitCode, 0);
        QCOMPARE(shown["rect"], window);
        QCOMPARE(shown["view_rect"], fillingRect(shown["client"]));
        QCOMPARE(named(readLog(folder), QStringLiteral("create")).value(0)["size"], shown["client"]);
        closeAndExpectNormalEnd(host);
    }

    void failingLibraryEndsWithExitCodeOne_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("calls"); // what the library saw of the host
        QTest::newRow("no library") << QString() << QString() << QStringList {};
        QTest::newRow("not a library") << QStringLiteral("garbage") << QString() << QStringList {};
        QTest::newRow("an entry missing") << windowsPart("app_incomplete.dll") << QString() << QStringList {};
        QTest::newRow("engine fails to start")
            << windowsPart("app.dll") << QStringLiteral("fail") << QStringList { QStringLiteral("create") };
        QTest::newRow("engine without a view")
            << windowsPart("app.dll") << QStringLiteral("no-view")
            << QStringList { QStringLiteral("create"), QStringLiteral("shutdown") };
    }

    // Exit code 1 with the message, no window ever shown, the engine released when it had started,
    // and no process left holding the mutex.
    void failingLibraryEndsWithExitCodeOne()
    {
        QFETCH(QString, library);
        QFETCH(QString, mode);
        QFETCH(QStringList, calls);
        QString file = library;
        if (library == QLatin1String("garbage")) {
            file = m_dir.filePath(QStringLiteral("garbage.dll"));
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("MZ this is no library");
        }
        const QString folder = install(file);
        std::unique_ptr<QProcess> host(startHost(folder, {}, mode));
        QVERIFY(ended(host.get()));
        QCOMPARE(host->exitStatus(), QProcess::NormalExit);
        QCOMPARE(host->exitCode(), 1);
        QVERIFY(host->readAllStandardError().contains(kFailureMessage));

        const QList<Event> log = readLog(folder);
        QStringList seen = names(log);
        seen.removeAll(QStringLiteral("arg"));
        QCOMPARE(seen, calls);

        const Probe after = probe({ QStringLiteral("state") });
        QCOMPARE(after["windows"], QStringLiteral("0"));
        QCOMPARE(after["mutex"], QStringLiteral("absent"));
    }

    // An application that ends by itself before its first frame: the hidden window is closed, so
    // no invisible process keeps the mutex, and the program ends normally.
    void applicationEndingByItselfEndsTheProgram()
    {
        const QString folder = install(windowsPart("app.dll"));
        std::unique_ptr<QProcess> host(startHost(folder, {}, QStringLiteral("quit")));
        QVERIFY(ended(host.get()));
        QCOMPARE(host->exitCode(), 0);
        const QStringList seen = names(readLog(folder));
        QVERIFY(seen.contains(QStringLiteral("quit")));
        QVERIFY(!seen.contains(QStringLiteral("after_frame")));
        QCOMPARE(seen.count(QStringLiteral("shutdown")), 1);
        QCOMPARE(probe({ QStringLiteral("state") })["mutex"], QStringLiteral("absent"));
    }
};

QTEST_GUILESS_MAIN(TestHostUnderWine)
#include "test_host_under_wine.moc"
