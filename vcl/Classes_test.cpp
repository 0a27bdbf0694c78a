/*
 * Checks the component base and the class registry: ownership and removal notices, the loading
 * state, creating objects by class name, setting and storing published properties, and binding
 * events to named handlers. TRecorder writes deaths and notices to a shared log, so their order
 * can be compared as a list of strings. TThing and TBigThing give the registry a parent and a
 * child class with properties of several kinds; the Registry fixture registers both before each of
 * its tests. The last tests cover value comparison, the set type and a child class registered
 * ahead of its parent.
 */
#include "vcl/Classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A component that records the notifications it receives.
class TRecorder : public TComponent {
public:
    // The log is borrowed and has to outlive the recorder, which still writes to it while being
    // destroyed; a null log records nothing.
    TRecorder(TComponent* owner, std::vector<std::string>* log, std::string tag)
        : TComponent(owner), log_(log), tag_(std::move(tag)) {}
    ~TRecorder() override {
        // Written in the destructor body, so it precedes whatever the base destructor does, the
        // notices to the owner and the siblings included.
        if (log_) log_->push_back("free " + tag_);
    }
    void Notification(TComponent* c, TOperation op) override {
        // The name is read from the component being removed, so the notice has to arrive while
        // that name still exists.
        if (op == opRemove && log_) log_->push_back(tag_ + " told " + c->Name() + " removed");
        if (c == peer) peer = nullptr;
    }
    // Points at a sibling without owning it; Notification clears it so that it does not dangle
    // once the sibling is freed.
    TComponent* peer = nullptr;

private:
    std::vector<std::string>* log_;
    std::string tag_;
};

TEST(Component, OwnerListsItsComponentsInCreationOrderAndFindsThemByName) {
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    auto* c = new TComponent(&owner);
    // The names are given out of alphabetical order, so a list sorted by name would fail the index
    // checks below.
    a->SetName("Edit2");
    b->SetName("Edit1");
    c->SetName("Memo1");
    ASSERT_EQ(owner.ComponentCount(), 3);
    EXPECT_EQ(owner.Components(0), a);
    EXPECT_EQ(owner.Components(1), b);
    EXPECT_EQ(owner.Components(2), c);
    EXPECT_EQ(a->Owner(), &owner);
    EXPECT_EQ(owner.FindComponent("Edit1"), b);
    EXPECT_EQ(owner.FindComponent("edit1"), nullptr);  // names compare exactly
    // With three components the valid indexes are 0 to 2, so 3 is the first one past the end.
    EXPECT_THROW(owner.Components(3), Exception);
    EXPECT_THROW(owner.Components(-1), Exception);
    delete b;
    ASSERT_EQ(owner.ComponentCount(), 2);
    // The list closes the gap: c moves from index 2 to index 1 once b is gone.
    EXPECT_EQ(owner.Components(1), c);
}

TEST(Component, FreeingOneTellsTheOwnerAndTheOthersWhoDropTheirReference) {
    std::vector<std::string> log;
    // The recorders live on the heap because the test frees menu by hand and leaves the remaining
    // children to their owner.
    auto* owner = new TRecorder(nullptr, &log, "form");
    auto* menu = new TRecorder(owner, &log, "menu");
    auto* button = new TRecorder(owner, &log, "button");
    auto* other = new TRecorder(owner, &log, "other");
    // Named before the delete, since the expected notices quote this name.
    menu->SetName("PopupMenu1");
    button->peer = menu;
    delete menu;
    EXPECT_EQ(button->peer, nullptr);
    // The expected order is the freed component's own destructor body, then the owner, then the
    // siblings in creation order.
    EXPECT_EQ(log, (std::vector<std::string>{"free menu", "form told PopupMenu1 removed",
                                             "button told PopupMenu1 removed", "other told PopupMenu1 removed"}));
    // Starts afresh, so the second half sees just what freeing the owner produces.
    log.clear();
    // The owner frees what it owns, the last created first (the owner's
    // own destructor body runs before that).
    other->SetName("Other");
    delete owner;
    std::vector<std::string> frees;
    // Removal notices are mixed in with the deaths; searching backwards from position 0 matches a
    // prefix and keeps the "free " lines alone.
    for (const std::string& s : log)
        if (s.rfind("free ", 0) == 0) frees.push_back(s);
    // There is no "free menu" here, because that one was deleted above and had already left its
    // owner.
    EXPECT_EQ(frees, (std::vector<std::string>{"free form", "free other", "free button"}));
    // Follows from freeing the last created first: button is still alive when other goes.
    EXPECT_NE(std::find(log.begin(), log.end(), "button told Other removed"), log.end());
}

