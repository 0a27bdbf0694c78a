#pragma once
// The native standard controls: the one-line edit field and the static text.
#include <windows.h>

#include <string>

#include "Controls.h"

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
enum TBorderStyle { bsNoBorder, bsSingleBorder };
enum TStaticBorderStyle { sbsNone, sbsSingle, sbsSunken };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// A native single-line EDIT. Text is Windows-1251; typed characters reach
// OnKeyPress as Windows-1251 bytes before the field applies them.
class TEdit : public TWinControl {
public:
    static constexpr TColor kDefaultColor = clWindow;
    static constexpr bool kDefaultTabStop = true;

    // The most characters a field ever holds, whatever MaxLength says: set,
    // typed or pasted, a longer text keeps its beginning. Wine's edit control
    // takes time in the square of a run without blanks (2,048 digits 24 ms,
    // 131,072 digits 8 s to set), and one action may set four fields.
    static constexpr int MaxTextLength = 1792;

    explicit TEdit(TComponent* AOwner);
    ~TEdit() override;

    // Every letter typed (or pasted) is turned to upper (ecUpperCase) or lower
    // (ecLowerCase) case by the Windows-1251 rule, whatever the system's locale.
    TEditCharCase CharCase() const { return charCase_; }
    void SetCharCase(TEditCharCase c);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle s);
    // Typing and pasting stop at MaxLength characters (0: at MaxTextLength).
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int n);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v);

    int SelStart();
    int SelLength();
    void SetSelStart(int start);
    void SetSelLength(int length);
    void SelectAll();
    void Clear() { SetText(""); }
    // The first MaxTextLength characters of text.
    void SetText(const std::string& text) override;

    TNotifyEvent OnChange;  // the text changed (typed or set)

    void WndProc(TMessage& Message) override;
    // OnKeyPress first, then the case rule.
    void KeyPress(char& Key) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateHandleDone() override;

private:
    void ReplaceSelection1251(const std::string& text);
    // The characters typing and pasting may bring the field to.
    int TextLimit() const { return maxLength_ > 0 && maxLength_ < MaxTextLength ? maxLength_ : MaxTextLength; }
    void PasteFromClipboard();
    void SetTextMessage(TMessage& m);
    TEditCharCase charCase_ = ecNormal;
    TBorderStyle borderStyle_ = bsSingleBorder;
    int maxLength_ = 0;
    bool readOnly_ = false;
    HBRUSH brush_ = nullptr;
};

// A native STATIC with SS_NOTIFY: reports clicks (OnClick), draws its text
// in its font's colour on its own background colour.
class TStaticText : public TWinControl {
public:
    static constexpr TColor kDefaultColor = clBtnFace;

    explicit TStaticText(TComponent* AOwner);
    ~TStaticText() override;

    // Sized to its text whenever text or font change.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    TStaticBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TStaticBorderStyle s);

    void WndProc(TMessage& Message) override;
    void Loaded() override;
    // Applies AutoSize now.
    void AdjustBounds();

protected:
    void CreateParams(TCreateParams& params) override;

private:
    bool autoSize_ = true;
    TAlignment alignment_ = taLeftJustify;
    TStaticBorderStyle borderStyle_ = sbsNone;
    HBRUSH brush_ = nullptr;
};
