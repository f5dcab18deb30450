#pragma once
// How a host that lays controls out with containers rather than at fixed pixels keeps the
// designed arrangement: the children of a container become rows (controls whose designed
// heights overlap), each row columns (controls whose designed widths overlap), each column its
// controls from top to bottom.

#include <vector>

#include "ui/Form.h"

namespace glimmerbox::ui {

struct LayoutColumn {
    std::vector<Control*> controls;  // top to bottom
};

struct LayoutRow {
    std::vector<LayoutColumn> columns;  // left to right
};

// Hidden children keep their place, so that showing one later does not reorder anything.
std::vector<LayoutRow> ArrangeRows(const std::vector<Control*>& children);

}  // namespace glimmerbox::ui
