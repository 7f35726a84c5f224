#pragma once

#include "CPageController.h"
#include "WindowFixture.h"

#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>

namespace lucor::test {

// The main window with stand-in controllers that describe their status and
// lighthead, and a program folder of the test's own.
class PagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(programRoot.isValid());
        ASSERT_TRUE(QDir().mkpath(ProgramFolder()));
        window = std::make_unique<CLucorClient>();
        window->SetProgramFolder(ProgramFolder());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override { window.reset(); }

    // Deep enough below the temporary folder that no search leaves it.
    QString ProgramFolder() const { return programRoot.filePath(QStringLiteral("a/b/c/bin")); }

    CPageController& Add(const std::function<void(FakeControllerState&, PageState&)>& adjust = nullptr)
    {
        CPageController& controller = controllers.emplace_back();
        DescribeNetworkController(controller.Base());
        if (adjust)
            adjust(controller.Base(), controller.Page());
        return controller;
    }
    void ListAll()
    {
        std::vector<ILuController> handles;
        for (const CPageController& controller : controllers)
            handles.emplace_back(controller.Handle());
        window->ListControllers(handles);
        window->UpdateControllerActions();
    }
    // Unlists the controllers before they go.
    void RemoveAll()
    {
        window->ListControllers({});
        controllers.clear();
    }
    void Select(int row) { window->m_controllersTree->setCurrentItem(window->m_controllersTree->topLevelItem(row)); }
    // One controller, listed and selected.
    CPageController& ShowOne(const std::function<void(FakeControllerState&, PageState&)>& adjust = nullptr)
    {
        CPageController& controller = Add(adjust);
        ListAll();
        Select(0);
        return controller;
    }

    QTemporaryDir programRoot;
    std::deque<CPageController> controllers; // outlive the window
    std::unique_ptr<CLucorClient> window;
};

} // namespace lucor::test
