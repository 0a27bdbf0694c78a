#pragma once
// Forms, the application object and the screen.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Classes.h"
#include "Controls.h"
#include "Graphics.h"
#include "SysUtils.h"

// A key with its modifiers in one number, as a command holds it: the virtual
// key in the low byte, the modifiers above it.
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;
TShortCut ShortCut(uint16_t key, TShiftState shift);
// The key as its keycap and the modifiers as people write them: "Ctrl+S",
// "F1", "Alt+Left"; empty for none.
std::string ShortCutToText(TShortCut shortCut);

enum TPosition { poDesigned, poDefault, poScreenCenter, poDesktopCenter, poMainFormCenter };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

// A top-level window. This program's forms are borderless: no caption bar,
// no frame, so the client area is the outer size.
class TForm : public TWinControl {
public:
    static constexpr TColor kDefaultColor = clBtnFace;

    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    // Runs OnCreate (an escaping exception goes to the error box). The
    // application's CreateForm calls it once the form is constructed, so a
    // form class loads its layout in its constructor.
    virtual void DoCreate();

    TPosition Position() const { return position_; }
    void SetPosition(TPosition p) { position_ = p; }
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle s) { borderStyle_ = s; }

    // The control that has or last had the focus on this form.
    TWinControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* control);
    // Moves the focus to the next (or previous) tab stop after `current`,
    // cycling; the first one when current is nullptr.
    void SelectNext(TWinControl* current, bool forward, bool checkTabStop);
    void SelectFirst();
    void FocusControl(TWinControl* control);

    // The form's command keys: each clicks its control, as the mouse would
    // (OnClick, without the pressed look), whichever of the form's windows
    // has the focus. What a screen reader tells of the control names its key.
    struct TCommandKey {
        TShortCut Key;
        TControl* Control;
    };
    void SetCommandKeys(std::vector<TCommandKey> keys) { commandKeys_ = std::move(keys); }
    // The key of `control`'s command, 0 for none.
    TShortCut CommandKeyOf(const TControl& control) const;
    // A key going down in one of the form's windows, before it is translated
    // into a character: true when it is a command key, which is then taken
    // out of the message stream, so it types nothing. The command runs on
    // the first key-down, not on the repeats of a key held down.
    bool IsShortCut(const MSG& msg);

    // Shows the window (and activates it).
    void ShowForm();
    void Close();
    bool Active() const;

    TNotifyEvent OnCreate;
    TNotifyEvent OnActivate;    // focus entered the form while another form or none was focused
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;

    void WndProc(TMessage& Message) override;
    void SetVisible(bool visible) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // Called by a child window when it takes the focus: fires OnExit of the
    // control that had it and OnEnter of the new one.
    void ControlGotFocus(TWinControl* control);
    // A windowed control leaves the form: forget it as the focused one.
    void ControlRemoved(TWinControl* control);
    // Marks the tool tips for rebuilding; done on the next mouse move.
    void HintsDirty() { hintsDirty_ = true; }
    void UpdateHintTools();
    // A mouse move over the form or a control on it: the tool tips are set
    // up then, but not before the form's first paint, which does not need
    // them (making them loads the common controls).
    void MouseMoved() {
        if (painted_) UpdateHintTools();
    }
    HWND ToolTipHandle() const { return toolTip_; }

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateHandleDone() override;
    void DestroyHandleTools();

private:
    // The handlers WndProc dispatches to; ActivateMessage returns false when
    // the message goes on to the window.
    bool ActivateMessage(TMessage& Message);
    void SetFocusMessage(TMessage& Message);
    void SysCommandMessage(TMessage& Message);
    TPosition position_ = poDesigned;
    TFormBorderStyle borderStyle_ = bsNone;
    TWinControl* activeControl_ = nullptr;   // wanted or focused
    TWinControl* focusedControl_ = nullptr;  // the one OnEnter last fired for
    HWND toolTip_ = nullptr;
    bool hintsDirty_ = true;
    bool painted_ = false;
    std::vector<std::wstring> toolTexts_;
    std::vector<TCommandKey> commandKeys_;
};

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    void Initialize();
    const std::string& Title() const { return title_; }  // Windows-1251
    void SetTitle(const std::string& title);

    // Creates a form owned by the application; the first becomes the main
    // form. The form's constructor loads its layout, then OnCreate runs.
    template <class T>
    void CreateForm(T*& reference) {
        T* form = new T(this);
        reference = form;
        if (!mainForm_) mainForm_ = form;
        form->DoCreate();
    }
    TForm* MainForm() const { return mainForm_; }

    // Shows the main form and runs the message loop until Terminate or the
    // main form closes.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Dispatches every pending message, then returns.
    void ProcessMessages();
    // Waits for one message and dispatches it; false once WM_QUIT arrived.
    bool HandleMessage();
    // A key-down message that the form of its window takes as a command key
    // (TForm::IsShortCut): true when it was, and it goes no further.
    static bool IsKeyMsg(const MSG& msg);

    void Minimize();
    void Restore();

    // The hidden window that owns the main form and carries the taskbar entry.
    HWND Handle();

    // Shows the standard error box for the exception being handled (call it
    // from a catch block); the program goes on.
    void HandleException(TObject* Sender);
    void ShowException(const std::string& message);
    // The same for a message in UTF-16 (one that names a file).
    void ShowException(const std::wstring& message);
    // The error box text: the message, with a full stop added when its last
    // character sorts after '.'.
    static std::wstring ErrorBoxText(const std::wstring& message);

    // A modal message box, text and caption in Windows-1251 or UTF-16;
    // returns the button (IDOK, ...). Goes through MessageBoxHook (in
    // Windows-1251) when one is set.
    int ShowMessageBox(const std::string& text, const std::string& caption, UINT flags);
    int ShowMessageBox(const std::wstring& text, const std::wstring& caption, UINT flags);
    // Test seam: records a box instead of showing it; returns the button.
    std::function<int(const std::string& text, const std::string& caption, UINT flags)> MessageBoxHook;

    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool v) { showHint_ = v; }

