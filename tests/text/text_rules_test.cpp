// The shared text rules: reading a number, containment, lower-casing and
// byte equality, on ASCII, Chinese, full-width forms and emoji.
#include "text/text_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using text::contains;
using text::equalBytes;
using text::toInteger;
using text::toLowerAscii;

// One row of the toInteger table; `name` becomes the generated test's name, and `expected` is what
// toInteger must return for `text`.
struct IntegerCase {
    const char* name;
    std::string text;
    std::int32_t expected;
};

class ToIntegerTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(ToIntegerTest, ReadsLeadingNumber) {
    // The text is streamed into the failure message, because the row name alone does not show the
    // input.
    EXPECT_EQ(toInteger(GetParam().text), GetParam().expected) << GetParam().text;
}

// Taken together, the rows require that toInteger skip leading blanks (tabs, newlines and the
// ideographic space), accept one sign (ASCII or full-width) and then read ASCII and full-width
// digits in any mix. Reading stops at the first other character. The result is 0 when no digit
// follows directly, as with "- 3", and also for malformed, overlong, surrogate or out-of-range
// UTF-8. Values beyond 32 bits clamp to the ends of the range: "99999999999" gives 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Texts, ToIntegerTest,
    testing::Values(IntegerCase{"Plain", "2", 2}, IntegerCase{"Zero", "0", 0},
                    IntegerCase{"Negative", "-1", -1}, IntegerCase{"PlusSign", "+7", 7},
                    IntegerCase{"LeadingBlank", " 2", 2}, IntegerCase{"LeadingTabs", "\t\n 12", 12},
                    IntegerCase{"TrailingText", "12abc", 12}, IntegerCase{"Letters", "abc", 0},
                    IntegerCase{"Empty", "", 0}, IntegerCase{"OnlyBlanks", "   ", 0},
                    IntegerCase{"SignAlone", "-", 0}, IntegerCase{"BlankAfterSign", "- 3", 0},
                    IntegerCase{"FullWidthDigit", "２", 2},
                    IntegerCase{"FullWidthNumber", "１２３", 123},
                    IntegerCase{"FullWidthMinus", "－５", -5},
                    IntegerCase{"IdeographicSpace", "\u3000３", 3},
                    IntegerCase{"MixedWidthDigits", "1２3", 123},
                    IntegerCase{"ChineseFirst", "第2", 0}, IntegerCase{"ChineseAfter", "3个", 3},
                    IntegerCase{"EmojiFirst", "😀1", 0}, IntegerCase{"EmojiAfter", "4😀", 4},
                    // A character just past the full-width block is not a digit.
                    IntegerCase{"BeyondFullWidthBlock", "\uFF5F1", 0},
                    IntegerCase{"MalformedUtf8",
                                "\xFF"
                                "1",
                                0},
                    IntegerCase{"TruncatedUtf8", "\xEF\xBC", 0},
                    // Overlong forms spell ASCII with too many bytes; they are
                    // malformed, never the character they seem to spell.
                    IntegerCase{"OverlongDigit", "\xC0\xB2", 0},
                    IntegerCase{"OverlongDigitAfterDigit", "1\xC0\xB2", 1},
                    IntegerCase{"OverlongDigitThreeBytes", "\xE0\x80\xB2", 0},
                    IntegerCase{"OverlongDigitFourBytes", "\xF0\x80\x80\xB2", 0},
                    IntegerCase{"OverlongMinus",
                                "\xC0\xAD"
                                "5",
                                0},
                    IntegerCase{"OverlongBlank",
                                "\xC0\xA0"
                                "5",
                                0},
                    IntegerCase{"OverlongFullWidthDigit", "\xF0\x8F\xBC\x92", 0},
                    IntegerCase{"Surrogate",
                                "\xED\xA0\x80"
                                "1",
                                0},
                    IntegerCase{"BeyondUnicode",
                                "\xF4\x90\x80\x80"
                                "1",
                                0},
                    IntegerCase{"Largest", "2147483647", 2147483647},
                    IntegerCase{"Lowest", "-2147483648", INT32_MIN},
                    IntegerCase{"ClampedHigh", "99999999999", INT32_MAX},
                    IntegerCase{"ClampedLow", "-99999999999", INT32_MIN}),
    [](const auto& info) { return std::string(info.param.name); });

