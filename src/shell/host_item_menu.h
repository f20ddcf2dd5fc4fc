#pragma once
#include "context_menu.h"
#include "platform/registry_store.h"

#include <string>
#include <vector>

namespace shell {

// The context menu of folders on this host, as the desktop offers it: Open (the desktop's
// opener), the folder verbs of the registry store while their command lines are there
// (Vekador and VekadorPaste, each started as its command line says with the folder as one
// argument, no shell), and Rename at offset 18 (identifier 19 for a menu whose first
// identifier is 1), which the caller carries out itself.
class HostItemMenu : public ContextMenu {
  public:
    // Command offsets.
    static constexpr std::uint32_t OpenCommand = 0;
    static constexpr std::uint32_t CopyCommand = 1;
    static constexpr std::uint32_t PasteCommand = 2;
    static constexpr std::uint32_t RenameCommand = 18;

    // The Windows paths of the items, and the store that holds the folder verbs.
    HostItemMenu(std::vector<std::string> winPaths, platform::RegistryStore registry);

    HRESULT QueryContextMenu(PopupMenu& menu, std::uint32_t indexMenu, std::uint32_t idCmdFirst,
                             std::uint32_t idCmdLast, std::uint32_t uFlags) override;
    HRESULT InvokeCommand(const CMINVOKECOMMANDINFO& info) override;
    HRESULT GetCommandString(std::uintptr_t idCmd, std::uint32_t uType, std::uint32_t* reserved,
                             char* name, std::uint32_t cchMax) override;

    // The arguments of a command line, "%1" in each replaced by folder: blanks separate them,
    // double quotes group blanks into one and are dropped.
    [[nodiscard]] static std::vector<std::string> commandArguments(const std::string& line,
                                                                   const std::string& folder);

  private:
    struct Command {
        std::uint32_t offset;
        const char* text;
        const char* verb;
        const char* help;
        std::string commandLine; // the registry's, for the folder verbs
    };
    [[nodiscard]] const Command* find(std::uint32_t offset) const;
    [[nodiscard]] bool runVerb(const std::string& commandLine) const;

    std::vector<std::string> m_paths;
    platform::RegistryStore m_registry;
    std::vector<Command> m_commands; // what the last QueryContextMenu offered
};

} // namespace shell
