// SPDX-License-Identifier: MIT
// The whole conversion pass over an arbitrary pointlist and nodelist.
//
// Input layout:
//   byte 0     bit 0: use the nodelist; bits 1-3 % 6 pick the point options:
//              none, -P, -C, -U, -P -C, -P -U; bits 4-5 the form: point,
//              boss, poss, point; bit 6 --report; bit 7 --strict
//   byte 1     the region (signed; 0 means 24)
//   byte 2     bit 0: --zone, the zone being 1 + (byte >> 1)
//   bytes 3-4  length of the nodelist part, little endian (cut to what is there)
//   then the nodelist part, then the pointlist part.
//
// With a report, the points it counts as written must be the point entries
// of the list, and each line it names must have the report's one form.

#include "captured_console.h"
#include "convert/convert.h"
#include "convert/point_options.h"
#include "nodeindex/name_index.h"
#include "nodeindex/nodelist_scan.h"
#include "textio/line_reader.h"
#include "textio/list_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view end_line = ";S End of 4d Pointnet\r\n";

// The longest output line, its CR LF not counted. The widest form is a
// point line with -P and -C: "Point", the entry rewritten with its sysop
// name (at most twice an input line and the parentheses) cut at its phone
// field, then the boss's phone, speed and flags (at most one input line).
constexpr size_t longest_output_line = 5 + (2 * max_line_length + 2) + max_line_length;

[[noreturn]] void fail(char const* what, size_t where)
{
    std::fprintf(stderr, "conversion: %s (at byte %zu)\n", what, where);
    std::abort();
}

struct OptionSet {
    bool sysop_names;
    PhoneChoice phone;
};

constexpr OptionSet option_sets[] = {
    { false, PhoneChoice::Keep },
    { true, PhoneChoice::Keep },
    { false, PhoneChoice::CopyBoss },
    { false, PhoneChoice::Unpublished },
    { true, PhoneChoice::CopyBoss },
    { true, PhoneChoice::Unpublished },
};

void check_output(std::string_view output)
{
    if (!output.ends_with(end_line))
        fail("output does not end with the end line", output.size());
    if (output.size() > end_line.size()
        && !output.substr(0, output.size() - end_line.size()).ends_with("\r\n"))
        fail("end line glued to the line before it", output.size() - end_line.size());

    size_t line_start = 0;
    for (size_t i = 0; i < output.size(); ++i) {
        char c = output[i];
        if (c == '\x1a')
            fail("Ctrl-Z in the output", i);
        if (c == '\n' && (i == 0 || output[i - 1] != '\r'))
            fail("LF without CR in the output", i);
        if (c == '\r' && (i + 1 == output.size() || output[i + 1] != '\n'))
            fail("CR without LF in the output", i);
        if (c == '\n') {
            if (i - 1 - line_start > longest_output_line)
                fail("output line longer than any input line allows", line_start);
            line_start = i + 1;
        }
    }
}

// The point entries of a list of `form`.
uint64_t point_entries(std::string_view output, ListForm form)
{
    uint64_t count = 0;
    for (size_t start = 0; start < output.size();) {
        size_t end = output.find('\n', start);
        if (end == std::string_view::npos)
            end = output.size();
        std::string_view line = output.substr(start, end - start);
        if (form == ListForm::Boss ? line.starts_with(",") : line.starts_with("Point,"))
            ++count;
        start = end + 1;
    }
    return count;
}

void check_report(PassReport const& report, std::string_view output, ListForm form)
{
    std::vector<std::string> lines = report.lines(0);
    std::string const written = "points written: " + std::to_string(point_entries(output, form));
    if (std::find(lines.begin(), lines.end(), written) == lines.end())
        fail("the report's count of points written is not the list's", 0);
    if (point_entries(output, form) == 0 && !report.finds_fault())
        fail("a list without points passes --strict", 0);
    for (std::string const& line : lines) {
        size_t quote = line.find(": '");
        if (quote == std::string::npos)
            continue;
        size_t const named_file = line.find(" line ");
        if (!line.starts_with("line ") && named_file == std::string::npos)
            fail("a named line without its line number", 0);
        size_t const number = line.starts_with("line ") ? 5 : named_file + 6;
        if (number >= quote
            || line.find_first_not_of("0123456789", number) != line.find(':', number)
            || !line.ends_with("'") || line.size() - quote - 4 > quote_length) {
            std::fprintf(stderr, "named line: ");
            std::fwrite(line.data(), 1, line.size(), stderr);
            std::fputc('\n', stderr);
            fail("a named line out of the report's form", 0);
        }
    }
}

void check_messages(std::string_view messages)
{
    size_t start = 0;
    while (start < messages.size()) {
        size_t lf = messages.find('\n', start);
        if (lf == std::string_view::npos)
            fail("console message without a line end", start);
        std::string_view line = messages.substr(start, lf - start);
        if (!line.starts_with("ERROR:") && !line.starts_with("WARNING:"))
            fail("console message of an unknown kind", start);
        start = lf + 1;
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    constexpr size_t head = 5;
    if (size < head)
        return 0;
    OptionSet options = option_sets[((data[0] >> 1) & 7) % std::size(option_sets)];
    constexpr ListForm forms[]
        = { ListForm::Point, ListForm::Boss, ListForm::Poss, ListForm::Point };
    RunSettings settings;
    settings.use_nodelist = data[0] & 1;
    settings.sysop_names = options.sysop_names;
    settings.phone = options.phone;
    settings.form = forms[(data[0] >> 4) & 3];
    settings.report = data[0] & 0x40;
    settings.strict = data[0] & 0x80;
    if (data[2] & 1)
        settings.zone = 1 + (data[2] >> 1);
    int32_t region = static_cast<int8_t>(data[1]);
    if (region == 0)
        region = 24;
    size_t nodelist_size = std::min<size_t>(data[3] | (size_t { data[4] } << 8), size - head);
    std::string_view nodelist(reinterpret_cast<char const*>(data + head), nodelist_size);
    std::string_view pointlist(
        reinterpret_cast<char const*>(data + head + nodelist_size), size - head - nodelist_size);

    CapturedConsole console;
    NameIndex index;
    {
        LineReader reader(nodelist, warn_of_cut_lines("nodelist.001", console));
        ScanResult result
            = scan_nodelist_lines(reader, "nodelist.001", region, index, console, settings.zone);
        // Only running out of memory fails without a message.
        if (result != ScanResult::Read && console.captured_error().empty())
            fail("scan ran out of memory", 0);
    }

    std::unique_ptr<PassReport> report;
    if (settings.keeps_report())
        report = std::make_unique<PassReport>();
    ListWriter output;
    {
        LineReader reader(pointlist, warn_of_cut_lines("points.001", console));
        convert_lines(reader, output, settings, index, console, report.get());
    }
    if (!output.close().ok())
        fail("writing to memory failed", 0);

    check_output(output.captured());
    if (report)
        check_report(*report, output.captured(), settings.form);
    check_messages(console.captured_error());
    if (!console.captured_out().empty())
        fail("the pass wrote to standard output", 0);
    return 0;
}
