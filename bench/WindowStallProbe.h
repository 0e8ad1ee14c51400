#pragma once

// Measuring what the user feels of work on other threads: the window thread's event loop is
// kept running while a probe timer notes the longest gap between its ticks.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <functional>

// Spins the window thread's event loop until `done` holds or `limitMs` pass.
inline bool runEventsUntil(const std::function<bool()>& done, int limitMs) {
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    check.setInterval(2);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    check.start();
    limit.start(limitMs);
    loop.exec();
    return done();
}

// A timer that should tick every `periodMs` on the window thread; any work that holds the
// thread shows as a longer gap between two ticks.
class StallProbe {
public:
    explicit StallProbe(int periodMs = 5) : m_periodMs(periodMs) {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(periodMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        m_largestNs = 0;
        m_ticks = 0;
        m_clock.start();
        m_lastNs = 0;
        m_timer.start();
    }
    void stop() {
        tick();
        m_timer.stop();
    }
    // The largest gap less the period asked for: how much longer than planned the thread was
    // away from its event loop.
    double stallMs() const { return std::max(0.0, m_largestNs / 1e6 - m_periodMs); }
    long ticks() const { return m_ticks; }

private:
    void tick() {
        const qint64 now = m_clock.nsecsElapsed();
        m_largestNs = std::max(m_largestNs, now - m_lastNs);
        m_lastNs = now;
        ++m_ticks;
    }

    int m_periodMs;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_largestNs = 0;
    long m_ticks = 0;
};
