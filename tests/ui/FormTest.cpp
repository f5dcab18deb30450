/*
 * Tests the form model and its helpers with no native window. It covers how user actions change
 * control state and reach handlers, how values and list selections stay valid, and how a form
 * closes. It also checks how captions lose their access-key marks, how ArrangeRows groups controls
 * into rows of columns, and how RecordingFormHost plays a scripted user for modal forms. Each test
 * builds its own Form, so no state carries between tests.
 */
#include <gtest/gtest.h>

#include "platform/linux/GtkFormHost.h"
#include "ui/Form.h"
#include "ui/Layout.h"
#include "ui/RecordingFormHost.h"

namespace glimmerbox::ui {
namespace {

// Radio exclusivity is expected per parent control: a1 and a2 share group box a, so clicking a2
// unchecks a1, while b1 under b stays checked.
TEST(Form, RadioButtonsAreGroupedByTheirParent) {
    Form form("TTest", "Test", 200, 200);
    Control& a = form.Add(form.Root(), ControlKind::GroupBox, "a", "A", {0, 0, 100, 100});
    Control& b = form.Add(form.Root(), ControlKind::GroupBox, "b", "B", {100, 0, 100, 100});
    Control& a1 = form.Add(a, ControlKind::RadioButton, "a1", "1", {});
    Control& a2 = form.Add(a, ControlKind::RadioButton, "a2", "2", {});
    Control& b1 = form.Add(b, ControlKind::RadioButton, "b1", "1", {});
    a1.SetChecked(true);
    b1.SetChecked(true);
    int clicks = 0;
    a2.OnClick = [&](Control& clicked) {
        ++clicks;
        EXPECT_TRUE(clicked.Checked()) << "the state changes before the handler runs";
    };
    a2.UserClick();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(a1.Checked());
    EXPECT_TRUE(b1.Checked()) << "another parent's buttons stay";
}

TEST(Form, DisabledOrHiddenControlsIgnoreTheUser) {
    Form form("TTest", "Test", 200, 200);
    Control& group = form.Add(form.Root(), ControlKind::GroupBox, "g", "G", {});
    Control& box = form.Add(group, ControlKind::CheckBox, "box", "&Box", {});
    int actions = 0;
    form.OnUserAction = [&](Control&) { ++actions; };
    // Only the group is disabled, not the box, so a child is expected to ignore the user while an
    // ancestor is disabled; actions ends at 1 because only the last of the three clicks is taken.
    group.SetEnabled(false);
    box.UserClick();
    EXPECT_FALSE(box.Checked());
    group.SetEnabled(true);
    box.SetVisible(false);
    box.UserClick();
    EXPECT_FALSE(box.Checked());
    box.SetVisible(true);
    box.UserClick();
    EXPECT_TRUE(box.Checked());
    EXPECT_EQ(actions, 1);
}

TEST(Form, ValuesStayInTheirRangeAndListsKeepTheirSelectionValid) {
    Form form("TTest", "Test", 200, 200);
    Control& spin = form.Add(form.Root(), ControlKind::SpinEdit, "spin", "", {});
    // With range 1..1000, both the program's SetValue(0) and the user's 5000 are clamped to the
    // nearest end, giving 1 and 1000.
    spin.SetRange(1, 1000);
    spin.SetValue(0);
    EXPECT_EQ(spin.Value(), 1);
    spin.UserSetValue(5000);
    EXPECT_EQ(spin.Value(), 1000);

    Control& list = form.Add(form.Root(), ControlKind::CheckListBox, "list", "", {});
    list.SetItems({"a", "b", "c"});
    list.SetItemIndex(2);
    list.SetItemChecked(1, true);
    // One entry replaces three, so index 2 and the tick on entry 1 now point past the list; the
    // selection is expected to fall back to 0 and the old tick to be gone.
    list.SetItems({"x"});
    EXPECT_EQ(list.ItemIndex(), 0);
    EXPECT_FALSE(list.ItemChecked(1));
    list.UserSelectItem(4);  // no such entry
    EXPECT_EQ(list.ItemIndex(), 0);
    list.UserToggleItem(0);
    EXPECT_TRUE(list.ItemChecked(0));
}

// The handler closes the form and the test calls Close again; OnClose must run only for the first
// close, and a later click must not raise the count.
TEST(Form, CloseRunsItsHandlerOnce) {
    Form form("TTest", "Test", 200, 200);
    int closes = 0;
    form.OnClose = [&] { ++closes; };
    Control& button = form.Add(form.Root(), ControlKind::Button, "b", "Close", {});
    button.OnClick = [&](Control&) { form.Close(); };
    button.UserClick();
    form.Close();
    EXPECT_EQ(closes, 1);
    button.UserClick();  // a closed form takes no more clicks
    EXPECT_EQ(closes, 1);
}

TEST(Form, CaptionsLoseTheirAccessKeyMarks) {
    const std::pair<const char*, const char*> cases[] = {
        {"&Mute sounds", "Mute sounds"},
        {"Fish && Chips", "Fish & Chips"},
        {"R&esize to fill screen *", "Resize to fill screen *"},
        {"Trailing &", "Trailing "},
    };
    // PlainCaption drops a lone & before a letter or at the end, and turns && into a single &.
    for (const auto& [caption, plain] : cases) {
        EXPECT_EQ(PlainCaption(caption), plain) << caption;
    }
    const std::pair<const char*, const char*> mnemonics[] = {
        {"&Mute sounds", "_Mute sounds"},
        {"Fish && Chips", "Fish & Chips"},
        {"snake_case &x", "snake__case _x"},
    };
    // MnemonicText turns & marks into underscores, doubles the underscores already in the text so
    // they stay literal, and turns && into &.
    for (const auto& [caption, mnemonic] : mnemonics) {
        EXPECT_EQ(MnemonicText(caption), mnemonic) << caption;
    }
}

// Flattens ArrangeRows output into names, one vector per row holding one vector per column, so a
// whole layout compares against one nested literal.
std::vector<std::vector<std::vector<std::string>>> Names(const std::vector<LayoutRow>& rows) {
    std::vector<std::vector<std::vector<std::string>>> names;
    for (const LayoutRow& row : rows) {
        names.emplace_back();
        for (const LayoutColumn& column : row.columns) {
            names.back().emplace_back();
            for (Control* c : column.controls) {
                names.back().back().push_back(c->Name());
            }
        }
    }
    return names;
}

TEST(Layout, ControlsFormRowsOfColumnsAsDesigned) {
    // The configuration panel's shape: a page control beside a column of buttons, and a group
    // whose button sits beside the second of two radio buttons.
    Form form("TTest", "Test", 577, 400);
    Control& root = form.Root();
    form.Add(root, ControlKind::Button, "close", "", {468, 283, 95, 25});
    form.Add(root, ControlKind::PageControl, "pages", "", {10, 7, 447, 302});
    form.Add(root, ControlKind::Button, "about", "", {468, 28, 95, 25});
    form.Add(root, ControlKind::Button, "website", "", {468, 60, 95, 25});
    form.Add(root, ControlKind::CheckBox, "below", "", {10, 320, 200, 17});
    // Pages span y 7..309, and the three buttons (tops 28, 60 and 283) all fall inside that span
    // to its right, so they form a second column of the same row, ordered by top even though close
    // was added first; below starts at y 320, past 309, and gets its own row.
    EXPECT_EQ(Names(ArrangeRows(root.Children())),
              (std::vector<std::vector<std::vector<std::string>>>{
                  {{"pages"}, {"about", "website", "close"}},
                  {{"below"}},
              }));

    Form group("TGroup", "", 421, 159);
    group.Add(group.Root(), ControlKind::RadioButton, "builtIn", "", {16, 20, 240, 17});
    group.Add(group.Root(), ControlKind::Button, "editor", "", {264, 40, 145, 25});
    group.Add(group.Root(), ControlKind::RadioButton, "own", "", {16, 44, 240, 17});
    group.Add(group.Root(), ControlKind::CheckBox, "loop", "", {16, 84, 380, 17});
    // builtIn covers y 20..37 and overlaps nothing; own (44..61) and editor (40..65) overlap
    // vertically, so they share a row with own first, being further left; loop at y 84 stands
    // alone.
    EXPECT_EQ(Names(ArrangeRows(group.Root().Children())),
              (std::vector<std::vector<std::vector<std::string>>>{
                  {{"builtIn"}},
                  {{"own"}, {"editor"}},
                  {{"loop"}},
              }));
}

TEST(RecordingFormHost, PlaysTheScriptAndClosesWhatItLeavesOpen) {
    RecordingFormHost host;
    Form main("TMain", "Main", 100, 100);
    Form dialog("TDialog", "Dialog", 100, 100);
    Control& box = dialog.Add(dialog.Root(), ControlKind::CheckBox, "box", "", {});
    // The script is keyed by the form's class name and acts as the user once that form is shown
    // modally.
    host.SetScript("TDialog", [](Form& form) { form["box"].UserClick(); });
    host.Show(main);
    host.ShowModal(dialog);
    EXPECT_TRUE(box.Checked());
    EXPECT_TRUE(dialog.Closed());
    EXPECT_EQ(host.OpenForms(), std::vector<Form*>{&main});
    // A form can be shown again.
    host.ShowModal(dialog);
    EXPECT_EQ(host.Log(), (std::vector<std::string>{"show TMain", "modal TDialog", "closed TDialog",
                                                    "modal TDialog", "closed TDialog"}));
    // The second modal run plays the script again, so its click toggles the box back off.
    EXPECT_FALSE(box.Checked());
}

}  // namespace
}  // namespace glimmerbox::ui
