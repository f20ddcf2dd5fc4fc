#pragma once
#include "registry_store.h"

namespace platform {

// Deletes a key of the store only when it is empty: no default value and no subkeys.
// FileNotFound when it is missing, AccessDenied when it holds a value or subkeys (it stays).
[[nodiscard]] WinError deleteEmptyKey(RegistryStore& store, const std::string& key);

} // namespace platform
