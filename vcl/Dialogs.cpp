#include "Dialogs.h"

#include <commdlg.h>
#include <cderr.h>

#include <algorithm>

#include <vector>

#include "Forms.h"
#include "Win1251.h"

namespace {

HWND DialogOwner() {
    if (TForm* f = Screen->ActiveForm(); f && f->HandleAllocated()) return f->Handle();
    if (TForm* f = Application->MainForm(); f && f->HandleAllocated()) return f->Handle();
    return nullptr;
}

}  // namespace

TSaveDialog::TSaveDialog(TComponent* AOwner) : TComponent(AOwner) {}

DWORD TSaveDialog::Flags() const {
    static const std::pair<TOpenOption, DWORD> kFlags[] = {
        {ofReadOnly, OFN_READONLY}, {ofOverwritePrompt, OFN_OVERWRITEPROMPT}, {ofHideReadOnly, OFN_HIDEREADONLY},
        {ofNoChangeDir, OFN_NOCHANGEDIR}, {ofShowHelp, OFN_SHOWHELP}, {ofNoValidate, OFN_NOVALIDATE},
        {ofAllowMultiSelect, OFN_ALLOWMULTISELECT}, {ofExtensionDifferent, OFN_EXTENSIONDIFFERENT},
        {ofPathMustExist, OFN_PATHMUSTEXIST}, {ofFileMustExist, OFN_FILEMUSTEXIST}, {ofCreatePrompt, OFN_CREATEPROMPT},
        {ofShareAware, OFN_SHAREAWARE}, {ofNoReadOnlyReturn, OFN_NOREADONLYRETURN},
        {ofNoTestFileCreate, OFN_NOTESTFILECREATE}, {ofNoNetworkButton, OFN_NONETWORKBUTTON},
        {ofNoLongNames, OFN_NOLONGNAMES}, {ofNoDereferenceLinks, OFN_NODEREFERENCELINKS},
        {ofEnableIncludeNotify, OFN_ENABLEINCLUDENOTIFY}, {ofEnableSizing, OFN_ENABLESIZING},
    };
    DWORD flags = options_.Contains(ofOldStyleDialog) ? 0 : OFN_EXPLORER;
    for (const auto& [option, flag] : kFlags)
        if (options_.Contains(option)) flags |= flag;
    return flags;
}

bool TSaveDialog::Execute() {
    // "Text files|*.txt|All|*.*" -> pairs separated by NULs, ended by two.
    std::wstring filter = Win1251ToWide(filter_);
    for (wchar_t& c : filter)
        if (c == L'|') c = L'\0';
    filter.push_back(L'\0');
    filter.push_back(L'\0');
    std::vector<wchar_t> name(32768, L'\0');
    std::wstring initial = Win1251ToWide(fileName_);
    if (initial.size() < name.size()) std::copy(initial.begin(), initial.end(), name.begin());
    std::wstring ext = Win1251ToWide(defaultExt_), title = Win1251ToWide(title_), dir = Win1251ToWide(initialDir_);

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = DialogOwner();
    ofn.lpstrFilter = filter_.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(filterIndex_);
    ofn.lpstrFile = name.data();
    ofn.nMaxFile = static_cast<DWORD>(name.size());
    ofn.lpstrInitialDir = dir.empty() ? nullptr : dir.c_str();
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.lpstrDefExt = ext.empty() ? nullptr : ext.c_str();
    ofn.Flags = Flags();
    BOOL ok = GetSaveFileNameW(&ofn);
    if (!ok && CommDlgExtendedError() == FNERR_INVALIDFILENAME) {
        // A remembered name the dialog refuses: start again without it.
        std::fill(name.begin(), name.end(), L'\0');
        ok = GetSaveFileNameW(&ofn);
    }
    if (!ok) return false;
    fileName_ = WideToWin1251(name.data());
    filterIndex_ = static_cast<int>(ofn.nFilterIndex);
    return true;
}

TPrintDialog::TPrintDialog(TComponent* AOwner) : TComponent(AOwner) {}

TPrintDialog::~TPrintDialog() {
    if (devMode_) GlobalFree(devMode_);
    if (devNames_) GlobalFree(devNames_);
}

bool TPrintDialog::Execute() {
    PRINTDLGW pd{};
    pd.lStructSize = sizeof(pd);
    pd.hwndOwner = DialogOwner();
    pd.hDevMode = devMode_;
    pd.hDevNames = devNames_;
    pd.Flags = PD_NOPAGENUMS | PD_NOSELECTION | PD_HIDEPRINTTOFILE | PD_USEDEVMODECOPIESANDCOLLATE;
    pd.nCopies = static_cast<WORD>(copies_ > 0 ? copies_ : 1);
    BOOL ok = PrintDlgW(&pd);
    devMode_ = pd.hDevMode;
    devNames_ = pd.hDevNames;
    if (!ok) return false;
    // The count is taken from the printer settings and the settings then
    // ask for one copy, so that N jobs make N copies, not N times N.
    int copies = pd.nCopies;
    if (devMode_) {
        if (auto* dm = static_cast<DEVMODEW*>(GlobalLock(devMode_))) {
            if ((dm->dmFields & DM_COPIES) && dm->dmCopies > 0) {
                copies = std::max<int>(copies, dm->dmCopies);
                dm->dmCopies = 1;
            }
            GlobalUnlock(devMode_);
        }
    }
    copies_ = copies;
    return true;
}

HDC TPrintDialog::CreatePrinterDC() const {
    if (!devNames_) return nullptr;
    auto* names = static_cast<DEVNAMES*>(GlobalLock(devNames_));
    if (!names) return nullptr;
    const wchar_t* base = reinterpret_cast<const wchar_t*>(names);
    std::wstring driver = base + names->wDriverOffset, device = base + names->wDeviceOffset;
    GlobalUnlock(devNames_);
    DEVMODEW* dm = devMode_ ? static_cast<DEVMODEW*>(GlobalLock(devMode_)) : nullptr;
    HDC dc = CreateDCW(driver.c_str(), device.c_str(), nullptr, dm);
    if (dm) GlobalUnlock(devMode_);
    return dc;
}

void ShowMessage(const std::string& text) { Application->ShowMessageBox(text, Application->Title(), MB_OK); }
