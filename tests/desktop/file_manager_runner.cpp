/*
 * Supplies the file, process and parsing helpers with which the tests replay a file manager's
 * launch. Text read with readFile passes through keyFileValue or ucaActionField to get at one
 * command, and then through desktopExecArgs or glibShellSplit to become an argument list. run
 * executes that list in a child process, where the script from writeStandIn saves its arguments
 * for readRecord. The parsers throw std::runtime_error on syntax they do not accept, so a
 * malformed command fails the test instead of being guessed at.
 */
#include "file_manager_runner.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace desktop {

// It lives in the namespace of Problem because googletest finds PrintTo by argument-dependent
// lookup. Empty texts and a line of 0 are left out of the output.
void PrintTo(const Problem& problem, std::ostream* out) {
    *out << "{kind " << static_cast<int>(problem.kind) << ", path \"" << problem.path << "\"";
    if (!problem.systemText.empty())
        *out << ", \"" << problem.systemText << "\"";
    if (!problem.name.empty())
        *out << ", name \"" << problem.name << "\"";
    if (problem.line != 0)
        *out << ", line " << problem.line;
    *out << "}";
}

} // namespace desktop

namespace desktoptest {

TempDir::TempDir() {
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and the finished
    // name is only copied to m_path after success.
    std::string pattern = (std::filesystem::temp_directory_path() / "vek-shell-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

// A file that cannot be opened reads as "", the same as an empty one; use exists to tell them
// apart.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& bytes, unsigned mode) {
    std::filesystem::create_directories(parentOf(path));
    {
        // The inner scope closes the stream, and so flushes the bytes, before chmod. Setting the
        // mode by chmod makes it exact whatever the umask is.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    ::chmod(path.c_str(), mode);
}

bool exists(const std::string& path) {
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The path must contain a slash. "/a/b" gives "/a", and "/a" gives "/" instead of an empty string.
std::string parentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// NUL ends each record because an argument can hold a newline but never a NUL, so the folder
// "line\nbreak" stays one record.
void writeStandIn(const std::string& path) {
    writeFile(path,
              "#!/bin/sh\n"
              "for a in \"$0\" \"$@\"; do printf '%s\\0' \"$a\"; done > \"$VEK_ARGV_RECORD\"\n",
              0755);
}

// The bytes "a", NUL, NUL give {"a", ""}, so empty arguments survive. A last record without its
// NUL is marked, which makes a cut-off write differ from the expected arguments.
std::vector<std::string> readRecord(const std::string& recordPath) {
    const std::string bytes = readFile(recordPath);
    std::vector<std::string> args;
    size_t from = 0;
    while (from < bytes.size()) {
        const size_t nul = bytes.find('\0', from);
        if (nul == std::string::npos) {
            args.push_back(bytes.substr(from) + "<unterminated>");
            break;
        }
        args.push_back(bytes.substr(from, nul - from));
        from = nul + 1;
    }
    return args;
}

int run(const std::vector<std::string>& argv, const std::string& cwd,
        const std::map<std::string, std::string>& env) {
    // The pointers refer to the strings in argv, which stay alive until the child has been waited
    // for. execv needs the closing null pointer, and argv must not be empty, since raw[0] is the
    // program.
    std::vector<char*> raw;
    for (const std::string& a : argv)
        raw.push_back(const_cast<char*>(a.c_str()));
    raw.push_back(nullptr);
    // Output still buffered at the fork would otherwise be copied into the child as well.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only the child changes its folder and environment, so the test process keeps its own. A
        // failed chdir shows as status 126 and a failed execv as 127; _exit skips the exit
        // handlers inherited from the test process.
        if (::chdir(cwd.c_str()) != 0)
            ::_exit(126);
        for (const auto& [name, value] : env)
            ::setenv(name.c_str(), value.c_str(), 1);
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
    int status = 0;
    // A child killed by a signal also ends up here; -1 cannot be confused with an exit status,
    // which is 0 to 255.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::string keyFileUnescape(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        // Taking both characters at once keeps an escaped backslash from starting another escape:
        // the characters \\s become \s, not a backslash and a blank.
        const char c = value[++i];
        switch (c) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            throw std::runtime_error("invalid key file escape \\" + std::string(1, c));
        }
    }
    return out;
}

// Returns the first match as raw text, with its escapes still in place for keyFileUnescape. The
// key must start the line and be followed directly by "=", so "Exec" does not match a line
// starting with "ExecX=".
std::string keyFileValue(const std::string& text, const std::string& group,
                         const std::string& key) {
    std::istringstream in(text);
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            inGroup = line == "[" + group + "]";
            continue;
        }
        if (inGroup && line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    }
    return {};
}

std::vector<std::string> desktopExecArgs(const std::string& exec, const std::string& folder) {
    std::vector<std::string> args;
    std::string current;
    // Tells an argument that is empty from no argument at all: "" in quotes sets it and yields an
    // empty string, while repeated blanks add nothing.
    bool inArg = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (c == ' ') {
            if (inArg)
                args.push_back(current);
            current.clear();
            inArg = false;
        } else if (c == '"') {
            inArg = true;
            for (++i; i < exec.size() && exec[i] != '"'; ++i) {
                // Inside quotes a backslash is dropped only before ", `, $ or another backslash,
                // and %% becomes one %. The quoted text \$x%% gives $x%; a single %f in quotes
                // stays literal.
                if (exec[i] == '\\' && i + 1 < exec.size() &&
                    std::string("\"`$\\").find(exec[i + 1]) != std::string::npos)
                    ++i;
                else if (exec[i] == '%' && i + 1 < exec.size() && exec[i + 1] == '%')
                    ++i;
                current += exec[i];
            }
            if (i == exec.size())
                throw std::runtime_error("unclosed quote in Exec");
        } else if (c == '%' && i + 1 < exec.size()) {
            const char code = exec[++i];
            if (code == '%') {
                current += '%';
                inArg = true;
            } else if (code == 'f' || code == 'F') {
                if (inArg)
                    throw std::runtime_error("field code inside an argument");
                // The folder is added whole and never scanned again, so its blanks, quotes and
                // percent signs cannot split or change it.
                args.push_back(folder);
            } else {
                throw std::runtime_error("unexpected field code");
            }
        } else {
            current += c;
            inArg = true;
        }
    }
    // The last argument has no blank after it to push it.
    if (inArg)
        args.push_back(current);
    return args;
}

