#pragma once
// The common dialogs as components holding their settings, and the modal
// message box helper.
#include <windows.h>

#include <string>

#include "Classes.h"

enum TOpenOption {
    ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate,
    ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt,
    ofShareAware, ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames,
    ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify, ofEnableSizing,
};
using TOpenOptions = TSet<TOpenOption>;

// The save-file dialog. Texts in Windows-1251. Filter: "description|pattern"
// pairs joined by '|'. With the default options the dialog does not ask
// before replacing a file and does not restore the current directory.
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
    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& s) { fileName_ = s; }
    const std::string& InitialDir() const { return initialDir_; }
    void SetInitialDir(const std::string& s) { initialDir_ = s; }
    TOpenOptions Options() const { return options_; }
    void SetOptions(TOpenOptions o) { options_ = o; }

    // Shows the dialog; true when the user chose a file (FileName holds it).
    virtual bool Execute();

    // The OPENFILENAME flags of Options (also for tests).
    DWORD Flags() const;

private:
    std::string defaultExt_, filter_, title_, fileName_, initialDir_;
    int filterIndex_ = 1;
    TOpenOptions options_{ofHideReadOnly, ofEnableSizing};
};

enum TPrintDialogOption { poPrintToFile, poPageNums, poSelection, poWarning, poHelp, poDisablePrintToFile };
using TPrintDialogOptions = TSet<TPrintDialogOption>;

// The print dialog: the user picks the printer and the number of copies.
class TPrintDialog : public TComponent {
public:
    explicit TPrintDialog(TComponent* AOwner);
    ~TPrintDialog() override;

    int Copies() const { return copies_; }
    void SetCopies(int n) { copies_ = n; }
    TPrintDialogOptions Options() const { return options_; }
    void SetOptions(TPrintDialogOptions o) { options_ = o; }

    // Shows the dialog; true when the user chose to print. Copies then holds
    // the number asked for, and the chosen printer's settings are kept.
    virtual bool Execute();

    // The chosen printer's settings (GlobalAlloc'ed, kept by the dialog); may be null.
    HGLOBAL DevMode() const { return devMode_; }
    HGLOBAL DevNames() const { return devNames_; }
    // A device context for the chosen printer (the caller deletes it), or null.
    HDC CreatePrinterDC() const;

private:
    int copies_ = 0;
    TPrintDialogOptions options_;
    HGLOBAL devMode_ = nullptr;
    HGLOBAL devNames_ = nullptr;
};

// A modal message box with the application title as caption and one OK
// button; text in Windows-1251.
void ShowMessage(const std::string& text);
