// The editor's Directory count and Selected size on one folder tree, started in the window as a
// user starts them: how long each check takes, and how long the window's thread goes without
// answering meanwhile (the longest gap between the ticks of a 5 ms timer, less the 5 ms), set
// against the same walks run on the window's thread itself. Then a check stopped as Esc stops it
// a moment after it began: how long until it has ended. Runs on any Qt platform (offscreen, or
// an X server such as Xvfb).
// usage: vek_editor_checks_bench FOLDER [--repeat N] [--cold] [--read-ahead THREADS]
//   --cold drops the kernel's caches before every timed walk (root only); --read-ahead sets
//   the walks' read-ahead threads (0: none).
#include "editor/folder_tree_port.h"
#include "editor/project_editor.h"
#include "platform/dialog_service.h"
#include "platform/drive_map.h"
#include "platform/read_ahead.h"
#include "toolkit/myfiletools.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Boxes are counted and printed, never shown.
class PrintedDialogs : public platform::DialogService {
  public:
    void message(platform::MsgKind, const std::string& text) override {
        std::printf("box: %s\n", text.c_str());
    }
    bool askYesNo(platform::MsgKind, const std::string&) override { return false; }
    std::optional<std::string> inputBox(const std::string&, const std::string&,
                                        const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> openFile(const std::string&, const std::string&,
                                        const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> chooseFolder(const std::string&, const std::string&) override {
        return std::nullopt;
    }
};

// The editor's tree is not what is measured: a plain widget without a selection stands in.
class NoTree : public editor::FolderTreePort {
  public:
    explicit NoTree(QWidget* parent) : m_widget(new QWidget(parent)) {}
    std::string Path() const override { return {}; }
    std::string wholePath() const override { return {}; }
    void setPath(const std::string&) override {}
    void setUpdAutoThread(bool) override {}
    void setReadOnly(bool) override {}
    void RefreshTree() override {}
    void setOnChange(std::function<void()>) override {}
    QWidget* widget() override { return m_widget; }

  private:
    QWidget* m_widget;
};

bool g_cold = false;

// Drops the kernel's caches (with --cold), then lets the window paint and its thread idle a
// moment: what is cold is the tree, not the program's own code and fonts, which a program that
// is running has at hand.
void dropCaches(QWidget& window) {
    if (!g_cold)
        return;
    ::sync();
    std::ofstream("/proc/sys/vm/drop_caches") << "3\n";
    window.repaint();
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();
}

// How the window's thread answered while work ran: the longest time it went without running
// its 5 ms timer (less the 5 ms), how many such gaps passed 50 ms, and how long the work took
// until done() held.
struct Stalls {
    double longestMs = 0;
    int over50 = 0;
    double tookMs = 0;
};

Stalls measure(const std::function<void()>& start, const std::function<bool()>& done) {
    constexpr int TickMs = 5;
    QElapsedTimer clock;
    qint64 last = 0;
    Stalls stalls;
    bool started = false;
    QEventLoop loop;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(TickMs);
    const auto gap = [&](qint64 now) {
        const double late = std::max(0.0, (now - last) / 1e6 - TickMs);
        stalls.longestMs = std::max(stalls.longestMs, late);
        stalls.over50 += late > 50 ? 1 : 0;
        last = now;
    };
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        gap(clock.nsecsElapsed());
        if (started && done())
            loop.quit();
    });
    ticks.start();
    clock.start();
    last = clock.nsecsElapsed();
    // The work begins from the event loop, as a click does; the loop sleeps between events, as
    // the window's own loop does.
    QTimer::singleShot(0, [&] {
        start();
        started = true;
    });
    loop.exec();
    stalls.tookMs = clock.nsecsElapsed() / 1e6;
    ticks.stop();
    return stalls;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(
            "usage: vek_editor_checks_bench FOLDER [--repeat N] [--cold] [--read-ahead THREADS]\n",
            stderr);
        return 2;
    }
    int repeat = 3;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--cold")
            g_cold = true;
        else if (a == "--repeat" && i + 1 < argc)
            repeat = std::atoi(argv[++i]);
        else if (a == "--read-ahead" && i + 1 < argc) {
            platform::ReadAheadSettings readAhead = platform::readAheadSettings();
            readAhead.threads = std::atoi(argv[++i]);
            platform::setReadAheadSettings(readAhead);
        }
    }
    QApplication app(argc, argv);
    const std::filesystem::path folder = std::filesystem::absolute(argv[1]).lexically_normal();
    platform::DriveMap map = platform::drives();
    map.map('S', folder.parent_path().string());
    platform::installDriveMap(map);
    const std::string item = "S:\\" + folder.filename().string();

    PrintedDialogs dialogs;
    editor::EditorDeps deps;
    deps.dialogs = &dialogs;
    deps.folderTree = [](QWidget* parent) { return std::make_unique<NoTree>(parent); };
    TprojecteditF window(deps);
    window.show();
    window.appendItem(item);
    QApplication::processEvents();
    auto* count = window.findChild<QPushButton*>("CheckDirCountB");
    auto* size = window.findChild<QPushButton*>("checkselsizeB");
    auto idle = [&] { return !window.checks().running(); };

    std::printf("platform %s, item %s (%s, %d read-ahead threads)\n",
                qPrintable(QGuiApplication::platformName()), item.c_str(), g_cold ? "cold" : "warm",
                platform::readAheadSettings().threads);
    struct Row {
        const char* name;
        std::vector<double> stall{}, took{};
        int over50 = 0;
    };
    Row rows[] = {Row{"count in the window"}, Row{"size in the window"},
                  Row{"count on the window's thread"}, Row{"size on the window's thread"}};
    std::string counted, measured;
    for (int r = 0; r < repeat; ++r) {
        auto add = [](Row& row, const Stalls& s) {
            row.stall.push_back(s.longestMs);
            row.took.push_back(s.tookMs);
            row.over50 += s.over50;
        };
        dropCaches(window);
        add(rows[0], measure([&] { count->click(); }, idle));
        counted = window.checkText(editor::CheckLabel::DirCountL);
        dropCaches(window);
        add(rows[1], measure([&] { size->click(); }, idle));
        measured = window.checkText(editor::CheckLabel::selsizeL);
        bool ended = false;
        dropCaches(window);
        add(rows[2], measure(
                         [&] {
                             (void)toolkit::countfolders(item);
                             ended = true;
                         },
                         [&] { return ended; }));
        ended = false;
        dropCaches(window);
        add(rows[3], measure(
                         [&] {
                             (void)toolkit::foldersize(item);
                             ended = true;
                         },
                         [&] { return ended; }));
    }
    // What the machine alone does to the window's thread: the same ticks with nothing to walk,
    // for as long as the walks in the window took.
    Row quietRow{"nothing running"};
    for (int r = 0; r < repeat; ++r) {
        QElapsedTimer quiet;
        quiet.start();
        const qint64 span = static_cast<qint64>(rows[0].took[r] + rows[1].took[r]);
        const Stalls s = measure([] {}, [&] { return quiet.elapsed() >= span; });
        quietRow.stall.push_back(s.longestMs);
        quietRow.took.push_back(s.tookMs);
        quietRow.over50 += s.over50;
    }
    std::printf("Directory count %s, Selected size %s\n", counted.c_str(), measured.c_str());
    for (const Row* row : {&quietRow, &rows[0], &rows[1], &rows[2], &rows[3]})
        std::printf("%-30s took %8.1f ms; the window's thread waited at most %7.1f ms (medians "
                    "of %d; longest %.1f ms; %d waits over 50 ms in all)\n",
                    row->name, median(row->took), median(row->stall), repeat,
                    *std::max_element(row->stall.begin(), row->stall.end()), row->over50);

    // Stopped a moment after it began, as Esc stops it.
    std::vector<double> stopped;
    for (int r = 0; r < repeat; ++r) {
        dropCaches(window);
        QElapsedTimer clock;
        QTimer::singleShot(200, [&] {
            clock.start();
            window.checks().stop();
        });
        const Stalls s =
            measure([&] { count->click(); }, [&] { return clock.isValid() && idle(); });
        (void)s;
        stopped.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("count stopped 200 ms after it began: ended %.1f ms after the stop (median of %d; "
                "longest %.1f ms)\n",
                median(stopped), repeat, *std::max_element(stopped.begin(), stopped.end()));

    // The editor closed 200 ms into a size check: how long closing keeps the window's thread
    // while the walk is stopped and waited for.
    std::vector<double> closing;
    for (int r = 0; r < repeat; ++r) {
        TprojecteditF closed(deps);
        closed.show();
        closed.appendItem(item);
        QApplication::processEvents();
        dropCaches(closed);
        QElapsedTimer clock;
        QTimer::singleShot(200, [&] {
            clock.start();
            closed.reject();
            closing.push_back(clock.nsecsElapsed() / 1e6);
        });
        (void)measure([&] { closed.findChild<QPushButton*>("checkselsizeB")->click(); },
                      [&] { return clock.isValid() && !closed.isVisible(); });
    }
    std::printf("editor closed 200 ms into a size check: closing took %.1f ms (median of %d; "
                "longest %.1f ms)\n",
                median(closing), repeat, *std::max_element(closing.begin(), closing.end()));
    return 0;
}
