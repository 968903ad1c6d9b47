/*
 * Checks the error texts built from Windows error codes: the system's one-line message, then " (os
 * error N)". The form is required even for a code the system has no message for, and
 * last_error_text must match display_text for the thread's current error.
 */
#include "platform/error.hpp"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

// The wording is the system's own (and Wine's differs from Windows'); the form is ours.
void expect_form(const std::string& text, const std::string& code) {
    // After the tail is removed, the message must be a single non-empty line with no trailing
    // blank.
    const std::string tail = " (os error " + code + ")";
    ASSERT_TRUE(text.ends_with(tail)) << text;
    std::string message = text.substr(0, text.size() - tail.size());
    EXPECT_FALSE(message.empty()) << text;
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(message.back(), ' ') << text;
}

TEST(DisplayText, SystemMessageThenTheCode) {
    for (int code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_INVALID_PARAMETER,
                     ERROR_CHILD_MUST_BE_VOLATILE})
        expect_form(kiv::platform::display_text(code), std::to_string(code));
}

TEST(DisplayText, CodeWithoutAMessageStillSaysWhichItIs) {
    // 0x7ffffff0 is 2147483632 in decimal.
    expect_form(kiv::platform::display_text(0x7ffffff0), "2147483632");
}

TEST(DisplayText, LastErrorIsTheThreadsError) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(kiv::platform::last_error_text(), kiv::platform::display_text(ERROR_PATH_NOT_FOUND));
}

} // namespace
