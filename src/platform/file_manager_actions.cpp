/*
 * Adds a copy and a paste verb for folders to the menus of KDE, Nautilus, Caja, Nemo and Thunar,
 * removes them again, and tells whether they are in place. The file texts are built from the
 * program path and kVerbs alone; plan lists them with path and mode, publish writes that list, and
 * allPublished compares the disk with it. Thunar's shared file takes another way: it is read,
 * parsed, cleared of our actions and given new ones. A failing file does not stop the others;
 * problems are collected as text, and an empty answer means success.
 */
#include "file_manager_actions.h"
#include "uca_reader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// Every file written here starts with a marker line; only files that carry it are ever
// replaced or removed, so a user's own script that happens to share a name stays untouched.
// In Thunar's uca.xml, which the user's actions share and Thunar rewrites in its own
// format, our actions are known by their <unique-id> instead.
//
// How the folder reaches the program, per file manager:
// - KDE runs the Exec line itself and puts the local path for %f as one argument.
// - Nautilus and Caja give the selection as arguments to the script ("$@"); the script
//   passes "$1" on as one word. The newline-separated path list in the environment is not
//   used, since a folder name may hold a newline.
// - Nemo pastes %F into its command line as plain text and then splits it like a shell,
//   which breaks on quotes, backslashes and newlines. The file URI (%U) holds none of those,
//   so the action hands over "%U" and a small script decodes it.
// - Thunar replaces %f with the path in single quotes and runs the line with /bin/sh -c.
namespace platform {
namespace {

using uca::UcaChild;
using uca::UcaLayout;
using uca::validUtf8;

// ownership looks for these characters at the start of a line, so kMarkerLine must begin with
// exactly them. If they change, files written earlier count as foreign.
constexpr std::string_view kMarker = "# vekador-file-manager-action";
constexpr const char* kMarkerLine =
    "# vekador-file-manager-action: written by Vekador, removed when its folder verbs are "
    "switched off.\n";

// What differs between the two verbs. caption is also the file name of the Nautilus and Caja
// scripts, and id is how our Thunar actions are found again, so changing either leaves earlier
// files or actions behind.
struct Verb {
    const char* caption; // the menu entry, as in Explorer
    const char* word;    // the second argument of the program
    const char* id;      // Thunar unique-id and Nemo file name
    const char* kdeAction;
    const char* icon;
    const char* description;
};

// Indexed by the paste flag in the path methods and in plan: false is 0, the copy row, and true is
// 1, the paste row. The order must stay.
constexpr Verb kVerbs[] = {
    {"Vekador", "copy", "vekador-copy", "vekadorCopy", "edit-copy",
     "Remember this folder for VekadorPaste"},
    {"VekadorPaste", "paste", "vekador-paste", "vekadorPaste", "edit-paste",
     "Re-create the tree of folders of the remembered folder in this folder"},
};

// ---- quoting ------------------------------------------------------------------------------

// One word for /bin/sh: single quotes, each ' as '\''.
std::string shellQuote(std::string_view s) {
    // Inside single quotes the shell treats nothing as special but the closing quote, so only that
    // needs care: it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// One argument of a desktop-entry Exec line: double quotes with ", `, $ and \ escaped.
// A literal % is written %% where the reader knows field codes (KDE).
std::string execQuote(std::string_view s, bool doublePercent) {
    // The outer quotes are part of the result. With doublePercent, /opt/5% $x becomes "/opt/5%%
    // \$x"; without it the percent sign stays single.
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        if (c == '%' && doublePercent)
            out += '%';
        out += c;
    }
    return out + "\"";
}

// The string escapes of a key file value, applied after the Exec quoting.
std::string keyFileEscape(std::string_view s) {
    // The second of two layers: /opt/a$b leaves execQuote as "/opt/a\$b" and is written here as
    // "/opt/a\\$b"; a reader undoes them in reverse order. Applied the other way round, the single
    // backslash would be used up by the key file parser.
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c == ' ' && i == 0)
            out += "\\s";
        else
            out += c;
    }
    return out;
}

std::string xmlEscape(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}


