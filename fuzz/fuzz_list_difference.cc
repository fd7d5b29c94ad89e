// SPDX-License-Identifier: MIT
// The minimal line difference and the difference file over arbitrary bytes:
// the input is cut into an old and a new list at its first 0xFF byte. The
// edits keep the same lines on both sides, as many as a longest common
// subsequence (the textbook table, for lists of up to 300 lines); the file
// written from them, applied to the old list, gives the new one; and the
// applier takes the rest of the input as a difference file without harm.

#include "listfmt/list_difference.h"

#include "common_length.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void fail(char const* what, size_t size)
{
    std::fprintf(stderr, "list difference: %s (input of %zu bytes)\n", what, size);
    std::abort();
}

std::vector<std::string_view> lines_of(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        end = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return lines;
}

std::vector<uint64_t> hashes_of(std::string_view text)
{
    LineHasher hasher;
    hasher.add(text);
    return hasher.finish();
}

Status apply(std::string_view old_list, std::string_view difference, std::string& result)
{
    TextSource old_source(old_list);
    TextSource difference_source(difference);
    std::array<char, 7> old_buffer;
    std::array<char, 5> difference_buffer;
    TextSink sink;
    Status status
        = apply_list_difference(old_source, difference_source, old_buffer, difference_buffer, sink);
    result = sink.text();
    return status;
}

}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::string_view input(reinterpret_cast<char const*>(data), size);
    size_t cut = input.find('\xff');
    std::string_view old_list = input.substr(0, cut);
    std::string_view new_list = cut == std::string_view::npos ? "" : input.substr(cut + 1);

    std::vector<std::string_view> x = lines_of(old_list);
    std::vector<std::string_view> y = lines_of(new_list);
    LineEdits edits = minimal_line_edits(hashes_of(old_list), hashes_of(new_list));
    if (edits.deleted.size() != x.size() || edits.inserted.size() != y.size())
        fail("an edit flag for each line", size);
    std::vector<std::string_view> kept_x;
    std::vector<std::string_view> kept_y;
    for (size_t i = 0; i < x.size(); ++i)
        if (!edits.deleted[i])
            kept_x.push_back(x[i]);
    for (size_t j = 0; j < y.size(); ++j)
        if (!edits.inserted[j])
            kept_y.push_back(y[j]);
    if (kept_x != kept_y)
        fail("the lines kept differ", size);
    if (x.size() <= 300 && y.size() <= 300 && kept_x.size() != common_length(x, y))
        fail("not minimal", size);

    if (!x.empty()) {
        TextSource added(new_list);
        std::array<char, 3> buffer;
        TextSink file;
        ListWriter out(file, {});
        if (!write_list_difference(without_line_end(x.front()), edits, added, buffer, out).ok()
            || !out.close().ok())
            fail("the difference file is not written", size);
        // The first line is compared without its line end; one that holds a
        // CR of its own can't be told from its line end.
        std::string_view first = without_line_end(x.front());
        if (first.find('\r') == std::string_view::npos) {
            std::string result;
            Status status = apply(old_list, file.text(), result);
            if (!status.ok())
                fail("the difference file does not apply", size);
            if (result != new_list)
                fail("applied, it does not give the new list", size);
        }
    }
    std::string ignored;
    static_cast<void>(apply(old_list, new_list, ignored));
    return 0;
}
