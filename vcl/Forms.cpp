#include "Forms.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>

#include "Dialogs.h"
#include "StdCtrls.h"
#include "Win1251.h"

namespace {

TScreen gScreen;            // constructed before, destroyed after the application
TApplication gApplication;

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
    TControl::SetVisible(false);  // a form shows when asked to
    SetColor(clBtnFace);
    SetBounds(0, 0, 320, 240);
}

TForm::~TForm() {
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
    p.WndParent = Application->Handle();
    p.WinClassName = L"KvarnisForm";
    p.WindowClassStyle = CS_DBLCLKS;
}

void TForm::CreateHandleDone() {
    SetWindowTextW(handle_, Win1251ToWide(TControl::Text()).c_str());
    hintsDirty_ = true;
}

void TForm::DestroyHandleTools() {
    if (toolTip_) {
        if (IsWindow(toolTip_)) DestroyWindow(toolTip_);
        toolTip_ = nullptr;
    }
    toolTexts_.clear();
}

void TForm::SetVisible(bool visible) {
    if (visible == Visible()) return;
    TControl::SetVisible(visible);
    if (visible) {
        HWND wnd = Handle();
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

void TForm::Close() {
    if (Application->MainForm() == this) Application->Terminate();
    else SetVisible(false);
}

bool TForm::Active() const { return HandleAllocated() && GetActiveWindow() == handle_; }

void TForm::SetActiveControl(TWinControl* control) {
    if (control && control->ParentForm() != this) throw Exception("Invalid active control");
    activeControl_ = control;
    if (control && HandleAllocated() && IsWindowVisible(handle_) && Active()) ::SetFocus(control->Handle());
}

void TForm::FocusControl(TWinControl* control) {
    if (!control) return;
    if (HandleAllocated() && IsWindowVisible(handle_)) {
        if (!control->CanFocus()) throw Exception("Cannot focus a disabled or invisible window");
        ::SetFocus(control->Handle());
    } else {
        activeControl_ = control;  // takes the focus when the form is activated
    }
}

void TForm::SelectNext(TWinControl* current, bool forward, bool checkTabStop) {
    std::vector<TWinControl*> list;
    CollectTabOrder(this, list);
    if (list.empty()) return;
    const int n = static_cast<int>(list.size());
    int start = -1;
    for (int i = 0; i < n; ++i)
        if (list[static_cast<size_t>(i)] == current) start = i;
    if (start < 0) start = forward ? n - 1 : 0;
    for (int step = 1; step <= n; ++step) {
        int i = ((start + (forward ? step : -step)) % n + n) % n;
        TWinControl* c = list[static_cast<size_t>(i)];
        if (c->CanFocus() && (c->TabStop() || !checkTabStop)) {
            if (c != current) FocusControl(c);
            return;
        }
    }
}

void TForm::SelectFirst() { SelectNext(nullptr, true, true); }

void TForm::ControlGotFocus(TWinControl* control) {
    if (ComponentState().Contains(csDestroying)) return;
    activeControl_ = control;
    if (control == focusedControl_) return;  // focus came back from another window
    TWinControl* old = focusedControl_;
    focusedControl_ = control;
    if (old && !old->ComponentState().Contains(csDestroying)) GuardedCall(old, [old] { old->DoExit(); });
    if (focusedControl_ == control) GuardedCall(control, [control] { control->DoEnter(); });
}

void TForm::ControlRemoved(TWinControl* control) {
    if (activeControl_ && control->ContainsControl(activeControl_)) activeControl_ = nullptr;
    if (focusedControl_ && control->ContainsControl(focusedControl_)) focusedControl_ = nullptr;
}

void TForm::UpdateHintTools() {
    if (!hintsDirty_ || !HandleAllocated() || ComponentState().Contains(csDestroying)) return;
    hintsDirty_ = false;
    if (!toolTip_) {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
        InitCommonControlsEx(&icc);
        toolTip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, handle_, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
        if (!toolTip_) return;
    }
    // Drop the previous tools, then add one per control that shows a hint.
    for (int n = static_cast<int>(SendMessageW(toolTip_, TTM_GETTOOLCOUNT, 0, 0)); n > 0; --n) {
        TTTOOLINFOW ti{};
        ti.cbSize = sizeof(ti);
        if (!SendMessageW(toolTip_, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&ti))) break;
        SendMessageW(toolTip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    toolTexts_.clear();
    if (!ShowHint() || !Application->ShowHint()) return;
    std::vector<std::pair<TControl*, TWinControl*>> items;  // control, its host
    std::vector<TWinControl*> hosts{this};
    for (size_t h = 0; h < hosts.size(); ++h)
        for (int i = 0; i < hosts[h]->ControlCount(); ++i) {
            TControl* c = hosts[h]->Controls(i);
            if (auto* w = dynamic_cast<TWinControl*>(c)) hosts.push_back(w);
            items.emplace_back(c, hosts[h]);
        }
    toolTexts_.reserve(items.size());
    UINT_PTR id = 1;
    for (auto& [c, host] : items) {
        if (c->Hint().empty() || !c->ShowHint() || !c->Visible()) continue;
        std::string shortHint = c->Hint().substr(0, c->Hint().find('|'));
        toolTexts_.push_back(Win1251ToWide(shortHint));
        TTTOOLINFOW ti{};
        ti.cbSize = sizeof(ti);
        ti.uFlags = TTF_SUBCLASS;
        ti.lpszText = toolTexts_.back().data();
        if (auto* w = dynamic_cast<TWinControl*>(c)) {
            ti.uFlags |= TTF_IDISHWND;
            ti.hwnd = handle_;
            ti.uId = reinterpret_cast<UINT_PTR>(w->Handle());
        } else {
            ti.hwnd = host->Handle();
            ti.uId = id++;
            ti.rect = ToRECT(c->BoundsRect());
        }
        SendMessageW(toolTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
}

void TForm::WndProc(TMessage& m) {
    switch (m.Msg) {
    case WM_ACTIVATE:
        if (LOWORD(m.WParam) != WA_INACTIVE && !ComponentState().Contains(csDestroying)) {
            if (Screen->ActiveForm() != this) {
                Screen->SetActiveForm(this);
                if (OnActivate) GuardedCall(this, [this] { OnActivate(this); });
            }
            if (activeControl_ && activeControl_->CanFocus()) ::SetFocus(activeControl_->Handle());
            else SelectFirst();
            if (!GetFocus() || (GetFocus() != handle_ && !IsChild(handle_, GetFocus()))) ::SetFocus(handle_);
            m.Result = 0;
            return;
        }
        if (LOWORD(m.WParam) == WA_INACTIVE && OnDeactivate) GuardedCall(this, [this] { OnDeactivate(this); });
        break;
    case WM_SETFOCUS:
        if (!ComponentState().Contains(csDestroying) && activeControl_ &&
            !activeControl_->ComponentState().Contains(csDestroying) && activeControl_->CanFocus()) {
            ::SetFocus(activeControl_->Handle());
            return;
        }
        DefaultHandler(m);
        return;
    case WM_CLOSE:
        Close();
        m.Result = 0;
        return;
    case WM_SYSCOMMAND:
        if ((m.WParam & 0xFFF0) == SC_MINIMIZE && Application->MainForm() == this) {
            Application->Minimize();
            m.Result = 0;
            return;
        }
        DefaultHandler(m);  // the move loop among others
        return;
    case CM_DIALOGKEY:
        if (m.WParam == VK_TAB) {
            SelectNext(activeControl_, GetKeyState(VK_SHIFT) >= 0, true);
            m.Result = 1;
            return;
        }
        break;
    case WM_MOUSEMOVE:
        UpdateHintTools();
        break;
    default:
        break;
    }
    TWinControl::WndProc(m);
}

// ---- TApplication ----

namespace {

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

void TApplication::Initialize() {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    RegisterStandardClasses(TClassRegistry::Instance());
}

void TApplication::SetTitle(const std::string& title) {
    title_ = title;
    if (handle_) SetWindowTextW(handle_, Win1251ToWide(title).c_str());
}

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
    if (mainForm_ && !terminated_) {
        ShowWindow(Handle(), SW_SHOWNOACTIVATE);
        mainForm_->ShowForm();
    }
    while (!terminated_) HandleMessage();
    Destroying();
    DestroyComponents();
    mainForm_ = nullptr;
}

void TApplication::Terminate() {
    if (!terminated_) PostQuitMessage(0);
    terminated_ = true;
}

bool TApplication::HandleMessage() {
    MSG msg;
    BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    if (r == 0 || r == -1) {
        terminated_ = true;
        return false;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    FreeDeviceContexts();
    return true;
}

void TApplication::ProcessMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            terminated_ = true;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    FreeDeviceContexts();
}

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

std::string TApplication::ErrorBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        return message + ".";
    return message;
}

void TApplication::HandleException(TObject*) {
    std::exception_ptr e = std::current_exception();
    if (!e) return;
    try {
        std::rethrow_exception(e);
    } catch (const Exception& ex) {
        ShowException(ex.Message());
    } catch (const std::exception& ex) {
        ShowException(ex.what());
    } catch (...) {
        ShowException("Unknown error");
    }
}

void TApplication::ShowException(const std::string& message) {
    // A box raised while another one is up (a repaint beneath it failing
    // again) would pile up boxes without end; one at a time.
    if (handlingException_ > 0) return;
    ++handlingException_;
    try {
        ShowMessageBox(ErrorBoxText(message), title_, MB_OK | MB_ICONERROR);
    } catch (...) {
    }
    --handlingException_;
}

int TApplication::ShowMessageBox(const std::string& text, const std::string& caption, UINT flags) {
    if (MessageBoxHook) return MessageBoxHook(text, caption, flags);
    HWND owner = nullptr;
    if (TForm* f = Screen->ActiveForm(); f && f->HandleAllocated() && IsWindowVisible(f->Handle())) owner = f->Handle();
    else if (mainForm_ && mainForm_->HandleAllocated() && IsWindowVisible(mainForm_->Handle())) owner = mainForm_->Handle();
    std::wstring t = Win1251ToWide(text), c = Win1251ToWide(caption);
    return MessageBoxW(owner, t.c_str(), c.c_str(), flags);
}

// ---- TScreen ----

TScreen::TScreen() : TComponent(nullptr) {}

int TScreen::Width() const { return testWidth_ > 0 ? testWidth_ : GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return testHeight_ > 0 ? testHeight_ : GetSystemMetrics(SM_CYSCREEN); }

void TScreen::SetCursor(TCursor cursor) {
    cursor_ = cursor;
    if (cursor != crDefault) {
        ::SetCursor(CursorHandle(cursor));
        return;
    }
    // Let the window under the pointer choose again.
    POINT p;
    GetCursorPos(&p);
    HWND w = WindowFromPoint(p);
    if (w && TWinControl::FindControl(w)) {
        LRESULT hit = SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
        SendMessageW(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(hit, WM_MOUSEMOVE));
    } else {
        ::SetCursor(CursorHandle(crArrow));
    }
}

void TScreen::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent == activeForm_) activeForm_ = nullptr;
}

// ---- Published properties ----

namespace {

std::optional<TFontCharset> IdentToCharset(const std::string& s) {
    static const std::pair<const char*, int> kSets[] = {
        {"ANSI_CHARSET", ANSI_CHARSET}, {"DEFAULT_CHARSET", DEFAULT_CHARSET}, {"SYMBOL_CHARSET", SYMBOL_CHARSET},
        {"RUSSIAN_CHARSET", RUSSIAN_CHARSET}, {"OEM_CHARSET", OEM_CHARSET}, {"EASTEUROPE_CHARSET", EASTEUROPE_CHARSET},
        {"GREEK_CHARSET", GREEK_CHARSET}, {"TURKISH_CHARSET", TURKISH_CHARSET}, {"BALTIC_CHARSET", BALTIC_CHARSET},
        {"MAC_CHARSET", MAC_CHARSET}, {"SHIFTJIS_CHARSET", SHIFTJIS_CHARSET}, {"HANGEUL_CHARSET", HANGEUL_CHARSET},
        {"GB2312_CHARSET", GB2312_CHARSET}, {"CHINESEBIG5_CHARSET", CHINESEBIG5_CHARSET},
        {"HEBREW_CHARSET", HEBREW_CHARSET}, {"ARABIC_CHARSET", ARABIC_CHARSET}, {"THAI_CHARSET", THAI_CHARSET},
    };
    for (const auto& [name, value] : kSets)
        if (s == name) return static_cast<TFontCharset>(value);
    return std::nullopt;
}

TPropValue CharsetValue(TFontCharset c) {
    if (c == DEFAULT_CHARSET) return TPropValue::Id("DEFAULT_CHARSET");
    if (c == RUSSIAN_CHARSET) return TPropValue::Id("RUSSIAN_CHARSET");
    if (c == ANSI_CHARSET) return TPropValue::Id("ANSI_CHARSET");
    if (c == SYMBOL_CHARSET) return TPropValue::Id("SYMBOL_CHARSET");
    return TPropValue::Int(c);
}

TFont* FontOf(TComponent* c) { return static_cast<TControl*>(c)->Font(); }
bool FontStored(TComponent* c) { return !static_cast<TControl*>(c)->ParentFont(); }

void AddFontProperties(TClassInfo& info) {
    auto add = [&info](TPropInfo p) {
        p.IsStored = FontStored;
        info.Properties.push_back(std::move(p));
    };
    TPropInfo charset;
    charset.Name = "Font.Charset";
    charset.Set = [](TComponent* c, const TPropValue& v) {
        if (v.kind == TPropValue::Kind::Integer) {
            FontOf(c)->SetCharset(static_cast<TFontCharset>(v.integer));
        } else {
            auto cs = IdentToCharset(PropToIdent(v, "Font.Charset"));
            if (!cs) throw Exception("Invalid property value " + v.text + " for Font.Charset");
            FontOf(c)->SetCharset(*cs);
        }
    };
    charset.Get = [](TComponent* c) { return CharsetValue(FontOf(c)->Charset()); };
    add(charset);
    TPropInfo color;
    color.Name = "Font.Color";
    color.Set = [](TComponent* c, const TPropValue& v) { FontOf(c)->SetColor(PropToColor(v, "Font.Color")); };
    color.Get = [](TComponent* c) { return ColorValue(FontOf(c)->Color()); };
    add(color);
    TPropInfo height;
    height.Name = "Font.Height";
    height.Set = [](TComponent* c, const TPropValue& v) { FontOf(c)->SetHeight(static_cast<int>(PropToInt(v, "Font.Height"))); };
    height.Get = [](TComponent* c) { return TPropValue::Int(FontOf(c)->Height()); };
    add(height);
    TPropInfo name;
    name.Name = "Font.Name";
    name.Set = [](TComponent* c, const TPropValue& v) { FontOf(c)->SetName(PropToString(v, "Font.Name")); };
    name.Get = [](TComponent* c) { return TPropValue::Str(FontOf(c)->Name()); };
    add(name);
    TPropInfo pitch = EnumProperty<TControl, TFontPitch>(
        "Font.Pitch", [](TControl& c) { return c.Font()->Pitch(); }, [](TControl& c, TFontPitch p) { c.Font()->SetPitch(p); },
        {{"fpDefault", fpDefault}, {"fpVariable", fpVariable}, {"fpFixed", fpFixed}}, fpDefault);
    add(pitch);
    TPropInfo style;
    style.Name = "Font.Style";
    style.Set = [](TComponent* c, const TPropValue& v) {
        if (v.kind != TPropValue::Kind::Set) throw Exception("Invalid property value for Font.Style: a set is expected");
        static const std::pair<const char*, TFontStyle> kStyles[] = {
            {"fsBold", fsBold}, {"fsItalic", fsItalic}, {"fsUnderline", fsUnderline}, {"fsStrikeOut", fsStrikeOut}};
        TFontStyles s;
        for (const std::string& item : v.items) {
            bool found = false;
            for (const auto& [n, f] : kStyles)
                if (item == n) { s << f; found = true; }
            if (!found) throw Exception("Invalid property value " + item + " for Font.Style");
        }
        FontOf(c)->SetStyle(s);
    };
    style.Get = [](TComponent* c) {
        TPropValue v;
        v.kind = TPropValue::Kind::Set;
        TFontStyles s = FontOf(c)->Style();
        if (s.Contains(fsBold)) v.items.push_back("fsBold");
        if (s.Contains(fsItalic)) v.items.push_back("fsItalic");
        if (s.Contains(fsUnderline)) v.items.push_back("fsUnderline");
        if (s.Contains(fsStrikeOut)) v.items.push_back("fsStrikeOut");
        return v;
    };
    add(style);
}

template <class C>
TPropInfo IgnoredProperty(const std::string& name) {
    TPropInfo p;
    p.Name = name;
    p.Set = [](TComponent*, const TPropValue&) {};
    return p;
}

}  // namespace

void PublishProperty(TClassInfo& info, const std::string& name) {
    using C = TControl;
    auto& props = info.Properties;
    if (name == "Left") props.push_back(IntProperty<C>("Left", &C::Left, &C::SetLeft));
    else if (name == "Top") props.push_back(IntProperty<C>("Top", &C::Top, &C::SetTop));
    else if (name == "Width") props.push_back(IntProperty<C>("Width", &C::Width, &C::SetWidth));
    else if (name == "Height") props.push_back(IntProperty<C>("Height", &C::Height, &C::SetHeight));
    else if (name == "Cursor") {
        TPropInfo p;
        p.Name = "Cursor";
        p.Set = [](TComponent* c, const TPropValue& v) {
            TCursor cur = crDefault;
            if (v.kind == TPropValue::Kind::Integer) cur = static_cast<TCursor>(v.integer);
            else if (!IdentToCursor(PropToIdent(v, "Cursor"), cur)) throw Exception("Invalid property value " + v.text + " for Cursor");
            static_cast<C*>(c)->SetCursor(cur);
        };
        p.Get = [](TComponent* c) {
            static const std::pair<TCursor, const char*> kNames[] = {
                {crDefault, "crDefault"}, {crArrow, "crArrow"}, {crIBeam, "crIBeam"}, {crHourGlass, "crHourGlass"},
                {crHandPoint, "crHandPoint"}, {crCross, "crCross"}};
            TCursor cur = static_cast<C*>(c)->Cursor();
            for (const auto& [v, n] : kNames)
                if (v == cur) return TPropValue::Id(n);
            return TPropValue::Int(cur);
        };
        p.Default = TPropValue::Id("crDefault");
        props.push_back(p);
    } else if (name == "Hint") props.push_back(StringProperty<C>("Hint", &C::Hint, &C::SetHint, std::string()));
    else if (name == "Align")
        props.push_back(EnumProperty<C, TAlign>("Align", &C::Align, &C::SetAlign,
                                                {{"alNone", alNone}, {"alTop", alTop}, {"alBottom", alBottom},
                                                 {"alLeft", alLeft}, {"alRight", alRight}, {"alClient", alClient}},
                                                alNone));
    else if (name == "Caption") props.push_back(StringProperty<C>("Caption", &C::Caption, &C::SetCaption, std::string()));
    else if (name == "Text") props.push_back(StringProperty<C>("Text", &C::Text, &C::SetText, std::string()));
    else if (name == "Color") props.push_back(ColorProperty<C>("Color", &C::Color, &C::SetColor));
    else if (name == "Enabled") props.push_back(BoolProperty<C>("Enabled", &C::Enabled, &C::SetEnabled, true));
    else if (name == "Visible") props.push_back(BoolProperty<C>("Visible", &C::Visible, &C::SetVisible, true));
    else if (name == "Font") AddFontProperties(info);
    else if (name == "ParentFont") props.push_back(BoolProperty<C>("ParentFont", &C::ParentFont, &C::SetParentFont, true));
    else if (name == "ParentColor") props.push_back(BoolProperty<C>("ParentColor", &C::ParentColor, &C::SetParentColor));
    else if (name == "ParentShowHint")
        props.push_back(BoolProperty<C>("ParentShowHint", &C::ParentShowHint, &C::SetParentShowHint, true));
    else if (name == "ShowHint") {
        props.push_back(BoolProperty<C>("ShowHint", &C::ShowHint, &C::SetShowHint));
        props.back().IsStored = [](TComponent* c) { return !static_cast<C*>(c)->ParentShowHint(); };
    } else if (name == "TabOrder")
        props.push_back(IntProperty<TWinControl>("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder));
    else if (name == "TabStop") props.push_back(BoolProperty<TWinControl>("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop));
    else throw Exception("No standard property " + name);
}

void PublishEvent(TClassInfo& info, const std::string& name) {
    auto& ev = info.Events;
    if (name == "OnClick") ev.push_back(EventProperty("OnClick", &TControl::OnClick));
    else if (name == "OnDblClick") ev.push_back(EventProperty("OnDblClick", &TControl::OnDblClick));
    else if (name == "OnMouseDown") ev.push_back(EventProperty("OnMouseDown", &TControl::OnMouseDown));
    else if (name == "OnMouseMove") ev.push_back(EventProperty("OnMouseMove", &TControl::OnMouseMove));
    else if (name == "OnMouseUp") ev.push_back(EventProperty("OnMouseUp", &TControl::OnMouseUp));
    else if (name == "OnEnter") ev.push_back(EventProperty("OnEnter", &TWinControl::OnEnter));
    else if (name == "OnExit") ev.push_back(EventProperty("OnExit", &TWinControl::OnExit));
    else if (name == "OnKeyPress") ev.push_back(EventProperty("OnKeyPress", &TWinControl::OnKeyPress));
    else if (name == "OnKeyDown") ev.push_back(EventProperty("OnKeyDown", &TWinControl::OnKeyDown));
    else if (name == "OnKeyUp") ev.push_back(EventProperty("OnKeyUp", &TWinControl::OnKeyUp));
    else throw Exception("No standard event " + name);
}

void RegisterStandardClasses(TClassRegistry& r) {
    if (r.Find("TForm")) return;

    TClassInfo& control = r.Register("TControl", "TComponent", nullptr);
    for (const char* p : {"Left", "Top", "Width", "Height", "Cursor", "Hint"}) PublishProperty(control, p);
    r.Register("TGraphicControl", "TControl", nullptr);
    r.Register("TWinControl", "TControl", nullptr);
    r.Register("TCustomControl", "TWinControl", nullptr);

    TClassInfo& form = r.Register("TForm", "TWinControl", [](TComponent* o) { return new TForm(o); });
    form.Properties.push_back(EnumProperty<TForm, TFormBorderStyle>(
        "BorderStyle", &TForm::BorderStyle, &TForm::SetBorderStyle,
        {{"bsNone", bsNone}, {"bsSingle", bsSingle}, {"bsSizeable", bsSizeable}, {"bsDialog", bsDialog},
         {"bsToolWindow", bsToolWindow}, {"bsSizeToolWin", bsSizeToolWin}},
        bsNone));
    PublishProperty(form, "Caption");
    form.Properties.push_back(IntProperty<TForm>("ClientHeight", &TForm::ClientHeight, &TForm::SetClientHeight));
    form.Properties.push_back(IntProperty<TForm>("ClientWidth", &TForm::ClientWidth, &TForm::SetClientWidth));
    PublishProperty(form, "Color");
    form.Properties.back().Default = ColorValue(clBtnFace);
    PublishProperty(form, "Font");
    form.Properties.push_back(IgnoredProperty<TForm>("OldCreateOrder"));
    form.Properties.push_back(EnumProperty<TForm, TPosition>(
        "Position", &TForm::Position, &TForm::SetPosition,
        {{"poDesigned", poDesigned}, {"poDefault", poDefault}, {"poScreenCenter", poScreenCenter},
         {"poDesktopCenter", poDesktopCenter}, {"poMainFormCenter", poMainFormCenter}},
        poDesigned));
    PublishProperty(form, "ShowHint");
    form.Properties.back().IsStored = nullptr;
    form.Properties.back().Default = BoolValue(false);
    form.Properties.push_back(IgnoredProperty<TForm>("PixelsPerInch"));
    form.Properties.push_back(IgnoredProperty<TForm>("TextHeight"));
    form.Events.push_back(EventProperty("OnActivate", &TForm::OnActivate));
    PublishEvent(form, "OnClick");
    form.Events.push_back(EventProperty("OnCreate", &TForm::OnCreate));
    PublishEvent(form, "OnDblClick");
    form.Events.push_back(EventProperty("OnDeactivate", &TForm::OnDeactivate));
    form.Events.push_back(EventProperty("OnDestroy", &TForm::OnDestroy));
    PublishEvent(form, "OnKeyPress");
    PublishEvent(form, "OnMouseDown");
    PublishEvent(form, "OnMouseMove");
    PublishEvent(form, "OnMouseUp");
    form.Events.push_back(EventProperty("OnShow", &TForm::OnShow));

    TClassInfo& edit = r.Register("TEdit", "TWinControl", [](TComponent* o) { return new TEdit(o); });
    edit.Properties.push_back(EnumProperty<TEdit, TBorderStyle>("BorderStyle", &TEdit::BorderStyle, &TEdit::SetBorderStyle,
                                                                {{"bsNone", bsNoBorder}, {"bsSingle", bsSingleBorder}},
                                                                bsSingleBorder));
    edit.Properties.push_back(EnumProperty<TEdit, TEditCharCase>(
        "CharCase", &TEdit::CharCase, &TEdit::SetCharCase,
        {{"ecNormal", ecNormal}, {"ecUpperCase", ecUpperCase}, {"ecLowerCase", ecLowerCase}}, ecNormal));
    PublishProperty(edit, "Color");
    edit.Properties.back().Default = ColorValue(clWindow);
    PublishProperty(edit, "Enabled");
    PublishProperty(edit, "Font");
    edit.Properties.push_back(IntProperty<TEdit>("MaxLength", &TEdit::MaxLength, &TEdit::SetMaxLength, 0));
    PublishProperty(edit, "ParentColor");
    edit.Properties.back().Default = BoolValue(false);
    PublishProperty(edit, "ParentFont");
    PublishProperty(edit, "ParentShowHint");
    edit.Properties.push_back(BoolProperty<TEdit>("ReadOnly", &TEdit::ReadOnly, &TEdit::SetReadOnly, false));
    PublishProperty(edit, "ShowHint");
    PublishProperty(edit, "TabOrder");
    PublishProperty(edit, "TabStop");
    edit.Properties.back().Default = BoolValue(true);
    PublishProperty(edit, "Text");
    PublishProperty(edit, "Visible");
    edit.Events.push_back(EventProperty("OnChange", &TEdit::OnChange));
    for (const char* e : {"OnClick", "OnDblClick", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp",
                          "OnMouseDown", "OnMouseMove", "OnMouseUp"})
        PublishEvent(edit, e);

    TClassInfo& st = r.Register("TStaticText", "TWinControl", [](TComponent* o) { return new TStaticText(o); });
    st.Properties.push_back(EnumProperty<TStaticText, TAlignment>(
        "Alignment", &TStaticText::Alignment, &TStaticText::SetAlignment,
        {{"taLeftJustify", taLeftJustify}, {"taRightJustify", taRightJustify}, {"taCenter", taCenter}}, taLeftJustify));
    st.Properties.push_back(BoolProperty<TStaticText>("AutoSize", &TStaticText::AutoSize, &TStaticText::SetAutoSize, true));
    st.Properties.push_back(EnumProperty<TStaticText, TStaticBorderStyle>(
        "BorderStyle", &TStaticText::BorderStyle, &TStaticText::SetBorderStyle,
        {{"sbsNone", sbsNone}, {"sbsSingle", sbsSingle}, {"sbsSunken", sbsSunken}}, sbsNone));
    PublishProperty(st, "Caption");
    PublishProperty(st, "Color");
    PublishProperty(st, "Enabled");
    PublishProperty(st, "Font");
    PublishProperty(st, "ParentColor");
    PublishProperty(st, "ParentFont");
    PublishProperty(st, "ParentShowHint");
    PublishProperty(st, "ShowHint");
    PublishProperty(st, "TabOrder");
    PublishProperty(st, "TabStop");
    st.Properties.back().Default = BoolValue(false);
    PublishProperty(st, "Visible");
    for (const char* e : {"OnClick", "OnDblClick", "OnMouseDown", "OnMouseMove", "OnMouseUp"}) PublishEvent(st, e);

    // Non-visual components keep a designer position in the description.
    auto designPosition = [](TClassInfo& info) {
        info.Properties.push_back(IgnoredProperty<TComponent>("Left"));
        info.Properties.push_back(IgnoredProperty<TComponent>("Top"));
    };
    TClassInfo& save = r.Register("TSaveDialog", "TComponent", [](TComponent* o) { return new TSaveDialog(o); });
    designPosition(save);
    using SD = TSaveDialog;
    save.Properties.push_back(StringProperty<SD>("DefaultExt", &SD::DefaultExt, &SD::SetDefaultExt, std::string()));
    save.Properties.push_back(StringProperty<SD>("FileName", &SD::FileName, &SD::SetFileName, std::string()));
    save.Properties.push_back(StringProperty<SD>("Filter", &SD::Filter, &SD::SetFilter, std::string()));
    save.Properties.push_back(IntProperty<SD>("FilterIndex", &SD::FilterIndex, &SD::SetFilterIndex, 1));
    save.Properties.push_back(StringProperty<SD>("InitialDir", &SD::InitialDir, &SD::SetInitialDir, std::string()));
    save.Properties.push_back(StringProperty<SD>("Title", &SD::Title, &SD::SetTitle, std::string()));
    TClassInfo& print = r.Register("TPrintDialog", "TComponent", [](TComponent* o) { return new TPrintDialog(o); });
    designPosition(print);
    print.Properties.push_back(IntProperty<TPrintDialog>("Copies", &TPrintDialog::Copies, &TPrintDialog::SetCopies, 0));
}
