#pragma once
// What a screen reader calls the main window's controls.
#include <string>

#include "vcl/Controls.h"

// The name of a control of the main window (Windows-1251), empty for one a
// screen reader need not hear of: the pane by what it holds, a command
// button by its hint, Back and Next by their direction, a query field by its
// label's caption.
std::string MainWindowAccessibleName(const TControl& control);

// Gives the names above to assistive technology (once, at start-up).
void InstallMainWindowAccessibleNames();