TEST(Component, LoadedClearsTheLoadingState) {
    TComponent c(nullptr);
    // Sets the flag by hand, since no form is being read here.
    c.SetComponentState(TComponentState{csLoading});
    c.Loaded();
    EXPECT_FALSE(c.ComponentState().Contains(csLoading));
}

// ---- Registry ----

class TThing : public TComponent {
public:
    explicit TThing(TComponent* owner) : TComponent(owner) {}
    int Size() const { return size_; }
    // Counts its calls, so a test can tell a value set once from one set twice.
    void SetSize(int v) { size_ = v; ++sets; }
    bool Flat() const { return flat_; }
    void SetFlat(bool v) { flat_ = v; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& v) { caption_ = v; }
    enum TKind { kNone, kBig };
    TKind Kind() const { return kind_; }
    void SetKind(TKind k) { kind_ = k; }
    // Public, so that the picture accessors registered below can reach it without a setter.
    std::vector<uint8_t> picture;
    int pictureSetterCalls = 0;
    // Drops its argument and only counts, which would expose a registry that went through the
    // setter.
    void SetPicture(const std::vector<uint8_t>&) { ++pictureSetterCalls; }
    TNotifyEvent OnClick;
    TKeyPressEvent OnKeyPress;
    int sets = 0;

private:
    // Equals the default registered for Size, so a fresh object has nothing to store for it.
    int size_ = 1;
    bool flat_ = false;
    std::string caption_;
    TKind kind_ = kNone;
};

class TBigThing : public TThing {
public:
    explicit TBigThing(TComponent* owner) : TThing(owner) {}
    int Depth() const { return depth_; }
    void SetDepth(int v) { depth_ = v; }

private:
    int depth_ = 0;
};

// Fills in the parent class completely before the child is registered, so nothing relies on the
// first reference staying valid after the second registration.
void RegisterThings() {
    TClassInfo& t = RegisterComponentClass("TThing", "TComponent", [](TComponent* o) { return new TThing(o); });
    // The last argument is the default that decides whether the value is stored; it has to agree
    // with the initial value of the member.
    t.Properties.push_back(IntProperty<TThing>("Size", &TThing::Size, &TThing::SetSize, 1));
    t.Properties.push_back(BoolProperty<TThing>("Flat", &TThing::Flat, &TThing::SetFlat, false));
    // Registered without a default, so even an empty caption counts as stored.
    t.Properties.push_back(StringProperty<TThing>("Caption", &TThing::Caption, &TThing::SetCaption));
    t.Properties.push_back(EnumProperty<TThing, TThing::TKind>("Kind", &TThing::Kind, &TThing::SetKind,
                                                               {{"kNone", TThing::kNone}, {"kBig", TThing::kBig}},
                                                               TThing::kNone));
    // The setter writes the field itself and the getter returns a copy of the bytes.
    t.Properties.push_back(PictureDataProperty<TThing>(
        "Picture.Data", [](TThing& th, const std::vector<uint8_t>& d) { th.picture = d; },
        [](TThing& th) { return th.picture; }));
    // The member's type fixes the signature that a handler must have to be bound to this event.
    t.Events.push_back(EventProperty("OnClick", &TThing::OnClick));
    t.Events.push_back(EventProperty("OnKeyPress", &TThing::OnKeyPress));
    // Names TThing as the parent, which must already be known: registering under an unknown parent
    // is an error, as a later test checks.
    TClassInfo& b = RegisterComponentClass("TBigThing", "TThing", [](TComponent* o) { return new TBigThing(o); });
    b.Properties.push_back(IntProperty<TBigThing>("Depth", &TBigThing::Depth, &TBigThing::SetDepth));
}

