// The standard published properties and events of the controls, as a
// class's registration picks them by name, and the properties a description
// may hold that nothing reads.
#include <windows.h>

#include <optional>
#include <utility>

#include "Controls.h"

namespace {

// Matches the exact spelling, case included. An unknown name gives nullopt, which leaves the error
// message to the caller.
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

// Names four charsets and gives the others as numbers: GREEK_CHARSET comes out as 161. The
// Font.Charset setter takes both forms, so either can be read back.
TPropValue CharsetValue(TFontCharset c) {
    if (c == DEFAULT_CHARSET) return TPropValue::Id("DEFAULT_CHARSET");
    if (c == RUSSIAN_CHARSET) return TPropValue::Id("RUSSIAN_CHARSET");
    if (c == ANSI_CHARSET) return TPropValue::Id("ANSI_CHARSET");
    if (c == SYMBOL_CHARSET) return TPropValue::Id("SYMBOL_CHARSET");
    return TPropValue::Int(c);
}

// The cast is unchecked, here and in the other accessors, so these properties may be registered
// only for classes derived from TControl.
TFont* FontOf(TComponent* c) { return static_cast<TControl*>(c)->Font(); }
// A control that follows its parent's font has no font settings of its own to store.
bool FontStored(TComponent* c) { return !static_cast<TControl*>(c)->ParentFont(); }

TPropInfo FontCharsetProperty() {
    TPropInfo charset;
    charset.Name = "Font.Charset";
    charset.Set = [](TComponent* c, const TPropValue& v) {
        // A number is used directly, without a look in the table of names, so charsets missing
        // from that table can still be set.
        if (v.kind == TPropValue::Kind::Integer) {
            FontOf(c)->SetCharset(static_cast<TFontCharset>(v.integer));
        } else {
            auto cs = IdentToCharset(PropToIdent(v, "Font.Charset"));
            if (!cs) throw Exception("Invalid property value " + v.text + " for Font.Charset");
            FontOf(c)->SetCharset(*cs);
        }
    };
    charset.Get = [](TComponent* c) { return CharsetValue(FontOf(c)->Charset()); };
    return charset;
}

// Used both to read and to write Font.Style, so a style added here works in both directions.
const std::pair<const char*, TFontStyle> kFontStyles[] = {
    {"fsBold", fsBold}, {"fsItalic", fsItalic}, {"fsUnderline", fsUnderline}, {"fsStrikeOut", fsStrikeOut}};

TPropInfo FontStyleProperty() {
    TPropInfo style;
    style.Name = "Font.Style";
    style.Set = [](TComponent* c, const TPropValue& v) {
        if (v.kind != TPropValue::Kind::Set) throw Exception("Invalid property value for Font.Style: a set is expected");
        // The set is collected here first, so an unknown name throws before the font is changed.
        // An empty set clears all styles.
        TFontStyles s;
        for (const std::string& item : v.items) {
            bool found = false;
            for (const auto& [n, f] : kFontStyles)
                if (item == n) { s << f; found = true; }
            if (!found) throw Exception("Invalid property value " + item + " for Font.Style");
        }
        FontOf(c)->SetStyle(s);
    };
    style.Get = [](TComponent* c) {
        TPropValue v;
        v.kind = TPropValue::Kind::Set;
        TFontStyles s = FontOf(c)->Style();
        // Names come out in table order, whatever order they were read in: [fsItalic, fsBold] is
        // given back as fsBold, fsItalic.
        for (const auto& [n, f] : kFontStyles)
            if (s.Contains(f)) v.items.push_back(n);
        return v;
    };
    return style;
}

// Font.Charset, Font.Color, Font.Height, Font.Name, Font.Pitch, Font.Style:
// stored only for a control with a font of its own.
void AddFontProperties(TClassInfo& info) {
    // Puts the same IsStored test on each font property, replacing one that the builder may have
    // set. A new font property should go through it too, or it would lack the ParentFont test.
    auto add = [&info](TPropInfo p) {
        p.IsStored = FontStored;
        info.Properties.push_back(std::move(p));
    };
    add(FontCharsetProperty());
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
    // The pitch is the one font property given a default here, fpDefault; add still attaches the
    // ParentFont test to it.
    add(EnumProperty<TControl, TFontPitch>(
        "Font.Pitch", [](TControl& c) { return c.Font()->Pitch(); }, [](TControl& c, TFontPitch p) { c.Font()->SetPitch(p); },
        {{"fpDefault", fpDefault}, {"fpVariable", fpVariable}, {"fpFixed", fpFixed}}, fpDefault));
    add(FontStyleProperty());
}

}  // namespace

