// Kvarnis: the phone directory of one city.
#include <windows.h>

#include "PaneFiles.h"
#include "Unit1.h"
#include "vcl/FontSubst.h"
#include "vcl/SystemLibrary.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Before anything can make the system load a library for us.
    SearchSystemFolderOnly();
    Application->Initialize();
    // Before the form: its command buttons' fonts are made as it is read.
    InstallSymbolFontStandIn();
    Application->SetTitle("\xCA\xE2\xE0\xF0\xED\xE8\xF1");  // Кварнис
    try {
        Application->CreateForm(Form1);
        // The window first: the application's own (taskbar) window, which
        // the message loop shows, costs as much again to map under Wine.
        Form1->ShowForm();
        // What a save killed while writing left: the user is told at once.
        TellOfOldTextsLeft();
    } catch (...) {
        // Without its layout or its window the program cannot run: say why
        // and stop. Without a display no error box can say it either.
        if (!DisplayAvailable()) {
            WriteErrorOutput("kvarnis: there is no display to show the window on"
                             " (under Wine: is DISPLAY set and its X server running?)\n");
            return 1;
        }
        Application->HandleException(nullptr);
        return 1;
    }
    Application->Run();
    return 0;
}
