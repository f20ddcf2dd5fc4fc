#include "file_manager_actions.h"
