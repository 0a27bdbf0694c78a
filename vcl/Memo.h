#pragma once
// TMemo: the result pane. A read-only, word-wrapping text pane of this
// library's own window class (the platform's multi-line edit is far too slow
// at the sizes of a full search result). The text and its display lines live
// in TMemoModel; this class draws the visible lines and gives the caret,
// selection, scrolling, copying and the edit-control messages.
#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Controls.h"
#include "MemoModel.h"
#include "StdCtrls.h"

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent* AOwner);
    ~TMemo() override;

    // The lines as the program uses them: Lines->Add, Clear, BeginUpdate,
    // EndUpdate, Text, SetText, Count (display lines), Strings(n) or [n].
    TMemoStrings* const Lines;

    // The whole text, each text line ended by CR LF (Windows-1251).
    std::string Text() const override { return model_.Text(); }
    void SetText(const std::string& text) override { Lines->SetText(text); }

    // Character indexes into Text().
    int SelStart() const { return int(model_.SelStart()); }
    int SelLength() const { return int(model_.SelLength()); }
    void SetSelStart(int start);    // places the caret, nothing selected
    void SetSelLength(int length);  // selects from SelStart on
    // Selects from `anchor` to `caret` (either order); the caret ends at `caret`.
    void SetSel(int anchor, int caret);
    void SelectAll();
    std::string SelText() const { return model_.SelText(); }
    // The display line holding a character index (counted from 0).
    int LineFromChar(int index) const;
    void CopyToClipboard();

    int TopLine() const { return topLine_; }  // first display line in view
    void SetTopLine(int line);
    int VisibleLines() const;                // whole display lines that fit
    int LineHeight() const { return lineHeight_; }
    // Whether the font we got is of fixed pitch (asked for, not promised).
    bool FixedPitch() const { return fixedPitch_; }

    bool ReadOnly() const { return true; }  // it takes no typing in any case
    void SetReadOnly(bool) {}
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle s);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool v);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle s);

    void SetColor(TColor color) override;
    void WndProc(TMessage& Message) override;
    // The pane's own keys: caret movement, Shift to select, Ctrl+A, Ctrl+C.
    void KeyDown(uint16_t& Key, TShiftState Shift) override;

    // The model, for the benchmark and tests that look at layout directly.
    const TMemoModel& Model() const { return model_; }

    // Left and right margin of the text in pixels.
    static constexpr int Margin = 2;
    // Context menu commands.
    static constexpr UINT CmdCopy = 1, CmdSelectAll = 2;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateHandleDone() override;
    void Loaded() override;
    void PaintHandler(TMessage& Message) override;
    void PaintWindow(HDC dc, const RECT& area) override;
    void BoundsChanged() override;

private:
    void TextChanged();
    void MakeFont();
    void FreeFont();
    void Relayout();
    void UpdateScrollBar();
    void ScrollCaretIntoView();
    void UpdateCaret();
    void MoveCaret(size_t pos, bool extend, bool atLineEnd = false);
    int CaretLine() const;
    size_t PosFromPoint(int x, int y, bool& atLineEnd) const;
    size_t WordLeft(size_t pos) const;
    size_t WordRight(size_t pos) const;
    void MouseMsg(TMessage& m);
    void ScrollMsg(TMessage& m);
    void WheelMsg(TMessage& m);
    void ContextMenu(TMessage& m);
    void HorizontalKey(uint16_t key, bool shift, bool ctrl);
    void VerticalKey(uint16_t key, bool shift);
    // Window messages, each in its own handler.
    void WMSetFocus(TMessage& m);
    void WMKillFocus(TMessage& m);
    bool SkipSuspendedPaint(TMessage& m);
    bool MenuCommand(TMessage& m);
    void CMFontChanged(TMessage& m);
    void MakePendingFont();
    // The edit-control messages (MemoEditMessages.cpp).
    bool EditMessage(TMessage& m);
    void EMGetSel(TMessage& m);
    void EMSetSel(TMessage& m);
    void EMLineIndex(TMessage& m);
    void EMLineLength(TMessage& m);
    void EMGetLine(TMessage& m);
    void WMGetText(TMessage& m);
    void WMSetText(TMessage& m);
    // What one paint draws: a piece per visible line, and one per selected
    // part of a line, over shared glyph and advance buffers.
    struct TVisibleText {
        std::vector<wchar_t> glyphs;
        std::vector<INT> advances;
        std::vector<POLYTEXTW> lines, selected;
        void Fix();
    };
    void AddVisibleLine(TVisibleText& shown, int line, int y, const RECT& client, bool showSelection);

    TMemoModel model_;
    HFONT font_ = nullptr;
    bool fontPending_ = false;  // made when the reading of its form is done
    SCROLLINFO shownBar_{};  // what the scroll bar was last given
    bool fixedPitch_ = false;
    int lineHeight_ = 13;
    int charWidth_ = 7;
    int topLine_ = 0;
    int wheelRest_ = 0;
    int preferredX_ = -1;      // kept while moving up and down
    bool atLineEnd_ = false;   // caret drawn at the end of a wrapped line, not the next one's start
    bool selecting_ = false;   // left button held since a press in the pane
    bool hasCaret_ = false;
    TScrollStyle scrollBars_ = ssVertical;
    bool wordWrap_ = true;
    TBorderStyle borderStyle_ = bsSingleBorder;
};

