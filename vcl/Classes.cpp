/*
 * Keeps a tree of components in which each owner frees what it owns, and a table of classes
 * through which components are created, read and filled in by name. Constructing a component with
 * an owner inserts it there, and destroying it removes it and notifies the owner and remaining
 * siblings. Registration objects only queue their classes. The first later use of the registry
 * moves each class into the table once its parent is present, then runs its publish routine.
 * Property and event lookups climb from a class to its ancestors, and the descriptors found do the
 * reading, writing and binding.
 */
#include "Classes.h"

#include <algorithm>

// ---- TComponent ----

TComponent::TComponent(TComponent* AOwner) {
    // Runs while only the base part of the new object exists, so a Notification override that
    // receives opInsert from here must not use the component as its derived class yet.
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // The owned components go first, while this one is still in its owner's list. The owner hears
    // opRemove last, when the derived parts of this object are already gone, so receivers may
    // compare the pointer but not downcast and use it.
    state_ << csDestroying;
    DestroyComponents();
    if (owner_) owner_->RemoveComponent(this);
}

void TComponent::SetName(const std::string& name) { name_ = name; }

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount())
        throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    return components_[static_cast<size_t>(index)];
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    // Unnamed components have an empty name, so without this test an empty search would return the
    // first of them.
    if (name.empty()) return nullptr;
    // Looks at directly owned components only, not at theirs. Case matters, and of two with the
    // same name the earlier in the list wins.
    for (TComponent* c : components_)
        if (c->name_ == name) return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
    // Inserting a component its owner already holds does nothing, so the list has no duplicates
    // and no second opInsert is sent.
    if (!component || component->owner_ == this) return;
    // A component has one owner at a time. Its former owner and siblings get opRemove before the
    // new ones get opInsert.
    if (component->owner_) component->owner_->RemoveComponent(component);
    components_.push_back(component);
    component->owner_ = this;
    Notification(component, opInsert);
    for (TComponent* c : components_)
        if (c != component) c->Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    auto it = std::find(components_.begin(), components_.end(), component);
    if (it == components_.end()) return;
    // The component leaves the list and loses its owner before anyone is told, so handlers see the
    // final state and the component itself gets no notice.
    components_.erase(it);
    component->owner_ = nullptr;
    Notification(component, opRemove);
    // A handler may free further components; walk a copy.
    std::vector<TComponent*> others = components_;
    // The copy may hold pointers to components freed by an earlier handler, so each is looked up
    // in the live list before it is called.
    for (TComponent* c : others)
        if (std::find(components_.begin(), components_.end(), c) != components_.end())
            c->Notification(component, opRemove);
}

void TComponent::Notification(TComponent*, TOperation) {}

// Clears the flag on this component alone; owned components are not visited.
void TComponent::Loaded() { state_ >> csLoading; }

void TComponent::Destroying() {
    state_ << csDestroying;
    for (TComponent* c : components_) c->Destroying();
}

void TComponent::DestroyComponents() {
    // The last entry is read afresh on each pass because a handler may have freed others
    // meanwhile. With A, B and C owned, C goes first and A and B are told, then B goes and A is
    // told, then A.
    while (!components_.empty()) {
        TComponent* last = components_.back();
        // Marks the whole subtree before the first destructor in it runs, so even the deepest
        // component already reports csDestroying.
        last->Destroying();
        delete last;  // its destructor removes it from this list
    }
}

void TComponent::RegisterHandler(const std::string& name, TEventHandler handler) {
    // Registering a name again replaces its handler.
    handlers_[name] = std::move(handler);
}

const TEventHandler* TComponent::FindHandler(const std::string& name) const {
    auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : &it->second;
}

// ---- Values ----

bool SameValue(const TPropValue& a, const TPropValue& b) {
    // Kinds must match before contents count: Integer 1 differs from Float 1.0, and the String
    // True differs from the Ident True.
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case TPropValue::Kind::Integer: return a.integer == b.integer;
    case TPropValue::Kind::Float: return a.number == b.number;
    case TPropValue::Kind::String:
    case TPropValue::Kind::Ident: return a.text == b.text;
    case TPropValue::Kind::Set: {
        // Order has no meaning in a set, so sorted copies are compared: [a, b] equals [b, a]. A
        // List, below, is compared in order.
        auto x = a.items, y = b.items;
        std::sort(x.begin(), x.end());
        std::sort(y.begin(), y.end());
        return x == y;
    }
    case TPropValue::Kind::List: return a.items == b.items;
    case TPropValue::Kind::Binary: return a.data == b.data;
    }
    return false;
}

int64_t PropToInt(const TPropValue& v, const std::string& propName) {
    if (v.kind != TPropValue::Kind::Integer) throw Exception("Invalid property value for " + propName + ": an integer is expected");
    return v.integer;
}

