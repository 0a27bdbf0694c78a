/*
 * Turns the text description of a form into a live component tree and back again. Reading runs in
 * two stages: Parser makes a tree of TFormObject from the text without touching a component, then
 * Reader walks that tree, looks up classes, properties and events in TClassRegistry and builds
 * components owned by the root. Writer goes the other way, taking the properties and events of a
 * class from the registry and rendering values with FormValueText in the same notation. Errors in
 * the text, in creating a component or in setting a property are thrown as EFormError with the
 * line number, so the parsed tree carries line numbers too. The Windows functions at the end tie
 * this to TForm, control parents and the resources of the exe.
 */
#include "FormReader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#ifdef _WIN32
#include <windows.h>

#include "Controls.h"
#include "Forms.h"
#endif

namespace {

// Bytes as upper-case hex digits, two a byte.
void AppendHex(std::string& out, const uint8_t* bytes, size_t n) {
    static const char hex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < n; ++i) {
        // High half first, so 0x4F gives "4F"; BinaryValue pairs the digits in the same order.
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 15];
    }
}

// The parameter is unsigned because std::isalpha and std::isalnum are undefined for negative
// values, which a plain char above 127 can be.
bool IsIdentStart(unsigned char c) { return std::isalpha(c) || c == '_'; }
bool IsIdentChar(unsigned char c) { return std::isalnum(c) || c == '_'; }

// Compares without regard to case, byte by byte. Keywords are matched with it; names and class
// names are kept exactly as written.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A recursive-descent reader. pos_ is the next unread byte and line_ its line; a method leaves
// both just behind what it consumed, with trailing blanks unread. The text is only viewed, so it
// must outlive the parser, while the resulting tree holds its own copies.
class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {}

    TFormObject Root() {
        SkipBlanks();
        if (AtEnd()) Fail("the description is empty");
        TFormObject root = Object();
        SkipBlanks();
        if (!AtEnd()) Fail("text after the final 'end'");
        return root;
    }

