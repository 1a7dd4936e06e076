// Preloaded into both sides of bench_startup: at the first paint of a widget it prints the time
// since ORVENTO_BENCH_T0 (CLOCK_MONOTONIC, nanoseconds, set by the parent just before the launch)
// and ends the process at once. Links QtCore alone, which both sides load anyway.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

class FirstFrame : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            timespec ts{};
            clock_gettime(CLOCK_MONOTONIC, &ts);
            const long long now = static_cast<long long>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
            const long long t0 = qEnvironmentVariable("ORVENTO_BENCH_T0").toLongLong();
            std::printf("%lld\n", now - t0);
            std::fflush(stdout);
            _exit(0);
        }
        return false;
    }
};

// Runs inside the QApplication's constructor, on either side.
void installa()
{
    static FirstFrame filter;
    QCoreApplication::instance()->installEventFilter(&filter);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installa)
