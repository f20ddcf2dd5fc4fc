#pragma once
#include "directory_list_box.h"

#include <string>
#include <vector>

// folder + name, with one "\" between them unless the folder already ends with one.
std::string joinpath(const std::string& folder, const std::string& name);

// The directory list box that lists hidden and system folders as well; everything else is
// the base's. Network folders (\\server\share\...) get their share as the first entry.
class TDirectoryListBoxHV : public TDirectoryListBox {
    Q_OBJECT
  public:
    using TDirectoryListBox::TDirectoryListBox;

    // Adds the name of every folder in folder, hidden and system ones included, "." and ".."
    // left out; answers how many it added. Whether it listed them to end is kept as
    // listingError().
    int readfoldernames(const std::string& folder, std::vector<std::string>& list);

  protected:
    void rebuildlist() override;
};
