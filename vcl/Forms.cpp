/*
 * Runs the windows of a program: an application object with the message loop, forms that manage
 * focus, hints and command keys, and a screen object that keeps the active form and the cursor.
 * The loop offers a key press to the form around the target window first and translates and
 * dispatches it only if no command key took it. A form's window procedure picks out activation,
 * focus, closing and Tab and passes the rest to TWinControl. Many of these steps test
 * csDestroying, so a form must be marked as destroying before it is taken apart. The end registers
 * TForm's properties and events for the form reader and writer.
 */
#include "Forms.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>

#include "SystemLibrary.h"
#include "Win1251.h"

namespace {

// Loads the common controls, which register the tool tip's window class.
// False when the system has none: the form then shows no hints.
bool LoadCommonControls() {
    try {
        // The function is looked up once. If the lookup throws, the static stays uninitialised and
        // the next call tries again.
        static const auto init = KV_SYSTEM_FUNCTION(L"comctl32.dll", InitCommonControlsEx);
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
        return init(&icc) != FALSE;
    } catch (const ESystemLibrary&) {
        return false;
    }
}

TScreen gScreen;            // constructed before, destroyed after the application
TApplication gApplication;

// Flattens the nested tab lists, a container before its contents: a panel P holding A and B,
// followed by C, gives P, A, B, C.
void CollectTabOrder(const TWinControl* parent, std::vector<TWinControl*>& out) {
    for (TWinControl* c : parent->TabList()) {
        out.push_back(c);
        CollectTabOrder(c, out);
    }
}

}  // namespace

TApplication* Application = &gApplication;
TScreen* Screen = &gScreen;

// ---- TForm ----

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
    // The base version is called by name to leave out the window handling in TForm::SetVisible.
    TControl::SetVisible(false);  // a form shows when asked to
    SetColor(kDefaultColor);
    SetBounds(0, 0, 320, 240);
}

TForm::~TForm() {
    // Comes first, so that the focus, activation and hint code, which tests csDestroying, keeps
    // still while the children are destroyed.
    Destroying();
    DestroyComponents();
    if (Screen->ActiveForm() == this) Screen->SetActiveForm(nullptr);
    activeControl_ = focusedControl_ = nullptr;
    DestroyHandleTools();
}

void TForm::DoCreate() {
    if (OnCreate) GuardedCall(this, [this] { OnCreate(this); });
}

void TForm::CreateParams(TCreateParams& p) {
    TWinControl::CreateParams(p);
    p.Style = WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    p.ExStyle = 0;
    // For a popup window this is the owner, not a parent. It keeps the form above the
    // application's window and lets ShowOwnedPopups hide and show it.
    p.WndParent = Application->Handle();
    p.WinClassName = L"KvarnisForm";
    p.WindowClassStyle = CS_DBLCLKS;
}

void TForm::CreateHandleDone() {
    SetWindowTextW(handle_, Win1251ToWide(TControl::Text()).c_str());
    // The tools hold window handles, so a new window needs them built again.
    hintsDirty_ = true;
}

void TForm::DestroyHandleTools() {
    if (toolTip_) {
        // The system destroys an owned window together with its owner, so the tool tip may be gone
        // already.
        if (IsWindow(toolTip_)) DestroyWindow(toolTip_);
        toolTip_ = nullptr;
    }
    toolTexts_.clear();
}

// A call that changes nothing returns at once, so OnShow runs when the form goes from hidden to
// shown and not on a repeated request.
void TForm::SetVisible(bool visible) {
    if (visible == Visible()) return;
    TControl::SetVisible(visible);
    if (visible) {
        HWND wnd = Handle();
        // A 320 by 240 form on a 1024 by 768 screen goes to 352, 264. A form larger than the
        // screen starts at 0, which keeps its top left corner in view.
        if (position_ == poScreenCenter || position_ == poDesktopCenter || position_ == poMainFormCenter) {
            SetBounds(std::max(0, (Screen->Width() - Width()) / 2), std::max(0, (Screen->Height() - Height()) / 2),
                      Width(), Height());
        }
        ShowWindow(wnd, SW_SHOW);
        SetForegroundWindow(wnd);
        SetActiveWindow(wnd);
        if (OnShow) GuardedCall(this, [this] { OnShow(this); });
    } else if (HandleAllocated()) {
        ShowWindow(handle_, SW_HIDE);
    }
}

