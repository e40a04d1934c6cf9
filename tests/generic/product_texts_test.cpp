// The texts start-up makes of the product properties, with their parts absent.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include "generic/product_texts.h"

namespace {

TEST(ProductTexts, MissingVersionPartsAreZero) {
    const struct {
        const char *major, *minor, *build, *text;
    } cases[] = {
        {"1", "2", "40", "1.2.40"}, {nullptr, "2", "40", "0.2.40"}, {"1", "", "40", "1.0.40"},
        {"1", "2", nullptr, "1.2.0"}, {nullptr, nullptr, nullptr, "0.0.0"},
    };
    for (const auto& c : cases) {
        char out[16];
        ASSERT_EQ(0, composeVersionText(out, sizeof out, c.major, c.minor, c.build)) << c.text;
        EXPECT_STREQ(c.text, out);
    }
    char small[6] = "keep";
    EXPECT_EQ(1, composeVersionText(small, sizeof small, "1", "2", "40"));
    EXPECT_STREQ("keep", small);
}

TEST(ProductTexts, TheWelcomeTextLeavesOutWhatIsAbsent) {
    const std::string close =
        " on to your computer.\r\n\r\nClose any other programs you are currently running then click the "
        "\"Next\" button to proceed.";
    const struct {
        const char *version, *date, *site;
        std::string text;
    } cases[] = {
        {"1.2.40", "03 Mar 2011 09:15:00", "www.acme.example",
         "This setup program will install Acme version 1.2.40, built 03 Mar 2011," + close + "\r\n\r\nwww.acme.example"},
        {nullptr, "03 Mar 2011", "", "This setup program will install Acme, built 03 Mar 2011," + close},
        {"1.2.0", nullptr, nullptr, "This setup program will install Acme version 1.2.0" + close},
        {"", "", nullptr, "This setup program will install Acme" + close},
    };
    for (const auto& c : cases) {
        char out[1024];
        ASSERT_EQ(0, composeWelcomeText(out, sizeof out, "Acme", c.version, c.date, c.site));
        EXPECT_EQ(c.text, out);
    }
    char small[40] = "keep";
    EXPECT_EQ(1, composeWelcomeText(small, sizeof small, "Acme", nullptr, nullptr, nullptr));
    EXPECT_STREQ("keep", small);
}

}  // namespace
