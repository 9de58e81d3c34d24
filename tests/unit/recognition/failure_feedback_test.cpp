/*
 * Checks that the failure hint is due only on the third rejection in a row, and that an acceptance
 * starts the count again.
 */
#include "recognition/failure_feedback.h"

#include <gtest/gtest.h>

namespace vortixa::recognition {
namespace {

TEST(FailureFeedback, ShowsTheHintOnceOnTheThirdRejectionInARow) {
    FailureFeedback feedback;
    EXPECT_FALSE(feedback.register_rejection());
    EXPECT_FALSE(feedback.register_rejection());
    EXPECT_TRUE(feedback.register_rejection());
    // Reaches 303 rejections: an 8-bit count wrapping at 256 would come to three again.
    for (int i = 0; i < 300; ++i)
        EXPECT_FALSE(feedback.register_rejection());  // the count saturates quietly

    feedback.register_acceptance();
    EXPECT_FALSE(feedback.register_rejection());
    EXPECT_FALSE(feedback.register_rejection());
    EXPECT_TRUE(feedback.register_rejection());
}

}  // namespace
}  // namespace vortixa::recognition
