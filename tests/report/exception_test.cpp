// The exceptions: formatted, bounded messages, the class hierarchy, and the
// standard-error report.
#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <type_traits>

#include "tavik/report/exception.h"
#include "tavik/report/report.h"

using namespace tavik_library;

namespace {

// Restores the report mode a test changes.
class ReportModeScope {
public:
    // The initialiser runs before the body, so saved_ holds the mode that was in force before this
    // scope set its own.
    explicit ReportModeScope(tavik::ReportMode mode) : saved_(tavik::report_mode()) { tavik::set_report_mode(mode); }
    // Runs also when a failed ASSERT returns early from the test, so a changed mode does not leak
    // into the next one.
    ~ReportModeScope() { tavik::set_report_mode(saved_); }

private:
    tavik::ReportMode saved_;
};

}  // namespace

TEST(Exceptions, FormatTheirMessageAndAreCaughtAsTheBase) {
    try {
        throw TavikArgumentException("TavikDisplay::resize() : Specified window size (%d,%d) is not valid.", 0, 10);
    } catch (const TavikException& caught) {
        EXPECT_STREQ(caught.message, "TavikDisplay::resize() : Specified window size (0,10) is not valid.");
    }
    try {
        throw TavikInstanceException("Tavik<%s>::sum() : Instance object (%u,%u,%u,%u,%p) is empty.", "unsigned char",
                                     0u, 0u, 0u, 0u, static_cast<void*>(nullptr));
    } catch (const TavikInstanceException& caught) {
        // Only the text before the pointer is compared, because how %p prints a null pointer
        // depends on the C library. Searching back from position 0 can match only at the start, so
        // 0 means the prefix is there.
        EXPECT_EQ(std::string(caught.message).rfind("Tavik<unsigned char>::sum() : Instance object (0,0,0,0,", 0), 0u);
    }
}

TEST(Exceptions, AreStandardExceptionsWhoseWhatIsTheMessage) {
    static_assert(std::is_base_of_v<std::exception, TavikArgumentException> &&
                  std::is_base_of_v<std::exception, TavikInstanceException>);
    try {
        throw TavikInstanceException("Tavik<%s>::blur() : Instance image is empty.", "float");
    } catch (const std::exception& caught) {
        EXPECT_STREQ(caught.what(), "Tavik<float>::blur() : Instance image is empty.");
        // A copy answers with its own message, not the original's.
        const auto* tavik = dynamic_cast<const TavikInstanceException*>(&caught);
        ASSERT_NE(tavik, nullptr);
        const TavikInstanceException copy = *tavik;
        // Both sides are char pointers, so this compares addresses: what() must point into the
        // copy's own message. The next check compares the text.
        EXPECT_EQ(copy.what(), copy.message);
        EXPECT_STREQ(copy.what(), caught.what());
    }
}

TEST(Exceptions, LongMessagesAreTruncatedNeverOverrun) {
    const std::string long_text(5000, 'x');
    TavikArgumentException exception("%s%s", long_text.c_str(), long_text.c_str());
    // The two strings ask for 10,000 characters and 1023 are kept. Building a std::string from the
    // message reads up to its terminator, so this also shows that the cut text is still
    // terminated.
    EXPECT_EQ(std::string(exception.message), std::string(1023, 'x'));
}

TEST(Exceptions, StandardErrorReportHasTheFixedFormat) {
    // The mode has to be set before the exception is constructed: nothing is thrown in this test,
    // so the constructor alone makes the report.
    ReportModeScope scope(tavik::ReportMode::standard_error);
    testing::internal::CaptureStderr();
    TavikArgumentException exception("Tavik<%s>::draw_line() : Specified color is (null)", "unsigned char");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\n# TavikArgumentException :\nTavik<unsigned char>::draw_line() : Specified color is (null)\n\n");
    testing::internal::CaptureStderr();
    TavikInstanceException instance("Tavik<%s>::get_crop() : Instance image (%u,%u,%u,%u,%p) is empty.",
                                    "unsigned char", 0u, 0u, 0u, 0u, static_cast<void*>(nullptr));
    // The expected text is built from the message itself, since the %p part has no portable
    // spelling.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\n# TavikInstanceException :\n" + std::string(instance.message) + "\n\n");
}

TEST(Exceptions, ModeNoneReportsNothing) {
    ReportModeScope scope(tavik::ReportMode::none);
    testing::internal::CaptureStderr();
    TavikInstanceException exception("quiet");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
