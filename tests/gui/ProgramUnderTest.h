#pragma once

#include "NullSecretStore.h"
#include "ProgramWindows.h"
#include "StandinFixture.h"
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

#include <QDir>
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
