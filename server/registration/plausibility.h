#pragma once

#include "registration/submission.h"

#include <QString>

// Whether a result that passed the checks of the game's own evaluation could have been
// typed at all. The check code's algorithm ships with the game, so a forged result can
// carry a right code; what it cannot forge is a course's text:
// - on a built-in course, the correct keys must lie between the fewest and the most
//   keys the course can be typed in (BuiltInCourses::keyBounds);
// - no one types faster than kMaxSpeed keys a second, so a faster result, or one that
//   took less time than the course's fewest keys at that speed, is refused.
// Results of the player's own question file ("file") have no known text: only the
// speed is checked, and they are ranked apart from the built-in courses.
namespace Plausibility {

inline constexpr double kMaxSpeed = 20.0;

// Why submission cannot be a course typed by a player, for the player; empty when it
// can. The submission's figures must already agree with its counts.
QString problem(const Submission &submission);

} // namespace Plausibility
