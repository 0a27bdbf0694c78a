#pragma once
// What the skinned controls share: the press state of the two buttons, and
// the registration helpers for the inherited head of published properties
// and for a picture's stored data.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vcl/Bitmap.h"
#include "vcl/Controls.h"

enum TDravoltPressState : uint8_t { psUp = 0, psPressed = 2 };

namespace dravolt {

// Left, Top, Width, Height, Cursor, Hint published again, so that the class's
// own size default holds; the same order keeps them first in storage.
inline void PublishInheritedHead(TClassInfo& info, std::optional<int64_t> sizeDefault) {
    info.Properties.push_back(IntProperty<TControl>("Left", &TControl::Left, &TControl::SetLeft));
    info.Properties.push_back(IntProperty<TControl>("Top", &TControl::Top, &TControl::SetTop));
    info.Properties.push_back(IntProperty<TControl>("Width", &TControl::Width, &TControl::SetWidth, sizeDefault));
    info.Properties.push_back(IntProperty<TControl>("Height", &TControl::Height, &TControl::SetHeight, sizeDefault));
    PublishProperty(info, "Cursor");
    PublishProperty(info, "Hint");
}

// The stored bytes of one of the control's own pictures.
template <class C>
TPropInfo PictureData(const std::string& name, TBitmap* (C::*picture)() const) {
    return PictureDataProperty<C>(
        name, [picture](C& c, const std::vector<uint8_t>& data) { (c.*picture)()->LoadFromData(data); },
        [picture](C& c) { return (c.*picture)()->SaveToData(); });
}

}  // namespace dravolt
