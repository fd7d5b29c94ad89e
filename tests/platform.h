// SPDX-License-Identifier: MIT
#pragma once

// For the few expectations that are the platform's own: Windows takes a
// leading drive as a directory, finds names without regard to case, and
// makes symbolic links only for the privileged.
#ifdef _WIN32
inline constexpr bool windows_build = true;
#else
inline constexpr bool windows_build = false;
#endif
