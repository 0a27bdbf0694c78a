// The text form description: parser (plain, also built natively) and, in the
// win32 build, the reader that builds components from it.
#include "FormReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#ifdef _WIN32
#include "Dialogs.h"
#include "Forms.h"
#include "StdCtrls.h"
#endif

using ::testing::HasSubstr;
using ::testing::Not;
using Kind = TPropValue::Kind;

namespace {

// Linear search that returns the first property with exactly this stored name, so a dotted name
// such as "Font.Height" must be given whole. A missing name throws instead of returning a default,
// which fails the test at once. The reference points into `o`, so `o` must outlive it.
const TFormProperty& Prop(const TFormObject& o, const std::string& name) {
    for (const auto& p : o.Properties)
        if (p.Name == name) return p;
    throw std::runtime_error("no property " + name);
}

TPropValue ParseValue(const std::string& valueText) {
    TFormObject o = ParseFormText("object A: TA\n  P = " + valueText + "\nend\n");
    return o.Properties.at(0).Value;
}

}  // namespace

// Tag and Width belong to nested objects, so the root must end up with five properties. Top comes
// after both children in the text and must still land on the root, last in its list.
TEST(FormParser, ReadsTreeInStoredOrder) {
    const char* text =
        "object Form1: TForm1\r\n"
        "  Left = 164\r\n"
        "  Caption = '\xCA\xE2\xE0\xF0\xED\xE8\xF1 2001'\r\n"
        "  Font.Height = -11\r\n"
        "  OnCreate = FormCreate\r\n"
        "  object Memo1: TMemo\r\n"
        "    Width = 548\r\n"
        "  end\r\n"
        "  object Edit1: TEdit\r\n"
        "    Tag = 1\r\n"
        "    object Inner: TThing\r\n"
        "    end\r\n"
        "  end\r\n"
        "  Top = 37\r\n"  // properties may follow children
        "end\r\n";
    TFormObject root = ParseFormText(text);
    EXPECT_EQ(root.Name, "Form1");
    EXPECT_EQ(root.ClassName, "TForm1");
    // Fatal on a mismatch, because the loop below indexes five entries without checking.
    ASSERT_EQ(root.Properties.size(), 5u);
    const char* names[] = {"Left", "Caption", "Font.Height", "OnCreate", "Top"};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(root.Properties[i].Name, names[i]);
    // The string bytes above 0x7F must come through one for one; a conversion to another encoding
    // would change them.
    EXPECT_EQ(Prop(root, "Caption").Value.text, "\xCA\xE2\xE0\xF0\xED\xE8\xF1 2001");
    EXPECT_EQ(Prop(root, "Font.Height").Value.integer, -11);
    EXPECT_EQ(Prop(root, "OnCreate").Value.kind, Kind::Ident);
    EXPECT_EQ(Prop(root, "OnCreate").Value.text, "FormCreate");
    // Top stands on the 14th line of the literal. A "\r\n" pair must count as one line break:
    // counting both characters would give 27.
    EXPECT_EQ(Prop(root, "Top").Line, 14);
    ASSERT_EQ(root.Children.size(), 2u);
    EXPECT_EQ(root.Children[0].Name, "Memo1");
    EXPECT_EQ(root.Children[0].ClassName, "TMemo");
    EXPECT_EQ(root.Children[0].Line, 6);
    EXPECT_EQ(root.Children[1].Name, "Edit1");
    ASSERT_EQ(root.Children[1].Children.size(), 1u);
    EXPECT_EQ(root.Children[1].Children[0].Name, "Inner");
}

// A single word after the object keyword, with no colon, is the class and leaves the name empty.
// `inherited` and `inline` open a nested object just as `object` does, and the position `[2]`
// after a class is accepted although the tree has no field for it. The last `End` has no line
// break after it.
TEST(FormParser, KeywordsAnyCaseUnnamedAndInheritedObjects) {
    TFormObject root = ParseFormText("OBJECT TPanel\n inherited B: TB [2]\n END\n inline C: TC\n end\nEnd");
    EXPECT_EQ(root.Name, "");
    EXPECT_EQ(root.ClassName, "TPanel");
    ASSERT_EQ(root.Children.size(), 2u);
    EXPECT_EQ(root.Children[0].Name, "B");
    EXPECT_EQ(root.Children[1].ClassName, "TC");
}

