/*
 * Returns the first reason a result cannot be genuine, or an empty string when none is found.
 * Speed over the limit is checked first; then, for built-in courses only, a correct-key count
 * outside the course's bounds or a time shorter than its fewest keys take at the top speed.
 */
#include "registration/plausibility.h"

#include "registration/coursekeys.h"
#include "results/numbertext.h"


namespace Plausibility {

QString problem(const Submission &s)
{
    const QString maxSpeed = NumberText::dbl(kMaxSpeed);
    // The game writes a speed of 0 for a course that took no time at all.
    if (s.speed > kMaxSpeed || (s.time <= 0.0 && s.allType > 0)) {
        return QStringLiteral("タイプ速度が速すぎます（%1[打/sec]。%2[打/sec]を超える記録は登録できません）")
            .arg(NumberText::dbl(s.speed), maxSpeed);
    }

    const std::optional<KeyBounds> bounds = BuiltInCourses::keyBounds(s.course);
    // A course without built-in bounds, such as the player's own file, gets only the speed check.
    if (!bounds)
        return {};
    if (s.trueType < bounds->fewest) {
        return QStringLiteral("正打数が少なすぎます（%1打。このコースは最も短いつづりでも%2打です）")
            .arg(s.trueType)
            .arg(bounds->fewest);
    }
    if (s.trueType > bounds->most) {
        return QStringLiteral("正打数が多すぎます（%1打。このコースは最も長いつづりでも%2打です）")
            .arg(s.trueType)
            .arg(bounds->most);
    }
    // With 600 fewest keys and a kMaxSpeed of 20, the time must be at least 30 seconds.
    const double shortest = double(bounds->fewest) / kMaxSpeed;
    if (s.time < shortest) {
        return QStringLiteral("タイプタイムが短すぎます（%1[sec]。このコースは%2[打/sec]でも%3[sec]かかります）")
            .arg(NumberText::dbl(s.time), maxSpeed, NumberText::dbl(shortest));
    }
    return {};
}

} // namespace Plausibility
