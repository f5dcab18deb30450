/*
 * Shows ui::Form models as GTK windows. GtkFormHost opens one Window per form; the Window builds
 * nested GTK boxes from the controls, arranged in rows and columns by ui::ArrangeRows, records
 * each control's widgets in widgets_, and registers as the form's view so model changes come back
 * through ControlChanged. User actions reach the controls through Binding records given to the
 * signal handlers, which ignore signals while the window applies model state (updating_) and after
 * the form has closed. Modeless forms are driven by a timer of the program's event loop calling
 * Pump, while ShowModal spins GTK itself until its form closes. A closed window is hidden at once
 * and destroyed later, from Pump or ShowModal.
 */
#include "platform/linux/GtkFormHost.h"

#include <algorithm>
#include <map>

#include "platform/linux/GtkLibrary.h"
#include "ui/Layout.h"

// After every header: from here on GTK is called through the loaded library.
#include "platform/linux/GtkCalls.h"

namespace glimmerbox {

// Turns a Windows-style accelerator caption into GTK mnemonic text: "&&" gives a literal '&', a
// single '&' marks the next letter with '_', and a literal '_' is doubled so GTK shows it.
// Example: "Save && E&xit_now" becomes "Save & E_xit__now".
std::string MnemonicText(std::string_view caption) {
    std::string text;
    for (size_t i = 0; i < caption.size(); ++i) {
        const char c = caption[i];
        if (c == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                text += '&';
                ++i;
            } else {
                text += '_';
            }
        } else if (c == '_') {
            text += "__";
        } else {
            text += c;
        }
    }
    return text;
}

namespace {

using ui::Control;
using ui::ControlKind;

// Gaps between the designed rows larger than this become stretchable space, so a button
// designed at the bottom of a column stays at the bottom.
constexpr int32_t kLooseGap = 40;
// Space between stacked boxes; the columns of one row are kSpacing * 2 apart.
constexpr int32_t kSpacing = 6;

// An empty picture gives null, which clears the image. Otherwise each pixel's bits 16-23, 8-15 and
// 0-7 become red, green and blue of an 8-bit RGB pixbuf without alpha; higher bits are dropped.
// The caller owns the returned reference.
GdkPixbuf* PixbufOf(const Bitmap32& picture) {
    if (picture.Width() <= 0 || picture.Height() <= 0) {
        return nullptr;
    }
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, picture.Width(), picture.Height());
    // Rows are addressed through the pixbuf's row stride, which may be longer than three bytes per
    // pixel.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int32_t y = 0; y < picture.Height(); ++y) {
        guchar* row = pixels + y * stride;
        for (int32_t x = 0; x < picture.Width(); ++x) {
            const Color32 c = picture.Pixel(x, y);
            row[x * 3] = static_cast<guchar>(c >> 16);
            row[x * 3 + 1] = static_cast<guchar>(c >> 8);
            row[x * 3 + 2] = static_cast<guchar>(c);
        }
    }
    return pixbuf;
}

std::string Markup(const Control& control) {
    // The caption is escaped before it is wrapped in markup, so '<' or '&' in it shows literally
    // instead of breaking the markup.
    gchar* escaped = g_markup_escape_text(ui::PlainCaption(control.Caption()).c_str(), -1);
    std::string text = escaped;
    g_free(escaped);
    switch (control.Style()) {
        case ui::TextStyle::Title:
            return "<span weight=\"bold\" size=\"large\">" + text + "</span>";
        case ui::TextStyle::Link:
            return "<span foreground=\"blue\" underline=\"single\">" + text + "</span>";
        case ui::TextStyle::Normal:
            break;
    }
    return text;
}

// Themed icon names for the button glyphs; None gives null, and the button then has no image.
const char* GlyphIcon(ui::ButtonGlyph glyph) {
    switch (glyph) {
        case ui::ButtonGlyph::Up:
            return "go-up";
        case ui::ButtonGlyph::Down:
            return "go-down";
        case ui::ButtonGlyph::Play:
            return "media-playback-start";
        case ui::ButtonGlyph::Stop:
            return "media-playback-stop";
        case ui::ButtonGlyph::None:
            break;
    }
    return nullptr;
}

}  // namespace

