// The text of a form description: the parser, and the text of a value as a
// description stores it. Plain C++ (no Win32), tested natively too.
#include "FormReader.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

// Bytes as upper-case hex digits, two a byte.
void AppendHex(std::string& out, const uint8_t* bytes, size_t n) {
    // Each byte gives two digits, high half first, so 0x4F is appended as "4F". Text already in
    // out is kept.
    static const char hex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < n; ++i) {
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 15];
    }
}

namespace {

// Takes an unsigned char because the cctype functions are undefined for negative values, which a
// plain char above 127 may have. The 0 that Peek gives at the end of the text is not a letter, so
// it also ends identifiers.
bool IsIdentStart(unsigned char c) { return std::isalpha(c) || c == '_'; }
bool IsIdentChar(unsigned char c) { return std::isalnum(c) || c == '_'; }

// Equal apart from letter case, so keywords match as "END" or "End" too.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Recursive descent over one cursor: pos_ and line_ move together, and each reading method leaves
// them just after what it read. Lookahead is done by saving both and putting both back. The first
// error throws, so no partial result is ever returned.
class Parser {
public:
    // Only the view is kept, so the characters must outlive the parser.
    explicit Parser(std::string_view text) : s_(text) {}

    // Accepts exactly one top-level object with nothing but blanks around it.
    TFormObject Root() {
        SkipBlanks();
        if (AtEnd()) Fail("the description is empty");
        TFormObject root = Object();
        SkipBlanks();
        if (!AtEnd()) Fail("text after the final 'end'");
        return root;
    }

private:
    // Objects and lists are counted separately, each against this limit.
    static constexpr int MaxDepth = 100;
    std::string_view s_;
    size_t pos_ = 0;
    // Counts from 1 for messages. Code that moves pos_ without Advance must add the line breaks it
    // passes itself, as BinaryValue does.
    int line_ = 1;
    int depth_ = 0;      // objects
    int listDepth_ = 0;  // lists inside lists

    // Reports the line where the cursor stands now, so callers skip blanks first to name the line
    // of the culprit rather than that of the text before it.
    [[noreturn]] void Fail(const std::string& what) const {
        throw EFormError("Line " + std::to_string(line_) + ": " + what);
    }

    bool AtEnd() const { return pos_ >= s_.size(); }
    // Gives 0 past the end instead of reading outside the view. A zero byte in the text looks the
    // same, which is why callers also ask AtEnd.
    unsigned char Peek(size_t ahead = 0) const {
        return pos_ + ahead < s_.size() ? static_cast<unsigned char>(s_[pos_ + ahead]) : 0;
    }
    // Must not be called at the end of the text: the index is not checked here.
    void Advance() {
        if (s_[pos_] == '\n') ++line_;
        ++pos_;
    }

    void SkipBlanks() {
        while (!AtEnd()) {
            unsigned char c = Peek();
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f')
                Advance();
            else
                break;
        }
    }

    // A culprit as it stands in the text, for messages.
    std::string Shown(unsigned char c) const {
        // A real zero byte is shown as "character #0"; only the true end gets this wording.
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
        // The dot is taken only when a letter or underscore follows directly, so Font.Name is one
        // name, while in "Font. Name" the dot stays unread for the caller.
        while (Peek() == '.' && IsIdentStart(Peek(1))) {
            Advance();
            name += '.';
            name += Ident(what);
        }
        return name;
    }

    // Blanks before the character are allowed, and it is consumed only when it matches.
    void Expect(char c) {
        SkipBlanks();
        if (Peek() != static_cast<unsigned char>(c) || AtEnd())
            Fail("'" + std::string(1, c) + "' expected but " + Shown(Peek()) + " found");
        Advance();
    }

    // One more level of objects or of lists: each costs the reader (and for
    // objects the writer) a frame of the stack, so both are bounded alike.
    struct TLevel {
        // Refers to the parser's own counter, so leaving the scope lowers it again, whether by
        // return or by an exception from Fail.
        int& depth;
        ~TLevel() { --depth; }
    };
    TLevel Enter(int& depth, const char* what) {
        // Tested before counting up, so a refused level leaves the counter as it was: the 100th
        // level is accepted, the 101st fails.
        if (depth >= MaxDepth) Fail(std::string(what) + " nested more than " + std::to_string(MaxDepth) + " deep");
        return TLevel{++depth};
    }

