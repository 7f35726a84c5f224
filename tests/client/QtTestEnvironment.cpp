// One application object for every test of a program.
#include <QApplication>

#include <gtest/gtest.h>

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
        delete m_application;
        m_application = nullptr;
    }

private:
    QApplication* m_application = nullptr;
};

const ::testing::Environment* const g_qtEnvironment = ::testing::AddGlobalTestEnvironment(new CQtEnvironment);

} // namespace
