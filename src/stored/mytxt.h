#pragma once
#include <string>

namespace platform {
class DialogService;
}

namespace stored {

// A small text file of a few lines, opened and closed within each operation. Every failure
// ends in exactly one error box naming the file; nothing is thrown.
class TMytxt {
  public:
    explicit TMytxt(platform::DialogService& dialogs) : m_dialogs(dialogs) {}

    std::string Loc; // folder of the file; empty: the program's folder
    std::string Nm;  // file name

    // Works out the path; programFolder is the folder part of the program file's path.
    void init(const std::string& programFolder);
    [[nodiscard]] const std::string& path() const { return m_path; }

    std::string readline();
    void writeline(const std::string& text);
    void emptyfile();
    // Makes the file hold exactly one line, in one atomic replacement: a failure (a full disk)
    // leaves the old content as it was. Its failure shows writeline's message.
    void writeonly(const std::string& text);

  private:
    platform::DialogService& m_dialogs;
    std::string m_path;
};

} // namespace stored
