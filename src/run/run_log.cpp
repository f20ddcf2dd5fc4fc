/*
 * Appends report lines to a log file kept open between calls, opening it anew when the path or the
 * file found there has changed.
 */
#include "run_log.h"

namespace run {

platform::WinError RunLog::addLine(const std::string& path, const std::string& text) {
    if (m_file.isOpen() && (path != m_path || !m_file.stillAtItsPath()))
        close();
    if (!m_file.isOpen()) {
        if (const auto e = m_file.open(path, platform::File::Mode::Append); !platform::succeeded(e))
            return e;
        // Set only after a successful open, so it names the file held.
        m_path = path;
    }
    m_line.assign(text);
    m_line.append("\r\n");
    const platform::WinError e = m_file.write(m_line.data(), m_line.size());
    if (!platform::succeeded(e))
        close();
    return e;
}

void RunLog::close() {
    if (m_file.isOpen())
        (void)m_file.close(); // nothing is buffered here: every line was written whole or failed
    m_path.clear();
}

} // namespace run
