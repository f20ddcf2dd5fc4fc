#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace run {

// What the guard's count found superfluous in one item's mirror: the folders the cleaning may
// remove, and nothing else. The user's answer judged these very folders, so a folder that turns
// superfluous after the count (the source lost it meanwhile) is left for the next run, which
// counts again; each planned folder is still judged anew when the cleaning comes to it.
//
// Folders are held by their Windows paths as the walk builds them. The paths themselves are
// kept up to PathLimit, so that the cleaning can go straight to them; beyond that only a 64-bit
// key of each is kept (up to keyLimit), which is all the cleaning's own walk needs to tell a
// planned folder from another. Past keyLimit the plan holds no more: the folders beyond it are
// left for the next run.
class CleaningPlan {
  public:
    CleaningPlan() = default;
    explicit CleaningPlan(std::size_t keyLimit) : m_keyLimit(keyLimit) {}

    // A folder the count found superfluous, in the walk's order.
    void add(const std::string& winPath);
    // Done adding: the plan can be asked.
    void seal();

    // Whether the cleaning may remove the folder; marks it as met (the cleaning came by it).
    [[nodiscard]] bool planned(const std::string& winPath);
    // The planned folders (when pathsKept()), in the count's order.
    [[nodiscard]] const std::vector<std::string>& paths() const { return m_paths; }
    [[nodiscard]] bool pathsKept() const { return m_paths.size() == m_found; }
    // Planned folders that planned() has not met, when pathsKept(): the cleaning's walk did not
    // come by them.
    [[nodiscard]] std::vector<std::string> unmet() const;
    // Folders found superfluous that the plan could not hold.
    [[nodiscard]] std::size_t overflow() const { return m_found - m_keys.size(); }
    [[nodiscard]] std::size_t size() const { return m_found; }
    [[nodiscard]] bool empty() const { return m_found == 0; }

  private:
    static std::uint64_t keyOf(const std::string& winPath);

    static constexpr std::size_t PathLimit = 100000;
    std::size_t m_keyLimit = 1000000;
    std::size_t m_found = 0;
    std::vector<std::string> m_paths;
    // Each planned folder's key with its place in the count's order, sorted by key once sealed.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> m_keys;
    std::vector<bool> m_met; // by position in the count's order
    bool m_sealed = false;
};

} // namespace run
