#pragma once
// The form model dialogs are written against (texts in UTF-8): a tree of controls with their
// designed place, texts, state and event handlers. Dialog logic reads and changes the model only; a
// form host (GTK, Win32, or the recording host of the tests) shows it and reports the user's
// actions back through the User* calls, which change the state first and then run the handler, as a
// native control does.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/Bitmap32.h"

namespace glimmerbox::ui {

enum class ControlKind {
    Panel,
    PageControl,
    TabSheet,
    GroupBox,
    Label,
    Button,
    CheckBox,
    RadioButton,
    Edit,
    SpinEdit,
    Slider,
    CheckListBox,
    ListBox,
    Memo,
    Picture,
    ProgressBar,
};

// Position and size as designed, in pixels, relative to the parent's client area.
struct DesignRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t Bottom() const { return top + height; }
    int32_t Right() const { return left + width; }
};

enum class TextStyle { Normal, Title, Link };
enum class PointerCursor { Default, HandPoint };
enum class ButtonRole { Normal, Default, Cancel, DefaultAndCancel };
enum class Bevel { None, Sunken };
// Buttons that show a picture instead of (or beside) their caption.
enum class ButtonGlyph { None, Up, Down, Play, Stop };

// What changed, so that a host refreshes only that part of its widget.
enum class Property {
    Caption,
    Bounds,
    Enabled,
    Visible,
    Checked,
    Items,
    ItemIndex,
    Value,
    Text,
    Picture,
    Cursor
};

class Form;
class Control;

using Handler = std::function<void(Control&)>;

class Control {
  public:
    Control(Form& form, Control* parent, ControlKind kind, std::string name);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    Form& OwnerForm() const { return form_; }
    Control* Parent() const { return parent_; }
    ControlKind Kind() const { return kind_; }
    const std::string& Name() const { return name_; }
    const std::vector<Control*>& Children() const { return children_; }

    // The text shown on the control; "&" marks the access key, "&&" is a plain "&".
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption);
    const DesignRect& Bounds() const { return bounds_; }
    void SetBounds(const DesignRect& bounds);
    void SetTop(int32_t top);
    void SetHeight(int32_t height);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Only the control's own flag: a control inside a hidden parent is not shown either.
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool Showing() const;
    // Check boxes and radio buttons. Checking a radio button unchecks the other radio buttons
    // of the same parent.
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);

    // List boxes and check-list boxes: the entries, their ticks and the selected entry (-1 for
    // none).
    const std::vector<std::string>& Items() const { return items_; }
    void SetItems(std::vector<std::string> items);
    bool ItemChecked(size_t index) const { return index < ticks_.size() && ticks_[index]; }
    void SetItemChecked(size_t index, bool checked);
    int32_t ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int32_t index);

    // Spin edits, sliders and progress bars; the value is kept within the range.
    int32_t Value() const { return value_; }
    void SetValue(int32_t value);
    int32_t Min() const { return min_; }
    int32_t Max() const { return max_; }
    void SetRange(int32_t min, int32_t max);

    // Edits and memos.
    const std::string& Text() const { return text_; }
    void SetText(std::string text);

    // Pictures: shown at their own size, centred in the control.
    const Bitmap32& Picture() const { return picture_; }
    void SetPicture(const Bitmap32& picture);

    PointerCursor Cursor() const { return cursor_; }
    void SetCursor(PointerCursor cursor);
    TextStyle Style() const { return style_; }
    void SetStyle(TextStyle style) { style_ = style; }
    ButtonRole Role() const { return role_; }
    void SetRole(ButtonRole role) { role_ = role; }
    ButtonGlyph Glyph() const { return glyph_; }
    void SetGlyph(ButtonGlyph glyph) { glyph_ = glyph; }
    Bevel Border() const { return bevel_; }
    void SetBorder(Bevel bevel) { bevel_ = bevel; }
    // Labels: the control their access key moves to.
    Control* FocusControl() const { return focusControl_; }
    void SetFocusControl(Control* control) { focusControl_ = control; }

    // A click (buttons, check and radio buttons, pictures, labels, a list entry) and a change
    // of value, text or tick.
    Handler OnClick;
    Handler OnChange;

    // What a host or a test reports the user did. A disabled or hidden control ignores them.
    void UserClick();
    void UserSelectItem(int32_t index);  // also fires OnClick, as a click on the entry does
    void UserToggleItem(size_t index);   // fires OnChange
    void UserSetValue(int32_t value);    // fires OnChange
    void UserSetText(std::string text);  // fires OnChange

  private:
    friend class Form;
    void Changed(Property property);
    bool Usable() const;

    Form& form_;
    Control* parent_;
    ControlKind kind_;
    std::string name_;
    std::vector<Control*> children_;
    std::string caption_;
    DesignRect bounds_;
    bool enabled_ = true;
    bool visible_ = true;
    bool checked_ = false;
    std::vector<std::string> items_;
    std::vector<bool> ticks_;
    int32_t itemIndex_ = -1;
    int32_t value_ = 0;
    int32_t min_ = 0;
    int32_t max_ = 100;
    std::string text_;
    Bitmap32 picture_;
    PointerCursor cursor_ = PointerCursor::Default;
    TextStyle style_ = TextStyle::Normal;
    ButtonRole role_ = ButtonRole::Normal;
    Bevel bevel_ = Bevel::None;
    ButtonGlyph glyph_ = ButtonGlyph::None;
    Control* focusControl_ = nullptr;
};

