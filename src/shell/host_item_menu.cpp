/*
 * Builds the context menu for a set of folder paths and carries out the entry the caller picks.
 * QueryContextMenu rebuilds m_commands, and InvokeCommand and GetCommandString look their answers
 * up in that list, so they find no command until a menu has been queried. Open goes to the
 * desktop, Rename is left to the caller, and a registry verb has its stored command line split,
 * filled in with each path and started as a program.
 */
#include "host_item_menu.h"

#include "platform/desktop.h"
#include "platform/drive_map.h"
#include "platform/process_start.h"

#include <cstring>
#include <strings.h>

namespace shell {

HostItemMenu::HostItemMenu(std::vector<std::string> winPaths, platform::RegistryStore registry)
    : m_paths(std::move(winPaths)), m_registry(std::move(registry)) {}

HRESULT HostItemMenu::QueryContextMenu(PopupMenu& menu, std::uint32_t indexMenu,
                                       std::uint32_t idCmdFirst, std::uint32_t idCmdLast,
                                       std::uint32_t uFlags) {
    m_commands.clear();
    m_commands.push_back({OpenCommand, "&Open", "open", "Opens the folder.", {}});
    if (!(uFlags & CMF_DEFAULTONLY)) {
        const struct {
            std::uint32_t offset;
            const char* key;
            const char* verb;
            const char* help;
        } verbs[] = {{CopyCommand, platform::regkeys::CopyCommand, "Vekador",
                      "Remembers this folder as the source of a Vekador paste."},
                     {PasteCommand, platform::regkeys::PasteCommand, "VekadorPaste",
                      "Makes the remembered folder's tree of folders in this folder."}};
        for (const auto& verb : verbs) {
            const auto line = m_registry.defaultValue(verb.key);
            // A missing or empty command line leaves the verb out, since there would be no program
            // to start. The line is copied here, so InvokeCommand runs what the store gave when
            // the menu was built.
            if (line && !line->empty())
                m_commands.push_back({verb.offset, verb.verb, verb.verb, verb.help, *line});
        }
        if (uFlags & CMF_CANRENAME)
            m_commands.push_back(
                {RenameCommand, "Rena&me", "rename", "Renames the selected item.", {}});
    }
    std::uint32_t at = indexMenu;
    std::uint32_t used = 0;
    for (const Command& command : m_commands) {
        // An identifier above idCmdLast is outside the caller's range, so the entry is skipped.
        // With idCmdFirst 1 and idCmdLast 10, Rename would get 1 + 18 = 19 and stays out.
        if (idCmdFirst + command.offset > idCmdLast)
            continue;
        MenuEntry entry;
        entry.id = idCmdFirst + command.offset;
        entry.text = command.text;
        entry.isDefault = command.offset == OpenCommand;
        menu.insert(at++, std::move(entry));
        // Commands are held in rising offset order, so this ends as the highest inserted offset
        // plus one, not the number of entries: 19 when Rename is shown.
        used = command.offset + 1;
    }
    return menuResult(used);
}

const HostItemMenu::Command* HostItemMenu::find(std::uint32_t offset) const {
    for (const Command& command : m_commands)
        if (command.offset == offset)
            return &command;
    return nullptr;
}

std::vector<std::string> HostItemMenu::commandArguments(const std::string& line,
                                                        const std::string& folder) {
    std::vector<std::string> arguments;
    std::string current;
    bool quoted = false;
    bool any = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            // A quote alone starts an argument, so "" yields an empty one, while a run of blanks
            // yields none.
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any)
                arguments.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        arguments.push_back(current);
    // Filling in after the split keeps a folder with blanks in one argument. The search resumes
    // behind the inserted text, so a folder name that itself holds %1 is not expanded again
    // without end.
    for (std::string& argument : arguments)
        for (std::size_t at = argument.find("%1"); at != std::string::npos;
             at = argument.find("%1", at + folder.size()))
            argument.replace(at, 2, folder);
    return arguments;
}

bool HostItemMenu::runVerb(const std::string& commandLine) const {
    bool all = !m_paths.empty();
    for (const std::string& folder : m_paths) {
        std::vector<std::string> arguments = commandArguments(commandLine, folder);
        if (arguments.empty())
            return false;
        const auto program = platform::toHostPath(arguments.front());
        arguments.erase(arguments.begin());
        // all is tested last, so a failure for one folder does not keep the program from being
        // started for the next.
        all = program && platform::startProgram(*program, arguments) && all;
    }
    return all;
}

HRESULT HostItemMenu::InvokeCommand(const CMINVOKECOMMANDINFO& info) {
    const Command* command = nullptr;
    // A value below 0x10000 is a command offset; a larger one is the address of a verb string,
    // matched without regard to case.
    if (info.lpVerb < 0x10000) {
        command = find(static_cast<std::uint32_t>(info.lpVerb));
    } else {
        const char* verb = reinterpret_cast<const char*>(info.lpVerb);
        for (const Command& c : m_commands)
            if (strcasecmp(c.verb, verb) == 0)
                command = &c;
    }
    if (!command)
        return E_INVALIDARG;
    switch (command->offset) {
    case OpenCommand: {
        HRESULT result = S_OK;
        for (const std::string& path : m_paths) {
            if (!platform::succeeded(platform::shellOpen(path)))
                result = E_FAIL;
        }
        return result;
    }
    case RenameCommand:
        return E_NOTIMPL; // the caller renames the item where it shows it
    default:
        return runVerb(command->commandLine) ? S_OK : E_FAIL;
    }
}

HRESULT HostItemMenu::GetCommandString(std::uintptr_t idCmd, std::uint32_t uType,
                                       std::uint32_t* reserved, char* name, std::uint32_t cchMax) {
    (void)reserved;
    const Command* command = idCmd < 0x10000 ? find(static_cast<std::uint32_t>(idCmd)) : nullptr;
    if (uType == GCS_VALIDATEA)
        return command ? S_OK : S_FALSE;
    if (!command || !name || cchMax == 0)
        return E_INVALIDARG;
    const char* text = uType == GCS_VERBA       ? command->verb
                       : uType == GCS_HELPTEXTA ? command->help
                                                : nullptr;
    if (!text)
        return E_INVALIDARG;
    // strncpy writes no NUL when the text fills the space, hence the explicit one below. With
    // cchMax 5, "rename" arrives as "rena".
    std::strncpy(name, text, cchMax - 1);
    name[cchMax - 1] = '\0';
    return S_OK;
}

} // namespace shell
