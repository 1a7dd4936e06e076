/*
 * Performs the WebSocket upgrade by hand on a plain TCP socket, then sends JSON commands as masked
 * text frames and reads the replies, one command at a time. connetti() has to succeed first; after
 * that valuta() goes through comando(), which sends with invia() and reads with leggiFrame() until
 * the reply carrying its own id turns up. Bytes received but not yet consumed stay in m_buffer
 * between calls, so a frame that comes early or in pieces is kept. The waits are the socket's
 * blocking calls, so no running event loop is needed.
 */
#pragma once
// A minimal client of headless Chromium's DevTools protocol over its WebSocket, for the page
// test: navigate and evaluate an expression. Blocking, text frames only.

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QUrl>

#include <optional>

class CdpClient {
public:
    // `wsUrl`: the page's "webSocketDebuggerUrl".
    bool connetti(const QString& wsUrl)
    {
        // QUrl::port() gives -1 for a URL that names no port, so `wsUrl` has to carry one.
        const QUrl u(wsUrl);
        m_socket.connectToHost(u.host(), static_cast<quint16>(u.port()));
        if (!m_socket.waitForConnected(5000))
            return false;
        m_socket.write("GET " + u.path().toUtf8() + " HTTP/1.1\r\nHost: " + u.host().toUtf8() + ":"
                       + QByteArray::number(u.port())
                       + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
                         "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        QByteArray risposta;
        QElapsedTimer t;
        t.start();
        while (!risposta.contains("\r\n\r\n") && t.elapsed() < 5000) {
            m_socket.waitForReadyRead(100);
            risposta += m_socket.readAll();
        }
        const qsizetype fine = risposta.indexOf("\r\n\r\n");
        if (fine < 0 || !risposta.startsWith("HTTP/1.1 101"))
            return false;
        // Bytes after the blank line already belong to the first frame; dropping them would put
        // leggiFrame() out of step with the stream.
        m_buffer = risposta.mid(fine + 4);
        return true;
    }

    // Sends a command and returns its "result" (none on error or time-out).
    std::optional<QJsonObject> comando(const QString& metodo, const QJsonObject& parametri = {}, int ms = 10000)
    {
        const int id = ++m_id;
        QJsonObject msg{{QStringLiteral("id"), id}, {QStringLiteral("method"), metodo}, {QStringLiteral("params"), parametri}};
        invia(QJsonDocument(msg).toJson(QJsonDocument::Compact));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            // Each read gets what is left of the total, so a run of unrelated messages cannot
            // stretch the wait: after 3000 of 10000 ms, 7000 remain.
            const std::optional<QByteArray> frame = leggiFrame(ms - static_cast<int>(t.elapsed()));
            if (!frame)
                return std::nullopt;
            const QJsonObject o = QJsonDocument::fromJson(*frame).object();
            // Events the browser sends by itself have no id, which reads as 0; ids start at 1, so
            // an event is never taken for the reply and the loop reads on.
            if (o.value(QStringLiteral("id")).toInt() == id) {
                if (o.contains(QStringLiteral("error")))
                    return std::nullopt;
                return o.value(QStringLiteral("result")).toObject();
            }
        }
        return std::nullopt;
    }

    // The value of a JavaScript expression, as text.
    QString valuta(const QString& espressione)
    {
        const auto r = comando(QStringLiteral("Runtime.evaluate"),
                               {{QStringLiteral("expression"), espressione}, {QStringLiteral("returnByValue"), true}});
        if (!r)
            return {};
        // The command's result wraps a second "result" that describes the value. A failed command
        // and an expression without a value both end as an empty string.
        return r->value(QStringLiteral("result")).toObject().value(QStringLiteral("value")).toVariant().toString();
    }

private:
    void invia(const QByteArray& dati)
    {
        QByteArray frame;
        frame.append(char(0x81)); // final text frame
        const quint32 chiave = QRandomGenerator::global()->generate();
        // The top bit announces the mask, which the protocol requires from a client. Below 126 the
        // length sits in the low seven bits; otherwise they hold 126 and two bytes follow, high
        // byte first: 300 gives 0x01 0x2c.
        if (dati.size() < 126) {
            frame.append(char(0x80 | dati.size()));
        } else {
            frame.append(char(0x80 | 126));
            frame.append(char((dati.size() >> 8) & 0xff));
            frame.append(char(dati.size() & 0xff));
        }
        const char maschera[4] = {char(chiave >> 24), char(chiave >> 16), char(chiave >> 8), char(chiave)};
        frame.append(maschera, 4);
        for (qsizetype i = 0; i < dati.size(); ++i)
            frame.append(char(dati[i] ^ maschera[i % 4]));
        m_socket.write(frame);
        m_socket.flush();
    }

    // Waits until m_buffer holds at least `n` bytes. The clock is the caller's, so successive
    // calls for one message share a single limit.
    bool riempi(qsizetype n, QElapsedTimer& t, int ms)
    {
        while (m_buffer.size() < n) {
            if (t.elapsed() > ms)
                return false;
            m_socket.waitForReadyRead(50);
            m_buffer += m_socket.readAll();
        }
        return true;
    }

    // Joins fragments until one has the final bit. The header is only peeked at, and a frame
    // leaves m_buffer once its payload is complete. Server frames are unmasked, so the payload
    // follows the length directly.
    std::optional<QByteArray> leggiFrame(int ms)
    {
        QElapsedTimer t;
        t.start();
        QByteArray messaggio;
        for (;;) {
            if (!riempi(2, t, ms))
                return std::nullopt;
            const bool finale = (quint8(m_buffer[0]) & 0x80) != 0;
            quint64 lunghezza = quint8(m_buffer[1]) & 0x7f;
            qsizetype testa = 2;
            if (lunghezza == 126) {
                if (!riempi(4, t, ms))
                    return std::nullopt;
                lunghezza = (quint64(quint8(m_buffer[2])) << 8) | quint8(m_buffer[3]);
                testa = 4;
            } else if (lunghezza == 127) {
                if (!riempi(10, t, ms))
                    return std::nullopt;
                lunghezza = 0;
                for (int i = 0; i < 8; ++i)
                    lunghezza = (lunghezza << 8) | quint8(m_buffer[2 + i]);
                testa = 10;
            }
            if (!riempi(testa + qsizetype(lunghezza), t, ms))
                return std::nullopt;
            messaggio += m_buffer.mid(testa, qsizetype(lunghezza));
            m_buffer.remove(0, testa + qsizetype(lunghezza));
            if (finale)
                return messaggio;
        }
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
    int m_id = 0;
};