// Each value passes through ParseValue, and the field that carries a value of that kind is
// compared. Elements of sets and lists arrive as text whatever they were in the source, so the
// number 12 in a list becomes "12".
TEST(FormParser, ValuesOfEveryKind) {
    struct Case {
        const char* text;
        Kind kind;
        int64_t integer;
        std::string str;
        std::vector<std::string> items;
    };
    // The two 64-bit limits are here because the digits of INT64_MIN without their sign are one
    // more than INT64_MAX; reading them into a signed number first and negating afterwards would
    // overflow. The string rows show quotes and codes joining into one value: 'a'#65'b' gives
    // "aAb", and a '+' may be followed by a line break.
    const Case cases[] = {
        {"0", Kind::Integer, 0, "", {}},
        {"-11", Kind::Integer, -11, "", {}},
        {"+7", Kind::Integer, 7, "", {}},
        {"7311231", Kind::Integer, 7311231, "", {}},
        {"$02000000", Kind::Integer, 0x02000000, "", {}},
        {"$ff", Kind::Integer, 255, "", {}},
        {"-9223372036854775808", Kind::Integer, INT64_MIN, "", {}},
        {"9223372036854775807", Kind::Integer, INT64_MAX, "", {}},
        {"''", Kind::String, 0, "", {}},
        {"'It''s'", Kind::String, 0, "It's", {}},
        {"'a'#65'b'", Kind::String, 0, "aAb", {}},
        {"#13#10", Kind::String, 0, "\r\n", {}},
        {"#$41'x'", Kind::String, 0, "Ax", {}},
        {"'ab' +\n   'cd' + #33", Kind::String, 0, "abcd!", {}},
        {"'\xD4\xC8\xCE'", Kind::String, 0, "\xD4\xC8\xCE", {}},   // bytes kept as stored
        {"#212#200#206", Kind::String, 0, "\xD4\xC8\xCE", {}},
        {"'|*.txt'", Kind::String, 0, "|*.txt", {}},
        {"clBlack", Kind::Ident, 0, "clBlack", {}},
        {"True", Kind::Ident, 0, "True", {}},
        {"Form1.PopupMenu1", Kind::Ident, 0, "Form1.PopupMenu1", {}},
        {"[]", Kind::Set, 0, "", {}},
        {"[fsBold]", Kind::Set, 0, "", {"fsBold"}},
        {"[ fsBold , fsItalic ]", Kind::Set, 0, "", {"fsBold", "fsItalic"}},
        {"[0, 3]", Kind::Set, 0, "", {"0", "3"}},
        {"()", Kind::List, 0, "", {}},
        {"(\n 'one'\n 'tw''o'#33\n 12 x)", Kind::List, 0, "", {"one", "tw'o!", "12", "x"}},
    };
    for (const auto& c : cases) {
        // Puts the source text of the row into a failure message, since the checks in the loop
        // share the same lines.
        SCOPED_TRACE(c.text);
        TPropValue v = ParseValue(c.text);
        EXPECT_EQ(v.kind, c.kind);
        // The guards leave the other fields unchecked: an Ident row gives no expected integer, and
        // a Set row gives no expected text.
        if (c.kind == Kind::Integer) EXPECT_EQ(v.integer, c.integer);
        if (c.kind == Kind::String || c.kind == Kind::Ident) EXPECT_EQ(v.text, c.str);
        if (c.kind == Kind::Set || c.kind == Kind::List) EXPECT_EQ(v.items, c.items);
    }
}

// A decimal point or an exponent makes a number a Float, so 1E3 is one although its value is
// whole.
TEST(FormParser, FloatsAndBinary) {
    struct F { const char* text; long double value; };
    // These four values are exact in binary, so they can be compared with EXPECT_EQ without a
    // tolerance.
    for (F f : {F{"1.5", 1.5L}, F{"-0.25", -0.25L}, F{"1E3", 1000.0L}, F{"2.5e-1", 0.25L}}) {
        SCOPED_TRACE(f.text);
        TPropValue v = ParseValue(f.text);
        EXPECT_EQ(v.kind, Kind::Float);
        EXPECT_EQ(v.number, f.value);
    }
    // Spaces and line breaks between the digit pairs are skipped and either letter case is
    // accepted: 0A 0b FF 00 gives four bytes. Empty braces are a valid value with no data.
    TPropValue b = ParseValue("{\n  0A0b\n  FF 00\n  }");
    EXPECT_EQ(b.kind, Kind::Binary);
    EXPECT_EQ(b.data, (std::vector<uint8_t>{0x0A, 0x0B, 0xFF, 0x00}));
    EXPECT_TRUE(ParseValue("{}").data.empty());
}

