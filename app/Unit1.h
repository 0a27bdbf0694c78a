#pragma once
// The main window: its controls come from the form description stored in
// the exe; its handlers are a few lines each over the directory, the search
// and the form library.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "controls/dravoltpack.h"
#include "search/Search.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TMemo;

class TForm1 : public TForm {
public:
    TMemo* Memo1 = nullptr;
    TEdit* Edit1 = nullptr;
    TStaticText* StaticText1 = nullptr;
    TStaticText* StaticText2 = nullptr;
    TEdit* Edit2 = nullptr;
    TStaticText* StaticText3 = nullptr;
    TEdit* Edit3 = nullptr;
    TEdit* Edit4 = nullptr;
    TDravoltGradientButton* MinimizeBtn = nullptr;
    TDravoltGradientButton* CloseBtn = nullptr;
    TStaticText* StaticText4 = nullptr;
    TDravoltButton* BackBtn = nullptr;
    TDravoltButton* NextBtn = nullptr;
    TDravoltWallpaper* DravoltWallpaper1 = nullptr;
    TDravoltGradientButton* FindBtn = nullptr;
    TDravoltGradientButton* HelpBtn = nullptr;
    TDravoltGradientButton* CallBtn = nullptr;
    TDravoltGradientButton* CityCodeBtn = nullptr;
    TDravoltGradientButton* FIDOZonebtn = nullptr;
    TDravoltGradientButton* DravoltGradientButton1 = nullptr;
    TDravoltGradientButton* DravoltGradientButton2 = nullptr;
    TSaveDialog* SaveDialog1 = nullptr;
    TPrintDialog* PrintDialog1 = nullptr;

    THistory History;     // slot 10 newest
    int32_t HistoryPos = 10;  // 1..10, moved by Back and Next only

    // Reads the layout from the exe's resources; an unreadable layout raises
    // EFormError.
    explicit TForm1(TComponent* AOwner);
    // The same from a given description (tests).
    TForm1(TComponent* AOwner, std::string_view description);

    void FormCreate(TObject* Sender);
    void FormActivate(TObject* Sender);
    void FormMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);

    void FindData();
    void BitBtn1Click(TObject* Sender);

    void SetEdit();
    void BackBtnClick(TObject* Sender);
    void NextBtnClick(TObject* Sender);

    void Edit1KeyPress(TObject* Sender, char& Key);
    void SelectEdit(TObject* Sender);
    void UnSelectEdit(TObject* Sender);

    // The result pane's commands (Unit1Actions.cpp).
    void CallBtnClick(TObject* Sender);
    void DravoltGradientButton1Click(TObject* Sender);
    void DravoltGradientButton2Click(TObject* Sender);
    void HelpBtnClick(TObject* Sender);
    void CityCodeBtnClick(TObject* Sender);
    void FIDOZonebtnClick(TObject* Sender);

    // The chrome: minimise and close, and the hover colour of the nine
    // command buttons.
    void MinimizeBtnClick(TObject* Sender);
    void CloseBtnClick(TObject* Sender);
    void MinimizeBtnMouseEnter(TObject* Sender);
    void MinimizeBtnMouseLeave(TObject* Sender);

    // The platform calls whose effects reach outside the window, replaceable
    // by tests.
    struct TSeams {
        std::function<HKL(LPCSTR name, UINT flags)> LoadLayout = ::LoadKeyboardLayoutA;
        std::function<BOOL()> ReleaseMouse = ::ReleaseCapture;
        std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> Send = ::SendMessageW;
        std::function<void()> Minimize = [] { Application->Minimize(); };
        std::function<void()> Terminate = [] { Application->Terminate(); };
    };
    static TSeams Seams;

private:
    void ReadLayout(std::string_view description);
    void SetUpCommandKeys();
    std::vector<int32_t> hits_;  // reused from search to search
};

extern TForm1* Form1;
