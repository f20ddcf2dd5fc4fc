#pragma once
#include <QObject>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;

namespace platform {
class DialogService;
}

// A list of recently used texts (newest first) shown as entries of a menu, with a ">>>"
// submenu to set its two limits, remove entries or clear it. The list and the limits live in
// small files in the program's folder; the list file is rewritten whole after every change.
class TMYcustomhistory : public QObject {
    Q_OBJECT
  public:
    using Tnotifyevent_and_s =
        std::function<void(TMYcustomhistory* sender, const std::string& text)>;

    static constexpr int MaxHistLimit = 100;
    static constexpr int MaxItemLenLimit = 10000;

    TMYcustomhistory(platform::DialogService& dialogs, QObject* parent = nullptr);

    QMenu* Menuitem = nullptr;
    int maxhist = 10;
    int maxitemlen = 2000;
    std::string histname = "files.his";
    std::string maxhistname = "max.his";
    std::string maxitemlenname = "maxlen.his";
    Tnotifyevent_and_s Onitemclicked;
    // The program file's folder (Windows path); the files lie in it.
    std::string programFolder;

    std::vector<std::string> items;
    [[nodiscard]] QMenu* historymenu() const { return m_historymenu; }

    void loadhistory();
    void additem(const std::string& text);
    void refreshmenu();
    void itemclick(int position);
    void removeitem(int position);
    void removeall();
    void setmaxhist();
    void setmaxitemlen();

    [[nodiscard]] std::string filePath(const std::string& name) const;

  private:
    // Reads a limit file; false when it exists but cannot be read (the error is shown).
    bool readLimit(const std::string& name, int& limit, int fallback);
    void writeLimit(const std::string& name, int value);
    void setLimit(const std::string& title, const std::string& prompt, int upper, int& limit,
                  const std::string& fileName, bool alwaysRefresh);
    bool writeList();

    platform::DialogService& m_dialogs;
    QMenu* m_historymenu = nullptr;
    QAction* m_lastFixed = nullptr;
};
