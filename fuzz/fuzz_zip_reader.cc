// SPDX-License-Identifier: MIT
// The packed reader over arbitrary archive bytes: choosing the member,
// unpacking it through the line reader, and reading it to its end. Whatever
// the bytes, nothing may crash, a member is only read within the limits,
// and when the member unpacks soundly the lines are those of its bytes.

#include "textio/line_reader.h"
#include "textio/zip_reader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void fail(char const* what)
{
    std::fprintf(stderr, "zip reader: %s\n", what);
    std::abort();
}

// The lines a plain splitting of `bytes` gives: up to the first Ctrl-Z,
// without CR, cut at LF, each at most max_line_length long.
std::vector<std::string> split_plainly(std::string_view bytes)
{
    std::string text;
    for (char c : bytes) {
        if (c == '\x1a')
            break;
        if (c != '\r')
            text.push_back(c);
    }
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t lf = text.find('\n', start);
        size_t end = lf == std::string::npos ? text.size() : lf;
        lines.push_back(text.substr(start, std::min(end - start, max_line_length)));
        start = lf == std::string::npos ? text.size() : lf + 1;
    }
    return lines;
}

constexpr ZipLimits limits {
    .largest_member = 1 << 20, .largest_ratio = 100, .ratio_free_size = 1 << 16
};

}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::string_view archive(reinterpret_cast<char const*>(data), size);

    ZipReader whole;
    if (!whole.open_memory(archive).ok())
        return 0;
    MemberChoice choice = whole.choose_list_member("FUZZ.Z01", "FUZZ.Z01", limits);
    if (choice.member.empty() == choice.problem.empty())
        fail("neither a member nor a problem, or both");
    if (choice.member.empty() || !whole.open_member(choice.member).ok())
        return 0;

    // The member read block by block, as far as it can be.
    std::string bytes;
    std::array<char, 4096> block {};
    Status ended;
    for (;;) {
        ReadCount read = whole.read_block(block);
        bytes.append(block.data(), read.count);
        if (bytes.size() > limits.largest_member)
            fail("more bytes than the member may unpack to");
        if (!read.status.ok() || read.count < block.size()) {
            ended = read.status;
            break;
        }
    }

    // The same member through the line reader, and then to its end.
    ZipReader lines_source;
    if (!lines_source.open_memory(archive).ok() || !lines_source.open_member(choice.member).ok())
        fail("the archive opened once but not twice");
    LineReader reader(lines_source, {});
    std::vector<std::string> expected = split_plainly(bytes);
    std::span<char> line;
    size_t count = 0;
    while (reader.read_line(line)) {
        std::string_view view(line.data(), line.size());
        if (view.size() > max_line_length
            || view.find_first_of("\r\n\x1a") != std::string_view::npos)
            fail("a line the reader must not give");
        if (ended.ok() && (count >= expected.size() || view != expected[count]))
            fail("a line differs from the plain splitting of the member");
        ++count;
    }
    Status rest = reader.status().ok() ? lines_source.read_to_end({}) : reader.status();
    if (rest.ok() != ended.ok())
        fail("the line reader and the block reader disagree on the member's soundness");
    if (ended.ok() && count != expected.size())
        fail("fewer lines than the member holds");
    return 0;
}
