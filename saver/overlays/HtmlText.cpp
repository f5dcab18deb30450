/*
 * Lays out and draws a small HTML-like markup inside a rectangle, one line at a time. DrawHtmlText
 * prepares the text, then runs a LineLayout in measuring mode for each line to learn how much text
 * the line takes and how wide and tall it is. It then places the line by alignment and indent.
 * When drawing, it rewinds the markup state to the line's start and runs a second LineLayout over
 * exactly that text. HtmlState carries font, colours, and list and paragraph settings from line to
 * line; each tag handler edits it and may end the line.
 */
#include "saver/overlays/HtmlText.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "common/TextUtil.h"
#include "saver/overlays/HtmlTextMarkup.h"

namespace glimmerbox {

namespace {

// Each list level indents by this many pixels, so level 2 starts 24 pixels in.
constexpr int32_t kListIndent = 12;
// FillBands always paints this many bands, whatever the length.
constexpr int32_t kGradientBands = 64;
// Fonts are drawn between these sizes in points whatever the markup asks: a <BIG> a thousand
// times over must not make glyphs of megapixels.
constexpr int32_t kMinPoints = 1;
constexpr int32_t kMaxPoints = 200;
// Sizes and positions from the markup are kept to this range so that sums of them never
// overflow.
constexpr int32_t kNumberLimit = 100000;
// The face of the list bullet, which is drawn with no style bits whatever the run's style.
constexpr const char* kBulletFace = "Symbol";

enum class ParagraphAlign { Left, Right, Centre };
// Measure only advances positions and records sizes. Draw also paints, and only when the canvas
// has a target.
enum class LayoutMode { Measure, Draw };
enum class BandDirection { AcrossWidth, DownHeight };

// Everything the markup changes, carried from line to line. A background of alpha 0 is none.
struct HtmlState {
    FontDesc font;
    Color32 background = 0;
    // Saved by an opening F tag and restored by its closing tag. There is a single slot, so the
    // closing tag restores the save made by the latest opening one.
    Color32 backgroundBeforeFont = 0;
    // The colour and background from before a highlight, restored when the highlight closes.
    Color32 colourBeforeHighlight = kBlack32;
    Color32 backgroundBeforeHighlight = 0;
    // The background from before a P tag, restored by the closing P tag.
    Color32 backgroundBeforeParagraph = 0;
    bool subscript = false;
    bool superscript = false;
    bool shadow = false;
    bool hidden = false;
    bool inLink = false;
    // While this is set, DrawHtmlText fills each new line's whole box with the paragraph colour or
    // bands before drawing the line.
    bool paragraphBackground = false;
    Color32 paragraphFrom = 0;
    Color32 paragraphTo = 0;
    bool paragraphGradient = false;
    // DrawHtmlText reads this after measuring a line, so the alignment in effect at the line's end
    // places the whole line.
    ParagraphAlign align = ParagraphAlign::Left;
    // Pixels added to the line's left edge after alignment.
    int32_t indent = 0;
    int32_t listLevel = 0;
    // Counts opened links; closing a link does not lower it.
    int32_t links = 0;
};

struct LineResult {
    size_t consumed = 0;  // characters of the text the line took, its tags included
    int32_t width = 0;
    int32_t height = 0;
    // Extra room below the line for subscript: a quarter of the tallest subscript run's height.
    // supExtra is the same above the line for superscript.
    int32_t subExtra = 0;
    int32_t supExtra = 0;
    // The shown text without its tags, later joined into the result's plainText.
    std::string plain;
};

int32_t Limited(int64_t value) {
    // Example: 250000 gives 100000, and -250000 gives -100000.
    return int32_t(std::clamp<int64_t>(value, -kNumberLimit, kNumberLimit));
}

int32_t RoundHalfEven(double value) {
    // std::nearbyint rounds in the current mode. In the default mode, halves go to the even
    // neighbour, so 2.5 gives 2 and 3.5 gives 4. The clamp bounds huge values before the cast.
    return int32_t(std::clamp(std::nearbyint(value), double(-kNumberLimit), double(kNumberLimit)));
}

// A number written between quotes, such as INDENT="20".
std::optional<int32_t> QuotedNumber(const HtmlTag& tag, std::string_view name) {
    std::optional<std::string> value = tag.Attribute(name);
    if (!value) {
        return std::nullopt;
    }
    // A value that ParseInt32 rejects gives no number at all, not 0.
    std::optional<int32_t> number = ParseInt32(Trim(*value));
    if (!number) {
        return std::nullopt;
    }
    return Limited(*number);
}

// 64 bands from one colour to the other; band i starts round(i * length / 64) from the edge and
// is one pixel wider than length / 64 so that rounding leaves no gaps.
void FillBands(Bitmap32& target, const Rect& rect, Color32 from, Color32 to,
               BandDirection direction) {
    const int32_t length = direction == BandDirection::AcrossWidth ? rect.Width() : rect.Height();
    if (length <= 0 || rect.Empty()) {
        return;
    }
    auto channel = [](uint8_t a, uint8_t b, int32_t i) {
        // From 0 to 255, band 32 gives round(32 * 255 / 64) = round(127.5) = 128, and band 63
        // gives 251.
        return uint8_t(a + RoundHalfEven(double(i) * (int32_t(b) - int32_t(a)) / kGradientBands));
    };
    // For length 100, bandWidth is 2. Band 1 starts at round(1.5625) = 2 and ends at 4; band 63
    // starts at 98 and is cut at 100.
    const int32_t bandWidth = length / kGradientBands + 1;
    for (int32_t i = 0; i < kGradientBands; ++i) {
        Color32 colour =
            MakeColor32(channel(RedOf(from), RedOf(to), i), channel(GreenOf(from), GreenOf(to), i),
                        channel(BlueOf(from), BlueOf(to), i));
        int32_t start = RoundHalfEven(double(i) * length / kGradientBands);
        int32_t end = std::min(start + bandWidth, length);
        if (direction == BandDirection::AcrossWidth) {
            target.FillRect({rect.left + start, rect.top, rect.left + end, rect.bottom}, colour);
        } else {
            target.FillRect({rect.left, rect.top + start, rect.right, rect.top + end}, colour);
        }
    }
}

// What every line of one call shares.
struct HtmlEnvironment {
    TextRenderer& text;
    const HtmlCanvas& canvas;
    const HtmlTextOptions& options;
    // The full area given to DrawHtmlText. BodyTag fills it, and the X of an IN tag counts from
    // its left edge.
    Rect area;
    int32_t fitWidth = 0;  // the measuring box's width, also used when drawing (see LineLayout)