void TForm::ShowForm() { SetVisible(true); }

// Closing the main form ends the program's loop. Another form is merely hidden, keeps its state
// and can be shown again.
void TForm::Close() {
    if (Application->MainForm() == this) Application->Terminate();
    else SetVisible(false);
}

bool TForm::Active() const { return HandleAllocated() && GetActiveWindow() == handle_; }

// Null is allowed and clears the choice. While the form is not the active one the control is just
// remembered, and ActivateMessage gives it the focus later.
void TForm::SetActiveControl(TWinControl* control) {
    if (control && control->ParentForm() != this) throw Exception("Invalid active control");
    activeControl_ = control;
    if (control && HandleAllocated() && IsWindowVisible(handle_) && Active()) ::SetFocus(control->Handle());
}

// Unlike SetActiveControl this does not ask whether the form is active: a visible form moves the
// focus at once and throws if the control cannot take it. On a hidden form the control is noted
// without that check.
void TForm::FocusControl(TWinControl* control) {
    if (!control) return;
    if (HandleAllocated() && IsWindowVisible(handle_)) {
        if (!control->CanFocus()) throw Exception("Cannot focus a disabled or invisible window");
        ::SetFocus(control->Handle());
    } else {
        activeControl_ = control;  // takes the focus when the form is activated
    }
}

// Walks the flattened tab order in a circle from the current control and takes the first one that
// can have the focus. If none qualifies, nothing changes.
void TForm::SelectNext(TWinControl* current, bool forward, bool checkTabStop) {
    std::vector<TWinControl*> list;
    CollectTabOrder(this, list);
    if (list.empty()) return;
    const int n = static_cast<int>(list.size());
    int start = -1;
    for (int i = 0; i < n; ++i)
        if (list[static_cast<size_t>(i)] == current) start = i;
    // A current control that is null or not in the list starts just outside it: the first step
    // forward lands on 0, the first step back on n - 1.
    if (start < 0) start = forward ? n - 1 : 0;
    // The count includes n, so the walk ends on its starting point; if that is the current
    // control, the focus is left where it is.
    for (int step = 1; step <= n; ++step) {
        // The remainder of a negative number is negative in C++, hence the added n: with n = 4,
        // start = 1 and three steps back, -2 becomes 2.
        int i = ((start + (forward ? step : -step)) % n + n) % n;
        TWinControl* c = list[static_cast<size_t>(i)];
        if (c->CanFocus() && (c->TabStop() || !checkTabStop)) {
            if (c != current) FocusControl(c);
            return;
        }
    }
}

void TForm::SelectFirst() { SelectNext(nullptr, true, true); }

// Turns raw focus changes into DoExit and DoEnter. activeControl_ is where the focus should return
// to, focusedControl_ the control that was last told it has entered.
void TForm::ControlGotFocus(TWinControl* control) {
    if (ComponentState().Contains(csDestroying)) return;
    activeControl_ = control;
    if (control == focusedControl_) return;  // focus came back from another window
    TWinControl* old = focusedControl_;
    // Stored before DoExit runs, so a focus change made by that handler starts from the new state.
    focusedControl_ = control;
    if (old && !old->ComponentState().Contains(csDestroying)) GuardedCall(old, [old] { old->DoExit(); });
    // DoExit may have moved the focus on or removed the control; then this control must not be
    // told that it was entered.
    if (focusedControl_ == control) GuardedCall(control, [control] { control->DoEnter(); });
}

