#pragma once
// Pop-up menus: a tree of items shown by the system's modal menu loop; a
// chosen item's OnClick runs once the menu has closed.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Classes.h"

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    const std::string& Caption() const { return caption_; }  // Windows-1251; "-" is a separator
    void SetCaption(const std::string& caption) { caption_ = caption; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v) { enabled_ = v; }
    bool Visible() const { return visible_; }
    void SetVisible(bool v) { visible_ = v; }
    bool Checked() const { return checked_; }
    void SetChecked(bool v) { checked_ = v; }

    // Sub-items, in order. Added items are held, not owned: their owner
    // frees them, and a freed item leaves its parent's list.
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const;
    void Add(TMenuItem* item);
    void Remove(TMenuItem* item);
    TMenuItem* ParentItem() const { return parent_; }

    // Fires OnClick.
    virtual void Click();
    TNotifyEvent OnClick;

private:
    std::string caption_;
    bool enabled_ = true;
    bool visible_ = true;
    bool checked_ = false;
    std::vector<TMenuItem*> items_;
    TMenuItem* parent_ = nullptr;
};

enum TPopupAlignment { paLeft, paRight, paCenter };

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;

    // The root item whose sub-items the menu shows; owned by the menu.
    TMenuItem* Items() const { return items_; }
    TPopupAlignment Alignment() const { return alignment_; }
    void SetAlignment(TPopupAlignment a) { alignment_ = a; }

    // Shows the menu with its anchor at screen point (X, Y) under Alignment
    // and returns when it has closed; then the chosen item's OnClick runs.
    virtual void Popup(int X, int Y);

    TNotifyEvent OnPopup;  // just before the menu shows

    // Components told (Notification with opRemove) when this menu is freed,
    // whoever owns them.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

private:
    TMenuItem* items_;
    std::vector<TComponent*> freeNotifies_;
    TPopupAlignment alignment_ = paLeft;
};

