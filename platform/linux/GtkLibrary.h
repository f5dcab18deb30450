/*
 * Declares GTK's functions as one list that drives both the table's layout and, in GtkLibrary.cpp,
 * the resolution of each entry from the loaded library. Adding a name to the list adds a field
 * here and a lookup there, and it lets GtkCalls.h route that call through the table.
 * LoadGtkLibrary loads the table once and caches it in a function-local static, so every later
 * call returns that same pointer, null included: a failed load is not retried. Callers test that
 * pointer before anything reaches GTK through LoadedGtk.
 */
#pragma once
// GTK, loaded when a dialog or a form is first needed. Linked into the program, GTK and the
// libraries it needs in turn (70 of the 76 the program used) were mapped and relocated at every
// start, some 15 ms before a show could begin, for the few runs that show a dialog.
//
// The GTK sources call GTK as usual: GtkCalls.h, which the build makes from the list below,
// sends each listed function (those GTK's own macros name included) through the loaded table.
// A function missing from the list is an undefined reference when the program is linked.

#include <glib-unix.h>
#include <gtk/gtk.h>

#include "platform/linux/SharedLibrary.h"

// clang-format off
#define GLIMMERBOX_GTK_FUNCTIONS(FUNCTION) \
    FUNCTION(g_free) \
    FUNCTION(g_markup_escape_text) \
    FUNCTION(g_object_ref_sink) \
    FUNCTION(g_object_unref) \
    FUNCTION(g_signal_connect_data) \
    FUNCTION(g_slist_free) \
    FUNCTION(g_source_remove) \
    FUNCTION(g_timeout_add) \
    FUNCTION(g_type_check_instance_cast) \
    FUNCTION(g_type_check_instance_is_a) \
    FUNCTION(g_unix_fd_add) \
    FUNCTION(gdk_cursor_new_from_name) \
    FUNCTION(gdk_pixbuf_get_pixels) \
    FUNCTION(gdk_pixbuf_get_rowstride) \
    FUNCTION(gdk_pixbuf_new) \
    FUNCTION(gdk_window_set_cursor) \
    FUNCTION(gtk_box_get_type) \
    FUNCTION(gtk_box_new) \
    FUNCTION(gtk_box_pack_start) \
    FUNCTION(gtk_button_clicked) \
    FUNCTION(gtk_button_get_type) \
    FUNCTION(gtk_button_new_with_mnemonic) \
    FUNCTION(gtk_button_set_always_show_image) \
    FUNCTION(gtk_button_set_image) \
    FUNCTION(gtk_button_set_label) \
    FUNCTION(gtk_button_set_use_underline) \
    FUNCTION(gtk_cell_renderer_text_new) \
    FUNCTION(gtk_cell_renderer_toggle_new) \
    FUNCTION(gtk_check_button_new_with_mnemonic) \
    FUNCTION(gtk_container_add) \
    FUNCTION(gtk_container_get_type) \
    FUNCTION(gtk_container_set_border_width) \
    FUNCTION(gtk_dialog_get_type) \
    FUNCTION(gtk_dialog_response) \
    FUNCTION(gtk_dialog_run) \
    FUNCTION(gtk_entry_get_text) \
    FUNCTION(gtk_entry_get_type) \
    FUNCTION(gtk_entry_new) \
    FUNCTION(gtk_entry_set_text) \
    FUNCTION(gtk_event_box_new) \
    FUNCTION(gtk_events_pending) \
    FUNCTION(gtk_file_chooser_add_filter) \
    FUNCTION(gtk_file_chooser_dialog_new) \
    FUNCTION(gtk_file_chooser_get_filename) \
    FUNCTION(gtk_file_chooser_get_filenames) \
    FUNCTION(gtk_file_chooser_get_type) \
    FUNCTION(gtk_file_chooser_set_current_folder) \
    FUNCTION(gtk_file_chooser_set_select_multiple) \
    FUNCTION(gtk_file_filter_add_pattern) \
    FUNCTION(gtk_file_filter_new) \
    FUNCTION(gtk_file_filter_set_name) \
    FUNCTION(gtk_frame_get_type) \
    FUNCTION(gtk_frame_new) \
    FUNCTION(gtk_frame_set_label) \
    FUNCTION(gtk_frame_set_shadow_type) \
    FUNCTION(gtk_image_get_type) \
    FUNCTION(gtk_image_new) \
    FUNCTION(gtk_image_new_from_icon_name) \
    FUNCTION(gtk_image_set_from_pixbuf) \
    FUNCTION(gtk_init_check) \
    FUNCTION(gtk_label_get_type) \
    FUNCTION(gtk_label_new) \
    FUNCTION(gtk_label_new_with_mnemonic) \
    FUNCTION(gtk_label_set_line_wrap) \
    FUNCTION(gtk_label_set_markup) \
    FUNCTION(gtk_label_set_max_width_chars) \
    FUNCTION(gtk_label_set_mnemonic_widget) \
    FUNCTION(gtk_label_set_text_with_mnemonic) \
    FUNCTION(gtk_label_set_xalign) \
    FUNCTION(gtk_label_set_yalign) \
    FUNCTION(gtk_list_store_append) \
    FUNCTION(gtk_list_store_clear) \
    FUNCTION(gtk_list_store_new) \
    FUNCTION(gtk_list_store_set) \
    FUNCTION(gtk_main_iteration) \
    FUNCTION(gtk_main_iteration_do) \
    FUNCTION(gtk_message_dialog_new) \
    FUNCTION(gtk_notebook_append_page) \
    FUNCTION(gtk_notebook_get_show_tabs) \
    FUNCTION(gtk_notebook_get_type) \
    FUNCTION(gtk_notebook_new) \
    FUNCTION(gtk_notebook_page_num) \
    FUNCTION(gtk_notebook_set_current_page) \
    FUNCTION(gtk_notebook_set_show_border) \
    FUNCTION(gtk_notebook_set_show_tabs) \
    FUNCTION(gtk_progress_bar_get_type) \
    FUNCTION(gtk_progress_bar_new) \
    FUNCTION(gtk_progress_bar_set_fraction) \
    FUNCTION(gtk_radio_button_get_type) \
    FUNCTION(gtk_radio_button_new_with_mnemonic) \
    FUNCTION(gtk_radio_button_new_with_mnemonic_from_widget) \
    FUNCTION(gtk_range_get_type) \
    FUNCTION(gtk_range_get_value) \
    FUNCTION(gtk_range_set_range) \
    FUNCTION(gtk_range_set_value) \
    FUNCTION(gtk_scale_add_mark) \
    FUNCTION(gtk_scale_get_type) \
    FUNCTION(gtk_scale_new_with_range) \
    FUNCTION(gtk_scale_set_digits) \
    FUNCTION(gtk_scale_set_draw_value) \
    FUNCTION(gtk_scrolled_window_get_type) \
    FUNCTION(gtk_scrolled_window_new) \
    FUNCTION(gtk_scrolled_window_set_policy) \
    FUNCTION(gtk_scrolled_window_set_shadow_type) \
    FUNCTION(gtk_spin_button_get_type) \
    FUNCTION(gtk_spin_button_get_value) \
    FUNCTION(gtk_spin_button_new_with_range) \
    FUNCTION(gtk_spin_button_set_digits) \
    FUNCTION(gtk_spin_button_set_range) \
    FUNCTION(gtk_spin_button_set_value) \
    FUNCTION(gtk_text_buffer_get_bounds) \
    FUNCTION(gtk_text_buffer_get_text) \
    FUNCTION(gtk_text_buffer_set_text) \
    FUNCTION(gtk_text_view_get_buffer) \
    FUNCTION(gtk_text_view_get_editable) \
    FUNCTION(gtk_text_view_get_type) \
    FUNCTION(gtk_text_view_new) \
    FUNCTION(gtk_text_view_set_cursor_visible) \
    FUNCTION(gtk_text_view_set_editable) \
    FUNCTION(gtk_text_view_set_wrap_mode) \
    FUNCTION(gtk_toggle_button_get_active) \
    FUNCTION(gtk_toggle_button_get_type) \
    FUNCTION(gtk_toggle_button_set_active) \
    FUNCTION(gtk_tree_model_get_iter_first) \
    FUNCTION(gtk_tree_model_get_path) \
    FUNCTION(gtk_tree_model_get_type) \
    FUNCTION(gtk_tree_model_iter_n_children) \
    FUNCTION(gtk_tree_model_iter_next) \
    FUNCTION(gtk_tree_path_free) \
    FUNCTION(gtk_tree_path_get_indices) \
    FUNCTION(gtk_tree_path_new_from_indices) \
    FUNCTION(gtk_tree_selection_get_selected) \
    FUNCTION(gtk_tree_selection_select_path) \
    FUNCTION(gtk_tree_selection_unselect_all) \
    FUNCTION(gtk_tree_view_get_selection) \
    FUNCTION(gtk_tree_view_get_type) \
    FUNCTION(gtk_tree_view_insert_column_with_attributes) \
    FUNCTION(gtk_tree_view_new_with_model) \
    FUNCTION(gtk_tree_view_scroll_to_cell) \
    FUNCTION(gtk_tree_view_set_headers_visible) \
    FUNCTION(gtk_widget_add_events) \
    FUNCTION(gtk_widget_destroy) \
    FUNCTION(gtk_widget_get_display) \
    FUNCTION(gtk_widget_get_realized) \
    FUNCTION(gtk_widget_get_window) \
    FUNCTION(gtk_widget_grab_default) \
    FUNCTION(gtk_widget_grab_focus) \
    FUNCTION(gtk_widget_hide) \
    FUNCTION(gtk_widget_is_sensitive) \
    FUNCTION(gtk_widget_is_visible) \
    FUNCTION(gtk_widget_set_can_default) \
    FUNCTION(gtk_widget_set_halign) \
    FUNCTION(gtk_widget_set_margin_start) \
    FUNCTION(gtk_widget_set_sensitive) \
    FUNCTION(gtk_widget_set_size_request) \
    FUNCTION(gtk_widget_set_visible) \
    FUNCTION(gtk_widget_show) \
    FUNCTION(gtk_widget_show_all) \
    FUNCTION(gtk_window_get_focus) \
    FUNCTION(gtk_window_get_type) \
    FUNCTION(gtk_window_new) \
    FUNCTION(gtk_window_set_modal) \
    FUNCTION(gtk_window_set_position) \
    FUNCTION(gtk_window_set_resizable) \
    FUNCTION(gtk_window_set_title) \
    FUNCTION(gtk_window_set_transient_for) \
    FUNCTION(gtk_window_set_type_hint)