TEST(FormParser, MalformedTextNamesTheLineAndTheFault) {
    struct Case { const char* text; const char* message; };
    const Case cases[] = {
        {"", "Line 1: the description is empty"},
        {"  \r\n\r\n", "Line 3: the description is empty"},
        {"form Form1: TForm1\nend", "Line 1: 'object' expected but 'form' found"},
        {"object : TForm1\nend", "Line 1: a component name or class expected but ':' found"},
        {"object Form1:\nend", "Line 2: 'end' expected for object Form1"},
        {"object Form1: TForm1\n  Left = 1\n", "Line 3: 'end' expected for object Form1 but the end of the text found"},
        {"object Form1: TForm1\n  Left 1\nend", "Line 2: '=' expected but '1' found"},
        {"object Form1: TForm1\n  Left =\nend", "Line 3: a value expected but 'end' found"},
        {"object Form1: TForm1\n  Left =", "Line 2: a value expected but the end of the text found"},
        {"object A: TA\n  Caption = 'abc\nend", "Line 2: unterminated string"},
        {"object A: TA\n  Caption = #300\nend", "Line 2: character code #300 is not a single byte"},
        {"object A: TA\n  Caption = 'a' +\nend", "Line 3: a string expected after '+' but 'e' found"},
        {"object A: TA\n  Left = 99999999999999999999\nend", "Line 2: number out of range"},
        {"object A: TA\n  Left = 12abc\nend", "Line 2: malformed number"},
        {"object A: TA\n  Left = $\nend", "Line 2: hexadecimal digits expected"},
        {"object A: TA\n  Style = [fsBold\nend", "Line 3: ']' expected but 'e' found"},
        {"object A: TA\n  Style = [fsBold,]\nend", "Line 2: a set element expected but ']' found"},
        {"object A: TA\n  Items = ('a'\n", "Line 3: ')' expected but the end of the text found"},
        {"object A: TA\n  Items = ( [x] )\nend", "Line 2: a list holds strings, numbers or identifiers only"},
        {"object A: TA\n  Data = {0A0}\nend", "Line 2: odd number of hexadecimal digits"},
        {"object A: TA\n  Data = {0G}\nend", "Line 2: hexadecimal digit expected in binary data but 'G' found"},
        {"object A: TA\n  Data = {0A\n", "Line 3: '}' expected but the end of the text found"},
        {"object A: TA\n  Cols = <\n item\n end>\nend", "Line 2: collections are not supported"},
        {"object A: TA\n  X = @\nend", "Line 2: a value expected but '@' found"},
        {"object A: TA\nend\nobject B: TB\nend", "Line 3: text after the final 'end'"},
        {"object A: TA\n  \x01 = 1\nend", "Line 2: a property name, 'object' or 'end' expected but character #1 found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ParseFormText(c.text);
            // ADD_FAILURE records the failure without throwing, so the catch below does not
            // swallow it and the remaining rows still run.
            ADD_FAILURE() << "no error";
        } catch (const EFormError& e) {
            // A substring match, so a row may give just the beginning of a message, as the one for
            // "object Form1:" does.
            EXPECT_THAT(e.Message(), HasSubstr(c.message));
        }
    }
}