private:
    // A hundred levels are accepted; entering the hundred and first throws.
    static constexpr int MaxDepth = 100;
    std::string_view s_;
    size_t pos_ = 0;
    // Advance keeps this in step with pos_. Code that moves pos_ directly must restore or correct
    // the line as well, or later messages name the wrong one.
    int line_ = 1;
    int depth_ = 0;      // objects
    int listDepth_ = 0;  // lists inside lists

    [[noreturn]] void Fail(const std::string& what) const {
        throw EFormError("Line " + std::to_string(line_) + ": " + what);
    }

    bool AtEnd() const { return pos_ >= s_.size(); }
    // Gives 0 beyond the end, so looking ahead needs no bounds check by the caller. A zero byte in
    // the text looks the same, hence the extra AtEnd tests where the difference matters.
    unsigned char Peek(size_t ahead = 0) const {
        return pos_ + ahead < s_.size() ? static_cast<unsigned char>(s_[pos_ + ahead]) : 0;
    }
    void Advance() {
        if (s_[pos_] == '\n') ++line_;
        ++pos_;
    }

    void SkipBlanks() {
        while (!AtEnd()) {
            unsigned char c = Peek();
            // '\r' is a plain blank and '\n' alone counts a line, so a CRLF pair advances line_ by
            // one.
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f')
                Advance();
            else
                break;
        }
    }

    // A culprit as it stands in the text, for messages.
    std::string Shown(unsigned char c) const {
        if (c == 0 && AtEnd()) return "the end of the text";
        if (c < 32 || c == 127) return "character #" + std::to_string(c);
        return "'" + std::string(1, static_cast<char>(c)) + "'";
    }

    std::string Ident(const char* what) {
        SkipBlanks();
        if (!IsIdentStart(Peek())) Fail(std::string(what) + " expected but " + Shown(Peek()) + " found");
        size_t start = pos_;
        while (!AtEnd() && IsIdentChar(Peek())) Advance();
        return std::string(s_.substr(start, pos_ - start));
    }

    // Name.Sub.Sub as one identifier (property names, identifier values).
    std::string DottedIdent(const char* what) {
        std::string name = Ident(what);
        // The dot is taken only when a letter or '_' follows at once, as in Font.Name. Any other
        // dot stays unread and is reported by whoever reads next.
        while (Peek() == '.' && IsIdentStart(Peek(1))) {
            Advance();
            name += '.';
            name += Ident(what);
        }
        return name;
    }

    void Expect(char c) {
        SkipBlanks();
        if (Peek() != static_cast<unsigned char>(c) || AtEnd())
            Fail("'" + std::string(1, c) + "' expected but " + Shown(Peek()) + " found");
        Advance();
    }

    // One more level of objects or of lists: each costs the reader (and for
    // objects the writer) a frame of the stack, so both are bounded alike.
    struct TLevel {
        // Refers to the counter of the parser, so the level is given back on each way out of the
        // scope, including an exception.
        int& depth;
        ~TLevel() { --depth; }
    };
    TLevel Enter(int& depth, const char* what) {
        // Tested before counting up: a refused level leaves the counter as it was, and no TLevel
        // exists that would lower it.
        if (depth >= MaxDepth) Fail(std::string(what) + " nested more than " + std::to_string(MaxDepth) + " deep");
        return TLevel{++depth};
    }

    // Reads one object from its keyword through the matching 'end', calling itself for nested
    // objects. Properties and children go into separate lists, each in text order, so how they
    // were interleaved is lost. 'inherited' and 'inline' are treated just like 'object'.
    TFormObject Object() {
        SkipBlanks();
        TLevel level = Enter(depth_, "objects");
        TFormObject obj;
        obj.Line = line_;
        std::string keyword = Ident("'object'");
        if (!SameText(keyword, "object") && !SameText(keyword, "inherited") && !SameText(keyword, "inline"))
            Fail("'object' expected but '" + keyword + "' found");
        // Whether this is a name or a class shows only at the next character: "object OK: TButton"
        // has a colon and gives both, "object TButton" leaves Name empty.
        std::string first = Ident("a component name or class");
        SkipBlanks();
        if (Peek() == ':') {
            Advance();
            obj.Name = first;
            obj.ClassName = Ident("a class name");
        } else {
            obj.ClassName = first;
        }
        SkipBlanks();
        if (Peek() == '[') {  // creation index of an inherited form: read and ignored
            Advance();
            SkipBlanks();
            // The value is dropped, yet it must be an unsigned number in range or the text is
            // rejected.
            Integer(false);
            Expect(']');
        }
        for (;;) {
            SkipBlanks();
            if (AtEnd()) Fail("'end' expected for object " + (obj.Name.empty() ? obj.ClassName : obj.Name) +
                              " but the end of the text found");
            // The word must be read before it is known to be a property, a nested object or the
            // end. For a nested object the position is put back, because Object() expects to read
            // the keyword itself.
            size_t save = pos_;
            int saveLine = line_;
            std::string word = DottedIdent("a property name, 'object' or 'end'");
            if (SameText(word, "end")) break;
            if (SameText(word, "object") || SameText(word, "inherited") || SameText(word, "inline")) {
                pos_ = save;
                line_ = saveLine;
                obj.Children.push_back(Object());
                continue;
            }
            TFormProperty prop;
            prop.Name = word;
            // The line of the name, not of the value: a picture may run over many lines, and an
            // error in setting the property should point to its start.
            prop.Line = saveLine;
            Expect('=');
            prop.Value = Value();
            obj.Properties.push_back(std::move(prop));
        }
        return obj;
    }

    // The first character alone decides the kind of value. Identifiers such as True or clRed are
    // not interpreted here; they stay text until the registry sets the property.
    TPropValue Value() {
        SkipBlanks();
        unsigned char c = Peek();
        if (AtEnd()) Fail("a value expected but the end of the text found");
        if (c == '\'' || c == '#') return TPropValue::Str(StringValue());
        if (c == '-' || c == '+' || std::isdigit(c) || c == '$') return Number();
        if (IsIdentStart(c)) {
            std::string id = DottedIdent("a value");
            // A missing value before the object's end must not swallow the 'end'.
            if (SameText(id, "end")) Fail("a value expected but 'end' found");
            return TPropValue::Id(id);
        }
        if (c == '[') return SetValue();
        if (c == '(') return ListValue();
        if (c == '{') return BinaryValue();
        if (c == '<') Fail("collections are not supported");
        Fail("a value expected but " + Shown(c) + " found");
    }

    // 'It''s' #13#10 'next' + 'more': pieces side by side or joined by '+'.
    std::string StringValue() {
        std::string out;
        for (;;) {
            StringPieces(out);
            // Looks past the blanks for a '+'. Without one the position goes back to just behind
            // the last piece, so blanks and line ends are left for the caller and line_ stays
            // right.
            size_t save = pos_;
            int saveLine = line_;
            SkipBlanks();
            if (Peek() == '+' && !AtEnd()) {
                Advance();
                SkipBlanks();
                if (Peek() != '\'' && Peek() != '#') Fail("a string expected after '+' but " + Shown(Peek()) + " found");
                continue;
            }
            pos_ = save;
            line_ = saveLine;
            return out;
        }
    }

    // Appends a run of quoted parts and #codes that touch one another, such as 'a'#13#10'b'. A
    // blank ends the run, which is what lets a list hold 'a' 'b' as two items.
    void StringPieces(std::string& out) {
        bool any = false;
        for (;;) {
            unsigned char c = Peek();
            if (AtEnd()) break;
            if (c == '\'') {
                Advance();
                for (;;) {
                    // A quoted part must close on its own line; longer strings are continued with
                    // '+'. A forgotten quote is thus reported where it happened instead of
                    // swallowing the following lines.
                    if (AtEnd() || Peek() == '\n' || Peek() == '\r') Fail("unterminated string");
                    if (Peek() == '\'') {
                        // Two quotes in a row stand for one in the text; a single one closes the
                        // part. So '''' yields one apostrophe and '' yields nothing, though it
                        // still counts as a piece.
                        if (Peek(1) == '\'') {
                            out += '\'';
                            Advance();
                            Advance();
                            continue;
                        }
                        Advance();
                        break;
                    }
                    out += s_[pos_];
                    Advance();
                }
                any = true;
            } else if (c == '#') {
                Advance();
                // Hexadecimal is accepted as well, so #$0D and #13 give the same byte. The digits
                // end at the next '#' or quote.
                int64_t code = Integer(false);
                if (code < 0 || code > 255) Fail("character code #" + std::to_string(code) + " is not a single byte");
                out += static_cast<char>(code);
                any = true;
            } else {
                break;
            }
        }
        if (!any) Fail("a string expected but " + Shown(Peek()) + " found");
    }

    // Digits (decimal or $hex) at the current position, after a sign when allowSign.
    int64_t Integer(bool allowSign) {
        bool negative = false;
        if (allowSign && (Peek() == '-' || Peek() == '+')) {
            negative = Peek() == '-';
            Advance();
        }
        uint64_t value = 0;
        // The negative range reaches one further than the positive, so -9223372036854775808 is
        // accepted while the same digits without a sign are out of range.
        const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                        : uint64_t(std::numeric_limits<int64_t>::max());
        if (Peek() == '$') {
            Advance();
            if (!std::isxdigit(Peek()) || AtEnd()) Fail("hexadecimal digits expected but " + Shown(Peek()) + " found");
            while (!AtEnd() && std::isxdigit(Peek())) {
                unsigned char d = Peek();
                unsigned v = std::isdigit(d) ? d - '0' : (std::tolower(d) - 'a' + 10);
                // Rearranged from value * 16 + v > limit so that the test itself cannot overflow.
                // limit - v cannot wrap either, since v is at most 15.
                if (value > (limit - v) / 16) Fail("number out of range");
                value = value * 16 + v;
                Advance();
            }
        } else {
            if (!std::isdigit(Peek()) || AtEnd()) Fail("digits expected but " + Shown(Peek()) + " found");
            while (!AtEnd() && std::isdigit(Peek())) {
                unsigned v = Peek() - '0';
                // The same test in base ten. Near the positive limit, value 922337203685477580
                // with digit 7 passes, because (limit - 7) / 10 is that very number; with digit 8
                // the quotient is one less and the number is refused.
                if (value > (limit - v) / 10) Fail("number out of range");
                value = value * 10 + v;
                Advance();
            }
        }
        // Letters stuck to the digits, as in 12ab, are an error rather than the start of the next
        // word.
        if (IsIdentChar(Peek()) && !AtEnd()) Fail("malformed number");
        // Negated while still unsigned, since the magnitude of the smallest int64_t does not fit
        // the signed type.
        return negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
    }

    // Looks ahead with its own index p to tell a float from an integer; pos_ has not moved when
    // Integer takes over, so that method reads the sign and a '$' itself.
    TPropValue Number() {
        size_t start = pos_;
        int startLine = line_;
        // A float has a '.' or an exponent after its decimal digits.
        size_t p = pos_;
        if (p < s_.size() && (s_[p] == '-' || s_[p] == '+')) ++p;
        size_t digits = p;
        while (p < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p]))) ++p;
        // A dot counts only with a digit behind it, but an 'e' directly after the digits always
        // means a float. So 12 and -$1F are integers, 1.5 and 2e3 are floats, and 12e is a float
        // that fails below for want of exponent digits.
        bool isFloat = p > digits && p < s_.size() &&
                       ((s_[p] == '.' && p + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p + 1]))) ||
                        s_[p] == 'e' || s_[p] == 'E');
        if (!isFloat) return TPropValue::Int(Integer(true));
        if (s_[p] == '.') {
            ++p;
            while (p < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p]))) ++p;
        }
        if (p < s_.size() && (s_[p] == 'e' || s_[p] == 'E')) {
            ++p;
            if (p < s_.size() && (s_[p] == '-' || s_[p] == '+')) ++p;
            size_t exp = p;
            while (p < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p]))) ++p;
            if (p == exp) {
                pos_ = p;
                Fail("malformed number");
            }
        }
        // strtold needs a terminated string, which a view into the text is not.
        std::string text(s_.substr(start, p - start));
        pos_ = p;
        line_ = startLine;
        if (IsIdentChar(Peek()) && !AtEnd()) Fail("malformed number");
        TPropValue v;
        v.kind = TPropValue::Kind::Float;
        v.number = std::strtold(text.c_str(), nullptr);
        return v;
    }

    TPropValue SetValue() {
        Advance();  // '['
        TPropValue v;
        v.kind = TPropValue::Kind::Set;
        SkipBlanks();
        if (Peek() == ']') {
            Advance();
            return v;
        }
        for (;;) {
            SkipBlanks();
            // Elements may be identifiers or unsigned numbers. Both are stored as text, the number
            // in decimal, so [$10] holds "16".
            if (std::isdigit(Peek()) && !AtEnd())
                v.items.push_back(std::to_string(Integer(false)));
            else
                v.items.push_back(Ident("a set element"));
            SkipBlanks();
            // After a comma the loop demands another element, so [a,] is an error; the empty set
            // was dealt with above.
            if (Peek() == ',' && !AtEnd()) {
                Advance();
                continue;
            }
            Expect(']');
            return v;
        }
    }

    TPropValue ListValue() {
        // Value() below calls back into this method. Although a list inside a list is refused in
        // the end, that happens after the inner one was read, so a long run of '(' must be bounded
        // here.
        TLevel level = Enter(listDepth_, "lists");
        Advance();  // '('
        TPropValue v;
        v.kind = TPropValue::Kind::List;
        for (;;) {
            SkipBlanks();
            if (AtEnd()) Fail("')' expected but the end of the text found");
            if (Peek() == ')') {
                Advance();
                return v;
            }
            TPropValue item = Value();
            // Items keep their text but not their kind: 5, '5' and an identifier are all stored as
            // strings, and FormValueText later writes them all in quotes.
            switch (item.kind) {
            case TPropValue::Kind::String:
            case TPropValue::Kind::Ident: v.items.push_back(item.text); break;
            case TPropValue::Kind::Integer: v.items.push_back(std::to_string(item.integer)); break;
            default: Fail("a list holds strings, numbers or identifiers only");
            }
        }
    }

    // The pictures make most of a form's text: a well-formed block is decoded
    // in one pass; anything else is read again below, to say what is wrong.
    TPropValue BinaryValue() {
        // pos_ is still at '{' and neither it nor line_ changes until the block has proved good.
        // CheckedBinaryValue can therefore start from the same place.
        const size_t end = s_.find('}', pos_ + 1);
        if (end != std::string_view::npos) {
            TPropValue v;
            v.kind = TPropValue::Kind::Binary;
            // Room for the most bytes the block can hold, cut down to the real count at the end.
            // For {0AFF} the distance is 5, giving room for 2 bytes; blanks only make the estimate
            // larger. Writing through out relies on this bound.
            v.data.resize((end - pos_) / 2);
            uint8_t* out = v.data.data();
            int lines = 0, pending = -1;
            bool wellFormed = true;
            for (size_t p = pos_ + 1; p < end; ++p) {
                const unsigned char c = static_cast<unsigned char>(s_[p]);
                const int d = HexDigitValue(c);
                if (d >= 0) {
                    // pending holds the first digit of a pair, or -1 between bytes. Blanks do not
                    // reset it, so a byte may be split over two lines.
                    if (pending < 0) {
                        pending = d;
                    } else {
                        *out++ = static_cast<uint8_t>(pending * 16 + d);
                        pending = -1;
                    }
                } else if (c == '\n') {
                    ++lines;
                } else if (!(c == ' ' || c == '\t' || c == '\r' || c == '\f')) {
                    wellFormed = false;
                    break;
                }
            }
            // A digit left over means an odd count, which also goes to the slower reader for its
            // message.
            if (wellFormed && pending < 0) {
                v.data.resize(static_cast<size_t>(out - v.data.data()));
                pos_ = end + 1;
                // The block was scanned without Advance, so the line ends inside it are added
                // here.
                line_ += lines;
                return v;
            }
        }
        return CheckedBinaryValue();
    }

    static int HexDigitValue(unsigned char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    }

    // Reads the block one character at a time through Advance, so that when it fails, line_ stands
    // at the offending character rather than at the opening brace.
    TPropValue CheckedBinaryValue() {
        Advance();  // '{'
        TPropValue v;
        v.kind = TPropValue::Kind::Binary;
        int pending = -1;
        for (;;) {
            SkipBlanks();
            if (AtEnd()) Fail("'}' expected but the end of the text found");
            unsigned char c = Peek();
            if (c == '}') {
                if (pending >= 0) Fail("odd number of hexadecimal digits in binary data");
                Advance();
                return v;
            }
            if (!std::isxdigit(c)) Fail("hexadecimal digit expected in binary data but " + Shown(c) + " found");
            int d = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
            if (pending < 0) {
                pending = d;
            } else {
                v.data.push_back(static_cast<uint8_t>(pending * 16 + d));
                pending = -1;
            }
            Advance();
        }
    }
};