// clang-format on

namespace glimmerbox {

// decltype of the global function's address gives each field exactly the pointer type the GTK
// headers declare, so a resolved symbol is called with its real signature and a changed header
// changes the field with it. The leading "::" is needed because the field has the same name as the
// function. Without it, the name inside the struct would refer to the field being declared rather
// than to GTK's declaration.
#define GLIMMERBOX_GTK_MEMBER(symbol) decltype(&::symbol) symbol;
struct GtkLibrary {
    // Expands the list into member declarations in list order. For example,
    // FUNCTION(gtk_widget_show) becomes a field "gtk_widget_show" of type pointer to
    // gtk_widget_show's declared signature.
    GLIMMERBOX_GTK_FUNCTIONS(GLIMMERBOX_GTK_MEMBER)
};
#undef GLIMMERBOX_GTK_MEMBER

// GTK, loaded on the first call; null when it is not installed or lacks a function. The
// dialogs then report on the standard error output instead.
const GtkLibrary* LoadGtkLibrary();

// The table GtkCalls.h calls through: only once LoadGtkLibrary succeeded.
inline const GtkLibrary& LoadedGtk() {
    // Dereferences without checking. It may be called only after LoadGtkLibrary has returned
    // non-null; the cached pointer never changes afterwards, so one successful check covers every
    // later call. Because the load is attempted once and kept, this call costs only a static read
    // after the first load and never reloads the library.
    return *LoadGtkLibrary();
}

}  // namespace glimmerbox