// Both sides of the limit are checked: 100 levels must parse, and the next one must raise
// EFormError before the nesting can use up the stack.
TEST(FormParser, NestingIsBoundedNotAStackOverflow) {
    // Puts each opening on its own line, so the object at depth n opens on line n. The objects are
    // named from A0, which makes the second level below the root A2.
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "object A" + std::to_string(i) + ": TA\n";
        for (int i = 0; i < depth; ++i) text += "end\n";
        return text;
    };
    TFormObject deep = ParseFormText(nested(100));
    EXPECT_EQ(deep.Children.at(0).Children.at(0).Name, "A2");
    try {
        ParseFormText(nested(100000));
        ADD_FAILURE() << "no error";
    } catch (const EFormError& e) {
        EXPECT_EQ(e.Message(), "Line 101: objects nested more than 100 deep");
    }
    // Lists alike: 30,000 opening brackets on one line.
    try {
        ParseFormText("object A: TA\n  Items.Strings = " + std::string(30000, '(') + "\nend\n");
        ADD_FAILURE() << "no error";
    } catch (const EFormError& e) {
        EXPECT_EQ(e.Message(), "Line 2: lists nested more than 100 deep");
    }
    // Within the bound a nested list is refused for what it holds.
    try {
        // One bracket in the literal plus 99 makes exactly 100, the deepest level allowed. The
        // text is still an error, but the message must not be the one about the depth.
        ParseFormText("object A: TA\n  Items.Strings = (" + std::string(99, '(') + "\nend\n");
        ADD_FAILURE() << "no error";
    } catch (const EFormError& e) {
        EXPECT_THAT(e.Message(), Not(HasSubstr("nested")));
    }
}

// Feeds the parser 20,000 damaged copies of a good description. Each must either parse or raise
// EFormError; another exception type would escape the catch and fail the test.
TEST(FormParser, DamagedTextGivesAnErrorOrATreeNeverAnythingElse) {
    // The main window's description, damaged byte by byte in many ways.
    const std::string good =
        "object Form1: TForm1\r\n  Caption = 'A'#13'B' + 'C'\r\n  Font.Style = [fsBold, fsItalic]\r\n"
        "  Items = ( 'x' 1 y )\r\n  Data = {0A0B}\r\n  Left = -$10\r\n  Ratio = 1.5E2\r\n"
        "  object Edit1: TEdit\r\n    OnKeyPress = Edit1KeyPress\r\n  end\r\nend\r\n";
    // Mostly characters that mean something to the parser, so that a random edit often changes the
    // structure and not just the content of a word. The last two add a control character and a
    // byte above 0x7F.
    const std::string alphabet = "'#+-$.,:=[](){}<> \r\n0123456789AZaz_\x01\xFF";
    // A fixed seed gives the same damage on every run, so a failure can be reproduced.
    uint32_t seed = 12345;
    // A linear congruential generator; the unsigned arithmetic wraps by definition. The lowest
    // bits of such a generator repeat after very few steps, and the small moduli below would show
    // that, so the shift drops eight of them.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    int parsed = 0, refused = 0;
    for (int round = 0; round < 20000; ++round) {
        // Starts again from the good text each round, so damage does not pile up beyond the one to
        // three edits made here.
        std::string text = good;
        for (int edits = 1 + next() % 3; edits > 0; --edits) {
            size_t at = next() % text.size();
            switch (next() % 3) {
            case 0: text[at] = alphabet[next() % alphabet.size()]; break;
            // erase stops at the end of the string, so a count reaching past it is harmless.
            case 1: text.erase(at, 1 + next() % 4); break;
            default: text.insert(at, 1, alphabet[next() % alphabet.size()]); break;
            }
            // The next edit takes a remainder by text.size(), which must not be zero.
            if (text.empty()) text = "x";
        }
        try {
            ParseFormText(text);
            ++parsed;
        } catch (const EFormError& e) {
            // rfind with position 0 tests whether the message starts with "Line ", so a parser
            // error without a line number fails here.
            ASSERT_EQ(e.Message().rfind("Line ", 0), 0u) << e.Message();
            ++refused;
        }
    }
    // Both outcomes must occur; if every copy were refused, or none, the rounds would have
    // exercised only one of the two paths.
    EXPECT_GT(parsed, 0);
    EXPECT_GT(refused, 0);
}

