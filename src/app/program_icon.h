#pragma once
#include <QIcon>

// The program's icon: the desktop theme's "vekador" where one is installed, else the drawing
// built into the program.
namespace app {

[[nodiscard]] QIcon programIcon();
// Gives every window of the application that icon.
void installProgramIcon();

} // namespace app
