#pragma once
// A display as the scoreboard page behaves: it asks "/stato" with the last version it received,
// on one connection for as long as the server keeps it open, and after any other answer (a
// refusal) or a lost connection it waits two seconds before asking again. Event driven, so that
// one test thread can run many of them against the server's own thread.

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

class DisplaySimulato : public QObject {
public:
    // `sorgente`: the display's own (local) address; `host`: the server's.
    DisplaySimulato(int porta, const QString& sorgente, const QString& host = QStringLiteral("127.0.0.1"))
        : m_porta(porta)
        , m_sorgente(sorgente)
        , m_host(host)
    {
        m_pausa.setSingleShot(true);
        m_pausa.setTimerType(Qt::PreciseTimer);
        connect(&m_pausa, &QTimer::timeout, this, &DisplaySimulato::connetti);
    }
    ~DisplaySimulato() override { chiudi(); }

    void avvia() { connetti(); }

    qint64 ultimo() const { return m_ultimo; }
    int rifiuti() const { return m_rifiuti; }
    int risposte() const { return m_risposte; }

private:
    void chiudi()
    {
        if (!m_socket)
            return;
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }

    void connetti()
    {
        chiudi();
        m_socket = new QTcpSocket(this);
        m_buffer.clear();
        m_inAttesa = false;
        connect(m_socket, &QTcpSocket::connected, this, &DisplaySimulato::chiedi);
        connect(m_socket, &QTcpSocket::readyRead, this, &DisplaySimulato::leggi);
        connect(m_socket, &QTcpSocket::disconnected, this, &DisplaySimulato::persa);
        connect(m_socket, &QTcpSocket::errorOccurred, this, &DisplaySimulato::persa);
        if (!m_sorgente.isEmpty() && !m_socket->bind(QHostAddress(m_sorgente))) {
            riprova();
            return;
        }
        m_socket->connectToHost(m_host, static_cast<quint16>(m_porta));
    }

    void chiedi()
    {
        const QByteArray v = m_ultimo >= 0 ? "?v=" + QByteArray::number(m_ultimo) : QByteArray();
        m_inAttesa = true;
        m_socket->write("GET /stato" + v + " HTTP/1.1\r\nHost: " + m_host.toLatin1() + "\r\n\r\n");
    }

    void riprova()
    {
        chiudi();
        m_pausa.start(2000); // the page's pause after anything but an answer
    }

    void persa()
    {
        // Closed after a complete answer: the next request on a new connection at once.
        if (!m_inAttesa) {
            chiudi();
            QTimer::singleShot(0, this, &DisplaySimulato::connetti);
            return;
        }
        riprova();
    }

    void leggi()
    {
        m_buffer += m_socket->readAll();
        const qsizetype fine = m_buffer.indexOf("\r\n\r\n");
        if (fine < 0)
            return;
        const QList<QByteArray> righe = m_buffer.left(fine).split('\n');
        const int status = righe.value(0).split(' ').value(1).toInt();
        qsizetype lunghezza = 0;
        bool chiusa = false;
        for (const QByteArray& r : righe) {
            const QByteArray riga = r.trimmed().toLower();
            if (riga.startsWith("content-length:"))
                lunghezza = riga.mid(15).trimmed().toLongLong();
            if (riga.startsWith("connection:") && riga.contains("close"))
                chiusa = true;
        }
        if (m_buffer.size() - (fine + 4) < lunghezza)
            return;
        const QByteArray body = m_buffer.mid(fine + 4, lunghezza);
        m_buffer.remove(0, fine + 4 + lunghezza);
        m_inAttesa = false;
        if (status != 200) {
            ++m_rifiuti;
            riprova();
            return;
        }
        ++m_risposte;
        m_ultimo = QJsonDocument::fromJson(body).object().value(QStringLiteral("v")).toInteger(m_ultimo);
        if (chiusa) {
            chiudi();
            QTimer::singleShot(0, this, &DisplaySimulato::connetti);
        } else {
            chiedi();
        }
    }

    int m_porta = 0;
    QString m_sorgente;
    QString m_host;
    QPointer<QTcpSocket> m_socket;
    QByteArray m_buffer;
    QTimer m_pausa;
    bool m_inAttesa = false;
    qint64 m_ultimo = -1;
    int m_rifiuti = 0;
    int m_risposte = 0;
};