// One top-level GTK window per shown form; it is the form's view from construction until the form
// closes or the window is destroyed.
class GtkFormHost::Window : public ui::FormView {
  public:
    Window(GtkFormHost& host, ui::Form& form) : host_(host), form_(&form) {
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        // Sinks the floating reference so this object owns one; the destructor's destroy and unref
        // pair with it.
        g_object_ref_sink(window_);
        gtk_window_set_title(GTK_WINDOW(window_), form.Caption().c_str());
        gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
        gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
        gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
        g_signal_connect(window_, "delete-event",
                         G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                             static_cast<Window*>(self)->CloseByUser();
                             // Returning TRUE stops GTK from destroying the window; closing goes
                             // through the form instead.
                             return TRUE;
                         }),
                         this);
        g_signal_connect(window_, "key-press-event",
                         G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer self) -> gboolean {
                             return static_cast<Window*>(self)->KeyPress(event);
                         }),
                         this);
        // Setting the widgets up from the model is not the user's doing.
        updating_ = true;
        // updating_ is already set, so signals raised while the initial state is put into the
        // widgets are not sent back as user actions.
        GtkWidget* content = BuildContainer(form.Root());
        content_ = content;
        gtk_container_set_border_width(GTK_CONTAINER(content), 8);
        gtk_container_add(GTK_CONTAINER(window_), content);
        // Everything is shown first; the loop below then hides the controls that are not visible
        // and desensitizes disabled ones. The top-level window itself waits for Present.
        gtk_widget_show_all(content);
        for (auto& [control, widgets] : widgets_) {
            ApplyVisible(*control);
            if (!control->Enabled()) {
                gtk_widget_set_sensitive(widgets.outer, FALSE);
            }
        }
        // The root control's Enabled state applies to the whole content, since the root has no
        // entry in widgets_.
        gtk_widget_set_sensitive(content_, form.Root().Enabled());
        updating_ = false;
        // The view is set last, so model changes arrive only once every widget exists.
        form.SetView(this);
    }

    ~Window() override {
        // A still-open form is detached so it does not call back into a destroyed view.
        if (form_) {
            form_->SetView(nullptr);
        }
        if (window_) {
            gtk_widget_destroy(window_);
            g_object_unref(window_);
        }
    }

    GtkWidget* Widget() const { return window_; }
    ui::Form* ShownForm() const { return form_; }

    void Present(GtkWidget* parent) {
        // With a parent the window is modal, kept above the parent and centred on it.
        if (parent) {
            gtk_window_set_transient_for(GTK_WINDOW(window_), GTK_WINDOW(parent));
            gtk_window_set_modal(GTK_WINDOW(window_), TRUE);
            gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER_ON_PARENT);
        }
        gtk_widget_show(window_);
        // The default button takes both the default and the keyboard focus when the window
        // appears.
        if (defaultButton_) {
            gtk_widget_grab_default(defaultButton_);
            gtk_widget_grab_focus(defaultButton_);
        }
    }

    void ControlChanged(Control& control, ui::Property property) override {
        // For the root only Enabled has an effect; the whole content becomes sensitive or not.
        if (form_ && &control == &form_->Root()) {
            if (property == ui::Property::Enabled) {
                gtk_widget_set_sensitive(content_, control.Enabled());
            }
            return;
        }
        auto found = widgets_.find(&control);
        // Controls with no widgets of their own are ignored.
        if (found == widgets_.end()) {
            return;
        }
        Widgets& w = found->second;
        // The widget signals that applying the change sets off are not reported back to the model.
        updating_ = true;
        switch (property) {
            case ui::Property::Caption:
                ApplyCaption(control, w);
                break;
            case ui::Property::Enabled:
                gtk_widget_set_sensitive(w.outer, control.Enabled());
                break;
            case ui::Property::Visible:
                ApplyVisible(control);
                break;
            case ui::Property::Checked:
                if (GTK_IS_TOGGLE_BUTTON(w.inner)) {
                    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w.inner), control.Checked());
                }
                break;
            case ui::Property::Items:
                FillList(control, w);
                break;
            case ui::Property::ItemIndex:
                SelectRow(control, w);
                break;
            case ui::Property::Value:
                ApplyValue(control, w);
                break;
            case ui::Property::Text:
                ApplyText(control, w);
                break;
            case ui::Property::Picture:
                ApplyPicture(control, w);
                break;
            case ui::Property::Cursor:
                ApplyCursor(control, w);
                break;
            case ui::Property::Bounds:
                break;  // placed by the boxes, not by pixels
        }
        updating_ = false;
    }

    void FormChanged() override {
        if (form_) {
            gtk_window_set_title(GTK_WINDOW(window_), form_->Caption().c_str());
        }
    }

    void FormClosed() override {
        // Clearing form_ makes every binding of this window dead and marks the window for removal
        // by Pump or ShowModal.
        form_ = nullptr;
        // The close may come from one of the window's own signals: hide now, let go later.
        gtk_widget_hide(window_);
        host_.Forget(this);
    }

  private:
    // For most controls outer and inner are the same widget; a frame, scrolled window or event box
    // around the state widget makes them differ. `store` is set only for lists.
    struct Widgets {
        GtkWidget* outer = nullptr;  // shown, hidden, made insensitive
        GtkWidget* inner = nullptr;  // holds the state
        GtkListStore* store = nullptr;
        GtkWidget* label = nullptr;  // a tab's label
    };

    // One per connected signal, owned by bindings_; unique_ptr keeps each address fixed as the
    // vector grows, so the pointer given to GTK stays valid for the window's life.
    struct Binding {
        Window* window;
        Control* control;
    };

    Binding* Bind(Control& control) {
        bindings_.push_back(std::make_unique<Binding>(Binding{this, &control}));
        return bindings_.back().get();
    }

    // Signals are acted on only while the form is open and the window is not applying model state.
    static bool Live(Binding* b) { return b->window->form_ != nullptr && !b->window->updating_; }

    void CloseByUser() {
        // A disabled window is busy and cannot be closed, as on Windows.
        if (form_ && form_->Root().Enabled()) {
            form_->Close();
        }
    }

    gboolean KeyPress(GdkEventKey* event) {
        // Escape clicks the cancel button whenever one exists; TRUE stops GTK from handling the
        // key further.
        if (event->keyval == GDK_KEY_Escape && cancelButton_) {
            gtk_button_clicked(GTK_BUTTON(cancelButton_));
            return TRUE;
        }
        const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
                           event->keyval == GDK_KEY_ISO_Enter;
        // Return clicks the default button only when it is sensitive and visible and the focused
        // widget has no use of its own for Return; otherwise FALSE lets the key go to the focused
        // widget.
        if (enter && defaultButton_ && gtk_widget_is_sensitive(defaultButton_) &&
            gtk_widget_is_visible(defaultButton_) && !KeepsReturn(window_)) {
            gtk_button_clicked(GTK_BUTTON(defaultButton_));
            return TRUE;
        }
        return FALSE;
    }

    // Widgets with a use of their own for Return: push buttons, editable texts, lists, spin
    // buttons (which take their typed value on it).
    static bool KeepsReturn(GtkWidget* window) {
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
        if (!focus) {
            return false;
        }
        // Check and radio buttons are toggle buttons, so Return on one still reaches the default
        // button.
        if (GTK_IS_BUTTON(focus) && !GTK_IS_TOGGLE_BUTTON(focus)) {
            return true;
        }
        if (GTK_IS_TEXT_VIEW(focus)) {
            // A read-only text view does not keep Return.
            return gtk_text_view_get_editable(GTK_TEXT_VIEW(focus));
        }
        return GTK_IS_TREE_VIEW(focus) || GTK_IS_SPIN_BUTTON(focus);
    }

    // Rows of columns of controls, as designed.
    GtkWidget* BuildContainer(Control& parent) {
        GtkWidget* rowsBox = gtk_box_new(GTK_ORIENTATION_VERTICAL, kSpacing);
        std::vector<ui::LayoutRow> rows = ui::ArrangeRows(parent.Children());
        // Starts at the parent's width so the least left edge of the children wins; indents are
        // measured from it.
        int32_t minLeft = parent.Bounds().width;
        for (Control* child : parent.Children()) {
            minLeft = std::min(minLeft, child->Bounds().left);
        }
        for (const ui::LayoutRow& row : rows) {
            GtkWidget* rowBox = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kSpacing * 2);
            // A lone control designed at the right stays there; one designed indented (beside
            // an icon, say) keeps its indent.
            const int32_t left = row.columns.front().controls.front()->Bounds().left;
            // A single-column row starting at or beyond 60% of the parent's width is
            // right-aligned: width 400, left 250 gives 2500 >= 2400.
            if (row.columns.size() == 1 && parent.Bounds().width > 0 &&
                left * 10 >= parent.Bounds().width * 6) {
                gtk_widget_set_halign(rowBox, GTK_ALIGN_END);
            } else if (left - minLeft > kSpacing * 2) {
                gtk_widget_set_margin_start(rowBox, std::min(left - minLeft, 80));
            }
            bool expandRow = false;
            for (const ui::LayoutColumn& column : row.columns) {
                GtkWidget* columnBox = gtk_box_new(GTK_ORIENTATION_VERTICAL, kSpacing);
                int32_t lastBottom = -1;
                bool expandColumn = false;
                for (Control* control : column.controls) {
                    // A gap over kLooseGap between a control's top and the previous control's
                    // bottom becomes an empty label that expands, taking the free height.
                    if (lastBottom >= 0 && control->Bounds().top - lastBottom > kLooseGap) {
                        gtk_box_pack_start(GTK_BOX(columnBox), gtk_label_new(""), TRUE, TRUE, 0);
                    }
                    lastBottom = control->Bounds().Bottom();
                    GtkWidget* widget = Build(*control);
                    // Page controls, group boxes and panels fill the height they get; a column
                    // holding one expands, and so does a row holding such a column.
                    const bool fills = control->Kind() == ControlKind::PageControl ||
                                       control->Kind() == ControlKind::GroupBox ||
                                       control->Kind() == ControlKind::Panel;
                    expandColumn = expandColumn || fills;
                    gtk_box_pack_start(GTK_BOX(columnBox), widget, FALSE, fills, 0);
                }
                // A column grows sideways only when it holds a single page control, group box or
                // slider; other columns keep their natural width.
                const bool wide = column.controls.size() == 1 &&
                                  (column.controls[0]->Kind() == ControlKind::PageControl ||
                                   column.controls[0]->Kind() == ControlKind::GroupBox ||
                                   column.controls[0]->Kind() == ControlKind::Slider);
                expandRow = expandRow || expandColumn;
                gtk_box_pack_start(GTK_BOX(rowBox), columnBox, wide, TRUE, 0);
            }
            gtk_box_pack_start(GTK_BOX(rowsBox), rowBox, expandRow, TRUE, 0);
        }
        return rowsBox;
    }

    // Makes the widgets for one control (recursing into containers), records them in widgets_ and
    // returns the outer widget for the caller to pack.
    GtkWidget* Build(Control& c) {
        Widgets w;
        const std::string mnemonic = MnemonicText(c.Caption());
        const ui::DesignRect& r = c.Bounds();
        switch (c.Kind()) {
            case ControlKind::Panel:
            case ControlKind::TabSheet: {
                w.inner = BuildContainer(c);
                w.outer = w.inner;
                // A sunken panel is wrapped in a shadowed frame, centred rather than stretched.
                if (c.Border() == ui::Bevel::Sunken) {
                    w.outer = gtk_frame_new(nullptr);
                    gtk_frame_set_shadow_type(GTK_FRAME(w.outer), GTK_SHADOW_IN);
                    gtk_container_add(GTK_CONTAINER(w.outer), w.inner);
                    gtk_widget_set_halign(w.outer, GTK_ALIGN_CENTER);
                }
                // An empty panel keeps its designed size, with a height of at least 1, so it still
                // takes up room.
                if (c.Children().empty()) {
                    gtk_widget_set_size_request(w.outer, r.width, std::max(r.height, 1));
                }
                break;
            }
            case ControlKind::PageControl: {
                w.inner = gtk_notebook_new();
                w.outer = w.inner;
                // When no sheet has a caption the notebook works as a stack without tabs;
                // ApplyVisible then brings the visible sheet forward.
                if (std::all_of(c.Children().begin(), c.Children().end(),
                                [](Control* sheet) { return sheet->Caption().empty(); })) {
                    gtk_notebook_set_show_tabs(GTK_NOTEBOOK(w.inner), FALSE);
                    gtk_notebook_set_show_border(GTK_NOTEBOOK(w.inner), FALSE);
                    // Sheets come and go; the designed size keeps the window from jumping.
                    gtk_widget_set_size_request(w.inner, r.width, r.height);
                }
                for (Control* sheet : c.Children()) {
                    GtkWidget* page = Build(*sheet);
                    gtk_container_set_border_width(GTK_CONTAINER(page), 8);
                    // The sheet's tab label exists here because Build records the sheet's widgets,
                    // label included, before returning.
                    gtk_notebook_append_page(GTK_NOTEBOOK(w.inner), page, widgets_[sheet].label);
                }
                break;
            }
            case ControlKind::GroupBox: {
                w.outer = gtk_frame_new(ui::PlainCaption(c.Caption()).c_str());
                w.inner = BuildContainer(c);
                gtk_container_set_border_width(GTK_CONTAINER(w.inner), 6);
                gtk_container_add(GTK_CONTAINER(w.outer), w.inner);
                break;
            }
            case ControlKind::Label: {
                w.inner = gtk_label_new(nullptr);
                gtk_label_set_xalign(GTK_LABEL(w.inner), 0.0f);
                // A label designed taller than 20 is taken as several lines: it wraps within about
                // width / 7 characters, at least 10, so width 280 gives 40, and it aligns to the
                // top.
                if (r.height > 20) {
                    gtk_label_set_line_wrap(GTK_LABEL(w.inner), TRUE);
                    gtk_label_set_max_width_chars(GTK_LABEL(w.inner), std::max(r.width / 7, 10));
                    gtk_label_set_yalign(GTK_LABEL(w.inner), 0.0f);
                    gtk_widget_set_size_request(w.inner, r.width, -1);
                }
                w.outer = w.inner;
                // A link or clickable label goes in an event box, which receives the button
                // presses a bare label does not.
                if (c.Style() == ui::TextStyle::Link || c.OnClick) {
                    w.outer = gtk_event_box_new();
                    gtk_container_add(GTK_CONTAINER(w.outer), w.inner);
                    ConnectPress(w.outer, c);
                }
                break;
            }
            case ControlKind::Button: {
                w.inner = gtk_button_new_with_mnemonic(mnemonic.c_str());
                if (const char* icon = GlyphIcon(c.Glyph())) {
                    gtk_button_set_image(GTK_BUTTON(w.inner),
                                         gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON));
                    gtk_button_set_always_show_image(GTK_BUTTON(w.inner), TRUE);
                }
                gtk_widget_set_size_request(w.inner, r.width, -1);
                // When several buttons have the default role, the last one built is the default;
                // the same holds for cancel.
                if (c.Role() == ui::ButtonRole::Default ||
                    c.Role() == ui::ButtonRole::DefaultAndCancel) {
                    gtk_widget_set_can_default(w.inner, TRUE);
                    defaultButton_ = w.inner;
                }
                if (c.Role() == ui::ButtonRole::Cancel ||
                    c.Role() == ui::ButtonRole::DefaultAndCancel) {
                    cancelButton_ = w.inner;
                }
                g_signal_connect(w.inner, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                                     auto* b = static_cast<Binding*>(data);
                                     if (Live(b)) {
                                         b->control->UserClick();
                                     }
                                 }),
                                 Bind(c));
                w.outer = w.inner;
                break;
            }
            case ControlKind::CheckBox:
            case ControlKind::RadioButton: {
                if (c.Kind() == ControlKind::CheckBox) {
                    w.inner = gtk_check_button_new_with_mnemonic(mnemonic.c_str());
                } else {
                    // Radio buttons are grouped by parent control: the first built under a parent
                    // starts a group kept in radioGroups_, and later ones join it through the map
                    // entry.
                    GtkWidget*& first = radioGroups_[c.Parent()];
                    w.inner = first ? gtk_radio_button_new_with_mnemonic_from_widget(
                                          GTK_RADIO_BUTTON(first), mnemonic.c_str())
                                    : gtk_radio_button_new_with_mnemonic(nullptr, mnemonic.c_str());
                    if (!first) {
                        first = w.inner;
                    }
                }
                gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w.inner), c.Checked());
                g_signal_connect(w.inner, "toggled",
                                 G_CALLBACK(+[](GtkToggleButton* button, gpointer data) {
                                     auto* b = static_cast<Binding*>(data);
                                     if (!Live(b)) {
                                         return;
                                     }
                                     const bool active = gtk_toggle_button_get_active(button);
                                     // Only the radio button being turned on reports; it clicks
                                     // the control unless the model already has it checked.
                                     if (b->control->Kind() == ControlKind::RadioButton) {
                                         // The button that goes off reports first; turning it
                                         // back on here would undo the user's choice.
                                         if (!active) {
                                             return;
                                         }
                                         if (!b->control->Checked()) {
                                             b->control->UserClick();
                                         }
                                     } else if (active != b->control->Checked()) {
                                         b->control->UserClick();
                                     }
                                     // The handler may have overruled the click.
                                     b->window->updating_ = true;
                                     // The widget is set back to the model's state under
                                     // updating_, so a refused click does not leave the widget
                                     // changed.
                                     gtk_toggle_button_set_active(button, b->control->Checked());
                                     b->window->updating_ = false;
                                 }),
                                 Bind(c));
                w.outer = w.inner;
                break;
            }
            case ControlKind::Edit: {
                w.inner = gtk_entry_new();
                gtk_entry_set_text(GTK_ENTRY(w.inner), c.Text().c_str());
                g_signal_connect(w.inner, "changed", G_CALLBACK(+[](GtkEditable* e, gpointer data) {
                                     auto* b = static_cast<Binding*>(data);
                                     if (Live(b)) {
                                         // Every change, each keystroke included, sends the whole
                                         // text.
                                         b->control->UserSetText(gtk_entry_get_text(GTK_ENTRY(e)));
                                     }
                                 }),
                                 Bind(c));
                w.outer = w.inner;
                break;
            }
            case ControlKind::SpinEdit:
            case ControlKind::Slider: {
                if (c.Kind() == ControlKind::SpinEdit) {
                    // Spin buttons step by 1 and show no decimals, matching integer values.
                    w.inner = gtk_spin_button_new_with_range(c.Min(), c.Max(), 1);
                    gtk_spin_button_set_digits(GTK_SPIN_BUTTON(w.inner), 0);
                } else {
                    w.inner =
                        gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, c.Min(), c.Max(), 1);
                    gtk_scale_set_digits(GTK_SCALE(w.inner), 0);
                    gtk_scale_set_draw_value(GTK_SCALE(w.inner), FALSE);
                    // The slider shows a mark at each integer from Min to Max, with no value
                    // drawn.
                    for (int32_t mark = c.Min(); mark <= c.Max(); ++mark) {
                        gtk_scale_add_mark(GTK_SCALE(w.inner), mark, GTK_POS_BOTTOM, nullptr);
                    }
                    gtk_widget_set_size_request(w.inner, r.width, -1);
                }
                ApplyValue(c, w);
                g_signal_connect(w.inner, "value-changed",
                                 G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
                                     auto* b = static_cast<Binding*>(data);
                                     if (!Live(b)) {
                                         return;
                                     }
                                     const double value =
                                         GTK_IS_SPIN_BUTTON(widget)
                                             ? gtk_spin_button_get_value(GTK_SPIN_BUTTON(widget))
                                             : gtk_range_get_value(GTK_RANGE(widget));
                                     // The double is rounded to an integer by adding 0.5 and
                                     // truncating: 3.6 gives 4. Only a value that differs from the
                                     // model's is sent.
                                     const int32_t rounded = static_cast<int32_t>(value + 0.5);
                                     if (rounded != b->control->Value()) {
                                         b->control->UserSetValue(rounded);
                                     }
                                 }),
                                 Bind(c));
                w.outer = w.inner;
                break;
            }
            case ControlKind::CheckListBox:
            case ControlKind::ListBox: {
                const bool ticks = c.Kind() == ControlKind::CheckListBox;
                // Column 0 holds the tick, column 1 the text. The tree view keeps its own
                // reference to the store, so the local one is dropped while w.store stays usable.
                w.store = gtk_list_store_new(2, G_TYPE_BOOLEAN, G_TYPE_STRING);
                w.inner = gtk_tree_view_new_with_model(GTK_TREE_MODEL(w.store));
                g_object_unref(w.store);
                gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(w.inner), FALSE);
                if (ticks) {
                    GtkCellRenderer* toggle = gtk_cell_renderer_toggle_new();
                    g_signal_connect(
                        toggle, "toggled",
                        G_CALLBACK(+[](GtkCellRendererToggle*, gchar* path, gpointer data) {
                            auto* b = static_cast<Binding*>(data);
                            if (Live(b)) {
                                // For a flat list the path string is the row index, so "3" is row
                                // 3.
                                b->control->UserToggleItem(static_cast<size_t>(std::atoi(path)));
                            }
                        }),
                        Bind(c));
                    gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(w.inner), -1, "",
                                                                toggle, "active", 0, nullptr);
                }
                gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(w.inner), -1, "",
                                                            gtk_cell_renderer_text_new(), "text", 1,
                                                            nullptr);
                GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(w.inner));
                g_signal_connect(selection, "changed",
                                 G_CALLBACK(+[](GtkTreeSelection* s, gpointer data) {
                                     auto* b = static_cast<Binding*>(data);
                                     if (!Live(b)) {
                                         return;
                                     }
                                     GtkTreeModel* model = nullptr;
                                     GtkTreeIter iter;
                                     // A change that leaves nothing selected is not reported.
                                     if (gtk_tree_selection_get_selected(s, &model, &iter)) {
                                         GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
                                         const int32_t index = gtk_tree_path_get_indices(path)[0];
                                         gtk_tree_path_free(path);
                                         if (index != b->control->ItemIndex()) {
                                             b->control->UserSelectItem(index);
                                         }
                                     }
                                 }),
                                 Bind(c));
                w.outer = gtk_scrolled_window_new(nullptr, nullptr);
                gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(w.outer), GTK_SHADOW_IN);
                // Lists scroll vertically as needed and never horizontally.
                gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(w.outer), GTK_POLICY_NEVER,
                                               GTK_POLICY_AUTOMATIC);
                gtk_widget_set_size_request(w.outer, r.width, r.height);
                gtk_container_add(GTK_CONTAINER(w.outer), w.inner);
                FillList(c, w);
                break;
            }
            case ControlKind::Memo: {
                w.inner = gtk_text_view_new();
                gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(w.inner), GTK_WRAP_WORD);
                if (!c.OnChange) {
                    // Nobody takes edits of this text: it is there to be read.
                    gtk_text_view_set_editable(GTK_TEXT_VIEW(w.inner), FALSE);
                    gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(w.inner), FALSE);
                }
                w.outer = gtk_scrolled_window_new(nullptr, nullptr);
                gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(w.outer), GTK_SHADOW_IN);
                gtk_widget_set_size_request(w.outer, r.width, r.height);
                gtk_container_add(GTK_CONTAINER(w.outer), w.inner);
                // The text is put in before the buffer's handler is connected, so it is not
                // reported as an edit.
                ApplyText(c, w);
                g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(w.inner)), "changed",
                                 G_CALLBACK(+[](GtkTextBuffer* buffer, gpointer data) {
                                     auto* b = static_cast<Binding*>(data);
                                     if (!Live(b)) {
                                         return;
                                     }
                                     GtkTextIter start;
                                     GtkTextIter end;
                                     gtk_text_buffer_get_bounds(buffer, &start, &end);
                                     gchar* text =
                                         gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
                                     b->control->UserSetText(text);
                                     g_free(text);
                                 }),
                                 Bind(c));
                break;
            }
            case ControlKind::Picture: {
                w.inner = gtk_image_new();
                gtk_widget_set_size_request(w.inner, r.width, r.height);
                w.outer = gtk_event_box_new();
                gtk_container_add(GTK_CONTAINER(w.outer), w.inner);
                ConnectPress(w.outer, c);
                ApplyPicture(c, w);
                break;
            }
            case ControlKind::ProgressBar: {
                w.inner = gtk_progress_bar_new();
                gtk_widget_set_size_request(w.inner, r.width, -1);
                w.outer = w.inner;
                ApplyValue(c, w);
                break;
            }
        }
        // Only tab sheets get a label, used by the notebook as the tab.
        if (c.Kind() == ControlKind::TabSheet) {
            w.label = gtk_label_new_with_mnemonic(mnemonic.c_str());
        }
        if (c.Kind() == ControlKind::Label) {
            // Label text is set after the switch, so ApplyCaption finds the label widget in place.
            ApplyCaption(c, w);
        }
        widgets_[&c] = w;
        // A label with a focus control is queued until the target's widgets exist.
        if (c.Kind() == ControlKind::Label && c.FocusControl()) {
            pendingMnemonics_.push_back(&c);
        }
        if (c.Cursor() != ui::PointerCursor::Default) {
            ApplyCursor(c, w);
        }
        // Run after every Build, so a label whose target is built later is linked as soon as that
        // target is recorded.
        ResolveMnemonics();
        return w.outer;
    }

    // Links each queued label to its target's inner widget so the label's mnemonic moves focus
    // there; labels whose target has no widgets yet stay queued.
    void ResolveMnemonics() {
        for (auto it = pendingMnemonics_.begin(); it != pendingMnemonics_.end();) {
            auto target = widgets_.find((*it)->FocusControl());
            if (target != widgets_.end()) {
                gtk_label_set_mnemonic_widget(GTK_LABEL(widgets_[*it].inner), target->second.inner);
                it = pendingMnemonics_.erase(it);
            } else {
                ++it;
            }
        }
    }

    void ConnectPress(GtkWidget* box, Control& c) {
        gtk_widget_add_events(box, GDK_BUTTON_PRESS_MASK);
        g_signal_connect(
            box, "button-press-event",
            G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer data) -> gboolean {
                auto* b = static_cast<Binding*>(data);
                // Only the left button clicks; the press is consumed then and passed on otherwise.
                if (Live(b) && event->button == 1) {
                    b->control->UserClick();
                    return TRUE;
                }
                return FALSE;
            }),
            Bind(c));
    }

    void ApplyCaption(Control& c, Widgets& w) {
        const std::string mnemonic = MnemonicText(c.Caption());
        switch (c.Kind()) {
            case ControlKind::Label:
                // Only a plain label with a focus control keeps its mnemonic; styled labels and
                // labels without a target get markup, where '&' markers are removed rather than
                // turned into mnemonics.
                if (c.Style() == ui::TextStyle::Normal && c.FocusControl()) {
                    gtk_label_set_text_with_mnemonic(GTK_LABEL(w.inner), mnemonic.c_str());
                } else {
                    gtk_label_set_markup(GTK_LABEL(w.inner), Markup(c).c_str());
                }
                break;
            case ControlKind::Button:
            case ControlKind::CheckBox:
            case ControlKind::RadioButton:
                gtk_button_set_label(GTK_BUTTON(w.inner), mnemonic.c_str());
                gtk_button_set_use_underline(GTK_BUTTON(w.inner), TRUE);
                break;
            case ControlKind::GroupBox:
                // A group box frame shows the plain caption, without mnemonic.
                gtk_frame_set_label(GTK_FRAME(w.outer), ui::PlainCaption(c.Caption()).c_str());
                break;
            case ControlKind::TabSheet:
                if (w.label) {
                    gtk_label_set_text_with_mnemonic(GTK_LABEL(w.label), mnemonic.c_str());
                }
                break;
            default:
                break;
        }
    }

    void ApplyVisible(Control& c) {
        Widgets& w = widgets_[&c];
        // Visibility goes on the outer widget, so a frame or scrolled window hides with its
        // contents.
        gtk_widget_set_visible(w.outer, c.Visible());
        // In a notebook without tabs the sheet that appears is the page on show.
        if (c.Kind() == ControlKind::TabSheet && c.Visible() && c.Parent()) {
            auto notebook = widgets_.find(c.Parent());
            if (notebook != widgets_.end() && GTK_IS_NOTEBOOK(notebook->second.inner) &&
                !gtk_notebook_get_show_tabs(GTK_NOTEBOOK(notebook->second.inner))) {
                GtkNotebook* pages = GTK_NOTEBOOK(notebook->second.inner);
                // The page is found through the sheet's outer widget, which is what the notebook
                // was given as the page.
                gtk_notebook_set_current_page(pages, gtk_notebook_page_num(pages, w.outer));
            }
        }
    }

    void FillList(Control& c, Widgets& w) {
        // Only lists have a store; other controls ignore item changes.
        if (!w.store) {
            return;
        }
        GtkTreeModel* model = GTK_TREE_MODEL(w.store);
        // With the same number of rows each row is updated in place, which keeps the scroll
        // position and the selection.
        if (gtk_tree_model_iter_n_children(model, nullptr) == int(c.Items().size())) {
            // Same length: a tick or a text changed; updating in place keeps the scroll
            // position.
            GtkTreeIter iter;
            bool more = gtk_tree_model_get_iter_first(model, &iter);
            for (size_t i = 0; more; ++i) {
                gtk_list_store_set(w.store, &iter, 0, c.ItemChecked(i) ? TRUE : FALSE, 1,
                                   c.Items()[i].c_str(), -1);
                more = gtk_tree_model_iter_next(model, &iter);
            }
            return;
        }
        // With a different count the rows are rebuilt, and the model's selection is applied again
        // since clearing dropped it.
        gtk_list_store_clear(w.store);
        for (size_t i = 0; i < c.Items().size(); ++i) {
            GtkTreeIter iter;
            gtk_list_store_append(w.store, &iter);
            gtk_list_store_set(w.store, &iter, 0, c.ItemChecked(i) ? TRUE : FALSE, 1,
                               c.Items()[i].c_str(), -1);
        }
        SelectRow(c, w);
    }

    void SelectRow(Control& c, Widgets& w) {
        if (!GTK_IS_TREE_VIEW(w.inner)) {
            return;
        }
        GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(w.inner));
        // A negative index clears the selection; otherwise the row is selected and scrolled into
        // view.
        if (c.ItemIndex() < 0) {
            gtk_tree_selection_unselect_all(selection);
            return;
        }
        GtkTreePath* path = gtk_tree_path_new_from_indices(c.ItemIndex(), -1);
        gtk_tree_selection_select_path(selection, path);
        gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(w.inner), path, nullptr, FALSE, 0, 0);
        gtk_tree_path_free(path);
    }

    void ApplyValue(Control& c, Widgets& w) {
        if (GTK_IS_SPIN_BUTTON(w.inner)) {
            // The range is set before the value so the value is not clamped to the old range.
            gtk_spin_button_set_range(GTK_SPIN_BUTTON(w.inner), c.Min(), c.Max());
            gtk_spin_button_set_value(GTK_SPIN_BUTTON(w.inner), c.Value());
        } else if (GTK_IS_RANGE(w.inner)) {
            gtk_range_set_range(GTK_RANGE(w.inner), c.Min(), c.Max());
            gtk_range_set_value(GTK_RANGE(w.inner), c.Value());
        } else if (GTK_IS_PROGRESS_BAR(w.inner)) {
            // The span is at least 1, so Min equal to Max gives fraction 0 instead of a division
            // by zero: Min 0, Max 200, Value 50 gives 0.25.
            const double span = std::max(1, c.Max() - c.Min());
            gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(w.inner), (c.Value() - c.Min()) / span);
        }
    }

    void ApplyText(Control& c, Widgets& w) {
        if (GTK_IS_ENTRY(w.inner)) {
            gtk_entry_set_text(GTK_ENTRY(w.inner), c.Text().c_str());
        } else if (GTK_IS_TEXT_VIEW(w.inner)) {
            gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(w.inner)),
                                     c.Text().c_str(), -1);
        }
    }

    void ApplyPicture(Control& c, Widgets& w) {
        if (!GTK_IS_IMAGE(w.inner)) {
            return;
        }
        GdkPixbuf* pixbuf = PixbufOf(c.Picture());
        // A null pixbuf clears the image; the image keeps its own reference, so ours is dropped.
        gtk_image_set_from_pixbuf(GTK_IMAGE(w.inner), pixbuf);
        if (pixbuf) {
            g_object_unref(pixbuf);
        }
    }

    void ApplyCursor(Control& c, Widgets& w) {
        // A cursor needs the widget's GdkWindow, which exists only once the widget is realized.
        const bool hand = c.Cursor() == ui::PointerCursor::HandPoint;
        auto apply = [](GtkWidget* widget, bool hand) {
            GdkWindow* window = gtk_widget_get_window(widget);
            if (!window) {
                return;
            }
            GdkCursor* cursor =
                hand ? gdk_cursor_new_from_name(gtk_widget_get_display(widget), "pointer")
                     : nullptr;
            gdk_window_set_cursor(window, cursor);
            if (cursor) {
                g_object_unref(cursor);
            }
        };
        if (gtk_widget_get_realized(w.outer)) {
            apply(w.outer, hand);
        } else {
            // Not yet realized: the realize handler reads the control's cursor at that time and
            // sets it only when it is the hand.
            g_signal_connect(
                w.outer, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
                    auto* b = static_cast<Binding*>(data);
                    GdkWindow* window = gtk_widget_get_window(widget);
                    if (window && b->control->Cursor() == ui::PointerCursor::HandPoint) {
                        GdkCursor* cursor =
                            gdk_cursor_new_from_name(gtk_widget_get_display(widget), "pointer");
                        gdk_window_set_cursor(window, cursor);
                        if (cursor) {
                            g_object_unref(cursor);
                        }
                    }
                }),
                Bind(c));
        }
    }

    GtkFormHost& host_;
    ui::Form* form_;
    GtkWidget* window_ = nullptr;
    GtkWidget* content_ = nullptr;
    GtkWidget* defaultButton_ = nullptr;
    GtkWidget* cancelButton_ = nullptr;
    // Widgets for every built control, keyed by control; the root has none.
    std::map<Control*, Widgets> widgets_;
    // The first radio button of each parent, which later radio buttons under it join.
    std::map<Control*, GtkWidget*> radioGroups_;
    std::vector<Control*> pendingMnemonics_;
    std::vector<std::unique_ptr<Binding>> bindings_;
    bool updating_ = false;
};