    FontDesc RunFont(const HtmlState& state) const {
        FontDesc font = state.font;
        // Only the font handed to the renderer is clamped. The state keeps the size the markup
        // built up, so later size tags add to and subtract from that size.
        font.size = std::clamp(font.size, kMinPoints, kMaxPoints);
        font.quality = options.quality;
        return font;
    }
    int32_t GhHeight(const HtmlState& state) const {
        // The height of "gh" in the current font. It is every line's starting height, the
        // reference for picture alignment, and the size DrawHtmlText uses for its stop test and
        // for empty text.
        return text.MeasureLine(RunFont(state), "gh").height;
    }
};

// One line, laid out in measuring mode to find what it takes and how big it is, then again in
// drawing mode over exactly the text the measuring took. Both passes make their fit decisions
// against the measuring box's width, so that the drawing pass never stops short of the text the
// measuring gave the line (a centred line's box is narrower than the area).
class LineLayout {
  public:
    LineLayout(const HtmlEnvironment& env, LayoutMode mode, std::string_view text, HtmlState& state,
               const Rect& box, const LineResult* measured)
        : env_(env), mode_(mode), text_(text), state_(state), box_(box), left_(box.left) {
        lineHeight_ = env_.GhHeight(state_);
        if (measured != nullptr) {
            measuredSub_ = measured->subExtra;
            measuredSup_ = measured->supExtra;
        }
        // The measuring pass gives a box with no height and no measured line, so baseline_ only
        // matters when drawing: it is the box bottom raised by the line's subscript room.
        baseline_ = box_.bottom - measuredSub_;
    }

