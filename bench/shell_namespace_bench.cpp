// Times the host shell namespace on one folder of N subfolders (warm cache, medians of 7 of
// the process's CPU time, which a busy machine disturbs less than the wall clock):
// a bare listing through the platform layer, the namespace's enumeration alone, and the
// enumeration with what the shell tree asks per item (attributes twice, the caption, the
// icon). Prints figures; not part of the test suite.
//
//   vek_shell_namespace_bench [N ...]     (default 1000 10000)
#include "platform/drive_map.h"
#include "platform/file_system.h"
#include "shell/shell_namespace.h"
#include "shell/strret_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace shell;

namespace {

double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double medianMs(const std::function<void()>& run) {
    std::vector<double> times;
    run(); // warm the cache
    for (int i = 0; i < 7; ++i) {
        const double start = cpuMs();
        run();
        times.push_back(cpuMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1000, 10000};
    std::string base = (fs::temp_directory_path() / "vek-shell-bench-XXXXXX").string();
    if (!mkdtemp(base.data()))
        return 1;
    std::printf("%8s %12s %12s %12s %10s\n", "folders", "listing ms", "enum ms", "tree asks ms",
                "ratio");
    for (const int n : sizes) {
        const std::string root = base + "/n" + std::to_string(n);
        for (int i = 0; i < n; ++i)
            fs::create_directories(root + "/folder " + std::to_string(i) + "/sub");
        platform::DriveMap map;
        map.map('C', "/");
        map.map('T', root);
        platform::installDriveMap(map);

        auto ns = hostNamespace();
        std::shared_ptr<Malloc> malloc;
        ns->GetMalloc(&malloc);
        std::shared_ptr<ShellFolder> desktop, folder;
        ns->GetDesktopFolder(&desktop);
        Pidl id = nullptr;
        desktop->ParseDisplayName(0, u"T:\\", nullptr, &id, nullptr);
        desktop->BindToObject(id, &folder);

        std::size_t seen = 0;
        const double listing = medianMs([&] {
            platform::DirListing l("T:\\");
            platform::DirEntry e;
            while (l.next(e))
                seen += e.isDirectory;
        });
        auto walk = [&](bool asks) {
            std::shared_ptr<EnumIdList> e;
            folder->EnumObjects(0, SHCONTF_FOLDERS, &e);
            e->Reset();
            Pidl item = nullptr;
            while (e->Next(1, &item, nullptr) == S_OK) {
                if (asks) {
                    for (int twice = 0; twice < 2; ++twice) {
                        std::uint32_t bits = SFGAO_TREE_QUERY;
                        const CPidl c = item;
                        folder->GetAttributesOf(1, &c, &bits);
                    }
                    StrRet name;
                    folder->GetDisplayNameOf(item, SHGDN_NORMAL, &name);
                    seen += strRetToText(*malloc, name, item).size();
                    const Pidl absolute = idlAppendFirst(*malloc, id, item);
                    seen += static_cast<std::size_t>(ns->GetIconIndex(absolute, false));
                    idlFree(*malloc, absolute);
                }
                idlFree(*malloc, item);
            }
        };
        const double enumOnly = medianMs([&] { walk(false); });
        const double treeAsks = medianMs([&] { walk(true); });
        std::printf("%8d %12.2f %12.2f %12.2f %10.2f\n", n, listing, enumOnly, treeAsks,
                    treeAsks / listing);
        idlFree(*malloc, id);
    }
    fs::remove_all(base);
    return 0;
}