// Why a program path cannot be published, or empty. Control characters have no safe
// form in every file manager's format (uca.xml cannot hold most of them at all).
std::string programPathProblem(const std::string& program) {
    if (program.empty() || program[0] != '/')
        return "The program path is not absolute: " + program;
    for (char c : program) {
        // Through a signed char the bytes of a UTF-8 character would be negative and count as
        // below 0x20.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return "The program path holds a control character; the folder verbs were not "
                   "written.";
    }
    if (!validUtf8(program))
        return "The program path is not valid UTF-8; the folder verbs were not written.";
    return {};
}

// ---- files --------------------------------------------------------------------------------

std::string joinPath(const std::string& folder, const std::string& name) {
    // An empty folder gives "/name", a path at the root; publish, withdraw and allPublished
    // therefore reject empty places first.
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// /a/b gives /a, /a gives / and a bare name gives the working folder. The root is its own parent,
// which is what ends the recursion in makeFolders.
std::string parentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string errnoText(int err) { return std::strerror(err); }

// A missing file is kept apart from a failure: for uca.xml it means starting afresh, while a
// failed read must stop the edit, or the user's actions would be overwritten.
enum class ReadResult { ok, missing, failed };

ReadResult readWhole(const std::string& path, std::string& out, std::string& error) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return ReadResult::missing;
        error = "Could not read " + path + ": " + errnoText(errno);
        return ReadResult::failed;
    }
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // The message is built before close, which may change errno.
            error = "Could not read " + path + ": " + errnoText(errno);
            ::close(fd);
            return ReadResult::failed;
        }
        if (n == 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ReadResult::ok;
}

// Creates a folder and its missing parents (0700, as for XDG places).
std::string makeFolders(const std::string& folder) {
    // stat follows links, so a link to a folder counts as one. Parents are made first: for /h/a/b
    // with only /h there, the recursion stops at /h, then /h/a and /h/a/b are made.
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return {};
        return "Could not create the folder " + folder + ": " + errnoText(ENOTDIR);
    }
    const std::string parent = parentOf(folder);
    if (parent != folder) {
        std::string problem = makeFolders(parent);
        if (!problem.empty())
            return problem;
    }
    // EEXIST is accepted: another process may have made the folder since the stat.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return "Could not create the folder " + folder + ": " + errnoText(errno);
    return {};
}

// Replaces path by content in one step: a temporary file in the same folder, renamed over.
std::string writeAtomically(const std::string& path, const std::string& content, mode_t mode) {
    const std::string folder = parentOf(path);
    std::string problem = makeFolders(folder);
    if (!problem.empty())
        return problem;
    // The temporary file must lie in the target's own folder, since rename works only within one
    // file system. mkstemp fills in the X's in place, so temp holds the real name afterwards.
    std::string temp = joinPath(folder, ".vekador-XXXXXX");
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return "Could not write " + path + ": " + errnoText(errno);
    size_t done = 0;
    int err = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            err = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // mkstemp creates the file with mode 0600, so the wanted mode is set explicitly; fchmod is not
    // subject to the umask.
    if (err == 0 && ::fchmod(fd, mode) != 0)
        err = errno;
    // The content is forced to disk before the rename, so that a crash does not leave the final
    // name on an empty or half-written file.
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    // Reached only when all went well; until then path keeps its old content whole. rename
    // replaces a link itself, which is why ucaTarget resolves links beforehand.
    if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        return "Could not write " + path + ": " + errnoText(err);
    }
    return {};
}

// A missing file may be created, one of ours replaced or removed; a foreign one is only reported.
enum class Ownership { missing, ours, foreign };

// Whether path is a plain file that carries the marker near its top.
Ownership ownership(const std::string& path) {
    struct stat st {};
    // When lstat fails for another reason nothing is known about the file, so it counts as foreign
    // and is left alone.
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? Ownership::missing : Ownership::foreign;
    if (!S_ISREG(st.st_mode))
        return Ownership::foreign;
    std::string text;
    std::string error;
    if (readWhole(path, text, error) != ReadResult::ok)
        return Ownership::foreign;
    size_t lineStart = 0;
    // Four lines are enough: the marker is the first line of the KDE file and the second of the
    // scripts and Nemo actions, below the #! line or the group heading. A marker in the middle of
    // a line does not count.
    for (int line = 0; line < 4 && lineStart < text.size(); ++line) {
        if (std::string_view(text).substr(lineStart, kMarker.size()) == kMarker)
            return Ownership::ours;
        const size_t nl = text.find('\n', lineStart);
        if (nl == std::string::npos)
            break;
        lineStart = nl + 1;
    }
    return Ownership::foreign;
}