// The counterpart of StringPieces: bytes below 32 and 127 become #codes, apostrophes are doubled
// and the rest, including bytes above 127, is copied. The pieces touch, as the parser requires;
// "a", CR, LF, "b" becomes 'a'#13#10'b'.
std::string QuotedText(const std::string& s) {
    if (s.empty()) return "''";
    std::string out;
    bool open = false;
    for (unsigned char c : s) {
        if (c < 32 || c == 127) {
            // Quotes are closed before a code and reopened only when a printable byte follows, so
            // a string that begins or ends with a code gets no empty '' beside it.
            if (open) out += '\'';
            open = false;
            out += '#' + std::to_string(c);
        } else {
            if (!open) out += '\'';
            open = true;
            if (c == '\'') out += '\'';
            out += static_cast<char>(c);
        }
    }
    if (open) out += '\'';
    return out;
}

}  // namespace

TFormObject ParseFormText(std::string_view text) { return Parser(text).Root(); }

// Renders a value on a single line, which also serves in error messages. Writer lays out binary
// properties itself, in rows.
std::string FormValueText(const TPropValue& value) {
    switch (value.kind) {
    case TPropValue::Kind::Integer: return std::to_string(value.integer);
    case TPropValue::Kind::Float: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.18Lg", value.number);
        std::string s = buf;
        // Keeps a whole number recognisable as a float: 2 is printed as "2", and without the ".0"
        // it would be read back as an integer. The 'n' in the search leaves "inf" and "nan" alone.
        if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
        return s;
    }
    case TPropValue::Kind::String: return QuotedText(value.text);
    case TPropValue::Kind::Ident: return value.text;
    case TPropValue::Kind::Set: {
        std::string s = "[";
        for (size_t i = 0; i < value.items.size(); ++i) s += (i ? ", " : "") + value.items[i];
        return s + "]";
    }
    case TPropValue::Kind::List: {
        std::string s = "(";
        for (const auto& item : value.items) s += " " + QuotedText(item);
        return s + " )";
    }
    case TPropValue::Kind::Binary: {
        std::string s = "{";
        AppendHex(s, value.data.data(), value.data.size());
        return s + "}";
    }
    }
    return {};
}