// Tests for containment, because removing a panel also takes away a focused control inside it.
// Both pointers would otherwise outlive their control.
void TForm::ControlRemoved(TWinControl* control) {
    if (activeControl_ && control->ContainsControl(activeControl_)) activeControl_ = nullptr;
    if (focusedControl_ && control->ContainsControl(focusedControl_)) focusedControl_ = nullptr;
}

void TForm::UpdateHintTools() {
    if (!hintsDirty_ || !HandleAllocated() || ComponentState().Contains(csDestroying)) return;
    // Cleared before the work is done, so if the tool tip cannot be made there is no new attempt
    // until something marks the hints again.
    hintsDirty_ = false;
    if (!toolTip_) {
        if (!LoadCommonControls()) return;
        toolTip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, handle_, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
        if (!toolTip_) return;
    }
    // Drop the previous tools, then add one per control that shows a hint.
    for (int n = static_cast<int>(SendMessageW(toolTip_, TTM_GETTOOLCOUNT, 0, 0)); n > 0; --n) {
        TTTOOLINFOW ti{};
        ti.cbSize = sizeof(ti);
        // Index 0 is right on each round, since deleting a tool moves the others up. A failed
        // query ends the loop.
        if (!SendMessageW(toolTip_, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&ti))) break;
        SendMessageW(toolTip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    toolTexts_.clear();
    // With hints switched off the tool tip remains, but without tools.
    if (!ShowHint() || !Application->ShowHint()) return;
    std::vector<std::pair<TControl*, TWinControl*>> items;  // control, its host
    std::vector<TWinControl*> hosts{this};
    // hosts grows while it is being walked, which reaches nested containers level by level.
    // Indexes are used because push_back may move the elements and invalidate iterators.
    for (size_t h = 0; h < hosts.size(); ++h)
        for (int i = 0; i < hosts[h]->ControlCount(); ++i) {
            TControl* c = hosts[h]->Controls(i);
            if (auto* w = dynamic_cast<TWinControl*>(c)) hosts.push_back(w);
            items.emplace_back(c, hosts[h]);
        }
    // Room for all candidates is made beforehand, so a later push_back cannot move a string whose
    // characters lpszText points to.
    toolTexts_.reserve(items.size());
    UINT_PTR id = 1;
    for (auto& [c, host] : items) {
        if (c->Hint().empty() || !c->ShowHint() || !c->Visible()) continue;
        // The part before the bar is shown: "Save|Saves the file" gives "Save". Without a bar find
        // returns npos and substr takes the whole text.
        std::string shortHint = c->Hint().substr(0, c->Hint().find('|'));
        toolTexts_.push_back(Win1251ToWide(shortHint));
        TTTOOLINFOW ti{};
        ti.cbSize = sizeof(ti);
        ti.uFlags = TTF_SUBCLASS;
        ti.lpszText = toolTexts_.back().data();
        if (auto* w = dynamic_cast<TWinControl*>(c)) {
            // A control with a window is identified by its handle, so the tool needs no rectangle.
            ti.uFlags |= TTF_IDISHWND;
            ti.hwnd = handle_;
            ti.uId = reinterpret_cast<UINT_PTR>(w->Handle());
        } else {
            // A control without a window becomes a rectangle in its host's window, told apart by a
            // running number. The rectangle is a copy of the bounds, so after a move the tools
            // must be built again.
            ti.hwnd = host->Handle();
            ti.uId = id++;
            ti.rect = ToRECT(c->BoundsRect());
        }
        SendMessageW(toolTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
}

// Cases that return keep the message from TWinControl; those that break let it have the message
// afterwards.
void TForm::WndProc(TMessage& m) {
    switch (m.Msg) {
    case WM_ACTIVATE:
        if (ActivateMessage(m)) return;
        break;
    case WM_SETFOCUS: return SetFocusMessage(m);
    case WM_CLOSE:
        Close();
        m.Result = 0;
        return;
    case WM_SYSCOMMAND: return SysCommandMessage(m);
    case CM_DIALOGKEY:
        if (m.WParam == VK_TAB) {
            // GetKeyState is negative while the key is down, so a value of 0 or more means no
            // Shift and a step forward.
            SelectNext(activeControl_, GetKeyState(VK_SHIFT) >= 0, true);
            m.Result = 1;
            return;
        }
        break;
    case WM_MOUSEMOVE:
        MouseMoved();
        break;
    case WM_PAINT:
        TWinControl::WndProc(m);
        // Set after the base class has painted, so an exception during painting leaves the flag
        // alone.
        painted_ = true;
        return;
    default:
        break;
    }
    TWinControl::WndProc(m);
}

// Gives 0 for a control without a command key.
TShortCut TForm::CommandKeyOf(const TControl& control) const {
    for (const TCommandKey& k : commandKeys_)
        if (k.Control == &control) return k.Key;
    return 0;
}

// The modifiers as the keyboard had them when the key went down. AltGr comes
// as Ctrl with Alt, so it never stands for Alt alone.
bool TForm::IsShortCut(const MSG& msg) {
    const TShortCut key = ShortCut(static_cast<uint16_t>(msg.wParam), KeyboardShiftState());
    for (const TCommandKey& k : commandKeys_) {
        if (k.Key != key) continue;
        // Bit 30 of lParam is set when the key was already down, which marks the automatic repeat
        // of a held key.
        const bool repeat = (msg.lParam >> 30) & 1;
        TControl* c = k.Control;
        if (!repeat && c->Enabled() && c->Showing()) GuardedCall(c, [c] { c->Click(); });
        // The key counts as used even when the click was withheld, so holding it down, or pressing
        // it for a disabled control, does not pass it on as ordinary input.
        return true;
    }
    return false;
}

void TForm::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    // Without this a removed control would leave a dangling pointer that IsShortCut would later
    // follow.
    if (Operation == opRemove)
        std::erase_if(commandKeys_, [AComponent](const TCommandKey& k) { return k.Control == AComponent; });
}

// Activation: OnActivate when the focus comes from another form or none, and
// the focus to the active control (or the first tab stop, or the form).
bool TForm::ActivateMessage(TMessage& m) {
    // Returns false so that WndProc still hands the message to the base class; true means it has
    // been dealt with.
    if (LOWORD(m.WParam) == WA_INACTIVE || ComponentState().Contains(csDestroying)) {
        if (LOWORD(m.WParam) == WA_INACTIVE && OnDeactivate) GuardedCall(this, [this] { OnDeactivate(this); });
        return false;
    }
    // Deactivation does not clear the screen's active form. Coming back from another program
    // therefore finds this form still entered there and does not fire OnActivate.
    if (Screen->ActiveForm() != this) {
        Screen->SetActiveForm(this);
        if (OnActivate) GuardedCall(this, [this] { OnActivate(this); });
    }
    // Read after OnActivate, which may have chosen another active control.
    if (activeControl_ && activeControl_->CanFocus()) ::SetFocus(activeControl_->Handle());
    else SelectFirst();
    // If no control took the focus, the form's own window does, so that key presses still reach
    // the form.
    if (!GetFocus() || (GetFocus() != handle_ && !IsChild(handle_, GetFocus()))) ::SetFocus(handle_);
    m.Result = 0;
    return true;
}

// The form's own focus goes on to its active control.
void TForm::SetFocusMessage(TMessage& m) {
    if (!ComponentState().Contains(csDestroying) && activeControl_ &&
        !activeControl_->ComponentState().Contains(csDestroying) && activeControl_->CanFocus()) {
        ::SetFocus(activeControl_->Handle());
        return;
    }
    DefaultHandler(m);
}

// Minimising the main form minimises the application; the rest (the move
// loop among others) is the system's.
void TForm::SysCommandMessage(TMessage& m) {
    // The system uses the low four bits of the command for itself, so they are masked out before
    // comparing.
    if ((m.WParam & 0xFFF0) == SC_MINIMIZE && Application->MainForm() == this) {
        Application->Minimize();
        m.Result = 0;
        return;
    }
    DefaultHandler(m);
}

// ---- TApplication ----

namespace {

// Window procedure of the application's own window. Exceptions must not pass through the system's
// code that calls it, so they are caught and reported here.
LRESULT CALLBACK AppWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    try {
        switch (msg) {
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
            case SC_MINIMIZE: Application->Minimize(); return 0;
            case SC_RESTORE: Application->Restore(); return 0;
            default: break;
            }
            break;
        case WM_ACTIVATE:
        case WM_SETFOCUS:
            if (msg == WM_SETFOCUS || LOWORD(wParam) != WA_INACTIVE) {
                TForm* main = Application->MainForm();
                // The window itself has nothing to operate, so activation and focus go on to the
                // main form, unless the application is minimised or the form is not visible.
                if (main && main->HandleAllocated() && IsWindowVisible(main->Handle()) && !IsIconic(wnd)) {
                    SetFocus(main->Handle());
                    return 0;
                }
            }
            break;
        case WM_CLOSE:
            if (TForm* main = Application->MainForm()) main->Close();
            else Application->Terminate();
            return 0;
        default:
            break;
        }
    } catch (...) {
        // Must be called from inside the catch block, because HandleException fetches the current
        // exception itself.
        Application->HandleException(nullptr);
        return 0;
    }
    return DefWindowProcW(wnd, msg, wParam, lParam);
}

}  // namespace

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
    Destroying();
    DestroyComponents();
    if (handle_ && IsWindow(handle_)) DestroyWindow(handle_);
}