bool PropToBool(const TPropValue& v, const std::string& propName) {
    if (v.kind == TPropValue::Kind::Ident) {
        if (v.text == "True") return true;
        if (v.text == "False") return false;
    }
    throw Exception("Invalid property value for " + propName + ": True or False is expected");
}

std::string PropToString(const TPropValue& v, const std::string& propName) {
    if (v.kind != TPropValue::Kind::String) throw Exception("Invalid property value for " + propName + ": a string is expected");
    return v.text;
}

std::string PropToIdent(const TPropValue& v, const std::string& propName) {
    if (v.kind != TPropValue::Kind::Ident) throw Exception("Invalid property value for " + propName + ": an identifier is expected");
    return v.text;
}

TPropValue BoolValue(bool b) { return TPropValue::Id(b ? "True" : "False"); }

bool TPropInfo::Stored(TComponent* c) const {
    // Each test can only veto. A property with a default of 0 is left out at 0 and stored at 5,
    // unless IsStored has already refused it.
    if (!Get) return false;
    if (IsStored && !IsStored(c)) return false;
    if (Default && SameValue(Get(c), *Default)) return false;
    return true;
}

// ---- Registry ----

namespace {

struct TPendingClass {
    std::string ClassName, ParentName;
    TComponentFactory Create;
    TPublishProc Publish;
};

// Filled by the registration objects during start-up, in whatever order the
// files are initialised; a function's static so that it exists before any.
std::vector<TPendingClass>& PendingClasses() {
    static std::vector<TPendingClass> pending;
    return pending;
}

void PublishComponent(TClassInfo& c) {
    // Published on the root, so every class descending from it has both. SetName is virtual, and
    // calling it through the member pointer still reaches an override.
    c.Properties.push_back(StringProperty<TComponent>("Name", &TComponent::Name, &TComponent::SetName));
    c.Properties.back().IsStored = [](TComponent*) { return false; };  // the object header holds it
    c.Properties.push_back(IntProperty<TComponent>("Tag", &TComponent::Tag, &TComponent::SetTag, 0));
}

// The empty parent lets this class be applied without waiting for another, and the null factory
// makes Create refuse it as abstract.
const TClassRegistration kComponentClass{"TComponent", "", nullptr, PublishComponent};

}  // namespace

TClassRegistration::TClassRegistration(std::string className, std::string parentName, TComponentFactory factory,
                                       TPublishProc publish) {
    PendingClasses().push_back({std::move(className), std::move(parentName), std::move(factory), std::move(publish)});
}

TClassRegistry& TClassRegistry::Instance() {
    // Never deleted, so it can still be used from destructors of static objects at exit.
    static TClassRegistry* registry = new TClassRegistry;
    static bool applying = false;  // a publish routine that asks for the registry
    // While classes are being applied, a nested call gets the registry as filled so far instead of
    // starting a second pass over the same queue.
    if (!applying && !PendingClasses().empty()) {
        applying = true;
        registry->ApplyPending();
        applying = false;
    }
    return *registry;
}

// Parents first: each pass takes those whose parent is known by now. One
// whose parent never comes stays pending and so is not found.
void TClassRegistry::ApplyPending() {
    std::vector<TPendingClass>& pending = PendingClasses();
    // Ends when a full pass takes nothing. With C (parent B), B (parent A) and the root A queued
    // in that order, the first pass takes A, the second B and the third C.
    for (bool progress = true; progress && !pending.empty();) {
        progress = false;
        for (size_t i = 0; i < pending.size();) {
            TPendingClass& p = pending[i];
            if (!p.ParentName.empty() && !Find(p.ParentName)) {
                ++i;
                continue;
            }
            // Moved out first, because erase shifts the later entries and p would then refer to
            // another one. For the same reason i stays put after the erase.
            TPendingClass taken = std::move(p);
            pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
            TClassInfo& info = Register(taken.ClassName, taken.ParentName, std::move(taken.Create));
            if (taken.Publish) taken.Publish(info);
            progress = true;
        }
    }
}

TClassInfo& TClassRegistry::Register(const std::string& className, const std::string& parentName,
                                     TComponentFactory factory) {
    if (!parentName.empty() && !Find(parentName))
        throw Exception("Class " + parentName + " not found");
    // Map nodes do not move, so the returned reference stays good while further classes are
    // registered.
    TClassInfo& info = classes_[className];
    // Replacing a class starts from empty lists, so its old descriptors do not mix with the new,
    // and pointers to them taken earlier become invalid.
    info = TClassInfo{};
    info.ClassName = className;
    info.ParentName = parentName;
    info.Create = std::move(factory);
    return info;
}

const TClassInfo* TClassRegistry::Find(const std::string& className) const {
    auto it = classes_.find(className);
    return it == classes_.end() ? nullptr : &it->second;
}