std::string foreignProblem(const std::string& path) {
    return path + " was not written by Vekador; it was left unchanged.";
}

// ---- the files for one program path -------------------------------------------------------

std::string kdeServiceMenu(const std::string& program) {
    std::string s = kMarkerLine;
    s += "[Desktop Entry]\n"
         "Type=Service\n"
         "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
         "MimeType=inode/directory;\n"
         "X-KDE-Priority=TopLevel\n"
         "Actions=";
    // Each name listed in Actions needs a group of the same name below, so both loops run over
    // kVerbs.
    for (const Verb& v : kVerbs)
        s += std::string(v.kdeAction) + ";";
    s += "\n";
    for (const Verb& v : kVerbs) {
        s += std::string("\n[Desktop Action ") + v.kdeAction + "]\n";
        s += std::string("Name=") + v.caption + "\n";
        s += std::string("Icon=") + v.icon + "\n";
        // %f stays outside execQuote: with doublePercent it would become %%f and no longer be a
        // field code.
        s += "Exec=" + keyFileEscape(execQuote(program, true) + " %f " + v.word) + "\n";
    }
    return s;
}

// Nautilus and Caja: the selection arrives as arguments, relative to the working folder
// when a local folder is shown, so a relative name (even "-x") is made absolute first.
std::string folderScript(const std::string& program, const Verb& verb, const char* manager) {
    // The #! line must be the very first, so the marker comes second. The script ends quietly when
    // nothing is selected or the first entry is no folder. With -x selected in /home/u the program
    // gets /home/u/-x; a PWD of / is stripped to nothing, so no double slash appears.
    std::string s = "#!/bin/sh\n";
    s += kMarkerLine;
    s += std::string("# The \"") + verb.caption + "\" verb for " + manager +
         ": runs Vekador with the first selected folder and \"" + verb.word + "\".\n";
    s += "# The folder is taken from the arguments as one word, never from the newline-\n"
         "# separated path list in the environment: a folder name may hold a newline.\n"
         "[ \"$#\" -gt 0 ] || exit 0\n"
         "case $1 in\n"
         "/*) folder=$1 ;;\n"
         "*) folder=${PWD%/}/$1 ;;\n"
         "esac\n"
         "[ -d \"$folder\" ] || exit 0\n";
    s += "exec " + shellQuote(program) + " \"$folder\" " + verb.word + "\n";
    return s;
}

std::string nemoLauncher(const std::string& program) {
    // The decoder copies plain text and turns each escape into three octal digits: %C3 is 195,
    // giving \303 from 195 / 64 = 3, 24 % 8 = 0 and 195 % 8 = 3. With a fixed three digits, a
    // digit that follows in the name is not drawn into the escape. No bare percent sign reaches
    // printf, since %25 becomes \045, and one without two hex digits ends the script with status
    // 1.
    std::string s = "#!/bin/sh\n";
    s += kMarkerLine;
    s += "# Runs Vekador for a Nemo action: \"$1\" is the folder as a file URI, \"$2\" the verb.\n"
         "# Nemo would paste a plain path into its command line as text, which breaks on\n"
         "# quotes and newlines; a URI holds none of them, so it is decoded here instead.\n"
         "case $2 in copy | paste) ;; *) exit 2 ;; esac\n"
         "case $1 in\n"
         "file:///*) rest=${1#file://} ;;\n"
         "*) exit 0 ;;\n"
         "esac\n"
         "# Turn the URI into a printf format: %XX becomes an octal escape, \\ one of its own.\n"
         "esc=\n"
         "while [ -n \"$rest\" ]; do\n"
         "    pre=${rest%%[\\\\%]*}\n"
         "    esc=$esc$pre\n"
         "    rest=${rest#\"$pre\"}\n"
         "    case $rest in\n"
         "    '') break ;;\n"
         "    \\\\*) esc=$esc'\\134'; rest=${rest#?} ;;\n"
         "    %[0-9A-Fa-f][0-9A-Fa-f]*)\n"
         "        hex=${rest#?}; hex=${hex%\"${hex#??}\"}\n"
         "        rest=${rest#???}\n"
         "        n=$((0x$hex))\n"
         "        esc=$esc\\\\$((n / 64))$((n / 8 % 8))$((n % 8)) ;;\n"
         "    *) exit 1 ;;\n"
         "    esac\n"
         "done\n"
         "# The x keeps a trailing newline of the name from being cut off.\n"
         "folder=$(printf \"${esc}x\")\n"
         "folder=${folder%x}\n"
         "[ -d \"$folder\" ] || exit 0\n";
    // The verb comes from the action and was checked above to be copy or paste, so one launcher
    // serves both.
    s += "exec " + shellQuote(program) + " \"$folder\" \"$2\"\n";
    return s;
}

