/*
 * Shows the Windows common dialogs for saving a file and choosing a printer, and keeps what the
 * user chose in the component. Each Execute turns the component's fields into the system's
 * structure, calls the dialog with an owner window, and copies the result back on success.
 * Cancelling returns false and leaves the fields as they were, so the next call offers the
 * previous choice again. The print dialog also throws EPrinter when there is no printer or the
 * dialog fails. The registrations at the end publish both classes with their properties.
 */
#include "Dialogs.h"

#include <commdlg.h>
#include <cderr.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "Forms.h"
#include "SystemLibrary.h"
#include "Win1251.h"

namespace {

const wchar_t kDialogs[] = L"comdlg32.dll";

DWORD LastDialogError() { return KV_SYSTEM_FUNCTION(kDialogs, CommDlgExtendedError)(); }

// Prefers the active form and falls back to the main form, passing over one whose window does not
// exist yet. A null result means that the dialog has no owner.
HWND DialogOwner() {
    if (TForm* f = Screen->ActiveForm(); f && f->HandleAllocated()) return f->Handle();
    if (TForm* f = Application->MainForm(); f && f->HandleAllocated()) return f->Handle();
    return nullptr;
}

}  // namespace

TSaveDialog::TSaveDialog(TComponent* AOwner) : TComponent(AOwner) {}

// Starts with OFN_EXPLORER unless ofOldStyleDialog is set, then adds one bit per option from the
// table. A new option needs just a new row.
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
    // The dialog reads the proposed name from this buffer and writes the chosen one into it. A
    // remembered name is copied if it leaves room for the closing NUL; a longer one is dropped and
    // the dialog opens with an empty name.
    std::vector<wchar_t> name(32768, L'\0');
    if (fileName_.size() < name.size()) std::copy(fileName_.begin(), fileName_.end(), name.begin());
    // These strings must outlive the calls below, since the structure holds pointers into them.
    std::wstring ext = Win1251ToWide(defaultExt_), title = Win1251ToWide(title_);

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = DialogOwner();
    ofn.lpstrFilter = filter_.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(filterIndex_);
    ofn.lpstrFile = name.data();
    ofn.nMaxFile = static_cast<DWORD>(name.size());
    ofn.lpstrInitialDir = initialDir_.empty() ? nullptr : initialDir_.c_str();
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.lpstrDefExt = ext.empty() ? nullptr : ext.c_str();
    ofn.Flags = Flags();
    const auto getSaveFileName = KV_SYSTEM_FUNCTION(kDialogs, GetSaveFileNameW);
    BOOL ok = getSaveFileName(&ofn);
    if (!ok && LastDialogError() == FNERR_INVALIDFILENAME) {
        // A remembered name the dialog refuses: start again without it.
        std::fill(name.begin(), name.end(), L'\0');
        // The structure still points to the same buffer, so clearing that in place is enough for
        // the second attempt.
        ok = getSaveFileName(&ofn);
    }
    if (!ok) return false;
    fileName_ = name.data();
    filterIndex_ = static_cast<int>(ofn.nFilterIndex);
    return true;
}

TPrintDialog::TPrintDialog(TComponent* AOwner) : TComponent(AOwner) {}

// The system's flags mostly take features away, so the first three options work in reverse: with
// no options set the result is PD_NOPAGENUMS, PD_NOSELECTION and PD_HIDEPRINTTOFILE together.
DWORD TPrintDialog::Flags() const {
    DWORD flags = 0;
    if (!options_.Contains(poPageNums)) flags |= PD_NOPAGENUMS;
    if (!options_.Contains(poSelection)) flags |= PD_NOSELECTION;
    if (!options_.Contains(poPrintToFile)) flags |= PD_HIDEPRINTTOFILE;
    if (options_.Contains(poDisablePrintToFile)) flags |= PD_DISABLEPRINTTOFILE;
    if (options_.Contains(poHelp)) flags |= PD_SHOWHELP;
    return flags;
}

namespace {

// The printer chosen last, as the dialog takes it: driver, device and port
// names, and a copy of the settings.
void OfferPrinter(PRINTDLGW& pd, const TPrinterChoice& choice) {
    if (choice.Device.empty()) return;
    // Nine characters hold "winspool" and its NUL, and the port stays an empty string. For a
    // device "Laser" this gives 9 + 5 + 2 = 16 characters. Offsets count characters from the start
    // of DEVNAMES, whose 8 bytes make 4: driver at 4, device at 13, port at 19.
    const size_t chars = 9 + choice.Device.size() + 1 + 1;  // driver, device, port
    pd.hDevNames = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVNAMES) + chars * sizeof(wchar_t));
    if (auto* dn = static_cast<DEVNAMES*>(GlobalLock(pd.hDevNames))) {
        auto* text = reinterpret_cast<wchar_t*>(dn + 1);
        const WORD base = sizeof(DEVNAMES) / sizeof(wchar_t);
        wcscpy(text, L"winspool");
        dn->wDriverOffset = base;
        wcscpy(text + 9, choice.Device.c_str());
        dn->wDeviceOffset = static_cast<WORD>(base + 9);
        dn->wOutputOffset = static_cast<WORD>(base + 9 + choice.Device.size() + 1);
        GlobalUnlock(pd.hDevNames);
    }
    // A block shorter than the structure is not offered; the dialog then gets the printer's name
    // without settings.
    if (choice.DevMode.size() >= sizeof(DEVMODEW)) {
        pd.hDevMode = GlobalAlloc(GMEM_MOVEABLE, choice.DevMode.size());
        if (void* p = GlobalLock(pd.hDevMode)) {
            memcpy(p, choice.DevMode.data(), choice.DevMode.size());
            GlobalUnlock(pd.hDevMode);
        }
    }
}

}  // namespace

