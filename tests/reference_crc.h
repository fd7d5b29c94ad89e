// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string_view>

// CRC-16, polynomial 0x1021, initial value 0, bit by bit as the polynomial
// says, with nothing shared with the program's own code.
inline uint16_t reference_crc(std::string_view bytes)
{
    unsigned crc = 0;
    for (unsigned char byte : bytes) {
        crc ^= unsigned { byte } << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) & 0xffff : (crc << 1) & 0xffff;
    }
    return static_cast<uint16_t>(crc);
}
