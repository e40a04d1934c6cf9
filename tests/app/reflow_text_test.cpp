#include "app/reflow_text.h"
#include <gtest/gtest.h>

#include <string>

namespace {

// The longest line, 64 characters, gives the column the text was wrapped at.
const char ruler[] = "0123456789012345678901234567890123456789012345678901234567890123";

std::string reflowed(std::string text) {
    reflowWrappedText(&text[0]);
    return text.c_str();
}

TEST(ReflowText, JoinsWhatTheWrappingBroke) {
    const std::string longest = std::string(ruler) + "\r\n\r\n";  // sets the column: 64
    const struct {
        const char* what;
        std::string in;
        std::string out;
    } cases[] = {
        {"a paragraph's wrapped lines",
         longest + "Please read this agreement carefully before you install the\r\nsoftware. By pressing the button you agree to its terms.\r\n",
         longest + "Please read this agreement carefully before you install the software. By pressing the button you agree to its terms.\r\n"},
        {"a heading keeps its break", longest + "1. WHAT IT COVERS\r\nThis agreement covers\r\n",
         longest + "1. WHAT IT COVERS\r\nThis agreement covers\r\n"},
        {"blank lines keep theirs",
         longest + "the last line of a paragraph that is long enough to be wrapped\r\n\r\nNext\r\n",
         longest + "the last line of a paragraph that is long enough to be wrapped\r\n\r\nNext\r\n"},
        {"an indented line keeps its break",
         longest + "a list follows, and its first item is indented by two blanks:\r\n  - an item\r\n",
         longest + "a list follows, and its first item is indented by two blanks:\r\n  - an item\r\n"},
        {"line feeds alone, and blanks before a joined break",
         longest + "the words of this line end with blanks that the join drops there   \nword\n",
         longest + "the words of this line end with blanks that the join drops there word\n"},
        // Lines count as full from seven eighths of the column on: 56 characters.
        {"a word that would have fitted: the break was meant", longest + std::string(51, 'a') + "\r\nword\r\n",
         longest + std::string(51, 'a') + "\r\nword\r\n"},
        {"one character more: the wrapping broke it", longest + std::string(52, 'a') + "\r\nword\r\n",
         longest + std::string(52, 'a') + " word\r\n"},
        {"the last line has no end", longest + "end", longest + "end"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.out, reflowed(c.in)) << c.what;
}

TEST(ReflowText, LeavesTextNotWrappedForATerminal) {
    // The longest line is short: a poem or a list, each break meant.
    const std::string poem = "Roses are red,\r\nviolets are blue,\r\nthis setup installs\r\nsomething for you\r\n";
    EXPECT_EQ(poem, reflowed(poem));
    EXPECT_EQ("", reflowed(""));
}

}  // namespace