namespace {

// Builds components from a parsed description. It keeps references to the class name and the hook,
// so both must outlive it; ReadComponentTree uses it as a temporary within one call.
class Reader {
public:
    Reader(TComponent* root, const std::string& rootClass, const TSetParentHook& setParent)
        : root_(root), rootClass_(rootClass), setParent_(setParent) {}

    void Read(const TFormObject& desc) {
        const std::string& rootClass = rootClass_;
        // An exact comparison, case included, made before the root is touched.
        if (desc.ClassName != rootClass)
            throw EFormError("Line " + std::to_string(desc.Line) + ": the description is of class " +
                             desc.ClassName + ", not of " + rootClass);
        if (!reg_.Find(rootClass))
            throw EFormError("Line " + std::to_string(desc.Line) + ": Class " + rootClass + " not found");
        // The flags go up before the name and properties are set, so that code run by those
        // setters meets a component still marked as loading.
        StartLoading(root_);
        if (!desc.Name.empty()) root_->SetName(desc.Name);
        Apply(root_, rootClass, desc);
        for (const auto& child : desc.Children) Create(child, root_);
        // Every component has its stored state now; let each finish itself.
        root_->Loaded();
        // The flags drop only after the component's own Loaded() has returned. The root comes
        // first, then the others in creation order, which places a parent ahead of its children.
        Finish(root_);
        for (TComponent* c : created_) {
            c->Loaded();
            Finish(c);
        }
    }

private:
    TComponent* root_;
    const std::string& rootClass_;
    const TSetParentHook& setParent_;
    const TClassRegistry& reg_ = TClassRegistry::Instance();
    // Filled in text order, parents before children. The components belong to the root; these are
    // plain pointers for the Loaded() pass.
    std::vector<TComponent*> created_;