// Fixture that gives each test the registered classes and a reference to the shared registry,
// which lives on between tests.
class Registry : public ::testing::Test {
protected:
    void SetUp() override { RegisterThings(); }
    TClassRegistry& reg = TClassRegistry::Instance();
};

TEST_F(Registry, CreatesByClassNameAndListsInheritedPropertiesFirst) {
    TComponent owner(nullptr);
    // Owned by the stack object above, which frees it at the end of the test.
    TComponent* c = reg.Create("TBigThing", &owner);
    ASSERT_NE(dynamic_cast<TBigThing*>(c), nullptr);
    EXPECT_EQ(c->Owner(), &owner);
    std::vector<std::string> names;
    for (const TPropInfo* p : reg.Properties("TBigThing")) names.push_back(p->Name);
    // Name and Tag come from TComponent, the next five from TThing in the order they were pushed,
    // and Depth from the class itself.
    EXPECT_EQ(names, (std::vector<std::string>{"Name", "Tag", "Size", "Flat", "Caption", "Kind", "Picture.Data", "Depth"}));
    EXPECT_TRUE(reg.InheritsFrom("TBigThing", "TComponent"));
    EXPECT_FALSE(reg.InheritsFrom("TThing", "TBigThing"));
}

TEST_F(Registry, AppliesStoredValuesThroughTheSetters) {
    TBigThing t(nullptr);
    reg.SetProperty(&t, "TBigThing", "Size", TPropValue::Int(25));
    // Booleans and enumeration values arrive as identifiers, not as strings or numbers.
    reg.SetProperty(&t, "TBigThing", "Flat", TPropValue::Id("True"));
    // Bytes above 0x7F check that the text passes through without conversion.
    reg.SetProperty(&t, "TBigThing", "Caption", TPropValue::Str("\xCD\xE0\xE9\xF2\xE8"));
    reg.SetProperty(&t, "TBigThing", "Kind", TPropValue::Id("kBig"));
    reg.SetProperty(&t, "TBigThing", "Depth", TPropValue::Int(3));
    // Tag is registered two levels up, so the lookup has to climb past TThing.
    reg.SetProperty(&t, "TBigThing", "Tag", TPropValue::Int(4));
    EXPECT_EQ(t.Size(), 25);
    EXPECT_EQ(t.sets, 1);
    EXPECT_TRUE(t.Flat());
    EXPECT_EQ(t.Caption(), "\xCD\xE0\xE9\xF2\xE8");
    EXPECT_EQ(t.Kind(), TThing::kBig);
    EXPECT_EQ(t.Depth(), 3);
    EXPECT_EQ(t.Tag(), 4);
}

TEST_F(Registry, PictureDataGoesStraightIntoThePicture) {
    TThing t(nullptr);
    const TPropInfo& p = reg.Property("TThing", "Picture.Data");
    EXPECT_EQ(p.PropKind, TPropInfo::Kind::PictureData);
    TPropValue v;
    v.kind = TPropValue::Kind::Binary;
    v.data = {0x42, 0x4D, 1, 2};
    // Calls the property's own setter directly, without the lookup that SetProperty makes by class
    // and name.
    p.Set(&t, v);
    EXPECT_EQ(t.picture, v.data);
    EXPECT_EQ(t.pictureSetterCalls, 0);
    EXPECT_TRUE(p.Stored(&t));
    t.picture.clear();
    EXPECT_FALSE(p.Stored(&t));  // an empty picture is not written
}