// Writes each value with FormValueText, parses the text again and compares. The strings hold what
// cannot stand plainly between quotes: an apostrophe, a line break and a control character.
TEST(FormParser, ValueTextReadsBackToTheSameValue) {
    std::vector<TPropValue> values = {
        TPropValue::Int(-11), TPropValue::Int(INT64_MIN), TPropValue::Str(""), TPropValue::Str("It's"),
        TPropValue::Str("\r\nline\x01\xFF'"), TPropValue::Id("clBlack"),
    };
    TPropValue set;
    set.kind = Kind::Set;
    set.items = {"fsBold", "fsItalic"};
    values.push_back(set);
    TPropValue list;
    list.kind = Kind::List;
    list.items = {"a", "", "b'c\r\n"};
    values.push_back(list);
    TPropValue bin;
    bin.kind = Kind::Binary;
    bin.data = {0, 0x7F, 0xFF};
    values.push_back(bin);
    TPropValue fl;
    fl.kind = Kind::Float;
    // 0.1 has no exact binary form, so the text must carry enough digits to give back the same
    // long double.
    fl.number = 0.1L;
    values.push_back(fl);
    // push_back copied the earlier value, so `fl` can be reused. A whole number must be written so
    // that it still reads as a Float; a bare 3 would come back as an Integer.
    fl.number = 3;
    values.push_back(fl);
    for (const auto& v : values) {
        std::string text = FormValueText(v);
        SCOPED_TRACE(text);
        TPropValue back = ParseValue(text);
        EXPECT_EQ(back.kind, v.kind);
        // The fields are compared whatever the kind, so those a kind does not use must also come
        // back as they were.
        EXPECT_EQ(back.integer, v.integer);
        EXPECT_EQ(back.number, v.number);
        EXPECT_EQ(back.text, v.text);
        EXPECT_EQ(back.items, v.items);
        EXPECT_EQ(back.data, v.data);
    }
    // The line break has to leave the quotes as character codes, because a raw one inside them
    // would read as an unterminated string.
    EXPECT_EQ(FormValueText(TPropValue::Str("a\r\nb")), "'a'#13#10'b'");
}

// ---- The reader over the class registry, with probe classes that log
// what happens to them ----

namespace {

// Shared by the probes of every tree, which is what lets a test see the order of calls across
// components. It outlives a single test, so the fixture clears it in SetUp.
std::vector<std::string> Log;

// Its setters and Loaded write to Log under the component's current name. An entry such as
// "First.A=2" therefore also proves that the name was set before the properties were applied.
class TProbe : public TComponent {
public:
    using TComponent::TComponent;
    int A() const { return a_; }
    void SetA(int v) {
        a_ = v;
        Log.push_back(Name() + ".A=" + std::to_string(v));
    }
    const std::string& B() const { return b_; }
    void SetB(const std::string& v) {
        b_ = v;
        Log.push_back(Name() + ".B=" + v);
    }
    void LoadPicture(const std::vector<uint8_t>& data) {
        picture_ = data;
        Log.push_back(Name() + ".Picture.Data " + std::to_string(data.size()) + " bytes");
    }
    std::vector<uint8_t> SavePicture() const { return picture_; }
    // The state is logged before the base call, so the entry shows whether csLoading is still set
    // when Loaded begins.
    void Loaded() override {
        // Loaded comes once all stored properties are in place.
        Log.push_back(Name() + ".Loaded" + (ComponentState().Contains(csLoading) ? " (loading)" : ""));
        TComponent::Loaded();
    }
    TNotifyEvent OnPing;
    TKeyPressEvent OnKey;
    std::vector<uint8_t> picture_;

private:
    // Must agree with the default 0 given to the registry for A. If they differed, the writer
    // would leave out a value that a new component does not start with.
    int a_ = 0;
    std::string b_;
};

// Stands in for the form: it has no owner and holds the handlers that event properties name. The
// two handlers have different signatures, so a name bound to the wrong event can be told from one
// that does not exist.
class TProbeRoot : public TProbe {
public:
    TProbeRoot() : TProbe(nullptr) {
        // Keeps the sender in `pinged`, so a test can tell that the event reached this particular
        // root. The lambda holds `this`, so the handler must not be called after the root is gone.
        RegisterHandler("Ping", TNotifyEvent([this](TObject* s) { pinged = s; }));
        RegisterHandler("Key", TKeyPressEvent([](TObject*, char& k) { k = 'X'; }));
    }
    TObject* pinged = nullptr;
};

// Must run before a description naming these classes is read. The order in which the properties
// are added is the order the writer uses: A, B, Picture.Data.
void RegisterProbes() {
    TClassRegistry& r = TClassRegistry::Instance();
    // The registry is one instance for the whole process while SetUp runs for each test, so later
    // calls return here instead of registering the classes again.
    if (r.Find("TProbe")) return;
    TClassInfo& p = r.Register("TProbe", "TComponent", [](TComponent* owner) { return new TProbe(owner); });
    p.Properties.push_back(IntProperty<TProbe>("A", &TProbe::A, &TProbe::SetA, 0));
    // Registered without a default, so B is written even when it is empty.
    p.Properties.push_back(StringProperty<TProbe>("B", &TProbe::B, &TProbe::SetB));
    p.Properties.push_back(PictureDataProperty<TProbe>("Picture.Data", &TProbe::LoadPicture, &TProbe::SavePicture));
    p.Events.push_back(EventProperty<TProbe>("OnPing", &TProbe::OnPing));
    p.Events.push_back(EventProperty<TProbe>("OnKey", &TProbe::OnKey));
    // No factory is needed for the root class, because the reader is handed an existing root.
    // TProbeAbstract has none either, which provides the class that cannot be created in the error
    // cases.
    r.Register("TProbeRoot", "TProbe", nullptr);
    r.Register("TProbeAbstract", "TProbe", nullptr);
}

// Keeps names instead of pointers so that expected calls can be written as literals. The defaulted
// comparison is what EXPECT_EQ on vectors of these needs.
struct ParentCall {
    std::string child, parent;
    bool operator==(const ParentCall&) const = default;
};

}  // namespace

