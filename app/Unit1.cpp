#include "Unit1.h"

#include "Unit1Access.h"
#include "directory/Directory.h"
#include "keyboard/RussianKeys.h"
#include "vcl/FormReader.h"
#include "vcl/Memo.h"

TForm1* Form1 = nullptr;
TForm1::TSeams TForm1::Seams;

namespace {

// Created by the application, never by a description: no factory.
const TClassRegistration kForm1Class{"TForm1", "TForm", nullptr, nullptr};

// Every component field and every handler of the window, named once.
using F = TForm1;
const TFormBindings<TForm1> kBindings{
    FormComponent("Memo1", &F::Memo1),
    FormComponent("Edit1", &F::Edit1),
    FormComponent("StaticText1", &F::StaticText1),
    FormComponent("StaticText2", &F::StaticText2),
    FormComponent("Edit2", &F::Edit2),
    FormComponent("StaticText3", &F::StaticText3),
    FormComponent("Edit3", &F::Edit3),
    FormComponent("Edit4", &F::Edit4),
    FormComponent("MinimizeBtn", &F::MinimizeBtn),
    FormComponent("CloseBtn", &F::CloseBtn),
    FormComponent("StaticText4", &F::StaticText4),
    FormComponent("BackBtn", &F::BackBtn),
    FormComponent("NextBtn", &F::NextBtn),
    FormComponent("DravoltWallpaper1", &F::DravoltWallpaper1),
    FormComponent("FindBtn", &F::FindBtn),
    FormComponent("HelpBtn", &F::HelpBtn),
    FormComponent("CallBtn", &F::CallBtn),
    FormComponent("CityCodeBtn", &F::CityCodeBtn),
    FormComponent("FIDOZonebtn", &F::FIDOZonebtn),
    FormComponent("DravoltGradientButton1", &F::DravoltGradientButton1),
    FormComponent("DravoltGradientButton2", &F::DravoltGradientButton2),
    FormComponent("SaveDialog1", &F::SaveDialog1),
    FormComponent("PrintDialog1", &F::PrintDialog1),
    FormHandler("FormCreate", &F::FormCreate),
    FormHandler("FormActivate", &F::FormActivate),
    FormHandler("FormMouseMove", &F::FormMouseMove),
    FormHandler("BitBtn1Click", &F::BitBtn1Click),
    FormHandler("BackBtnClick", &F::BackBtnClick),
    FormHandler("NextBtnClick", &F::NextBtnClick),
    FormHandler("Edit1KeyPress", &F::Edit1KeyPress),
    FormHandler("SelectEdit", &F::SelectEdit),
    FormHandler("UnSelectEdit", &F::UnSelectEdit),
    FormHandler("CallBtnClick", &F::CallBtnClick),
    FormHandler("DravoltGradientButton1Click", &F::DravoltGradientButton1Click),
    FormHandler("DravoltGradientButton2Click", &F::DravoltGradientButton2Click),
    FormHandler("HelpBtnClick", &F::HelpBtnClick),
    FormHandler("CityCodeBtnClick", &F::CityCodeBtnClick),
    FormHandler("FIDOZonebtnClick", &F::FIDOZonebtnClick),
    FormHandler("MinimizeBtnClick", &F::MinimizeBtnClick),
    FormHandler("CloseBtnClick", &F::CloseBtnClick),
    FormHandler("MinimizeBtnMouseEnter", &F::MinimizeBtnMouseEnter),
    FormHandler("MinimizeBtnMouseLeave", &F::MinimizeBtnMouseLeave),
};

}  // namespace

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) { ReadLayout(LoadFormResource(L"TFORM1")); }

TForm1::TForm1(TComponent* AOwner, std::string_view description) : TForm(AOwner) { ReadLayout(description); }

void TForm1::ReadLayout(std::string_view description) {
    InstallMainWindowAccessibleNames();
    kBindings.OfferHandlers(*this);
    ReadFormDescription(this, "TForm1", description);
    kBindings.BindComponents(*this);
    SetUpCommandKeys();
}

// A key for each button, from the fields and the pane alike: a key clicks
// its button. Keys that the fields and the pane leave alone, taken by the
// key and not by the character it types, so the Russian layout gives the
// same; nothing with Alt+Shift (it switches the layout) and no Ctrl+M, H, I
// or J (they type CR, Backspace, Tab and LF).
void TForm1::SetUpCommandKeys() {
    SetCommandKeys({
        {scCtrl | 'F', FindBtn},
        {scCtrl | VK_RETURN, CallBtn},  // beside Enter, which searches
        {VK_F2, CityCodeBtn},           // the three texts on F1 to F3
        {VK_F3, FIDOZonebtn},
        {VK_F1, HelpBtn},
        {scCtrl | 'S', DravoltGradientButton1},
        {scCtrl | 'P', DravoltGradientButton2},
        {scAlt | VK_LEFT, BackBtn},
        {scAlt | VK_RIGHT, NextBtn},
        {VK_ESCAPE, MinimizeBtn},
        {scAlt | VK_F4, CloseBtn},
    });
}

