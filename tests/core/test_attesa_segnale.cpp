#include "core/utils/attesa_segnale.h"

#include <QCoroTask>
#include <QtTest>

#include <optional>

namespace {

class Emettitore : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void fatto(int esito);
    void pronto();
};

QCoro::Task<> attendiValore(Emettitore* e, std::optional<std::optional<int>>* esito)
{
    *esito = co_await AttesaSegnale<int>(e, &Emettitore::fatto);
}

QCoro::Task<> attendiSegnale(Emettitore* e, std::optional<bool>* emesso)
{
    *emesso = co_await AttesaSegnale<>(e, &Emettitore::pronto);
}

enum class Azione { emette, distrutto, emetteEPoiDistrutto };

} // namespace

Q_DECLARE_METATYPE(Azione)
Q_DECLARE_METATYPE(std::optional<int>)

class TestAttesaSegnale : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The wait resumes from the event loop, never inside the emission or the destruction, and
    // always resumes: with the value when the signal came (even if the sender went before the
    // resumption), with none when the sender went first.
    void riprendeSempreDalCiclo_data()
    {
        QTest::addColumn<Azione>("azione");
        QTest::addColumn<std::optional<int>>("atteso");
        QTest::newRow("emitted") << Azione::emette << std::optional<int>(7);
        QTest::newRow("sender destroyed first") << Azione::distrutto << std::optional<int>();
        QTest::newRow("emitted, then destroyed before resuming") << Azione::emetteEPoiDistrutto
                                                                 << std::optional<int>(7);
    }
    void riprendeSempreDalCiclo()
    {
        QFETCH(Azione, azione);
        QFETCH(std::optional<int>, atteso);
        auto* e = new Emettitore;
        std::optional<std::optional<int>> esito;
        QCoro::Task<> attesa = attendiValore(e, &esito);
        QVERIFY(!attesa.isReady());
        if (azione != Azione::distrutto)
            emit e->fatto(7);
        if (azione != Azione::emette)
            delete e;
        QVERIFY(!esito); // not inside the emission or the destruction
        QTRY_VERIFY(esito.has_value());
        QCOMPARE(*esito, atteso);
        QVERIFY(attesa.isReady());
        if (azione == Azione::emette) {
            emit e->fatto(8); // a second emission resumes nothing
            QCoreApplication::processEvents();
            QCOMPARE(*esito, atteso);
            delete e;
        }
    }

    void segnaleSenzaValore()
    {
        auto* e = new Emettitore;
        std::optional<bool> emesso;
        QCoro::Task<> attesa = attendiSegnale(e, &emesso);
        emit e->pronto();
        QTRY_COMPARE(emesso, std::optional<bool>(true));

        std::optional<bool> dopoLaFine;
        QCoro::Task<> altra = attendiSegnale(e, &dopoLaFine);
        delete e;
        QTRY_COMPARE(dopoLaFine, std::optional<bool>(false));

        // A sender already gone: no wait at all.
        std::optional<bool> senza;
        QCoro::Task<> subito = attendiSegnale(nullptr, &senza);
        QCOMPARE(senza, std::optional<bool>(false));
    }
};

QTEST_MAIN(TestAttesaSegnale)
#include "test_attesa_segnale.moc"