bool TPrintDialog::Execute() {
    // With no printer at all there is nothing to choose; say so plainly
    // rather than show an empty dialog.
    if (PrinterNames().empty()) throw EPrinter("There is no default printer currently selected");
    PRINTDLGW pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = DialogOwner();
    pd.Flags = Flags();
    // The field is 16 bits wide: a stored 0 becomes 1, and 70000 becomes 65535.
    pd.nCopies = static_cast<WORD>(std::clamp(copies_, 1, 0xFFFF));
    pd.nFromPage = pd.nToPage = pd.nMinPage = pd.nMaxPage = 1;
    OfferPrinter(pd, printer_);

    const auto printDlg = KV_SYSTEM_FUNCTION(kDialogs, PrintDlgW);
    const BOOL ok = printDlg(&pd);
    // Read straight after the call, before another common dialog can replace the code. Zero after
    // a failed call means that the user cancelled.
    const DWORD error = ok ? 0 : LastDialogError();
    if (ok) {
        TPrinterChoice chosen;
        if (auto* dn = static_cast<DEVNAMES*>(GlobalLock(pd.hDevNames))) {
            chosen.Device = reinterpret_cast<const wchar_t*>(dn) + dn->wDeviceOffset;
            GlobalUnlock(pd.hDevNames);
        }
        int copies = pd.nCopies;
        if (auto* dm = static_cast<DEVMODEW*>(GlobalLock(pd.hDevMode))) {
            // A driver that keeps the copies itself reports them here instead.
            // The kept settings then ask for one copy, so that N jobs make N
            // copies, not N times N.
            if ((dm->dmFields & DM_COPIES) && dm->dmCopies > 0) {
                // With nCopies 1 and dmCopies 3 the result is 3 copies; with nCopies 3 the
                // dialog's own number stands. The kept settings say 1 in both cases.
                if (pd.nCopies <= 1 && dm->dmCopies > 1) copies = dm->dmCopies;
                dm->dmCopies = 1;
            }
            const auto* bytes = reinterpret_cast<const uint8_t*>(dm);
            // The driver's private data follows the public part, so both sizes are needed to keep
            // the settings whole.
            chosen.DevMode.assign(bytes, bytes + dm->dmSize + dm->dmDriverExtra);
            GlobalUnlock(pd.hDevMode);
        }
        printer_ = std::move(chosen);
        copies_ = copies;
    }
    // The dialog may have replaced the handles passed in, so the ones now in the structure are
    // freed. This comes before the returns and throws below, so each outcome releases them.
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    if (ok) return true;
    if (error == 0) return false;  // cancelled
    if (error == PDERR_NODEFAULTPRN || error == PDERR_NODEVICES || error == PDERR_PRINTERNOTFOUND)
        throw EPrinter("There is no default printer currently selected");
    throw EPrinter("Printer selected is not valid");
}

void ShowMessage(const std::string& text) { Application->ShowMessageBox(text, Application->Title(), MB_OK); }

// ---- Registration ----

namespace {

void PublishSaveDialog(TClassInfo& info) {
    PublishDesignPosition(info);
    using SD = TSaveDialog;
    info.Properties.push_back(StringProperty<SD>("DefaultExt", &SD::DefaultExt, &SD::SetDefaultExt, std::string()));
    info.Properties.push_back(StringProperty<SD>("FileName", &SD::FileName, &SD::SetFileName, std::string()));
    info.Properties.push_back(StringProperty<SD>("Filter", &SD::Filter, &SD::SetFilter, std::string()));
    info.Properties.push_back(IntProperty<SD>("FilterIndex", &SD::FilterIndex, &SD::SetFilterIndex, 1));
    info.Properties.push_back(StringProperty<SD>("InitialDir", &SD::InitialDir, &SD::SetInitialDir, std::string()));
    info.Properties.push_back(StringProperty<SD>("Title", &SD::Title, &SD::SetTitle, std::string()));
}

void PublishPrintDialog(TClassInfo& info) {
    PublishDesignPosition(info);
    info.Properties.push_back(IntProperty<TPrintDialog>("Copies", &TPrintDialog::Copies, &TPrintDialog::SetCopies, 0));
}

// Ties the class name to its parent's name, the function that creates an instance and the one that
// publishes its properties.
const TClassRegistration kSaveDialogClass{"TSaveDialog", "TComponent", CreateComponent<TSaveDialog>, PublishSaveDialog};
const TClassRegistration kPrintDialogClass{"TPrintDialog", "TComponent", CreateComponent<TPrintDialog>, PublishPrintDialog};

}  // namespace