GtkFormHost::GtkFormHost() = default;

// The timer goes first so Pump cannot run while the windows are torn down.
GtkFormHost::~GtkFormHost() {
    pump_.reset();
    windows_.clear();
}

GtkFormHost::Window& GtkFormHost::Open(ui::Form& form) {
    form.Reopen();
    // The host owns the window; the returned reference stays valid while it is in windows_, since
    // unique_ptr keeps its address.
    windows_.push_back(std::make_unique<Window>(*this, form));
    return *windows_.back();
}

void GtkFormHost::Pump() {
    // Handles every pending GTK event without blocking, then removes the windows whose forms
    // closed.
    while (gtk_events_pending()) {
        gtk_main_iteration_do(FALSE);
    }
    // Windows whose forms have closed go once no signal of theirs can still be running.
    std::erase_if(windows_, [](const std::unique_ptr<Window>& w) { return !w->ShownForm(); });
    // With no window left the timer stops until the next Show enables it again.
    if (windows_.empty() && pump_) {
        pump_->SetEnabled(false);
    }
}

// Windows are not removed here: FormClosed may run inside one of the window's own signals, so
// removal waits for Pump or ShowModal.
void GtkFormHost::Forget(Window*) {}

void GtkFormHost::ProcessPendingEvents() {
    // Drains pending GTK events without blocking; windows of closed forms stay until Pump or
    // ShowModal.
    while (gtk_events_pending()) {
        gtk_main_iteration_do(FALSE);
    }
}

