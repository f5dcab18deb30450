#pragma once
// Text in a small, forgiving subset of HTML, laid out and drawn into a picture: styled runs,
// line breaks, word wrap, paragraph alignment and backgrounds, lists, links, headings, rules,
// sub- and superscript, shadows and the common character entities. Feed descriptions are
// written by strangers, so anything the renderer does not know is dropped without a word. It
// also measures without drawing, which is how the RSS box finds its size.
//
// Tags are known by their first letter or two (<STRONG> is a tag on S, <INPUT> one on IN), and
// attribute values are read between double quotes only: <FONT COLOR=red> has an empty colour,
// which is black. Every run is drawn with the prefix rule, so "AT&T" shows "AT" and an
// underlined "T" while "&amp;" shows one "&".

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "gfx/Bitmap32.h"
#include "gfx/text/TextRenderer.h"

namespace glimmerbox {

// The drawing surface's state the text starts from. DrawHtmlText changes only the pixels of
// `target`: the font and the brush the caller set are what they were when it returns.
struct HtmlCanvas {
    Bitmap32* target = nullptr;      // may be null when only measuring
    FontDesc font;                   // the starting font and the base font closing tags return to
    Color32 brushColour = kWhite32;  // <BLINK> text takes this colour
    int32_t pixelsPerInch = 96;      // pictures are scaled by this / 96
};

enum class HtmlPass { Draw, MeasureOnly };
// WordWrap breaks lines at blanks to fit the width; NoWrap lets a line run on, drawn with an
// ellipsis where it leaves the area, and drops the text after a run that overflows it.
enum class HtmlWrap { WordWrap, NoWrap };
enum class SystemIconSize { Small, Large };

// The shell's icon for a file or folder path (or a system icon index written as a number); null
// when there is none. Pictures from other sources are always empty.
using SystemIconLookup = std::function<const Bitmap32*(std::string_view path, SystemIconSize size)>;

struct HtmlTextOptions {
    HtmlPass pass = HtmlPass::Draw;
    HtmlWrap wrap = HtmlWrap::WordWrap;
    Color32 linkColour = MakeColor32(0, 0, 255);
    Color32 shadowColour = kBlack32;                 // the <SHAD> tag's
    int32_t shadowOffset = 0;                        // pixels right and down
    int32_t lineSpacing = 0;                         // pixels added to every line's height
    FontQuality quality = FontQuality::Antialiased;  // every run is measured and drawn with it
    double resolutionFactor = 1.0;                   // scale of pictures drawn through a bitmap
    SystemIconLookup systemIcon;                     // empty: system icons are empty pictures
};

struct HtmlTextResult {
    int32_t XSize = 0;      // the widest line's width
    int32_t YSize = 0;      // the height of all laid-out lines; never 0
    std::string plainText;  // the text without its tags, a CR between lines
};

// Lays out the text in `area` (left, top, right, bottom) and, unless only measuring, draws it
// into the canvas's target. Drawing stops at the first line that would pass the area's bottom;
// measuring lays out the whole text.
HtmlTextResult DrawHtmlText(TextRenderer& text, const HtmlCanvas& canvas, std::string_view html,
                            const Rect& area, const HtmlTextOptions& options);

}  // namespace glimmerbox
