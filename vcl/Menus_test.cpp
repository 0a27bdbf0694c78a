// Pop-up menus through the system's own menu loop under Wine: where the menu
// shows, which item's handler runs, and the item tree.
#include "Menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs inside the menu loop: notes the menu window and then either chooses
// with the keyboard or closes the menu.
struct LoopScript {
    RECT rect{};
    int seen = 0;
    std::vector<WPARAM> keys;  // empty: close without a choice
};
LoopScript* gScript = nullptr;
TMenuItem* gDoomed = nullptr;

void CALLBACK FreeDoomed(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    delete gDoomed;
    gDoomed = nullptr;
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    HWND m = FindWindowW(L"#32768", nullptr);
    if (!gScript || !m || !IsWindowVisible(m)) return;
    // A menu still open after its keys had their turn is closed.
    if (gScript->seen++ > 0) {
        if (gScript->seen > 5) EndMenu();
        return;
    }
    GetWindowRect(m, &gScript->rect);
    if (gScript->keys.empty()) {
        EndMenu();
        return;
    }
    for (WPARAM k : gScript->keys) PostMessageW(m, WM_KEYDOWN, k, 0);
}

void RunPopup(TPopupMenu& menu, int x, int y, LoopScript& script) {
    gScript = &script;
    UINT_PTR t = SetTimer(nullptr, 0, 30, Tick);
    menu.Popup(x, y);
    KillTimer(nullptr, t);
    gScript = nullptr;
}

class MenuTest : public ::testing::Test {
protected:
    TMenuItem* Item(const std::string& caption, std::vector<std::string>* log = nullptr) {
        auto* i = new TMenuItem(&owner);
        i->SetCaption(caption);
        if (log) i->OnClick = [log, caption](TObject*) { log->push_back(caption); };
        return i;
    }
    TComponent owner{nullptr};
};

TEST_F(MenuTest, ShowsAtThePointAndRunsTheChosenItemAfterTheLoop) {
    TPopupMenu menu(&owner);
    std::vector<std::string> log;
    menu.Items()->Add(Item("One", &log));
    menu.Items()->Add(Item("-"));
    auto* off = Item("Off", &log);
    off->SetEnabled(false);
    menu.Items()->Add(off);
    auto* hidden = Item("Hidden", &log);
    hidden->SetVisible(false);
    menu.Items()->Add(hidden);
    menu.Items()->Add(Item("Two", &log));
    int popups = 0;
    menu.OnPopup = [&](TObject* s) { EXPECT_EQ(s, &menu); ++popups; };

    LoopScript close;
    RunPopup(menu, 100, 225, close);
    ASSERT_GT(close.seen, 0) << "no menu window showed";
    EXPECT_EQ(close.rect.left, 100);
    EXPECT_EQ(close.rect.top, 225);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(popups, 1);

    // Down skips the separator and the hidden item; the disabled one can be
    // reached but not chosen.
    struct Case { std::vector<WPARAM> keys; std::vector<std::string> expect; };
    const Case cases[] = {
        {{VK_DOWN, VK_RETURN}, {"One"}},
        {{VK_DOWN, VK_DOWN, VK_RETURN}, {}},
        {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, {"Two"}},
        {{VK_UP, VK_RETURN}, {"Two"}},
    };
    for (const Case& c : cases) {
        log.clear();
        LoopScript choose;
        choose.keys = c.keys;
        RunPopup(menu, 50, 60, choose);
        EXPECT_EQ(log, c.expect) << c.keys.size() << " keys";
    }
}

TEST_F(MenuTest, RightAlignmentPutsTheMenusRightEdgeAtThePoint) {
    TPopupMenu menu(&owner);
    menu.Items()->Add(Item("Something long enough"));
    menu.SetAlignment(paRight);
    LoopScript close;
    RunPopup(menu, 400, 300, close);
    ASSERT_GT(close.seen, 0);
    EXPECT_EQ(close.rect.right, 400);
    EXPECT_EQ(close.rect.top, 300);
}

TEST_F(MenuTest, SubMenusAndAnItemFreedWhileTheMenuIsOpen) {
    TPopupMenu menu(&owner);
    std::vector<std::string> log;
    auto* parent = Item("More");
    parent->Add(Item("Inner", &log));
    menu.Items()->Add(parent);
    auto* doomed = Item("Doomed", &log);
    menu.Items()->Add(doomed);

    LoopScript inner;
    inner.keys = {VK_DOWN, VK_RIGHT, VK_RETURN};
    RunPopup(menu, 10, 10, inner);
    EXPECT_EQ(log, (std::vector<std::string>{"Inner"}));

    // The item goes while the loop runs (another handler freed it): no click.
    log.clear();
    menu.OnPopup = [&](TObject*) {};
    LoopScript pick;
    pick.keys = {VK_DOWN, VK_DOWN, VK_RETURN};
    gScript = &pick;
    UINT_PTR t = SetTimer(nullptr, 0, 30, Tick);
    gDoomed = doomed;
    UINT_PTR t2 = SetTimer(nullptr, 0, 10, FreeDoomed);
    menu.Popup(10, 10);
    KillTimer(nullptr, t);
    KillTimer(nullptr, t2);
    gScript = nullptr;
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(menu.Items()->Count(), 1);
}

TEST_F(MenuTest, ItemTree) {
    auto* a = Item("a");
    auto* b = Item("b");
    auto* c = Item("c");
    a->Add(b);
    a->Add(c);
    EXPECT_EQ(a->Count(), 2);
    EXPECT_EQ(b->ParentItem(), a);
    c->Add(b);  // moves
    EXPECT_EQ(a->Count(), 1);
    EXPECT_EQ(c->Items(0), b);
    EXPECT_THROW(a->Items(5), Exception);
    delete c;  // b leaves with it from a's point of view, but stays alive
    EXPECT_EQ(a->Count(), 0);
    EXPECT_EQ(b->ParentItem(), nullptr);

    TClassRegistry& r = TClassRegistry::Instance();
    TComponent* m = r.Create("TPopupMenu", &owner);
    ASSERT_NE(dynamic_cast<TPopupMenu*>(m), nullptr);
    r.SetProperty(m, "TPopupMenu", "Alignment", TPropValue::Id("paCenter"));
    EXPECT_EQ(static_cast<TPopupMenu*>(m)->Alignment(), paCenter);
    EXPECT_THROW(r.SetProperty(m, "TPopupMenu", "Alignment", TPropValue::Id("paNowhere")), Exception);
}

}  // namespace
