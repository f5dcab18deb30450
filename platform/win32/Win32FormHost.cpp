/*
 * Turns a ui::Form model into native Windows dialogs: each open form gets a Window object that
 * owns one captioned popup window, plus a child window or common control for every control in the
 * model. Model changes come in through ControlChanged and FormChanged and are copied onto the
 * controls. User actions come back through WM_COMMAND, WM_NOTIFY and scroll messages as the
 * model's User* calls, which are ignored while the host is itself writing model state into a
 * control (updating_). A thread-wide WH_GETMESSAGE hook gives every open form dialog keyboard
 * handling, whichever loop pumps the queue. Open builds a Window and Present shows it; when the
 * form closes, the window hides and posts itself a release message, and only then does Release
 * destroy it.
 */
#include "platform/win32/Win32FormHost.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/win32/Win32Text.h"

namespace glimmerbox {

namespace {

using ui::Control;
using ui::ControlKind;

// Registered by the host's constructor; forms and panels share Window::Procedure, so a panel
// forwards its children's notifications to the same object as the form window.
constexpr wchar_t kFormClass[] = L"GlimmerboxForm";
constexpr wchar_t kPanelClass[] = L"GlimmerboxFormPanel";
// Pictures get PictureProcedure, which paints the model's bitmap and reports clicks.
constexpr wchar_t kPictureClass[] = L"GlimmerboxFormPicture";
// Posted to a form's window once its form has closed: the window goes when no message of its own
// can still be on the stack.
constexpr UINT kReleaseMessage = WM_APP + 1;
// Control identifiers start above the dialog's own IDOK and IDCANCEL.
constexpr int kFirstControlId = 100;
// Glyph bitmaps are this many pixels square; the shapes below are drawn around the middle pixel,
// kGlyphSize / 2 = 4.
constexpr int kGlyphSize = 9;

// The model's text is UTF-8; every W call here needs UTF-16.
std::wstring Wide(std::string_view text) {
    return WideFromCodePage(CP_UTF8, text);
}

std::string Utf8(std::wstring_view text) {
    return CodePageFromWide(CP_UTF8, text);
}

// The buffer has one extra character for the terminator; resizing to the count GetWindowTextW
// returns drops it again, so an empty window gives an empty string.
std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

// A multi-line edit separates its lines with CR LF; the model with LF.
std::wstring WithCrLf(std::string_view text) {
    // "a\nb" becomes "a\r\nb"; a CR LF already in the text stays as it is, since the LF then
    // follows a CR.
    std::wstring wide;
    for (wchar_t c : Wide(text)) {
        if (c == L'\n' && (wide.empty() || wide.back() != L'\r')) {
            wide += L'\r';
        }
        wide += c;
    }
    return wide;
}

// Every CR goes, so "a\r\nb" comes back as "a\nb", the form the model compares against.
std::string WithoutCr(std::wstring_view text) {
    std::wstring plain;
    for (wchar_t c : text) {
        if (c != L'\r') {
            plain += c;
        }
    }
    return Utf8(plain);
}

// The open forms' windows, for the thread's message hook.
std::vector<HWND>& FormWindows() {
    // A function-local static, shared by every host on the thread; the key hook looks roots up in
    // it.
    static std::vector<HWND> windows;
    return windows;
}
// Installed by the first WatchForm and removed by the ForgetForm that empties the list, so there
// is at most one at a time.
HHOOK keyHook = nullptr;
// Set by SetDefaultOwner; being a file-level variable, it applies to every host.
HWND defaultOwner = nullptr;

// Keys go to the form first, as in a dialog's own loop, whichever loop took them from the queue.
LRESULT CALLBACK KeyHook(int code, WPARAM wParam, LPARAM lParam) {
    // Only a message actually being removed from the queue is handled, so a PeekMessage with
    // PM_NOREMOVE does not get a key handled twice.
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        MSG* message = reinterpret_cast<MSG*>(lParam);
        if (message->hwnd && message->message >= WM_KEYFIRST && message->message <= WM_KEYLAST) {
            // A key goes to the focused control; its root ancestor is the form window when the
            // control belongs to an open form.
            HWND root = GetAncestor(message->hwnd, GA_ROOT);
            const std::vector<HWND>& forms = FormWindows();
            if (std::find(forms.begin(), forms.end(), root) != forms.end() &&
                IsDialogMessageW(root, message)) {
                // IsDialogMessageW has already acted on the key (Tab, Return, Escape, an access
                // key), so the message is turned into WM_NULL and the loop that took it dispatches
                // nothing.
                message->message = WM_NULL;
                message->wParam = 0;
                message->lParam = 0;
            }
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Called once each form window is built, so its keys go through IsDialogMessageW from then on.
void WatchForm(HWND window) {
    FormWindows().push_back(window);
    if (!keyHook) {
        keyHook = SetWindowsHookExW(WH_GETMESSAGE, KeyHook, nullptr, GetCurrentThreadId());
    }
}

// FormClosed and the destructor both call this; the second call finds nothing to erase, and the
// hook is unhooked only once because keyHook is cleared.
void ForgetForm(HWND window) {
    std::vector<HWND>& forms = FormWindows();
    std::erase(forms, window);
    if (forms.empty() && keyHook) {
        UnhookWindowsHookEx(keyHook);
        keyHook = nullptr;
    }
}

// A small triangle (or square) in the button text's colour on the button's face.
HBITMAP GlyphBitmap(ui::ButtonGlyph glyph) {
    // Builds a top-down 32-bit DIB section (negative height) and fills it pixel by pixel. The
    // caller owns the bitmap: the Window's destructor deletes it. Returns null when the section
    // cannot be made.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kGlyphSize;
    info.bmiHeader.biHeight = -kGlyphSize;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) {
        return nullptr;
    }
    auto* pixels = static_cast<uint32_t*>(bits);
    // A COLORREF holds red in its low byte; a 32-bit BI_RGB pixel wants blue there, so the
    // channels are repacked as 0x00RRGGBB.
    auto pixel = [](COLORREF c) {
        return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
    };
    const int half = kGlyphSize / 2;
    for (int y = 0; y < kGlyphSize; ++y) {
        for (int x = 0; x < kGlyphSize; ++x) {
            bool on = false;
            switch (glyph) {
                case ui::ButtonGlyph::Up:
                    // Rows 2 to 6, widening by one pixel each side per row: row 2 lights only x =
                    // 4, row 6 lights x = 0 to 8, an upward triangle.
                    on = y >= 2 && y <= 6 && std::abs(x - half) <= y - 2;
                    break;
                case ui::ButtonGlyph::Down:
                    // The mirror image: row 2 is the full width, row 6 the single middle pixel.
                    on = y >= 2 && y <= 6 && std::abs(x - half) <= 6 - y;
                    break;
                case ui::ButtonGlyph::Play:
                    // Columns 2 to 6 narrowing to the right: column 2 lights y = 0 to 8, column 6
                    // only y = 4, a right-pointing triangle.
                    on = x >= 2 && x <= 6 && std::abs(y - half) <= 6 - x;
                    break;
                case ui::ButtonGlyph::Stop:
                    // A 7 by 7 square with a one-pixel margin on each side.
                    on = x >= 1 && x <= 7 && y >= 1 && y <= 7;
                    break;
                case ui::ButtonGlyph::None:
                    break;
            }
            pixels[y * kGlyphSize + x] = pixel(on ? ink : face);
        }
    }
    return bitmap;
}

// Page controls are the parents whose visible sheets become tabs; ApplyVisible and ApplyCaption
// check for this before touching tabs.
bool IsSheetContainer(const Control& control) {
    return control.Kind() == ControlKind::PageControl;
}

}  // namespace

// One open form's native window and its controls. natives_ maps each model control to its windows;
// byWindow_ and byId_ map back for incoming messages. form_ becomes null when the form closes, and
// then no user action is reported.
class Win32FormHost::Window : public ui::FormView {
  public:
    // The designed client size is scaled to pixels, then AdjustWindowRectEx grows it by the
    // caption and frame so the client area comes out at that size.
    Window(Win32FormHost& host, ui::Form& form, HWND owner) : host_(host), form_(&form) {
        const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
        const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
        RECT frame{0, 0, host.Scaled(form.ClientWidth()), host.Scaled(form.ClientHeight())};
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
        hwnd_ =
            CreateWindowExW(exStyle, kFormClass, Wide(form.Caption()).c_str(), style, CW_USEDEFAULT,
                            CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                            owner, nullptr, GetModuleHandleW(nullptr), nullptr);
        // Messages sent during CreateWindowExW arrive before this pointer is set and go straight
        // to DefWindowProcW through Procedure.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(host.font_), FALSE);
        // Centring needs the final window size, so it follows creation.
        Centre(owner);
        // Setting the controls up from the model is not the user's doing.
        updating_ = true;
        BuildChildren(form.Root(), hwnd_);
        // Reordering runs once every control exists, since a label's target may be built after it.
        OrderAccessKeys();
        // Enabled state is applied after the whole tree is built because each control's state
        // depends on all its ancestors.
        for (Control* child : form.Root().Children()) {
            ApplyEnabled(*child);
        }
        updating_ = false;
        // The root's own Enabled state disables the whole form window rather than its children one
        // by one.
        EnableWindow(hwnd_, form.Root().Enabled());
        WatchForm(hwnd_);
        // The view is attached last, so no model change reaches a half-built window.
        form.SetView(this);
    }

