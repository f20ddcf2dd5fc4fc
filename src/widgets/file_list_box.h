#pragma once
#include "ui/named_combo_box.h"
#include <QListWidget>

#include <string>

// The file list box: the files of one folder (normal, read-only, hidden, system and archive
// ones; no folders) whose names match the mask, sorted without regard to case. The mask holds
// one or more patterns separated by ";" ("*.txt;*.doc"); "*.*" matches every name.
class TFileListBox : public QListWidget {
    Q_OBJECT
  public:
    explicit TFileListBox(QWidget* parent = nullptr);

    [[nodiscard]] const std::string& Directory() const { return m_directory; }
    void setDirectory(const std::string& folder);
    [[nodiscard]] const std::string& Mask() const { return m_mask; }
    void setMask(const std::string& mask);
    // The full path of the selected file; empty when none is selected.
    [[nodiscard]] std::string FileName() const;
    [[nodiscard]] std::vector<std::string> names() const;

    // Whether name matches one of the ";"-separated patterns (letters A to Z in either case).
    static bool matchesMask(const std::string& name, const std::string& mask);

  private:
    void relist();

    std::string m_directory;
    std::string m_mask = "*.*";
};

// The filter combo box: Filter holds "description|mask" pairs separated by "|"; each pair is
// one entry, the first is chosen when the filter is set, and the chosen entry's mask goes to
// the attached file list.
class TFilterComboBox : public ui::NamedComboBox {
    Q_OBJECT
  public:
    explicit TFilterComboBox(QWidget* parent = nullptr);

    [[nodiscard]] const std::string& Filter() const { return m_filter; }
    void setFilter(const std::string& filter);
    [[nodiscard]] std::string Mask() const;
    void setFileList(TFileListBox* list) { m_fileList = list; }

  private:
    void changed();

    std::string m_filter;
    TFileListBox* m_fileList = nullptr;
};
