#pragma once
// One stored property value of a form description, as the reader parsed it
// and as a component's published setter takes it.
#include <cstdint>
#include <string>
#include <vector>

struct TPropValue {
    enum class Kind { Integer, Float, String, Ident, Set, Binary, List };
    Kind kind = Kind::Integer;
    int64_t integer = 0;          // Integer
    long double number = 0;       // Float
    std::string text;             // String (Windows-1251 bytes) or Ident (clBlack, alClient, True)
    std::vector<std::string> items;  // Set ([fsBold, fsItalic]) or List of strings
    std::vector<uint8_t> data;    // Binary ({ hex })

    static TPropValue Int(int64_t v) { TPropValue p; p.kind = Kind::Integer; p.integer = v; return p; }
    static TPropValue Str(std::string v) { TPropValue p; p.kind = Kind::String; p.text = std::move(v); return p; }
    static TPropValue Id(std::string v) { TPropValue p; p.kind = Kind::Ident; p.text = std::move(v); return p; }
};
