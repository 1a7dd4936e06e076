// Time to the first frame: the real program (build/bin/orvento, the host that loads data/libapp.so)
// next to a minimal Qt window built as a program of its own with the same compiler flags and
// linking QtWidgets alone (bench_minimal_window). Both are launched the same way: a fresh process
// with the same environment and the same probe preloaded (bench_first_frame_probe, QtCore only),
// which prints the wall-clock time from the launch to the first paint of a widget and ends the
// process. The two sides are interleaved; medians and their ratio are printed.
//
//   build/bench/bench_startup [runs]
//
// The children run on the offscreen platform with a private home folder (kept across runs, as a
// laptop keeps its files between starts).

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

double runChild(const QString& program, const QProcessEnvironment& env)
{
    QProcess p;
    QProcessEnvironment e = env;
    e.insert(QStringLiteral("ORVENTO_BENCH_T0"), QString::number(monotonicNs()));
    p.setProcessEnvironment(e);
    p.start(program, {});
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    bool ok = false;
    const qint64 ns = QString::fromLatin1(p.readAllStandardOutput()).trimmed().toLongLong(&ok);
    if (!ok) {
        std::fprintf(stderr, "%s drew no frame\n", qPrintable(program));
        std::exit(1);
    }
    return ns / 1e6;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 11;
    const QDir benchDir(QCoreApplication::applicationDirPath());
    const QString real = benchDir.filePath(QStringLiteral("../bin/orvento"));
    const QString minimal = benchDir.filePath(QStringLiteral("bench_minimal_window"));
    const QString probe = benchDir.filePath(QStringLiteral("libbench_first_frame_probe.so"));
    for (const QString& f : {real, minimal, probe}) {
        if (!QFileInfo::exists(f)) {
            std::fprintf(stderr, "missing %s: build the targets orvento, app and bench_startup\n", qPrintable(f));
            return 1;
        }
    }

    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("APPDATA"), home.filePath(QStringLiteral("appdata")));
    env.insert(QStringLiteral("LD_PRELOAD"), QFileInfo(probe).canonicalFilePath());

    // Warm-up: file caches, and the real one's first-run files.
    runChild(real, env);
    runChild(minimal, env);
    QList<double> r, m;
    for (int i = 0; i < runs; ++i) {
        if (i % 2) {
            r << runChild(real, env);
            m << runChild(minimal, env);
        } else {
            m << runChild(minimal, env);
            r << runChild(real, env);
        }
        std::printf("run %d: real start-up %.1f ms, minimal window %.1f ms\n", i + 1, r.last(), m.last());
    }
    const double mr = median(r), mm = median(m);
    std::printf("median first frame: real %.1f ms, minimal %.1f ms, ratio %.2f (target <= 1.50)\n", mr, mm, mr / mm);
    return 0;
}
