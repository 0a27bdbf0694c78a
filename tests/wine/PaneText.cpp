/*
 * Builds a form holding just the memo described in the form resource, then checks that reference
 * texts fit its width. NewPaneForm parses the resource and shows the form, and the caller owns and
 * deletes it. ExpectNoLineWraps loads each text into that pane and walks its display lines beside
 * the text's own lines.
 */
#include "PaneText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "vcl/FormReader.h"
#include "vcl/testdata/MessagePump.h"

std::string SourceFile(const std::string& relative) {
    const char* root = std::getenv("KV_SOURCE_DIR");
    // A file that cannot be opened gives an empty string, not an error; ExpectNoLineWraps asserts
    // against that.
    std::ifstream in(std::string(root ? root : "../..") + "/" + relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Pump() { testpump::Pump(); }

TForm* NewPaneForm(TMemo*& memo) {
    const TFormObject whole = ParseFormText(SourceFile("resources/Unit1.dfm"));
    TFormObject root{"Form", "TForm", {}, {}, 0};
    // Only direct children of the form are searched, and none or several matches throw before the
    // form is allocated.
    for (const TFormObject& child : whole.Children)
        if (child.Name == "Memo1") root.Children.push_back(child);
    if (root.Children.size() != 1) throw std::runtime_error("no Memo1 in resources/Unit1.dfm");
    auto* form = new TForm(nullptr);
    form->SetBounds(40, 40, 652, 413);
    ReadComponentTree(form, "TForm", root, [](TComponent* child, TComponent* parent) {
        // The casts are unchecked, so every component read must be a control and its parent a
        // windowed one.
        static_cast<TControl*>(child)->SetParent(static_cast<TWinControl*>(parent));
    });
    form->ShowForm();
    Pump();
    memo = nullptr;
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (auto* m = dynamic_cast<TMemo*>(form->Components(i))) memo = m;
    return form;
}

namespace {

std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // A final line break adds no empty line, but blank lines inside are kept: "a\r\n\r\nb\r\n"
    // gives "a", "", "b".
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

}  // namespace

void ExpectNoLineWraps(TMemo* pane) {
    RECT client;
    GetClientRect(pane->Handle(), &client);
    // Used only in the failure message; the width of '0' stands for every character.
    const int columns = (client.right - 2 * TMemo::Margin) / pane->Model().CharWidths()['0'];
    for (const char* name : {"help.txt", "code.txt", "FIDO.txt"}) {
        SCOPED_TRACE(name);
        const std::string text = SourceFile(std::string("data/") + name);
        ASSERT_FALSE(text.empty());
        const std::vector<std::string> lines = TextLines(text);
        pane->Lines->SetText(text);
        // Display line by display line, as the pane lays the text out.
        int shown = 0;
        for (size_t i = 0; i < lines.size() && shown < pane->Lines->Count(); ++i, ++shown) {
            if (pane->Lines->Strings(shown) == lines[i]) continue;
            ADD_FAILURE() << "line " << i + 1 << " (" << lines[i].size() << " characters, the pane shows " << columns
                          << ") wraps: \"" << pane->Lines->Strings(shown) << "\"";
            std::string rest = lines[i].substr(pane->Lines->Strings(shown).size());
            // Skips the wrapped pieces so that one long line fails once: for "aa bb cc" shown as
            // "aa ", "bb ", "cc", rest goes from "bb cc" to "cc" and stops there, and the two
            // increments that follow pass "cc".
            while (shown + 1 < pane->Lines->Count() && !rest.empty() && rest != pane->Lines->Strings(shown + 1) &&
                   rest.find(pane->Lines->Strings(shown + 1)) != std::string::npos)
                rest = rest.substr(pane->Lines->Strings(++shown).size());  // the rest of the same text line
            ++shown;
        }
        EXPECT_EQ(pane->Lines->Count(), int(lines.size()));
    }
}

