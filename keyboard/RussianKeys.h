#pragma once
// Russian letters in chosen windows where the Russian layout cannot be made
// the active one (Wine keeps the X keyboard's layout whatever is asked). The
// translation sits where a layout acts: on the characters the thread's
// message loop takes from its queue, before any window procedure sees them.
#include <windows.h>

#include <vector>

namespace russian_keys {

// After an attempt to activate the Russian layout: when the thread's active
// layout is not Russian, the characters typed into `fields` come as the
// Russian layout has them (RussianLayout.h), until Left Alt+Shift toggles
// that off (and on again) or a real change of the input language ends it.
// When the active layout is Russian, any emulation stops. Called again, it
// decides anew for the windows given then.
void EmulateUnlessRussianActive(const std::vector<HWND>& fields);

// Whether characters typed into the fields are translated now.
bool Emulating();

// Ends the emulation and takes its hooks away.
void Stop();

}  // namespace russian_keys
