/*
 * Keeps a tree of menu items and turns it into a system menu each time a popup is shown. Popup
 * first fires OnPopup, then walks the tree to fill a fresh menu and a list of selectable items,
 * runs the modal loop, and maps the returned command number back through that list to the item to
 * click. Parent and child items point at each other without owning, so Add, Remove and the
 * destructors keep both sides in step. The last part describes both classes' properties and events
 * for registration by name.
 */
#include "Menus.h"

#include <algorithm>

#include "Win1251.h"

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
    // Sub-items outlive this one, so their back pointers are cleared; otherwise their own
    // destructors would call Remove on a dead parent.
    for (TMenuItem* child : items_) child->parent_ = nullptr;
    if (parent_) parent_->Remove(this);
}

TMenuItem* TMenuItem::Items(int index) const {
    if (index < 0 || index >= Count()) throw Exception("Menu index out of range");
    return items_[static_cast<size_t>(index)];
}

void TMenuItem::Add(TMenuItem* item) {
    if (!item || item == this) return;
    // Detaching first keeps an item in one list at a time. Adding it again to the same parent
    // moves it to the end.
    if (item->parent_) item->parent_->Remove(item);
    items_.push_back(item);
    item->parent_ = this;
}

void TMenuItem::Remove(TMenuItem* item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) return;
    items_.erase(it);
    item->parent_ = nullptr;
}

void TMenuItem::Click() {
    if (OnClick) OnClick(this);
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), items_(new TMenuItem(nullptr)) {}

TPopupMenu::~TPopupMenu() {
    std::vector<TComponent*> told;
    // The list is emptied before anyone is told, so a component that calls RemoveFreeNotification
    // from its Notification cannot disturb this loop.
    told.swap(freeNotifies_);
    for (TComponent* c : told) c->Notification(this, opRemove);
    // Only the root is freed here; its sub-items are merely detached and stay with their owners.
    delete items_;
}

void TPopupMenu::FreeNotification(TComponent* component) {
    if (component && std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end())
        freeNotifies_.push_back(component);
}

void TPopupMenu::RemoveFreeNotification(TComponent* component) {
    freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), component), freeNotifies_.end());
}

namespace {

LRESULT CALLBACK OwnerProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(wnd, msg, wParam, lParam);
}

// A hidden window of this thread for the menu loop when no window of the
// program is active. Made once and kept: one window, no GDI object.
HWND FallbackOwner() {
    static HWND wnd = nullptr;
    if (wnd && IsWindow(wnd)) return wnd;
    WNDCLASSW wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KvarnisPopupOwner";
    RegisterClassW(&wc);
    wnd = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    return wnd;
}

// Command numbers are positions in ids plus one, shared across all levels. For One, a separator,
// Off, a hidden item and Two, the numbers are One 1, Off 2, Two 3.
void Build(HMENU menu, TMenuItem* parent, std::vector<TMenuItem*>& ids) {
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        if (!item->Visible()) continue;
        if (item->Caption() == "-") {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        std::wstring text = Win1251ToWide(item->Caption());
        UINT flags = MF_STRING | (item->Enabled() ? MF_ENABLED : MF_GRAYED) | (item->Checked() ? MF_CHECKED : 0);
        if (item->Count() > 0) {
            HMENU sub = CreatePopupMenu();
            Build(sub, item, ids);
            AppendMenuW(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), text.c_str());
        } else {
            // Pushing first makes the size this item's number, so numbering starts at 1 and 0
            // stays free to mean no choice.
            ids.push_back(item);
            AppendMenuW(menu, flags, ids.size(), text.c_str());
        }
    }
}

// Compares addresses without dereferencing item, so it may be given a pointer to an item already
// freed.
bool StillInTree(TMenuItem* root, TMenuItem* item) {
    for (int i = 0; i < root->Count(); ++i)
        if (root->Items(i) == item || StillInTree(root->Items(i), item)) return true;
    return false;
}

}  // namespace

void TPopupMenu::Popup(int X, int Y) {
    // Runs before the tree is read, so changes the handler makes to the items appear in this
    // showing.
    if (OnPopup) OnPopup(this);
    std::vector<TMenuItem*> ids;
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    Build(menu, items_, ids);
    // With X at 400, paRight puts the menu's right edge at 400.
    UINT align = alignment_ == paRight ? TPM_RIGHTALIGN : alignment_ == paCenter ? TPM_CENTERALIGN : TPM_LEFTALIGN;
    HWND owner = GetActiveWindow();
    if (!owner) owner = FallbackOwner();
    // TPM_RETURNCMD: the choice comes back here instead of as WM_COMMAND, so
    // the item's handler runs after the menu loop, outside any window procedure.
    UINT cmd = static_cast<UINT>(TrackPopupMenu(menu, align | TPM_TOPALIGN | TPM_LEFTBUTTON | TPM_RIGHTBUTTON |
                                                          TPM_RETURNCMD | TPM_NONOTIFY,
                                                X, Y, 0, owner, nullptr));
    // Also destroys the submenus attached by Build.
    DestroyMenu(menu);
    // Zero means the menu was dismissed or could not be shown.
    if (cmd >= 1 && cmd <= ids.size()) {
        TMenuItem* chosen = ids[cmd - 1];
        // The loop ran other handlers; the item may have gone meanwhile.
        if (StillInTree(items_, chosen)) chosen->Click();
    }
}

// ---- Registration ----

namespace {

void PublishMenuItem(TClassInfo& item) {
    // The defaults given here match the initial field values in TMenuItem.
    item.Properties.push_back(StringProperty<TMenuItem>("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption, ""));
    item.Properties.push_back(BoolProperty<TMenuItem>("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked, false));
    item.Properties.push_back(BoolProperty<TMenuItem>("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled, true));
    item.Properties.push_back(BoolProperty<TMenuItem>("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible, true));
    item.Events.push_back(EventProperty<TMenuItem>("OnClick", &TMenuItem::OnClick));
}

void PublishPopupMenu(TClassInfo& menu) {
    menu.Properties.push_back(EnumProperty<TPopupMenu, TPopupAlignment>(
        "Alignment", &TPopupMenu::Alignment, &TPopupMenu::SetAlignment,
        {{"paLeft", paLeft}, {"paRight", paRight}, {"paCenter", paCenter}}, paLeft));
    menu.Events.push_back(EventProperty<TPopupMenu>("OnPopup", &TPopupMenu::OnPopup));
}

const TClassRegistration kMenuItemClass{"TMenuItem", "TComponent", CreateComponent<TMenuItem>, PublishMenuItem};
const TClassRegistration kPopupMenuClass{"TPopupMenu", "TComponent", CreateComponent<TPopupMenu>, PublishPopupMenu};

}  // namespace