std::string nemoAction(const std::string& launcher, const Verb& verb) {
    std::string s = "[Nemo Action]\n";
    s += kMarkerLine;
    s += std::string("Name=") + verb.caption + "\n";
    s += std::string("Comment=") + verb.description + "\n";
    // Nemo looks at the first % only, so the launcher path must not hold one (checked).
    s += "Exec=" +
         keyFileEscape("/bin/sh " + execQuote(launcher, false) + " \"%U\" " + verb.word) +
         "\n";
    s += std::string("Icon-Name=") + verb.icon + "\n";
    s += "Selection=s\n"
         "Extensions=dir;\n";
    return s;
}

// Answers the command without XML escapes: thunarAction adds them, while allPublished compares
// this form with the parsed field. For copy, /opt/5% gives '/opt/5%%' %f copy, so a percent sign
// in the path is not taken for a field code.
std::string thunarCommand(const std::string& program, const Verb& verb) {
    std::string quoted;
    for (char c : shellQuote(program)) {
        quoted += c;
        if (c == '%')
            quoted += '%';
    }
    return quoted + " %f " + verb.word;
}

// The result ends with a line break, which withOurs and freshUca rely on to put the next action or
// the closing tag on a new line. allPublished looks for the directories element, so it must stay.
std::string thunarAction(const std::string& program, const Verb& verb, const std::string& nl) {
    std::string s = "<action>" + nl;
    s += "\t<icon>" + std::string(verb.icon) + "</icon>" + nl;
    s += "\t<name>" + xmlEscape(verb.caption) + "</name>" + nl;
    s += "\t<submenu></submenu>" + nl;
    s += "\t<unique-id>" + std::string(verb.id) + "</unique-id>" + nl;
    s += "\t<command>" + xmlEscape(thunarCommand(program, verb)) + "</command>" + nl;
    s += "\t<description>" + xmlEscape(verb.description) + "</description>" + nl;
    s += "\t<range></range>" + nl;
    s += "\t<patterns>*</patterns>" + nl;
    s += "\t<directories/>" + nl;
    s += "</action>" + nl;
    return s;
}

// ---- uca.xml --------------------------------------------------------------------------------


std::string unparsableProblem(const std::string& path, const std::string& why) {
    return "Thunar's action file " + path + " could not be read (" + why +
           "); it was left unchanged.";
}

// An action without a unique-id, or with another one, belongs to the user. Name and command are
// not looked at, so an action of ours is found even after these were edited.
bool isOurs(const UcaChild& child) {
    if (child.name != "action")
        return false;
    const auto it = child.fields.find("unique-id");
    if (it == child.fields.end())
        return false;
    for (const Verb& v : kVerbs) {
        if (it->second == v.id)
            return true;
    }
    return false;
}

// Meant for part of one line: \r counts as blank, so that lines ending in \r\n pass too.
bool isBlank(std::string_view s) {
    for (char c : s) {
        if (c != ' ' && c != '\t' && c != '\r')
            return false;
    }
    return true;
}

// The text without our actions. An action alone on its lines takes those lines with it.
std::string withoutOurs(const std::string& text, const UcaLayout& layout) {
    std::string out = text;
    // From last to first: cutting a later child leaves the offsets of the earlier ones right.
    for (auto it = layout.children.rbegin(); it != layout.children.rend(); ++it) {
        if (!isOurs(*it))
            continue;
        size_t from = it->begin;
        size_t to = it->end;
        const size_t lineStart = out.rfind('\n', from == 0 ? 0 : from - 1);
        const size_t ls = lineStart == std::string::npos ? 0 : lineStart + 1;
        const size_t lineEnd = out.find('\n', to);
        // Whole lines go only when nothing but blanks stands beside the action. With something
        // else on the same line, or no line break after it, the element alone is cut.
        if (lineEnd != std::string::npos && isBlank(std::string_view(out).substr(ls, from - ls)) &&
            isBlank(std::string_view(out).substr(to, lineEnd - to))) {
            from = ls;
            to = lineEnd + 1;
        }
        out.erase(from, to - from);
    }
    return out;
}