    // Undoes the constructor in reverse: the model is detached first, and the user data of every
    // own window is cleared before DestroyWindow, so messages sent while the windows go fall to
    // DefWindowProcW instead of this object. DestroyWindow destroys the child windows with the
    // form window.
    ~Window() override {
        if (form_) {
            form_->SetView(nullptr);
        }
        ReenableOthers();
        ForgetForm(hwnd_);
        // No message of the windows that go may reach this object any more.
        for (auto& [control, native] : natives_) {
            if (native.glyph) {
                DeleteObject(native.glyph);
            }
        }
        for (HWND window : ownWindows_) {
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        }
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }

    HWND Handle() const { return hwnd_; }
    ui::Form* ShownForm() const { return form_; }

    // The state-holding window of a control on this form, or null for one not built here, such as
    // the root.
    HWND ControlWindow(const Control& control) const {
        auto found = natives_.find(&control);
        return found == natives_.end() ? nullptr : found->second.inner;
    }

    // Keeps another window disabled while this form is open.
    void DisableWhileOpen(HWND window) {
        // Only a window that is enabled now is recorded, so one that was already disabled stays
        // disabled after the form closes.
        if (window && IsWindowEnabled(window)) {
            EnableWindow(window, FALSE);
            disabled_.push_back(window);
        }
    }

    // Focus goes to the default button when it can take it, otherwise to the first tab stop;
    // UpdateWindow paints at once instead of waiting for the queue.
    void Present() {
        ShowWindow(hwnd_, SW_SHOW);
        SetForegroundWindow(hwnd_);
        HWND focus = nullptr;
        if (defaultButton_ && defaultButton_->Showing() && defaultButton_->Enabled()) {
            focus = natives_[defaultButton_].inner;
        } else {
            focus = GetNextDlgTabItem(hwnd_, nullptr, FALSE);
        }
        if (focus) {
            SetFocus(focus);
        }
        UpdateWindow(hwnd_);
    }

    // For the root only Enabled has a native counterpart. For other controls the previous
    // updating_ value is saved and restored, so a change made inside another update leaves the
    // outer update still in progress.
    void ControlChanged(Control& control, ui::Property property) override {
        if (form_ && &control == &form_->Root()) {
            if (property == ui::Property::Enabled) {
                EnableWindow(hwnd_, control.Enabled());
            }
            return;
        }
        auto found = natives_.find(&control);
        if (found == natives_.end()) {
            return;
        }
        Native& n = found->second;
        const bool wasUpdating = updating_;
        updating_ = true;
        switch (property) {
            case ui::Property::Caption:
                ApplyCaption(control, n);
                break;
            case ui::Property::Bounds:
                Place(control, n);
                break;
            case ui::Property::Enabled:
                ApplyEnabled(control);
                break;
            case ui::Property::Visible:
                ApplyVisible(control, n);
                break;
            case ui::Property::Checked:
                SendMessageW(n.inner, BM_SETCHECK, control.Checked() ? BST_CHECKED : BST_UNCHECKED,
                             0);
                break;
            case ui::Property::Items:
                FillList(control, n);
                break;
            case ui::Property::ItemIndex:
                SelectItem(control, n);
                break;
            case ui::Property::Value:
                ApplyValue(control, n);
                break;
            case ui::Property::Text:
                ApplyText(control, n);
                break;
            case ui::Property::Picture:
                ApplyPicture(control, n);
                break;
            case ui::Property::Cursor:
                // No state is kept for the cursor: WM_SETCURSOR reads the model each time.
                break;  // asked for by WM_SETCURSOR whenever the pointer moves
        }
        updating_ = wasUpdating;
    }

