// The form model shown with Win32 controls: what the model says is what the controls show, what
// the user does to a control reaches the model, controls sit where they were designed, and forms
// close the ways a dialog does. Needs a display (Wine on an X server, as scripts/test-windows
// provides).

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "platform/win32/Win32FormHost.h"
#include "ui/Form.h"

namespace glimmerbox {
namespace {

using ui::ControlKind;

// Reads at most 255 characters; every text checked with it here is far shorter.
std::wstring TextOf(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

// The control's place in its parent window's client area.
RECT PlaceOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    // GetWindowRect gives screen coordinates; mapping its two corners from the desktop (nullptr)
    // into the parent turns them into the parent's client coordinates.
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

LRESULT ClickButton(HWND button) {
    // Sends only the BN_CLICKED notice a button gives its parent, without the button toggling
    // itself, so any change in the native check state afterwards comes from the host writing the
    // model back.
    return SendMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                        reinterpret_cast<LPARAM>(button));
}

// What an edit does when the user types: its text changes, then it tells its parent.
void Type(HWND edit, const wchar_t* text) {
    // The text is set before EN_CHANGE is sent, so the host reads the new text when it handles the
    // notice.
    SetWindowTextW(edit, text);
    SendMessageW(GetParent(edit), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(edit), EN_CHANGE),
                 reinterpret_cast<LPARAM>(edit));
}

// One control of every kind, with state the controls must show.
class Win32FormHostTest : public ::testing::Test {
  protected:
    Win32FormHostTest() : form_("TTestForm", "Forms \xE2\x80\x94 test", 420, 300) {
        ui::Control& root = form_.Root();
        form_.Add(root, ControlKind::Label, "lblTitle", "Title", {8, 8, 100, 13})
            .SetStyle(ui::TextStyle::Title);
        // Narrower than its text: a label grows to what it says.
        form_.Add(root, ControlKind::Label, "lblNarrow", "A label much wider than designed",
                  {8, 30, 20, 13});
        ui::Control& group =
            form_.Add(root, ControlKind::GroupBox, "gbGroup", "&Group", {8, 50, 200, 120});
        form_.Add(group, ControlKind::CheckBox, "cbCheck", "&Check", {12, 20, 120, 17})
            .SetChecked(true);
        // rbOne and rbTwo share gbGroup as parent, so they form one radio group; rbTwo starts
        // checked.
        form_.Add(group, ControlKind::RadioButton, "rbOne", "One", {12, 40, 80, 17});
        form_.Add(group, ControlKind::RadioButton, "rbTwo", "Two", {100, 40, 80, 17})
            .SetChecked(true);
        // A picture inside a group box, whose frame covers the whole box.
        form_.Add(group, ControlKind::Picture, "imgInGroup", "", {150, 20, 40, 30})
            .SetPicture(Bitmap32(10, 6, MakeColor32(0, 0, 255)));
        ui::Control& edit = form_.Add(group, ControlKind::Edit, "edText", "", {12, 62, 120, 21});
        edit.SetText("h\xC3\xA9llo");
        ui::Control& spin = form_.Add(group, ControlKind::SpinEdit, "edSpin", "", {12, 88, 60, 22});
        // Range 1..60 starting at 15; later tests set 99, which is clamped to 60, and type 0,
        // which is refused.
        spin.SetRange(1, 60);
        spin.SetValue(15);
        ui::Control& slider =
            form_.Add(root, ControlKind::Slider, "tbSpeed", "", {8, 176, 200, 30});
        slider.SetRange(0, 10);
        slider.SetValue(7);
        ui::Control& list = form_.Add(root, ControlKind::ListBox, "lbList", "", {216, 8, 90, 60});
        list.SetItems({"alpha", "beta", "gamma"});
        list.SetItemIndex(1);
        // A check list box; the tests read it through list-view messages, with item 1 starting
        // ticked.
        ui::Control& ticks =
            form_.Add(root, ControlKind::CheckListBox, "lbTicks", "", {312, 8, 100, 60});
        ticks.SetItems({"fade", "wipe"});
        ticks.SetItemChecked(1, true);
        ui::Control& memo = form_.Add(root, ControlKind::Memo, "mmNotes", "", {216, 76, 196, 40});
        memo.SetText("one\ntwo");
        // Counts OnChange calls; one typed change to the memo must make exactly one.
        memo.OnChange = [this](ui::Control&) { ++changes_; };
        ui::Control& progress =
            form_.Add(root, ControlKind::ProgressBar, "pbCopy", "", {216, 122, 196, 16});
        progress.SetValue(40);
        // Two sheets with captions; the tests read this page control with tab-control (TCM_)
        // messages, and the first sheet is the one shown at start.
        ui::Control& pages =
            form_.Add(root, ControlKind::PageControl, "pcPages", "", {216, 144, 196, 80});
        form_.Add(pages, ControlKind::TabSheet, "tsFirst", "First", {0, 0, 188, 50});
        ui::Control& second =
            form_.Add(pages, ControlKind::TabSheet, "tsSecond", "Second", {0, 0, 188, 50});
        form_.Add(second, ControlKind::Label, "lblOnSecond", "On the second sheet",
                  {4, 4, 150, 13});
        ui::Control& picture =
            form_.Add(root, ControlKind::Picture, "imgPicture", "", {8, 212, 40, 30});
        picture.SetPicture(Bitmap32(10, 6, MakeColor32(255, 0, 0)));
        ui::Control& ok = form_.Add(root, ControlKind::Button, "btnOk", "OK", {250, 265, 75, 25});
        // The Default and Cancel roles are what Return and Escape press in KeysWorkAsInADialog.
        ok.SetRole(ui::ButtonRole::Default);
        // Both buttons record their name and close the form, and OnClose then appends "closed",
        // giving the two-entry logs that the key and modal tests expect.
        ok.OnClick = [this](ui::Control&) {
            clicked_.push_back("ok");
            form_.Close();
        };
        ui::Control& cancel =
            form_.Add(root, ControlKind::Button, "btnCancel", "Cancel", {335, 265, 75, 25});
        cancel.SetRole(ui::ButtonRole::Cancel);
        cancel.OnClick = [this](ui::Control&) {
            clicked_.push_back("cancel");
            form_.Close();
        };
        form_.OnClose = [this] { clicked_.push_back("closed"); };
    }

