/*
 * Checks a per-client sliding-window limiter against tables of timed attempts. Each case builds
 * one RateLimiter with its per-minute count and feeds its attempts in table order, comparing each
 * admit answer with the expected one. The limiter keeps its state from one attempt to the next, so
 * the order of the rows is part of each case.
 */
#include "casename.h"
#include "registration/ratelimiter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Attempt
{
    int atMs; // since the first attempt
    const char *client;
    bool admitted;
};

// A perMinute of 0 turns the limit off, as the last case shows.
struct RateCase
{
    const char *name;
    int perMinute;
    std::vector<Attempt> attempts;
};

class RateLimiterTest : public testing::TestWithParam<RateCase>
{
};

TEST_P(RateLimiterTest, AdmitsAtMostThatManyInAnyMinute)
{
    RateLimiter limiter(GetParam().perMinute);
    // A fixed start point means each attempt's time is the start plus its offset, so every run
    // sees the same times.
    const RateLimiter::TimePoint start{std::chrono::hours(1)};
    for (const Attempt &a : GetParam().attempts) {
        // The streamed client and offset name the row that failed.
        EXPECT_EQ(limiter.admit(QString::fromLatin1(a.client), start + std::chrono::milliseconds(a.atMs)), a.admitted)
            << a.client << " at " << a.atMs << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RateLimiterTest,
    testing::Values(
        RateCase{"OneTooMany", 3, {{0, "a", true}, {1, "a", true}, {2, "a", true}, {3, "a", false}}},
        // The window slides: each admission frees its place a minute after it.
        RateCase{"EachPlaceFreesAMinuteLater",
                 2,
                 {{0, "a", true},
                  {30000, "a", true},
                  {59999, "a", false},
                  {60000, "a", true},
                  {60001, "a", false},
                  {90000, "a", true}}},
        RateCase{"RefusalsDoNotCount", 1, {{0, "a", true}, {59000, "a", false}, {60000, "a", true}}},
        RateCase{"ClientsApart", 1, {{0, "a", true}, {0, "b", true}, {1, "a", false}, {1, "b", false}}},
        // A client is forgotten when idle and counts afresh when it comes back.
        RateCase{"IdleClientsForgotten",
                 1,
                 {{0, "a", true}, {0, "b", true}, {120000, "c", true}, {120000, "a", true}, {120001, "a", false}}},
        RateCase{"ZeroIsNoLimit", 0, {{0, "a", true}, {0, "a", true}, {0, "a", true}, {0, "a", true}}}),
    caseName);

} // namespace
