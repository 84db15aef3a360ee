// Detection figures of the key timing checks: for each kind of run of the typist model
// (a person, and the scripts that forge one), the share of runs held, by reason.
// Then the cost of the checks on one run of a person (225 to 1,350 keys).
// Usage: sorakey_bot_detection [runs per kind, default 10000] [first seed, default 1]

#include "registration/keytiming.h"
#include "typistmodel.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 10000;
    const std::uint64_t first = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    if (runs <= 0)
        return 2;
    using TypistModel::Kind;
    std::printf("%-18s %7s %8s  %s\n", "runs", "count", "held", "by reason");
    for (const Kind kind : {Kind::Person, Kind::ConstantBot, Kind::JitterBot, Kind::SpedUpRecording}) {
        std::map<QString, int> reasons;
        int held = 0;
        for (int i = 0; i < runs; ++i) {
            const std::optional<KeyTiming::Problem> problem =
                KeyTiming::problem(TypistModel::run(kind, first + std::uint64_t(i)));
            if (problem) {
                ++held;
                ++reasons[KeyTiming::reasonCode(*problem)];
            }
        }
        std::printf("%-18s %7d %7.2f%% ", TypistModel::kindName(kind).c_str(), runs, 100.0 * held / runs);
        for (const auto &[code, count] : reasons)
            std::printf(" %s %d", qPrintable(code), count);
        std::printf("\n");
    }

    std::vector<KeyTiming::Timeline> people;
    std::size_t keys = 0;
    for (int i = 0; i < runs; ++i) {
        people.push_back(TypistModel::run(Kind::Person, first + std::uint64_t(i)));
        keys += people.back().intervalsMs.size();
    }
    int held = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const KeyTiming::Timeline &timeline : people)
        held += KeyTiming::problem(timeline).has_value() ? 1 : 0;
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    std::printf("checks: %.1f us a run of %.0f keys on average (%d held)\n", spent.count() / runs,
                double(keys) / runs, held);
    return 0;
}
