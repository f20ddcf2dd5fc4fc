#include "cleaning_plan.h"

#include <algorithm>

namespace run {

std::uint64_t CleaningPlan::keyOf(const std::string& winPath) {
    // FNV-1a: the same path gives the same key in every run of every build.
    std::uint64_t key = 14695981039346656037ULL;
    for (const char c : winPath) {
        key ^= static_cast<unsigned char>(c);
        key *= 1099511628211ULL;
    }
    return key;
}

void CleaningPlan::add(const std::string& winPath) {
    ++m_found;
    if (m_keys.size() >= m_keyLimit)
        return;
    if (m_paths.size() + 1 == m_found && m_paths.size() < PathLimit)
        m_paths.push_back(winPath);
    m_keys.emplace_back(keyOf(winPath), static_cast<std::uint32_t>(m_keys.size()));
}

void CleaningPlan::seal() {
    std::sort(m_keys.begin(), m_keys.end());
    m_met.assign(m_keys.size(), false);
    m_sealed = true;
}

bool CleaningPlan::planned(const std::string& winPath) {
    if (!m_sealed)
        return false;
    const std::uint64_t key = keyOf(winPath);
    auto it = std::lower_bound(m_keys.begin(), m_keys.end(), std::make_pair(key, std::uint32_t{0}));
    for (; it != m_keys.end() && it->first == key; ++it) {
        // Where the paths are kept the key only finds the place; the path itself decides.
        if (it->second < m_paths.size() && m_paths[it->second] != winPath)
            continue;
        m_met[it->second] = true;
        return true;
    }
    return false;
}

std::vector<std::string> CleaningPlan::unmet() const {
    std::vector<std::string> out;
    if (!pathsKept())
        return out;
    for (std::size_t i = 0; i < m_paths.size(); ++i) {
        if (!m_met[i])
            out.push_back(m_paths[i]);
    }
    return out;
}

} // namespace run