TEST_F(Registry, APropertyIsStoredOnlyWhenItDiffersFromItsDefault) {
    TBigThing t(nullptr);
    struct Case { const char* prop; bool stored; };
    // Caption and Depth are stored although they are still empty and 0, because they were
    // registered without a default; Name is left out while it is empty.
    const Case fresh[] = {{"Size", false}, {"Flat", false}, {"Caption", true}, {"Kind", false}, {"Depth", true}, {"Tag", false}, {"Name", false}};
    for (const Case& c : fresh) EXPECT_EQ(reg.Property("TBigThing", c.prop).Stored(&t), c.stored) << c.prop;
    // Moves each value off its default, for example Size from 1 to 2, which turns the answer for
    // these four to true.
    t.SetSize(2);
    t.SetFlat(true);
    t.SetKind(TThing::kBig);
    t.SetTag(7);
    for (const char* prop : {"Size", "Flat", "Kind", "Tag"}) EXPECT_TRUE(reg.Property("TBigThing", prop).Stored(&t)) << prop;
}

TEST_F(Registry, ErrorsNameTheUnknownClassPropertyValueOrHandler) {
    TThing t(nullptr);
    TComponent form(nullptr);
    // Takes a sender and nothing else, so it fits OnClick but not OnKeyPress.
    form.RegisterHandler("ThingClick", TNotifyEvent([](TObject*) {}));
    struct Case {
        std::function<void()> action;
        std::string named;
    };
    // Pairs each failing call with the text its message must contain. The value cases fail for
    // different reasons: a string for a number, an identifier that is no boolean, and one missing
    // from the enumeration.
    const Case cases[] = {
        {[&] { reg.Create("TNoSuchButton", nullptr); }, "TNoSuchButton"},
        {[&] { reg.SetProperty(&t, "TThing", "Colour", TPropValue::Int(1)); }, "Colour"},
        {[&] { reg.SetProperty(&t, "TThing", "Depth", TPropValue::Int(1)); }, "Depth"},  // the derived class's
        {[&] { reg.SetProperty(&t, "TThing", "Size", TPropValue::Str("big")); }, "Size"},
        {[&] { reg.SetProperty(&t, "TThing", "Flat", TPropValue::Id("Yes")); }, "Flat"},
        {[&] { reg.SetProperty(&t, "TThing", "Kind", TPropValue::Id("kHuge")); }, "kHuge"},
        {[&] { reg.BindEvent(&t, "TThing", "OnClick", &form, "ThingClik"); }, "ThingClik"},
        {[&] { reg.BindEvent(&t, "TThing", "OnHover", &form, "ThingClick"); }, "OnHover"},
        {[&] { reg.BindEvent(&t, "TThing", "OnKeyPress", &form, "ThingClick"); }, "ThingClick"},  // wrong signature
        {[&] { reg.Register("TOrphan", "TNoParent", nullptr); }, "TNoParent"},
    };
    // Passing takes both an exception and a message that names the culprit; a call that returns
    // normally is reported as a failure.
    for (const Case& c : cases) {
        try {
            c.action();
            ADD_FAILURE() << "no error for " << c.named;
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find(c.named), std::string::npos) << e.Message();
        }
    }
}

