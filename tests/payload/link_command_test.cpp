// How a link entry's stored command splits into target and arguments.
#include <gtest/gtest.h>
#include <string>
#include "payload/link_command.h"

namespace {

// The whole command is the target when no blank follows it, and the arguments are then an empty
// text rather than null.
TEST(LinkCommand, SplitsQuotedAndUnquotedTargets) {
    struct Case { const char* command; const char* target; const char* arguments; };
    const Case cases[] = {
        {"JovPlay.exe /MyMusic /Surf", "JovPlay.exe", "/MyMusic /Surf"},
        {"Templates", "Templates", ""},
        {"a.exe  two", "a.exe", " two"},  // unquoted: one blank goes, the rest is kept as stored
        {"", "", ""},
        {"\"Acme Notes\\Notes Viewer.exe\" /open \"x y\"", "Acme Notes\\Notes Viewer.exe", "/open \"x y\""},
        {"\"Read Me.txt\"", "Read Me.txt", ""},
        {"\"Read Me.txt\"   ", "Read Me.txt", ""},
        {"\"plain.exe\" /a", "plain.exe", "/a"},
        {"a\"b c\" d", "a\"b", "c\" d"},  // a quote only counts at the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        LinkCommand parts;
        // Starting from a non-null text proves that a successful split sets fault to null itself.
        const char* fault = "unset";
        ASSERT_EQ(0, splitLinkCommand(c.command, &parts, &fault));
        EXPECT_EQ(nullptr, fault);
        // The target is compared by pointer and length, the arguments as NUL-terminated text. For
        // a"b c" d the target ends at the first blank, so its length is 3.
        EXPECT_EQ(c.target, std::string(parts.target, parts.targetLength));
        EXPECT_STREQ(c.arguments, parts.arguments);
    }
}

TEST(LinkCommand, RefusesBrokenQuotes) {
    struct Case { const char* command; const char* fault; };
    const Case cases[] = {
        {"\"Notes Viewer.exe /open", "no closing quote"},
        {"\"", "no closing quote"},
        {"\"\" /x", "empty"},
        {"\"Notes Viewer.exe\"/open", "a blank must follow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        LinkCommand parts;
        // The start value is the reverse of the one above: a refusal has to supply the text.
        const char* fault = nullptr;
        EXPECT_EQ(1, splitLinkCommand(c.command, &parts, &fault));
        ASSERT_NE(nullptr, fault);
        // Searching for a fragment leaves the rest of the message free to change.
        EXPECT_NE(std::string::npos, std::string(fault).find(c.fault)) << fault;
    }
}

}  // namespace
