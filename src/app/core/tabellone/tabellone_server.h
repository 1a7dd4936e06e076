#pragma once
// The UI side of the scoreboard server: starts the worker thread, hands it the documents and reads
// back its port and display count. Used only from the UI thread; the worker gets copies only.

#include "tabellone_config.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <optional>

class QThread;
class ServerWorker;

class TabelloneServer : public QObject {
    Q_OBJECT
public:
    explicit TabelloneServer(TabelloneConfig config = {}, QObject* parent = nullptr);
    ~TabelloneServer() override;

    // Starts the worker with the page and waits until it listens (at most `avvioMax`) on every
    // IPv4 address of the machine. Returns the failure's description, or none once running. After
    // a failure nothing of the worker is left.
    QCoro::Task<std::optional<QString>> start(QString pagina);
    // Asks the worker to stop and waits at most `stopMax` for it; then ends it.
    QCoro::Task<> stop();
    // Hands the document over when its JSON text differs from the last one (kept also while
    // stopped, so that the next start begins with it).
    void updateStato(const QString& statoJson);

    // The port the server listens on; none when not running.
    std::optional<int> porta() const { return m_porta; }
    int schermi() const { return m_schermi; }
    const TabelloneConfig& config() const { return m_config; }
    void setConfig(const TabelloneConfig& config) { m_config = config; }

signals:
    // Internal: the worker's answer to the start (empty text: listening).
    void avvioConcluso(const QString& errore);
    // Internal: the worker's stop confirmation.
    void fermatoRicevuto();

private:
    void rilascia();

    TabelloneConfig m_config;
    QThread* m_thread = nullptr;
    QPointer<ServerWorker> m_worker;
    std::optional<int> m_porta;
    int m_schermi = 0;
    QString m_ultimoStato;
    bool m_avvioInCorso = false;
};
