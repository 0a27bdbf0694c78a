#pragma once
// The result pane as the window's description lays it out, for the tests of
// its face and of the reference texts it shows.
#include <windows.h>

#include <string>
#include <vector>

#include "vcl/Forms.h"
#include "vcl/Memo.h"

// A file of the source tree, read whole.
std::string SourceFile(const std::string& relative);
void Pump();
// A new shown form holding only the pane "Memo1" of resources/Unit1.dfm.
TForm* NewPaneForm(TMemo*& memo);
// Each line of the three reference texts (data/) on one display line of
// `pane`; failures name the lines that wrap.
void ExpectNoLineWraps(TMemo* pane);