private:
    std::string title_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    bool showHint_ = true;
    HWND handle_ = nullptr;
    int handlingException_ = 0;
};

class TScreen : public TComponent {
public:
    TScreen();

    // The primary display's full size; tests may set their own.
    int Width() const;
    int Height() const;
    void SetSizeForTest(int width, int height) { testWidth_ = width; testHeight_ = height; }

    // The application-wide cursor; crDefault lets each control show its own.
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);

    // The form that last had the focus.
    TForm* ActiveForm() const { return activeForm_; }
    void SetActiveForm(TForm* form) { activeForm_ = form; }

    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void AskWindowUnderPointer();

    TCursor cursor_ = crDefault;
    // While an application-wide cursor is up: the one it replaced, which the
    // controls had chosen, and where the pointer was then as far as this
    // thread has seen (the position of the last message it took).
    HCURSOR controlsCursor_ = nullptr;
    DWORD pointerAt_ = 0;
    // The last handle loaded, for the cursor it shows.
    TCursor loaded_ = crDefault;
    HCURSOR loadedHandle_ = nullptr;
    TForm* activeForm_ = nullptr;
    int testWidth_ = 0, testHeight_ = 0;
};

extern TApplication* Application;
extern TScreen* Screen;

// Whether a window can be made at all: under Wine without an X display to
// show it on, none can.
bool DisplayAvailable();
// Writes `text` (Windows-1251) to the process's error output, where it has
// one (a program started from a terminal, or with its errors redirected).
void WriteErrorOutput(const std::string& text);

// Runs `action`, handing any exception that escapes to the application's
// error box. Every event dispatch from a window procedure goes through it.
template <class F>
void GuardedCall(TObject* sender, F&& action) {
    try {
        action();
    } catch (...) {
        Application->HandleException(sender);
    }
}

// ---- A form class's table of its components and handlers ----
// A form class names each component field and each handler once, beside its
// member, in one table:
//     const TFormBindings<TForm1> kBindings{
//         FormComponent("Memo1", &TForm1::Memo1),
//         FormHandler("FormCreate", &TForm1::FormCreate), ...};
// OfferHandlers before the description is read, BindComponents after it. A
// component the description lacks (or of another class) and a handler that
// no event of the description uses raise EFormError naming them; a handler
// the description names that the table lacks is reported by the reader.
template <class F>
struct TFormBinding {
    enum class Kind { Component, Handler };
    Kind BindingKind;
    std::string Name;
    std::function<void(F& form, const std::string& name)> Apply;  // finds the component / offers the handler
};

template <class F, class T>
TFormBinding<F> FormComponent(std::string name, T* F::*field) {
    return {TFormBinding<F>::Kind::Component, std::move(name), [field](F& form, const std::string& n) {
                form.*field = dynamic_cast<T*>(form.FindComponent(n));
                if (!(form.*field)) throw EFormError("The form description has no component " + n + " of its class");
            }};
}

// Any member with a handler's signature: void (TObject* Sender, ...).
template <class F, class... A>
TFormBinding<F> FormHandler(std::string name, void (F::*method)(TObject*, A...)) {
    return {TFormBinding<F>::Kind::Handler, std::move(name), [method](F& form, const std::string& n) {
                F* f = &form;
                std::function<void(TObject*, A...)> call = [f, method](TObject* s, A... a) {
                    (f->*method)(s, std::forward<A>(a)...);
                };
                form.RegisterHandler(n, TEventHandler(std::move(call)));
            }};
}

template <class F>
class TFormBindings {
public:
    TFormBindings(std::initializer_list<TFormBinding<F>> items) : items_(items) {}

    void OfferHandlers(F& form) const {
        for (const auto& b : items_)
            if (b.BindingKind == TFormBinding<F>::Kind::Handler) b.Apply(form, b.Name);
    }

    void BindComponents(F& form) const {
        for (const auto& b : items_)
            if (b.BindingKind == TFormBinding<F>::Kind::Component) b.Apply(form, b.Name);
        for (const auto& b : items_)
            if (b.BindingKind == TFormBinding<F>::Kind::Handler && !HandlerUsed(form, b.Name))
                throw EFormError("The form description binds no event to the handler " + b.Name);
    }

private:
    static bool HandlerUsed(const TComponent& form, const std::string& handler) {
        auto uses = [&handler](const TComponent& c) {
            for (const auto& [event, name] : c.BoundEvents())
                if (name == handler) return true;
            return false;
        };
        if (uses(form)) return true;
        for (int i = 0; i < form.ComponentCount(); ++i)
            if (uses(*form.Components(i))) return true;
        return false;
    }

    std::vector<TFormBinding<F>> items_;
};
