#pragma once
#include "editor/folder_tree_port.h"
#include "editor/project_editor.h"
#include "stored/settings.h"
#include "test_support/scripted_dialogs.h"
#include "test_support/temp_drives.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace editortest {

// HOME pointed at a folder of the test for the life of the object, so that the desktop and
// documents folders of the namespace are the test's own.
class HomeFolder {
  public:
    explicit HomeFolder(const std::string& host) {
        if (const char* old = std::getenv("HOME"))
            m_old = old;
        setenv("HOME", host.c_str(), 1);
    }
    ~HomeFolder() {
        if (m_old)
            setenv("HOME", m_old->c_str(), 1);
        else
            unsetenv("HOME");
    }
    HomeFolder(const HomeFolder&) = delete;
    HomeFolder& operator=(const HomeFolder&) = delete;

  private:
    std::optional<std::string> m_old;
};

// The folder tree as the editor sees it: a settable path, the two switches and a count of full
// re-listings, each with what the tree was like at that moment. Setting Path raises the
// selection change, as selecting a node does.
class FakeTree : public editor::FolderTreePort {
  public:
    explicit FakeTree(QWidget* parent) : m_widget(new QWidget(parent)) {}
    std::string Path() const override { return wholePath().size() > 260 ? std::string() : path; }
    std::string wholePath() const override { return path; }
    void setPath(const std::string& p) override;
    void setUpdAutoThread(bool on) override;
    void setReadOnly(bool on) override;
    void RefreshTree() override;
    void setOnChange(std::function<void()> handler) override { onChange = std::move(handler); }
    QWidget* widget() override { return m_widget; }

    // What the tree is like, as the editor left it.
    struct State {
        std::string path;
        bool watching = true; // UpdAutoThread: the editor's tree watches its folders
        bool readOnly = true;
    };
    [[nodiscard]] State state() const { return {path, watching, readOnly}; }

    std::string path;
    bool watching = true;
    bool readOnly = true;
    std::vector<State> refreshes; // the tree as it was at each RefreshTree
    std::function<void()> onChange;

  private:
    QWidget* m_widget;
};

// Drive D: with a project folder D:\Projects, the settings pointing there, and an editor whose
// main window, histories, run loader and help are recorders.
class EditorTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<TprojecteditF> makeWindow();
    void setItems(TprojecteditF& w, const std::vector<std::string>& items);
    std::vector<std::string> items(TprojecteditF& w);
    template <class T> T* child(TprojecteditF& w, const char* name) {
        auto* found = w.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    testsupport::TempDrives drives;
    testsupport::ScriptedDialogs dialogs;
    editor::EditorDeps deps;
    FakeTree* tree = nullptr;
    std::vector<std::string> histories;
    std::vector<std::string> runs;
    int helps = 0;
    int mainShown = 0;
    int mainHidden = 0;

  private:
    stored::Settings m_savedSettings;
};

} // namespace editortest
