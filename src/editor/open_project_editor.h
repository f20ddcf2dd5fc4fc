#pragma once
#include "editor_view.h"

#include <string>

namespace editor {

// Opens the project editor modally and returns when it has closed: an empty path for a new
// project, else the project file to edit. A file that cannot be read or is no project is
// refused with a message, and no editor opens.
void openprojedit(const EditorDeps& deps, const std::string& path);

} // namespace editor
