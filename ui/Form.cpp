/*
 * Implements the form model. A Form owns every Control in one flat list of unique_ptrs, with a
 * Panel root first that is sized to the client area, and the tree is held by raw parent and child
 * pointers into that list. Each setter that changes state reports through Changed to the attached
 * FormView, so a host refreshes only that property. Most setters skip the report when the value is
 * unchanged. The User* calls first check that the form is open and that the control and all its
 * ancestors are enabled and visible; then they change state, run the control's own handler, and
 * finally run the form's OnUserAction.
 */
#include "ui/Form.h"

#include <algorithm>
#include <stdexcept>

namespace glimmerbox::ui {

Control::Control(Form& form, Control* parent, ControlKind kind, std::string name)
    : form_(form), parent_(parent), kind_(kind), name_(std::move(name)) {}

// While no host shows the form, view_ is null and reports go nowhere, so a dialog can be built and
// filled before it is shown.
void Control::Changed(Property property) {
    if (form_.view_) {
        form_.view_->ControlChanged(*this, property);
    }
}

void Control::SetCaption(std::string caption) {
    if (caption != caption_) {
        caption_ = std::move(caption);
        Changed(Property::Caption);
    }
}

// Reports even when the rectangle is unchanged; SetTop and SetHeight route through here, so each
// gives one Bounds report.
void Control::SetBounds(const DesignRect& bounds) {
    bounds_ = bounds;
    Changed(Property::Bounds);
}

void Control::SetTop(int32_t top) {
    DesignRect bounds = bounds_;
    bounds.top = top;
    SetBounds(bounds);
}

void Control::SetHeight(int32_t height) {
    DesignRect bounds = bounds_;
    bounds.height = height;
    SetBounds(bounds);
}

void Control::SetEnabled(bool enabled) {
    if (enabled != enabled_) {
        enabled_ = enabled;
        Changed(Property::Enabled);
    }
}

void Control::SetVisible(bool visible) {
    if (visible != visible_) {
        visible_ = visible;
        Changed(Property::Visible);
    }
}

// Walks up to the root, so a visible check box on a hidden tab sheet gives false here while
// Visible() is true.
bool Control::Showing() const {
    for (const Control* c = this; c != nullptr; c = c->parent_) {
        if (!c->visible_) {
            return false;
        }
    }
    return true;
}

// Unchecking a radio button leaves its siblings alone, and a radio button without a parent changes
// only itself.
void Control::SetChecked(bool checked) {
    if (checked == checked_) {
        return;
    }
    checked_ = checked;
    Changed(Property::Checked);
    if (checked && kind_ == ControlKind::RadioButton && parent_) {
        for (Control* sibling : parent_->children_) {
            if (sibling != this && sibling->kind_ == ControlKind::RadioButton &&
                sibling->checked_) {
                // Writing the field directly rather than calling SetChecked avoids re-entering
                // this sibling loop, while the host is still told of each cleared sibling.
                sibling->checked_ = false;
                sibling->Changed(Property::Checked);
            }
        }
    }
}

void Control::SetItems(std::vector<std::string> items) {
    items_ = std::move(items);
    // Every tick is reset, and the selection is pulled into range: index 4 with 3 new items
    // becomes 2, and an empty list gives -1.
    ticks_.assign(items_.size(), false);
    itemIndex_ = std::min<int32_t>(itemIndex_, static_cast<int32_t>(items_.size()) - 1);
    Changed(Property::Items);
}

void Control::SetItemChecked(size_t index, bool checked) {
    if (index < ticks_.size() && ticks_[index] != checked) {
        ticks_[index] = checked;
        Changed(Property::Items);
    }
}

void Control::SetItemIndex(int32_t index) {
    // Anything outside -1..size-1 clears the selection, e.g. 7 on a 3-item list becomes -1.
    if (index < -1 || index >= static_cast<int32_t>(items_.size())) {
        index = -1;
    }
    if (index != itemIndex_) {
        itemIndex_ = index;
        Changed(Property::ItemIndex);
    }
}

void Control::SetValue(int32_t value) {
    // Using max(min_, max_) as the upper bound keeps clamp's low end at or below its high end;
    // with range 0..100, 150 becomes 100.
    value = std::clamp(value, min_, std::max(min_, max_));
    if (value != value_) {
        value_ = value;
        Changed(Property::Value);
    }
}

// A max below min is raised to min: SetRange(10, 5) gives range 10..10 and value 10. Value is
// reported even when it stays the same.
void Control::SetRange(int32_t min, int32_t max) {
    min_ = min;
    max_ = std::max(min, max);
    value_ = std::clamp(value_, min_, max_);
    Changed(Property::Value);
}

void Control::SetText(std::string text) {
    if (text != text_) {
        text_ = std::move(text);
        Changed(Property::Text);
    }
}

void Control::SetPicture(const Bitmap32& picture) {
    picture_ = picture;
    Changed(Property::Picture);
}

void Control::SetCursor(PointerCursor cursor) {
    if (cursor != cursor_) {
        cursor_ = cursor;
        Changed(Property::Cursor);
    }
}

// Stricter than Showing: a disabled group box, or a closed form, blocks user actions on everything
// inside it.
bool Control::Usable() const {
    if (form_.closed_) {
        return false;
    }
    for (const Control* c = this; c != nullptr; c = c->parent_) {
        if (!c->enabled_ || !c->visible_) {
            return false;
        }
    }
    return true;
}

// A radio button only ever checks, so clicking a checked one leaves it checked. Other kinds change
// no state. The handlers run even when nothing changed.
void Control::UserClick() {
    if (!Usable()) {
        return;
    }
    if (kind_ == ControlKind::CheckBox) {
        SetChecked(!checked_);
    } else if (kind_ == ControlKind::RadioButton) {
        SetChecked(true);
    }
    if (OnClick) {
        OnClick(*this);
    }
    if (form_.OnUserAction) {
        form_.OnUserAction(*this);
    }
}

void Control::UserSelectItem(int32_t index) {
    // Unlike SetItemIndex, -1 is rejected here, so a user action never clears the selection.
    // Choosing the same entry again still fires the handlers.
    if (!Usable() || index < 0 || index >= static_cast<int32_t>(items_.size())) {
        return;
    }
    SetItemIndex(index);
    if (OnClick) {
        OnClick(*this);
    }
    if (form_.OnUserAction) {
        form_.OnUserAction(*this);
    }
}

void Control::UserToggleItem(size_t index) {
    if (!Usable() || index >= ticks_.size()) {
        return;
    }
    SetItemChecked(index, !ticks_[index]);
    if (OnChange) {
        OnChange(*this);
    }
    if (form_.OnUserAction) {
        form_.OnUserAction(*this);
    }
}

void Control::UserSetValue(int32_t value) {
    if (!Usable()) {
        return;
    }
    // OnChange sees the clamped value and runs even when clamping leaves the value unchanged.
    SetValue(value);
    if (OnChange) {
        OnChange(*this);
    }
    if (form_.OnUserAction) {
        form_.OnUserAction(*this);
    }
}

void Control::UserSetText(std::string text) {
    if (!Usable()) {
        return;
    }
    SetText(std::move(text));
    if (OnChange) {
        OnChange(*this);
    }
    if (form_.OnUserAction) {
        form_.OnUserAction(*this);
    }
}

Form::Form(std::string name, std::string caption, int32_t clientWidth, int32_t clientHeight)
    : name_(std::move(name)),
      caption_(std::move(caption)),
      clientWidth_(clientWidth),
      clientHeight_(clientHeight) {
    // The root is the first entry, so Find with the form's name always returns the root. Since
    // Controls sit behind unique_ptr, growing controls_ does not move them, and the parent and
    // child pointers stay valid.
    controls_.push_back(std::make_unique<Control>(*this, nullptr, ControlKind::Panel, name_));
    root_ = controls_.back().get();
    root_->bounds_ = DesignRect{0, 0, clientWidth, clientHeight};
}

Form::~Form() {
    // A form that goes while shown leaves its host nothing to refer to.
    if (view_ && !closed_) {
        // Only the view is told here; OnClose does not run.
        closed_ = true;
        view_->FormClosed();
    }
}

void Form::SetCaption(std::string caption) {
    caption_ = std::move(caption);
    if (view_) {
        view_->FormChanged();
    }
}

void Form::SetClientSize(int32_t width, int32_t height) {
    clientWidth_ = width;
    clientHeight_ = height;
    // The root's bounds are written directly, so a host gets FormChanged but no ControlChanged for
    // the root.
    root_->bounds_ = DesignRect{0, 0, width, height};
    if (view_) {
        view_->FormChanged();
    }
}

Control& Form::Add(Control& parent, ControlKind kind, std::string name, std::string caption,
                   const DesignRect& bounds) {
    controls_.push_back(std::make_unique<Control>(*this, &parent, kind, std::move(name)));
    Control& control = *controls_.back();
    // Caption and bounds are set without Changed, so adding a control sends no report. Names are
    // not checked for duplicates, and Find returns the earliest match.
    control.caption_ = std::move(caption);
    control.bounds_ = bounds;
    parent.children_.push_back(&control);
    return control;
}

Control* Form::Find(std::string_view name) const {
    for (const std::unique_ptr<Control>& control : controls_) {
        if (control->name_ == name) {
            return control.get();
        }
    }
    return nullptr;
}

Control& Form::operator[](std::string_view name) const {
    Control* control = Find(name);
    if (!control) {
        throw std::out_of_range("no control named " + std::string(name));
    }
    return *control;
}

void Form::Close() {
    if (closed_) {
        return;
    }
    // Marking the form closed before OnClose makes a Close called from inside OnClose return at
    // once.
    closed_ = true;
    if (OnClose) {
        OnClose();
    }
    if (view_) {
        FormView* view = view_;
        // Because view_ is cleared before FormClosed runs, any change made during that call is not
        // reported to the departing view.
        view_ = nullptr;
        view->FormClosed();
    }
}

// A lone "&" is dropped, including a trailing one. "A&&&B" yields "A&B": the "&&" becomes one "&",
// and the third "&" is dropped.
std::string PlainCaption(std::string_view caption) {
    std::string plain;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                plain += '&';
                ++i;
            }
            continue;
        }
        plain += caption[i];
    }
    return plain;
}

}  // namespace glimmerbox::ui
