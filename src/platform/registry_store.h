#pragma once
// The per-user store of HKEY_CLASSES_ROOT keys; see registry_store.cpp.
