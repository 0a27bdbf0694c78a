#pragma once
// Components, small value types and the class registry that the form
// description reader builds windows with. No Win32 here.
//
// Conventions of the whole library: a property P is read by P() and written
// by SetP(v); an event is a public std::function member (OnClick) that holds
// the bound handler or nothing.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "../common/Exceptions.h"
#include "PropValue.h"

// A set of up to 32 enumerators, as the form library's set types.
template <class E>
class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> items) {
        for (E e : items) bits_ |= Bit(e);
    }
    constexpr bool Contains(E e) const { return (bits_ & Bit(e)) != 0; }
    constexpr TSet& operator<<(E e) { bits_ |= Bit(e); return *this; }  // include
    constexpr TSet& operator>>(E e) { bits_ &= ~Bit(e); return *this; }  // exclude
    constexpr TSet operator+(TSet o) const { return FromBits(bits_ | o.bits_); }
    constexpr TSet operator-(TSet o) const { return FromBits(bits_ & ~o.bits_); }
    constexpr TSet operator*(TSet o) const { return FromBits(bits_ & o.bits_); }
    constexpr bool operator==(const TSet&) const = default;
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr uint32_t Bits() const { return bits_; }
    static constexpr TSet FromBits(uint32_t b) { TSet s; s.bits_ = b; return s; }

private:
    static constexpr uint32_t Bit(E e) { return uint32_t(1) << static_cast<unsigned>(e); }
    uint32_t bits_ = 0;
};

struct TPoint {
    int X = 0;
    int Y = 0;
    constexpr bool operator==(const TPoint&) const = default;
};

struct TSize {
    int cx = 0;
    int cy = 0;
    constexpr bool operator==(const TSize&) const = default;
};

// Right and Bottom are exclusive, as in Win32.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    constexpr int Width() const { return Right - Left; }
    constexpr int Height() const { return Bottom - Top; }
    constexpr bool Contains(TPoint p) const {
        return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom;
    }
    constexpr bool operator==(const TRect&) const = default;
};

constexpr TPoint Point(int x, int y) { return TPoint{x, y}; }
constexpr TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }
constexpr TRect Bounds(int left, int top, int width, int height) {
    return TRect{left, top, left + width, top + height};
}

class TObject {
public:
    virtual ~TObject() = default;
};

// Event types. Sender is the control that raises the event.
enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateFlag { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateFlag>;

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;  // Key in Windows-1251
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;

// A handler as the form offers it by name to the form description.
using TEventHandler = std::variant<TNotifyEvent, TMouseEvent, TMouseMoveEvent, TKeyPressEvent, TKeyEvent>;

enum TOperation { opInsert, opRemove };
enum TComponentStateFlag { csLoading, csReading, csDestroying };
using TComponentState = TSet<TComponentStateFlag>;

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    virtual void SetName(const std::string& name);
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    // The owned components in creation order.
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const;  // throws on a bad index
    TComponent* FindComponent(const std::string& name) const;  // nullptr if none

    void InsertComponent(TComponent* component);  // becomes its owner
    void RemoveComponent(TComponent* component);  // no longer its owner

    // Told to the owner and to all the owner's components when a component
    // joins (opInsert) or is freed (opRemove); drop any reference to it.
    virtual void Notification(TComponent* AComponent, TOperation Operation);

    // Called once after a form description has been applied to the whole
    // form. The base clears csLoading.
    virtual void Loaded();

    TComponentState ComponentState() const { return state_; }
    void SetComponentState(TComponentState state) { state_ = state; }

    // Marks this component and everything it owns as being destroyed, so that
    // no event reaches a handler while the tree is torn down.
    void Destroying();

    // Handlers that this component (a form) offers by name to the description.
    void RegisterHandler(const std::string& name, TEventHandler handler);
    const TEventHandler* FindHandler(const std::string& name) const;

    // Event name -> handler name, as bound from a description (for a writer).
    const std::map<std::string, std::string>& BoundEvents() const { return boundEvents_; }
    void RecordBoundEvent(const std::string& event, const std::string& handler) { boundEvents_[event] = handler; }

protected:
    // Frees the owned components, last first. Windowed controls call it in
    // their destructor, while their window and child lists still exist.
    void DestroyComponents();

private:
    TComponent* owner_ = nullptr;
    std::string name_;
    int tag_ = 0;
    std::vector<TComponent*> components_;
    TComponentState state_;
    std::map<std::string, TEventHandler> handlers_;
    std::map<std::string, std::string> boundEvents_;
};

