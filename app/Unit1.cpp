#include "Unit1.h"

#include "Unit1Access.h"
#include "directory/Directory.h"
#include "keyboard/RussianKeys.h"
#include "vcl/FormReader.h"
#include "vcl/Memo.h"

TForm1* Form1 = nullptr;
TForm1::TSeams TForm1::Seams;

void RegisterTForm1() {
    TClassRegistry& registry = TClassRegistry::Instance();
    // The pane registers itself only when its unit is linked in; naming it
    // here makes sure it is.
    if (!registry.Find("TMemo")) RegisterMemoClass(registry);
    RegisterDravoltPack();
    // Created by the application, never by a description: no factory.
    if (!registry.Find("TForm1")) registry.Register("TForm1", "TForm", nullptr);
    InstallMainWindowAccessibleNames();
}

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) { ReadLayout(LoadFormResource(L"TFORM1")); }

TForm1::TForm1(TComponent* AOwner, std::string_view description) : TForm(AOwner) { ReadLayout(description); }

namespace {

template <class T>
void BindField(TForm1* form, T*& field, const char* name) {
    field = dynamic_cast<T*>(form->FindComponent(name));
    if (!field) throw EFormError(std::string("The form description has no component ") + name + " of its class");
}

}  // namespace

void TForm1::ReadLayout(std::string_view description) {
    RegisterTForm1();
    RegisterHandlers();
    ReadFormDescription(this, "TForm1", description);
    BindField(this, Memo1, "Memo1");
    BindField(this, Edit1, "Edit1");
    BindField(this, StaticText1, "StaticText1");
    BindField(this, StaticText2, "StaticText2");
    BindField(this, Edit2, "Edit2");
    BindField(this, StaticText3, "StaticText3");
    BindField(this, Edit3, "Edit3");
    BindField(this, Edit4, "Edit4");
    BindField(this, MinimizeBtn, "MinimizeBtn");
    BindField(this, CloseBtn, "CloseBtn");
    BindField(this, StaticText4, "StaticText4");
    BindField(this, BackBtn, "BackBtn");
    BindField(this, NextBtn, "NextBtn");
    BindField(this, DravoltWallpaper1, "DravoltWallpaper1");
    BindField(this, FindBtn, "FindBtn");
    BindField(this, HelpBtn, "HelpBtn");
    BindField(this, CallBtn, "CallBtn");
    BindField(this, CityCodeBtn, "CityCodeBtn");
    BindField(this, FIDOZonebtn, "FIDOZonebtn");
    BindField(this, DravoltGradientButton1, "DravoltGradientButton1");
    BindField(this, DravoltGradientButton2, "DravoltGradientButton2");
    BindField(this, SaveDialog1, "SaveDialog1");
    BindField(this, PrintDialog1, "PrintDialog1");
}

void TForm1::RegisterHandlers() {
    auto notify = [this](void (TForm1::*method)(TObject*)) {
        return TNotifyEvent([this, method](TObject* sender) { (this->*method)(sender); });
    };
    RegisterHandler("FormCreate", notify(&TForm1::FormCreate));
    RegisterHandler("FormActivate", notify(&TForm1::FormActivate));
    RegisterHandler("FormMouseMove", TMouseMoveEvent([this](TObject* sender, TShiftState shift, int x, int y) {
                        FormMouseMove(sender, shift, x, y);
                    }));
    RegisterHandler("BitBtn1Click", notify(&TForm1::BitBtn1Click));
    RegisterHandler("BackBtnClick", notify(&TForm1::BackBtnClick));
    RegisterHandler("NextBtnClick", notify(&TForm1::NextBtnClick));
    RegisterHandler("Edit1KeyPress",
                    TKeyPressEvent([this](TObject* sender, char& key) { Edit1KeyPress(sender, key); }));
    RegisterHandler("SelectEdit", notify(&TForm1::SelectEdit));
    RegisterHandler("UnSelectEdit", notify(&TForm1::UnSelectEdit));
    RegisterHandler("CallBtnClick", notify(&TForm1::CallBtnClick));
    RegisterHandler("DravoltGradientButton1Click", notify(&TForm1::DravoltGradientButton1Click));
    RegisterHandler("DravoltGradientButton2Click", notify(&TForm1::DravoltGradientButton2Click));
    RegisterHandler("HelpBtnClick", notify(&TForm1::HelpBtnClick));
    RegisterHandler("CityCodeBtnClick", notify(&TForm1::CityCodeBtnClick));
    RegisterHandler("FIDOZonebtnClick", notify(&TForm1::FIDOZonebtnClick));
    RegisterHandler("MinimizeBtnClick", notify(&TForm1::MinimizeBtnClick));
    RegisterHandler("CloseBtnClick", notify(&TForm1::CloseBtnClick));
    RegisterHandler("MinimizeBtnMouseEnter", notify(&TForm1::MinimizeBtnMouseEnter));
    RegisterHandler("MinimizeBtnMouseLeave", notify(&TForm1::MinimizeBtnMouseLeave));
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