    LineResult Run() {
        // Alternates between a run of text and the tag that follows it, until the text ends or
        // something marks the line full.
        while (pos_ < text_.size() && !full_) {
            TakeRun();
            if (full_) {
                break;
            }
            std::string_view rest = text_.substr(pos_);
            // A '<' with fewer than three characters after it cannot be a tag, so the rest of the
            // text is consumed without being shown.
            if (!rest.empty() && rest.front() == '<' && rest.size() < 3) {
                pos_ = text_.size();
            } else if (rest.size() >= 3 && rest.front() == '<') {
                size_t end = rest.find('>');
                // Without a closing '>', the rest of the text is taken as one tag.
                std::string_view tagText =
                    end == std::string_view::npos ? rest : rest.substr(0, end + 1);
                if (!HandleTag(HtmlTag(tagText))) {
                    break;  // the tag waits for the next line
                }
                pos_ = end == std::string_view::npos ? text_.size() : pos_ + end + 1;
            }
        }
        LineResult result;
        result.consumed = pos_;
        // The width leaves out a trailing blank, so alignment ignores it: "ab " counts as "ab".
        result.width = x_ - trailingBlank_;
        result.height = lineHeight_;
        result.subExtra = subExtra_;
        result.supExtra = supExtra_;
        result.plain = std::move(plain_);
        return result;
    }

  private:
    bool Drawing() const { return mode_ == LayoutMode::Draw && env_.canvas.target != nullptr; }
    bool WordWrap() const { return env_.options.wrap == HtmlWrap::WordWrap; }
    Bitmap32& Target() const { return *env_.canvas.target; }

    size_t NextTag() {
        // The cached position is reused until pos_ passes it, so the text is not searched again
        // for every run before the same tag.
        if (nextTag_ == std::string_view::npos || nextTag_ < pos_) {
            nextTag_ = text_.find('<', pos_);
            if (nextTag_ == std::string_view::npos) {
                nextTag_ = text_.size();
            }
        }
        return nextTag_;
    }

    // The text up to the next tag, or with word wrap up to and including the next blank when
    // that comes first.
    void TakeRun() {
        size_t tag = NextTag();
        size_t end = tag;
        if (WordWrap()) {
            size_t blank = text_.find(' ', pos_);
            if (blank != std::string_view::npos && blank < tag) {
                // The blank stays with its word, so with word wrap every run but a line's last
                // ends in a blank.
                end = blank + 1;
            }
        }
        if (end == pos_) {
            return;
        }
        std::string_view source = text_.substr(pos_, end - pos_);
        std::string shown = ReplaceRunEntities(source);
        // A run whose entities leave nothing to show is skipped with no effect on the line's size.
        if (shown.empty()) {
            pos_ = end;
            return;
        }
        const FontDesc font = RunFont();
        const Size size = env_.text.MeasureLine(font, shown, PrefixMode::Prefix);
        // Hidden runs still raise the line height and the sub and superscript room, so hidden text
        // keeps the spacing it would have had.
        lineHeight_ = std::max(lineHeight_, size.height);
        if (state_.subscript) {
            // A subscript run 20 high asks for 5 pixels below the line.
            subExtra_ = std::max(subExtra_, size.height / 4);
        }
        if (state_.superscript) {
            supExtra_ = std::max(supExtra_, size.height / 4);
        }
        if (state_.hidden) {
            pos_ = end;
            return;
        }
        const int32_t w = size.width;
        x_ += w;
        // A run fits in three cases: while the line's end stays left of the box edge; when the run
        // alone is as wide as the box or wider, so a long word still gets a line; or when the
        // previous run did not end in a blank, so the run carries on a word split by a tag.
        // Example: fitWidth 200, x_ 150, and an 80-wide "hello " after a blank gives 230, which
        // does not fit.
        const bool fits = x_ < env_.fitWidth || w >= env_.fitWidth || !endsInBlank_;
        // With word wrap, the run is given back and the line ends before it.
        if (!fits && WordWrap()) {
            x_ -= w;
            full_ = true;
            return;
        }
        // Without word wrap, an overflowing run is still drawn, and DrawRun shortens it with an
        // ellipsis.
        if (Drawing()) {
            DrawRun(font, shown);
        }
        left_ += w;
        pos_ = end;
        if (!fits && hadRun_) {
            pos_ = text_.size();  // without word wrap the line ends here, and so does the text
        }
        hasContent_ = true;
        hadRun_ = true;
        endsInBlank_ = shown.back() == ' ';
        trailingBlank_ =
            endsInBlank_ ? env_.text.MeasureLine(font, " ", PrefixMode::Prefix).width : 0;
        plain_ += shown;
    }

