#pragma once
// The scoreboard's HTTP server, on a thread of its own. It shares nothing with the UI thread: the
// UI side (TabelloneServer) reaches it only through queued calls and signals that carry copies.
// The HTTP work runs on libmicrohttpd's own polling threads (one per listening address); the
// state they read is guarded by one mutex, which only this worker's threads take.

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
    // `ascolto`: the IPv4 addresses to listen on besides loopback (private ranges only).
    ServerWorker(const QString& pagina, const QString& statoJson, const TabelloneConfig& config,
                 const QStringList& ascolto);
    ~ServerWorker() override;

    // The page's version: the first 12 hexadecimal digits of the MD5 of its UTF-8 bytes.
    static QString versionePagina(const QByteArray& pagina);

public slots:
    // Binds the first free port and starts serving: `avviato` or `errore`.
    void avvia();
    // A new document; the waiting polls are released when its text differs from the last one.
    void impostaStato(const QString& statoJson);
    // Addresses that appeared since the start (a network came up): listened on at the same port.
    void aggiungiIndirizzi(const QStringList& indirizzi);
    // Stops serving (answering every waiting poll first) and sends `fermato`.
    void ferma();

signals:
    void avviato(int porta);
    void errore(const QString& testo);
    void schermi(int numero);
    void fermato();

private:
    struct Richiesta;
    struct Attesa {
        Richiesta* richiesta = nullptr;
        MHD_Connection* connessione = nullptr;
        std::chrono::steady_clock::time_point scadenza;
    };

    // libmicrohttpd's callbacks (on its threads) call these.
    friend struct WorkerCallbacks;
    bool gestisciRichiesta(MHD_Connection* connection, const char* url, const char* method,
                           std::size_t* uploadDataSize, void** reqCls);
    void richiestaCompletata(void** reqCls);

    bool impostaStatoLocked(const QString& statoJson);
    void sbloccaAtteseLocked();
    void pulizia();
    void scadenze();
    void programmaScadenze();
    int connessioniAperte() const;
    // Starts a daemon on address:port; 0 on success, else the socket's error number.
    int apri(const QString& indirizzo, int porta, MHD_Daemon*& daemon);
    void chiudiTutto();

    const TabelloneConfig m_config;
    QStringList m_ascolto;
    QByteArray m_pagina;
    QString m_versionePagina;
    int m_porta = 0;
    std::vector<MHD_Daemon*> m_daemons;
    QStringList m_indirizziAperti;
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
    bool m_chiusura = false;
};
