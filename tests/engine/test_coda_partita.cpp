// The synchronisation items of one scripted match, compared with the items recorded once: a change
// to how the engine writes or queues must not change what the portal receives (same items, same
// texts, same order). Run with ORVENTO_REGISTRA_CODA=1 to record the fixture again.

#include "test_events_common.h"

#include <QFile>

using namespace EventiTest;

namespace {

// Whatever the operations return, the script goes on: the items tell what was recorded.
template <typename T>
void fai(T&&)
{
}

QString percorsoAtteso()
{
    return qEnvironmentVariable("ORVENTO_SOURCE_DIR") + QStringLiteral("/tests/engine/data/coda_partita.txt");
}

// The whole scripted match; returns the queued items in order.
QStringList giocaPartita(EngineFixture& f)
{
    RefereeNotifier& e = f.engine();
    e.loadGaraData(EngineFixture::kGaraId);
    // Line-ups through the engine, with a rotation each way for the away team.
    for (int p = 1; p <= 6; ++p) {
        avanza(f);
        fai(e.insFormazione(QStringLiteral("A"), p, p));
        fai(e.insFormazione(QStringLiteral("B"), 20 + p, p));
    }
    fai(e.ruotaFormazioneDX(QStringLiteral("B")));
    fai(e.ruotaFormazioneSX(QStringLiteral("B")));
    fai(e.setPossessoPalla(QStringLiteral("A")));
    avanza(f);
    fai(e.iniziaSet(f.clock->now()));

    // Points with side-outs both ways.
    for (const char* co : {"C", "C", "O", "O", "C", "O", "C", "C"})
        fai(punto(f, co));
    avanza(f);
    fai(e.registraTimeout(QStringLiteral("O")));
    avanza(f);
    fai(e.registraSostituzioni({{false, 7, 3, QStringLiteral("SO")}}, QStringLiteral("A"), QStringLiteral("C")));
    avanza(f);
    fai(e.registraLiberoIn(30, 25, QStringLiteral("B"), QStringLiteral("O")));
    fai(punto(f, "O"));
    avanza(f);
    fai(e.registraSanzione(true, std::nullopt, QStringLiteral("O"), QStringLiteral("RG"), std::nullopt));
    avanza(f);
    fai(e.registraSanzione(false, QStringLiteral("24"), QStringLiteral("O"), QStringLiteral("PE"), QStringLiteral("A")));
    avanza(f);
    fai(e.annullaUltimoScout());
    fai(punto(f, "C"));
    avanza(f);
    fai(e.annullaUltimoScout());
    fai(e.registraSostituzioni({{true, 3, 7, QStringLiteral("SO")}}, QStringLiteral("A"), QStringLiteral("C")));

    // To the set end, confirmed; then the second set's line-ups and start.
    portaA(f, 25, 20);
    avanza(f);
    fai(e.confermaFineSet(QStringLiteral("18:30")));
    for (int p = 1; p <= 6; ++p) {
        avanza(f);
        fai(e.insFormazione(QStringLiteral("A"), p, p));
        fai(e.insFormazione(QStringLiteral("B"), 20 + p, p));
    }
    avanza(f);
    fai(e.iniziaSet(f.clock->now()));
    for (const char* co : {"O", "O", "C", "O", "C", "C"})
        fai(punto(f, co));
    avanza(f);
    fai(e.registraTimeout(QStringLiteral("C")));
    avanza(f);
    fai(e.annullaUltimoScout());
    return f.coda();
}

} // namespace

class TestCodaPartita : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameItemsAsRecorded()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        const QStringList coda = giocaPartita(f);

        // The script really played the match it means to.
        const QStringList nomi = nomiCoda(f, 0);
        for (const char* atteso : {"InsSet", "InsFormazione", "RuotaFormazioneDX", "RuotaFormazioneSX", "PossessoPalla",
                                   "SalvaScout:SS", "SalvaScout:PT", "SalvaScout:TO", "SalvaScout:SO", "SalvaScout:LI",
                                   "SalvaScout:RG", "SalvaScout:PE", "EliminaScout", "SalvaScout:SE"})
            QVERIFY2(std::any_of(nomi.begin(), nomi.end(),
                                 [&](const QString& n) { return n.startsWith(QString::fromLatin1(atteso)); }),
                     atteso);
        QCOMPARE(f.engine().state().currentSetNumber, 2);

        QFile file(percorsoAtteso());
        if (qEnvironmentVariableIsSet("ORVENTO_REGISTRA_CODA")) {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(coda.join(QLatin1Char('\n')).toUtf8() + '\n');
            QSKIP("fixture recorded");
        }
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(percorsoAtteso()));
        const QStringList attesi = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (int i = 0; i < std::min(coda.size(), attesi.size()); ++i)
            QCOMPARE(coda.at(i), attesi.at(i));
        QCOMPARE(coda.size(), attesi.size());
    }
};

QTEST_GUILESS_MAIN(TestCodaPartita)
#include "test_coda_partita.moc"
