// The result pane's commands of the main window: dialing the line under the
// caret, saving, printing and the reference texts. Each handler hands the
// pane to the program's routines beside it (Dialing, PaneFiles,
// PanePrinting), which use the platform's side in vcl/; an error they raise
// goes to the application's error box.
#include "Unit1.h"

#include <string>

#include "Dialing.h"
#include "PaneFiles.h"
#include "PanePrinting.h"
#include "vcl/Dialogs.h"
#include "vcl/Memo.h"
#include "vcl/Tapi.h"

void TForm1::CallBtnClick(TObject* Sender) {
    if (RequestMakeCall(NumberUnderCaret(Memo1->Model())) != 0) ShowDialRefused();
}

// The dialogs keep the file name and the printer chosen last for the rest
// of the run, so each offers them again.
void TForm1::DravoltGradientButton1Click(TObject* Sender) {
    // Until a file is saved, the dialog opens where one can be.
    if (SaveDialog1->FileNameW().empty())
        if (const std::wstring folder = FirstSaveFolder(StartFolder()); !folder.empty()) SaveDialog1->SetInitialDirW(folder);
    if (!SaveDialog1->Execute()) return;
    SaveTextToFile(SaveDialog1->FileNameW(), Memo1->Text());
}

void TForm1::DravoltGradientButton2Click(TObject* Sender) {
    if (!PrintDialog1->Execute()) return;
    PrintPane(PrintDialog1->Printer(), PrintDialog1->Copies(), [this] { return Memo1->Lines->Count(); },
              [this](int i) { return Memo1->Lines->Strings(i); });
}

void TForm1::HelpBtnClick(TObject* Sender) { ShowReferenceText(*Memo1->Lines, "help.txt"); }

void TForm1::CityCodeBtnClick(TObject* Sender) { ShowReferenceText(*Memo1->Lines, "code.txt"); }

void TForm1::FIDOZonebtnClick(TObject* Sender) { ShowReferenceText(*Memo1->Lines, "FIDO.txt"); }