    // Reads from the keyword to the matching 'end', calling itself for nested objects. Properties
    // and children go to separate lists, each in text order.
    TFormObject Object() {
        SkipBlanks();
        TLevel level = Enter(depth_, "objects");
        TFormObject obj;
        // Taken after the blanks are skipped, so it is the line of the keyword itself.
        obj.Line = line_;
        std::string keyword = Ident("'object'");
        if (!SameText(keyword, "object") && !SameText(keyword, "inherited") && !SameText(keyword, "inline"))
            Fail("'object' expected but '" + keyword + "' found");
        std::string first = Ident("a component name or class");
        SkipBlanks();
        // Only the colon tells whether the first identifier was a name: "object Button1: TButton"
        // sets both, while "object TButton" leaves Name empty and sets the class.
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
            Integer(false);
            Expect(']');
        }
        for (;;) {
            SkipBlanks();
            // Tested before reading a word so that the message can name the unclosed object, by
            // its class when it has no name.
            if (AtEnd()) Fail("'end' expected for object " + (obj.Name.empty() ? obj.ClassName : obj.Name) +
                              " but the end of the text found");
            // Remembered because the next word may turn out to be the keyword of a nested object,
            // which Object has to read again for itself.
            size_t save = pos_;
            int saveLine = line_;
            std::string word = DottedIdent("a property name, 'object' or 'end'");
            // The whole dotted word is compared, so a property such as End.X is not taken for the
            // end of the object.
            if (SameText(word, "end")) break;
            if (SameText(word, "object") || SameText(word, "inherited") || SameText(word, "inline")) {
                pos_ = save;
                line_ = saveLine;
                obj.Children.push_back(Object());
                continue;
            }
            TFormProperty prop;
            prop.Name = word;
            // The line of the property's name; a value can run over several lines and leave line_
            // further down.
            prop.Line = saveLine;
            Expect('=');
            prop.Value = Value();
            obj.Properties.push_back(std::move(prop));
        }
        return obj;
    }

