#pragma once

#include <QtGlobal>

// Waits more than ms milliseconds while the window events keep running, so that a
// window shown just before is drawn and can take clicks and keys meanwhile. Used once,
// at start-up, while the splash screen is up.
void WaitTime(qint32 ms);
