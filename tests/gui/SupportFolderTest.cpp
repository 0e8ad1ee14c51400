#include "LoggedInProgram.h"
#include "desktop/OpenUrl.h"
#include "main/MainWindow.h"
#include "operations/SnipeOperations.h"

#include <QAction>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// The program's data folder is the test's own (ProgramTest), so the pages kept land there.
class SupportFolderTest : public LoggedInProgramTest {
protected:
    void SetUp() override {
        LoggedInProgramTest::SetUp();
        setUrlOpener([this](const QUrl& url) {
            m_opened.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        LoggedInProgramTest::TearDown();
        setUrlOpener({});
    }

    std::string supportFolder() const { return m_dataHome.path("vemlo/support"); }

    std::vector<std::string> keptFiles() const {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(supportFolder(), ignored))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::vector<QUrl> m_opened;
};

TEST_F(SupportFolderTest, APageNoReaderCanReadIsKeptUnderItsItemAndTheMenuOpensTheFolder) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    // Every site answers the telescope's page with an error page that shows no price.
    standin().setFault(std::string("itempage:") + standinScenarios::kTelescope,
                       FaultSetting{"error-page", 404});
    prices.variableRefresh.store(false);
    ASSERT_NO_FATAL_FAILURE(runPricePassOnWorker());

    // The pass after the log-in's refresh may read the page too: every read is kept.
    const std::vector<std::string> kept = keptFiles();
    ASSERT_FALSE(kept.empty());
    for (const std::string& name : kept) {
        EXPECT_EQ(name.rfind(std::string(standinScenarios::kTelescope) + "_", 0), 0u)
            << "only the unreadable page is kept: " << name;
        EXPECT_NE(name.find("_no-label.html.gz"), std::string::npos) << name;
    }
    // The status texts stay the pass's own; the grid's tooltip stays the comment's.
    EXPECT_EQ(mainWindow->statusPanel(0), "Done refreshing prices.");

    mainWindow->openSupportFolderAction->trigger();
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0], QUrl::fromLocalFile(QString::fromStdString(supportFolder())));
}

TEST_F(SupportFolderTest, TheMenuMakesTheFolderBeforeAnyPageWasKept) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_FALSE(std::filesystem::exists(supportFolder()));
    mainWindow->openSupportFolderAction->trigger();
    EXPECT_TRUE(std::filesystem::is_directory(supportFolder()));
    EXPECT_EQ(
        (std::filesystem::status(supportFolder()).permissions() & std::filesystem::perms::all),
        std::filesystem::perms::owner_all);
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0].toLocalFile().toStdString(), supportFolder());
}

} // namespace
