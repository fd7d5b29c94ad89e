// SPDX-License-Identifier: MIT
// Number reading by format over arbitrary text, checked against a second,
// deliberately plain reading of the same rules.

#include "listfmt/number_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Reads each text twice, with the list readers and with a slow model of scanf-like matching, and
// aborts when they disagree. check_format picks the reader by the count of values and gives
// model_scan the format that goes with it; model_scan walks the format and leaves each number to
// model_field, which clamps through clamp_digits. Both sides start from variables set to
// untouched, so a value written without a match shows up. read_decimal is held against a model of
// its own, model_decimal.
constexpr int32_t untouched = 0x5eed5eed;

[[noreturn]] void fail(char const* what, std::string_view text, std::string_view format)
{
    std::fprintf(stderr, "number reader: %s (format \"%.*s\", text of %zu bytes)\n", what,
        static_cast<int>(format.size()), format.data(), text.size());
    std::abort();
}

bool white(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The digit's value in `base` by its place in the alphabet of digits; -1
// when it has none there.
int digit_in(char c, int base)
{
    constexpr std::string_view alphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
    char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    size_t place = alphabet.find(lower);
    return place < static_cast<size_t>(base) ? static_cast<int>(place) : -1;
}

// The value of a run of digits, clamped to the 32-bit range with its sign.
int32_t clamp_digits(std::string_view digits, int base, bool negative)
{
    // Leading zeros don't count towards the length; the last one stays, so "000" is read as "0".
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    // 12 digits of any base up to 16 stay below 2^48; more are always beyond 2^32.
    if (digits.size() > 12)
        return negative ? INT32_MIN : INT32_MAX;
    __int128 value = 0;
    for (char c : digits)
        value = value * base + digit_in(c, base);
    // The sign goes on before clamping, so -2147483648 stays exact, while 2147483648 becomes
    // INT32_MAX.
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Ended means the text ran out before a digit could be looked for, NoDigit that some other
// character stands there. In both cases the value is left alone.
enum class Field { Stored, NoDigit, Ended };

Field model_field(std::string_view text, size_t& at, int32_t& value)
{
    while (at < text.size() && white(text[at]))
        ++at;
    if (at == text.size())
        return Field::Ended;
    bool signed_number = text[at] == '+' || text[at] == '-';
    bool negative = text[at] == '-';
    if (signed_number && ++at == text.size())
        return Field::Ended;

    int base = 10;
    std::string_view rest = text.substr(at);
    // The prefix counts only without a sign and with a hex digit behind it: "0x1F" is 31, but
    // "-0x1F" and "0xg" are read as octal, give 0 and stop at the x.
    if (!signed_number && rest.size() >= 3 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')
        && digit_in(rest[2], 16) >= 0) {
        base = 16;
        at += 2;
    } else if (rest[0] == '0') {
        // The zero itself is left as a digit: "017" is 15, and "08" gives 0 and stops at the 8.
        base = 8;
    }
    size_t first = at;
    while (at < text.size() && digit_in(text[at], base) >= 0)
        ++at;
    if (at == first)
        return Field::NoDigit;
    value = clamp_digits(text.substr(first, at - first), base, negative);
    return Field::Stored;
}

// Returns the number of values stored, or -1 when the text ends before the first. Only numbers
// skip white space, so for "%i/%i" the text "2/ 5" gives 2 and "2 /5" gives 1.
int model_scan(std::string_view text, std::string_view format, int32_t* values, size_t count)
{
    size_t at = 0;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format.substr(i, 2) == "%i") {
            ++i;
            if (next == count)
                break;
            Field field = model_field(text, at, values[next]);
            if (field == Field::Ended)
                return next == 0 ? -1 : static_cast<int>(next);
            if (field == Field::NoDigit)
                return static_cast<int>(next);
            ++next;
            continue;
        }
        if (at == text.size())
            return next == 0 ? -1 : static_cast<int>(next);
        if (text[at] != format[i])
            return static_cast<int>(next);
        ++at;
    }
    return static_cast<int>(next);
}

int32_t model_decimal(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && white(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    size_t first = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        ++at;
    if (at == first)
        return 0;
    // The base is 10 whatever the prefix: "010" is 10 here but 8 in model_field, and "0x1F" is 0.
    return clamp_digits(text.substr(first, at - first), 10, negative);
}

// Runs the reader of `format` and the plain reading side by side.
void check_format(std::string_view text, std::string_view format, size_t count)
{
    int32_t got[3] = { untouched, untouched, untouched };
    int32_t want[3] = { untouched, untouched, untouched };

    bool complete = true;
    NetNode address { untouched, untouched };
    if (count == 1) {
        read_number(text, got[0]);
    } else if (count == 2) {
        complete = read_net_node(text, address);
        got[0] = address.net;
        got[1] = address.node;
    } else {
        complete = read_point_address(text, got[0], address);
        got[1] = address.net;
        got[2] = address.node;
    }
    int expected = model_scan(text, format, want, count);

    // No success is taken from read_number, so with one value only the stored number is compared.
    if (count > 1 && complete != (expected == static_cast<int>(count)))
        fail("completeness differs from the plain reading", text, format);
    for (size_t i = 0; i < 3; ++i) {
        if (got[i] != want[i])
            fail("stored value differs from the plain reading", text, format);
        // max turns the -1 of an ended text into 0, so then all three must still be untouched.
        if (static_cast<int>(i) >= std::max(expected, 0) && got[i] != untouched)
            fail("a variable that matching did not reach was changed", text, format);
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::string_view text(reinterpret_cast<char const*>(data), size);

    check_format(text, "%i,", 1);
    check_format(text, "%i/%i", 2);
    check_format(text, ",%i,%i/%i", 3);

    // The same text with a leading comma, so the point format gets past its
    // first literal more often.
    std::string with_comma = "," + std::string(text);
    check_format(with_comma, ",%i,%i/%i", 3);

    // The last argument of fail is only a label for its message here, not a format.
    if (read_decimal(text) != model_decimal(text))
        fail("read_decimal differs from the plain reading", text, "decimal");
    return 0;
}
