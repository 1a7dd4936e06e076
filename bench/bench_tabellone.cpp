// The scoreboard's fan-out: N displays hold a long poll open on loopback, each from its own address
// (127.0.1.x), and one score change is sent. The figures are the time from the change to the last
// display's complete answer, and the process CPU used per second while the polls wait, for 200
// displays next to 1 display in the same run.
//
//   build/bench/bench_tabellone
//
// The request-rate limit is raised for the run: every iteration is one request per display, far
// more often than a real display asks; all other limits and the production code path are as
// shipped.

#include "core/tabellone/tabellone_server.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <QCoro/QCoroTask>
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Display {
    int fd = -1;
    std::string ricevuto;
};

// N keep-alive connections, each bound to its own loopback address.
class Displays {
public:
    Displays(int n, int porta)
        : m_epoll(epoll_create1(0))
    {
        for (int i = 0; i < n; ++i) {
            Display d;
            d.fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in locale{};
            locale.sin_family = AF_INET;
            locale.sin_addr.s_addr = htonl((127u << 24) | (1u << 8) | static_cast<unsigned>(i + 1));
            if (bind(d.fd, reinterpret_cast<sockaddr*>(&locale), sizeof(locale)) != 0)
                throw std::runtime_error("bind");
            sockaddr_in server{};
            server.sin_family = AF_INET;
            server.sin_port = htons(static_cast<uint16_t>(porta));
            server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(d.fd, reinterpret_cast<sockaddr*>(&server), sizeof(server)) != 0)
                throw std::runtime_error("connect");
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.u32 = static_cast<uint32_t>(i);
            epoll_ctl(m_epoll, EPOLL_CTL_ADD, d.fd, &ev);
            m_displays.push_back(d);
        }
    }
    ~Displays()
    {
        for (Display& d : m_displays)
            close(d.fd);
        close(m_epoll);
    }

    void chiedi(long long v)
    {
        const std::string req = "GET /stato?v=" + std::to_string(v) + " HTTP/1.1\r\nHost: x\r\n\r\n";
        for (Display& d : m_displays) {
            d.ricevuto.clear();
            if (send(d.fd, req.data(), req.size(), 0) != static_cast<ssize_t>(req.size()))
                throw std::runtime_error("send");
        }
    }

    // Waits until every display has a complete answer; false on a time-out or a refusal.
    bool attendiTutte(int timeoutMs)
    {
        std::size_t complete = 0;
        std::vector<bool> fatto(m_displays.size(), false);
        const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        epoll_event eventi[256];
        char buf[8192];
        while (complete < m_displays.size()) {
            const auto resto = std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
            if (resto.count() <= 0) {
                std::fprintf(stderr, "%zu of %zu answered\n", complete, m_displays.size());
                return false;
            }
            const int n = epoll_wait(m_epoll, eventi, 256, static_cast<int>(resto.count()));
            for (int k = 0; k < n; ++k) {
                Display& d = m_displays[eventi[k].data.u32];
                const ssize_t r = recv(d.fd, buf, sizeof(buf), 0);
                if (r <= 0) {
                    std::fprintf(stderr, "a display's connection closed after %zu bytes\n", d.ricevuto.size());
                    return false;
                }
                d.ricevuto.append(buf, static_cast<std::size_t>(r));
                const auto fine = d.ricevuto.find("\r\n\r\n");
                if (fine == std::string::npos || fatto[eventi[k].data.u32])
                    continue;
                if (d.ricevuto.compare(0, 12, "HTTP/1.1 200") != 0) {
                    std::fprintf(stderr, "answer: %s\n", d.ricevuto.substr(0, 200).c_str());
                    return false;
                }
                const auto cl = d.ricevuto.find("Content-Length: ");
                const std::size_t lunghezza = cl == std::string::npos ? 0 : std::stoul(d.ricevuto.substr(cl + 16));
                if (d.ricevuto.size() >= fine + 4 + lunghezza) {
                    fatto[eventi[k].data.u32] = true;
                    ++complete;
                }
            }
        }
        return true;
    }

private:
    int m_epoll;
    std::vector<Display> m_displays;
};

std::string documento(long long punti)
{
    return R"({"modo":"set","refertoAperto":true,"sinistra":"casa","posizione":"casaSinistra","campionato":"Serie C","set":2,"garaTerminata":false,"maxTimeout":2,"casa":{"nome":"Forlì","setVinti":1,"punti":)"
        + std::to_string(punti)
        + R"(,"timeout":1,"battuta":true},"ospite":{"nome":"Cesena","setVinti":0,"punti":12,"timeout":0,"battuta":false},"parziali":[{"set":1,"casa":25,"ospite":20}]})";
}

void BM_Tabellone(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    TabelloneConfig c;
    c.primaPorta = 18080;
    c.numeroPorte = 50;
    c.maxRichiestePerTick = 1000000;
    TabelloneServer server(c);
    long long punti = 0;
    server.updateStato(QString::fromStdString(documento(punti)));
    if (QCoro::waitFor(server.start(QStringLiteral("<html>__VERSIONE_PAGINA__</html>")))) {
        state.SkipWithError("the server did not start");
        return;
    }
    Displays displays(n, *server.porta());
    long long v = 0;

    // Idle: the polls wait, nothing changes.
    displays.chiedi(v);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const double idleCpu = (cpuSeconds() - cpu0)
        / std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    for (auto _ : state) {
        state.PauseTiming();
        // The polls of this iteration are already waiting (the first from the idle phase).
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        state.ResumeTiming();
        server.updateStato(QString::fromStdString(documento(++punti)));
        if (!displays.attendiTutte(5000)) {
            state.SkipWithError("a display got no answer");
            break;
        }
        state.PauseTiming();
        displays.chiedi(++v);
        state.ResumeTiming();
    }
    state.counters["displays"] = n;
    state.counters["idle_cpu_ms_per_s"] = idleCpu * 1000.0;
    QCoro::waitFor(server.stop());
}

} // namespace

BENCHMARK(BM_Tabellone)->Arg(1)->Arg(200)->Unit(benchmark::kMicrosecond)->Iterations(100)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
