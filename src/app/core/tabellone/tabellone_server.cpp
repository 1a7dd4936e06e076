/*
 * Runs a `ServerWorker` on a thread of its own and drives it from the UI side with queued calls,
 * while the worker answers by signals. `start` builds the thread and suspends until the worker
 * reports a port, reports an error or time runs out. The last document is kept here whether or not
 * a server runs, and `m_porta` is the mark that the worker can receive updates. `rilascia` is the
 * common end of failed starts, stops and destruction.
 */
#include "tabellone_server.h"

#include "server_worker.h"

#include <QThread>

#include <QCoroSignal>
#include <QCoroTimer>

TabelloneServer::TabelloneServer(TabelloneConfig config, QObject* parent)
    : QObject(parent)
    , m_config(config)
{
}

TabelloneServer::~TabelloneServer()
{
    // A blocking call returns only once the worker's thread has run it, so that thread must be
    // running.
    if (m_worker && m_thread && m_thread->isRunning())
        QMetaObject::invokeMethod(m_worker, &ServerWorker::ferma, Qt::BlockingQueuedConnection);
    rilascia();
}

QCoro::Task<std::optional<QString>> TabelloneServer::start(QString pagina)
{
    if (m_thread)
        co_return std::nullopt;
    // The object may be destroyed while the coroutine is suspended; no member may be touched after
    // a wait until this is checked.
    QPointer<TabelloneServer> self(this);
    m_avvioInCorso = true;
    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("tabellone"));
    auto* worker = new ServerWorker(pagina, m_ultimoStato, m_config);
    worker->moveToThread(m_thread);
    m_worker = worker;
    connect(m_thread, &QThread::started, worker, &ServerWorker::avvia);
    connect(m_thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &ServerWorker::avviato, this, [this](int porta) {
        m_porta = porta;
        // The document may have changed since the worker was built: `updateStato` only stores it
        // while there is no port.
        if (m_worker)
            QMetaObject::invokeMethod(m_worker, "impostaStato", Qt::QueuedConnection, Q_ARG(QString, m_ultimoStato));
        if (m_avvioInCorso)
            emit avvioConcluso(QString());
    });
    connect(worker, &ServerWorker::errore, this, [this](const QString& testo) {
        if (m_avvioInCorso)
            emit avvioConcluso(testo);
    });
    connect(worker, &ServerWorker::schermi, this, [this](int n) { m_schermi = n; });
    connect(worker, &ServerWorker::fermato, this, &TabelloneServer::fermatoRicevuto);
    m_thread->start();

    // No value means timeout, an empty text means listening, any other text is the worker's error.
    const auto esito = co_await qCoro(this, &TabelloneServer::avvioConcluso, m_config.avvioMax);
    if (!self)
        co_return QStringLiteral("Impossibile attivare il tabellone: servizio chiuso");
    m_avvioInCorso = false;
    if (esito && esito->isEmpty() && m_porta)
        co_return std::nullopt;
    rilascia();
    if (!esito)
        co_return QStringLiteral("Impossibile attivare il tabellone: il server non ha risposto in tempo");
    co_return *esito;
}

QCoro::Task<> TabelloneServer::stop()
{
    QPointer<TabelloneServer> self(this);
    if (m_worker && m_porta) {
        QMetaObject::invokeMethod(m_worker, &ServerWorker::ferma, Qt::QueuedConnection);
        co_await qCoro(this, &TabelloneServer::fermatoRicevuto, m_config.stopMax);
        if (!self)
            co_return;
    }
    rilascia();
}

void TabelloneServer::rilascia()
{
    if (m_thread) {
        // The worker's loop ends; the worker is deleted on its thread as it finishes.
        m_thread->quit();
        // Destroying a `QThread` that still runs aborts the program, so the wait comes first.
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    m_worker = nullptr;
    m_porta.reset();
    m_schermi = 0;
}

void TabelloneServer::updateStato(const QString& statoJson)
{
    if (statoJson == m_ultimoStato)
        return;
    m_ultimoStato = statoJson;
    if (m_worker && m_porta)
        QMetaObject::invokeMethod(m_worker, "impostaStato", Qt::QueuedConnection, Q_ARG(QString, statoJson));
}
