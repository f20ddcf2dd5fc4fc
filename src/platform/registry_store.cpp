#include "registry_store.h"
