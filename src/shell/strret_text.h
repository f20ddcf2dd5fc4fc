#pragma once
#include "shell_folder.h"

#include <string>

namespace shell {

// The text of a GetDisplayNameOf answer as the program's 8-bit text: WSTR converted (and its
// buffer handed back to the allocator, pOleStr cleared), OFFSET read as the NUL-terminated
// text at that byte of the identifier asked about (the text must end inside the list),
// CSTR as held. Empty for any other kind.
std::string strRetToText(Malloc& malloc, StrRet& answer, CPidl asked);

} // namespace shell
