/*
 * Keeps a small text file by whole operations on a path that init joins from folder and name. Loc
 * and Nm must be set before init, and later changes to them count only after another init.
 */
#include "stored/mytxt.h"

#include "platform/file_system.h"
#include "toolkit/myfiletools.h"

namespace stored {

void TMytxt::init(const std::string& programFolder) {
    if (Loc.empty())
        Loc = programFolder;
    toolkit::stripbackslash(Loc);
    m_path = Loc + "\\" + Nm;
}

std::string TMytxt::readline() {
    std::string bytes;
    if (!platform::succeeded(platform::readWholeFile(m_path, bytes))) {
        toolkit::errormsg(m_dialogs, "Unable to read in file " + m_path + ".");
        // An empty file also gives an empty string; only the error box tells the two apart.
        return std::string();
    }
    // One line as a text file reads it: up to CR, LF or CR LF.
    return bytes.substr(0, bytes.find_first_of("\r\n"));
}

void TMytxt::writeline(const std::string& text) {
    platform::WinError e = platform::WinError::Success;
    // createEmptyFile would clear an existing file, so it runs only when there is none; if it
    // fails, the append is skipped and one box appears.
    if (!platform::fileExists(m_path))
        e = platform::createEmptyFile(m_path);
    if (platform::succeeded(e))
        e = platform::appendToFile(m_path, text + "\r\n");
    if (!platform::succeeded(e))
        toolkit::errormsg(m_dialogs, "Unable to write to file " + m_path + ". Probably disk full.");
}

void TMytxt::emptyfile() {
    if (!platform::succeeded(platform::createEmptyFile(m_path)))
        toolkit::errormsg(m_dialogs, "Unable to empty file " + m_path + ".");
}

} // namespace stored

namespace stored {

void TMytxt::writeonly(const std::string& text) {
    if (!platform::succeeded(platform::replaceFileAtomically(m_path, text + "\r\n")))
        toolkit::errormsg(m_dialogs, "Unable to write to file " + m_path + ". Probably disk full.");
}

} // namespace stored