// Googletest makes a new fixture for each test, so the root and both records start empty. The
// controls' parent link is replaced by a map: reading fills it through the hook, and writing looks
// parents up in it.
class FormReaderTree : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterProbes();
        Log.clear();
    }
    void Read(const std::string& text) { ReadInto(root, text); }
    // Records each parent call twice: by name in call order for comparison, and by pointer for
    // Write. Several trees can share the map because their components have different addresses.
    void ReadInto(TProbeRoot& into, const std::string& text) {
        ReadComponentText(&into, "TProbeRoot", text, [this](TComponent* child, TComponent* parent) {
            parents.push_back({child->Name(), parent->Name()});
            parentOf[child] = parent;
        });
    }
    // The tree must have been read through ReadInto first, since at() throws for a component the
    // hook never saw. Answering TProbe for every component is enough because the nested objects
    // here are all of that class and the root's class is passed separately.
    std::string Write(TProbeRoot& from) {
        return WriteComponentText(
            &from, "TProbeRoot", [](TComponent*) { return std::string("TProbe"); },
            [this](TComponent* c) { return parentOf.at(c); });
    }
    TProbeRoot root;
    std::vector<ParentCall> parents;
    std::map<TComponent*, TComponent*> parentOf;
};

TEST_F(FormReaderTree, CreatesInStoredOrderAppliesPropertiesThenCallsLoaded) {
    Read("object Root: TProbeRoot\n"
         "  B = 'root'\n"
         "  A = 1\n"
         "  object First: TProbe\n"
         "    Tag = 4\n"
         "    Picture.Data = {0102}\n"
         "    A = 2\n"
         "    OnPing = Ping\n"
         "    object Inner: TProbe\n"
         "      B = 'inner'\n"
         "    end\n"
         "  end\n"
         "  object Second: TProbe\n"
         "    OnKey = Key\n"
         "  end\n"
         "end\n");
    // No Loaded entry comes before a property entry, not even one of Second, the last object read.
    // First's picture is set before A, as in the text, although the class registers A earlier. Tag
    // leaves no entry because its setter is not a logging one.
    EXPECT_EQ(Log, (std::vector<std::string>{
                       "Root.B=root", "Root.A=1", "First.Picture.Data 2 bytes", "First.A=2", "Inner.B=inner",
                       "Root.Loaded (loading)", "First.Loaded (loading)", "Inner.Loaded (loading)",
                       "Second.Loaded (loading)"}));
    EXPECT_EQ(root.Name(), "Root");
    // Inner is nested in First but still owned by the root, so the count is three; the parent
    // calls checked below are what keep the nesting.
    ASSERT_EQ(root.ComponentCount(), 3);  // the root owns every component
    EXPECT_EQ(root.Components(0)->Name(), "First");
    EXPECT_EQ(root.Components(1)->Name(), "Inner");
    EXPECT_EQ(root.Components(2)->Name(), "Second");
    EXPECT_EQ(root.Components(0)->Tag(), 4);
    EXPECT_EQ(parents, (std::vector<ParentCall>{{"First", "Root"}, {"Inner", "First"}, {"Second", "Root"}}));
    for (int i = 0; i < root.ComponentCount(); ++i)
        EXPECT_FALSE(root.Components(i)->ComponentState().Contains(csLoading));

    auto* first = static_cast<TProbe*>(root.FindComponent("First"));
    EXPECT_EQ(first->picture_, (std::vector<uint8_t>{1, 2}));
    ASSERT_TRUE(first->OnPing);
    first->OnPing(first);
    EXPECT_EQ(root.pinged, first);
    // The handler's name is kept beside the bound function, which could not give it back by
    // itself.
    EXPECT_EQ(first->BoundEvents().at("OnPing"), "Ping");
    auto* second = static_cast<TProbe*>(root.FindComponent("Second"));
    char key = 'a';
    ASSERT_TRUE(second->OnKey);
    // The key is passed by reference, so the change from 'a' to 'X' shows that the root's handler
    // ran on the caller's variable.
    second->OnKey(second, key);
    EXPECT_EQ(key, 'X');
}

