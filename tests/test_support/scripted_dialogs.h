#pragma once
#include "platform/dialog_service.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A dialog service answered by script: every box shown is recorded; Yes/No questions take
// the next scripted answer (No when the script has run out, as closing a box counts as No);
// input boxes and file dialogs take the next scripted text (cancel when none is left).
class ScriptedDialogs : public platform::DialogService {
  public:
    struct Shown {
        platform::MsgKind kind;
        std::string text;
        bool question;          // a Yes/No box
        bool defaultNo = false; // a Yes/No box whose default button is No
    };

    void message(platform::MsgKind kind, const std::string& text) override;
    bool askYesNo(platform::MsgKind kind, const std::string& text) override;
    bool askYesNoDefaultNo(platform::MsgKind kind, const std::string& text) override;
    std::optional<std::string> inputBox(const std::string& title, const std::string& prompt,
                                        const std::string& initial) override;
    std::optional<std::string> openFile(const std::string& title, const std::string& filter,
                                        const std::string& initialFolder) override;
    std::optional<std::string> chooseFolder(const std::string& title,
                                            const std::string& initialFolder) override;

    // Answers the Yes/No questions whose text the rule knows (it gives an answer), before
    // any scripted answer is taken; the others take the script as ever.
    void answerBy(std::function<std::optional<bool>(const std::string& text)> rule) {
        m_rule = std::move(rule);
    }
    void answerYes(int times = 1);
    void answerNo(int times = 1);
    void answerInput(std::optional<std::string> text);
    void answerFile(std::optional<std::string> winPath);
    void answerFolder(std::optional<std::string> hostFolder);

    [[nodiscard]] const std::vector<Shown>& shown() const { return m_shown; }
    [[nodiscard]] std::vector<std::string> texts() const;
    [[nodiscard]] bool wasShown(const std::string& text) const;
    [[nodiscard]] std::size_t count() const { return m_shown.size(); }
    void clear() { m_shown.clear(); }

    // What input and file dialogs were asked with (title, prompt or filter, initial).
    std::vector<std::vector<std::string>> inputsAsked;
    std::vector<std::vector<std::string>> filesAsked;
    std::vector<std::vector<std::string>> foldersAsked; // title, initial folder

  private:
    std::vector<Shown> m_shown;
    std::deque<bool> m_answers;
    std::function<std::optional<bool>(const std::string&)> m_rule;
    std::deque<std::optional<std::string>> m_inputs;
    std::deque<std::optional<std::string>> m_files;
    std::deque<std::optional<std::string>> m_folders;
};

} // namespace testsupport
