#pragma once

// Under a limit on the size of the files a process may write (ulimit -f), a write past
// the limit raises SIGXFSZ, whose default action ends the process. With the signal
// ignored the write fails with EFBIG instead, as a write to a full disk fails, and the
// program reports it as it reports any failed write. Both programs call this first.
void ignoreFileSizeLimitSignal();
