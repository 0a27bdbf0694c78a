#pragma once
// The mouse routing's part that the other control files call: a control that
// goes is forgotten as the capture holder and as the control under the pointer.
class TControl;

namespace mouse_routing {

// The control is being destroyed; a capture it held is released.
void ControlDestroyed(TControl* control);
// The control leaves its parent; a capture it held ends.
void ControlRemoved(TControl* control);

}  // namespace mouse_routing