void TForm1::FormCreate(TObject*) {
    // The full display, not the work area; a display no larger than the
    // window puts the edge at 1.
    const int screenWidth = Screen->Width(), screenHeight = Screen->Height();
    SetLeft(screenWidth > Width() ? (screenWidth - Width()) / 2 : 1);
    SetTop(screenHeight > Height() ? (screenHeight - Height()) / 2 : 1);
    HistoryPos = 10;
    LoadDirectory();
}

void TForm1::FormActivate(TObject*) {
    // The Russian layout; a system without it simply keeps its own.
    Seams.LoadLayout("00000419", KLF_ACTIVATE);
    // Where it cannot be made the active one (Wine), the fields give the Russian letters of the keys.
    russian_keys::EmulateUnlessRussianActive({Edit1->Handle(), Edit2->Handle(), Edit3->Handle(), Edit4->Handle()});
}

void TForm1::FormMouseMove(TObject*, TShiftState Shift, int, int) {
    if (!Shift.Contains(ssLeft)) return;
    // The system's move loop, as if the drag had started on a caption bar.
    Seams.ReleaseMouse();
    Seams.Send(Handle(), WM_SYSCOMMAND, 0xF012, 0);
}

void TForm1::FindData() {
    THistoryRec query{Edit1->Text(), Edit2->Text(), Edit3->Text(), Edit4->Text()};
    History.Push(query);
    if (ChooseSearchMode(query) == TSearchMode::None) {
        Memo1->Lines->Clear();
        return;
    }

    // The pane must not stay frozen, nor the hourglass stay up, when an error
    // (a pane over its capacity) ends the search early.
    struct TRestore {
        TMemo* memo;
        ~TRestore() {
            memo->Lines->EndUpdate();
            Screen->SetCursor(crDefault);
        }
    };
    Memo1->Lines->BeginUpdate();
    TRestore restore{Memo1};
    // Cleared inside the update: the pane keeps its buffer's room for the hits.
    Memo1->Lines->Clear();
    Screen->SetCursor(crHourGlass);
    SearchDirectory(query, hits_);
    Memo1->Lines->AddLines(hits_.size(), [this](size_t i) { return DirLines[hits_[i]]; });
}

void TForm1::BitBtn1Click(TObject*) { FindData(); }

void TForm1::SetEdit() {
    const THistoryRec& rec = History[HistoryPos];
    Edit1->SetText(rec.Phone);
    Edit2->SetText(rec.FullName);
    Edit3->SetText(rec.Address);
    Edit4->SetText(rec.Organization);
}

void TForm1::BackBtnClick(TObject*) {
    if (HistoryPos > 1) --HistoryPos;
    SetEdit();
}

void TForm1::NextBtnClick(TObject*) {
    if (HistoryPos < THistory::Size) ++HistoryPos;
    SetEdit();
}

void TForm1::Edit1KeyPress(TObject* Sender, char& Key) {
    if (Key == '\r') FindData();
    // Name and address exclude the organisation, and the other way round.
    if (Sender == Edit4) {
        Edit2->SetText("");
        Edit3->SetText("");
    } else if (Sender == Edit2 || Sender == Edit3) {
        Edit4->SetText("");
    }
}

void TForm1::SelectEdit(TObject* Sender) {
    auto* sender = dynamic_cast<TComponent*>(Sender);
    if (!sender) return;
    const int tag = sender->Tag();
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* c = Components(i);
        if (c->Tag() != tag) continue;
        if (auto* label = dynamic_cast<TStaticText*>(c))
            label->Font()->SetColor(clYellow);
        else if (auto* edit = dynamic_cast<TEdit*>(c))
            edit->SetFocus();
    }
}

void TForm1::UnSelectEdit(TObject* Sender) {
    auto* sender = dynamic_cast<TComponent*>(Sender);
    if (!sender) return;
    const int tag = sender->Tag();
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* label = dynamic_cast<TStaticText*>(Components(i)); label && label->Tag() == tag)
            label->Font()->SetColor(clLime);
}

void TForm1::MinimizeBtnClick(TObject*) { Seams.Minimize(); }

void TForm1::CloseBtnClick(TObject*) { Seams.Terminate(); }

void TForm1::MinimizeBtnMouseEnter(TObject* Sender) {
    if (auto* button = dynamic_cast<TControl*>(Sender)) button->Font()->SetColor(clYellow);
}

void TForm1::MinimizeBtnMouseLeave(TObject* Sender) {
    // Black, not the window-text colour the buttons start with.
    if (auto* button = dynamic_cast<TControl*>(Sender)) button->Font()->SetColor(clBlack);
}
