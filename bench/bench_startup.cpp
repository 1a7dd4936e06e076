// Time to the first frame: the real start-up (the application's entry, as the host runs it) next
// to a minimal Qt window showing one line of text, built with the same compiler flags, each in a
// fresh process, interleaved, timed by the wall clock from the process's launch to the first paint
// of its top-level window.
//
//   build/bench/bench_startup [runs]
//
// The children run on the offscreen platform with a private home folder (kept across runs, as a
// laptop keeps its files between starts).

#include "api/orvento_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Reports the first paint of a top-level window and ends the process at once.
class FirstFrame : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && w->window()->isVisible()) {
                const qint64 t0 = qEnvironmentVariable("ORVENTO_BENCH_T0").toLongLong();
                std::printf("%lld\n", static_cast<long long>(monotonicNs() - t0));
                std::fflush(stdout);
                _exit(0);
            }
        }
        return false;
    }
};

int childReal(int argc, char** argv)
{
    if (orvento_app_create(argc, argv, nullptr, "orvento", 1280, 800) != 0)
        return 1;
    static FirstFrame filter;
    qApp->installEventFilter(&filter);
    return orvento_app_run();
}

int childMinimal(int argc, char** argv)
{
    QApplication app(argc, argv);
    FirstFrame filter;
    app.installEventFilter(&filter);
    // The plainest window whose first frame shows a line of text, as the application's does: text
    // needs the system's font database, which a blank window never opens.
    QWidget w;
    w.setWindowTitle(QStringLiteral("orvento"));
    auto* testo = new QLabel(QStringLiteral("Orvento"), &w);
    testo->move(40, 40);
    w.resize(1280, 800);
    w.show();
    return app.exec();
}

double runChild(const QString& self, const QString& mode, const QProcessEnvironment& env)
{
    QProcess p;
    QProcessEnvironment e = env;
    e.insert(QStringLiteral("ORVENTO_BENCH_T0"), QString::number(monotonicNs()));
    p.setProcessEnvironment(e);
    p.start(self, {mode});
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed().toLongLong() / 1e6;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--real") == 0)
        return childReal(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--minimal") == 0)
        return childMinimal(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 11;
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    const QString self = QCoreApplication::applicationFilePath();

    // Warm-up: file caches, and the real one's first-run files.
    runChild(self, QStringLiteral("--real"), env);
    runChild(self, QStringLiteral("--minimal"), env);
    QList<double> real, minimal;
    for (int i = 0; i < runs; ++i) {
        if (i % 2) {
            real << runChild(self, QStringLiteral("--real"), env);
            minimal << runChild(self, QStringLiteral("--minimal"), env);
        } else {
            minimal << runChild(self, QStringLiteral("--minimal"), env);
            real << runChild(self, QStringLiteral("--real"), env);
        }
        std::printf("run %d: real start-up %.1f ms, minimal window %.1f ms\n", i + 1, real.last(), minimal.last());
    }
    const double r = median(real), m = median(minimal);
    std::printf("median first frame: real %.1f ms, minimal %.1f ms, ratio %.2f (target <= 1.50)\n", r, m, r / m);
    return 0;
}