// Appends the descriptor for one name to the class's list. Names are compared exactly, and an
// unknown one throws, so a misspelt registration fails at once. Nothing checks for duplicates:
// publishing a name twice adds it twice. "Font" stands for six entries, and "TabOrder" and
// "TabStop" use TWinControl accessors, so they suit only classes derived from it.
void PublishProperty(TClassInfo& info, const std::string& name) {
    using C = TControl;
    auto& props = info.Properties;
    // The four bounds are registered without a default value, unlike Hint or Align.
    if (name == "Left") props.push_back(IntProperty<C>("Left", &C::Left, &C::SetLeft));
    else if (name == "Top") props.push_back(IntProperty<C>("Top", &C::Top, &C::SetTop));
    else if (name == "Width") props.push_back(IntProperty<C>("Width", &C::Width, &C::SetWidth));
    else if (name == "Height") props.push_back(IntProperty<C>("Height", &C::Height, &C::SetHeight));
    else if (name == "Cursor") {
        // Built by hand because a cursor may be given as a name or as a number.
        TPropInfo p;
        p.Name = "Cursor";
        p.Set = [](TComponent* c, const TPropValue& v) {
            TCursor cur = crDefault;
            // A number is taken without a lookup, while a name that IdentToCursor does not know is
            // an error.
            if (v.kind == TPropValue::Kind::Integer) cur = static_cast<TCursor>(v.integer);
            else if (!IdentToCursor(PropToIdent(v, "Cursor"), cur)) throw Exception("Invalid property value " + v.text + " for Cursor");
            static_cast<C*>(c)->SetCursor(cur);
        };
        p.Get = [](TComponent* c) {
            static const std::pair<TCursor, const char*> kNames[] = {
                {crDefault, "crDefault"}, {crArrow, "crArrow"}, {crIBeam, "crIBeam"}, {crHourGlass, "crHourGlass"},
                {crHandPoint, "crHandPoint"}, {crCross, "crCross"}};
            TCursor cur = static_cast<C*>(c)->Cursor();
            // A cursor outside this short list is given back as its number, which the setter above
            // accepts.
            for (const auto& [v, n] : kNames)
                if (v == cur) return TPropValue::Id(n);
            return TPropValue::Int(cur);
        };
        // Held as an identifier, the same form in which Get returns crDefault.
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
        // Changes the entry pushed just above, so the two statements have to stay together. The
        // value is stored only when the control does not take it from its parent; otherwise
        // ParentShowHint says enough.
        props.back().IsStored = [](TComponent* c) { return !static_cast<C*>(c)->ParentShowHint(); };
    } else if (name == "TabOrder")
        props.push_back(IntProperty<TWinControl>("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder));
    else if (name == "TabStop") props.push_back(BoolProperty<TWinControl>("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop));
    else throw Exception("No standard property " + name);
}

// Works like PublishProperty, for events: exact names, no check for duplicates, and an exception
// for an unknown name. The mouse events are members of TControl, while the focus and key events
// belong to TWinControl and need a class derived from it.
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

// The setter accepts a value of any kind and drops it, so a description that holds the property
// still loads. No Get is assigned, as there is no value to hand out.
TPropInfo IgnoredProperty(const std::string& name) {
    TPropInfo p;
    p.Name = name;
    p.Set = [](TComponent*, const TPropValue&) {};
    return p;
}

// Accepts a stored position and discards it. A class should use either this or the real Left and
// Top of PublishProperty, since using both would list each name twice.
void PublishDesignPosition(TClassInfo& info) {
    info.Properties.push_back(IgnoredProperty("Left"));
    info.Properties.push_back(IgnoredProperty("Top"));
}
