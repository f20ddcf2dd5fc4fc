#pragma once
// The cleaning with the desktop trash on, for the tests of what goes there.
#include "data_safety_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace runtest {

// The trash on: the home trash ($XDG_DATA_HOME/Trash) beside the drives, on their volume.
class CleaningTrash : public DataSafety {
  protected:
    void SetUp() override {
        DataSafety::SetUp();
        TSettings.movetotrash = true;
        const char* saved = std::getenv("XDG_DATA_HOME");
        m_saved = saved ? std::optional<std::string>(saved) : std::nullopt;
        m_data = drives.base() + ".data";
        fs::create_directories(m_data);
        setenv("XDG_DATA_HOME", m_data.c_str(), 1);
    }
    void TearDown() override {
        if (m_saved)
            setenv("XDG_DATA_HOME", m_saved->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        fs::remove_all(m_data);
        DataSafety::TearDown();
    }
    [[nodiscard]] std::string trash() const { return m_data + "/Trash"; }
    // The names in the trash's "files" folder.
    [[nodiscard]] std::vector<std::string> trashed() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(trash() + "/files", ec))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::string m_data;
    std::optional<std::string> m_saved;
};

} // namespace runtest