// One row of the contains table; `expected` is whether `needle` must be found in `haystack`.
struct ContainsCase {
    const char* name;
    std::string haystack;
    std::string needle;
    bool expected;
};

class ContainsTest : public testing::TestWithParam<ContainsCase> {};

TEST_P(ContainsTest, FindsNeedle) {
    const auto& row = GetParam();
    // Both strings go into the failure message, since the row name alone does not show the inputs.
    EXPECT_EQ(contains(row.haystack, row.needle), row.expected)
        << "haystack '" << row.haystack << "' needle '" << row.needle << "'";
}

// Taken together, the rows require that contains fold only ASCII letters, match only whole
// characters rather than bytes inside a multi-byte character, and treat full-width and accented
// letters as they are. An empty needle counts as found in a non-empty haystack, but BothEmpty
// expects false, so an empty haystack never contains anything.
INSTANTIATE_TEST_SUITE_P(
    Texts, ContainsTest,
    testing::Values(
        ContainsCase{"Ascii", "Login page", "page", true},
        ContainsCase{"OtherCase", "Login page", "LOG", true},
        ContainsCase{"Whole", "abc", "abc", true}, ContainsCase{"Absent", "abc", "abd", false},
        ContainsCase{"NeedleLonger", "ab", "abc", false},
        ContainsCase{"AtEnd", "xxabc", "BC", true}, ContainsCase{"EmptyNeedle", "abc", "", true},
        ContainsCase{"EmptyHaystack", "", "a", false}, ContainsCase{"BothEmpty", "", "", false},
        ContainsCase{"Chinese", "点击登录按钮", "登录", true},
        ContainsCase{"ChineseAbsent", "点击登录按钮", "注册", false},
        // 登 is E7 99 BB and 录 E5 BD 95: the needle BB E5 BD 95 is a byte
        // match that starts inside 登.
        ContainsCase{"NotInsideCharacter", "登录", "\xBB\xE5\xBD\x95", false},
        ContainsCase{"FullWidthIsNotAscii", "ＡＢＣ", "abc", false},
        // Only A to Z fold: full-width letters compare as they are.
        ContainsCase{"FullWidthCaseKept", "ＡＢＣ", "ａｂｃ", false},
        ContainsCase{"FullWidthSame", "价格１２３元", "１２３", true},
        ContainsCase{"Emoji", "ok 😀 done", "😀", true},
        ContainsCase{"EmojiTail", "😀", "\x98\x80", false},
        ContainsCase{"AccentedNotFolded", "École", "école", false},
        ContainsCase{"MixedScripts", "Go 前往 NOW", "前往 now", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Any byte outside A to Z passes through unchanged, including accented letters, full-width
// letters, Chinese characters and emoji; an empty string stays empty.
TEST(TextRules, LowerCasingTouchesOnlyAToZ) {
    EXPECT_EQ(toLowerAscii("INPUT"), "input");
    EXPECT_EQ(toLowerAscii("Submit-Image_09"), "submit-image_09");
    EXPECT_EQ(toLowerAscii("ÀÉ ＡＢ 中文 😀"), "ÀÉ ＡＢ 中文 😀");
    EXPECT_EQ(toLowerAscii(""), "");
}

// Strings are compared with no case folding, no trimming and no width folding: a trailing space, a
// changed capital or a full-width digit each make two strings unequal, and two empty strings are
// equal.
TEST(TextRules, EqualityIsByteForByte) {
    EXPECT_TRUE(equalBytes("login", "login"));
    EXPECT_FALSE(equalBytes("login", "Login"));
    EXPECT_FALSE(equalBytes("login", "login "));
    EXPECT_TRUE(equalBytes("", ""));
    EXPECT_TRUE(equalBytes("中文", "中文"));
    EXPECT_FALSE(equalBytes("１", "1"));
}

}  // namespace