    static void StartLoading(TComponent* c) {
        TComponentState st = c->ComponentState();
        c->SetComponentState(st << csLoading << csReading);
    }
    static void Finish(TComponent* c) {
        TComponentState st = c->ComponentState();
        c->SetComponentState(st >> csReading >> csLoading);
    }

    static std::string At(int line) { return "Line " + std::to_string(line) + ": "; }

    // Makes one component, then its properties, then its children. The owner is the root at any
    // depth; parent is the component enclosing it in the text and is merely handed to the hook.
    void Create(const TFormObject& desc, TComponent* parent) {
        const TClassInfo* info = reg_.Find(desc.ClassName);
        if (!info) throw EFormError(At(desc.Line) + "Class " + desc.ClassName + " not found");
        if (!info->Create)
            throw EFormError(At(desc.Line) + "Cannot create an instance of abstract class " + desc.ClassName);
        // Names are unique across the whole root, not per parent, and are checked before anything
        // is created.
        if (!desc.Name.empty() && root_->FindComponent(desc.Name))
            throw EFormError(At(desc.Line) + "A component named " + desc.Name + " already exists");
        TComponent* c = nullptr;
        try {
            c = reg_.Create(desc.ClassName, root_);
            // Covers a class whose creation does not register the component with the owner it was
            // given.
            if (c->Owner() != root_) root_->InsertComponent(c);
            StartLoading(c);
            if (!desc.Name.empty()) c->SetName(desc.Name);
            // The parent is set before the properties, so setters run with the component already
            // in its place.
            if (setParent_) setParent_(c, parent);
        } catch (const EFormError&) {
            // Already carries its line and wording; the handlers below would put a second prefix
            // in front.
            throw;
        } catch (const Exception& e) {
            throw EFormError(At(desc.Line) + "Error creating " + Label(desc) + ": " + e.Message());
        } catch (const std::exception& e) {
            throw EFormError(At(desc.Line) + "Error creating " + Label(desc) + ": " + e.what());
        }
        created_.push_back(c);
        Apply(c, desc.ClassName, desc);
        for (const auto& child : desc.Children) Create(child, c);
    }

