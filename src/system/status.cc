// SPDX-License-Identifier: MIT
#include "system/status.h"

// Maps each Operation to a fixed lower-case word; the returned view points at a literal, so it
// stays valid for the whole run.
std::string_view operation_name(Operation operation)
{
    switch (operation) {
    case Operation::None:
        return "none";
    case Operation::Open:
        return "open";
    case Operation::Create:
        return "create";
    case Operation::Read:
        return "read";
    case Operation::Write:
        return "write";
    case Operation::Seek:
        return "seek";
    case Operation::Sync:
        return "sync";
    case Operation::Close:
        return "close";
    case Operation::Rename:
        return "rename";
    case Operation::Remove:
        return "remove";
    case Operation::Inspect:
        return "inspect";
    case Operation::List:
        return "list";
    case Operation::Allocate:
        return "allocate";
    }
    // Reached only by a value outside the enumerators. With no default case above, compilers can
    // warn when a new one lacks a word.
    return "unknown";
}