    FontDesc RunFont() const { return env_.RunFont(state_); }

    // Where a run's bottom edge lies: on the baseline, lowered for subscript, raised for
    // superscript and for a picture aligned to the top or the middle.
    int32_t RunBottom() const {
        // pictureOffset_ raises every run drawn after a TOP or MIDDLE picture on the same line.
        int32_t bottom = baseline_ - pictureOffset_;
        if (state_.subscript) {
            bottom += measuredSub_;
        }
        if (state_.superscript) {
            bottom -= measuredSup_;
        }
        return bottom;
    }

    void DrawRun(const FontDesc& font, const std::string& shown) {
        // Drawn bottom-aligned in a rectangle from the run's left to the box's right edge, so
        // clipping or the ellipsis works against that edge.
        Rect rect{left_, box_.top, box_.right, RunBottom()};
        TextFormat format;
        format.verticalAlign = VerticalAlign::Bottom;
        format.lineBreaks = LineBreaks::Ignore;
        format.prefix = PrefixMode::Prefix;
        format.overflow = WordWrap() ? Overflow::Clip : Overflow::EndEllipsis;
        // The shadow is drawn first and offset right and down, so the text lands over it. It is
        // drawn before the opaque background is set, so only the text itself gets a background
        // box.
        if (state_.shadow) {
            FontDesc shadow = font;
            shadow.colour = env_.options.shadowColour;
            int32_t offset = Limited(env_.options.shadowOffset);
            env_.text.DrawText(Target(), shadow, rect.Offset(offset, offset), shown, format);
        }
        if (AlphaOf(state_.background) != 0) {
            format.background = TextBackground::Opaque;
            format.backgroundColour = state_.background;
        }
        env_.text.DrawText(Target(), font, rect, shown, format);
    }

    // Returns false when the tag has to wait for the next line.
    bool HandleTag(const HtmlTag& tag) {
        switch (tag.First()) {
            case 'A':
                LinkTag(tag);
                break;
            case 'B':
                BTag(tag);
                break;
            case 'F':
                FontTag(tag);
                break;
            case 'H':
                HTag(tag);
                break;
            case 'I':
                return ITag(tag);
            case 'L':
                return ListItemTag(tag);
            case 'P':
                ParagraphTag(tag);
                break;
            case 'S':
                STag(tag);
                break;
            case 'U':
                UTag(tag);
                break;
            case 'Z':
                if (tag.IsSingleLetter('Z')) {
                    state_.hidden = !tag.Closing();
                }
                break;
            default:
                break;  // <E>, tags on R and every tag not known have no effect
        }
        return true;
    }

    void LinkTag(const HtmlTag& tag) {
        if (!tag.IsSingleLetter('A')) {
            return;
        }
        if (tag.Closing()) {
            // Closing a link restores the canvas font colour, not the colour from before the link.
            state_.font.style &= ~uint32_t(kFontUnderline);
            state_.font.colour = env_.canvas.font.colour;
            state_.inLink = false;
            return;
        }
        state_.font.style |= kFontUnderline;
        state_.font.colour = env_.options.linkColour;
        state_.inLink = true;
        ++state_.links;
    }

    void BTag(const HtmlTag& tag) {
        const char second = tag.Second();
        if (tag.IsSingleLetter('B')) {
            if (tag.Closing()) {
                state_.font.style &= ~uint32_t(kFontBold);
            } else {
                state_.font.style |= kFontBold;
            }
            return;
        }
        if (second == 'I') {
            // Each opening BI tag adds 2 points and each closing one takes 2 away, so matched
            // pairs cancel. Limited keeps long chains within kNumberLimit.
            state_.font.size = Limited(int64_t(state_.font.size) + (tag.Closing() ? -2 : 2));
            return;
        }
        if (tag.Closing()) {
            // Every other closing B tag resets the colour to the canvas font colour.
            state_.font.colour = env_.canvas.font.colour;
            return;
        }
        if (second == 'L') {
            state_.font.colour = env_.canvas.brushColour;
        } else if (second == 'O') {
            BodyTag(tag);
        } else if (second == 'R') {
            // Ends the line.
            full_ = true;
        }
    }

