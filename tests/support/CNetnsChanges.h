#pragma once

// Changes a test makes to the links of its private network namespace, taken
// back when the test ends, so that the program's next case finds the
// namespace as netns-run made it.
#include <cstdlib>
#include <string>
#include <vector>

namespace lucor::test {

class CNetnsChanges
{
public:
    CNetnsChanges() = default;
    CNetnsChanges(const CNetnsChanges&) = delete;
    CNetnsChanges& operator=(const CNetnsChanges&) = delete;
    ~CNetnsChanges()
    {
        for (const std::string& command : m_undo)
            std::system(command.c_str());
    }

    // Runs the shell command and keeps its undo for the end, in reverse
    // order; kept also when the command fails part way.
    bool Run(const std::string& command, const std::string& undo)
    {
        m_undo.insert(m_undo.begin(), undo);
        return std::system(command.c_str()) == 0;
    }
    bool Ip(const std::string& command, const std::string& undo) { return Run("ip " + command, "ip " + undo); }

private:
    std::vector<std::string> m_undo;
};

} // namespace lucor::test