    HWND Native(const char* name) { return host_.ControlWindow(form_[name]); }

    Win32FormHost host_;
    ui::Form form_;
    std::vector<std::string> clicked_;
    int changes_ = 0;
};

// The form's client area is expected to match the designed 420 x 300 after the same Scaled
// conversion the host applies to every design size.
TEST_F(Win32FormHostTest, ControlsShowTheModelsState) {
    host_.Show(form_);
    HWND window = host_.FormWindow(form_);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(TextOf(window), L"Forms \u2014 test");
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, host_.Scaled(420));
    EXPECT_EQ(client.bottom, host_.Scaled(300));

    EXPECT_EQ(TextOf(Native("lblTitle")), L"Title");
    EXPECT_EQ(TextOf(Native("edText")), L"h\u00E9llo");
    // The model's "\n" becomes "\r\n" in the native multi-line edit.
    EXPECT_EQ(TextOf(Native("mmNotes")), L"one\r\ntwo");
    EXPECT_EQ(TextOf(Native("btnOk")), L"OK");
    EXPECT_EQ(SendMessageW(Native("cbCheck"), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(Native("rbOne"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(Native("rbTwo"), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(TextOf(Native("edSpin")), L"15");
    EXPECT_EQ(SendMessageW(Native("tbSpeed"), TBM_GETPOS, 0, 0), 7);
    EXPECT_EQ(SendMessageW(Native("tbSpeed"), TBM_GETRANGEMAX, 0, 0), 10);
    EXPECT_EQ(SendMessageW(Native("lbList"), LB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(Native("lbList"), LB_GETCURSEL, 0, 0), 1);
    HWND ticks = Native("lbTicks");
    // lbTicks is a list view with check boxes, so items and ticks are read with LVM_GETITEMCOUNT
    // and ListView_GetCheckState: two items, only the second ticked.
    EXPECT_EQ(SendMessageW(ticks, LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_FALSE(ListView_GetCheckState(ticks, 0));
    EXPECT_TRUE(ListView_GetCheckState(ticks, 1));
    EXPECT_EQ(SendMessageW(Native("pbCopy"), PBM_GETPOS, 0, 0), 40);
    HWND pages = Native("pcPages");
    EXPECT_EQ(SendMessageW(pages, TCM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_TRUE(IsWindowVisible(Native("tsFirst")));
    // Only the selected tab's sheet is visible; tsSecond stays hidden although the model does not
    // hide it.
    EXPECT_FALSE(IsWindowVisible(Native("tsSecond")));
    // A group box's caption is on its frame, with the access key marked as Windows marks it.
    HWND frame = FindWindowExW(Native("gbGroup"), nullptr, L"Button", L"&Group");
    EXPECT_NE(frame, nullptr);
}

// Every change is made after Show, so the host must push model changes into live controls without
// the form being shown again.
TEST_F(Win32FormHostTest, ModelChangesReachTheControls) {
    host_.Show(form_);
    form_["edText"].SetText("changed");
    form_["cbCheck"].SetChecked(false);
    form_["rbOne"].SetChecked(true);
    form_["edSpin"].SetValue(99);  // kept within the range
    form_["lbList"].SetItems({"x", "y"});
    form_["lbTicks"].SetItemChecked(0, true);
    form_["pbCopy"].SetValue(100);
    form_["btnOk"].SetCaption("&Done");
    form_["btnOk"].SetEnabled(false);
    form_["gbGroup"].SetEnabled(false);
    form_["lblTitle"].SetVisible(false);
    EXPECT_EQ(TextOf(Native("edText")), L"changed");
    EXPECT_EQ(SendMessageW(Native("cbCheck"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(Native("rbOne"), BM_GETCHECK, 0, 0), BST_CHECKED);
    // Checking rbOne in the model is expected to uncheck rbTwo on screen as well.
    EXPECT_EQ(SendMessageW(Native("rbTwo"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // 99 is above the range 1..60, so the spin edit shows the clamped 60.
    EXPECT_EQ(TextOf(Native("edSpin")), L"60");
    EXPECT_EQ(SendMessageW(Native("lbList"), LB_GETCOUNT, 0, 0), 2);
    EXPECT_TRUE(ListView_GetCheckState(Native("lbTicks"), 0));
    EXPECT_EQ(SendMessageW(Native("pbCopy"), PBM_GETPOS, 0, 0), 100);
    // The native caption keeps the & mark, which Windows itself uses for access keys.
    EXPECT_EQ(TextOf(Native("btnOk")), L"&Done");
    EXPECT_FALSE(IsWindowEnabled(Native("btnOk")));
    // Inside a disabled group box the controls look disabled too.
    EXPECT_FALSE(IsWindowEnabled(Native("edText")));
    EXPECT_FALSE(IsWindowVisible(Native("lblTitle")));
    form_["gbGroup"].SetEnabled(true);
    EXPECT_TRUE(IsWindowEnabled(Native("edText")));
    // A sheet taken off leaves its tab.
    form_["tsFirst"].SetVisible(false);
    // Hiding tsFirst removes its tab, leaving one, and the remaining sheet becomes the visible
    // one.
    EXPECT_EQ(SendMessageW(Native("pcPages"), TCM_GETITEMCOUNT, 0, 0), 1);
    EXPECT_TRUE(IsWindowVisible(Native("tsSecond")));
}

TEST_F(Win32FormHostTest, WhatTheUserDoesReachesTheModel) {
    host_.Show(form_);
    std::vector<std::string> actions;
    // Set after Show; each action the host reports adds the control's name, checked in order at
    // the end.
    form_.OnUserAction = [&actions](ui::Control& c) { actions.push_back(c.Name()); };

    // cbCheck starts checked, so one click is expected to uncheck it in the model and, written
    // back, in the native button.
    ClickButton(Native("cbCheck"));
    EXPECT_FALSE(form_["cbCheck"].Checked());
    EXPECT_EQ(SendMessageW(Native("cbCheck"), BM_GETCHECK, 0, 0), BST_UNCHECKED);

    ClickButton(Native("rbOne"));
    EXPECT_TRUE(form_["rbOne"].Checked());
    EXPECT_FALSE(form_["rbTwo"].Checked());
    EXPECT_EQ(SendMessageW(Native("rbTwo"), BM_GETCHECK, 0, 0), BST_UNCHECKED);

    Type(Native("edText"), L"typed \u00FC");
    EXPECT_EQ(form_["edText"].Text(), "typed \xC3\xBC");

    Type(Native("mmNotes"), L"a\r\nb");
    // The "\r\n" typed into the memo is stored as "\n", and OnChange has run once.
    EXPECT_EQ(form_["mmNotes"].Text(), "a\nb");
    EXPECT_EQ(changes_, 1);

    Type(Native("edSpin"), L"42");
    EXPECT_EQ(form_["edSpin"].Value(), 42);
    // A number outside the range is not taken while typing, and gives way when the focus
    // leaves.
    Type(Native("edSpin"), L"0");
    // 0 is below the range 1..60, so the model keeps 42 while the edit still shows 0.
    EXPECT_EQ(form_["edSpin"].Value(), 42);
    // EN_KILLFOCUS stands for the focus leaving; the host then puts the model's 42 back into the
    // edit.
    SendMessageW(GetParent(Native("edSpin")), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(Native("edSpin")), EN_KILLFOCUS),
                 reinterpret_cast<LPARAM>(Native("edSpin")));
    EXPECT_EQ(TextOf(Native("edSpin")), L"42");

    HWND slider = Native("tbSpeed");
    // TBM_SETPOS moves the thumb without notifying, so the WM_HSCROLL a trackbar sends its parent
    // is sent by hand, and the model is expected to read 3.
    SendMessageW(slider, TBM_SETPOS, TRUE, 3);
    SendMessageW(GetParent(slider), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 3),
                 reinterpret_cast<LPARAM>(slider));
    EXPECT_EQ(form_["tbSpeed"].Value(), 3);

    HWND list = Native("lbList");
    // LB_SETCURSEL does not notify the parent, so LBN_SELCHANGE is sent by hand.
    SendMessageW(list, LB_SETCURSEL, 2, 0);
    SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(form_["lbList"].ItemIndex(), 2);

    // The list view tells its parent of a tick as it does of a click on the box.
    ListView_SetCheckState(Native("lbTicks"), 0, TRUE);
    EXPECT_TRUE(form_["lbTicks"].ItemChecked(0));
    // Selecting an item is a second list-view change, which is why lbTicks appears twice in the
    // expected actions.
    ListView_SetItemState(Native("lbTicks"), 1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(form_["lbTicks"].ItemIndex(), 1);

    // The tabs change the sheet on show; nothing in the model changes.
    HWND pages = Native("pcPages");
    SendMessageW(pages, TCM_SETCURSEL, 1, 0);
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so the notification header is built by hand from the
    // tab control as sender, its id and the code.
    NMHDR header{pages, static_cast<UINT_PTR>(GetDlgCtrlID(pages)),
                 static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(GetParent(pages), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    EXPECT_TRUE(IsWindowVisible(Native("tsSecond")));
    EXPECT_FALSE(IsWindowVisible(Native("tsFirst")));

    // The tab change is absent from this list because switching sheets changes nothing in the
    // model.
    const std::vector<std::string> expected = {"cbCheck", "rbOne",  "edText",  "mmNotes", "edSpin",
                                               "tbSpeed", "lbList", "lbTicks", "lbTicks"};
    EXPECT_EQ(actions, expected);
}

TEST_F(Win32FormHostTest, AHandlerThatOverrulesAClickIsShown) {
    // A click would uncheck cbCheck, but its handler checks it again; the native box is expected
    // to end checked, showing the model as the handler left it.
    form_["cbCheck"].OnClick = [](ui::Control& c) { c.SetChecked(true); };
    // Likewise OnChange undoes the tick on item 0, and the list view is expected to lose the tick
    // too.
    form_["lbTicks"].OnChange = [](ui::Control& c) { c.SetItemChecked(0, false); };
    host_.Show(form_);
    ClickButton(Native("cbCheck"));
    EXPECT_EQ(SendMessageW(Native("cbCheck"), BM_GETCHECK, 0, 0), BST_CHECKED);
    ListView_SetCheckState(Native("lbTicks"), 0, TRUE);
    EXPECT_FALSE(form_["lbTicks"].ItemChecked(0));
    EXPECT_FALSE(ListView_GetCheckState(Native("lbTicks"), 0));
}

TEST_F(Win32FormHostTest, DisabledControlsIgnoreTheUser) {
    // Disabled before Show; the click is ignored and cbCheck keeps the checked state it got in the
    // fixture.
    form_["cbCheck"].SetEnabled(false);
    host_.Show(form_);
    ClickButton(Native("cbCheck"));
    EXPECT_TRUE(form_["cbCheck"].Checked());
    // A form whose root is disabled is busy: its close box does nothing.
    form_.Root().SetEnabled(false);
    // WM_CLOSE is what the close box sends; with the root disabled the form stays open, and once
    // the root is enabled the same message closes it.
    SendMessageW(host_.FormWindow(form_), WM_CLOSE, 0, 0);
    EXPECT_FALSE(form_.Closed());
    form_.Root().SetEnabled(true);
    SendMessageW(host_.FormWindow(form_), WM_CLOSE, 0, 0);
    EXPECT_TRUE(form_.Closed());
}

TEST_F(Win32FormHostTest, ControlsSitWhereTheyWereDesigned) {
    host_.Show(form_);
    // Places are in the parent's client area: a group box's controls in the group box's.
    for (const char* name : {"gbGroup", "cbCheck", "edText", "tbSpeed", "lbList", "lbTicks",
                             "mmNotes", "pcPages", "imgPicture", "btnCancel"}) {
        SCOPED_TRACE(name);
        const ui::DesignRect& d = form_[name].Bounds();
        const RECT r = PlaceOf(Native(name));
        EXPECT_EQ(r.left, host_.Scaled(d.left));
        EXPECT_EQ(r.top, host_.Scaled(d.top));
        EXPECT_EQ(r.right - r.left, host_.Scaled(d.width));
        EXPECT_EQ(r.bottom - r.top, host_.Scaled(d.height));
    }
    // The spin edit's up-down shares its designed width.
    const RECT spin = PlaceOf(Native("edSpin"));
    EXPECT_EQ(spin.left, host_.Scaled(12));
    // Narrower than the designed 60 because the up-down takes part of that width.
    EXPECT_LT(spin.right - spin.left, host_.Scaled(60));
    // A label grows to its text, never shrinks.
    const RECT narrow = PlaceOf(Native("lblNarrow"));
    // lblNarrow was designed 20 wide; its text needs more than 100, so the label is expected to
    // have grown.
    EXPECT_GT(narrow.right - narrow.left, host_.Scaled(100));
    // Moving a control in the model moves it on screen.
    form_["btnCancel"].SetBounds({300, 200, 80, 24});
    const RECT moved = PlaceOf(Native("btnCancel"));
    EXPECT_EQ(moved.left, host_.Scaled(300));
    EXPECT_EQ(moved.top, host_.Scaled(200));
}

TEST_F(Win32FormHostTest, APictureIsDrawnCentredAtItsOwnSize) {
    host_.Show(form_);
    // UpdateWindow paints the form now and ProcessPendingEvents handles what is still queued, so
    // the pixels read below have been drawn.
    UpdateWindow(host_.FormWindow(form_));
    Win32FormHost::ProcessPendingEvents();
    // What is on screen in the form's client area, its children's drawing included.
    HWND window = host_.FormWindow(form_);
    HDC dc = GetDCEx(window, nullptr, DCX_CACHE);
    auto colourAt = [&](const char* name, int x, int y) {
        // Takes a design point inside the named control, scales it, and maps it from the control's
        // client area into the form's.
        POINT p{host_.Scaled(x), host_.Scaled(y)};
        MapWindowPoints(Native(name), window, &p, 1);
        return GetPixel(dc, p.x, p.y);
    };
    // The 10 x 6 bitmap is drawn at its own pixel size around the centre of the 40 x 30 picture,
    // so the centre point is red and the corner 0,0 lies outside it and shows the button face.
    EXPECT_EQ(colourAt("imgPicture", 20, 15), RGB(255, 0, 0));
    EXPECT_EQ(colourAt("imgPicture", 0, 0), GetSysColor(COLOR_BTNFACE));
    // The picture inside gbGroup must show too, so the group box's frame, though it covers the
    // whole box, does not paint over it.
    EXPECT_EQ(colourAt("imgInGroup", 20, 15), RGB(0, 0, 255));
    ReleaseDC(window, dc);
}

TEST_F(Win32FormHostTest, KeysWorkAsInADialog) {
    struct Case {
        const char* name;
        const char* target;
        WPARAM key;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"escape presses the cancel button", "edText", VK_ESCAPE, {"cancel", "closed"}},
        {"return presses the default button", "edText", VK_RETURN, {"ok", "closed"}},
        {"return on another button presses that one", "btnCancel", VK_RETURN, {"cancel", "closed"}},
    };
    for (const Case& c : cases) {
        // The same form_ is shown again in each case after the previous case closed it, with
        // clicked_ emptied first.
        SCOPED_TRACE(c.name);
        clicked_.clear();
        host_.Show(form_);
        HWND target = Native(c.target);
        SetFocus(target);
        // The key is posted to the focused control and handled by the host's loop, as a dialog's
        // keyboard handling would; an lParam of 1 is a repeat count of 1.
        PostMessageW(target, WM_KEYDOWN, c.key, 1);
        Win32FormHost::ProcessPendingEvents();
        EXPECT_TRUE(form_.Closed());
        EXPECT_EQ(clicked_, c.expected);
    }
}

// What a test's user does while a modal form is open, from the form's own loop.
Win32FormHost* modalHost = nullptr;
// Plain globals because the timer callback below is a lambda without captures, which it must be to
// convert to a TIMERPROC.
ui::Form* modalForm = nullptr;
bool ownerDisabledMeanwhile = false;

TEST_F(Win32FormHostTest, AModalFormRunsUntilItClosesWithTheOthersDisabled) {
    ui::Form other("TOther", "Other", 200, 100);
    host_.Show(other);
    HWND otherWindow = host_.FormWindow(other);
    ASSERT_NE(otherWindow, nullptr);
    modalHost = &host_;
    modalForm = &form_;
    // A thread timer with no window fires from the modal form's own message loop. It kills itself
    // so it acts once, records whether the owner window is disabled while the modal form runs, and
    // clicks OK, which closes the form and ends ShowModal.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        HWND window = modalHost->FormWindow(*modalForm);
        ownerDisabledMeanwhile = !IsWindowEnabled(GetWindow(window, GW_OWNER));
        ClickButton(modalHost->ControlWindow((*modalForm)["btnOk"]));
    });
    ASSERT_NE(timer, 0u);
    host_.ShowModal(form_);
    EXPECT_TRUE(form_.Closed());
    EXPECT_EQ((std::vector<std::string>{"ok", "closed"}), clicked_);
    EXPECT_TRUE(ownerDisabledMeanwhile);
    // After the modal run the owner is enabled again and the form's window is gone, while the
    // other form stays open.
    EXPECT_TRUE(IsWindowEnabled(otherWindow));
    EXPECT_EQ(host_.FormWindow(form_), nullptr);
    EXPECT_FALSE(other.Closed());
}

// With sheets that have no captions, the page control is expected to be a window of class
// GlimmerboxFormPanel. Which sheet shows follows the model's visibility alone, and the shown sheet
// fills the designed 300 x 160.
TEST(Win32FormHostPagesTest, APageControlWithoutTabsShowsItsVisibleSheet) {
    Win32FormHost host;
    ui::Form form("TWizard", "Wizard", 300, 200);
    ui::Control& pages =
        form.Add(form.Root(), ControlKind::PageControl, "pages", "", {0, 0, 300, 160});
    ui::Control& welcome = form.Add(pages, ControlKind::TabSheet, "welcome", "", {0, 0, 300, 160});
    ui::Control& folder = form.Add(pages, ControlKind::TabSheet, "folder", "", {0, 0, 300, 160});
    folder.SetVisible(false);
    host.Show(form);
    EXPECT_EQ(std::wstring(L"GlimmerboxFormPanel"), [&] {
        wchar_t name[64] = {};
        GetClassNameW(host.ControlWindow(pages), name, 64);
        return std::wstring(name);
    }());
    EXPECT_TRUE(IsWindowVisible(host.ControlWindow(welcome)));
    EXPECT_FALSE(IsWindowVisible(host.ControlWindow(folder)));
    welcome.SetVisible(false);
    folder.SetVisible(true);
    EXPECT_FALSE(IsWindowVisible(host.ControlWindow(welcome)));
    EXPECT_TRUE(IsWindowVisible(host.ControlWindow(folder)));
    RECT sheet{};
    GetClientRect(host.ControlWindow(folder), &sheet);
    EXPECT_EQ(sheet.right, host.Scaled(300));
    EXPECT_EQ(sheet.bottom, host.Scaled(160));
}

}  // namespace
}  // namespace glimmerbox
