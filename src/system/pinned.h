// SPDX-License-Identifier: MIT
#pragma once

// The base of an object that stands for a piece of the process's state (held
// signals, held-back console text) while it lives: a copy would undo that
// state twice, so there is none.
class Pinned {
public:
    Pinned(Pinned const&) = delete;
    Pinned& operator=(Pinned const&) = delete;

protected:
    Pinned() = default;
    ~Pinned() = default;
};