// Told of every change of the model while a host shows the form.
class FormView {
  public:
    virtual ~FormView() = default;
    virtual void ControlChanged(Control& control, Property property) = 0;
    virtual void FormChanged() = 0;  // caption or client size
    virtual void FormClosed() = 0;
};

class Form {
  public:
    // `name` is the form's class name ("TAboutWindow"); the caption is the window title.
    Form(std::string name, std::string caption, int32_t clientWidth, int32_t clientHeight);
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    ~Form();

    const std::string& Name() const { return name_; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption);
    int32_t ClientWidth() const { return clientWidth_; }
    int32_t ClientHeight() const { return clientHeight_; }
    void SetClientSize(int32_t width, int32_t height);

    // The form's client area; every control descends from it.
    Control& Root() { return *root_; }
    const Control& Root() const { return *root_; }
    Control& Add(Control& parent, ControlKind kind, std::string name, std::string caption,
                 const DesignRect& bounds);
    // Null when no control has that name.
    Control* Find(std::string_view name) const;
    // The named control; throws std::out_of_range when there is none (a design fault).
    Control& operator[](std::string_view name) const;

    // Closes the form, whichever way (a button, the window's close box, the program): runs
    // OnClose once, then tells the host. Closing a closed form does nothing.
    void Close();
    bool Closed() const { return closed_; }
    // Makes a closed form showable again (a dialog opened a second time).
    void Reopen() { closed_ = false; }
    std::function<void()> OnClose;
    // Runs after the handler of every user action, on any control: where a dialog keeps a
    // copy of its state in step with the controls.
    Handler OnUserAction;

    // The host showing the form; null when none does.
    void SetView(FormView* view) { view_ = view; }
    FormView* View() const { return view_; }

  private:
    friend class Control;

    std::string name_;
    std::string caption_;
    int32_t clientWidth_;
    int32_t clientHeight_;
    std::vector<std::unique_ptr<Control>> controls_;
    Control* root_ = nullptr;
    FormView* view_ = nullptr;
    bool closed_ = false;
};

// A platform's way of showing forms.
class FormHost {
  public:
    virtual ~FormHost() = default;
    // Shows the form and returns at once; the program's event loop drives it. The host lets go
    // of the form when it closes.
    virtual void Show(Form& form) = 0;
    // Shows the form and returns when it has closed; the other forms wait meanwhile.
    virtual void ShowModal(Form& form) = 0;
};

// The caption without its access-key marks, as a user reads it: "&Mute" -> "Mute",
// "Fish && Chips" -> "Fish & Chips".
std::string PlainCaption(std::string_view caption);

}  // namespace glimmerbox::ui
