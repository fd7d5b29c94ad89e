// SPDX-License-Identifier: MIT
#include "listfmt/point_fields.h"

#include <cstring>

// Finds the fields of list entries by their commas, then copies, compares or replaces them by
// position. No state is kept here: results go into the caller's capture, span or writer. A text
// that doesn't fit its buffer is given up whole, not cut, and a missing comma gives no result
// instead of a guess.
void capture_fields(std::string_view text, size_t position, int commas, CapturedText& capture)
{
    auto start = skip_commas(text, position, commas);
    if (!start || text.size() - *start > capture.data.size()) {
        capture.present = false;
        capture.length = 0;
        return;
    }
    capture.length = text.size() - *start;
    std::memcpy(capture.data.data(), text.data() + *start, capture.length);
    capture.present = true;
}

std::optional<std::string_view> rewrite_with_sysop(EntryView entry, std::span<char> destination)
{
    auto name = entry.field(ListField::Sysop);
    if (!name)
        return std::nullopt;
    std::string_view text = entry.text();
    // The sysop shows up twice in the result, as the tail keeps its own field:
    // ",1,Name,Town,Sysop,Phone" becomes ",1,(Sysop),Town,Sysop,Phone".
    std::string_view head = text.substr(0, *entry.start_of(ListField::Address));
    // One back from the location's start, so that the tail brings the comma that follows the
    // bracket.
    std::string_view tail = text.substr(*entry.start_of(ListField::Location) - 1);
    size_t length = head.size() + 1 + name->size() + 1 + tail.size();
    if (length > destination.size())
        return std::nullopt;

    char* out = destination.data();
    std::memcpy(out, head.data(), head.size());
    out += head.size();
    *out++ = '(';
    std::memcpy(out, name->data(), name->size());
    out += name->size();
    *out++ = ')';
    std::memcpy(out, tail.data(), tail.size());
    return std::string_view(destination.data(), length);
}

std::optional<bool> same_phone(
    std::string_view entry, size_t phone_position, std::string_view boss_phone)
{
    size_t phone_end = entry.find(',', phone_position);
    size_t boss_end = boss_phone.find(',');
    if (phone_end == std::string_view::npos || boss_end == std::string_view::npos)
        return std::nullopt;
    // Only the phones are compared, byte by byte: "49-1,300" and "49-1,9600" match.
    return entry.substr(phone_position, phone_end - phone_position)
        == boss_phone.substr(0, boss_end);
}

void write_point_line(ListWriter& output, std::string_view entry,
    std::optional<PhoneReplacement> replacement, std::string_view keyword)
{
    // The keyword has no comma of its own; "Point" and ",1,a" join to "Point,1,a".
    output.write(keyword);
    if (!replacement) {
        output.write_line(entry);
        return;
    }
    output.write(entry.substr(0, replacement->phone_position));
    output.write_line(replacement->text);
}