TEST_F(FormReaderTree, UnknownClassPropertyOrHandlerIsAnErrorNamingIt) {
    struct Case { const char* text; const char* message; };
    const Case cases[] = {
        {"object R: TOther\nend", "Line 1: the description is of class TOther, not of TProbeRoot"},
        {"object R: TProbeRoot\n object X: TNope\n end\nend", "Line 2: Class TNope not found"},
        {"object R: TProbeRoot\n object X: TProbeAbstract\n end\nend",
         "Line 2: Cannot create an instance of abstract class TProbeAbstract"},
        {"object R: TProbeRoot\n Colour = 1\nend", "Line 2: Error reading R.Colour: Property Colour does not exist in TProbeRoot"},
        {"object R: TProbeRoot\n object P: TProbe\n  A = 1\n  Font.Height = -11\n end\nend",
         "Line 4: Error reading P.Font.Height: Property Font.Height does not exist in TProbe"},
        {"object R: TProbeRoot\n object P: TProbe\n  OnPing = Pong\n end\nend",
         "Line 3: Error reading P.OnPing: Handler Pong not found in TProbeRoot"},
        {"object R: TProbeRoot\n object P: TProbe\n  OnPing = Key\n end\nend",
         "Line 3: Error reading P.OnPing: Handler Key does not fit event OnPing"},
        {"object R: TProbeRoot\n OnPing = 'Ping'\nend", "Line 2: Error reading R.OnPing: a handler name expected but 'Ping' found"},
        {"object R: TProbeRoot\n A = 'one'\nend", "Line 2: Error reading R.A: Invalid property value for A"},
        {"object R: TProbeRoot\n object P: TProbe\n end\n object P: TProbe\n end\nend",
         "Line 4: A component named P already exists"},
        {"object R: TProbeRoot\n A = \nend", "Line 3: a value expected but 'end' found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new root for each row, so that what a failed read left behind cannot disturb the next
        // one; several rows reuse the name P.
        TProbeRoot fresh;
        try {
            // No parent hook is given. The rows that fail inside or after a nested object show
            // that the reader accepts this.
            ReadComponentText(&fresh, "TProbeRoot", c.text, nullptr);
            ADD_FAILURE() << "no error";
        } catch (const EFormError& e) {
            EXPECT_THAT(e.Message(), HasSubstr(c.message));
        }
    }
}

// The input differs on purpose from what the writer gives: B stands before A, the picture before
// A, and Inner stores A at its default of 0. The output must follow the registered order and drop
// that A.
TEST_F(FormReaderTree, WriterStoresWhatDiffersFromTheDefaultAndReadsBackTheSame) {
    const char* text =
        "object Root: TProbeRoot\n"
        "  B = 'root'\n"
        "  A = 1\n"
        "  object First: TProbe\n"
        "    Tag = 4\n"
        "    Picture.Data = {0102}\n"
        "    A = 2\n"
        "    OnPing = Ping\n"
        "    object Inner: TProbe\n"
        "      A = 0\n"
        "      B = 'it''s'#13#10\n"
        "    end\n"
        "  end\n"
        "  object Second: TProbe\n"
        "    OnKey = Key\n"
        "  end\n"
        "end\n";
    Read(text);
    const std::string written = Write(root);
    // Storage order of the class, A at its default left out, B (no default)
    // always, picture data in rows, events after the properties.
    EXPECT_EQ(written,
              "object Root: TProbeRoot\r\n"
              "  A = 1\r\n"
              "  B = 'root'\r\n"
              "  object First: TProbe\r\n"
              "    Tag = 4\r\n"
              "    A = 2\r\n"
              "    B = ''\r\n"
              "    Picture.Data = {\r\n"
              "      0102}\r\n"
              "    OnPing = Ping\r\n"
              "    object Inner: TProbe\r\n"
              "      B = 'it''s'#13#10\r\n"
              "    end\r\n"
              "  end\r\n"
              "  object Second: TProbe\r\n"
              "    B = ''\r\n"
              "    OnKey = Key\r\n"
              "  end\r\n"
              "end\r\n");
    TProbeRoot again;
    ReadInto(again, written);
    // Writing the second tree must give identical text, so nothing is lost or reordered by going
    // through text once more.
    EXPECT_EQ(Write(again), written);
    auto* inner = static_cast<TProbe*>(again.FindComponent("Inner"));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->B(), "it's\r\n");
    // Compared by name because `again` has its own First, a different object from the one in
    // `root`.
    EXPECT_EQ(parentOf.at(inner)->Name(), "First");
}

