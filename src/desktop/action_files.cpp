#include "action_files.h"
#include "uca_reader.h"

// Every file written for the verbs starts with a marker line; only files that carry it are ever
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
namespace desktop::detail {

const Verb kVerbs[2] = {
    {"Vekador", "copy", "vekador-copy", "vekadorCopy", "edit-copy",
     "Remember this folder for VekadorPaste"},
    {"VekadorPaste", "paste", "vekador-paste", "vekadorPaste", "edit-paste",
     "Re-create the tree of folders of the remembered folder in this folder"},
};

namespace {

constexpr const char* kMarkerLine =
    "# vekador-file-manager-action: written by Vekador, removed when its folder verbs are "
    "switched off.\n";

// ---- quoting ------------------------------------------------------------------------------

// One word for /bin/sh: single quotes, each ' as '\''.
std::string shellQuote(std::string_view s) {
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
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

// ---- the program path -----------------------------------------------------------------------

// Control characters have no safe form in every file manager's format (uca.xml cannot hold most
// of them at all).
std::optional<Problem> programPathProblem(const std::string& program) {
    if (program.empty() || program[0] != '/')
        return Problem{Problem::Kind::ProgramNotAbsolute, program};
    for (char c : program) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return Problem{Problem::Kind::ProgramControlChar, program};
    }
    if (!uca::validUtf8(program))
        return Problem{Problem::Kind::ProgramNotUtf8, program};
    return std::nullopt;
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
    for (const Verb& v : kVerbs)
        s += std::string(v.kdeAction) + ";";
    s += "\n";
    for (const Verb& v : kVerbs) {
        s += std::string("\n[Desktop Action ") + v.kdeAction + "]\n";
        s += std::string("Name=") + v.caption + "\n";
        s += std::string("Icon=") + v.icon + "\n";
        s += "Exec=" + keyFileEscape(execQuote(program, true) + " %f " + v.word) + "\n";
    }
    return s;
}

// Nautilus and Caja: the selection arrives as arguments, relative to the working folder
// when a local folder is shown, so a relative name (even "-x") is made absolute first.
std::string folderScript(const std::string& program, const Verb& verb, const char* manager) {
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
    s += "exec " + shellQuote(program) + " \"$folder\" \"$2\"\n";
    return s;
}

std::string nemoAction(const std::string& launcher, const Verb& verb) {
    std::string s = "[Nemo Action]\n";
    s += kMarkerLine;
    s += std::string("Name=") + verb.caption + "\n";
    s += std::string("Comment=") + verb.description + "\n";
    // Nemo looks at the first % only, so the launcher path must not hold one (checked).
    s += "Exec=" + keyFileEscape("/bin/sh " + execQuote(launcher, false) + " \"%U\" " + verb.word) +
         "\n";
    s += std::string("Icon-Name=") + verb.icon + "\n";
    s += "Selection=s\n"
         "Extensions=dir;\n";
    return s;
}

std::string thunarCommand(const std::string& program, const Verb& verb) {
    std::string quoted;
    for (char c : shellQuote(program)) {
        quoted += c;
        if (c == '%')
            quoted += '%';
    }
    return quoted + " %f " + verb.word;
}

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

std::string freshUca(const std::string& program) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n";
    for (const Verb& v : kVerbs)
        s += thunarAction(program, v, "\n");
    return s + "</actions>\n";
}

} // namespace desktop::detail