    void BodyTag(const HtmlTag& tag) {
        // Runs only when drawing, because it paints and changes no state.
        if (!Drawing()) {
            return;
        }
        std::optional<std::string> from = tag.Attribute("BGCOLOR");
        if (!from) {
            return;
        }
        const Rect& area = env_.area;
        // The fill covers the whole area, starting 2 pixels left of it. It paints over anything
        // already drawn there, earlier lines included.
        Rect rect{area.left - 2, area.top, area.right, area.bottom};
        std::optional<std::string> to = tag.Attribute("BGCOLORTO");
        if (!to) {
            Target().FillRect(rect, HtmlColour(*from));
            return;
        }
        std::optional<std::string> dir = tag.UpperAttribute("DIR");
        // A DIR that is absent, empty or H gives bands across the width; any other value gives
        // bands down the height.
        BandDirection direction = (!dir || dir->empty() || *dir == "H") ? BandDirection::AcrossWidth
                                                                        : BandDirection::DownHeight;
        FillBands(Target(), rect, HtmlColour(*from), HtmlColour(*to), direction);
    }

    void FontTag(const HtmlTag& tag) {
        const FontDesc& base = env_.canvas.font;
        if (tag.Closing()) {
            // Closing resets face, size and colour to the canvas font, not to what they were
            // before the opening tag.
            state_.font.face = base.face;
            state_.font.size = base.size;
            state_.font.colour = base.colour;
            state_.background = state_.backgroundBeforeFont;
            return;
        }
        state_.backgroundBeforeFont = state_.background;
        if (std::optional<std::string> face = tag.Attribute("FACE"); face && !face->empty()) {
            state_.font.face = *face;
        }
        if (std::optional<std::string> colour = tag.Attribute(" COLOR")) {
            state_.font.colour = HtmlColour(*colour);
        }
        if (std::optional<std::string> background = tag.Attribute("BGCOLOR")) {
            state_.background = HtmlColour(*background);
        }
        if (std::optional<int32_t> size = tag.NumberAttribute("SIZE")) {
            static constexpr int32_t kHtmlSizes[] = {8, 10, 12, 14, 16};
            // SIZE 1 to 5 picks a point size from the table, so 3 gives 12. Any other number is
            // taken as points, so 24 gives 24.
            state_.font.size = (*size >= 1 && *size <= 5) ? kHtmlSizes[*size - 1] : Limited(*size);
        }
    }

    void HTag(const HtmlTag& tag) {
        const char second = tag.Second();
        // Heading tags set bold, and their closing tag also ends the line.
        if (second >= '1' && second <= '6') {
            if (tag.Closing()) {
                state_.font.style &= ~uint32_t(kFontBold);
                full_ = true;
            } else {
                state_.font.style |= kFontBold;
            }
        } else if (second == 'I') {
            if (tag.Closing()) {
                state_.font.colour = state_.colourBeforeHighlight;
                state_.background = state_.backgroundBeforeHighlight;
            } else {
                // There is one level of saving, so a nested highlight's closing tag restores the
                // colours the outer highlight had set.
                state_.colourBeforeHighlight = state_.font.colour;
                state_.backgroundBeforeHighlight = state_.background;
                state_.font.colour = HighlightTextColour();
                state_.background = HighlightColour();
            }
        } else if (second == 'R' && !tag.Closing()) {
            full_ = true;
            if (Drawing()) {
                // A 1-pixel black rule, one pixel below the baseline and across the whole box.
                int32_t y = baseline_ + 1;
                Target().FillRect({box_.left, y, box_.right, y + 1}, kBlack32);
            }
        }
    }

    bool ITag(const HtmlTag& tag) {
        const char second = tag.Second();
        if (second == 'N') {
            if (!tag.Closing()) {
                std::optional<int32_t> n = QuotedNumber(tag, "X");
                // Only moves forward. With x_ at 40, X="100" continues the line at 100 pixels from
                // the area's left edge, while X="20" changes nothing.
                if (n && *n > x_) {
                    x_ = *n;
                    left_ = env_.area.left + *n;
                }
            }
            return true;
        }
        if (second == 'M') {
            // A closing picture tag does nothing.
            return tag.Closing() || PictureTag(tag);
        }
        if (tag.IsSingleLetter('I')) {
            if (tag.Closing()) {
                state_.font.style &= ~uint32_t(kFontItalic);
            } else {
                state_.font.style |= kFontItalic;
            }
        }
        return true;
    }

