// SPDX-License-Identifier: MIT
#pragma once

#include "listfmt/address.h"
#include "listfmt/entry.h"
#include "listfmt/line_kind.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The forms a pointlist is read in.
enum class InputForm : uint8_t {
    // Each boss a Host line with its own address in field 2, its points
    // behind it as entries with an empty keyword.
    ThreeD,
    // Host, Region and Zone lines give the net; each node line is a boss,
    // the Point lines under it its points.
    Point,
    // A "Boss,zone:net/node" line per boss, its points behind it with an
    // empty keyword or Point, Pvt, Hold or Down. Also reads the Poss form.
    Boss,
};

enum class RecordKind : uint8_t { Boss, Point, Comment, Other };

// The keyword in front of a point entry as the reader found it.
enum class PointKeyword : uint8_t { None, Point, Pvt, Hold, Down };

// One line of a pointlist as a reader saw it: what the checks, the point
// options and the writers decide on.
struct ListRecord {
    RecordKind kind { RecordKind::Other };
    InputForm form { InputForm::ThreeD };
    // The line as read, without its line end (a 3d line without its zone).
    std::string_view text;
    std::string_view file;
    uint64_t line_number { 0 };

    // A boss's address; a point's boss. A 3d boss keeps what the line before
    // gave where its own address could not be read, as the pass always has.
    std::optional<int32_t> zone;
    NetNode address;
    // Boss: net and node were both read.
    bool address_read { false };
    // Boss, 3d form: a zone was taken out of the address.
    bool zone_removed { false };
    // Boss: where field 2 starts in `text` (the 3d address, the name of a
    // 4d node line); the end of the text when the line has no field 2.
    size_t field_two { 0 };
    // Boss, Point form: the Host, Region or Zone line that gave its net.
    std::string_view context;

    // Point: the entry from its leading comma on; a 3d entry still holds
    // its zone, which the pass takes out in `editable`, the line itself.
    std::string_view entry;
    std::span<char> editable;
    PointKeyword keyword { PointKeyword::None };
    // Point: the keyword as written.
    std::string_view keyword_text;
};

// Turns the lines of one list into records. The record is the reader's own:
// its views point into the line given and into the reader, and it is valid
// until the next line is read.
class RecordReader {
public:
    // With `lines_kept` the lines given stay in place while the reader is
    // used, and the records point into them alone.
    RecordReader(InputForm form, std::string_view file, bool lines_kept = false);

    // Reads `line` (edited in place: a 3d line loses its zone); null for an
    // empty line.
    ListRecord const* read(std::span<char>& line, uint64_t line_number)
    {
        if (m_form != InputForm::ThreeD || line.empty() || line.front() == ';')
            return read_unchanged(view_of(line), line_number);
        // Most lines of a 3d list are points, and a point after a point
        // differs from it in these fields alone: told here, without a call.
        if (line.front() != ',')
            return read_three_d(line, line_number);
        if (m_record.kind != RecordKind::Point)
            start_point_record();
        m_record.text = view_of(line);
        m_record.entry = m_record.text;
        m_record.editable = line;
        m_record.line_number = line_number;
        return &m_record;
    }

    // Reads a line of the Point or Boss form, which no reading edits.
    ListRecord const* read_unchanged(std::string_view line, uint64_t line_number);

    InputForm form() const { return m_form; }

    // What the reader carries from line to line, so that a boss's lines can
    // be read again elsewhere; `line` must then outlive the reading.
    struct Context {
        std::string_view line;
        std::optional<int32_t> zone;
        int32_t net { 0 };
        NetNode boss;
    };
    Context context() const { return { context_view(), m_zone, m_net, m_boss }; }
    void set_context(Context const& context);

private:
    ListRecord const* read_three_d(std::span<char>& line, uint64_t line_number);
    // A record of this line with nothing read yet.
    ListRecord& start_record(std::string_view line, uint64_t line_number);
    // A 3d point's record, all but its line.
    void start_point_record();
    void read_boss_form(std::string_view line, ListRecord& record);
    void read_point_form(std::string_view line, ListRecord& record);
    std::string_view context_view() const
    {
        return m_outside_context ? *m_outside_context
                                 : std::string_view(m_context.data(), m_context_length);
    }

    InputForm m_form;
    std::string_view m_file;
    bool m_lines_kept;
    // 3d: the boss address read last, kept where a line's is unreadable.
    NetNode m_boss;
    // Point form: the last Host, Region or Zone line and what it gave.
    std::array<char, 1024> m_context {};
    size_t m_context_length { 0 };
    std::optional<std::string_view> m_outside_context;
    std::optional<int32_t> m_zone;
    int32_t m_net { 0 };
    ListRecord m_record;
};