std::vector<std::string> glibShellSplit(const std::string& line) {
    std::vector<std::string> args;
    size_t i = 0;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    while (i < line.size()) {
        while (i < line.size() && blank(line[i]))
            ++i;
        if (i == line.size())
            break;
        // A # starts a comment only where a word would begin; in a#b it is an ordinary character.
        if (line[i] == '#') {
            while (i < line.size() && line[i] != '\n')
                ++i;
            continue;
        }
        std::string word;
        while (i < line.size() && !blank(line[i])) {
            const char c = line[i];
            if (c == '\'') {
                // Nothing is escaped between single quotes. The output of shellQuote for it's,
                // 'it'\''s', is read as it, then an escaped quote, then s, all joined into one
                // word.
                const size_t end = line.find('\'', i + 1);
                if (end == std::string::npos)
                    throw std::runtime_error("unclosed single quote");
                word += line.substr(i + 1, end - i - 1);
                i = end + 1;
            } else if (c == '"') {
                for (++i; i < line.size() && line[i] != '"'; ++i) {
                    if (line[i] == '\\' && i + 1 < line.size() &&
                        std::string("$`\"\\\n").find(line[i + 1]) != std::string::npos) {
                        // Steps onto the escaped character, which is then added without its
                        // backslash; an escaped newline vanishes altogether. Before any other
                        // character the backslash itself is kept.
                        ++i;
                        if (line[i] == '\n')
                            continue;
                    }
                    word += line[i];
                }
                if (i == line.size())
                    throw std::runtime_error("unclosed double quote");
                ++i;
            } else if (c == '\\' && i + 1 < line.size()) {
                if (line[i + 1] != '\n')
                    word += line[i + 1];
                i += 2;
            } else {
                word += c;
                ++i;
            }
        }
        // Also reached for a bare pair of quotes, which gives an empty argument.
        args.push_back(word);
    }
    return args;
}

std::string fileUri(const std::string& path) {
    static const std::string kept = "-._~!$&'()*+,;=:@/";
    std::string out = "file://";
    for (char c : path) {
        // Works byte by byte, so the two UTF-8 bytes C3 BC become %C3%BC. The cast keeps bytes
        // above 127 from being negative when they index hex. A % is not in the kept set, so %2F in
        // a name becomes %252F and decodes back to the same name.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
            kept.find(c) != std::string::npos) {
            out += c;
        } else {
            static const char hex[] = "0123456789ABCDEF";
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

// An empty string gives '', which a shell still passes on as one argument.
std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

namespace {

std::string xmlDecode(const std::string& s) {
    std::string out;
    // Decoded text is not scanned again, so &amp;lt; gives &lt; and not <. Only the five
    // predefined names are accepted; a numeric reference throws.
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        const size_t semi = s.find(';', i);
        const std::string name = s.substr(i + 1, semi - i - 1);
        if (name == "amp")
            out += '&';
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else
            throw std::runtime_error("unexpected entity " + name);
        i = semi;
    }
    return out;
}

} // namespace

std::string ucaActionField(const std::string& xml, const std::string& id,
                           const std::string& child) {
    const size_t idAt = xml.find("<unique-id>" + id + "</unique-id>");
    if (idAt == std::string::npos)
        return {};
    // Searching back and forward from the id confines the result to the action that holds it,
    // wherever the child stands relative to the id.
    const size_t begin = xml.rfind("<action>", idAt);
    const size_t end = xml.find("</action>", idAt);
    const std::string action = xml.substr(begin, end - begin);
    const size_t open = action.find("<" + child + ">");
    if (open == std::string::npos)
        return {};
    // The 2 covers the angle brackets: for "name" the text starts 6 characters after the tag does.
    // Only a tag without attributes matches, so a translated name with a language attribute is
    // passed over.
    const size_t from = open + child.size() + 2;
    return xmlDecode(action.substr(from, action.find("</" + child + ">") - from));
}

} // namespace desktoptest
