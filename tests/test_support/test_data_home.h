#pragma once
// A data folder ($XDG_DATA_HOME) of a test program's own, beside its temporary drives, for as
// long as the program runs: the desktop trash of the home volume lies there, so that nothing a
// test (or a program it starts) moves to the trash reaches the user's.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace testsupport {

class TestDataHome {
  public:
    TestDataHome() {
        m_path = (std::filesystem::temp_directory_path() /
                  ("vektest-data-" + std::to_string(::getpid())))
                     .string();
        std::error_code ec;
        std::filesystem::create_directories(m_path, ec);
        setenv("XDG_DATA_HOME", m_path.c_str(), 1);
    }
    ~TestDataHome() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TestDataHome(const TestDataHome&) = delete;
    TestDataHome& operator=(const TestDataHome&) = delete;

  private:
    std::string m_path;
};

} // namespace testsupport