void GtkFormHost::Show(ui::Form& form) {
    Window& window = Open(form);
    window.Present(nullptr);
    if (loop_) {
        // The timer is created on the first Show and reused. Without an event loop no timer runs,
        // and the window's events are handled only when something else runs GTK.
        if (!pump_) {
            pump_ = loop_->CreateTimer("GtkEvents", kTimerResolutionMs, [this] { Pump(); });
        }
        pump_->SetEnabled(true);
    }
}

void GtkFormHost::ShowModal(ui::Form& form) {
    GtkWidget* parent = nullptr;
    // The parent is the last open window in windows_, the most recently opened one still shown.
    for (const std::unique_ptr<Window>& w : windows_) {
        if (w->ShownForm()) {
            parent = w->Widget();
        }
    }
    Window& window = Open(form);
    window.Present(parent);
    // Worker threads of the program wait for the main thread while the modal loop runs.
    guint serve = 0;
    if (loop_) {
        // Runs the event loop's pending work every kTimerResolutionMs while GTK's loop has
        // control.
        serve = g_timeout_add(
            kTimerResolutionMs,
            [](gpointer loop) -> gboolean {
                static_cast<EventLoop*>(loop)->ProcessPending();
                return G_SOURCE_CONTINUE;
            },
            loop_);
    }
    struct Interrupt {
        // The watch reaches the form through this stack object, so the watch is removed before
        // return unless it has already fired and removed itself.
        ui::Form* form;
        bool fired = false;
    } interrupt{&form};
    guint watch = 0;
    if (interruptFd_ >= 0) {
        watch = g_unix_fd_add(
            interruptFd_, G_IO_IN,
            [](gint, GIOCondition, gpointer data) -> gboolean {
                auto* i = static_cast<Interrupt*>(data);
                i->fired = true;
                // An interrupt closes the form; the request stays for the event loop to act on.
                i->form->Close();
                return G_SOURCE_REMOVE;
            },
            &interrupt);
    }
    while (!form.Closed()) {
        // Blocks until an event arrives, and repeats until the form reports closed.
        gtk_main_iteration_do(TRUE);
    }
    if (watch != 0 && !interrupt.fired) {
        g_source_remove(watch);
    }
    if (serve != 0) {
        g_source_remove(serve);
    }
    // The modal form is about to go (it usually lives on the caller's stack).
    std::erase_if(windows_, [](const std::unique_ptr<Window>& w) { return !w->ShownForm(); });
    // Drains the events left by destroying the window, so it is gone from the screen before the
    // caller goes on.
    while (gtk_events_pending()) {
        gtk_main_iteration_do(FALSE);
    }
}

}  // namespace glimmerbox
