#pragma once
#include "ui/qt_text.h"

// The controls turn texts as every window does.
namespace widgets {
using ui::q;
using ui::s8;
} // namespace widgets
