#pragma once
// The text form description: its parser and the text of its values
// (FormParser.cpp: plain C++, no Win32, tested natively too), the reader that
// builds a component tree from it and the writer (FormReader.cpp).
//
//   object Form1: TForm1
//     Caption = 'Кварнис 2001'
//     Font.Height = -11
//     object Edit1: TEdit
//       OnKeyPress = Edit1KeyPress
//     end
//   end
//
// Values: integers (also $hex), floats, 'strings' with #nnn character codes
// joined by juxtaposition or '+', identifiers, [sets], ( lists ), { hex }.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Classes.h"
#include "PropValue.h"
#include "SysUtils.h"

struct TFormProperty {
    std::string Name;  // as stored, dotted for nested objects ("Font.Height")
    TPropValue Value;
    int Line = 0;
};

struct TFormObject {
    std::string Name;       // may be empty
    std::string ClassName;  // "TEdit"
    std::vector<TFormProperty> Properties;  // in stored order
    std::vector<TFormObject> Children;      // in stored order
    int Line = 0;
};

// Parses one description holding exactly one root object. Throws EFormError
// ("Line 3: ...") on malformed text.
TFormObject ParseFormText(std::string_view text);

// The text of a value as a description would store it (for messages and the
// writer): 12, 'a''b', clBlack, [fsBold], ('x' 'y'), {0A0B}.
std::string FormValueText(const TPropValue& value);

// Bytes as upper-case hex digits, two a byte, appended to `out`: picture data
// as a description stores it (the writer breaks it into lines).
void AppendHex(std::string& out, const uint8_t* bytes, size_t n);

// Makes `child` a child control of `parent` (nested objects of the text are
// child controls of the object around them). The plain reader knows no
// controls; the caller supplies this.
using TSetParentHook = std::function<void(TComponent* child, TComponent* parent)>;

// Builds the component tree of `desc` on `root`, an existing component of the
// registered class `rootClass` (the form): the root's properties, then each
// nested object created through the class registry, owned by the root, named,
// given its parent, its stored properties applied in stored order (through
// the published setters; picture data straight into the picture) and its
// events bound to the root's handlers by name. Loaded runs on every component,
// the root first, once the whole tree has been read. An unknown class,
// property or handler raises EFormError naming it and its line.
void ReadComponentTree(TComponent* root, const std::string& rootClass, const TFormObject& desc,
                       const TSetParentHook& setParent);

// The same from text.
void ReadComponentText(TComponent* root, const std::string& rootClass, std::string_view text,
                       const TSetParentHook& setParent);

// The writer: the component tree of `root` back to text. `classOf` names a
// component's registered class; `parentOf` gives the component a nested
// object lies in (the root for components without a parent control). Each
// component owned by the root is written once, under its parent, in creation
// order; of its published properties those the class stores (a value other
// than the default, or one without a default), in storage order, then its
// bound events.
using TClassOfHook = std::function<std::string(TComponent*)>;
using TParentOfHook = std::function<TComponent*(TComponent*)>;
std::string WriteComponentText(TComponent* root, const std::string& rootClass, const TClassOfHook& classOf,
                               const TParentOfHook& parentOf);

#ifdef _WIN32
class TForm;
// The same for a form, with parents from the controls themselves; classOf as
// above (components do not know their registered class name).
std::string WriteFormDescription(TForm* form, const std::string& formClass, const TClassOfHook& classOf);

// Reads a description onto a form: the nested objects become child controls
// of the object around them.
void ReadFormDescription(TForm* form, const std::string& formClass, std::string_view text);

// The description stored as an RCDATA resource of the running exe under
// `resourceName` (e.g. L"TFORM1"); a missing resource raises EFormError.
std::string LoadFormResource(const wchar_t* resourceName);
#endif
