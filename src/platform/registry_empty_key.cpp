#include "registry_empty_key.h"

namespace platform {

WinError deleteEmptyKey(RegistryStore& store, const std::string& key) {
    if (!store.keyExists(key))
        return WinError::FileNotFound;
    if (store.defaultValue(key))
        return WinError::AccessDenied;
    // deleteKey itself refuses a key that has subkeys.
    return store.deleteKey(key);
}

} // namespace platform
