/*
 * Checks that addToCounter changes a qint16 counter only when the sum stays in range, and reports
 * whether it did.
 */
#include "common/counters.h"

#include <gtest/gtest.h>

namespace {

TEST(Counters, AdditionThatWouldLeaveTheRangeIsSkipped)
{
    struct Case
    {
        qint16 start;
        int amount;
        qint16 expected;
        bool added;
    };
    // The rows reach both ends of qint16: 32767 at the top and -32768 at the bottom.
    const Case cases[] = {
        {0, 1, 1, true},
        {32766, 1, 32767, true},
        {32767, 1, 32767, false},
        {32760, 10, 32760, false}, // skipped as a whole, not clamped
        {100, -30, 70, true},
        {-32768, -1, -32768, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.amount);
        qint16 counter = c.start;
        // Both the result and the counter are checked, so a row that reports false but still moves
        // the counter fails.
        EXPECT_EQ(addToCounter(counter, c.amount), c.added);
        EXPECT_EQ(counter, c.expected);
    }
}

} // namespace
