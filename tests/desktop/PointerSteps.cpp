#include "PointerSteps.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QWidget>

#include <QTest>

namespace {
// One xdotool run sends a few events; it takes milliseconds.
constexpr std::chrono::seconds kToolLimit{10};
} // namespace

PointerSteps::PointerSteps() {
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
}

QString PointerSteps::unavailableReason() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        return QStringLiteral("needs an X display (run it through scripts/with-display); the "
                              "platform is \"%1\"")
            .arg(QGuiApplication::platformName());
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return QStringLiteral("needs xdotool for real pointer events (scripts/install-deps "
                              "installs it)");
    return {};
}

void PointerSteps::then(const QString& waitingFor, Condition ready, Action act,
                        std::chrono::milliseconds limit) {
    m_steps.push_back({waitingFor, std::move(ready), std::move(act), limit});
}

void PointerSteps::start() {
    m_stepStarted = std::chrono::steady_clock::now();
    m_timer.start();
}

void PointerSteps::tick() {
    if (m_finished)
        return;
    if (m_tool.state() != QProcess::NotRunning) {
        if (std::chrono::steady_clock::now() - m_stepStarted > kToolLimit)
            fail(QStringLiteral("xdotool %1 did not end").arg(m_toolArguments.join(' ')));
        return;
    }
    if (!m_toolArguments.isEmpty()) {
        const QStringList arguments = std::exchange(m_toolArguments, {});
        if (m_tool.exitStatus() != QProcess::NormalExit || m_tool.exitCode() != 0) {
            fail(QStringLiteral("xdotool %1 failed: %2")
                     .arg(arguments.join(' '), QString::fromLocal8Bit(m_tool.readAll())));
            return;
        }
        // The step's time starts once its events are sent.
        m_stepStarted = std::chrono::steady_clock::now();
    }
    if (m_steps.empty()) {
        m_finished = true;
        m_timer.stop();
        return;
    }
    Step& step = m_steps.front();
    if (!step.ready()) {
        if (std::chrono::steady_clock::now() - m_stepStarted > step.limit)
            fail(QStringLiteral("gave up after %1 ms waiting for: %2")
                     .arg(step.limit.count())
                     .arg(step.waitingFor));
        return;
    }
    Action act = std::move(step.act);
    m_steps.pop_front();
    m_stepStarted = std::chrono::steady_clock::now();
    if (act)
        act();
}

void PointerSteps::fail(const QString& why) {
    m_failure = why;
    m_finished = true;
    m_timer.stop();
    m_steps.clear();
    if (m_cleanUp)
        m_cleanUp();
}

void PointerSteps::runTool(const QStringList& arguments) {
    m_toolArguments = arguments;
    m_stepStarted = std::chrono::steady_clock::now();
    m_tool.setProcessChannelMode(QProcess::MergedChannels);
    m_tool.start(QStringLiteral("xdotool"), arguments);
}

void PointerSteps::click(QWidget* widget) {
    // Placed in the window's own coordinates, which the X server turns into the screen's where
    // the window manager has put the window. The server takes the move and the click in the
    // order sent, so the click lands where the pointer went. (Waiting for the move with --sync
    // would wait long when the pointer is already there.)
    const QPoint at = widget->mapTo(widget->window(), widget->rect().center());
    runTool({QStringLiteral("mousemove"), QStringLiteral("--window"),
             QString::number(widget->window()->winId()), QString::number(at.x()),
             QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

void PointerSteps::type(const QString& text) {
    runTool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

void PointerSteps::key(const QString& name) {
    runTool({QStringLiteral("key"), name});
}

bool PointerSteps::waitUntilFinished(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!m_finished && std::chrono::steady_clock::now() < until)
        QTest::qWait(20);
    return m_finished;
}