// 40 bytes make 80 hexadecimal digits. A row holds 64 digits, which is 32 bytes, so the second row
// has the remaining 16 and the closing brace follows its last digit directly.
TEST_F(FormReaderTree, WriterSplitsLongPictureDataIntoRows) {
    std::string hex;
    for (int i = 0; i < 40; ++i) hex += "AB";
    Read("object Root: TProbeRoot\n object P: TProbe\n  Picture.Data = {" + hex + "}\n end\nend\n");
    std::string written = Write(root);
    EXPECT_NE(written.find("    Picture.Data = {\r\n      " + hex.substr(0, 64) + "\r\n      " + hex.substr(64) + "}\r\n"),
              std::string::npos)
        << written;
    TProbeRoot again;
    ReadInto(again, written);
    // Reading the rows back must join them into the same 40 bytes, with the line break and
    // indentation between them ignored.
    EXPECT_EQ(static_cast<TProbe*>(again.FindComponent("P"))->picture_, std::vector<uint8_t>(40, 0xAB));
}

#ifdef _WIN32
// ---- On real controls ----

TEST(FormReaderWindows, NestedObjectsBecomeChildControlsOfTheObjectAround) {
    TForm form(nullptr);
    ReadFormDescription(&form, "TForm",
                        "object F: TForm\n"
                        "  object E: TEdit\n"
                        "    Left = 5\n"
                        "    object S: TStaticText\n"
                        "      Caption = 'x'\n"
                        "    end\n"
                        "  end\n"
                        "  object D: TSaveDialog\n"
                        "    DefaultExt = 'txt'\n"
                        "  end\n"
                        "end\n");
    // dynamic_cast gives null both for a component that was not found and for one of another
    // class, so the single assertion below covers both cases.
    auto* edit = dynamic_cast<TEdit*>(form.FindComponent("E"));
    auto* label = dynamic_cast<TStaticText*>(form.FindComponent("S"));
    auto* dialog = dynamic_cast<TSaveDialog*>(form.FindComponent("D"));
    ASSERT_TRUE(edit && label && dialog);
    EXPECT_EQ(edit->Parent(), &form);
    // Parent and owner differ for a nested control: S lies on the edit, but the form owns it.
    EXPECT_EQ(label->Parent(), edit);
    EXPECT_EQ(label->Owner(), &form);
    EXPECT_EQ(edit->Left(), 5);
    EXPECT_EQ(dialog->DefaultExt(), "txt");
}

TEST(FormReaderWindows, AControlInsideANonWindowedComponentIsAnError) {
    TForm form(nullptr);
    try {
        ReadFormDescription(&form, "TForm",
                            "object F: TForm\n  object D: TSaveDialog\n    object X: TEdit\n    end\n  end\nend\n");
        ADD_FAILURE() << "no error";
    } catch (const EFormError& e) {
        EXPECT_THAT(e.Message(), HasSubstr("Line 3: Error creating X: Control X cannot lie on D"));
    }
}

TEST(FormReaderWindows, AMissingResourceIsNamed) {
    try {
        LoadFormResource(L"TNOSUCHFORM");
        ADD_FAILURE() << "no error";
    } catch (const EFormError& e) {
        // The whole message is compared: it has no "Line" prefix, as there is no text to point
        // into, and the wide resource name appears in it as narrow text.
        EXPECT_EQ(e.Message(), "The form description TNOSUCHFORM is missing from the program's resources");
    }
}
#endif
