#pragma once
// The copy and paste verbs published in the Linux file managers; see file_manager_actions.cpp.
