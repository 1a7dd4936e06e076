#pragma once
// A raw HTTP/1.1 client for the scoreboard tests: one request per connection, blocking reads, so
// that a test can hold polls open, read headers as sent and count connections.

#include <QByteArray>
#include <QElapsedTimer>
#include <QMap>
#include <QTcpSocket>
#include <QTest>

#include <memory>

struct RispostaHttp {
    int status = 0; // 0: no answer
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    bool chiusa = false; // the server closed the connection after the answer
};

class RichiestaHttp {
public:
    // `host`: the server's address; `sorgente`: the client's own address (a local one), so that
    // one test can be several devices.
    RichiestaHttp(int porta, const QByteArray& metodo, const QByteArray& path,
                  const QString& host = QStringLiteral("127.0.0.1"), const QString& sorgente = {})
        : m_socket(std::make_unique<QTcpSocket>())
        , m_porta(porta)
        , m_host(host.toLatin1())
    {
        if (!sorgente.isEmpty() && !m_socket->bind(QHostAddress(sorgente)))
            return;
        m_socket->connectToHost(host, static_cast<quint16>(porta));
        if (!m_socket->waitForConnected(3000))
            return;
        if (!metodo.isEmpty())
            invia(metodo, path);
    }

    void invia(const QByteArray& metodo, const QByteArray& path)
    {
        m_socket->write(metodo + " " + path + " HTTP/1.1\r\nHost: " + m_host + ":" + QByteArray::number(m_porta)
                        + "\r\n\r\n");
        m_socket->flush();
    }

    bool connessa() const { return m_socket->state() == QAbstractSocket::ConnectedState; }

    // Whether an answer has begun to arrive within `ms`.
    bool arrivata(int ms)
    {
        if (m_socket->bytesAvailable() > 0)
            return true;
        return m_socket->waitForReadyRead(ms);
    }

    // `chiusura`: also wait a moment to see whether the server closes the connection.
    RispostaHttp leggi(int ms = 5000, bool chiusura = false)
    {
        RispostaHttp r;
        QElapsedTimer t;
        t.start();
        QByteArray dati;
        qsizetype fineTesta = -1;
        qsizetype lunghezza = -1;
        while (t.elapsed() < ms) {
            dati += m_socket->readAll();
            if (fineTesta < 0) {
                fineTesta = dati.indexOf("\r\n\r\n");
                if (fineTesta >= 0) {
                    const QList<QByteArray> righe = dati.left(fineTesta).split('\n');
                    r.status = righe.value(0).split(' ').value(1).toInt();
                    for (qsizetype i = 1; i < righe.size(); ++i) {
                        const QByteArray riga = righe[i].trimmed();
                        const qsizetype due = riga.indexOf(':');
                        if (due > 0)
                            r.headers.insert(riga.left(due).trimmed().toLower(), riga.mid(due + 1).trimmed());
                    }
                    lunghezza = r.headers.value("content-length", "0").toLongLong();
                }
            }
            if (fineTesta >= 0 && dati.size() - (fineTesta + 4) >= lunghezza) {
                r.body = dati.mid(fineTesta + 4, lunghezza);
                break;
            }
            if (m_socket->state() != QAbstractSocket::ConnectedState && !m_socket->bytesAvailable())
                break;
            m_socket->waitForReadyRead(50);
        }
        // Closed by the server after the answer?
        if (r.status && chiusura) {
            QElapsedTimer c;
            c.start();
            while (c.elapsed() < 300 && m_socket->state() == QAbstractSocket::ConnectedState)
                m_socket->waitForDisconnected(50);
            r.chiusa = m_socket->state() != QAbstractSocket::ConnectedState;
        }
        return r;
    }

private:
    std::unique_ptr<QTcpSocket> m_socket;
    int m_porta = 0;
    QByteArray m_host;
};

inline RispostaHttp richiesta(int porta, const QByteArray& metodo, const QByteArray& path, int ms = 5000,
                              bool chiusura = false, const QString& host = QStringLiteral("127.0.0.1"),
                              const QString& sorgente = {})
{
    RichiestaHttp r(porta, metodo, path, host, sorgente);
    return r.leggi(ms, chiusura);
}
