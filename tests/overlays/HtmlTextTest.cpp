/*
 * Tests the HTML-like text renderer: entity replacement against a slow pass-by-pass reference,
 * colour and tag parsing, and drawing through the FreeType text service into white pictures.
 * Antialiasing is off, so each glyph pixel carries its run's exact colour and BoundsOfColour and
 * InkOf can find text, shadows, links and backgrounds by colour alone. Many checks compare drawn
 * HTML with the same text drawn plainly, or a measure-only pass with a drawing pass, so both
 * passes must lay out lines the same way. The returned plain text joins its lines with "\r".
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/TextUtil.h"
#include "gfx/text/FreeTypeTextRenderer.h"
#include "saver/overlays/HtmlText.h"
#include "saver/overlays/HtmlTextMarkup.h"
#include "tests/support/TestPictures.h"

namespace glimmerbox {
namespace {

constexpr Color32 kRed = MakeColor32(255, 0, 0);
constexpr Color32 kBlue = MakeColor32(0, 0, 255);

// The entities replaced the slow way: the first occurrence of each, pass after pass, until a
// pass finds none.
std::string ReplaceByPasses(std::string text) {
    // Each name is searched in a lowercased copy, so matching ignores case while the replacement
    // goes into the original text; "&amp;" yields two ampersands, and these can start further
    // entities.
    static const std::pair<std::string, std::string> kEntities[] = {
        {"&amp;", "&&"},    {"&quot;", "\""},   {"&sect;", "\xA7"}, {"&permil;", "\x89"},
        {"&reg;", "\xAE"},  {"&copy;", "\xA9"}, {"&para;", "\xB6"}, {"&trade;", "\x99"},
        {"&euro;", "\x80"}, {"&mdash;", "-"},
    };
    bool replaced = true;
    // A pass tries every entity once, replacing only its first occurrence; passes repeat until one
    // replaces nothing or no "&" is left. For "&amp;quot;" the first pass gives "&&quot;", and the
    // "&quot;" check of that same pass finds the entity at offset 1, giving "&\"".
    while (replaced && text.find('&') != std::string::npos) {
        replaced = false;
        for (const auto& [name, replacement] : kEntities) {
            std::string lower = AsciiLower(text);
            size_t at = lower.find(name);
            if (at != std::string::npos) {
                text.replace(at, name.size(), replacement);
                replaced = true;
            }
        }
    }
    return text;
}

TEST(HtmlEntities, AreReplacedAsRepeatedPassesReplaceThem) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"&amp;", "&&"},
        {"AT&T", "AT&T"},
        {"&AMP;&Quot;&copy;&reg;&trade;&euro;&sect;&para;&permil;&mdash;",
         "&&\"\xA9\xAE\x99\x80\xA7\xB6\x89-"},
        {"&amp;quot;", "&\""},  // the second "&" of "&amp;" starts "&quot;"
        {"&amp;amp;", "&&&"},
        {"&unknown; & &amp", "&unknown; & &amp"},
        {"&nbsp;&lt;&gt;", "&nbsp;&lt;&gt;"},  // these belong to the runs
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReplaceHtmlEntities(c.text), c.expected) << c.text;
        EXPECT_EQ(ReplaceByPasses(c.text), c.expected) << c.text;
    }
    // Random mixtures of entity pieces, where replacements complete other entities.
    const char* pieces[] = {"&", "amp;", "AMP;", "quot;", "copy;", "a", ";", " ", "&amp;"};
    // A fixed seed makes failures repeat; texts of up to 11 pieces let replacement output join
    // later text into new entities.
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        int length = int(random() % 12);
        for (int i = 0; i < length; ++i) {
            text += pieces[random() % std::size(pieces)];
        }
        ASSERT_EQ(ReplaceHtmlEntities(text), ReplaceByPasses(text)) << text;
    }
}

TEST(HtmlEntities, RunEntitiesAndPreparation) {
    // Run entities are only nbsp, lt and gt, matched in any case; "&amp;" is left for
    // ReplaceHtmlEntities.
    EXPECT_EQ(ReplaceRunEntities("a&nbsp;b&LT;c&gt;d&amp;"), "a b<c>d&amp;");
    // "<#" loses its "<" together with the first ">" after it; with no ">" after it, only the "<"
    // goes.
    EXPECT_EQ(PrepareHtmlText("x<#field>y>z"), "x#fieldy>z");
    EXPECT_EQ(PrepareHtmlText("<#open"), "#open");
    // "\r\n" and a lone "\r" each become "<BR>", while a lone "\n" is dropped.
    EXPECT_EQ(PrepareHtmlText("one\r\ntwo\nthree\rfour"), "one<BR>twothree<BR>four");
}

TEST(HtmlMarkup, ColourValues) {
    struct Case {
        const char* value;
        Color32 expected;
    } cases[] = {
        {"#FF0000", kRed},
        {"#ff0000", kRed},
        {"#0080Ff", MakeColor32(0, 0x80, 0xFF)},
        {"clred", kRed},
        {"CLRED", kRed},
        {"clNavy", MakeColor32(0, 0, 0x80)},
        {"clinfobk", MakeColor32(0xFF, 0xFF, 0xE1)},
        {"clbtnface", MakeColor32(0xC0, 0xC0, 0xC0)},
        {"red", kBlack32},
        {"", kBlack32},
        {"#FF00", kBlack32},
        {"#GG0000", kBlack32},
        {"clnothing", kBlack32},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HtmlColour(c.value), c.expected) << c.value;
    }
}

TEST(HtmlMarkup, AttributesAreQuotedExceptSize) {
    HtmlTag font(R"(<font color=red bgcolor="clYellow" size=4 face="Times New Roman">)");
    // First and Second are the first two letters of the tag name, uppercased, whether the tag
    // opens or closes.
    EXPECT_FALSE(font.Closing());
    EXPECT_EQ(font.First(), 'F');
    EXPECT_EQ(font.Second(), 'O');
    // A value is read between the first double quotes after the name, so the unquoted
    // " COLOR" gets BGCOLOR's value.
    EXPECT_EQ(font.Attribute(" COLOR"), "clYellow");
    EXPECT_EQ(font.Attribute("BGCOLOR"), "clYellow");
    EXPECT_EQ(font.NumberAttribute("SIZE"), 4);
    EXPECT_EQ(font.Attribute("FACE"), "Times New Roman");
    EXPECT_EQ(font.Attribute("ALIGN"), std::nullopt);
    // An unquoted value reads as empty rather than absent; only SIZE is read as an unquoted
    // number.
    EXPECT_EQ(HtmlTag("<P ALIGN=center>").Attribute("ALIGN"), "");
    EXPECT_EQ(HtmlTag("<font size=\"-2\">").NumberAttribute("SIZE"), -2);
    EXPECT_EQ(HtmlTag("<font size=big>").NumberAttribute("SIZE"), std::nullopt);

    HtmlTag closing("</Strong>");
    EXPECT_TRUE(closing.Closing());
    EXPECT_EQ(closing.First(), 'S');
    EXPECT_EQ(closing.Second(), 'T');
    // IsSingleLetter holds only when the whole name is that letter, so "</Strong>" fails for 'S';
    // StartsWith ignores case.
    EXPECT_FALSE(closing.IsSingleLetter('S'));
    EXPECT_TRUE(HtmlTag("</s>").IsSingleLetter('S'));
    EXPECT_TRUE(HtmlTag("<a href=\"x\">").IsSingleLetter('A'));
    EXPECT_TRUE(HtmlTag("<sUp>x").StartsWith("<SUP>"));
}

// Pixels of one colour, cut to their bounding box: the shape a text leaves.
struct Ink {
    Rect bounds;
    std::vector<bool> mask;
    // Equality compares the box's size and mask but not its position, so one text drawn at two
    // places compares equal.
    bool operator==(const Ink& other) const {
        return bounds.Width() == other.bounds.Width() && bounds.Height() == other.bounds.Height() &&
               mask == other.mask;
    }
};

Ink InkOf(const Bitmap32& picture, Color32 colour) {
    Ink ink;
    ink.bounds = testing::BoundsOfColour(picture, colour);
    for (int32_t y = ink.bounds.top; y < ink.bounds.bottom; ++y) {
        for (int32_t x = ink.bounds.left; x < ink.bounds.right; ++x) {
            // Only the low 24 bits are compared, so a pixel's alpha never decides whether it is
            // ink.
            ink.mask.push_back((picture.Pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu));
        }
    }
    return ink;
}

class HtmlDrawing : public ::testing::Test {
  protected:
    struct Drawn {
        Bitmap32 picture;
        HtmlTextResult result;
    };

    FontDesc Font() const {
        FontDesc font;
        font.face = "Verdana";
        font.size = 10;
        font.colour = kBlack32;
        font.quality = FontQuality::NonAntialiased;
        return font;
    }

    static HtmlTextOptions Options(HtmlWrap wrap = HtmlWrap::WordWrap) {
        HtmlTextOptions options;
        options.wrap = wrap;
        options.quality = FontQuality::NonAntialiased;  // every text pixel in its exact colour
        return options;
    }

    Drawn Draw(std::string_view html, Rect area = {0, 0, 300, 200},
               HtmlTextOptions options = Options()) {
        Drawn drawn;
        // The picture reaches 20 pixels past the area's right and bottom, so ink drawn outside the
        // area would still be seen. The green brush is the colour that blinking text takes.
        drawn.picture.SetSize(area.right + 20, area.bottom + 20);
        drawn.picture.Fill(kWhite32);
        HtmlCanvas canvas;
        canvas.target = &drawn.picture;
        canvas.font = Font();
        canvas.brushColour = MakeColor32(0, 128, 0);
        drawn.result = DrawHtmlText(text, canvas, html, area, options);
        return drawn;
    }

    HtmlTextResult Measure(std::string_view html, Rect area = {0, 0, 300, 200},
                           HtmlTextOptions options = Options()) {
        // The canvas has no target, so this pass only yields sizes and plain text.
        options.pass = HtmlPass::MeasureOnly;
        HtmlCanvas canvas;
        canvas.font = Font();
        return DrawHtmlText(text, canvas, html, area, options);
    }

    int32_t LineHeight() { return text.Metrics(Font()).height; }
    int32_t Width(std::string_view shown, uint32_t style = 0) {
        FontDesc font = Font();
        font.style = style;
        // Prefix mode makes "&" mark the next letter, as it does in drawn HTML.
        return text.MeasureLine(font, shown, PrefixMode::Prefix).width;
    }
    // The ink of one line drawn straight through the text service.
    Ink PlainInk(std::string_view shown, PrefixMode prefix, uint32_t style = 0) {
        Bitmap32 picture(400, 60, kWhite32);
        FontDesc font = Font();
        font.style = style;
        // The line is drawn at 5, 5, so tests subtract 5 from bounds.left to get the glyph's own
        // left bearing.
        text.DrawLine(picture, font, 5, 5, shown, prefix);
        return InkOf(picture, kBlack32);
    }

    FreeTypeTextRenderer text;
};

TEST_F(HtmlDrawing, EntitiesAndAmpersandsFollowThePrefixRule) {
    struct Case {
        const char* html;
        const char* shown;  // drawn with the prefix rule
    } cases[] = {
        {"Tom &amp; Mary", "Tom && Mary"},
        {"AT&T", "AT&T"},  // "AT" and an underlined "T"
        {"x&nbsp;&lt;y&gt;", "x <y>"},
        {"&quot;&copy;&quot;", "\"\xA9\""},
    };
    for (const Case& c : cases) {
        Drawn drawn = Draw(c.html);
        // Each entity must draw exactly like its shown text under the prefix rule.
        EXPECT_EQ(InkOf(drawn.picture, kBlack32), PlainInk(c.shown, PrefixMode::Prefix)) << c.html;
    }
    // The "&" of AT&T is not drawn and the last T is underlined: lower than the plain text.
    Ink atat = InkOf(Draw("AT&T").picture, kBlack32);
    Ink plain = PlainInk("ATT", PrefixMode::Plain);
    EXPECT_EQ(atat.bounds.Width(), plain.bounds.Width());
    EXPECT_GT(atat.bounds.Height(), plain.bounds.Height());
}

TEST_F(HtmlDrawing, FontColourValues) {
    struct Case {
        const char* html;
        Color32 expected;
    } cases[] = {
        {"<FONT COLOR=red>text</FONT>", kBlack32},
        {"<FONT COLOR=\"red\">text</FONT>", kBlack32},
        {"<FONT COLOR=\"clred\">text</FONT>", kRed},
        {"<font color=\"#ff0000\">text</font>", kRed},
        {"<FONT COLOR=\"#FF0000\">text</FONT>", kRed},
        {"<FONT COLOR=\"clBlue\">text</FONT>", kBlue},
    };
    // An unquoted value or a name without "cl" leaves the base black; each case must show its
    // expected colour and neither of the other two.
    for (const Case& c : cases) {
        Drawn drawn = Draw(c.html);
        EXPECT_FALSE(testing::BoundsOfColour(drawn.picture, c.expected).Empty()) << c.html;
        for (Color32 other : {kBlack32, kRed, kBlue}) {
            if (other != c.expected) {
                EXPECT_TRUE(testing::BoundsOfColour(drawn.picture, other).Empty()) << c.html;
            }
        }
    }
    // The closing tag goes back to the base font's colour.
    Drawn drawn = Draw("<FONT COLOR=\"clred\">red</FONT>black");
    Rect red = testing::BoundsOfColour(drawn.picture, kRed);
    Rect black = testing::BoundsOfColour(drawn.picture, kBlack32);
    // The red run must end before the black one starts, allowing them to touch or overlap by a
    // pixel.
    EXPECT_LT(red.right, black.left + 2);
}

TEST_F(HtmlDrawing, AlignmentHoldsUntilAnotherParagraphSetsIt) {
    const Rect area{10, 0, 310, 200};
    // Text starts one pixel right of area.left, so the centre is (11 + 310) / 2 = 160.
    const int32_t centre = (area.left + 1 + area.right) / 2;
    const int32_t h = LineHeight();
    // An opening <P> does not end a line; the alignment in force at a line's end places it.
    Drawn drawn = Draw(
        "<P ALIGN=\"center\">one</P>two<BR>three<BR><P ALIGN=\"right\">four</P>five</P>"
        "<P ALIGN=\"left\">six",
        area);
    // Each line's ink is found alone by copying one line-height strip into a white picture.
    auto row = [&](int32_t line) {
        Bitmap32 strip(drawn.picture.Width(), h, kWhite32);
        strip.CopyRect(0, 0, drawn.picture, {0, line * h, drawn.picture.Width(), (line + 1) * h});
        return testing::BoundsOfColour(strip, kBlack32);
    };
    EXPECT_EQ(drawn.result.plainText, "one\rtwo\rthree\rfour\rfive\rsix");
    for (int32_t line : {0, 1, 2}) {  // "</P>" ends the line and keeps the alignment
        Rect ink = row(line);
        EXPECT_NEAR((ink.left + ink.right) / 2, centre, 3) << line;
    }
    for (int32_t line : {3, 4}) {
        EXPECT_NEAR(row(line).right, area.right, 2) << line;
    }
    // "six" returns to the left edge once "<P ALIGN=left>" sets the alignment again.
    EXPECT_LT(row(5).left, area.left + 4);
    // An unquoted value is empty and changes nothing.
    EXPECT_LT(testing::BoundsOfColour(Draw("<P ALIGN=center>x").picture, kBlack32).left, 4);
}

TEST_F(HtmlDrawing, TagsAreKnownByTheirFirstLetters) {
    struct Case {
        const char* html;
        const char* same;  // draws exactly as this
    } cases[] = {
        {"<STRONG>bold?</STRONG>", "bold?"},  // a tag on S: no effect
        {"<S>ab</STRONG>cd", "<S>ab</S>cd"},  // any other closing tag on S ends strike-out
        {"a < b and c > d", "a  d"},          // a "<" always starts a tag
        {"<SCRIPT>var x;</SCRIPT>", "var x;"},
        {"<B>b</BODY>", "<B>b"},  // closing tags on B other than </B> only reset colour
        {"<BIG>b</BIG>x", "<FONT SIZE=\"12\">b</FONT>x"},
        {"x<Z>hidden</Z>y", "xy"},
        {"x<E>y<R>z</qq>", "xyz"},
        {"<IMG SRC=\"http://example.com/a.png\" WIDTH=\"50\" HEIGHT=\"50\">x", "x"},
        {"<IMG SRC=\"SSYS:/etc\">x", "x"},  // no icon source: an empty picture
        {"x<a", "x"},
        {"x<ab", "x"},
        {"x<b>y", "x<b>y"},
    };
    for (const Case& c : cases) {
        Drawn a = Draw(c.html);
        Drawn b = Draw(c.same);
        // Each pair must give identical pixels and the same width.
        EXPECT_TRUE(a.picture == b.picture) << c.html;
        EXPECT_EQ(a.result.XSize, b.result.XSize) << c.html;
    }
    EXPECT_EQ(Draw("a < b and c > d").result.plainText, "a  d");
    // Bold and strike-out do show.
    EXPECT_FALSE(Draw("<B>bold</B>").picture == Draw("bold").picture);
    EXPECT_FALSE(Draw("<S>cut</S>").picture == Draw("cut").picture);
}

TEST_F(HtmlDrawing, WordWrapBreaksAtBlanksButNeverInsideAWord) {
    const int32_t h = LineHeight();
    // Two words that do not fit one line.
    const int32_t w = Width("alpha beta") - 3;
    HtmlTextResult wrapped = Draw("alpha beta", {0, 0, w, 100}).result;
    EXPECT_EQ(wrapped.plainText, "alpha \rbeta");
    EXPECT_EQ(wrapped.YSize, 2 * h);
    EXPECT_EQ(wrapped.XSize, Width("alpha"));  // the trailing blank does not count

    // A word wider than the area stays on the current line after the words already there and is
    // cut at the right edge.
    const Rect narrow{0, 0, Width("ab ") + 20, 100};
    Drawn wide = Draw("ab WWWWWWWWWWWWWWW cd", narrow);
    EXPECT_EQ(wide.result.plainText, "ab WWWWWWWWWWWWWWW \rcd");
    EXPECT_LE(testing::BoundsOfColour(wide.picture, kBlack32).right, narrow.right);

    // A word interrupted by tags moves as a whole, whatever the width.
    for (int32_t width = 5; width < 200; width += 7) {
        HtmlTextResult result = Draw("aaa bbb x<B>y</B>z ccc", {0, 0, width, 300}).result;
        EXPECT_NE(result.plainText.find("xyz"), std::string::npos)
            << width << ": " << result.plainText;
    }
}

TEST_F(HtmlDrawing, EmptyTextMeasuresOneLineHighAndDrawsNothing) {
    for (const char* html : {"", "<B></B>"}) {
        // With nothing to draw, a measurement is still one line high and zero wide.
        HtmlTextResult measured = Measure(html);
        EXPECT_EQ(measured.XSize, 0) << html;
        EXPECT_EQ(measured.YSize, LineHeight()) << html;
        Drawn drawn = Draw(html);
        EXPECT_TRUE(testing::BoundsOfColour(drawn.picture, kBlack32).Empty());
    }
}

TEST_F(HtmlDrawing, MeasuringMatchesDrawing) {
    const Rect area{20, 10, 220, 400};
    const char* texts[] = {
        "Plain words that wrap over a few lines of the box.",
        "<b><big>Title</big></b><br />Description with <i>italic</i> and <a "
        "href=\"x\">a link</a> and more words to wrap.",
        "<P ALIGN=\"right\">right</P><P ALIGN=\"center\">centred text</P>x<SUB>2</SUB> "
        "y<SUP>3</SUP>",
        "<UL><LI>one</LI><LI>two</LI></UL>",
        "<FONT SIZE=\"5\">five</FONT><FONT SIZE=\"1\">one</FONT><H1>head</H1>tail",
    };
    for (const char* html : texts) {
        HtmlTextResult measured = Measure(html, area);
        Drawn drawn = Draw(html, area);
        EXPECT_EQ(measured.XSize, drawn.result.XSize) << html;
        EXPECT_EQ(measured.YSize, drawn.result.YSize) << html;
        EXPECT_EQ(measured.plainText, drawn.result.plainText) << html;
        Rect ink = testing::BoundsOfColour(drawn.picture, kBlack32);
        EXPECT_GE(ink.left, area.left) << html;
        EXPECT_LE(ink.right, area.right) << html;
        EXPECT_GE(ink.top, area.top) << html;
        EXPECT_LE(ink.bottom, area.top + measured.YSize) << html;
        // Aligned lines move right of the text width, so only unaligned texts are held to left + 1
        // + XSize, with 2 pixels of slack.
        if (std::string(html).find("ALIGN") == std::string::npos) {
            EXPECT_LE(ink.right, area.left + 1 + measured.XSize + 2) << html;
        }
    }
}

TEST_F(HtmlDrawing, DrawingStopsAtTheBottomWhileMeasuringGoesOn) {
    std::string html;
    for (int i = 0; i < 20; ++i) {
        html += "line<BR>";
    }
    // Room for four lines and 2 pixels: a fifth line does not fit, so drawing reports four lines
    // while measuring counts all 20.
    const Rect area{0, 0, 100, 4 * LineHeight() + 2};
    HtmlTextResult measured = Measure(html, area);
    Drawn drawn = Draw(html, area);
    EXPECT_EQ(measured.YSize, 20 * LineHeight());
    EXPECT_EQ(drawn.result.YSize, 4 * LineHeight());
    EXPECT_LE(testing::BoundsOfColour(drawn.picture, kBlack32).bottom, area.bottom);
}

TEST_F(HtmlDrawing, WithoutWordWrapALineEndsInAnEllipsis) {
    const std::string words = "one two three four five six seven";
    // One pixel wider than "one two three", so the line must be cut.
    const Rect area{0, 0, Width("one two three") + 1, 100};
    Drawn drawn = Draw(words, area, Options(HtmlWrap::NoWrap));
    EXPECT_EQ(drawn.result.YSize, LineHeight());
    // XSize is the full width of all words, although the drawn line ends in an ellipsis.
    EXPECT_EQ(drawn.result.XSize, Width(words));
    // The same as the text service's own end ellipsis in the line's box.
    Bitmap32 expected(drawn.picture.Width(), drawn.picture.Height(), kWhite32);
    TextFormat format;
    format.overflow = Overflow::EndEllipsis;
    // The expected box starts at area.left + 1, the same one-pixel inset the renderer uses.
    text.DrawText(expected, Font(), {area.left + 1, 0, area.right, LineHeight()}, words, format);
    EXPECT_TRUE(drawn.picture == expected);
    EXPECT_LE(testing::BoundsOfColour(drawn.picture, kBlack32).right, area.right);

    // A run that overflows after another run ends the whole text.
    HtmlTextResult cut =
        Draw("one two <B>three four</B> five<BR>next", area, Options(HtmlWrap::NoWrap)).result;
    EXPECT_EQ(cut.plainText, "one two three four");
    // Lines that fit keep their line breaks.
    EXPECT_EQ(Draw("one<BR>two", area, Options(HtmlWrap::NoWrap)).result.plainText, "one\rtwo");
}

TEST_F(HtmlDrawing, ListItemsGetBulletsAndIndents) {
    const Rect area{0, 0, 300, 200};
    const int32_t h = LineHeight();
    Drawn drawn = Draw("<UL><LI>one</LI><UL><LI>two</LI></UL></UL>after", area);
    // "<UL>" ends its line, so the items are the second and fourth lines; "</UL>" ends none.
    EXPECT_EQ(drawn.result.plainText, "\rone\r\rtwo\rafter");
    auto lineInk = [&](int32_t line, int32_t fromX) {
        Bitmap32 strip(drawn.picture.Width(), h, kWhite32);
        strip.CopyRect(0, 0, drawn.picture,
                       {fromX, line * h, drawn.picture.Width(), (line + 1) * h});
        Rect ink = testing::BoundsOfColour(strip, kBlack32);
        return ink.Empty() ? ink : ink.Offset(fromX, line * h);
    };
    // Text boxes start one pixel inside the area.
    const int32_t left = area.left + 1;
    // Level 1: a bullet in the first 12 pixels, the text from 12 on.
    Rect bullet1 = lineInk(1, 0);
    EXPECT_GE(bullet1.left, left);
    EXPECT_LT(bullet1.left, left + 12);
    Ink one = PlainInk("one", PrefixMode::Prefix);
    // Subtracting the plain ink's own bearing shows the item text starts exactly 12 pixels in.
    EXPECT_EQ(lineInk(1, left + 12).left - (left + 12), one.bounds.left - 5);
    // Level 2: the bullet (an "o") from 12, the text from 24.
    Rect bullet2 = lineInk(3, 0);
    EXPECT_GE(bullet2.left, left + 12);
    EXPECT_LT(bullet2.left, left + 24);
    Ink two = PlainInk("two", PrefixMode::Prefix);
    EXPECT_EQ(lineInk(3, left + 24).left - (left + 24), two.bounds.left - 5);
    EXPECT_NE(InkOf(drawn.picture, kBlack32).mask.size(), 0u);
    // The widest line, "two" at level 2, starts at 24, so XSize is 24 plus its width.
    EXPECT_EQ(drawn.result.XSize, 24 + Width("two"));

    // A second item on the same line starts a new line.
    EXPECT_EQ(Draw("<UL><LI>a<LI>b").result.plainText, "\ra\rb");
}

TEST_F(HtmlDrawing, SubscriptAndSuperscriptReserveAQuarterOfTheRunHeight) {
    const int32_t h = LineHeight();
    // Each of a subscript and a superscript adds h / 4, in integer division, to the line; with h
    // 16 one gives 20 and both give 24.
    EXPECT_EQ(Measure("x<SUB>2</SUB>").YSize, h + h / 4);
    EXPECT_EQ(Measure("x<SUP>2</SUP>").YSize, h + h / 4);
    EXPECT_EQ(Measure("x<SUP>2</SUP><SUB>3</SUB>").YSize, h + 2 * (h / 4));
    EXPECT_EQ(Measure("x<SUBX>2</SUBX>").YSize, h);  // not exactly <SUB>
    // The lowered digit sits below the raised one.
    Drawn sub = Draw("<SUB>2</SUB>");
    Drawn sup = Draw("<SUP>2</SUP>");
    // The lowered digit's top sits h / 4 below the raised one's.
    EXPECT_EQ(testing::BoundsOfColour(sub.picture, kBlack32).top -
                  testing::BoundsOfColour(sup.picture, kBlack32).top,
              2 * (h / 4) - h / 4);
}

TEST_F(HtmlDrawing, ShadowLinkBlinkHighlightAndBackgrounds) {
    HtmlTextOptions options = Options();
    options.shadowColour = kRed;
    options.shadowOffset = 2;
    Drawn shadow = Draw("<SHAD>x</SHAD>", {0, 0, 100, 50}, options);
    Ink ink = InkOf(shadow.picture, kBlack32);
    Rect red = testing::BoundsOfColour(shadow.picture, kRed);
    // The red shadow is the same shape moved 2 pixels right and down.
    EXPECT_EQ(red.right, ink.bounds.right + 2);
    EXPECT_EQ(red.bottom, ink.bounds.bottom + 2);

    options.linkColour = kBlue;
    Drawn link = Draw("<A HREF=\"http://x\">link</A>text", {0, 0, 200, 50}, options);
    Rect linkInk = testing::BoundsOfColour(link.picture, kBlue);
    Ink underlined = PlainInk("link", PrefixMode::Plain, kFontUnderline);
    // The link is drawn in the link colour and underlined, taking the same box as a plain
    // underlined "link", while the following "text" stays black.
    EXPECT_EQ(linkInk.Width(), underlined.bounds.Width());
    EXPECT_EQ(linkInk.Height(), underlined.bounds.Height());
    EXPECT_FALSE(testing::BoundsOfColour(link.picture, kBlack32).Empty());

    // Blinking text takes the surface's brush colour.
    EXPECT_FALSE(
        testing::BoundsOfColour(Draw("<BLINK>b</BLINK>").picture, MakeColor32(0, 128, 0)).Empty());
    // Highlighted text: white on the scheme's navy.
    Drawn highlight = Draw("<HI>lit</HI>");
    EXPECT_FALSE(testing::BoundsOfColour(highlight.picture, MakeColor32(0, 0, 128)).Empty());
    // A text background fills the run's cell.
    Drawn background = Draw("<FONT BGCOLOR=\"clyellow\">bg</FONT>x");
    Rect yellow = testing::BoundsOfColour(background.picture, MakeColor32(255, 255, 0));
    // The background fills one line high and exactly the run's width.
    EXPECT_EQ(yellow.Height(), LineHeight());
    EXPECT_EQ(yellow.Width(), Width("bg"));
}

TEST_F(HtmlDrawing, BodyAndParagraphGradientsHave64Bands) {
    const Rect area{10, 5, 138, 60};  // 130 pixels wide with the 2 on the left
    Drawn body = Draw("<BODY BGCOLOR=\"#000000\" BGCOLORTO=\"#FC0000\">", area);
    // The body fill starts 2 pixels left of the area, so length is 130. Band i starts at round(i *
    // 130 / 64) and has red round(i * 252 / 64): band 1 starts at 2 with red 4, and band 63 has
    // red 248, as the bottom-right pixel shows.
    const int32_t length = area.Width() + 2;
    for (int32_t i = 0; i < 64; ++i) {
        int32_t start = int32_t(std::nearbyint(double(i) * length / 64));
        uint8_t red = uint8_t(std::nearbyint(double(i) * 252 / 64));
        EXPECT_EQ(body.picture.Pixel(area.left - 2 + start, 30), MakeColor32(red, 0, 0)) << i;
    }
    EXPECT_EQ(body.picture.Pixel(area.right - 1, area.bottom - 1), MakeColor32(248, 0, 0));
    // Pixels just right of the area and 3 left of it stay white.
    EXPECT_EQ(body.picture.Pixel(area.right, 30), kWhite32);
    EXPECT_EQ(body.picture.Pixel(area.left - 3, 30), kWhite32);

    // DIR="V" runs the bands downward, ending at green 248 in the bottom row.
    Drawn down = Draw("<BODY BGCOLOR=\"#000000\" BGCOLORTO=\"#00FC00\" DIR=\"V\">", area);
    EXPECT_EQ(down.picture.Pixel(50, area.top), kBlack32);
    EXPECT_EQ(down.picture.Pixel(50, area.bottom - 1), MakeColor32(0, 248, 0));
    Drawn plain = Draw("<BODY BGCOLOR=\"clred\">", area);
    EXPECT_EQ(testing::BoundsOfColour(plain.picture, kRed),
              (Rect{area.left - 2, area.top, area.right, area.bottom}));

    // A paragraph background fills each line's box until "</P>".
    const int32_t h = LineHeight();
    Drawn paragraph = Draw("<P BGCOLOR=\"clyellow\">one<BR>two</P>three", {0, 0, 100, 100});
    // The fill spans x 1 to the area's right for the two lines before "</P>"; "three" on the next
    // line is unfilled.
    EXPECT_EQ(testing::BoundsOfColour(paragraph.picture, MakeColor32(255, 255, 0)),
              (Rect{1, 0, 100, 2 * h}));
    // Opened after text on its line, it fills from where the text ends and hides none of it.
    Drawn late = Draw("one <P BGCOLOR=\"clyellow\">two", {0, 0, 100, 100});
    EXPECT_EQ(testing::BoundsOfColour(late.picture, MakeColor32(255, 255, 0)),
              (Rect{1 + Width("one "), 0, 100, h}));
    EXPECT_EQ(InkOf(late.picture, kBlack32), InkOf(Draw("one two").picture, kBlack32));
}

TEST_F(HtmlDrawing, RulesAndIndents) {
    const Rect area{0, 0, 120, 100};
    const int32_t h = LineHeight();
    Drawn rule = Draw("above<HR>below", area);
    EXPECT_EQ(rule.result.plainText, "above\rbelow");
    for (int32_t x = 1; x < area.right; ++x) {
        // The rule is a black line at y h + 1 across x 1 to the area's right.
        ASSERT_EQ(rule.picture.Pixel(x, h + 1), kBlack32) << x;
    }
    Drawn indent = Draw("<IND x=\"40\">x", area);
    Ink x = PlainInk("x", PrefixMode::Prefix);
    // IND puts the text at 40 from the picture's left, while P INDENT adds 30 to area.left + 1.
    EXPECT_EQ(testing::BoundsOfColour(indent.picture, kBlack32).left, 40 + x.bounds.left - 5);
    EXPECT_EQ(indent.result.XSize, 40 + Width("x"));
    Drawn paragraphIndent = Draw("<P INDENT=\"30\">x", area);
    EXPECT_EQ(testing::BoundsOfColour(paragraphIndent.picture, kBlack32).left,
              1 + 30 + x.bounds.left - 5);
}

TEST_F(HtmlDrawing, SystemIconsTakeTheirRoomAndWaitForTheNextLine) {
    Bitmap32 icon(16, 16, kRed);
    HtmlTextOptions options = Options();
    std::string asked;
    // The callback records the path after the colon and the size asked for, and always returns the
    // 16 by 16 red icon.
    options.systemIcon = [&](std::string_view path, SystemIconSize size) -> const Bitmap32* {
        asked = std::string(path) + (size == SystemIconSize::Small ? " small" : " large");
        return &icon;
    };
    Drawn drawn = Draw("<IMG SRC=\"SSYS:/Home/Docs\">x", {0, 0, 200, 100}, options);
    // "SSYS:" asks for the small icon and "LSYS:" for the large one; the picture sits at 1, 0 and
    // the line is as tall as the larger of icon and text.
    EXPECT_EQ(asked, "/Home/Docs small");
    EXPECT_EQ(testing::BoundsOfColour(drawn.picture, kRed), (Rect{1, 0, 17, 16}));
    EXPECT_EQ(drawn.result.XSize, 16 + Width("x"));
    EXPECT_EQ(drawn.result.YSize, std::max(16, LineHeight()));

    Drawn sized = Draw("<IMG SRC=\"LSYS:0\" WIDTH=\"8\" HEIGHT=\"30\">", {0, 0, 200, 100}, options);
    EXPECT_EQ(asked, "0 large");
    // WIDTH and HEIGHT set the drawn size, here 8 by 30.
    EXPECT_EQ(testing::BoundsOfColour(sized.picture, kRed), (Rect{1, 0, 9, 30}));

    // Not enough room left on the line: the picture starts the next one.
    const int32_t width = Width("word ") + 10;
    HtmlTextResult wrapped =
        Draw("word <IMG SRC=\"SSYS:x\">", {0, 0, width + 1, 100}, options).result;
    EXPECT_EQ(wrapped.YSize, LineHeight() + std::max(16, LineHeight()));
}

TEST_F(HtmlDrawing, FontQualityDecidesAntialiasing) {
    auto greys = [&](FontQuality quality) {
        HtmlTextOptions options = Options();
        options.quality = quality;
        Drawn drawn = Draw("Quality", {0, 0, 200, 50}, options);
        int count = 0;
        for (Color32 p : drawn.picture.Pixels()) {
            // Any pixel neither white nor black is an antialiasing grey.
            count += (p != kWhite32 && p != kBlack32) ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(greys(FontQuality::NonAntialiased), 0);
    EXPECT_GT(greys(FontQuality::Antialiased), 10);
}

TEST_F(HtmlDrawing, HugeFontSizesAreKeptDrawable) {
    std::string html;
    // Five hundred nested BIG tags and a size of 2000000000 must still measure taller than one
    // line but under 1000 pixels.
    for (int i = 0; i < 500; ++i) {
        html += "<BIG>";
    }
    html += "x<FONT SIZE=\"2000000000\">y";
    HtmlTextResult result = Measure(html);
    EXPECT_GT(result.YSize, LineHeight());
    EXPECT_LT(result.YSize, 1000);
}

}  // namespace
}  // namespace glimmerbox
