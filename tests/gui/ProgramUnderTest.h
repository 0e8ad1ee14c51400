#pragma once

#include "StandinFixture.h"
#include "StandinScenarios.h"
#include "TempFolderPaths.h"
#include "desktop/NullSecretStore.h"
#include "desktop/SecretStore.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/BackupUploadDialog.h"
#include "dialogs/EditSnipeDialog.h"
#include "dialogs/LoginDialog.h"
#include "dialogs/PreferencesDialog.h"
#include "dialogs/SubscriptionDialog.h"
#include "login/Credentials.h"
#include "main/MainWindow.h"
#include "main/ProgramWindows.h"
#include "operations/Session.h"
#include "operations/SnipeOperations.h"
#include "table/SnipeTable.h"
#include "table/TimeLeft.h"
#include "text/UrlCoding.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

// The whole program's windows, created in the program's order against a stand-in service, in a
// working folder of their own. The secret store is the null one: these tests run without a
// keyring (the keyring tests cover the real store).
class ProgramTest : public StandinTest {
protected:
    void SetUp() override {
        // Pages kept for support go to a data folder of the test's own, not the user's.
        if (const char* dataHome = std::getenv("XDG_DATA_HOME"))
            m_previousDataHome = dataHome;
        setenv("XDG_DATA_HOME", m_dataHome.path({}).c_str(), 1);
        m_previousFolder = QDir::currentPath();
        QDir::setCurrent(qpath(m_folder, {}));
    }

    void TearDown() override {
        closeProgram();
        QDir::setCurrent(m_previousFolder);
        if (m_previousDataHome)
            setenv("XDG_DATA_HOME", m_previousDataHome->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        StandinTest::TearDown();
    }

    // How long a test waits for the program's threads, which look for work every few seconds.
    static constexpr int kWait = 15000;

    // The program opened against the basic scenario, with alice's login set as if remembered.
    void openAsBasicUser() {
        ASSERT_NO_FATAL_FAILURE(startStandin(standinScenarios::basic()));
        pointAtStandin();
        openProgram();
        account.userName.set(standinScenarios::kUser);
        account.password.set(standinScenarios::kPasswordEncoded);
    }

    // The input row and the buttons that every operation disables while it runs.
    bool inputRowEnabled() {
        return mainWindow->addButton->isEnabled() && mainWindow->refreshButton->isEnabled() &&
               mainWindow->itemIdEdit->isEnabled() && mainWindow->groupList->isEnabled();
    }

    // The row of `table` (1 is the first below the headings) holding `itemId`; -1 when none.
    static int tableRowOf(const SnipeTable& table, const std::string& itemId) {
        for (int row = 1; row < table.rowCount(); ++row) {
            if (table.cell(ColItemId, row) == itemId)
                return row;
        }
        return -1;
    }
    int rowOf(const std::string& itemId) { return tableRowOf(mainWindow->snipeTable(), itemId); }

    // Points the program at the running stand-in, as the demo script does.
    void pointAtStandin() {
        const Endpoints e = endpoints();
        setenv("VEMLO_SERVICE_URL", e.serviceUrl.c_str(), 1);
        setenv("VEMLO_EBAY_US_URL", e.ebayUsUrl.c_str(), 1);
        setenv("VEMLO_EBAY_MOTORS_URL", e.ebayMotorsUrl.c_str(), 1);
        setenv("VEMLO_EBAY_DE_URL", e.ebayDeUrl.c_str(), 1);
        setenv("VEMLO_CA_FILE", e.caFile.c_str(), 1);
    }

    // A credentials file of the older two-line form: it logs in without a secret store.
    void rememberLogin(const std::string& user, const std::string& password) {
        m_folder.write("vemlo.ini", ScrambleLine(UrlEncode(user)) + "\n" +
                                        ScrambleLine(UrlEncode(password)) + "\n");
    }

    // The null secret store unless the test brings the real one.
    void createWindows(std::unique_ptr<SecretStore> store = std::make_unique<NullSecretStore>()) {
        m_windows = std::make_unique<ProgramWindows>(m_session, std::move(store));
        mainWindow = &m_windows->mainWindow();
        loginDialog = &m_windows->loginDialog();
        aboutDialog = &m_windows->aboutDialog();
        editDialog = &m_windows->editSnipeDialog();
        preferencesDialog = &m_windows->preferencesDialog();
        subscriptionDialog = &m_windows->subscriptionDialog();
        uploadDialog = &m_windows->backupUploadDialog();
    }

    void openProgram() {
        createWindows();
        mainWindow->show();
    }

    void closeProgram() {
        if (!mainWindow)
            return;
        mainWindow->close();
        // Let nested loops (a box, a settings request) unwind before the workers are joined.
        QTest::qWait(50);
        mainWindow->shutdownWorkers();
        m_workersStopped = mainWindow->workersStopped();
        mainWindow = nullptr;
        m_windows.reset();
    }

    // The windows destroyed as they are, the main window still shown: what a program does that
    // ends without closing its window first.
    void destroyShownProgram() {
        ASSERT_TRUE(mainWindow->isVisible());
        mainWindow->beginShutdown();
        mainWindow = nullptr;
        m_windows.reset();
    }

    // One price pass on a worker, as the scheduler runs it: the pass hands its steps to this,
    // the window thread, which runs events until the pass has ended.
    void runPricePassOnWorker() {
        std::atomic<bool> finished{false};
        std::thread pass([this, &finished] {
            mainWindow->operations().refreshPrices();
            finished.store(true);
        });
        const bool ended = QTest::qWaitFor([&finished] { return finished.load(); }, kWait);
        pass.join();
        ASSERT_TRUE(ended) << "the price pass did not end";
    }

    std::vector<std::string> apiQueries() {
        std::vector<std::string> queries;
        for (const LoggedRequest& request : apiRequests(standin()))
            queries.push_back(request.query);
        return queries;
    }

    TempFolder m_folder;
    TempFolder m_dataHome;
    QString m_previousFolder;
    std::optional<std::string> m_previousDataHome;
    bool m_workersStopped = false;
    // The test's own session, made before the windows and kept after them.
    Session m_session;
    Account& account = m_session.account;
    OperationRequests& requests = m_session.requests;
    PriceCycle& prices = m_session.prices;
    ServiceClock& clock = m_session.clock;
    std::unique_ptr<ProgramWindows> m_windows;
    // The windows, while the program is open.
    MainWindow* mainWindow = nullptr;
    LoginDialog* loginDialog = nullptr;
    AboutDialog* aboutDialog = nullptr;
    EditSnipeDialog* editDialog = nullptr;
    PreferencesDialog* preferencesDialog = nullptr;
    SubscriptionDialog* subscriptionDialog = nullptr;
    BackupUploadDialog* uploadDialog = nullptr;
};
