#pragma once
// The one injectable clock and the configurable durations. Production code never reads the system
// time or hard-codes a pause directly: tests run the splash, the synchroniser's pauses and the long
// poll in milliseconds by scaling the durations.

#include <QDateTime>

#include <chrono>

class Clock {
public:
    virtual ~Clock() = default;

    // Local date and time now.
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
    // Milliseconds since the epoch.
    virtual qint64 nowMs() const { return QDateTime::currentMSecsSinceEpoch(); }

    // Scales a nominal duration (as the product specifies it) to the one to use. 1.0 in
    // production; tests set a small factor.
    double durationScale() const { return m_scale; }
    void setDurationScale(double scale) { m_scale = scale; }
    int ms(qint64 nominalMs) const
    {
        const double v = static_cast<double>(nominalMs) * m_scale;
        return v < 1.0 && nominalMs > 0 ? 1 : static_cast<int>(v);
    }
    int ms(std::chrono::milliseconds nominal) const { return ms(nominal.count()); }

private:
    double m_scale = 1.0;
};

// A clock whose time only moves when told to (tests).
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 10), QTime(18, 30)))
        : m_now(std::move(start))
        , m_ms(m_now.toMSecsSinceEpoch())
    {
    }
    QDateTime now() const override { return m_now; }
    // Kept beside the date-time: converting a local time at every reading would cost what the
    // system clock does not (benchmarks run on this clock).
    qint64 nowMs() const override { return m_ms; }
    void set(const QDateTime& t)
    {
        m_now = t;
        m_ms = t.toMSecsSinceEpoch();
    }
    void advanceMs(qint64 ms)
    {
        m_now = m_now.addMSecs(ms);
        m_ms = m_now.toMSecsSinceEpoch();
    }

private:
    QDateTime m_now;
    qint64 m_ms = 0;
};
