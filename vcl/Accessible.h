#pragma once
// What assistive technology (a screen reader, through Microsoft Active
// Accessibility) learns of this library's controls. The platform describes
// its own controls by itself; it cannot see into the text pane of this
// library (a window of its own class) nor the windowless controls at all.
//
// - A text pane (TMemo) answers for its client area with an object of role
//   editable text, read-only, whose value is the display line under the
//   caret; its caret is described through the system caret it uses.
// - A windowed control with named windowless children answers with a client
//   object that lists its child windows, as the platform does, and then
//   those children as push buttons that can be pressed, each with the
//   command key its form gives it (TForm::SetCommandKeys) as its shortcut.
// - Any other windowed control that has a name keeps the platform's object
//   under that name.
// Names come from the program (SetAccessibleNames); without them nothing but
// the text pane differs from the platform's own description.
#include <functional>
#include <string>

#include "Controls.h"

// The accessible name of a control (Windows-1251), empty for none. Given
// only controls that exist; asked each time a name is read, so a name that
// follows a caption stays current.
using TAccessibleNames = std::function<std::string(const TControl& control)>;
void SetAccessibleNames(TAccessibleNames names);

// The hook of every window procedure of this library (TWinControl::WndProc):
// answers WM_GETOBJECT for the objects above and runs the default actions
// they posted. True when the message was handled.
bool AccessibleMessage(TWinControl& control, TMessage& message);

// A text pane's text changed: tells whoever listens (EVENT_OBJECT_VALUECHANGE).
void AccessibleValueChanged(TWinControl& pane);