    // The window keeps its place (SWP_NOMOVE) and is resized from the model's client size with its
    // current styles, as in the constructor.
    void FormChanged() override {
        if (!form_) {
            return;
        }
        SetWindowTextW(hwnd_, Wide(form_->Caption()).c_str());
        const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE));
        const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE));
        RECT frame{0, 0, host_.Scaled(form_->ClientWidth()), host_.Scaled(form_->ClientHeight())};
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
        SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // Often called from inside one of this window's own messages (WM_CLOSE, a button click), so
    // the window is only hidden here and destroyed when the posted release message comes through.
    void FormClosed() override {
        form_ = nullptr;
        // The owner comes back before this window hides, so that it is the one activated.
        ReenableOthers();
        ShowWindow(hwnd_, SW_HIDE);
        ForgetForm(hwnd_);
        PostMessageW(hwnd_, kReleaseMessage, 0, 0);
    }

    // Shared by form and panel windows; a window whose user data is not set yet, or is already
    // cleared, gets default handling.
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (!self) {
            return DefWindowProcW(window, message, wParam, lParam);
        }
        return self->OnMessage(window, message, wParam, lParam);
    }

    // Clicks are reported only while Live, so a click during an update or after closing does
    // nothing.
    static LRESULT CALLBACK PictureProcedure(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
        auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self) {
            if (message == WM_PAINT) {
                self->PaintPicture(window);
                return 0;
            }
            if (message == WM_LBUTTONDOWN) {
                if (Control* control = self->ControlOf(window); control && self->Live()) {
                    control->UserClick();
                }
                return 0;
            }
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

  private:
    // The native side of one model control.
    struct Native {
        HWND outer = nullptr;  // placed, shown and hidden, enabled
        HWND inner = nullptr;  // holds the state
        HWND frame = nullptr;  // a group box's frame
        HWND spin = nullptr;   // a spin edit's up-down
        HBITMAP glyph = nullptr;
        std::vector<const Control*> tabs;  // a page control's sheets on its tabs, in order
        const Control* sheet = nullptr;    // a page control's sheet on show
        // The control identifier given to the window; WM_COMMAND and DM_GETDEFID find the control
        // by it.
        int id = 0;
        bool tabbed = false;  // a page control with tabs
    };

    // True while the form is open and the change did not come from this host writing the model's
    // state into a control.
    bool Live() const { return form_ != nullptr && !updating_; }

    Control* ControlOf(HWND window) const {
        auto found = byWindow_.find(window);
        return found == byWindow_.end() ? nullptr : found->second;
    }

    // Centres over a visible owner, otherwise over the work area of the owner's (or this window's)
    // monitor, defaulting to the primary. The result is then clamped into the work area of that
    // area's monitor: with an area 0 to 1920 wide and a window 2000 wide, left = -40, clamped to
    // min(-40, -80) = -80 and then max(0, -80) = 0.
    void Centre(HWND owner) {
        RECT area{};
        RECT self{};
        GetWindowRect(hwnd_, &self);
        if (owner && IsWindowVisible(owner)) {
            GetWindowRect(owner, &area);
        } else {
            MONITORINFO monitor{};
            monitor.cbSize = sizeof monitor;
            GetMonitorInfoW(MonitorFromWindow(owner ? owner : hwnd_, MONITOR_DEFAULTTOPRIMARY),
                            &monitor);
            area = monitor.rcWork;
        }
        const int width = self.right - self.left;
        const int height = self.bottom - self.top;
        int left = (area.left + area.right - width) / 2;
        int top = (area.top + area.bottom - height) / 2;
        // Never with its caption off the screen.
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromRect(&area, MONITOR_DEFAULTTOPRIMARY), &monitor);
        left =
            std::max<int>(monitor.rcWork.left, std::min<int>(left, monitor.rcWork.right - width));
        top = std::max<int>(monitor.rcWork.top, std::min<int>(top, monitor.rcWork.bottom - height));
        SetWindowPos(hwnd_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // A window disabled earlier may have been destroyed since, so IsWindow guards the call;
    // clearing the list makes the destructor's second call do nothing.
    void ReenableOthers() {
        for (HWND window : disabled_) {
            if (IsWindow(window)) {
                EnableWindow(window, TRUE);
            }
        }
        disabled_.clear();
    }

    // Design units are scaled by the screen's dpi over 96, so at 144 dpi a left of 10 becomes 15.
    // A short label is measured with its own font and only ever grows, to its text width plus one
    // and its text height.
    RECT PixelRect(const Control& c) const {
        const ui::DesignRect& r = c.Bounds();
        RECT rect{host_.Scaled(r.left), host_.Scaled(r.top), host_.Scaled(r.Right()),
                  host_.Scaled(r.Bottom())};
        if (c.Kind() == ControlKind::Label && r.height <= 20) {
            // A single-line label grows to its text, as it does when it is designed.
            HDC dc = GetDC(hwnd_);
            HGDIOBJ old = SelectObject(dc, LabelFont(c));
            const std::wstring text = Wide(ui::PlainCaption(c.Caption()));
            SIZE size{};
            GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
            SelectObject(dc, old);
            ReleaseDC(hwnd_, dc);
            rect.right = std::max<LONG>(rect.right, rect.left + size.cx + 1);
            rect.bottom = std::max<LONG>(rect.bottom, rect.top + size.cy);
        }
        return rect;
    }

    // These fonts belong to the host and outlive every Window.
    HFONT LabelFont(const Control& c) const {
        switch (c.Style()) {
            case ui::TextStyle::Title:
                return host_.titleFont_;
            case ui::TextStyle::Link:
                return host_.linkFont_;
            case ui::TextStyle::Normal:
                break;
        }
        return host_.font_;
    }

    // The control identifier travels in the HMENU argument, as child windows expect. Every child
    // gets the host's font; labels then set their own.
    HWND CreateChild(const wchar_t* windowClass, const std::wstring& text, DWORD style,
                     DWORD exStyle, HWND parent, const RECT& r, int id) {
        HWND window = CreateWindowExW(exStyle, windowClass, text.c_str(), WS_CHILD | style, r.left,
                                      r.top, r.right - r.left, r.bottom - r.top, parent,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                      GetModuleHandleW(nullptr), nullptr);
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(host_.font_), FALSE);
        return window;
    }

    // A window of this host's own: a container or a picture, whose messages come here.
    HWND CreateOwn(const wchar_t* windowClass, DWORD style, DWORD exStyle, HWND parent,
                   const RECT& r, int id) {
        HWND window =
            CreateChild(windowClass, L"", style | WS_CLIPSIBLINGS, exStyle, parent, r, id);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        ownWindows_.push_back(window);
        return window;
    }

    void BuildChildren(Control& parent, HWND parentWindow) {
        for (Control* child : parent.Children()) {
            Build(*child, parentWindow);
        }
    }

    // Both the inner and the outer window map to the control, so a message from either finds it.
    void Register(Control& c, Native n) {
        byId_[n.id] = &c;
        byWindow_[n.inner] = &c;
        byWindow_[n.outer] = &c;
        natives_[&c] = std::move(n);
    }

    // Identifiers come from nextId_ in build order. Containers register themselves, build their
    // children inside their own window and return early; the other kinds fall through to the
    // common registration at the end.
    void Build(Control& c, HWND parent) {
        Native n;
        n.id = nextId_++;
        RECT r = PixelRect(c);
        const std::wstring caption = Wide(c.Caption());
        const DWORD visible = c.Visible() ? WS_VISIBLE : 0;
        switch (c.Kind()) {
            case ControlKind::Panel:
            case ControlKind::TabSheet: {
                const DWORD edge = c.Border() == ui::Bevel::Sunken ? WS_EX_STATICEDGE : 0;
                n.outer = n.inner =
                    CreateOwn(kPanelClass, visible, WS_EX_CONTROLPARENT | edge, parent, r, n.id);
                Register(c, n);
                BuildChildren(c, n.inner);
                return;
            }
            case ControlKind::PageControl: {
                // Tabs are shown only when at least one sheet has a caption; otherwise the page
                // control is a plain panel and its sheets are switched by their visibility.
                const bool tabs =
                    std::any_of(c.Children().begin(), c.Children().end(),
                                [](Control* sheet) { return !sheet->Caption().empty(); });
                n.tabbed = tabs;
                if (tabs) {
                    n.outer = n.inner = CreateChild(WC_TABCONTROLW, L"",
                                                    visible | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                                    WS_EX_CONTROLPARENT, parent, r, n.id);
                } else {
                    n.outer = n.inner =
                        CreateOwn(kPanelClass, visible, WS_EX_CONTROLPARENT, parent, r, n.id);
                }
                // SheetArea and FillTabs read this control's entry in natives_, so it has to be
                // registered before the sheets are built.
                Register(c, n);
                RECT page = SheetArea(c);
                for (Control* sheet : c.Children()) {
                    Native s;
                    s.id = nextId_++;
                    s.outer = s.inner =
                        CreateOwn(kPanelClass, 0, WS_EX_CONTROLPARENT, n.inner, page, s.id);
                    Register(*sheet, s);
                    BuildChildren(*sheet, s.inner);
                }
                FillTabs(c);
                return;
            }
            case ControlKind::GroupBox: {
                n.outer = n.inner =
                    CreateOwn(kPanelClass, visible, WS_EX_CONTROLPARENT, parent, r, n.id);
                // The frame's identifier is -1, and it is never registered, so its messages map to
                // no control.
                n.frame = CreateChild(L"BUTTON", caption, WS_VISIBLE | BS_GROUPBOX, 0, n.outer,
                                      {0, 0, r.right - r.left, r.bottom - r.top}, -1);
                Register(c, n);
                BuildChildren(c, n.inner);
                // Below its controls: the containers among them clip their siblings above them,
                // and the frame covers the whole box.
                SetWindowPos(n.frame, HWND_BOTTOM, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                return;
            }
            case ControlKind::Label: {
                // A label taller than 20 design units wraps; a shorter one stays on one line and
                // grows to its text in PixelRect. SS_NOTIFY is needed for the STN_CLICKED that
                // Command reports.
                DWORD style =
                    visible | SS_NOTIFY | (c.Bounds().height > 20 ? SS_LEFT : SS_LEFTNOWORDWRAP);
                std::wstring text = caption;
                // With a focus control the caption keeps its prefix characters, so the access key
                // is underlined and works.
                if (!c.FocusControl()) {
                    // Without a control to move to, an access key would lead nowhere.
                    style |= SS_NOPREFIX;
                    text = Wide(ui::PlainCaption(c.Caption()));
                }
                n.outer = n.inner = CreateChild(L"STATIC", text, style, 0, parent, r, n.id);
                SendMessageW(n.inner, WM_SETFONT, reinterpret_cast<WPARAM>(LabelFont(c)), FALSE);
                break;
            }
            case ControlKind::Button: {
                // If more than one button has a default role, the one built last becomes
                // defaultButton_.
                const bool isDefault = c.Role() == ui::ButtonRole::Default ||
                                       c.Role() == ui::ButtonRole::DefaultAndCancel;
                DWORD style = visible | WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
                if (c.Glyph() != ui::ButtonGlyph::None && c.Caption().empty()) {
                    style |= BS_BITMAP;
                }
                n.outer = n.inner = CreateChild(L"BUTTON", caption, style, 0, parent, r, n.id);
                if (c.Glyph() != ui::ButtonGlyph::None) {
                    n.glyph = GlyphBitmap(c.Glyph());
                    SendMessageW(n.inner, BM_SETIMAGE, IMAGE_BITMAP,
                                 reinterpret_cast<LPARAM>(n.glyph));
                }
                if (isDefault) {
                    defaultButton_ = &c;
                }
                if (c.Role() == ui::ButtonRole::Cancel ||
                    c.Role() == ui::ButtonRole::DefaultAndCancel) {
                    cancelButton_ = &c;
                }
                break;
            }
            case ControlKind::CheckBox:
            case ControlKind::RadioButton: {
                // The model checks and unchecks them (radio buttons by parent), so that a handler
                // can overrule a click.
                const DWORD kind = c.Kind() == ControlKind::CheckBox ? BS_CHECKBOX : BS_RADIOBUTTON;
                n.outer = n.inner = CreateChild(L"BUTTON", caption, visible | WS_TABSTOP | kind, 0,
                                                parent, r, n.id);
                SendMessageW(n.inner, BM_SETCHECK, c.Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
                break;
            }
            case ControlKind::Edit: {
                // Created with the model's text while updating_ is set, so the creation's own
                // notifications are not reported.
                n.outer = n.inner =
                    CreateChild(L"EDIT", Wide(c.Text()), visible | WS_TABSTOP | ES_AUTOHSCROLL,
                                WS_EX_CLIENTEDGE, parent, r, n.id);
                break;
            }
            case ControlKind::SpinEdit: {
                // ES_NUMBER refuses a minus sign, so it is used only when no negative value is
                // allowed.
                const DWORD digits = c.Min() >= 0 ? ES_NUMBER : 0;
                n.outer = n.inner =
                    CreateChild(L"EDIT", L"", visible | WS_TABSTOP | ES_AUTOHSCROLL | digits,
                                WS_EX_CLIENTEDGE, parent, r, n.id);
                // The up-down takes its width from the edit's, so both fill the designed place.
                n.spin = CreateChild(
                    UPDOWN_CLASSW, L"",
                    visible | UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0,
                    parent, {0, 0, 0, 0}, nextId_++);
                SendMessageW(n.spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(n.inner), 0);
                // Sets the range and puts the model's value into the edit.
                ApplyValue(c, n);
                break;
            }
            case ControlKind::Slider: {
                n.outer = n.inner =
                    CreateChild(TRACKBAR_CLASSW, L"",
                                visible | WS_TABSTOP | TBS_HORZ | TBS_AUTOTICKS | TBS_BOTTOM, 0,
                                parent, r, n.id);
                ApplyValue(c, n);
                break;
            }
            case ControlKind::ListBox: {
                n.outer = n.inner = CreateChild(
                    L"LISTBOX", L"",
                    visible | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                    WS_EX_CLIENTEDGE, parent, r, n.id);
                break;
            }
            case ControlKind::CheckListBox: {
                // A single-column report list view standing in for a check list box: its state
                // images are the ticks, one per item.
                n.outer = n.inner =
                    CreateChild(WC_LISTVIEWW, L"",
                                visible | WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER |
                                    LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                                WS_EX_CLIENTEDGE, parent, r, n.id);
                SendMessageW(n.inner, LVM_SETEXTENDEDLISTVIEWSTYLE,
                             LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
                             LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
                LVCOLUMNW column{};
                column.mask = LVCF_WIDTH;
                // The column is the control's width less a vertical scroll bar and both client
                // edges, so the text never needs a horizontal scroll bar; at 200 pixels, a
                // 17-pixel scroll bar and 2-pixel edges, it is 200 - 17 - 4 = 179.
                column.cx = (r.right - r.left) - GetSystemMetrics(SM_CXVSCROLL) -
                            2 * GetSystemMetrics(SM_CXEDGE);
                SendMessageW(n.inner, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
                break;
            }
            case ControlKind::Memo: {
                // A memo with no OnChange handler cannot be edited.
                const DWORD readOnly = c.OnChange ? 0 : ES_READONLY;
                n.outer = n.inner = CreateChild(L"EDIT", WithCrLf(c.Text()),
                                                visible | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE |
                                                    ES_AUTOVSCROLL | ES_WANTRETURN | readOnly,
                                                WS_EX_CLIENTEDGE, parent, r, n.id);
                break;
            }
            case ControlKind::Picture: {
                n.outer = n.inner = CreateOwn(kPictureClass, visible, 0, parent, r, n.id);
                break;
            }
            case ControlKind::ProgressBar: {
                n.outer = n.inner = CreateChild(PROGRESS_CLASSW, L"", visible, 0, parent, r, n.id);
                ApplyValue(c, n);
                break;
            }
        }
        // FillList is handed the copy stored in natives_ rather than the local n, so what it
        // changes stays with the control.
        Register(c, n);
        if (c.Kind() == ControlKind::ListBox || c.Kind() == ControlKind::CheckListBox) {
            FillList(c, natives_[&c]);
        }
    }

    // An access key of a label moves to the next control in the tab order: its control comes
    // right after it.
    void OrderAccessKeys() {
        // Dialog navigation follows the z-order, so each label with a target is moved to just
        // above it: the label is inserted after the window that was above the target, or at the
        // top when there was none. A target under a different parent is left alone.
        for (auto& [control, native] : natives_) {
            if (control->Kind() != ControlKind::Label || !control->FocusControl()) {
                continue;
            }
            auto target = natives_.find(control->FocusControl());
            if (target == natives_.end() ||
                GetParent(target->second.outer) != GetParent(native.outer)) {
                continue;
            }
            HWND above = GetWindow(target->second.outer, GW_HWNDPREV);
            if (above != native.outer) {
                SetWindowPos(native.outer, above ? above : HWND_TOP, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            }
        }
    }

    // Where a page control's sheets go, in its client coordinates.
    RECT SheetArea(const Control& pageControl) {
        // The client rectangle of the page control; with tabs, TCM_ADJUSTRECT shrinks it to the
        // display area below the tab row.
        const Native& n = natives_[&pageControl];
        RECT area{};
        GetClientRect(n.inner, &area);
        if (n.tabbed) {
            // The tabs' height comes from the font, so a tab is needed to measure it.
            const bool measuring = SendMessageW(n.inner, TCM_GETITEMCOUNT, 0, 0) == 0;
            if (measuring) {
                TCITEMW item{};
                item.mask = TCIF_TEXT;
                wchar_t text[] = L"X";
                item.pszText = text;
                SendMessageW(n.inner, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
            }
            SendMessageW(n.inner, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
            if (measuring) {
                SendMessageW(n.inner, TCM_DELETEALLITEMS, 0, 0);
            }
        }
        return area;
    }

    // The tabs show the visible sheets; the sheet on show stays if it can.
    void FillTabs(Control& pageControl) {
        // n.tabs holds the visible sheets in child order, so tab index i is n.tabs[i]. A sheet on
        // show that is no longer visible gives way to the first visible one, or to none. With
        // sheets A (hidden), B and C and B on show, the tabs are B and C, and the selection is 0.
        Native& n = natives_[&pageControl];
        n.tabs.clear();
        for (Control* sheet : pageControl.Children()) {
            if (sheet->Visible()) {
                n.tabs.push_back(sheet);
            }
        }
        if (std::find(n.tabs.begin(), n.tabs.end(), n.sheet) == n.tabs.end()) {
            n.sheet = n.tabs.empty() ? nullptr : n.tabs.front();
        }
        if (n.tabbed) {
            SendMessageW(n.inner, TCM_DELETEALLITEMS, 0, 0);
            for (size_t i = 0; i < n.tabs.size(); ++i) {
                std::wstring text = Wide(n.tabs[i]->Caption());
                TCITEMW item{};
                item.mask = TCIF_TEXT;
                item.pszText = text.data();
                SendMessageW(n.inner, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
            }
            const auto selected = std::find(n.tabs.begin(), n.tabs.end(), n.sheet);
            SendMessageW(n.inner, TCM_SETCURSEL, selected - n.tabs.begin(), 0);
        }
        ShowSheet(pageControl);
    }

    // Every sheet but the one on show is hidden; SW_SHOWNA shows it without activating anything.
    void ShowSheet(Control& pageControl) {
        const Native& n = natives_[&pageControl];
        for (Control* sheet : pageControl.Children()) {
            ShowWindow(natives_[sheet].outer, sheet == n.sheet ? SW_SHOWNA : SW_HIDE);
        }
    }

    // A control inside a disabled one looks disabled too, as it takes no input either.
    void ApplyEnabled(Control& c) {
        // The effective state is the control's own and every ancestor's up to, but not including,
        // the root, whose state disables the whole form window instead. A visible child of a
        // disabled panel is thus disabled even when its own Enabled is true.
        if (auto found = natives_.find(&c); found != natives_.end()) {
            bool enabled = true;
            for (const Control* p = &c; p && p->Parent(); p = p->Parent()) {
                enabled = enabled && p->Enabled();
            }
            const Native& n = found->second;
            EnableWindow(n.outer, enabled);
            // The up-down and the group box's frame are separate windows, so they follow the
            // control.
            for (HWND part : {n.spin, n.frame}) {
                if (part) {
                    EnableWindow(part, enabled);
                }
            }
        }
        // Recurses into every descendant, because a parent's change alters all their effective
        // states.
        for (Control* child : c.Children()) {
            ApplyEnabled(*child);
        }
    }

    void ApplyVisible(Control& c, Native& n) {
        // A sheet's visibility changes the tab set rather than its window; the window is shown or
        // hidden by ShowSheet.
        if (c.Kind() == ControlKind::TabSheet && c.Parent() && IsSheetContainer(*c.Parent())) {
            Native& pages = natives_[c.Parent()];
            // On a page control without tabs, the sheet that appears is the one on show.
            if (c.Visible() && !pages.tabbed) {
                pages.sheet = &c;
            }
            FillTabs(*c.Parent());
            return;
        }
        ShowWindow(n.outer, c.Visible() ? SW_SHOWNA : SW_HIDE);
        if (n.spin) {
            ShowWindow(n.spin, c.Visible() ? SW_SHOWNA : SW_HIDE);
        }
    }

    void Place(Control& c, Native& n) {
        if (c.Kind() == ControlKind::TabSheet) {
            return;  // sheets fill their page control
        }
        // Everything a control consists of is moved together: its window, the up-down and frame
        // beside it, and the sheets inside a page control.
        const RECT r = PixelRect(c);
        const int width = r.right - r.left;
        const int height = r.bottom - r.top;
        if (n.spin) {
            // The up-down goes back to its place beside the edit once the edit has moved.
            SendMessageW(n.spin, UDM_SETBUDDY, 0, 0);
        }
        SetWindowPos(n.outer, nullptr, r.left, r.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        if (n.spin) {
            SendMessageW(n.spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(n.inner), 0);
        }
        if (n.frame) {
            SetWindowPos(n.frame, nullptr, 0, 0, width, height,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if (c.Kind() == ControlKind::PageControl) {
            // A new size gives a new display area, and every sheet is resized to it.
            const RECT page = SheetArea(c);
            for (Control* sheet : c.Children()) {
                SetWindowPos(natives_[sheet].outer, nullptr, page.left, page.top,
                             page.right - page.left, page.bottom - page.top,
                             SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
    }

    void ApplyCaption(Control& c, Native& n) {
        switch (c.Kind()) {
            case ControlKind::Label: {
                // A label without a focus control shows its plain caption, as when it was built.
                const std::wstring text =
                    Wide(c.FocusControl() ? c.Caption() : ui::PlainCaption(c.Caption()));
                SetWindowTextW(n.inner, text.c_str());
                Place(c, n);  // a single-line label grows to its new text
                InvalidateRect(n.inner, nullptr, TRUE);
                break;
            }
            case ControlKind::Button:
            case ControlKind::CheckBox:
            case ControlKind::RadioButton:
                SetWindowTextW(n.inner, Wide(c.Caption()).c_str());
                break;
            case ControlKind::GroupBox:
                SetWindowTextW(n.frame, Wide(c.Caption()).c_str());
                break;
            case ControlKind::TabSheet:
                if (c.Parent() && IsSheetContainer(*c.Parent())) {
                    FillTabs(*c.Parent());
                }
                break;
            default:
                break;
        }
    }

    // Redraw is off during the refill so the list is not repainted once per item. LB_RESETCONTENT
    // clears the selection, so the model's one is applied again afterwards.
    void FillList(Control& c, Native& n) {
        if (c.Kind() == ControlKind::ListBox) {
            SendMessageW(n.inner, WM_SETREDRAW, FALSE, 0);
            SendMessageW(n.inner, LB_RESETCONTENT, 0, 0);
            for (const std::string& item : c.Items()) {
                SendMessageW(n.inner, LB_ADDSTRING, 0,
                             reinterpret_cast<LPARAM>(Wide(item).c_str()));
            }
            SendMessageW(n.inner, WM_SETREDRAW, TRUE, 0);
            InvalidateRect(n.inner, nullptr, TRUE);
            SelectItem(c, n);
            return;
        }
        if (c.Kind() != ControlKind::CheckListBox) {
            return;
        }
        const auto count = static_cast<size_t>(SendMessageW(n.inner, LVM_GETITEMCOUNT, 0, 0));
        if (count != c.Items().size()) {
            // Same length: a tick or a text changed, and updating in place keeps the scroll
            // position.
            SendMessageW(n.inner, LVM_DELETEALLITEMS, 0, 0);
            for (size_t i = 0; i < c.Items().size(); ++i) {
                LVITEMW item{};
                item.mask = LVIF_TEXT;
                item.iItem = static_cast<int>(i);
                std::wstring text = Wide(c.Items()[i]);
                item.pszText = text.data();
                SendMessageW(n.inner, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
            }
        }
        // Every item's text and tick is set from the model. State image 1 is an empty box, 2 a
        // ticked one.
        for (size_t i = 0; i < c.Items().size(); ++i) {
            std::wstring text = Wide(c.Items()[i]);
            LVITEMW item{};
            item.iSubItem = 0;
            item.pszText = text.data();
            SendMessageW(n.inner, LVM_SETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
            item.stateMask = LVIS_STATEIMAGEMASK;
            item.state = INDEXTOSTATEIMAGEMASK(c.ItemChecked(i) ? 2 : 1);
            SendMessageW(n.inner, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&item));
        }
        SelectItem(c, n);
    }

    // LB_SETCURSEL with -1 clears a list box's selection. For the list view, index -1 clears
    // selected and focused on every item, and then the model's item is selected, focused and
    // scrolled into view.
    void SelectItem(Control& c, Native& n) {
        if (c.Kind() == ControlKind::ListBox) {
            SendMessageW(n.inner, LB_SETCURSEL, c.ItemIndex(), 0);
        } else if (c.Kind() == ControlKind::CheckListBox) {
            LVITEMW item{};
            item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            item.state = 0;
            SendMessageW(n.inner, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(&item));
            if (c.ItemIndex() >= 0) {
                item.state = LVIS_SELECTED | LVIS_FOCUSED;
                SendMessageW(n.inner, LVM_SETITEMSTATE, c.ItemIndex(),
                             reinterpret_cast<LPARAM>(&item));
                SendMessageW(n.inner, LVM_ENSUREVISIBLE, c.ItemIndex(), FALSE);
            }
        }
    }

    // The spin edit's text is rewritten only when it does not already show the model's value, so a
    // value that came from the text being typed does not rewrite the edit under the user.
    void ApplyValue(Control& c, Native& n) {
        switch (c.Kind()) {
            case ControlKind::SpinEdit:
                SendMessageW(n.spin, UDM_SETRANGE32, c.Min(), c.Max());
                if (ValueTyped(n) != c.Value()) {
                    SendMessageW(n.spin, UDM_SETPOS32, 0, c.Value());
                    SetWindowTextW(n.inner, std::to_wstring(c.Value()).c_str());
                }
                break;
            case ControlKind::Slider:
                SendMessageW(n.inner, TBM_SETRANGEMIN, FALSE, c.Min());
                SendMessageW(n.inner, TBM_SETRANGEMAX, FALSE, c.Max());
                // TRUE redraws the trackbar at its new position.
                SendMessageW(n.inner, TBM_SETPOS, TRUE, c.Value());
                break;
            case ControlKind::ProgressBar:
                SendMessageW(n.inner, PBM_SETRANGE32, c.Min(), c.Max());
                SendMessageW(n.inner, PBM_SETPOS, c.Value(), 0);
                break;
            default:
                break;
        }
    }

    // The number in a spin edit, or a value outside every range while it is not one.
    static int64_t ValueTyped(const Native& n) {
        // Empty text or more than 10 characters counts as no number; INT64_MIN lies outside every
        // int32 range, so it never passes a range check. "12a" gives INT64_MIN because stoll uses
        // only 2 of its 3 characters, and "-" gives it because stoll throws.
        const std::wstring text = TextOf(n.inner);
        if (text.empty() || text.size() > 10) {
            return INT64_MIN;
        }
        size_t used = 0;
        try {
            const long long value = std::stoll(text, &used);
            return used == text.size() ? value : INT64_MIN;
        } catch (const std::exception&) {
            return INT64_MIN;
        }
    }

    // The text is set only when it differs, since SetWindowTextW raises EN_CHANGE and moves the
    // caret even for the same text. A memo is compared with its CRs removed.
    void ApplyText(Control& c, Native& n) {
        if (c.Kind() == ControlKind::Edit) {
            if (Utf8(TextOf(n.inner)) != c.Text()) {
                SetWindowTextW(n.inner, Wide(c.Text()).c_str());
            }
        } else if (c.Kind() == ControlKind::Memo) {
            if (WithoutCr(TextOf(n.inner)) != c.Text()) {
                SetWindowTextW(n.inner, WithCrLf(c.Text()).c_str());
            }
        }
    }

    void ApplyPicture(Control&, Native& n) { InvalidateRect(n.inner, nullptr, TRUE); }

    // BeginPaint and EndPaint run even with no picture, so the update region is validated and the
    // window does not keep asking to be painted.
    void PaintPicture(HWND window) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        Control* control = ControlOf(window);
        if (control && !control->Picture().Empty()) {
            const Bitmap32& picture = control->Picture();
            RECT client{};
            GetClientRect(window, &client);
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof info.bmiHeader;
            info.bmiHeader.biWidth = picture.Width();
            info.bmiHeader.biHeight = -picture.Height();
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            // At its own size, centred; the pixels' layout is a 32-bit DIB's.
            const int left = (client.right - picture.Width()) / 2;
            const int top = (client.bottom - picture.Height()) / 2;
            SetDIBitsToDevice(dc, left, top, picture.Width(), picture.Height(), 0, 0, 0,
                              picture.Height(), picture.Pixels().data(), &info, DIB_RGB_COLORS);
        }
        EndPaint(window, &paint);
    }

    // Handles messages for the form window and for every own panel window, since both carry this
    // object's pointer.
    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case WM_COMMAND:
                Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
                return 0;
            case WM_NOTIFY:
                return Notify(*reinterpret_cast<NMHDR*>(lParam));
            case WM_HSCROLL:
            case WM_VSCROLL:
                // A trackbar reports through WM_HSCROLL to its parent with its own window in
                // lParam. Resync moves the thumb back when a handler set another value.
                if (Control* control = ControlOf(reinterpret_cast<HWND>(lParam));
                    control && control->Kind() == ControlKind::Slider && Live()) {
                    const auto value = static_cast<int32_t>(
                        SendMessageW(natives_[control].inner, TBM_GETPOS, 0, 0));
                    if (value != control->Value()) {
                        control->UserSetValue(value);
                    }
                    Resync(*control);
                }
                return 0;
            case WM_CTLCOLORSTATIC:
                if (Control* control = ControlOf(reinterpret_cast<HWND>(lParam));
                    control && control->Style() == ui::TextStyle::Link) {
                    HDC dc = reinterpret_cast<HDC>(wParam);
                    SetTextColor(dc, RGB(0, 0, 255));
                    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
                    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
                }
                break;
            case WM_SETCURSOR:
                // wParam is the window under the pointer and the low word of lParam the hit-test
                // result; returning TRUE stops the default handling from setting the arrow.
                if (Control* control = ControlOf(reinterpret_cast<HWND>(wParam));
                    control && control->Cursor() == ui::PointerCursor::HandPoint &&
                    LOWORD(lParam) == HTCLIENT) {
                    SetCursor(LoadCursorW(nullptr, IDC_HAND));
                    return TRUE;
                }
                break;
            // IsDialogMessageW asks this before pressing a button for Return. Returning 0 means
            // none, and Return then arrives in Command as IDOK with no control window.
            case DM_GETDEFID: {
                // A focused push button is the one Return presses, as in a dialog.
                Control* focused = ControlOf(GetFocus());
                if (focused && focused->Kind() == ControlKind::Button) {
                    return MAKELRESULT(natives_[focused].id, DC_HASDEFID);
                }
                if (defaultButton_ && defaultButton_->Showing() && defaultButton_->Enabled()) {
                    return MAKELRESULT(natives_[defaultButton_].id, DC_HASDEFID);
                }
                return 0;
            }
            case WM_ACTIVATE:
                if (window == hwnd_) {
                    // The focus comes back where it was when the form is active again.
                    if (LOWORD(wParam) == WA_INACTIVE) {
                        HWND focus = GetFocus();
                        // Focus outside this form leaves the saved window unchanged.
                        savedFocus_ = focus && IsChild(hwnd_, focus) ? focus : savedFocus_;
                    } else if (savedFocus_ && IsWindow(savedFocus_)) {
                        SetFocus(savedFocus_);
                    }
                    // Returning without DefWindowProcW keeps the default activation from moving
                    // the focus elsewhere.
                    return 0;
                }
                break;
            // DefWindowProcW is never called here, so the system never destroys the window;
            // closing always goes through the model.
            case WM_CLOSE:
                // A disabled window is busy and cannot be closed.
                if (form_ && form_->Root().Enabled()) {
                    form_->Close();
                }
                return 0;
            case kReleaseMessage:
                if (window == hwnd_ && !form_) {
                    // Release destroys this object, so nothing after it may touch a member.
                    host_.Release(this);  // destroys this object and the window
                    return 0;
                }
                break;
            default:
                break;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    // A command with no control window is what IsDialogMessageW sends for Escape (IDCANCEL) and
    // for Return without a default button (IDOK). Everything else is found by identifier and
    // ignored while not Live.
    void Command(int id, int code, HWND from) {
        if (!from && (id == IDCANCEL || id == IDOK)) {
            // Escape, or Return without a default button.
            Control* button = id == IDCANCEL ? cancelButton_ : defaultButton_;
            if (button && button->Showing() && button->Enabled() && Live()) {
                button->UserClick();
            }
            return;
        }
        auto found = byId_.find(id);
        if (found == byId_.end() || !Live()) {
            return;
        }
        Control& control = *found->second;
        Native& n = natives_[&control];
        switch (control.Kind()) {
            case ControlKind::Button:
            case ControlKind::CheckBox:
            case ControlKind::RadioButton:
                if (code == BN_CLICKED) {
                    // A radio button already on stays on and reports nothing.
                    if (control.Kind() != ControlKind::RadioButton || !control.Checked()) {
                        control.UserClick();
                    }
                    Resync(control);
                }
                break;
            case ControlKind::Label:
                if (code == STN_CLICKED) {
                    control.UserClick();
                }
                break;
            case ControlKind::Edit:
            case ControlKind::Memo:
                // SetWindowTextW also raises EN_CHANGE, but then updating_ is set and Live has
                // already returned early.
                if (code == EN_CHANGE) {
                    std::string text = control.Kind() == ControlKind::Memo
                                           ? WithoutCr(TextOf(n.inner))
                                           : Utf8(TextOf(n.inner));
                    if (text != control.Text()) {
                        control.UserSetText(std::move(text));
                    }
                }
                break;
            case ControlKind::SpinEdit:
                if (code == EN_CHANGE) {
                    // A number on its way to one within the range is left as typed.
                    const int64_t typed = ValueTyped(n);
                    if (typed >= control.Min() && typed <= control.Max() &&
                        typed != control.Value()) {
                        control.UserSetValue(static_cast<int32_t>(typed));
                    }
                } else if (code == EN_KILLFOCUS) {
                    Resync(control);
                }
                break;
            case ControlKind::ListBox:
                if (code == LBN_SELCHANGE) {
                    const auto index =
                        static_cast<int32_t>(SendMessageW(n.inner, LB_GETCURSEL, 0, 0));
                    if (index != control.ItemIndex()) {
                        control.UserSelectItem(index);
                    }
                    Resync(control);
                }
                break;
            default:
                break;
        }
    }

    // Switching tabs only shows another sheet, so it needs the form to be open but is not gated by
    // Live.
    LRESULT Notify(const NMHDR& header) {
        Control* control = ControlOf(header.hwndFrom);
        if (!control || !form_) {
            return 0;
        }
        if (control->Kind() == ControlKind::PageControl && header.code == TCN_SELCHANGE) {
            Native& n = natives_[control];
            const auto index = SendMessageW(n.inner, TCM_GETCURSEL, 0, 0);
            if (index >= 0 && static_cast<size_t>(index) < n.tabs.size()) {
                n.sheet = n.tabs[static_cast<size_t>(index)];
                ShowSheet(*control);
            }
            return 0;
        }
        if (control->Kind() == ControlKind::CheckListBox && header.code == LVN_ITEMCHANGED &&
            Live()) {
            // Only state changes of a real item count. An item just inserted has no state image
            // yet (0), so the tick FillList then gives it is not taken for a user's toggle.
            const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
            if (change.iItem < 0 || !(change.uChanged & LVIF_STATE)) {
                return 0;
            }
            const auto index = static_cast<size_t>(change.iItem);
            const UINT oldTick = change.uOldState & LVIS_STATEIMAGEMASK;
            const UINT newTick = change.uNewState & LVIS_STATEIMAGEMASK;
            if (oldTick != 0 && newTick != oldTick) {
                const bool ticked = newTick == INDEXTOSTATEIMAGEMASK(2);
                if (ticked != control->ItemChecked(index)) {
                    control->UserToggleItem(index);
                }
                Resync(*control);
            }
            // A newly selected item that differs from the model's index is reported as a
            // selection.
            if ((change.uNewState & LVIS_SELECTED) && !(change.uOldState & LVIS_SELECTED) &&
                change.iItem != control->ItemIndex()) {
                control->UserSelectItem(change.iItem);
            }
        }
        return 0;
    }

    // A handler may overrule what the user did: the control shows the model's state again.
    void Resync(Control& control) {
        if (!form_) {
            return;
        }
        auto found = natives_.find(&control);
        if (found == natives_.end()) {
            return;
        }
        Native& n = found->second;
        const bool wasUpdating = updating_;
        updating_ = true;
        switch (control.Kind()) {
            case ControlKind::CheckBox:
            case ControlKind::RadioButton:
                SendMessageW(n.inner, BM_SETCHECK, control.Checked() ? BST_CHECKED : BST_UNCHECKED,
                             0);
                break;
            case ControlKind::SpinEdit:
                if (ValueTyped(n) != control.Value()) {
                    SetWindowTextW(n.inner, std::to_wstring(control.Value()).c_str());
                }
                break;
            case ControlKind::Slider:
                ApplyValue(control, n);
                break;
            case ControlKind::ListBox:
                SelectItem(control, n);
                break;
            case ControlKind::CheckListBox:
                FillList(control, n);
                break;
            default:
                break;
        }
        updating_ = wasUpdating;
    }

    Win32FormHost& host_;
    ui::Form* form_;
    HWND hwnd_ = nullptr;
    std::map<const Control*, Native> natives_;
    std::map<HWND, Control*> byWindow_;
    std::map<int, Control*> byId_;
    std::vector<HWND> ownWindows_;
    std::vector<HWND> disabled_;
    Control* defaultButton_ = nullptr;
    Control* cancelButton_ = nullptr;
    HWND savedFocus_ = nullptr;
    int nextId_ = kFirstControlId;
    bool updating_ = false;
};

// Registers the three window classes, reads the screen's dpi and creates the normal, title and
// link fonts every Window uses.
Win32FormHost::Win32FormHost() {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES |
                     ICC_BAR_CLASSES | ICC_UPDOWN_CLASS | ICC_PROGRESS_CLASS;
    InitCommonControlsEx(&controls);

    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Window::Procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // COLOR_BTNFACE + 1 is the class-brush form of a system colour, so the client areas take the
    // dialog face colour.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    // A second host in the same process finds the classes registered already.
    windowClass.lpszClassName = kFormClass;
    RegisterClassExW(&windowClass);
    windowClass.lpszClassName = kPanelClass;
    RegisterClassExW(&windowClass);
    windowClass.lpfnWndProc = Window::PictureProcedure;
    windowClass.lpszClassName = kPictureClass;
    RegisterClassExW(&windowClass);

    HDC screen = GetDC(nullptr);
    // At least 1, so a failing device context still yields a usable scale.
    dpi_ = std::max(GetDeviceCaps(screen, LOGPIXELSY), 1);
    ReleaseDC(nullptr, screen);

    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    LOGFONTW message{};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        message = metrics.lfMessageFont;
    } else {
        // Without the system's message font: 8 points at the screen's dpi, negative for a
        // character height; at 96 dpi, MulDiv(8, 96, 72) rounds 10.67 to 11, giving -11.
        message.lfHeight = -MulDiv(8, dpi_, 72);
        wcscpy_s(message.lfFaceName, L"MS Shell Dlg 2");
    }
    font_ = CreateFontIndirectW(&message);
    LOGFONTW title = message;
    title.lfWeight = FW_BOLD;
    // Bold and half as large again: -12 becomes -18.
    title.lfHeight = message.lfHeight * 3 / 2;
    titleFont_ = CreateFontIndirectW(&title);
    LOGFONTW link = message;
    link.lfUnderline = TRUE;
    linkFont_ = CreateFontIndirectW(&link);
}

Win32FormHost::~Win32FormHost() {
    // Destroying the windows first, so no control still uses a font when it is deleted.
    windows_.clear();
    DeleteObject(font_);
    DeleteObject(titleFont_);
    DeleteObject(linkFont_);
}

void Win32FormHost::SetDefaultOwner(HWND owner) {
    defaultOwner = owner;
}

// MulDiv rounds: 10 at 120 dpi is 12.5, which becomes 13.
int Win32FormHost::Scaled(int32_t designed) const {
    return MulDiv(designed, dpi_, 96);
}

// Only forms still open are found; a closed form whose window is waiting for release is not.
HWND Win32FormHost::FormWindow(const ui::Form& form) const {
    for (const std::unique_ptr<Window>& window : windows_) {
        if (window->ShownForm() == &form) {
            return window->Handle();
        }
    }
    return nullptr;
}

HWND Win32FormHost::ControlWindow(const ui::Control& control) const {
    for (const std::unique_ptr<Window>& window : windows_) {
        if (window->ShownForm() == &control.OwnerForm()) {
            return window->ControlWindow(control);
        }
    }
    return nullptr;
}

// The form opened last that is still open, else the default owner while it still exists, else
// null.
HWND Win32FormHost::TopWindow() const {
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        if ((*it)->ShownForm()) {
            return (*it)->Handle();
        }
    }
    return defaultOwner && IsWindow(defaultOwner) ? defaultOwner : nullptr;
}

// windows_ owns the new Window; the reference stays valid until Release or ShowModal erases it.
Win32FormHost::Window& Win32FormHost::Open(ui::Form& form, HWND owner) {
    form.Reopen();
    windows_.push_back(std::make_unique<Window>(*this, form, owner));
    return *windows_.back();
}

// Erasing the unique_ptr runs the Window's destructor, which destroys the native window.
void Win32FormHost::Release(Window* window) {
    std::erase_if(windows_,
                  [window](const std::unique_ptr<Window>& w) { return w.get() == window; });
}

void Win32FormHost::Show(ui::Form& form) {
    // Not owned by another form, which would take it along when it closed first.
    HWND owner = defaultOwner && IsWindow(defaultOwner) ? defaultOwner : nullptr;
    Window& window = Open(form, owner);
    window.DisableWhileOpen(owner);
    window.Present();
}

// Disables every open form and the default owner, then pumps its own loop until the form closes.
// Keys still reach the forms through the message hook, which this loop relies on as it calls no
// IsDialogMessageW. The form window is owned by the topmost open form.
void Win32FormHost::ShowModal(ui::Form& form) {
    HWND owner = TopWindow();
    std::vector<HWND> others;
    for (const std::unique_ptr<Window>& w : windows_) {
        if (w->ShownForm()) {
            others.push_back(w->Handle());
        }
    }
    if (defaultOwner && IsWindow(defaultOwner)) {
        others.push_back(defaultOwner);
    }
    Window& window = Open(form, owner);
    for (HWND other : others) {
        window.DisableWhileOpen(other);
    }
    window.Present();
    bool quit = false;
    WPARAM quitCode = 0;
    MSG message{};
    while (!form.Closed()) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        // GetMessageW returns 0 for WM_QUIT; -1 is an error, after which the form also closes.
        if (got == 0) {
            // The program is asked to end: the form closes as if cancelled, and the request
            // stays for the program's own loop.
            quit = true;
            quitCode = message.wParam;
            form.Close();
            break;
        }
        if (got < 0) {
            form.Close();
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The modal form is about to go (it usually lives on the caller's stack).
    std::erase_if(windows_, [](const std::unique_ptr<Window>& w) { return !w->ShownForm(); });
    if (quit) {
        // The quit request taken from the queue is posted again so the program's own loop ends
        // too.
        PostQuitMessage(static_cast<int>(quitCode));
    }
}

// Dispatches whatever is queued without waiting. A WM_QUIT found here is posted again and stops
// the draining, so the program's loop still sees it.
void Win32FormHost::ProcessPendingEvents() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace glimmerbox
