#pragma once

#include "NullSecretStore.h"
#include "ProgramWindows.h"
#include "StandinFixture.h"
#include "StandinScenarios.h"
#include "TempFolder.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"
#include "Unit6.h"
#include "Unit7.h"
#include "login/Credentials.h"
#include "table/TimeLeft.h"
#include "text/UrlCoding.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <memory>

// The whole program's windows, created in the program's order against a stand-in service, in a
// working folder of their own. The secret store is the null one: these tests run without a
// keyring (the keyring tests cover the real store).
class ProgramTest : public StandinTest {
protected:
    void SetUp() override {
        UserName.set("");
        Password.set("");
        IncludeComments.store(false);
        MirrorSubscriber.store(false);
        DefaultOffsetMain.set("6");
        DefaultOffsetMirror.set("6");
        for (auto* flag :
             {&AddRequested, &RefreshRequested, &DeleteRequested, &PurgeRequested, &EditRequested})
            flag->store(0);
        ServerTimeOffset.store(0);
        PriceRefreshInterval.store(5);
        VariableRefresh.store(true);
        LastPriceRefresh.store(0);
        m_previousFolder = QDir::currentPath();
        QDir::setCurrent(m_folder.qpath(""));
    }

    void TearDown() override {
        closeProgram();
        QDir::setCurrent(m_previousFolder);
        StandinTest::TearDown();
    }

    // How long a test waits for the program's threads, which look for work every few seconds.
    static constexpr int kWait = 15000;

    // The program opened against the basic scenario, with alice's login set as if remembered.
    void openAsBasicUser() {
        ASSERT_NO_FATAL_FAILURE(startStandin(standinScenarios::basic()));
        pointAtStandin();
        openProgram();
        UserName.set(standinScenarios::kUser);
        Password.set(standinScenarios::kPasswordEncoded);
    }

    // The input row and the buttons that every operation disables while it runs.
    static bool inputRowEnabled() {
        return Form1->Button1->isEnabled() && Form1->Button4->isEnabled() &&
               Form1->Edit1->isEnabled() && Form1->ComboBox1->isEnabled();
    }

    // The row of `table` (1 is the first below the headings) holding `itemId`; -1 when none.
    static int tableRowOf(const SnipeTable& table, const std::string& itemId) {
        for (int row = 1; row < table.rowCount(); ++row) {
            if (table.cell(ColItemId, row) == itemId)
                return row;
        }
        return -1;
    }
    static int rowOf(const std::string& itemId) { return tableRowOf(Form1->snipeTable(), itemId); }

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

    void createWindows() {
        m_windows = std::make_unique<ProgramWindows>(std::make_unique<NullSecretStore>());
        m_form1 = &m_windows->mainWindow();
    }

    void openProgram() {
        createWindows();
        Form1->show();
    }

    void closeProgram() {
        if (!m_form1)
            return;
        m_form1->close();
        // Let nested loops (a box, a settings request) unwind before the workers are joined.
        QTest::qWait(50);
        m_form1->shutdownWorkers();
        m_workersStopped = m_form1->workersStopped();
        m_form1 = nullptr;
        m_windows.reset();
    }

    std::vector<std::string> apiQueries() {
        std::vector<std::string> queries;
        for (const LoggedRequest& request : apiRequests(standin()))
            queries.push_back(request.query);
        return queries;
    }

    TempFolder m_folder;
    QString m_previousFolder;
    bool m_workersStopped = false;
    std::unique_ptr<ProgramWindows> m_windows;
    TForm1* m_form1 = nullptr;
};
