#pragma once
// The text form description: its parser (plain C++, no Win32, tested natively
// too) and the reader that builds a component tree from it.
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
#include <string>
#include <string_view>
#include <vector>

#include "../directory/Exceptions.h"
#include "PropValue.h"

// Malformed text, an unknown class, property or handler: the message names
// the culprit and, for the text, the line.
class EFormError : public Exception {
public:
    explicit EFormError(std::string message) : Exception(std::move(message)) {}
};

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
// later writer): 12, 'a''b', clBlack, [fsBold], ('x' 'y'), {0A0B}.
std::string FormValueText(const TPropValue& value);