const TClassInfo& TClassRegistry::Get(const std::string& className) const {
    const TClassInfo* info = Find(className);
    if (!info) throw Exception("Class " + className + " not found");
    return *info;
}

bool TClassRegistry::InheritsFrom(const std::string& className, const std::string& ancestor) const {
    // A class counts as its own ancestor. An unknown class gives false, not an exception.
    for (const TClassInfo* info = Find(className); info; info = info->ParentName.empty() ? nullptr : Find(info->ParentName))
        if (info->ClassName == ancestor) return true;
    return false;
}

TComponent* TClassRegistry::Create(const std::string& className, TComponent* owner) const {
    const TClassInfo& info = Get(className);
    if (!info.Create) throw Exception("Cannot create an instance of abstract class " + className);
    return info.Create(owner);
}

namespace {

// The class first, then each ancestor up to the root; an unknown class throws.
std::vector<const TClassInfo*> Lineage(const TClassRegistry& r, const std::string& className) {
    std::vector<const TClassInfo*> chain;
    for (const TClassInfo* info = &r.Get(className); info;
         info = info->ParentName.empty() ? nullptr : r.Find(info->ParentName))
        chain.push_back(info);
    return chain;
}

// The properties or events of the whole lineage, the base's first. A class may
// publish again what its base already has (to move it in the storage order):
// the later place wins.
template <class T>
std::vector<const T*> Flatten(const std::vector<const TClassInfo*>& chain, std::vector<T> TClassInfo::*list) {
    std::vector<const T*> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const T& item : (*it)->*list) {
            // If the base lists Name, Tag and the derived class lists Name again, the result is
            // Tag, Name, with the derived class's descriptor.
            auto same = std::find_if(out.begin(), out.end(), [&](const T* q) { return q->Name == item.Name; });
            if (same != out.end()) out.erase(same);
            out.push_back(&item);
        }
    return out;
}

// The nearest one of that name: the class's own before its ancestors'.
template <class T>
const T* FindIn(const std::vector<const TClassInfo*>& chain, std::vector<T> TClassInfo::*list,
                const std::string& name) {
    for (const TClassInfo* info : chain)
        for (const T& item : info->*list)
            if (item.Name == name) return &item;
    return nullptr;
}

}  // namespace

std::vector<const TPropInfo*> TClassRegistry::Properties(const std::string& className) const {
    return Flatten(Lineage(*this, className), &TClassInfo::Properties);
}

// An unknown property gives nullptr, but an unknown class throws, because the lineage cannot be
// built.
const TPropInfo* TClassRegistry::FindProperty(const std::string& className, const std::string& prop) const {
    return FindIn(Lineage(*this, className), &TClassInfo::Properties, prop);
}

const TPropInfo& TClassRegistry::Property(const std::string& className, const std::string& prop) const {
    const TPropInfo* p = FindProperty(className, prop);
    if (!p) throw Exception("Property " + className + "." + prop + " does not exist");
    return *p;
}

std::vector<const TEventInfo*> TClassRegistry::Events(const std::string& className) const {
    return Flatten(Lineage(*this, className), &TClassInfo::Events);
}

const TEventInfo* TClassRegistry::FindEvent(const std::string& className, const std::string& event) const {
    return FindIn(Lineage(*this, className), &TClassInfo::Events, event);
}

void TClassRegistry::SetProperty(TComponent* c, const std::string& className, const std::string& prop,
                                 const TPropValue& value) const {
    // The lookup trusts className and does not compare it with the object. Descriptors cast the
    // component statically, so className must be its real class or an ancestor of it.
    const TPropInfo& p = Property(className, prop);
    if (!p.Set) throw Exception("Property " + className + "." + prop + " is read-only");
    p.Set(c, value);
}

void TClassRegistry::BindEvent(TComponent* c, const std::string& className, const std::string& event,
                               TComponent* handlerOwner, const std::string& handlerName) const {
    const TEventInfo* e = FindEvent(className, event);
    if (!e) throw Exception("Event " + className + "." + event + " does not exist");
    // A null handlerOwner is reported just like a handler name it does not offer.
    const TEventHandler* h = handlerOwner ? handlerOwner->FindHandler(handlerName) : nullptr;
    if (!h) throw Exception("Handler " + handlerName + " for " + event + " not found");
    e->Bind(c, *h, handlerName);
    // Recorded only after Bind has accepted the handler's type, so a failed binding leaves no
    // entry for a writer to store.
    c->RecordBoundEvent(event, handlerName);
}

TClassInfo& RegisterComponentClass(const std::string& className, const std::string& parentName,
                                   TComponentFactory factory) {
    // Going through Instance applies queued classes first, so a parent that was still waiting
    // there can be found.
    return TClassRegistry::Instance().Register(className, parentName, std::move(factory));
}