    bool PictureTag(const HtmlTag& tag) {
        const Bitmap32* picture = nullptr;
        // A picture comes only from a source starting SSYS: or LSYS: in any case, and only when a
        // systemIcon callback exists. The five prefix characters are dropped before the name is
        // passed on.
        std::string source = tag.Attribute("SRC").value_or(std::string());
        std::string upper = AsciiUpper(source);
        if (env_.options.systemIcon) {
            if (upper.starts_with("SSYS:")) {
                picture = env_.options.systemIcon(std::string_view(source).substr(5),
                                                  SystemIconSize::Small);
            } else if (upper.starts_with("LSYS:")) {
                picture = env_.options.systemIcon(std::string_view(source).substr(5),
                                                  SystemIconSize::Large);
            }
        }
        // Image lists, picture containers and downloaded pictures do not exist here: such
        // pictures are empty and take no room.
        if (picture == nullptr || picture->Empty()) {
            return true;
        }
        int32_t width = picture->Width();
        int32_t height = picture->Height();
        std::optional<int32_t> wantedWidth = QuotedNumber(tag, "WIDTH");
        std::optional<int32_t> wantedHeight = QuotedNumber(tag, "HEIGHT");
        // WIDTH and HEIGHT replace the picture's own size only when both are present and both are
        // at least 1.
        if (wantedWidth && wantedHeight && *wantedWidth >= 1 && *wantedHeight >= 1) {
            width = *wantedWidth;
            height = *wantedHeight;
        }
        const int32_t ppi = env_.canvas.pixelsPerInch;
        // Sizes are for 96 pixels per inch, so 16 pixels at 144 becomes 24.
        width = Limited(RoundHalfEven(double(width) * ppi / 96));
        height = Limited(RoundHalfEven(double(height) * ppi / 96));
        // A picture that would run past the edge of a line that already has content waits for the
        // next line. A picture at least as wide as the box is placed anyway.
        if (width < env_.fitWidth && x_ + width > env_.fitWidth && hasContent_) {
            full_ = true;
            return false;
        }
        if (Drawing() && width > 0 && height > 0) {
            // The drawn size is scaled by resolutionFactor, clamped to 0 to 16. The room taken on
            // the line stays at the unscaled width.
            const double factor = std::clamp(env_.options.resolutionFactor, 0.0, 16.0);
            Rect rect{left_, box_.top, left_ + Limited(RoundHalfEven(width * factor)),
                      box_.top + Limited(RoundHalfEven(height * factor))};
            Bitmap32 icon;
            icon.Assign(*picture);
            icon.SetDrawMode(DrawMode::Blend);
            Target().Draw(rect, icon.BoundsRect(), icon, StretchFilter::Linear);
        }
        x_ += width;
        left_ += width;
        lineHeight_ = std::max(lineHeight_, height);
        hasContent_ = true;
        std::optional<std::string> align = tag.UpperAttribute("ALIGN");
        if (align) {
            const int32_t room = lineHeight_ - env_.GhHeight(state_);
            if (align->starts_with("TOP")) {
                pictureOffset_ = room;
            } else if (align->starts_with("MIDDLE")) {
                pictureOffset_ = room / 2;
            }
        }
        return true;
    }

    bool ListItemTag(const HtmlTag& tag) {
        if (tag.Closing()) {
            full_ = true;
            return true;
        }
        // A second list item on the same line ends the line and waits, so each item starts a line
        // of its own.
        if (listItem_) {
            full_ = true;
            return false;
        }
        listItem_ = true;
        hasContent_ = true;
        // x_, used for fitting and for width, moves by the full level indent. left_, used for
        // drawing, moves one level less, then one more after the bullet, so both end at level x
        // 12; level 2 gives 24.
        x_ += kListIndent * state_.listLevel;
        left_ += kListIndent * (state_.listLevel - 1);
        if (Drawing() && !state_.hidden) {
            FontDesc bullet = RunFont();
            bullet.face = kBulletFace;
            bullet.style = 0;
            TextFormat format;
            format.verticalAlign = VerticalAlign::Bottom;
            format.lineBreaks = LineBreaks::Ignore;
            // Odd and even list levels use different marks.
            const char* mark = state_.listLevel % 2 != 0 ? "\xB7" : "o";
            env_.text.DrawText(Target(), bullet, {left_, box_.top, box_.right, RunBottom()}, mark,
                               format);
            left_ += kListIndent;
        }
        return true;
    }

