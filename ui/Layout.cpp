/*
 * Groups a container's children into rows, columns and top-to-bottom order by their designed
 * bounds. One banding routine serves both directions. Bands sorts by start and opens a new band
 * only when an item starts at or after the furthest end seen so far, so items chained by overlap
 * share a band. Zero or negative sizes count as one pixel, so empty controls still get a place.
 */
#include "ui/Layout.h"

#include <algorithm>

namespace glimmerbox::ui {

namespace {

template <typename Start, typename End>
std::vector<std::vector<Control*>> Bands(std::vector<Control*> controls, Start start, End end) {
    std::stable_sort(controls.begin(), controls.end(),
                     [&](Control* a, Control* b) { return start(a) < start(b); });
    std::vector<std::vector<Control*>> bands;
    int32_t bandEnd = 0;
    for (Control* control : controls) {
        // With tops 0–20, 10–30 and 30–40, the first two share a band ending at 30; the third
        // starts at 30 and opens a new band, because touching edges do not overlap.
        if (bands.empty() || start(control) >= bandEnd) {
            bands.emplace_back();
            bandEnd = end(control);
        }
        bands.back().push_back(control);
        bandEnd = std::max(bandEnd, end(control));
    }
    return bands;
}

}  // namespace

std::vector<LayoutRow> ArrangeRows(const std::vector<Control*>& children) {
    std::vector<LayoutRow> rows;
    auto top = [](Control* c) { return c->Bounds().top; };
    auto bottom = [](Control* c) { return std::max(c->Bounds().Bottom(), c->Bounds().top + 1); };
    auto left = [](Control* c) { return c->Bounds().left; };
    auto right = [](Control* c) { return std::max(c->Bounds().Right(), c->Bounds().left + 1); };
    for (std::vector<Control*>& band : Bands(children, top, bottom)) {
        LayoutRow row;
        for (std::vector<Control*>& column : Bands(band, left, right)) {
            // The column came out ordered by left edge, so it is re-sorted by top; stable_sort
            // keeps the children's order for equal tops.
            std::stable_sort(column.begin(), column.end(), [](Control* a, Control* b) {
                return a->Bounds().top < b->Bounds().top;
            });
            row.columns.push_back(LayoutColumn{std::move(column)});
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace glimmerbox::ui
