// One application object for every test of a program.
#include <QApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <vector>

// Qt's offscreen platform never deletes the screen it creates. Keeping it
// reachable after the application object is gone leaves the leak check
// with our own leaks only.
std::vector<QScreen*>* g_keptPlatformScreens = nullptr;

namespace {

class CQtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "client_test";
        static char* argv[] = {name, nullptr};
        m_application = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        const QList<QScreen*> screens = QGuiApplication::screens();
        g_keptPlatformScreens = new std::vector<QScreen*>(screens.begin(), screens.end());
        delete m_application;
        m_application = nullptr;
    }

private:
    QApplication* m_application = nullptr;
};

const ::testing::Environment* const g_qtEnvironment = ::testing::AddGlobalTestEnvironment(new CQtEnvironment);

} // namespace