    // The first character alone decides the kind of value, and the method chosen starts on that
    // character, not after it.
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
            // The blanks after a piece are passed only to look for a '+'. Without one, the cursor
            // goes back to the end of the string and the caller skips them itself.
            size_t save = pos_;
            int saveLine = line_;
            SkipBlanks();
            if (Peek() == '+' && !AtEnd()) {
                Advance();
                SkipBlanks();
                // Another piece must follow the '+', on the same line or a later one, which is how
                // a long string is spread over lines.
                if (Peek() != '\'' && Peek() != '#') Fail("a string expected after '+' but " + Shown(Peek()) + " found");
                continue;
            }
            pos_ = save;
            line_ = saveLine;
            return out;
        }
    }

    // Appends touching pieces to out; a blank ends the run. At least one piece is required, and an
    // empty '' counts as one.
    void StringPieces(std::string& out) {
        bool any = false;
        for (;;) {
            unsigned char c = Peek();
            if (AtEnd()) break;
            if (c == '\'') {
                Advance();
                for (;;) {
                    // A quoted piece cannot cross a line break, so a missing quote is reported on
                    // its own line.
                    if (AtEnd() || Peek() == '\n' || Peek() == '\r') Fail("unterminated string");
                    if (Peek() == '\'') {
                        // A doubled quote stands for one quote: 'It''s' gives It's. This must be
                        // tested before a quote is taken as the closing one.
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
                // Hexadecimal works here as well: #$41 gives the byte 65. A letter touching the
                // digits, as in #13a, is refused by Integer.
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
        // The digits are gathered without sign, and the negative range reaches one further:
        // 9223372036854775808 is accepted only after a '-'.
        const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                        : uint64_t(std::numeric_limits<int64_t>::max());
        if (Peek() == '$') {
            Advance();
            if (!std::isxdigit(Peek()) || AtEnd()) Fail("hexadecimal digits expected but " + Shown(Peek()) + " found");
            while (!AtEnd() && std::isxdigit(Peek())) {
                unsigned char d = Peek();
                unsigned v = std::isdigit(d) ? d - '0' : (std::tolower(d) - 'a' + 10);
                // Tested before multiplying, so value never passes limit: $7FFFFFFFFFFFFFFF is
                // read, $8000000000000000 fails at its last digit.
                if (value > (limit - v) / 16) Fail("number out of range");
                value = value * 16 + v;
                Advance();
            }
        } else {
            if (!std::isdigit(Peek()) || AtEnd()) Fail("digits expected but " + Shown(Peek()) + " found");
            while (!AtEnd() && std::isdigit(Peek())) {
                unsigned v = Peek() - '0';
                // With 922337203685477580 read so far, a next digit 7 still fits, since (limit -
                // 7) / 10 is that same number; with 8 the quotient is one less and the number is
                // refused.
                if (value > (limit - v) / 10) Fail("number out of range");
                value = value * 10 + v;
                Advance();
            }
        }
        // A number must not run into a letter or underscore: 12ab is an error, not 12 followed by
        // a name.
        if (IsIdentChar(Peek()) && !AtEnd()) Fail("malformed number");
        // Negated while still unsigned, because the lowest int64_t has no positive counterpart and
        // negating it as signed would overflow.
        return negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
    }

    // Looks ahead with p and leaves pos_ alone until the kind is known, so Integer can start again
    // from the sign.
    TPropValue Number() {
        size_t start = pos_;
        int startLine = line_;
        // A float has a '.' or an exponent after its decimal digits.
        size_t p = pos_;
        if (p < s_.size() && (s_[p] == '-' || s_[p] == '+')) ++p;
        size_t digits = p;
        while (p < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p]))) ++p;
        // A dot counts only with a digit after it. $1E5 is not mistaken for an exponent, since no
        // decimal digits come before the '$'.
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
        // Copied because strtold needs a terminating zero, which a view does not promise.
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
            // Numbers are stored in plain decimal, so 007 becomes "7".
            if (std::isdigit(Peek()) && !AtEnd())
                v.items.push_back(std::to_string(Integer(false)));
            else
                v.items.push_back(Ident("a set element"));
            SkipBlanks();
            // After a comma the loop demands another element, so "[a,]" fails at the bracket.
            if (Peek() == ',' && !AtEnd()) {
                Advance();
                continue;
            }
            Expect(']');
            return v;
        }
    }

    TPropValue ListValue() {
        // Needed although a list inside a list is refused below: that happens only after the inner
        // one has been read, so Value and ListValue would otherwise call each other without bound.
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
            // Items are separated by blanks alone and kept as text: (1 'a' b) gives "1", "a" and
            // "b".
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
        const size_t end = s_.find('}', pos_ + 1);
        if (end != std::string_view::npos) {
            TPropValue v;
            v.kind = TPropValue::Kind::Binary;
            // Room for the most bytes the block can hold, so the unchecked writes through out stay
            // inside. For {0AFF} the distance is 5, which gives 2 bytes; blanks make it too large,
            // and it is cut down afterwards.
            v.data.resize((end - pos_) / 2);
            uint8_t* out = v.data.data();
            int lines = 0, pending = -1;
            bool wellFormed = true;
            for (size_t p = pos_ + 1; p < end; ++p) {
                const unsigned char c = static_cast<unsigned char>(s_[p]);
                const int d = HexDigitValue(c);
                if (d >= 0) {
                    // pending holds the first digit of a pair, or -1 between pairs; blanks and
                    // line breaks may even split a pair.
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
            if (wellFormed && pending < 0) {
                v.data.resize(static_cast<size_t>(out - v.data.data()));
                // The cursor moves only on success, so after any failure CheckedBinaryValue still
                // starts at the '{' with the right line.
                pos_ = end + 1;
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

    // Goes through Advance character by character, so line_ is exact when a bad digit, an odd
    // count or a missing '}' is reported.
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

// Writes the form StringPieces reads: It's, a line break and next become 'It''s'#13#10'next'.
// Bytes above 127 stay inside the quotes unchanged.
std::string QuotedText(const std::string& s) {
    // The loop would write nothing at all for an empty string, and a value needs at least one
    // piece.
    if (s.empty()) return "''";
    std::string out;
    bool open = false;
    for (unsigned char c : s) {
        if (c < 32 || c == 127) {
            // A control character cannot stand inside quotes, so an open piece is closed first and
            // the next ordinary character opens a new one.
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

// Throws EFormError with the line number at the first mistake. The text has to stay valid only
// during the call.
TFormObject ParseFormText(std::string_view text) { return Parser(text).Root(); }

std::string FormValueText(const TPropValue& value) {
    switch (value.kind) {
    case TPropValue::Kind::Integer: return std::to_string(value.integer);
    case TPropValue::Kind::Float: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.18Lg", value.number);
        std::string s = buf;
        // Keeps a whole number a float when read back: 3 is printed as "3" and becomes "3.0". An
        // exponent already marks a float, and the 'n' leaves inf and nan as they are.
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
        // Each item brings its own leading blank, so two items give "( 'a' 'b' )" and an empty
        // list "( )".
        for (const auto& item : value.items) s += " " + QuotedText(item);
        return s + " )";
    }
    case TPropValue::Kind::Binary: {
        std::string s = "{";
        // All on one line without blanks, as in {0AFF}; no data gives {}.
        AppendHex(s, value.data.data(), value.data.size());
        return s + "}";
    }
    }
    // Reached only for a kind not handled above, since each case returns.
    return {};
}

