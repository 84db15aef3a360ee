/*
 * Ignores SIGXFSZ, so an oversized write fails rather than ending the process.
 */
#include "filesizelimit.h"

#include <csignal>

void ignoreFileSizeLimitSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}