std::string lineBreakOf(const std::string& text) {
    return text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
}

// Puts both actions at the end of the root element. The layout must belong to this very text,
// since its offsets are used as they stand, and actions of ours still in the text would end up
// there twice.
std::string withOurs(const std::string& text, const UcaLayout& layout,
                     const std::string& program) {
    const std::string nl = lineBreakOf(text);
    std::string ours;
    for (const Verb& v : kVerbs)
        ours += thunarAction(program, v, nl);
    std::string out = text;
    if (layout.rootEmpty) {
        // A self-closing root has no inside, so it is opened up. The 2 takes off the slash and the
        // closing bracket, and blanks before them go as well; attributes in the tag are kept.
        std::string open(text.substr(layout.rootBegin, layout.rootTagEnd - layout.rootBegin - 2));
        while (!open.empty() && (open.back() == ' ' || open.back() == '\t' ||
                                 open.back() == '\n' || open.back() == '\r'))
            open.pop_back();
        out.replace(layout.rootBegin, layout.rootTagEnd - layout.rootBegin,
                    open + ">" + nl + ours + "</actions>");
        return out;
    }
    // With the closing tag alone on its line, the actions go in before that line, which keeps its
    // indentation. Otherwise, also when the tag is on the first line, a line break is put in ahead
    // of them.
    const size_t at = layout.rootEndTag;
    const size_t lineStart = out.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t ls = lineStart == std::string::npos ? std::string::npos : lineStart + 1;
    if (ls != std::string::npos && isBlank(std::string_view(out).substr(ls, at - ls)))
        out.insert(ls, ours);
    else
        out.insert(at, nl + ours);
    return out;
}

std::string freshUca(const std::string& program) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n";
    for (const Verb& v : kVerbs)
        s += thunarAction(program, v, "\n");
    return s + "</actions>\n";
}

// The file to edit: uca.xml itself, or where it leads when it is a link (kept as a link).
bool ucaTarget(const std::string& path, std::string& target, std::string& problem) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (resolved == nullptr) {
            problem = unparsableProblem(path, "it is a link that leads nowhere");
            return false;
        }
        // realpath allocates its result, so it is freed once copied.
        target = resolved;
        std::free(resolved);
        return true;
    }
    target = path;
    return true;
}

mode_t existingMode(const std::string& path, mode_t fallback) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return st.st_mode & 07777;
    return fallback;
}

bool blankText(const std::string& text) {
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return false;
    }
    return true;
}

// The Thunar action file, read for an edit: where it really lies, its text, and (unless it is
// missing or blank) the layout of its elements.
struct UcaFile {
    std::string target;
    std::string text;
    // While this is true, layout has not been filled and must not be used.
    bool blank = true;
    UcaLayout layout;
};

// Answers a problem, or fills file.
std::string readUcaFile(const std::string& path, UcaFile& file) {
    std::string problem;
    if (!ucaTarget(path, file.target, problem))
        return problem;
    const ReadResult r = readWhole(file.target, file.text, problem);
    if (r == ReadResult::failed)
        return problem;
    // A missing or blank file is no problem: publishThunar writes a fresh one, and withdrawThunar
    // has nothing to do.
    file.blank = r == ReadResult::missing || blankText(file.text);
    if (file.blank)
        return {};
    std::string why;
    if (!uca::readLayout(file.text, file.layout, why))
        return unparsableProblem(file.target, why);
    return {};
}

} // namespace

// ---- public -------------------------------------------------------------------------------

FileManagerPlaces FileManagerPlaces::fromEnvironment() {
    // A relative or missing HOME falls back to the user database. When that gives nothing either,
    // a place without its own variable stays empty, and placesUsable later refuses to work with
    // it.
    std::string home;
    if (const char* h = std::getenv("HOME"); h != nullptr && h[0] == '/') {
        home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
        home = pw->pw_dir;
    }
    // Relative values are invalid by the XDG rules and are ignored.
    auto place = [&home](const char* variable, const char* below) -> std::string {
        if (const char* v = std::getenv(variable); v != nullptr && v[0] == '/')
            return v;
        return home.empty() ? std::string() : joinPath(home, below);
    };
    return {place("XDG_DATA_HOME", ".local/share"), place("XDG_CONFIG_HOME", ".config")};
}

