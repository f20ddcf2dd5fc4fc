/*
 * Plays the user's part in dialogs: a test queues answers beforehand, and the dialog calls of the
 * code under test take them from the front. Yes/No answers, input texts, files and folders have
 * separate queues, so order matters only within one kind. Requests are recorded before an answer
 * is looked for, so a box that finds no scripted answer still shows up in the records.
 */
#include "scripted_dialogs.h"

#include <algorithm>

namespace testsupport {

void ScriptedDialogs::message(platform::MsgKind kind, const std::string& text) {
    m_shown.push_back({kind, text, false});
}

bool ScriptedDialogs::askYesNo(platform::MsgKind kind, const std::string& text) {
    m_shown.push_back({kind, text, true});
    // The rule comes first, and an answer from it leaves the queue as it was. An empty result
    // passes the question on to the queue.
    if (m_rule) {
        if (const auto answer = m_rule(text))
            return *answer;
    }
    if (m_answers.empty())
        return false;
    const bool yes = m_answers.front();
    m_answers.pop_front();
    return yes;
}

bool ScriptedDialogs::askYesNoDefaultNo(platform::MsgKind kind, const std::string& text) {
    const bool yes = askYesNo(kind, text);
    // Relies on askYesNo having put this question at the end of m_shown. The flag is only
    // recorded: the answer is the same as for a plain question.
    m_shown.back().defaultNo = true;
    return yes;
}

std::optional<std::string> ScriptedDialogs::inputBox(const std::string& title,
                                                     const std::string& prompt,
                                                     const std::string& initial) {
    inputsAsked.push_back({title, prompt, initial});
    if (m_inputs.empty())
        return std::nullopt;
    // The front entry may itself be empty, which is a cancel at a chosen place:
    // answerInput(std::nullopt) followed by answerInput("x") cancels the first box and answers the
    // second. The value is copied out before pop_front destroys it.
    auto answer = m_inputs.front();
    m_inputs.pop_front();
    return answer;
}

std::optional<std::string> ScriptedDialogs::openFile(const std::string& title,
                                                     const std::string& filter,
                                                     const std::string& initialFolder) {
    filesAsked.push_back({title, filter, initialFolder});
    if (m_files.empty())
        return std::nullopt;
    auto answer = m_files.front();
    m_files.pop_front();
    return answer;
}

std::optional<std::string> ScriptedDialogs::chooseFolder(const std::string& title,
                                                         const std::string& initialFolder) {
    foldersAsked.push_back({title, initialFolder});
    if (m_folders.empty())
        return std::nullopt;
    auto answer = m_folders.front();
    m_folders.pop_front();
    return answer;
}

void ScriptedDialogs::answerFolder(std::optional<std::string> hostFolder) {
    m_folders.push_back(std::move(hostFolder));
}

// Appends behind the answers still waiting: answerYes(2) and then answerNo() give yes, yes, no.
// times must not be negative, as it becomes an unsigned count.
void ScriptedDialogs::answerYes(int times) {
    m_answers.insert(m_answers.end(), times, true);
}
void ScriptedDialogs::answerNo(int times) {
    m_answers.insert(m_answers.end(), times, false);
}
void ScriptedDialogs::answerInput(std::optional<std::string> text) {
    m_inputs.push_back(std::move(text));
}
void ScriptedDialogs::answerFile(std::optional<std::string> winPath) {
    m_files.push_back(std::move(winPath));
}

// Messages and questions together, in the order shown since the last clear().
std::vector<std::string> ScriptedDialogs::texts() const {
    std::vector<std::string> out;
    for (const auto& s : m_shown)
        out.push_back(s.text);
    return out;
}

// The whole text must match exactly; a part of it is not enough.
bool ScriptedDialogs::wasShown(const std::string& text) const {
    return std::any_of(m_shown.begin(), m_shown.end(),
                       [&](const Shown& s) { return s.text == text; });
}

} // namespace testsupport