    void ParagraphTag(const HtmlTag& tag) {
        if (!tag.IsSingleLetter('P')) {
            return;
        }
        if (tag.Closing()) {
            full_ = true;
            state_.paragraphBackground = false;
            state_.background = state_.backgroundBeforeParagraph;
            return;
        }
        if (std::optional<std::string> align = tag.UpperAttribute("ALIGN")) {
            // Checked in the order RIGHT, LEFT, CENTER, with the last match winning. A value
            // holding both RIGHT and LEFT therefore aligns left.
            if (align->find("RIGHT") != std::string::npos) {
                state_.align = ParagraphAlign::Right;
            }
            if (align->find("LEFT") != std::string::npos) {
                state_.align = ParagraphAlign::Left;
            }
            if (align->find("CENTER") != std::string::npos) {
                state_.align = ParagraphAlign::Centre;
            }
        }
        if (std::optional<int32_t> indent = QuotedNumber(tag, "INDENT")) {
            // The indent lasts until another P tag sets a new one.
            state_.indent = *indent;
        }
        state_.backgroundBeforeParagraph = state_.background;
        if (std::optional<std::string> from = tag.Attribute("BGCOLOR")) {
            state_.paragraphBackground = true;
            state_.paragraphFrom = HtmlColour(*from);
            std::optional<std::string> to = tag.Attribute("BGCOLORTO");
            state_.paragraphGradient = to.has_value();
            // Without BGCOLORTO both ends are the same colour, and FillParagraphBackground uses a
            // plain fill.
            state_.paragraphTo = to ? HtmlColour(*to) : state_.paragraphFrom;
            // From the current left edge rather than the box's, so that text drawn before the
            // tag on the same line stays visible.
            if (Drawing()) {
                FillParagraphBackground(
                    Target(), state_,
                    {std::max(left_, box_.left), box_.top, box_.right, box_.bottom});
            }
        }
    }

    void STag(const HtmlTag& tag) {
        const char second = tag.Second();
        // Any closing tag whose second letter is U clears both subscript and superscript, a
        // closing SH clears the shadow, and any other closing S tag clears strike-out.
        if (tag.Closing()) {
            if (second == 'U') {
                state_.subscript = false;
                state_.superscript = false;
            } else if (second == 'H') {
                state_.shadow = false;
            } else {
                state_.font.style &= ~uint32_t(kFontStrikeOut);
            }
            return;
        }
        // SUB and SUP are matched by their exact opening text, so a SUB or SUP tag carrying
        // anything extra does not switch sub- or superscript on.
        if (tag.StartsWith("<SUB>")) {
            state_.subscript = true;
        } else if (tag.StartsWith("<SUP>")) {
            state_.superscript = true;
        } else if (second == 'H') {
            state_.shadow = true;
        } else if (tag.IsSingleLetter('S')) {
            state_.font.style |= kFontStrikeOut;
        }
    }

    void UTag(const HtmlTag& tag) {
        const bool underline = tag.IsSingleLetter('U');
        if (tag.Closing()) {
            // A closing tag other than U lowers the list level. At level 0, it clears underline
            // instead.
            if (!underline && state_.listLevel > 0) {
                --state_.listLevel;
            } else {
                state_.font.style &= ~uint32_t(kFontUnderline);
            }
            return;
        }
        if (underline) {
            state_.font.style |= kFontUnderline;
        } else {
            // The cap of 100000 / 12 = 8333 keeps the list indent within kNumberLimit. Opening a
            // list also ends the line, so the list starts on a new one.
            state_.listLevel = std::min(state_.listLevel + 1, kNumberLimit / kListIndent);
            full_ = true;
        }
    }

  public:
    // DrawHtmlText uses this to fill a whole line's box before drawing it. ParagraphTag uses it
    // for the rest of the line on which the tag appears.
    static void FillParagraphBackground(Bitmap32& target, const HtmlState& state, const Rect& box) {
        if (state.paragraphGradient) {
            FillBands(target, box, state.paragraphFrom, state.paragraphTo,
                      BandDirection::AcrossWidth);
        } else {
            target.FillRect(box, state.paragraphFrom);
        }
    }