FileManagerActions::FileManagerActions(FileManagerPlaces places) : m_places(std::move(places)) {}

std::string FileManagerActions::kdeServiceMenuPath() const {
    return joinPath(m_places.dataHome, "kio/servicemenus/vekador.desktop");
}
std::string FileManagerActions::nautilusScriptPath(bool paste) const {
    return joinPath(m_places.dataHome, std::string("nautilus/scripts/") + kVerbs[paste].caption);
}
std::string FileManagerActions::nemoActionPath(bool paste) const {
    return joinPath(m_places.dataHome,
                    std::string("nemo/actions/") + kVerbs[paste].id + ".nemo_action");
}
std::string FileManagerActions::nemoLauncherPath() const {
    return joinPath(m_places.dataHome, "nemo/actions/vekador-nemo-launch.sh");
}
std::string FileManagerActions::cajaScriptPath(bool paste) const {
    return joinPath(m_places.configHome, std::string("caja/scripts/") + kVerbs[paste].caption);
}
std::string FileManagerActions::thunarActionsPath() const {
    return joinPath(m_places.configHome, "Thunar/uca.xml");
}

// Needs no program path and lists the Nemo files even where plan leaves them out, so withdraw
// finds them all. uca.xml is absent because it is shared and must not be unlinked.
std::vector<std::string> FileManagerActions::ownFilePaths() const {
    std::vector<std::string> paths{kdeServiceMenuPath()};
    for (bool paste : {false, true}) {
        paths.push_back(nautilusScriptPath(paste));
        paths.push_back(nemoActionPath(paste));
        paths.push_back(cajaScriptPath(paste));
    }
    paths.push_back(nemoLauncherPath());
    return paths;
}

namespace {

bool placesUsable(const FileManagerPlaces& places, std::vector<std::string>& problems) {
    if (places.dataHome.empty() || places.dataHome[0] != '/' || places.configHome.empty() ||
        places.configHome[0] != '/') {
        problems.push_back("The user's data and configuration folders are unknown; the folder "
                           "verbs cannot be written or removed.");
        return false;
    }
    return true;
}

} // namespace

// The files publish writes for this program, and the problems that keep some from being
// written (program path, Nemo's launcher path).
std::vector<FileManagerActions::OwnFile>
FileManagerActions::plan(const std::string& program, std::vector<std::string>& problems) const {
    // Only builds the list and touches no file, so allPublished can use it to learn what ought to
    // be on disk.
    std::vector<OwnFile> files;
    files.push_back({kdeServiceMenuPath(), kdeServiceMenu(program), 0755});
    for (bool paste : {false, true}) {
        const Verb& v = kVerbs[paste];
        files.push_back({nautilusScriptPath(paste), folderScript(program, v, "Nautilus"), 0755});
        files.push_back({cajaScriptPath(paste), folderScript(program, v, "Caja"), 0755});
    }
    const std::string launcher = nemoLauncherPath();
    if (launcher.find('%') != std::string::npos) {
        problems.push_back("Nemo actions cannot name a launcher whose path holds \"%\" (" +
                           launcher + "); the Nemo actions were not written.");
    } else {
        // The launcher is listed before the actions that call it, and publish writes in this
        // order.
        files.push_back({launcher, nemoLauncher(program), 0755});
        for (bool paste : {false, true})
            files.push_back({nemoActionPath(paste), nemoAction(launcher, kVerbs[paste]), 0644});
    }
    return files;
}

// Can be run again at any time: files of ours are rewritten, foreign ones reported and skipped.
// Unusable places or a bad program path end it before anything is written.
std::vector<std::string> FileManagerActions::publish(const std::string& programHostPath) {
    std::vector<std::string> problems;
    if (!placesUsable(m_places, problems))
        return problems;
    if (std::string p = programPathProblem(programHostPath); !p.empty())
        return {p};
    for (const OwnFile& f : plan(programHostPath, problems)) {
        const Ownership o = ownership(f.path);
        if (o == Ownership::foreign) {
            problems.push_back(foreignProblem(f.path));
            continue;
        }
        if (std::string p = writeAtomically(f.path, f.content, static_cast<mode_t>(f.mode));
            !p.empty())
            problems.push_back(p);
    }
    if (std::string p = publishThunar(programHostPath); !p.empty())
        problems.push_back(p);
    return problems;
}