    static std::string Label(const TFormObject& desc) { return desc.Name.empty() ? desc.ClassName : desc.Name; }

    // Sets the stored values in text order, which matters where one setter depends on another. A
    // name is looked up among the events first, so an event wins over a property of the same name.
    void Apply(TComponent* c, const std::string& className, const TFormObject& desc) {
        for (const auto& prop : desc.Properties) {
            std::string where = At(prop.Line) + "Error reading " + Label(desc) + "." + prop.Name + ": ";
            try {
                if (reg_.FindEvent(className, prop.Name)) {
                    if (prop.Value.kind != TPropValue::Kind::Ident)
                        throw EFormError(where + "a handler name expected but " + FormValueText(prop.Value) +
                                         " found");
                    // Handlers are sought at the root, whichever component the event belongs to.
                    if (!root_->FindHandler(prop.Value.text))
                        throw EFormError(where + "Handler " + prop.Value.text + " not found in " +
                                         rootClass_);
                    reg_.BindEvent(c, className, prop.Name, root_, prop.Value.text);
                    // Keeps the handler's name with the component beside the binding itself.
                    c->RecordBoundEvent(prop.Name, prop.Value.text);
                } else {
                    if (!reg_.FindProperty(className, prop.Name))
                        throw EFormError(where + "Property " + prop.Name + " does not exist in " + className);
                    reg_.SetProperty(c, className, prop.Name, prop.Value);
                }
            } catch (const EFormError&) {
                throw;
            } catch (const Exception& e) {
                throw EFormError(where + e.Message());
            } catch (const std::exception& e) {
                throw EFormError(where + e.what());
            }
        }
    }
};

}  // namespace

