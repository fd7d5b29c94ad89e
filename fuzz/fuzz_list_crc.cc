// SPDX-License-Identifier: MIT
// The list CRC over arbitrary bytes: the same in any pieces, the same for a
// list without CRs and its CR LF form, and equal to the plain CRC of the
// CR LF text between the first line and a Ctrl-Z. The first line's CRC and
// day number are read from the same bytes.

#include "run/list_header.h"
#include "textio/list_crc.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail(char const* what, size_t size)
{
    std::fprintf(stderr, "list crc: %s (input of %zu bytes)\n", what, size);
    std::abort();
}

uint16_t crc_in_pieces(std::string_view text, size_t piece)
{
    ListCrc crc;
    for (size_t at = 0; at < text.size(); at += piece)
        crc.add(text.substr(at, piece));
    return crc.value();
}

}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size == 0)
        return 0;
    size_t piece = 1 + data[0] % 17;
    std::string_view text(reinterpret_cast<char const*>(data) + 1, size - 1);

    ListCrc whole;
    whole.add(text);
    if (crc_in_pieces(text, piece) != whole.value())
        fail("pieces differ from the whole", size);

    // Without CRs, and the same with a CR before every LF.
    std::string bare;
    std::string crlf;
    for (char character : text) {
        if (character == '\r')
            continue;
        bare += character;
        if (character == '\n')
            crlf += '\r';
        crlf += character;
    }
    ListCrc bare_crc;
    bare_crc.add(bare);
    ListCrc crlf_crc;
    crlf_crc.add(crlf);
    if (bare_crc.value() != crlf_crc.value())
        fail("LF-only and CR LF forms differ", size);
    if (bare_crc.first_line() != crlf_crc.first_line())
        fail("the first lines differ", size);

    std::string_view counted = crlf;
    counted = counted.substr(0, counted.find('\x1a'));
    size_t line_end = counted.find('\n');
    counted
        = line_end == std::string_view::npos ? std::string_view() : counted.substr(line_end + 1);
    if (crc16(0, counted) != crlf_crc.value())
        fail("not the plain CRC of the counted bytes", size);

    StatedCrc stated = stated_crc(whole.first_line());
    if (stated.state == CrcStatement::Stated && crc_digits(stated.value).size() != 5)
        fail("a CRC of other than five digits", size);
    if (stated.state == CrcStatement::Malformed
        && stated.field.find_first_of(" \t") != std::string::npos)
        fail("a malformed CRC field of more than one word", size);
    StatedDayNumber number = stated_day_number(whole.first_line());
    if (number.state == DayNumberState::Stated) {
        if (number.value < 1 || number.value > 366)
            fail("a day number out of range", size);
        LocalTime stamp { 1980 + data[0] % 128, 1 + data[0] % 12, 1 + data[0] % 28 };
        if (auto day = day_of_number(number.value, stamp); day && day->day_of_year != number.value)
            fail("the day is not the day number", size);
    }
    return 0;
}