// ---- Class registry for the form description ----

bool SameValue(const TPropValue& a, const TPropValue& b);

// Conversions of a stored value; a value of the wrong kind raises an
// Exception that names the property.
int64_t PropToInt(const TPropValue& v, const std::string& propName);
bool PropToBool(const TPropValue& v, const std::string& propName);   // True / False
std::string PropToString(const TPropValue& v, const std::string& propName);
std::string PropToIdent(const TPropValue& v, const std::string& propName);
TPropValue BoolValue(bool b);  // Ident True / False

struct TPropInfo {
    enum class Kind {
        Value,        // applied through the published setter
        PictureData,  // the picture's stored data, put straight into the control's own picture
    };
    std::string Name;  // dotted for nested properties: "Font.Height", "UpImage.Data"
    Kind PropKind = Kind::Value;
    std::function<void(TComponent*, const TPropValue&)> Set;
    std::function<TPropValue(TComponent*)> Get;  // may be empty: the property is not written
    std::optional<TPropValue> Default;            // written only when it differs from this
    std::function<bool(TComponent*)> IsStored;    // optional extra rule (e.g. ParentShowHint False)

    // Whether a writer stores it for this component.
    bool Stored(TComponent* c) const;
};

struct TEventInfo {
    std::string Name;  // "OnClick"
    // Binds the handler; raises an Exception when its type does not fit.
    std::function<void(TComponent*, const TEventHandler&, const std::string& handlerName)> Bind;
};

using TComponentFactory = std::function<TComponent*(TComponent* owner)>;

struct TClassInfo {
    std::string ClassName;
    std::string ParentName;  // empty for the root
    TComponentFactory Create;  // may be empty for abstract classes
    std::vector<TPropInfo> Properties;  // own published properties, in storage order
    std::vector<TEventInfo> Events;
};

class TClassRegistry {
public:
    static TClassRegistry& Instance();

    // Registers (or replaces) a class. A parent must be registered first.
    // Instance() applies the TClassRegistration objects constructed so far.
    TClassInfo& Register(const std::string& className, const std::string& parentName,
                         TComponentFactory factory);
    const TClassInfo* Find(const std::string& className) const;
    const TClassInfo& Get(const std::string& className) const;  // throws "Class TFoo not found"
    bool InheritsFrom(const std::string& className, const std::string& ancestor) const;

    // Creates a component of a registered class.
    TComponent* Create(const std::string& className, TComponent* owner) const;

    // All published properties, the base's first, in storage order.
    std::vector<const TPropInfo*> Properties(const std::string& className) const;
    const TPropInfo* FindProperty(const std::string& className, const std::string& prop) const;
    const TPropInfo& Property(const std::string& className, const std::string& prop) const;  // throws
    std::vector<const TEventInfo*> Events(const std::string& className) const;
    const TEventInfo* FindEvent(const std::string& className, const std::string& event) const;

    // Applies one stored property; unknown property: Exception naming class and property.
    void SetProperty(TComponent* c, const std::string& className, const std::string& prop,
                     const TPropValue& value) const;
    // Binds event `event` of `c` to the handler `handlerName` offered by
    // `handlerOwner` (the form); unknown event or handler: Exception naming it.
    void BindEvent(TComponent* c, const std::string& className, const std::string& event,
                   TComponent* handlerOwner, const std::string& handlerName) const;

private:
    TClassRegistry() = default;
    void ApplyPending();
    std::map<std::string, TClassInfo> classes_;
};

// Shorthand for TClassRegistry::Instance().Register(...).
TClassInfo& RegisterComponentClass(const std::string& className, const std::string& parentName,
                                   TComponentFactory factory);

// The one way a class of this library joins the registry: an object at
// namespace scope in the class's own source file, beside the class,
//     const TClassRegistration kEditClass{"TEdit", "TWinControl", CreateComponent<TEdit>, PublishEdit};
// where the publish routine lists the class's published properties, their
// defaults and its events. The registrations are applied when the registry is
// next used, each parent before its children, whatever order the files were
// initialised in. A library made of such files is linked whole: nothing
// else refers to them.
using TPublishProc = std::function<void(TClassInfo& info)>;

class TClassRegistration {
public:
    TClassRegistration(std::string className, std::string parentName, TComponentFactory factory,
                       TPublishProc publish);
};