// The root must already exist; this fills it rather than creating it. Without a hook, components
// are created and owned but given no parent.
void ReadComponentTree(TComponent* root, const std::string& rootClass, const TFormObject& desc,
                       const TSetParentHook& setParent) {
    Reader(root, rootClass, setParent).Read(desc);
}

// The text is parsed completely before reading starts, so a syntax error anywhere leaves the root
// unchanged.
void ReadComponentText(TComponent* root, const std::string& rootClass, std::string_view text,
                       const TSetParentHook& setParent) {
    ReadComponentTree(root, rootClass, ParseFormText(text), setParent);
}

namespace {

// Collects the text in out_ while descending from the root. Like Reader it holds references to the
// hooks, which must live as long as it does.
class Writer {
public:
    Writer(TComponent* root, const TClassOfHook& classOf, const TParentOfHook& parentOf)
        : root_(root), classOf_(classOf), parentOf_(parentOf) {}

    std::string Write(const std::string& rootClass) {
        Object(root_, rootClass, 0);
        return out_;
    }

private:
    TComponent* root_;
    const TClassOfHook& classOf_;
    const TParentOfHook& parentOf_;
    const TClassRegistry& reg_ = TClassRegistry::Instance();
    std::string out_;

    // Two spaces a level and CRLF line ends; the parser skips both as blanks.
    void Line(int depth, const std::string& text) {
        out_.append(size_t(depth) * 2, ' ');
        out_ += text;
        out_ += "\r\n";
    }