TEST_F(Registry, BindsEventsToTheFormsHandlersByName) {
    TThing t(nullptr);
    TComponent form(nullptr);
    TObject* clickedBy = nullptr;
    char seen = 0;
    form.RegisterHandler("ThingClick", TNotifyEvent([&](TObject* s) { clickedBy = s; }));
    // The key comes by reference, so clearing it here must be visible to whoever fired the event.
    form.RegisterHandler("ThingKey", TKeyPressEvent([&](TObject*, char& k) { seen = k; k = 0; }));
    reg.BindEvent(&t, "TThing", "OnClick", &form, "ThingClick");
    reg.BindEvent(&t, "TThing", "OnKeyPress", &form, "ThingKey");
    ASSERT_TRUE(t.OnClick);
    t.OnClick(&t);
    EXPECT_EQ(clickedBy, &t);
    char key = '\r';
    t.OnKeyPress(&t, key);
    EXPECT_EQ(seen, '\r');
    // The handler saw '\r' and set it to 0, and that 0 came back to the caller.
    EXPECT_EQ(key, 0);
    // The handler's name is kept beside the bound function, under the name of the event.
    EXPECT_EQ(t.BoundEvents().at("OnClick"), "ThingClick");
}

TEST(Values, SetsCompareWithoutOrderListsWithOrder) {
    TPropValue a, b;
    // The same two items in opposite order are equal as a set and, once the kind is changed below,
    // different as a list.
    a.kind = b.kind = TPropValue::Kind::Set;
    a.items = {"fsBold", "fsItalic"};
    b.items = {"fsItalic", "fsBold"};
    EXPECT_TRUE(SameValue(a, b));
    a.kind = b.kind = TPropValue::Kind::List;
    EXPECT_FALSE(SameValue(a, b));
    // The kind counts as well: the number 1 and the identifier "1" are different values.
    EXPECT_FALSE(SameValue(TPropValue::Int(1), TPropValue::Id("1")));
    EXPECT_TRUE(SameValue(TPropValue::Str("x"), TPropValue::Str("x")));
}

TEST(TSetType, IncludeExcludeAndContains) {
    enum E { a, b, c };
    TSet<E> s{a};
    s << c;
    EXPECT_TRUE(s.Contains(a));
    EXPECT_FALSE(s.Contains(b));
    EXPECT_TRUE(s.Contains(c));
    s >> a;
    EXPECT_FALSE(s.Contains(a));
    EXPECT_EQ(s, TSet<E>{c});
    // Removing the last member must leave a set that reports itself empty.
    EXPECT_TRUE((s - TSet<E>{c}).Empty());
}

TEST(Registration, AClassWhoseParentIsNotYetThereJoinsOnceItIs) {
    // The registration objects of different files are constructed in no
    // fixed order: a child may come before its parent.
    const TClassRegistration child{"TLateChild", "TLateParent", CreateComponent<TThing>, [](TClassInfo& info) {
                                       info.Properties.push_back(
                                           BoolProperty<TThing>("Flat", &TThing::Flat, &TThing::SetFlat, false));
                                   }};
    TClassRegistry& reg = TClassRegistry::Instance();
    // The child's registration object exists by now, yet the class stays unknown while its parent
    // is missing.
    EXPECT_EQ(reg.Find("TLateChild"), nullptr);
    // A null factory makes the class a mere parent: it lends its properties but cannot be created.
    const TClassRegistration parent{"TLateParent", "TComponent", nullptr, [](TClassInfo& info) {
                                        info.Properties.push_back(
                                            IntProperty<TThing>("Size", &TThing::Size, &TThing::SetSize, 1));
                                    }};
    TClassRegistry& again = TClassRegistry::Instance();
    ASSERT_NE(again.Find("TLateChild"), nullptr);
    EXPECT_TRUE(again.InheritsFrom("TLateChild", "TLateParent"));
    std::vector<std::string> names;
    for (const TPropInfo* p : again.Properties("TLateChild")) names.push_back(p->Name);
    // The parent's Size comes before the child's own Flat, although the child was registered
    // first.
    EXPECT_EQ(names, (std::vector<std::string>{"Name", "Tag", "Size", "Flat"}));
    // Created without an owner, so the test has to delete it.
    TComponent* made = again.Create("TLateChild", nullptr);
    EXPECT_NE(dynamic_cast<TThing*>(made), nullptr);
    delete made;
    EXPECT_THROW(again.Create("TLateParent", nullptr), Exception);  // abstract: no factory
}

}  // namespace