template <class C>
TComponent* CreateComponent(TComponent* owner) {
    return new C(owner);
}

// ---- Property and event descriptors from getters and setters ----
// G is called as get(C&), S as set(C&, value): member function pointers or lambdas.

template <class C, class G, class S>
TPropInfo IntProperty(std::string name, G get, S set, std::optional<int64_t> def = std::nullopt) {
    TPropInfo p;
    p.Name = name;
    p.Set = [set, name](TComponent* c, const TPropValue& v) {
        std::invoke(set, *static_cast<C*>(c), static_cast<int>(PropToInt(v, name)));
    };
    p.Get = [get](TComponent* c) { return TPropValue::Int(std::invoke(get, *static_cast<C*>(c))); };
    if (def) p.Default = TPropValue::Int(*def);
    return p;
}

template <class C, class G, class S>
TPropInfo BoolProperty(std::string name, G get, S set, std::optional<bool> def = std::nullopt) {
    TPropInfo p;
    p.Name = name;
    p.Set = [set, name](TComponent* c, const TPropValue& v) {
        std::invoke(set, *static_cast<C*>(c), PropToBool(v, name));
    };
    p.Get = [get](TComponent* c) { return BoolValue(std::invoke(get, *static_cast<C*>(c))); };
    if (def) p.Default = BoolValue(*def);
    return p;
}

template <class C, class G, class S>
TPropInfo StringProperty(std::string name, G get, S set, std::optional<std::string> def = std::nullopt) {
    TPropInfo p;
    p.Name = name;
    p.Set = [set, name](TComponent* c, const TPropValue& v) {
        std::invoke(set, *static_cast<C*>(c), PropToString(v, name));
    };
    p.Get = [get](TComponent* c) { return TPropValue::Str(std::string(std::invoke(get, *static_cast<C*>(c)))); };
    if (def) p.Default = TPropValue::Str(*def);
    return p;
}

// An enumeration stored by identifier (alClient, ecUpperCase, blGlyphTop).
template <class C, class E, class G, class S>
TPropInfo EnumProperty(std::string name, G get, S set, std::vector<std::pair<std::string, E>> idents,
                       std::optional<E> def = std::nullopt) {
    TPropInfo p;
    p.Name = name;
    p.Set = [set, name, idents](TComponent* c, const TPropValue& v) {
        std::string id = PropToIdent(v, name);
        for (const auto& [text, value] : idents)
            if (text == id) { std::invoke(set, *static_cast<C*>(c), value); return; }
        throw Exception("Invalid property value " + id + " for " + name);
    };
    p.Get = [get, idents](TComponent* c) {
        E e = std::invoke(get, *static_cast<C*>(c));
        for (const auto& [text, value] : idents)
            if (value == e) return TPropValue::Id(text);
        return TPropValue::Int(static_cast<int64_t>(e));
    };
    if (def)
        for (const auto& [text, value] : idents)
            if (value == *def) p.Default = TPropValue::Id(text);
    return p;
}

// Picture data: `load` puts the stored bytes straight into the control's own
// picture (no setter runs); `save` gives them back (empty: not written).
template <class C, class L, class Sv>
TPropInfo PictureDataProperty(std::string name, L load, Sv save) {
    TPropInfo p;
    p.Name = name;
    p.PropKind = TPropInfo::Kind::PictureData;
    p.Set = [load, name](TComponent* c, const TPropValue& v) {
        if (v.kind != TPropValue::Kind::Binary) throw Exception("Invalid property value for " + name);
        std::invoke(load, *static_cast<C*>(c), v.data);
    };
    p.Get = [save](TComponent* c) {
        TPropValue v;
        v.kind = TPropValue::Kind::Binary;
        v.data = std::invoke(save, *static_cast<C*>(c));
        return v;
    };
    p.IsStored = [save](TComponent* c) { return !std::invoke(save, *static_cast<C*>(c)).empty(); };
    return p;
}

// An event stored in a public member of type F (one of the event types).
template <class C, class F>
TEventInfo EventProperty(std::string name, F C::*member) {
    TEventInfo e;
    e.Name = name;
    e.Bind = [member, name](TComponent* c, const TEventHandler& h, const std::string& handlerName) {
        const F* f = std::get_if<F>(&h);
        if (!f) throw Exception("Handler " + handlerName + " does not fit event " + name);
        static_cast<C*>(c)->*member = *f;
    };
    return e;
}
