/*
 * Answers WM_GETOBJECT for windowed controls with IAccessible objects, so that screen readers find
 * the program's names, windowless buttons, the current line of a text pane and its caret.
 * AccessibleMessage gets an object from ClientObject or CaretObject and wraps it for the reader;
 * without one the message stays unhandled. The objects share a base that keeps the window handle
 * instead of the control, looks the control up when called, and forwards to the platform's object
 * what a derived class does not answer. A button's default action comes back as a posted message,
 * which AccessibleMessage turns into a click.
 */
#include "Accessible.h"

#include <windows.h>
#include <oleacc.h>
#include <ole2.h>

#include <algorithm>
#include <vector>

#include "Forms.h"
#include "Memo.h"
#include "SystemLibrary.h"
#include "Win1251.h"

namespace {

// The accessibility and COM libraries are loaded when a reader first asks,
// not with the program: they would delay its start. Once LresultFromObject
// has handed out an object, the three are in the process, so the calls that
// readers make into it find them.
#define KV_OLEACC(name) KV_SYSTEM_FUNCTION(L"oleacc.dll", name)
#define KV_OLE32(name) KV_SYSTEM_FUNCTION(L"ole32.dll", name)
#define KV_OLEAUT32(name) KV_SYSTEM_FUNCTION(L"oleaut32.dll", name)

// As the library's VariantInit: an empty value.
void EmptyVariant(VARIANT* v) { v->vt = VT_EMPTY; }

// Made on first use and returned by reference, so SetAccessibleNames can replace the content that
// NameOf reads.
TAccessibleNames& Names() {
    static TAccessibleNames names;
    return names;
}

// An empty result means "no name", whether no source is set or the source has none for this
// control. Callers decide by it: Buttons leaves the control out and ClientObject falls back to the
// platform. The text is in Windows-1251 and is widened before it goes to a reader.
std::string NameOf(const TControl& control) { return Names() ? Names()(control) : std::string(); }

// The default action of a windowless button arrives as this message, posted
// to its parent's window: the action runs from the message loop, not inside
// the caller's request (a command may open a modal dialog).
UINT DefaultActionMessage() {
    // The system gives the same number for the same string throughout the session; the static
    // keeps it after the first call.
    static const UINT message = RegisterWindowMessageW(L"KvarnisAccessibleDefaultAction");
    return message;
}

// The objects are marshalled for other processes by COM, which the thread
// may not have started: started once, when the first object is asked for.
void EnsureCom() {
    // The initializer runs once in the process, on the thread that gets here first. The result is
    // not examined, because a thread on which COM is already running can go on using it.
    static const bool started = [] {
        KV_OLE32(CoInitializeEx)(nullptr, COINIT_APARTMENTTHREADED);
        return true;
    }();
    (void)started;
}

// IAccessible's type information from the system's type library, so that
// IDispatch callers reach the same methods as vtable callers.
ITypeInfo* AccessibleTypeInfo() {
    // The static keeps one reference for the life of the process, so GetTypeInfo must add another
    // for its caller. A failure is remembered too: the pointer stays null and the library is not
    // tried again.
    static ITypeInfo* const info = [] {
        ITypeLib* lib = nullptr;
        ITypeInfo* ti = nullptr;
        if (SUCCEEDED(KV_OLEAUT32(LoadRegTypeLib)(LIBID_Accessibility, 1, 1, 0, &lib))) {
            if (FAILED(lib->GetTypeInfoOfGuid(IID_IAccessible, &ti))) ti = nullptr;
            lib->Release();
        }
        return ti;
    }();
    return info;
}

// Empty text gives S_FALSE with a null string, which is how this interface says that there is
// nothing to tell. Otherwise the caller owns the string and frees it.
HRESULT ReturnText(const std::wstring& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (text.empty()) return S_FALSE;
    *out = KV_OLEAUT32(SysAllocStringLen)(text.data(), UINT(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The variant is purely an output: whatever it held before is overwritten, not released, since a
// caller may pass it uninitialized.
HRESULT ReturnI4(LONG value, VARIANT* out) {
    if (!out) return E_POINTER;
    EmptyVariant(out);
    out->vt = VT_I4;
    out->lVal = value;
    return S_OK;
}


// A window as the platform describes it (its window object).
template <class T>
HRESULT WindowObject(HWND wnd, REFIID iid, T** out) {
    return KV_OLEACC(AccessibleObjectFromWindow)(wnd, DWORD(OBJID_WINDOW), iid, reinterpret_cast<void**>(out));
}

// The reference from WindowObject passes to the variant, and whoever receives that releases it. On
// failure the variant stays empty.
HRESULT ReturnWindow(HWND wnd, VARIANT* out) {
    if (!out) return E_POINTER;
    EmptyVariant(out);
    IDispatch* disp = nullptr;
    const HRESULT hr = WindowObject(wnd, IID_IDispatch, &disp);
    if (FAILED(hr)) return hr;
    out->vt = VT_DISPATCH;
    out->pdispVal = disp;
    return S_OK;
}

// Leaves id untouched when the variant is not a VT_I4. Callers either test the result or start
// with id at 0, which is neither a window nor a button and so ends as E_INVALIDARG.
bool ChildId(const VARIANT& v, LONG& id) {
    if (v.vt != VT_I4) return false;
    id = v.lVal;
    return true;
}

bool IsSelf(const VARIANT& v) { return v.vt == VT_I4 && v.lVal == CHILDID_SELF; }

// Right and bottom lie just outside the control: an origin of (100, 50) with a size of 80 by 20
// gives {100, 50, 180, 70}.
RECT ScreenRectOf(const TControl& c) {
    const TPoint origin = c.ClientToScreen(TPoint{0, 0});
    return RECT{origin.X, origin.Y, origin.X + c.Width(), origin.Y + c.Height()};
}

// The common part: reference counting, IDispatch, IOleWindow, and every
// IAccessible method handed to the platform's client object of the window
// (when there is one) unless a kind of object answers it itself. The object
// holds only the window: once the window is gone it answers that it is
// disconnected.
class TAccessibleObject : public IAccessible, public IOleWindow {
public:
    // The platform's object is made for the client area alone. For other ids, or when creating it
    // fails, std_ is null and Forward answers that there is no such member.
    TAccessibleObject(HWND wnd, LONG objectId) : wnd_(wnd) {
        if (objectId == OBJID_CLIENT &&
            FAILED(KV_OLEACC(CreateStdAccessibleObject)(wnd, objectId, IID_IAccessible, reinterpret_cast<void**>(&std_))))
            std_ = nullptr;
    }
    // Virtual because Release deletes derived objects through this class.
    virtual ~TAccessibleObject() {
        if (std_) std_->Release();
    }
    TAccessibleObject(const TAccessibleObject&) = delete;
    TAccessibleObject& operator=(const TAccessibleObject&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        // Both base interfaces contain an IUnknown. COM compares objects by that pointer, so
        // IUnknown must come from the same base on each request, here IAccessible.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible)
            *out = static_cast<IAccessible*>(this);
        else if (iid == IID_IOleWindow)
            *out = static_cast<IOleWindow*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because refs_ no longer exists after the delete.
        const LONG left = InterlockedDecrement(&refs_);
        if (left == 0) delete this;
        return ULONG(left);
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        // A count of 0 tells callers that the type library could not be loaded; the other
        // IDispatch methods then answer E_NOTIMPL.
        if (!count) return E_POINTER;
        *count = AccessibleTypeInfo() ? 1 : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        if (!AccessibleTypeInfo()) return E_NOTIMPL;
        // The caller releases what it is given, so without this the shared type information would
        // lose the reference that the static holds.
        AccessibleTypeInfo()->AddRef();
        *info = AccessibleTypeInfo();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (!AccessibleTypeInfo()) return E_NOTIMPL;
        return KV_OLEAUT32(DispGetIDsOfNames)(AccessibleTypeInfo(), names, count, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* excep, UINT* argErr) override {
        if (!AccessibleTypeInfo()) return E_NOTIMPL;
        // Calls through the interface's virtual methods, so a script reaches the overrides of the
        // derived classes as well.
        return KV_OLEAUT32(DispInvoke)(static_cast<IAccessible*>(this), AccessibleTypeInfo(), id, flags, params, result, excep,
                          argErr);
    }

    // IOleWindow
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* wnd) override {
        if (!wnd) return E_POINTER;
        *wnd = wnd_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return Forward([&](IAccessible* a) { return a->get_accParent(parent); });
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        return Forward([&](IAccessible* a) { return a->get_accChildCount(count); });
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
        return Forward([&](IAccessible* a) { return a->get_accChild(child, out); });
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override {
        return Forward([&](IAccessible* a) { return a->get_accName(child, out); });
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* out) override {
        return Forward([&](IAccessible* a) { return a->get_accValue(child, out); });
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override {
        return Forward([&](IAccessible* a) { return a->get_accDescription(child, out); });
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* out) override {
        return Forward([&](IAccessible* a) { return a->get_accRole(child, out); });
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* out) override {
        return Forward([&](IAccessible* a) { return a->get_accState(child, out); });
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* out) override {
        return Forward([&](IAccessible* a) { return a->get_accHelp(child, out); });
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
        return Forward([&](IAccessible* a) { return a->get_accHelpTopic(file, child, topic); });
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* out) override {
        return Forward([&](IAccessible* a) { return a->get_accKeyboardShortcut(child, out); });
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override {
        return Forward([&](IAccessible* a) { return a->get_accFocus(out); });
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override {
        return Forward([&](IAccessible* a) { return a->get_accSelection(out); });
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override {
        return Forward([&](IAccessible* a) { return a->get_accDefaultAction(child, out); });
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
        return Forward([&](IAccessible* a) { return a->accSelect(flags, child); });
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* x, LONG* y, LONG* w, LONG* h, VARIANT child) override {
        return Forward([&](IAccessible* a) { return a->accLocation(x, y, w, h, child); });
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG dir, VARIANT start, VARIANT* out) override {
        return Forward([&](IAccessible* a) { return a->accNavigate(dir, start, out); });
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* out) override {
        return Forward([&](IAccessible* a) { return a->accHitTest(x, y, out); });
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return Forward([&](IAccessible* a) { return a->accDoDefaultAction(child); });
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return Forward([&](IAccessible* a) { return a->put_accName(child, name); });
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return Forward([&](IAccessible* a) { return a->put_accValue(child, value); });
    }

protected:
    // The control of the window, or nullptr once it is gone.
    TWinControl* Control() const { return IsWindow(wnd_) ? TWinControl::FindControl(wnd_) : nullptr; }

    // Passes one call to the platform's object. The control is checked first, so after the window
    // is gone the answer is "not connected" and not whatever the platform's object would say.
    template <class F>
    HRESULT Forward(F&& f) {
        if (!Control()) return CO_E_OBJNOTCONNECTED;
        return std_ ? f(std_) : DISP_E_MEMBERNOTFOUND;
    }

    // The window's name from the program, or the platform's.
    HRESULT NameOrPlatforms(VARIANT child, BSTR* out) {
        TWinControl* c = Control();
        if (!c) return CO_E_OBJNOTCONNECTED;
        if (IsSelf(child)) {
            const std::string name = NameOf(*c);
            if (!name.empty()) return ReturnText(Win1251ToWide(name), out);
        }
        // The class is named to bypass virtual dispatch. A plain get_accName would enter the
        // derived override, which calls this method again without end. Child ids other than self,
        // and a window without a program name, come this way.
        return TAccessibleObject::get_accName(child, out);
    }

    HWND wnd_;
    // Owned by this object and released in the destructor; null means that there is nothing to
    // forward to.
    IAccessible* std_ = nullptr;

private:
    // Starts at 1 for the creator, which AccessibleMessage gives up once the object has been
    // wrapped for the reader.
    LONG refs_ = 1;
};

// A windowed control under the name the program gives it; the rest is the
// platform's.
class TNamedObject : public TAccessibleObject {
public:
    explicit TNamedObject(HWND wnd) : TAccessibleObject(wnd, OBJID_CLIENT) {}
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override { return NameOrPlatforms(child, out); }
};

// A read-only text pane that answers the edit-control messages. Its value is
// the display line under the caret, read with those messages.
class TTextPaneObject : public TAccessibleObject {
public:
    explicit TTextPaneObject(HWND wnd) : TAccessibleObject(wnd, OBJID_CLIENT) {}

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override { return NameOrPlatforms(child, out); }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* out) override {
        if (!Control()) return CO_E_OBJNOTCONNECTED;
        return IsSelf(child) ? ReturnI4(ROLE_SYSTEM_TEXT, out) : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* out) override {
        if (!Control()) return CO_E_OBJNOTCONNECTED;
        if (!IsSelf(child)) return E_INVALIDARG;
        LONG state = STATE_SYSTEM_READONLY | STATE_SYSTEM_FOCUSABLE;
        // GetFocus sees just the calling thread's focus, so this flag depends on the call running
        // on the window's own thread.
        if (GetFocus() == wnd_) state |= STATE_SYSTEM_FOCUSED;
        if (!IsWindowVisible(wnd_)) state |= STATE_SYSTEM_INVISIBLE;
        if (!IsWindowEnabled(wnd_)) state |= STATE_SYSTEM_UNAVAILABLE;
        return ReturnI4(state, out);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* out) override {
        if (!Control()) return CO_E_OBJNOTCONNECTED;
        if (!IsSelf(child)) return E_INVALIDARG;
        return ReturnText(CaretLineText(), out);
    }
    // Overridden so that the base does not forward the write to the platform's object.
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return Control() ? S_OK : CO_E_OBJNOTCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** out) override {
        // Cleared before the error, so that a caller who looks at the pointer anyway finds null.
        if (out) *out = nullptr;
        return E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override {
        return ReturnText(std::wstring(), out);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT) override { return DISP_E_MEMBERNOTFOUND; }

private:
    // Asks the window in steps: the start of the caret's line, its number, its length, then the
    // text. An empty line, or a negative answer for the start or the line, gives empty text, which
    // get_accValue returns as S_FALSE.
    std::wstring CaretLineText() const {
        // The first character of the caret's line, that line, its length.
        const LRESULT start = SendMessageW(wnd_, EM_LINEINDEX, WPARAM(-1), 0);
        if (start < 0) return {};
        const LRESULT line = SendMessageW(wnd_, EM_LINEFROMCHAR, WPARAM(start), 0);
        const LRESULT length = SendMessageW(wnd_, EM_LINELENGTH, WPARAM(start), 0);
        if (line < 0 || length <= 0) return {};
        // EM_GETLINE takes its room in the first WORD of the buffer.
        const size_t room = std::min<size_t>(size_t(length), 0xFFFF);
        // For a line of 6 characters the buffer has 6 places, text[0] first holds the number 6,
        // and the reply then writes the characters over it.
        std::wstring text(std::max<size_t>(room, 1), L'\0');
        text[0] = wchar_t(room);
        const LRESULT got = SendMessageW(wnd_, EM_GETLINE, WPARAM(line), reinterpret_cast<LPARAM>(text.data()));
        // The message adds no terminator, so the length comes from its answer. When nothing was
        // copied, this also removes the size left in text[0].
        text.resize(got > 0 ? size_t(got) : 0);
        return text;
    }
};

// The system caret while it is in the window: where a screen reader reads
// the caret's place. Offered where the platform has no caret object.
class TCaretObject : public TAccessibleObject {
public:
    // With the caret's id the base makes no platform object, so the methods not overridden here
    // answer that there is no such member.
    explicit TCaretObject(HWND wnd) : TAccessibleObject(wnd, OBJID_CARET) {}

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        if (!parent) return E_POINTER;
        *parent = nullptr;
        if (!Control()) return CO_E_OBJNOTCONNECTED;
        return WindowObject(wnd_, IID_IDispatch, parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* out) override {
        return IsSelf(child) ? ReturnI4(ROLE_SYSTEM_CARET, out) : E_INVALIDARG;
    }
    // A caret that is elsewhere is reported as invisible and not as an error, so a reader can keep
    // this object while the focus moves away and back.
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* out) override {
        if (!IsSelf(child)) return E_INVALIDARG;
        RECT r;
        return ReturnI4(CaretRect(r) ? 0 : STATE_SYSTEM_INVISIBLE, out);
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* x, LONG* y, LONG* w, LONG* h, VARIANT child) override {
        if (!x || !y || !w || !h) return E_POINTER;
        if (!IsSelf(child)) return E_INVALIDARG;
        *x = *y = *w = *h = 0;
        RECT r;
        // S_FALSE with four zeros means that the caret is not in this window at the moment.
        if (!CaretRect(r)) return S_FALSE;
        *x = r.left;
        *y = r.top;
        *w = r.right - r.left;
        *h = r.bottom - r.top;
        return S_OK;
    }

private:
    // The caret's rectangle on the screen, if this window has it.
    bool CaretRect(RECT& r) const {
        if (!Control()) return false;
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        // Asks about the thread that owns the window, whichever thread is calling. That thread has
        // one caret, which may be in another of its windows, hence the comparison.
        if (!GetGUIThreadInfo(GetWindowThreadProcessId(wnd_, nullptr), &info) || info.hwndCaret != wnd_) return false;
        r = info.rcCaret;
        // The caret's rectangle is in client coordinates; passing two points converts both corners
        // to the screen at once.
        MapWindowPoints(wnd_, nullptr, reinterpret_cast<POINT*>(&r), 2);
        return true;
    }
};

// The client area of a windowed control with windowless children: its child
// windows as the platform lists them, then each named windowless child as a
// push button (children numbered from 1 in that order).
class TContainerObject : public TAccessibleObject {
public:
    explicit TContainerObject(HWND wnd) : TAccessibleObject(wnd, OBJID_CLIENT) {}

    // The named windowless children of a control, in creation order.
    static std::vector<TControl*> Buttons(const TWinControl& c) {
        // Static because ClientObject and RunDefaultAction need the same list without having an
        // object. The order matters: a button's place in it gives its child id.
        std::vector<TControl*> buttons;
        for (int i = 0; i < c.ControlCount(); ++i) {
            TControl* child = c.Controls(i);
            // Controls with a window of their own are left out here, as they are listed among the
            // child windows; a nameless windowless control would tell a reader nothing.
            if (dynamic_cast<TGraphicControl*>(child) && !NameOf(*child).empty()) buttons.push_back(child);
        }
        return buttons;
    }

    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        TChildren kids;
        if (!Children(kids)) return CO_E_OBJNOTCONNECTED;
        *count = LONG(kids.windows.size() + kids.buttons.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        TChildren kids;
        if (!Children(kids)) return CO_E_OBJNOTCONNECTED;
        LONG id;
        if (!ChildId(child, id)) return E_INVALIDARG;
        // A child window answers through an object of its own. Self, with id 0, is neither a
        // window nor a button and ends as E_INVALIDARG.
        if (HWND w = kids.Window(id)) return WindowObject(w, IID_IDispatch, out);
        return kids.Button(id) ? S_FALSE : E_INVALIDARG;  // a button is a simple element of this object
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override {
        return ForChild(child, &IAccessible::get_accName, out, [&](TControl& b) {
            return ReturnText(Win1251ToWide(NameOf(b)), out);
        });
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* out) override {
        return ForChild(child, &IAccessible::get_accRole, out,
                        [&](TControl&) { return ReturnI4(ROLE_SYSTEM_PUSHBUTTON, out); });
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* out) override {
        // Zero is the state of a button that is enabled and showing; a disabled and hidden one
        // gets both flags.
        return ForChild(child, &IAccessible::get_accState, out, [&](TControl& b) {
            LONG state = 0;
            if (!b.Enabled()) state |= STATE_SYSTEM_UNAVAILABLE;
            if (!b.Showing()) state |= STATE_SYSTEM_INVISIBLE;
            return ReturnI4(state, out);
        });
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override {
        return ForChild(child, &IAccessible::get_accDefaultAction, out,
                        [&](TControl&) { return ReturnText(L"Нажать", out); });
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override {
        return ForChild(child, &IAccessible::get_accDescription, out,
                        [&](TControl&) { return ReturnText(std::wstring(), out); });
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* out) override {
        return ForChild(child, &IAccessible::get_accValue, out,
                        [&](TControl&) { return ReturnText(std::wstring(), out); });
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* out) override {
        return ForChild(child, &IAccessible::get_accHelp, out,
                        [&](TControl&) { return ReturnText(std::wstring(), out); });
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* out) override {
        return ForChild(child, &IAccessible::get_accKeyboardShortcut, out, [&](TControl& b) {
            // The form knows which command key belongs to the button. Without a form the text is
            // empty and the answer is S_FALSE.
            const TForm* form = b.ParentForm();
            return ReturnText(form ? Win1251ToWide(ShortCutToText(form->CommandKeyOf(b))) : std::wstring(), out);
        });
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* x, LONG* y, LONG* w, LONG* h, VARIANT child) override {
        if (!x || !y || !w || !h) return E_POINTER;
        // Written out here because ForChild handles methods with a single output, and this one has
        // four.
        if (IsSelf(child)) return TAccessibleObject::accLocation(x, y, w, h, child);
        TChildren kids;
        if (!Children(kids)) return CO_E_OBJNOTCONNECTED;
        LONG id = 0;
        ChildId(child, id);
        // GetWindowRect already gives screen coordinates, while a button has no window and its
        // place is worked out from the control.
        if (HWND wnd = kids.Window(id)) {
            RECT r;
            GetWindowRect(wnd, &r);
            *x = r.left, *y = r.top, *w = r.right - r.left, *h = r.bottom - r.top;
            return S_OK;
        }
        TControl* b = kids.Button(id);
        if (!b) return E_INVALIDARG;
        const RECT r = ScreenRectOf(*b);
        *x = r.left, *y = r.top, *w = r.right - r.left, *h = r.bottom - r.top;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        if (IsSelf(child)) return TAccessibleObject::accDoDefaultAction(child);
        TChildren kids;
        if (!Children(kids)) return CO_E_OBJNOTCONNECTED;
        LONG id = 0;
        ChildId(child, id);
        TControl* b = kids.Button(id);
        // A child window's action belongs to its own object, so asking for it here is refused, but
        // with a different code from an id that does not exist.
        if (!b) return kids.Window(id) ? DISP_E_MEMBERNOTFOUND : E_INVALIDARG;
        if (!b->Enabled() || !b->Showing()) return DISP_E_MEMBERNOTFOUND;
        // The pointer goes along as a mark to be compared later in RunDefaultAction. S_OK means
        // that the request was queued, not that the click has happened.
        return PostMessageW(wnd_, DefaultActionMessage(), reinterpret_cast<WPARAM>(b), 0) ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* out) override {
        if (!out) return E_POINTER;
        EmptyVariant(out);
        TChildren kids;
        if (!Children(kids)) return CO_E_OBJNOTCONNECTED;
        POINT p{x, y};
        ScreenToClient(wnd_, &p);
        RECT client;
        GetClientRect(wnd_, &client);
        // A point outside the client area gives S_FALSE, which differs from a point on bare
        // background: that is answered with self at the end.
        if (!PtInRect(&client, p)) return S_FALSE;
        // Child windows lie above the windowless children.
        HWND over = ChildWindowFromPointEx(wnd_, p, CWP_SKIPINVISIBLE);
        // The search returns the parent itself where no child window lies, so that case goes on to
        // the buttons.
        if (over && over != wnd_) return ReturnWindow(over, out);
        // Runs from the last button to the first, so where two overlap the later one is found. The
        // id counts the windows before it: with 2 windows, the button at index 0 is child 3.
        for (size_t i = kids.buttons.size(); i-- > 0;) {
            TControl* b = kids.buttons[i];
            const RECT r{b->Left(), b->Top(), b->Left() + b->Width(), b->Top() + b->Height()};
            if (b->Showing() && PtInRect(&r, p)) return ReturnI4(LONG(kids.windows.size() + i + 1), out);
        }
        return ReturnI4(CHILDID_SELF, out);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG dir, VARIANT start, VARIANT* out) override {
        if (!out) return E_POINTER;
        EmptyVariant(out);
        TChildren kids;
        if (!Children(kids)) return CO_E_OBJNOTCONNECTED;
        LONG id;
        if (!ChildId(start, id)) return E_INVALIDARG;
        // The highest valid id. With 2 windows and 1 button it is 3: next from 2 gives 3, and next
        // from 3 gives 4, which the range check below turns into S_FALSE.
        const LONG count = LONG(kids.windows.size() + kids.buttons.size());
        LONG to = 0;
        // From the object itself just the first and last child are found here; other directions
        // lead out of the window and go to the platform. Without children the targets are 1 and 0,
        // and both fail the range check.
        if (id == CHILDID_SELF) {
            if (dir == NAVDIR_FIRSTCHILD) to = 1;
            else if (dir == NAVDIR_LASTCHILD) to = count;
            else return TAccessibleObject::accNavigate(dir, start, out);
        } else if (id < 1 || id > count) {
            return E_INVALIDARG;
        } else if (dir == NAVDIR_NEXT) {
            to = id + 1;
        } else if (dir == NAVDIR_PREVIOUS) {
            to = id - 1;
        } else {
            return S_FALSE;
        }
        if (to < 1 || to > count) return S_FALSE;
        if (HWND w = kids.Window(to)) return ReturnWindow(w, out);
        return ReturnI4(to, out);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override {
        if (!out) return E_POINTER;
        EmptyVariant(out);
        if (!Control()) return CO_E_OBJNOTCONNECTED;
        HWND focus = GetFocus();
        if (focus == wnd_) return ReturnI4(CHILDID_SELF, out);
        // The focus may lie deeper, for instance in a window inside a child window, while readers
        // know just the direct children; so the loop climbs to the one that contains it. The
        // IsChild test makes sure that the climb reaches wnd_.
        if (!focus || !IsChild(wnd_, focus)) return S_FALSE;
        while (GetParent(focus) != wnd_) focus = GetParent(focus);
        return ReturnWindow(focus, out);
    }

private:
    // Translates child ids, windows first and then buttons. It is filled anew for a request, so an
    // id holds for the moment: when a child window is added, the ids of the buttons move up by
    // one.
    struct TChildren {
        std::vector<HWND> windows;
        std::vector<TControl*> buttons;
        HWND Window(LONG id) const {
            return id >= 1 && size_t(id) <= windows.size() ? windows[size_t(id - 1)] : nullptr;
        }
        TControl* Button(LONG id) const {
            // With 2 windows, id 3 gives index 0, the first button, while id 2 gives -1 and so
            // null.
            const LONG i = id - 1 - LONG(windows.size());
            return i >= 0 && size_t(i) < buttons.size() ? buttons[size_t(i)] : nullptr;
        }
    };

    bool Children(TChildren& kids) const {
        TWinControl* c = Control();
        if (!c) return false;
        // The :: is needed because the class has a GetWindow of its own, from IOleWindow. Handles
        // are appended, so kids must arrive empty.
        for (HWND w = ::GetWindow(wnd_, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) kids.windows.push_back(w);
        kids.buttons = Buttons(*c);
        return true;
    }

    // Self to the platform's object, a child window to its own object, a
    // button to `button`.
    template <class Out, class F>
    HRESULT ForChild(VARIANT child, HRESULT (STDMETHODCALLTYPE IAccessible::*method)(VARIANT, Out*), Out* out,
                     F&& button) {
        if (!out) return E_POINTER;
        // The member pointer lets one routine serve the whole family of get_acc methods that take
        // a child and fill one output.
        if (IsSelf(child)) return Forward([&](IAccessible* a) { return (a->*method)(child, out); });
        TChildren kids;
        if (!Children(kids)) return CO_E_OBJNOTCONNECTED;
        LONG id = 0;
        if (!ChildId(child, id)) return E_INVALIDARG;
        if (HWND w = kids.Window(id)) {
            IAccessible* a = nullptr;
            HRESULT hr = WindowObject(w, IID_IAccessible, &a);
            if (FAILED(hr)) return hr;
            // The child's number means something to this container alone. The window's own object
            // is asked about itself, so the id is replaced by self.
            VARIANT self;
            self.vt = VT_I4;
            self.lVal = CHILDID_SELF;
            hr = (a->*method)(self, out);
            // Just the interface is released; the answer in out belongs to the caller.
            a->Release();
            return hr;
        }
        if (TControl* b = kids.Button(id)) return button(*b);
        return E_INVALIDARG;
    }
};

// The object that answers for a control's client area, or nullptr for the
// platform's own.
TAccessibleObject* ClientObject(TWinControl& control) {
    // The order decides between kinds: a memo is a text pane even when it has a name, and a
    // control with named windowless children is a container even when it is named itself. The new
    // object carries one reference, which the caller must release.
    HWND wnd = control.Handle();
    if (dynamic_cast<TMemo*>(&control)) return new TTextPaneObject(wnd);
    if (!TContainerObject::Buttons(control).empty()) return new TContainerObject(wnd);
    if (!NameOf(control).empty()) return new TNamedObject(wnd);
    return nullptr;
}

// Serves memos alone. The platform's object is preferred and TCaretObject stands in when there is
// none; either way the caller gets one reference to release.
IAccessible* CaretObject(TWinControl& control) {
    if (!dynamic_cast<TMemo*>(&control)) return nullptr;
    IAccessible* platforms = nullptr;
    if (SUCCEEDED(KV_OLEACC(CreateStdAccessibleObject)(control.Handle(), OBJID_CARET, IID_IAccessible,
                                            reinterpret_cast<void**>(&platforms))) &&
        platforms)
        return platforms;
    return new TCaretObject(control.Handle());
}

void RunDefaultAction(TWinControl& control, WPARAM which) {
    // Only a button that is still there, and still able to act.
    for (TControl* b : TContainerObject::Buttons(control)) {
        // The value from the message is compared and not followed, since the button may have been
        // destroyed while the message waited.
        if (reinterpret_cast<WPARAM>(b) != which) continue;
        // The state was checked before posting, but it may have changed since. The return below
        // leaves the list at once, as the click may have destroyed controls in it.
        if (b->Enabled() && b->Showing()) GuardedCall(b, [b] { b->Click(); });
        return;
    }
}

}  // namespace

// Objects already handed out use the new names from the next call on, because names are looked up
// when asked for.
void SetAccessibleNames(TAccessibleNames names) { Names() = std::move(names); }

// True means that the message is answered and m.Result is set; false leaves it to the window's
// normal handling, which gives the platform's own objects.
bool AccessibleMessage(TWinControl& control, TMessage& m) {
    if (m.Msg == DefaultActionMessage()) {
        RunDefaultAction(control, m.WParam);
        m.Result = 0;
        return true;
    }
    if (m.Msg != WM_GETOBJECT) return false;
    // Object ids are negative 32-bit numbers: OBJID_CLIENT is -4, or 0xFFFFFFFC. Cutting the
    // parameter to a LONG makes the comparison hold even if it arrives without its sign extended.
    const LONG id = LONG(m.LParam);
    IAccessible* object = nullptr;
    if (id == OBJID_CLIENT)
        object = ClientObject(control);
    else if (id == OBJID_CARET)
        object = CaretObject(control);
    if (!object) return false;
    EnsureCom();
    m.Result = KV_OLEACC(LresultFromObject)(IID_IAccessible, m.WParam, object);
    // The wrapping took a reference of its own. Dropping the creator's here leaves the object's
    // life to the reader; without this line each request would leave an object behind.
    object->Release();
    return true;
}

// Announces a new value for the client object itself, upon which a reader can fetch it with
// get_accValue. Without a window there is nothing to announce.
void AccessibleValueChanged(TWinControl& pane) {
    if (pane.HandleAllocated()) NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, pane.Handle(), OBJID_CLIENT, CHILDID_SELF);
}