std::string FileManagerActions::publishThunar(const std::string& program) const {
    UcaFile file;
    if (std::string problem = readUcaFile(thunarActionsPath(), file); !problem.empty())
        return problem;
    if (file.blank)
        return writeAtomically(file.target, freshUca(program), existingMode(file.target, 0644));
    // Old actions are cut out and new ones appended, so a changed program path is taken over and
    // repeated runs do not pile up entries.
    const std::string cleaned = withoutOurs(file.text, file.layout);
    UcaLayout cleanedLayout;
    std::string why;
    // Cutting has moved the offsets, so the cleaned text is parsed anew before withOurs uses them.
    if (!uca::readLayout(cleaned, cleanedLayout, why))
        return unparsableProblem(file.target, why);
    const std::string updated = withOurs(cleaned, cleanedLayout, program);
    // Nothing is written when our actions already stood last in the same form.
    if (updated == file.text)
        return {};
    return writeAtomically(file.target, updated, existingMode(file.target, 0644));
}

// Goes by the marker, not by the expected content, so files written for another program path are
// removed too. Folders that publish made stay.
std::vector<std::string> FileManagerActions::withdraw() {
    std::vector<std::string> problems;
    if (!placesUsable(m_places, problems))
        return problems;
    for (const std::string& path : ownFilePaths()) {
        switch (ownership(path)) {
        case Ownership::missing:
            break;
        case Ownership::foreign:
            problems.push_back(foreignProblem(path));
            break;
        case Ownership::ours:
            // A file that vanished since the ownership test is as good as removed.
            if (::unlink(path.c_str()) != 0 && errno != ENOENT)
                problems.push_back("Could not remove " + path + ": " + errnoText(errno));
            break;
        }
    }
    if (std::string p = withdrawThunar(); !p.empty())
        problems.push_back(p);
    return problems;
}

std::string FileManagerActions::withdrawThunar() const {
    UcaFile file;
    if (std::string problem = readUcaFile(thunarActionsPath(), file); !problem.empty())
        return problem;
    if (file.blank)
        return {};
    const std::string cleaned = withoutOurs(file.text, file.layout);
    if (cleaned == file.text)
        return {};
    return writeAtomically(file.target, cleaned, existingMode(file.target, 0644));
}

// Stricter than ownership: a file of ours with another program path or text gives false. So does a
// launcher path with a percent sign, since plan then reports a problem.
bool FileManagerActions::allPublished(const std::string& programHostPath) const {
    std::vector<std::string> problems;
    if (!placesUsable(m_places, problems) || !programPathProblem(programHostPath).empty())
        return false;
    const std::vector<OwnFile> files = plan(programHostPath, problems);
    if (!problems.empty())
        return false;
    for (const OwnFile& f : files) {
        struct stat st {};
        if (::lstat(f.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        // Of the mode only the owner's execute bit is compared, so other permission changes make
        // no difference.
        if ((f.mode & 0100) != 0 && (st.st_mode & 0100) == 0)
            return false;
        std::string text;
        std::string error;
        if (readWhole(f.path, text, error) != ReadResult::ok || text != f.content)
            return false;
    }
    std::string target;
    std::string problem;
    std::string text;
    if (!ucaTarget(thunarActionsPath(), target, problem) ||
        readWhole(target, text, problem) != ReadResult::ok)
        return false;
    UcaLayout layout;
    std::string why;
    if (!uca::readLayout(text, layout, why))
        return false;
    for (const Verb& v : kVerbs) {
        bool found = false;
        for (const UcaChild& c : layout.children) {
            // isOurs has shown that unique-id is present, so at cannot throw here.
            if (c.name != "action" || !isOurs(c) || c.fields.at("unique-id") != v.id)
                continue;
            const auto command = c.fields.find("command");
            const auto caption = c.fields.find("name");
            found = command != c.fields.end() && caption != c.fields.end() &&
                    command->second == thunarCommand(programHostPath, v) &&
                    caption->second == v.caption && c.fields.count("directories") != 0;
            // Several actions may carry the same id; one that matches in full is enough.
            if (found)
                break;
        }
        if (!found)
            return false;
    }
    return true;
}

} // namespace platform
