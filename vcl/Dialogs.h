#pragma once
// The common dialogs as components holding their settings, and the modal
// message box helper.
#include <windows.h>

#include <string>
#include <utility>

#include "Classes.h"
#include "Printers.h"
#include "Win1251.h"

enum TOpenOption {
    ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate,
    ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt,
    ofShareAware, ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames,
    ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify, ofEnableSizing,
};
using TOpenOptions = TSet<TOpenOption>;

// The save-file dialog. Texts in Windows-1251. Filter: "description|pattern"
// pairs joined by '|'. With the default options the dialog does not ask
// before replacing a file, and it leaves the current directory where it was
// (ofNoChangeDir): a folder the user saved into must not become the folder
// the program works in.
class TSaveDialog : public TComponent {
public:
    explicit TSaveDialog(TComponent* AOwner);

    const std::string& DefaultExt() const { return defaultExt_; }
    void SetDefaultExt(const std::string& s) { defaultExt_ = s; }
    const std::string& Filter() const { return filter_; }
    void SetFilter(const std::string& s) { filter_ = s; }
    int FilterIndex() const { return filterIndex_; }
    void SetFilterIndex(int i) { filterIndex_ = i; }
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& s) { title_ = s; }
    // The file name in UTF-16, as the dialog gives it: a folder's name can
    // hold any letter. FileName is the same name in Windows-1251 (letters
    // that code page lacks become '?'), as the form description stores it.
    const std::wstring& FileNameW() const { return fileName_; }
    void SetFileNameW(const std::wstring& s) { fileName_ = s; }
    std::string FileName() const { return WideToWin1251(fileName_); }
    void SetFileName(const std::string& s) { fileName_ = Win1251ToWide(s); }
    // The folder the dialog opens in when FileNameW names none (empty: the
    // platform's choice), in UTF-16 and, as the form description stores it,
    // in Windows-1251.
    const std::wstring& InitialDirW() const { return initialDir_; }
    void SetInitialDirW(const std::wstring& s) { initialDir_ = s; }
    std::string InitialDir() const { return WideToWin1251(initialDir_); }
    void SetInitialDir(const std::string& s) { initialDir_ = Win1251ToWide(s); }
    TOpenOptions Options() const { return options_; }
    void SetOptions(TOpenOptions o) { options_ = o; }

    // Shows the dialog, offering FileNameW (the name chosen last); true when
    // the user chose a file (FileNameW then holds it), false on Cancel.
    virtual bool Execute();

    // The OPENFILENAME flags of Options (also for tests).
    DWORD Flags() const;

private:
    std::string defaultExt_, filter_, title_;
    std::wstring fileName_, initialDir_;
    int filterIndex_ = 1;
    TOpenOptions options_{ofHideReadOnly, ofNoChangeDir, ofEnableSizing};
};

enum TPrintDialogOption { poPrintToFile, poPageNums, poSelection, poWarning, poHelp, poDisablePrintToFile };
using TPrintDialogOptions = TSet<TPrintDialogOption>;

// The print dialog: the user picks the printer, its properties and the
// number of copies; never a page range, the selection or printing to a file.
class TPrintDialog : public TComponent {
public:
    explicit TPrintDialog(TComponent* AOwner);

    // The number of copies: offered when the dialog opens, and what the user
    // asked for after Execute.
    int Copies() const { return copies_; }
    void SetCopies(int n) { copies_ = n; }
    TPrintDialogOptions Options() const { return options_; }
    void SetOptions(TPrintDialogOptions o) { options_ = o; }

    // Shows the dialog, starting from the printer and settings chosen last.
    // True when the user chose to print: Copies holds the count and Printer
    // the printer, whose settings then ask for one copy, since the program
    // makes the copies itself, one job each. False on Cancel. Raises EPrinter
    // when there is no printer to choose, without showing the dialog.
    virtual bool Execute();

    // The printer chosen last (an empty Device: the system's default).
    const TPrinterChoice& Printer() const { return printer_; }
    void SetPrinter(TPrinterChoice choice) { printer_ = std::move(choice); }

    // The PRINTDLG flags of Options (also for tests): a page range, the
    // selection and printing to a file only when Options ask for them.
    DWORD Flags() const;

private:
    int copies_ = 0;
    TPrintDialogOptions options_;
    TPrinterChoice printer_;
};

// A modal message box with the application title as caption and one OK
// button; text in Windows-1251.
void ShowMessage(const std::string& text);
