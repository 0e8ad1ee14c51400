#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>

class QWidget;

// A user's session at a real desktop, step by step: each step waits, for a bounded time, until
// a condition holds on the window thread, then acts through the X server's test extension
// (xdotool), so pointer and keyboard reach the program as a user's do, through the same grabs,
// focus and window manager. A timer drives the steps, so they go on inside the modal loops
// that the program's own clicks open.
class PointerSteps : public QObject {
public:
    using Condition = std::function<bool()>;
    using Action = std::function<void()>;

    PointerSteps();

    // Why real pointer events cannot be sent here, or empty when they can.
    static QString unavailableReason();

    // Adds a step: waits up to `limit` until `ready` holds, then runs `act` (if any).
    void then(const QString& waitingFor, Condition ready, Action act = {},
              std::chrono::milliseconds limit = std::chrono::seconds(15));
    // Runs when a step fails, to end whatever modal loop the program is in.
    void onFailure(Action cleanUp) { m_cleanUp = std::move(cleanUp); }
    void start();

    bool finished() const { return m_finished; }
    // What went wrong, or empty.
    const QString& failure() const { return m_failure; }

    // The actions: a click of the left button at the middle of `widget`, typed text, a key
    // (by X key name, e.g. "Return" or "ctrl+a"). Each is one xdotool run; the next step waits
    // until it has ended.
    void click(QWidget* widget);
    void type(const QString& text);
    void key(const QString& name);

    // Waits, running the event loop, until the steps have finished or failed; false when they
    // have not ended within `limit`.
    bool waitUntilFinished(std::chrono::milliseconds limit);

private:
    struct Step {
        QString waitingFor;
        Condition ready;
        Action act;
        std::chrono::milliseconds limit;
    };

    void tick();
    void runTool(const QStringList& arguments);
    void fail(const QString& why);

    std::deque<Step> m_steps;
    QTimer m_timer;
    QProcess m_tool;
    QStringList m_toolArguments;
    std::chrono::steady_clock::time_point m_stepStarted;
    Action m_cleanUp;
    QString m_failure;
    bool m_finished = false;
};