  private:
    const HtmlEnvironment& env_;
    const LayoutMode mode_;
    const std::string_view text_;
    HtmlState& state_;
    const Rect box_;
    size_t pos_ = 0;
    size_t nextTag_ = std::string_view::npos;
    int32_t measuredSub_ = 0;
    int32_t measuredSup_ = 0;
    int32_t baseline_ = 0;
    // Width taken so far from the line's start. It drives fitting and the line's width and ignores
    // where the line is drawn.
    int32_t x_ = 0;
    // Where the next run is drawn in target pixels, starting at the box's left.
    int32_t left_ = 0;
    int32_t lineHeight_ = 0;
    int32_t subExtra_ = 0;
    int32_t supExtra_ = 0;
    int32_t pictureOffset_ = 0;
    int32_t trailingBlank_ = 0;
    // Set when the line must end; Run stops at its next check.
    bool full_ = false;
    // When the last run did not end in a blank, the next run carries on that word and always fits.
    bool endsInBlank_ = false;
    bool hasContent_ = false;  // a run, a picture or a list item
    // Set by text runs only; pictures and list items do not set it.
    bool hadRun_ = false;
    // Allows one list item per line.
    bool listItem_ = false;
    std::string plain_;
};

}  // namespace

HtmlTextResult DrawHtmlText(TextRenderer& text, const HtmlCanvas& canvas, std::string_view html,
                            const Rect& area, const HtmlTextOptions& options) {
    HtmlEnvironment env{text, canvas, options, area};
    // Lines start 1 pixel inside the area, and fitWidth is measured from there to the right edge.
    const int32_t layoutLeft = area.left + 1;
    env.fitWidth = area.right - layoutLeft;
    const bool drawing = options.pass == HtmlPass::Draw && canvas.target != nullptr;

    const std::string prepared = PrepareHtmlText(html);
    const std::string_view all(prepared);
    HtmlState state;
    state.font = canvas.font;
    HtmlTextResult result;
    int32_t y = area.top;
    size_t pos = 0;
    bool firstLine = true;
    while (pos < all.size()) {
        const std::string_view rest = all.substr(pos);
        // Saved so the drawing pass can replay the line's tags from the same state the measuring
        // pass started with.
        const HtmlState lineStart = state;
        // The measuring box has no height; only its left, top and right matter.
        LineResult line = LineLayout(env, LayoutMode::Measure, rest, state,
                                     {layoutLeft, y, area.right, y}, nullptr)
                              .Run();
        if (line.consumed == 0) {
            line.consumed = rest.size();  // cannot happen: every line takes something
        }
        line.height += options.lineSpacing;
        int32_t lineLeft = layoutLeft;
        if (state.align == ParagraphAlign::Right && area.right - line.width > lineLeft) {
            lineLeft = area.right - line.width;
        } else if (state.align == ParagraphAlign::Centre) {
            const int32_t spare = area.right - layoutLeft - line.width;
            if (spare > 0) {
                lineLeft += spare / 2;
            }
        }
        // The indent is added after alignment, so it also shifts right-aligned and centred lines.
        lineLeft += state.indent;
        const int32_t lineTotal = line.height + line.supExtra + line.subExtra;
        if (drawing) {
            // Replaying exactly the consumed text from the restored state leaves the state where
            // the measuring pass left it.
            state = lineStart;
            const Rect box{lineLeft, y, area.right, y + lineTotal};
            if (state.paragraphBackground) {
                LineLayout::FillParagraphBackground(*canvas.target, state, box);
            }
            LineLayout(env, LayoutMode::Draw, rest.substr(0, line.consumed), state, box, &line)
                .Run();
        }
        if (!firstLine) {
            result.plainText += '\r';
        }
        firstLine = false;
        result.plainText += line.plain;
        result.XSize = std::max(result.XSize, line.width);
        y += lineTotal;
        result.YSize += lineTotal;
        pos += line.consumed;
        // When drawing, the loop stops once another line of at least "gh" height would cross the
        // bottom. Measuring lays out the whole text.
        if (drawing && y + env.GhHeight(state) > area.bottom) {
            break;
        }
    }
    if (result.YSize == 0) {
        // Empty text still reports one line of height, with a width of 0.
        result.YSize = env.GhHeight(state);
    }
    return result;
}

}  // namespace glimmerbox
