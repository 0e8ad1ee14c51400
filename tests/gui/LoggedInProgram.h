#pragma once

#include "ProgramUnderTest.h"
#include "StandinScenarios.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

// The program logged in as the basic scenario's subscriber with comments (alice), its table
// refreshed, and the stand-in's log cleared: what a test does from there is all it logs.
class LoggedInProgramTest : public ProgramTest {
public:
    static std::vector<std::string> refreshQueries() {
        return {"getcurrenttime=1&application=-vkt210&notags=1",
                "listsnipesmain=1&application=-vkt210&notags=1&includecomments=1",
                "listsnipesmirror=1&application=-vkt210&notags=1"};
    }

protected:
    void logIn(const std::string& scenario = standinScenarios::basic()) {
        ASSERT_NO_FATAL_FAILURE(startStandin(scenario));
        pointAtStandin();
        account.userName.set(standinScenarios::kUser);
        account.password.set(standinScenarios::kPasswordEncoded);
        openProgram();
        loginDialog->hide();
        mainWindow->fetchSettings();
        refreshAndWait();
        standin().clearLog();
    }

    void refreshAndWait() {
        mainWindow->requestStatusRefresh();
        waitForControls(requests.refresh);
    }

    // Waits until the operation of `flag` is over and the controls are back.
    void waitForControls(const std::atomic<bool>& flag) {
        QTRY_VERIFY_WITH_TIMEOUT(!flag.load() && mainWindow->addButton->isEnabled() &&
                                     mainWindow->itemIdEdit->isEnabled(),
                                 kWait);
    }

    std::vector<std::string> queriesAfterLogin() {
        std::vector<std::string> queries;
        const std::string login =
            std::string("username=alice&password=") + standinScenarios::kPasswordEncoded + "&";
        for (std::string query : apiQueries()) {
            if (query.rfind(login, 0) == 0)
                query = query.substr(login.size());
            queries.push_back(query);
        }
        return queries;
    }
};

// Answers every box that opens while it lives: with `answer` where the box offers it, with its
// default button elsewhere (an error box's OK); keeps the texts in the order shown.
class QuestionAnswerer {
public:
    explicit QuestionAnswerer(QMessageBox::StandardButton answer) : m_answer(answer) {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible())
                return;
            m_texts << box->text();
            QAbstractButton* button = box->button(m_answer);
            if (button == nullptr)
                button = box->defaultButton();
            if (button == nullptr && !box->buttons().isEmpty())
                button = box->buttons().first();
            if (button != nullptr)
                button->click();
        });
        m_timer.start();
    }
    const QStringList& texts() const { return m_texts; }

private:
    QMessageBox::StandardButton m_answer;
    QTimer m_timer;
    QStringList m_texts;
};
