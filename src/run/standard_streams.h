// SPDX-License-Identifier: MIT
#pragma once

// Opens the null device on each of standard input, output and error that is
// closed, so that no file the run opens can take its place and receive
// console text. Call first thing, before any file is opened.
void open_missing_standard_streams();
