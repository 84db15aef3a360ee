#pragma once

#include <QString>

// The program version, 1.5.0, and the texts the screens and the ranking request show it in.
namespace Version {

inline constexpr int kMajor = 1;
inline constexpr int kMinor = 5;
inline constexpr int kRevision = 0;

// "1.5.0": the three numbers in decimal, joined by ".".
QString number();
// "Version 1.5.0" on the menu.
QString menuText();
// "Version: 1.5.0" on the about screen.
QString aboutText();
// "ﾊﾞｰｼﾞｮﾝ 1.5.0" on the splash screen.
QString splashText();

} // namespace Version
