#pragma once
// The scoreboard's HTTP server, on a thread of its own. It shares nothing with the UI thread: the
// UI side (TabelloneServer) reaches it only through queued calls and signals that carry copies.
// The HTTP work runs on libmicrohttpd's own polling thread, listening on every IPv4 address of the
// machine; the state it reads is guarded by one mutex, which only this worker's threads take.
//
// What keeps the displays served when a device misbehaves: a connection must complete a
// request's headers within `testaMax` of its opening (or of its previous answer), else it is shut
// down; one address holds at most `maxConnessioniPerIndirizzo` connections; and over the
// connection cap the refused displays take turns: each refused address is queued in arrival
// order, the places that free up go to the head of the queue, and while anyone waits every answer
// closes its connection, so that a served display gives its place back after its update.

#include "tabellone_config.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;

class ServerWorker : public QObject {
    Q_OBJECT
public:
    ServerWorker(const QString& pagina, const QString& statoJson, const TabelloneConfig& config);
    ~ServerWorker() override;

    // The page's version: the first 12 hexadecimal digits of the MD5 of its UTF-8 bytes.
    static QString versionePagina(const QByteArray& pagina);

public slots:
    // Binds the first free port and starts serving: `avviato` or `errore`.
    void avvia();
    // A new document; the waiting polls are released when its text differs from the last one.
    void impostaStato(const QString& statoJson);
    // Stops serving (answering every waiting poll first) and sends `fermato`.
    void ferma();

signals:
    void avviato(int porta);
    void errore(const QString& testo);
    void schermi(int numero);
    void fermato();

private:
    struct Richiesta;
    struct Connessione;
    struct Turno {
        QString indirizzo;
        std::chrono::steady_clock::time_point visto;
    };
    struct Attesa {
        Richiesta* richiesta = nullptr;
        MHD_Connection* connessione = nullptr;
        std::chrono::steady_clock::time_point scadenza;
    };

    // libmicrohttpd's callbacks (on its threads) call these.
    friend struct WorkerCallbacks;
    bool gestisciRichiesta(MHD_Connection* connection, const char* url, const char* method,
                           std::size_t* uploadDataSize, void** reqCls);
    void richiestaCompletata(MHD_Connection* connection, void** reqCls);
    void connessioneNotificata(void** socketContext, bool aperta, MHD_Connection* connection);
    // Whether a request may take a place now (under the connection cap, in its turn); a refused
    // address is queued. Under the lock.
    bool ammettiLocked(Connessione* c, const QString& indirizzo);

    bool impostaStatoLocked(const QString& statoJson);
    void sbloccaAtteseLocked();
    void pulizia();
    void scadenze();
    void programmaScadenze();
    // Shuts down the connections that have not completed their headers in time. Under the lock.
    void chiudiTesteScaduteLocked(std::chrono::steady_clock::time_point adesso);
    // Starts the daemon on port; 0 on success, else the socket's error number.
    int apri(int porta, MHD_Daemon*& daemon);
    void chiudiTutto();

    const TabelloneConfig m_config;
    QByteArray m_pagina;
    QString m_versionePagina;
    int m_porta = 0;
    MHD_Daemon* m_daemon = nullptr;
    QTimer* m_pulizia = nullptr;
    QTimer* m_scadenze = nullptr;
    int m_schermiRiportati = -1;
    std::atomic<int> m_inVolo{0};

    // Guarded by m_mutex: read and written by the HTTP threads and by this worker's thread.
    mutable std::mutex m_mutex;
    QByteArray m_body;
    QString m_ultimoStato;
    qint64 m_versione = -1;
    std::vector<Attesa> m_attese;
    QHash<QString, std::chrono::steady_clock::time_point> m_ultimoVisto;
    QHash<QString, int> m_attesePerIndirizzo;
    QHash<QString, int> m_richieste;
    std::vector<Connessione*> m_connessioni;
    QList<Turno> m_turni;
    int m_posti = 0; // connections holding a place under the cap
    bool m_chiusura = false;
};
