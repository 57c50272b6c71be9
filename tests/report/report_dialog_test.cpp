// Exceptions reporting through the dialog: shown first, thrown once the user
// has answered, and printed to the standard error stream, once, when the
// dialog itself fails.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "dialog_harness.h"
#include "tavik/report/exception.h"
#include "tavik/report/logo.h"
#include "tavik/report/report.h"

using namespace dialog_test;

namespace {

class DialogReports : public testing::Test {
protected:
    void SetUp() override {
        platform::headless::select(1280, 1024);
        saved_ = tavik::report_mode();
        tavik::set_report_mode(tavik::ReportMode::dialog);
    }
    void TearDown() override {
        tavik::set_report_mode(saved_);
        detail::set_dialog_observer(nullptr);
    }

private:
    tavik::ReportMode saved_ = tavik::ReportMode::none;
};

Tavik<unsigned char> text_image(const char* text) {
    const unsigned char ink[3] = {0, 0, 0}, paper[3] = {200, 200, 200};
    Tavik<unsigned char> image;
    image.draw_text(text, 0, 0, ink, paper, 13);
    return image;
}

// Fails the dialog while it is shown, with an error of the library's own.
void fail_while_shown(TavikDisplay&) { throw TavikInstanceException("inner failure %d", 1); }

}  // namespace

TEST_F(DialogReports, AnExceptionIsShownThenThrownAfterEnter) {
    const char* expected = "TavikDisplay::resize() : Specified window size (0,10) is not valid.";
    testing::internal::CaptureStderr();
    std::atomic<bool> thrown{false};
    std::string caught_message;
    {
        Session session([&] {
            try {
                throw TavikArgumentException("TavikDisplay::resize() : Specified window size (%d,%d) is not valid.", 0, 10);
            } catch (const TavikException& caught) {
                thrown = true;
                caught_message = caught.message;
            }
        });
        ASSERT_TRUE(session.wait_open());
        HeadlessWindow& window = session.window();
        EXPECT_EQ(window.caption(), "TavikArgumentException");
        const Picture picture = picture_of(window);
        EXPECT_NE(find(picture, text_image(expected)).first, -1);
        EXPECT_NE(find(picture, tavik::get_logo()).first, -1);
        EXPECT_NE(find(picture, text_image("Abort")).first, -1);
        EXPECT_EQ(buttons_in(picture).size(), 1u);
        EXPECT_FALSE(thrown);  // the user has not answered yet
        EXPECT_TRUE(session.press_to_finish(13));
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(caught_message, expected);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(platform::headless::window_count(), 0u);
}

TEST_F(DialogReports, AFailingDialogFallsBackToStandardErrorOnce) {
    detail::set_dialog_observer(&fail_while_shown);
    for (int attempt = 0; attempt < 2; ++attempt) {  // a later report tries its dialog again
        testing::internal::CaptureStderr();
        std::string message;
        try {
            throw TavikArgumentException("Tavik<%s>::draw_line() : Specified color is (null)", "unsigned char");
        } catch (const TavikArgumentException& caught) {
            message = caught.message;
        }
        // Only the report that was interrupted is printed: the dialog's own
        // error opens no dialog and prints nothing of its own.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "\n# TavikArgumentException :\nTavik<unsigned char>::draw_line() : Specified color is (null)\n\n");
        EXPECT_EQ(message, "Tavik<unsigned char>::draw_line() : Specified color is (null)");
        EXPECT_EQ(platform::headless::window_count(), 0u);
    }
}