// The common controls (only the hints' tool tip uses them) are loaded when
// the first hint is set up, not here: loading them costs start-up time.
void TApplication::Initialize() {}

void TApplication::SetTitle(const std::string& title) {
    // Kept even without a window: Handle uses it when creating one, and error boxes use it as
    // their caption.
    title_ = title;
    if (handle_) SetWindowTextW(handle_, Win1251ToWide(title).c_str());
}

// The window is made on first use, and the class is registered only if this module has not done so
// yet.
HWND TApplication::Handle() {
    if (!handle_) {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW wc{};
        if (!GetClassInfoExW(instance, L"KvarnisApplication", &wc)) {
            wc = WNDCLASSEXW{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = AppWndProc;
            wc.hInstance = instance;
            wc.hIcon = LoadIconW(instance, L"MAINICON");
            // A program without an icon of its own gets the system's default one.
            if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
            wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            wc.lpszClassName = L"KvarnisApplication";
            RegisterClassExW(&wc);
        }
        // A zero-sized captioned window: never seen, but it carries the
        // taskbar entry with the application's title.
        handle_ = CreateWindowExW(0, L"KvarnisApplication", Win1251ToWide(title_).c_str(),
                                  WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                                  GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr,
                                  nullptr, instance, nullptr);
    }
    return handle_;
}

void TApplication::Run() {
    // If Terminate was called during start-up, the main form is not shown at all and the loop is
    // skipped.
    if (mainForm_ && !terminated_) {
        // Shown without activation, which is left to the main form on the next line.
        ShowWindow(Handle(), SW_SHOWNOACTIVATE);
        mainForm_->ShowForm();
    }
    while (!terminated_) HandleMessage();
    // The components go here, when the loop is over, and not as late as the destructor of the
    // static object. mainForm_ is cleared afterwards because the form may have been among them.
    Destroying();
    DestroyComponents();
    mainForm_ = nullptr;
}

void TApplication::Terminate() {
    // The quit message wakes a GetMessageW that is waiting; the flag alone would not be noticed
    // until another message came. Further calls post nothing.
    if (!terminated_) PostQuitMessage(0);
    terminated_ = true;
}

bool TApplication::HandleMessage() {
    MSG msg;
    BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    // 0 stands for WM_QUIT and -1 for an error; both end the loop.
    if (r == 0 || r == -1) {
        terminated_ = true;
        return false;
    }
    if (!IsKeyMsg(msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    FreeDeviceContexts();
    return true;
}

// Handles what is waiting and returns without blocking, for use during long work.
void TApplication::ProcessMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // PeekMessageW has taken the quit message out of the queue, so the flag must carry the
            // news to Run.
            terminated_ = true;
            break;
        }
        if (IsKeyMsg(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    FreeDeviceContexts();
}

// Only this loop offers command keys: a modal dialog, a message box or a
// pop-up menu runs a loop of its own, in which no command key acts.
bool TApplication::IsKeyMsg(const MSG& msg) {
    // Key presses with Alt arrive as WM_SYSKEYDOWN, so both messages are needed.
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    TWinControl* control = TWinControl::FindControl(msg.hwnd);
    TForm* form = control ? control->ParentForm() : nullptr;
    return form && form->IsShortCut(msg);
}

// The forms are hidden before the window is minimised, and Restore goes the other way round.
// ShowOwnedPopups with TRUE brings back just those windows that an earlier call with FALSE had
// hidden.
void TApplication::Minimize() {
    HWND h = Handle();
    ShowOwnedPopups(h, FALSE);
    ShowWindow(h, SW_MINIMIZE);
}

void TApplication::Restore() {
    HWND h = Handle();
    ShowWindow(h, SW_RESTORE);
    ShowOwnedPopups(h, TRUE);
    if (mainForm_ && mainForm_->HandleAllocated() && IsWindowVisible(mainForm_->Handle()))
        SetForegroundWindow(mainForm_->Handle());
}

// Adds a full stop when the last character sorts after '.', as letters and digits do: "Disk full"
// becomes "Disk full.", while "Done!" and "Done." stay as they are.
std::wstring TApplication::ErrorBoxText(const std::wstring& message) {
    if (!message.empty() && message.back() > L'.') return message + L".";
    return message;
}

// Rethrows the current exception to sort it by type, the narrower types first. File name errors
// keep their wide text, which spares the name a trip through Windows-1251. Outside a catch block
// there is no exception and nothing happens.
void TApplication::HandleException(TObject*) {
    std::exception_ptr e = std::current_exception();
    if (!e) return;
    try {
        std::rethrow_exception(e);
    } catch (const EFileNameError& ex) {
        ShowException(ex.WideMessage());
    } catch (const Exception& ex) {
        ShowException(ex.Message());
    } catch (const std::exception& ex) {
        ShowException(ex.what());
    } catch (...) {
        ShowException("Unknown error");
    }
}

void TApplication::ShowException(const std::string& message) { ShowException(Win1251ToWide(message)); }

void TApplication::ShowException(const std::wstring& message) {
    // A box raised while another one is up (a repaint beneath it failing
    // again) would pile up boxes without end; one at a time.
    if (handlingException_ > 0) return;
    ++handlingException_;
    // An exception from the box is swallowed so that the counter comes down again; left above zero
    // it would silence later errors.
    try {
        ShowMessageBox(ErrorBoxText(message), Win1251ToWide(title_), MB_OK | MB_ICONERROR);
    } catch (...) {
    }
    --handlingException_;
}

int TApplication::ShowMessageBox(const std::string& text, const std::string& caption, UINT flags) {
    return ShowMessageBox(Win1251ToWide(text), Win1251ToWide(caption), flags);
}

// The other overload and the error boxes end up here, so a hook that is set replaces them too and
// supplies the answer.
int TApplication::ShowMessageBox(const std::wstring& text, const std::wstring& caption, UINT flags) {
    if (MessageBoxHook) return MessageBoxHook(WideToWin1251(text), WideToWin1251(caption), flags);
    HWND owner = nullptr;
    // The box belongs to the visible active form, else to the visible main form, else to nobody. A
    // hidden form is no use as owner.
    if (TForm* f = Screen->ActiveForm(); f && f->HandleAllocated() && IsWindowVisible(f->Handle())) owner = f->Handle();
    else if (mainForm_ && mainForm_->HandleAllocated() && IsWindowVisible(mainForm_->Handle())) owner = mainForm_->Handle();
    return MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
}

// ---- TScreen ----

TScreen::TScreen() : TComponent(nullptr) {}

// A positive test value takes the place of the real screen size, and centring a form follows it.
int TScreen::Width() const { return testWidth_ > 0 ? testWidth_ : GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return testHeight_ > 0 ? testHeight_ : GetSystemMetrics(SM_CYSCREEN); }

void TScreen::SetCursor(TCursor cursor) {
    const TCursor was = cursor_;
    cursor_ = cursor;
    if (cursor != crDefault) {
        // Loading a system cursor takes a tenth of a millisecond under Wine;
        // its handle never changes.
        if (cursor != loaded_ || !loadedHandle_) {
            loadedHandle_ = CursorHandle(cursor);
            loaded_ = cursor;
        }
        const HCURSOR before = ::SetCursor(loadedHandle_);
        // The replaced cursor is saved only on leaving crDefault. Going from one special cursor to
        // another would otherwise save the first of them as the cursor to restore.
        if (was == crDefault) {
            controlsCursor_ = before;
            pointerAt_ = GetMessagePos();
        }
        return;
    }
    // Without a saved cursor, as when crDefault is set twice, the window under the pointer is
    // asked instead.
    const HCURSOR restore = was != crDefault ? controlsCursor_ : nullptr;
    controlsCursor_ = nullptr;
    // While this thread has seen no pointer move since the cursor went up,
    // the one it replaced is the one the window under the pointer chose; a
    // move not yet seen brings its own WM_SETCURSOR. Asking the window again
    // takes the pointer's position from the display and two messages.
    if (restore && GetMessagePos() == pointerAt_) {
        ::SetCursor(restore);
        return;
    }
    AskWindowUnderPointer();
}

// Lets the window under the pointer choose again.
void TScreen::AskWindowUnderPointer() {
    POINT p;
    GetCursorPos(&p);
    HWND w = WindowFromPoint(p);
    if (w && TWinControl::FindControl(w)) {
        // WM_SETCURSOR expects the hit-test code in its low word, so the window is asked for that
        // first.
        LRESULT hit = SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
        SendMessageW(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(hit, WM_MOUSEMOVE));
    } else {
        ::SetCursor(CursorHandle(crArrow));
    }
}

void TScreen::Notification(TComponent* AComponent, TOperation Operation) {
    // The screen must not keep a pointer to a form that is going away.
    if (Operation == opRemove && AComponent == activeForm_) activeForm_ = nullptr;
}

// ---- Shortcuts ----

TShortCut ShortCut(uint16_t key, TShiftState shift) {
    // The low byte holds the key and the modifiers are flags added to it, so IsShortCut can
    // compare the result as one number.
    TShortCut s = key & 0xFF;
    if (shift.Contains(ssShift)) s |= scShift;
    if (shift.Contains(ssCtrl)) s |= scCtrl;
    if (shift.Contains(ssAlt)) s |= scAlt;
    return s;
}

namespace {

std::string KeyName(unsigned vk) {
    // The virtual codes of letters and digits equal their characters, so the code itself is the
    // name.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, char(vk));
    if (vk >= VK_F1 && vk <= VK_F24) return "F" + std::to_string(vk - VK_F1 + 1);
    switch (vk) {
    case VK_BACK: return "Backspace";
    case VK_TAB: return "Tab";
    case VK_RETURN: return "Enter";
    case VK_ESCAPE: return "Esc";
    case VK_SPACE: return "Space";
    case VK_PRIOR: return "PgUp";
    case VK_NEXT: return "PgDn";
    case VK_END: return "End";
    case VK_HOME: return "Home";
    case VK_LEFT: return "Left";
    case VK_UP: return "Up";
    case VK_RIGHT: return "Right";
    case VK_DOWN: return "Down";
    case VK_INSERT: return "Ins";
    case VK_DELETE: return "Del";
    default: return {};
    }
}

}  // namespace

std::string ShortCutToText(TShortCut shortCut) {
    const std::string key = KeyName(shortCut & 0xFF);
    // A key without a name gives an empty text, not a bare "Ctrl+".
    if (key.empty()) return {};
    std::string text;
    // The modifiers come in a fixed order whatever was pressed first: S with Shift and Ctrl reads
    // "Ctrl+Shift+S".
    if (shortCut & scCtrl) text += "Ctrl+";
    if (shortCut & scAlt) text += "Alt+";
    if (shortCut & scShift) text += "Shift+";
    return text + key;
}

// ---- Registration ----

namespace {

// The writer goes through the class's registered entries, so what is listed here decides what a
// stored form can contain.
void PublishForm(TClassInfo& info) {
    info.Properties.push_back(EnumProperty<TForm, TFormBorderStyle>(
        "BorderStyle", &TForm::BorderStyle, &TForm::SetBorderStyle,
        {{"bsNone", bsNone}, {"bsSingle", bsSingle}, {"bsSizeable", bsSizeable}, {"bsDialog", bsDialog},
         {"bsToolWindow", bsToolWindow}, {"bsSizeToolWin", bsSizeToolWin}},
        bsNone));
    PublishProperty(info, "Caption");
    info.Properties.push_back(IntProperty<TForm>("ClientHeight", &TForm::ClientHeight, &TForm::SetClientHeight));
    info.Properties.push_back(IntProperty<TForm>("ClientWidth", &TForm::ClientWidth, &TForm::SetClientWidth));
    PublishProperty(info, "Color");
    // Changes the entry added on the line above, so the two lines must stay together.
    info.Properties.back().Default = ColorValue(TForm::kDefaultColor);
    PublishProperty(info, "Font");
    // Registered because the reader rejects a property name it cannot find in the class.
    info.Properties.push_back(IgnoredProperty("OldCreateOrder"));
    info.Properties.push_back(EnumProperty<TForm, TPosition>(
        "Position", &TForm::Position, &TForm::SetPosition,
        {{"poDesigned", poDesigned}, {"poDefault", poDefault}, {"poScreenCenter", poScreenCenter},
         {"poDesktopCenter", poDesktopCenter}, {"poMainFormCenter", poMainFormCenter}},
        poDesigned));
    PublishProperty(info, "ShowHint");
    info.Properties.back().IsStored = nullptr;
    info.Properties.back().Default = BoolValue(false);
    info.Properties.push_back(IgnoredProperty("PixelsPerInch"));
    info.Properties.push_back(IgnoredProperty("TextHeight"));
    info.Events.push_back(EventProperty("OnActivate", &TForm::OnActivate));
    PublishEvent(info, "OnClick");
    info.Events.push_back(EventProperty("OnCreate", &TForm::OnCreate));
    PublishEvent(info, "OnDblClick");
    info.Events.push_back(EventProperty("OnDeactivate", &TForm::OnDeactivate));
    info.Events.push_back(EventProperty("OnDestroy", &TForm::OnDestroy));
    PublishEvent(info, "OnKeyPress");
    PublishEvent(info, "OnMouseDown");
    PublishEvent(info, "OnMouseMove");
    PublishEvent(info, "OnMouseUp");
    info.Events.push_back(EventProperty("OnShow", &TForm::OnShow));
}

// Nothing here reads this object; constructing it at start-up registers the class.
const TClassRegistration kFormClass{"TForm", "TWinControl", CreateComponent<TForm>, PublishForm};

}  // namespace

bool DisplayAvailable() {
    // Creating a small window is the test itself. It is made without WS_VISIBLE, so nothing
    // appears, and it is destroyed at once.
    HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (!probe) return false;
    DestroyWindow(probe);
    return true;
}

void WriteErrorOutput(const std::string& text) {
    HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
    // A windowed program may have no error output; the text is then dropped.
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}