    // Writes properties, then events, then children, in the order of the registry and of the
    // root's component list. An unnamed component gets just its class, the short form the parser
    // also knows.
    void Object(TComponent* c, const std::string& className, int depth) {
        Line(depth, "object " + (c->Name().empty() ? className : c->Name() + ": " + className));
        for (const TPropInfo* p : reg_.Properties(className)) {
            // Skips properties that cannot be read and those that report they need not be stored,
            // so the text holds no more than it must.
            if (!p->Get || !p->Stored(c)) continue;
            TPropValue v = p->Get(c);
            if (v.kind == TPropValue::Kind::Binary) {
                Binary(depth + 1, p->Name, v.data);
                continue;
            }
            Line(depth + 1, p->Name + " = " + FormValueText(v));
        }
        // Walking the registry rather than the bindings gives a steady order. The name found here
        // is written as an identifier, the form Apply demands for an event.
        const auto& bound = c->BoundEvents();
        for (const TEventInfo* e : reg_.Events(className))
            if (auto it = bound.find(e->Name); it != bound.end()) Line(depth + 1, e->Name + " = " + it->second);
        // The root's components form one flat list, so it is searched again for each object,
        // picking those whose parent is c. That is how the nesting is recovered.
        for (int i = 0; i < root_->ComponentCount(); ++i) {
            TComponent* child = root_->Components(i);
            TComponent* parent = parentOf_ ? parentOf_(child) : root_;
            // No parent counts as lying on the root, so components without one, such as dialogs,
            // are written directly beneath it.
            if ((parent ? parent : root_) != c) continue;
            std::string childClass = classOf_(child);
            if (childClass.empty())
                throw EFormError("Component " + child->Name() + " is of no registered class");
            Object(child, childClass, depth + 1);
        }
        Line(depth, "end");
    }

    // Picture data in lines of 32 bytes, as descriptions usually keep it.
    void Binary(int depth, const std::string& name, const std::vector<uint8_t>& data) {
        // The loop below would make no row for empty data and so never write the closing brace.
        if (data.empty()) {
            Line(depth, name + " = {}");
            return;
        }
        Line(depth, name + " = {");
        for (size_t i = 0; i < data.size(); i += 32) {
            std::string row;
            AppendHex(row, data.data() + i, std::min<size_t>(32, data.size() - i));
            // The brace belongs to the last row. With 70 bytes the rows hold 32, 32 and 6, and 64
            // + 32 >= 70 marks the third; with exactly 64 the second row gets it and no empty one
            // follows.
            if (i + 32 >= data.size()) row += '}';
            Line(depth + 1, row);
        }
    }
};

}  // namespace

std::string WriteComponentText(TComponent* root, const std::string& rootClass, const TClassOfHook& classOf,
                               const TParentOfHook& parentOf) {
    return Writer(root, classOf, parentOf).Write(rootClass);
}

#ifdef _WIN32
std::string WriteFormDescription(TForm* form, const std::string& formClass, const TClassOfHook& classOf) {
    auto parentOf = [form](TComponent* c) -> TComponent* {
        // The cast gives null for a component that is not a control; such a component, or a
        // control without a parent, is placed on the form.
        auto* control = dynamic_cast<TControl*>(c);
        return control && control->Parent() ? static_cast<TComponent*>(control->Parent()) : form;
    };
    return WriteComponentText(form, formClass, classOf, parentOf);
}

// Supplies the hook that puts controls on their containers. Exceptions thrown in it pass through
// Reader::Create, which adds the line and the component's label.
void ReadFormDescription(TForm* form, const std::string& formClass, std::string_view text) {
    ReadComponentText(form, formClass, text, [](TComponent* child, TComponent* parent) {
        auto* control = dynamic_cast<TControl*>(child);
        if (!control) return;  // dialogs and other components have no parent
        auto* container = dynamic_cast<TWinControl*>(parent);
        // Only a TWinControl can hold other controls, so a control nested in anything else is
        // refused.
        if (!container)
            throw Exception("Control " + child->Name() + " cannot lie on " +
                            (parent->Name().empty() ? std::string("a component") : parent->Name()));
        control->SetParent(container);
    });
}

// Returns a copy of the resource bytes, so the result does not depend on the module's memory.
// resourceName must be a real string, not a numeric resource id, because it is read character by
// character for the message.
std::string LoadFormResource(const wchar_t* resourceName) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC res = FindResourceW(module, resourceName, MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    HGLOBAL data = res ? LoadResource(module, res) : nullptr;
    const void* bytes = data ? LockResource(data) : nullptr;
    if (!bytes) {
        std::string name;
        // Exception texts are byte strings, so characters outside ASCII are shown as '?'.
        for (const wchar_t* p = resourceName; *p; ++p) name += static_cast<char>(*p < 128 ? *p : '?');
        throw EFormError("The form description " + name + " is missing from the program's resources");
    }
    // Resource data has no terminating zero to rely on; its length comes from SizeofResource.
    return std::string(static_cast<const char*>(bytes), SizeofResource(module, res));
}
#endif
