// SPDX-License-Identifier: MIT
#pragma once

#include "listfmt/address.h"

#include <cstdint>
#include <string_view>

// Numbers in list lines. A number field skips white space and reads an
// integer: an optional sign, then hexadecimal digits after 0x (unsigned
// numbers only), octal digits after a leading 0, or decimal digits. Values
// beyond 32 bits saturate. Reading stops at the first field without a digit
// or the first character that differs from the separator the reader expects
// (no white space is skipped before a separator); what was read up to there
// is stored, every other variable keeps its value.

// The number at the start of `text`.
void read_number(std::string_view text, int32_t& value);

// net "/" node at the start of `text`; true when both were read.
bool read_net_node(std::string_view text, NetNode& address);

// "," point at the start of a point entry; true when the point was read.
bool read_point_number(std::string_view entry, int32_t& point);

// "," point "," net "/" node at the start of a point entry; true when all
// three were read.
bool read_point_address(std::string_view entry, int32_t& point, NetNode& address);

// A plain decimal number: white space, an optional sign, digits. No digits
// give 0; values beyond 32 bits saturate.
int32_t read_decimal(std::string_view text);
