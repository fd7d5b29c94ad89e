// SPDX-License-Identifier: MIT
// The line reader over arbitrary bytes, read from memory or from a stream,
// with several block buffer sizes. Every line must be what a plain
// splitting of the same bytes gives, and the warnings must name the cut
// lines.

#include "captured_console.h"
#include "textio/line_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void fail(char const* what, size_t line_number)
{
    std::fprintf(stderr, "line reader: %s (line %zu)\n", what, line_number);
    std::abort();
}

struct Expected {
    std::vector<std::string> lines;
    std::string warnings;
};

// What the reader must deliver: the text up to the first Ctrl-Z, without
// CR bytes, cut at each LF, the LF gone; a line longer than max_line_length
// becomes its first max_line_length characters.
Expected split_plainly(std::string_view bytes, std::string const& name)
{
    std::string text;
    for (char c : bytes) {
        if (c == '\x1a')
            break;
        if (c != '\r')
            text.push_back(c);
    }
    Expected expected;
    size_t start = 0;
    while (start < text.size()) {
        size_t lf = text.find('\n', start);
        size_t end = lf == std::string::npos ? text.size() : lf;
        std::string line = text.substr(start, end - start);
        if (line.size() > max_line_length) {
            line.resize(max_line_length);
            expected.warnings += "WARNING: line " + std::to_string(expected.lines.size() + 1)
                + " of " + name + " cut after " + std::to_string(max_line_length) + " characters\n";
        }
        expected.lines.push_back(std::move(line));
        start = lf == std::string::npos ? text.size() : lf + 1;
    }
    return expected;
}

// A file in memory that holds `bytes`, read from its start.
File file_holding(std::string_view bytes)
{
    int descriptor = memfd_create("fuzz.lst", MFD_CLOEXEC);
    if (descriptor == -1)
        fail("no memory file", 0);
    File file(descriptor);
    if (!file.write({ bytes.data(), bytes.size() }).ok() || lseek(descriptor, 0, SEEK_SET) != 0)
        fail("memory file not written", 0);
    return file;
}

constexpr size_t buffer_sizes[] = { 0, 4096, 4097, 5003, 8192, read_buffer_size };

}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size == 0)
        return 0;
    uint8_t mode = data[0];
    std::string_view bytes(reinterpret_cast<char const*>(data + 1), size - 1);
    std::string const name = "fuzz.lst";

    bool from_stream = mode & 1;
    size_t buffer_size = buffer_sizes[(mode >> 1) % std::size(buffer_sizes)];
    std::vector<char> block(buffer_size);

    File file;
    if (from_stream)
        file = file_holding(bytes);

    CapturedConsole console;
    Expected expected = split_plainly(bytes, name);

    auto read_all = [&](LineReader& reader) {
        std::span<char> line;
        size_t count = 0;
        while (reader.read_line(line)) {
            ++count;
            if (line.size() > max_line_length)
                fail("line longer than the longest allowed", count);
            std::string_view view(line.data(), line.size());
            if (view.find('\r') != std::string_view::npos)
                fail("CR inside a line", count);
            if (view.find('\x1a') != std::string_view::npos)
                fail("Ctrl-Z inside a line", count);
            if (view.find('\n') != std::string_view::npos)
                fail("LF inside a line", count);
            if (count > expected.lines.size())
                fail("more lines than the text holds", count);
            if (view != expected.lines[count - 1])
                fail("line differs from the plain splitting", count);
            // Lines may be edited in place; the reader must not mind.
            if (line.size() > 1)
                line[0] = '#';
        }
        if (count != expected.lines.size())
            fail("fewer lines than the text holds", count);
        if (reader.read_line(line))
            fail("a line after the end", count + 1);
    };

    if (file.is_open()) {
        FileSource source(std::move(file));
        LineReader reader(source, block, warn_of_cut_lines(name, console));
        read_all(reader);
    } else {
        LineReader reader(bytes, warn_of_cut_lines(name, console));
        read_all(reader);
    }

    if (console.captured_error() != expected.warnings)
        fail("warnings differ from the cut lines", 0);
    if (!console.captured_out().empty())
        fail("output on standard output", 0);
    return 0;
}
