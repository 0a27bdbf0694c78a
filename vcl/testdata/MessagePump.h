#pragma once
// For the window tests and the pane's benchmark: the messages of this
// thread's queue handed to their windows, as the application's message loop
// would, in the three ways the tests wait for a window.
#include <windows.h>

#include "../Forms.h"

namespace testpump {

// Every message waiting now.
inline void Pump() { Application->ProcessMessages(); }

// `rounds` times the messages waiting, 5 ms apart: room for what other
// threads and the window manager send in answer.
inline void PumpRounds(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        Application->ProcessMessages();
        Sleep(5);
    }
}

// Until `done` holds or `ms` have passed, 10 ms apart (activation goes
// through the window manager when one runs, so it may take a few rounds).
template <class Pred>
void PumpUntil(Pred done, DWORD ms = 3000) {
    const DWORD start = GetTickCount();
    do {
        Application->ProcessMessages();
        if (done()) return;
        Sleep(10);
    } while (GetTickCount() - start < ms);
}

}  // namespace testpump
