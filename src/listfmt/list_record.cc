// SPDX-License-Identifier: MIT
#include "listfmt/list_record.h"

#include "listfmt/entry.h"
#include "listfmt/number_reader.h"

#include <algorithm>
#include <cstring>

namespace {

// A point line of the 4d forms: `keyword_length` characters, then the entry.
void read_point(
    ListRecord& record, std::string_view line, size_t keyword_length, PointKeyword keyword)
{
    // The cut falls before the comma: "Point,1,Town" gives the keyword text "Point" and the entry
    // ",1,Town". With length 0 the whole line is the entry, so its fields are counted alike with
    // or without a keyword.
    record.kind = RecordKind::Point;
    record.entry = line.substr(keyword_length);
    record.keyword = keyword;
    record.keyword_text = line.substr(0, keyword_length);
}

// No value means that the line is no point line. This holds for the Boss form, where Pvt, Hold and
// Down mark points; the Point form takes them for nodes.
std::optional<PointKeyword> point_keyword_of(Keyword keyword)
{
    switch (keyword) {
    case Keyword::Point:
        return PointKeyword::Point;
    case Keyword::Pvt:
        return PointKeyword::Pvt;
    case Keyword::Hold:
        return PointKeyword::Hold;
    case Keyword::Down:
        return PointKeyword::Down;
    default:
        return std::nullopt;
    }
}

}

RecordReader::RecordReader(InputForm form, std::string_view file, bool lines_kept)
    : m_form(form)
    , m_file(file)
    , m_lines_kept(lines_kept)
{
}

// Sets the state that earlier lines would have left behind, so that reading can begin inside a
// list with the right zone, net and boss.
void RecordReader::set_context(Context const& context)
{
    m_outside_context = context.line;
    m_zone = context.zone;
    m_net = context.net;
    m_boss = context.boss;
}

// The one record is used again for each line. It is cleared whole so that nothing from the line
// before stays, and what a caller got for that line is overwritten.
ListRecord& RecordReader::start_record(std::string_view line, uint64_t line_number)
{
    m_record = ListRecord {};
    m_record.form = m_form;
    m_record.file = m_file;
    m_record.line_number = line_number;
    m_record.text = line;
    return m_record;
}

ListRecord const* RecordReader::read_unchanged(std::string_view line, uint64_t line_number)
{
    if (line.empty())
        return nullptr;
    ListRecord& record = start_record(line, line_number);
    // Comments are told before the form is looked at, so a semicolon means the same in all three.
    if (line.front() == ';') {
        record.kind = RecordKind::Comment;
        return &record;
    }
    switch (m_form) {
    case InputForm::ThreeD:
        // A 3d line gets just the common fields here; read_three_d reads its Host lines.
        break;
    case InputForm::Boss:
        read_boss_form(line, record);
        break;
    case InputForm::Point:
        read_point_form(line, record);
        break;
    }
    return &record;
}

// A 3d record has no zone, keyword or context of its own; after a boss only
// the boss's fields are left to clear.
void RecordReader::start_point_record()
{
    // Form, file, line number and text are not reset and stay from the record before.
    m_record.kind = RecordKind::Point;
    m_record.address = {};
    m_record.address_read = false;
    m_record.zone_removed = false;
    m_record.field_two = 0;
}

// Lines other than points, comments and empty ones.
ListRecord const* RecordReader::read_three_d(std::span<char>& line, uint64_t line_number)
{
    ListRecord& record = start_record(view_of(line), line_number);
    // Exactly these four letters, whatever follows: the lists this form
    // comes from have "Hostess" lines for bosses and lower-case notes.
    if (keyword_beginning(record.text) != Keyword::Host)
        return &record;
    // Must come before the address is copied below: the result gives flags and a position, while
    // the address is taken from m_boss.
    HostAddress const host = take_host_address(line, m_boss);
    record.kind = RecordKind::Boss;
    // Taken again from the span, in case the call has changed it since start_record.
    record.text = view_of(line);
    record.address = m_boss;
    record.address_read = host.read;
    record.zone_removed = host.zone_removed;
    record.field_two = host.position;
    return &record;
}

void RecordReader::read_boss_form(std::string_view line, ListRecord& record)
{
    LineShape const shape = shape_of(line);
    if (shape.start == LineStart::Comma)
        return read_point(record, line, 0, PointKeyword::None);
    // Keywords in any letters: lists of other makers write "POINT" and "hold".
    Keyword const keyword = keyword_in_any_letters(shape);
    // The length is that of the keyword as it stands in the line, so the entry begins at the comma
    // behind it.
    if (auto point = point_keyword_of(keyword))
        return read_point(record, line, shape.keyword.size(), *point);
    // Other lines keep the kind that a fresh record has.
    if (keyword != Keyword::Boss)
        return;
    record.kind = RecordKind::Boss;
    // "Boss" alone is 4 long and the address would start at 5, where substr throws; the limit
    // makes the address empty instead.
    size_t const address_start = std::min(line.size(), keyword_text(Keyword::Boss).size() + 1);
    std::string_view address = line.substr(address_start);
    address = address.substr(0, address.find(','));
    size_t const colon = address.find(':');
    // A colon counts as the zone's end only before the slash: "2:240/100" gives zone 2 and leaves
    // "240/100". Without a slash any colon counts.
    if (colon != std::string_view::npos && colon < address.find('/')) {
        int32_t zone = 0;
        read_number(address.substr(0, colon), zone);
        record.zone = zone;
        address.remove_prefix(colon + 1);
    }
    // A ".0" behind the node says the boss itself.
    record.address_read = read_net_node(address, record.address);
    // Where the third field starts: 15 in "Boss,2:240/100,Town". A line with fewer than two commas
    // gives its end.
    record.field_two = skip_commas(line, 0, 2).value_or(line.size());
}

void RecordReader::read_point_form(std::string_view line, ListRecord& record)
{
    LineShape const shape = shape_of(line);
    // Keywords in any letters: lists of other makers write "POINT" and "hold".
    Keyword const keyword = keyword_in_any_letters(shape);
    // In this form these lines are nodes and so bosses of the points that follow; of the keywords,
    // Point alone makes a point.
    bool const node_line = shape.start == LineStart::Comma || keyword == Keyword::Hub
        || keyword == Keyword::Pvt || keyword == Keyword::Hold || keyword == Keyword::Down;
    if (node_line) {
        record.kind = RecordKind::Boss;
        // A node line states its node number alone; zone and net come from the Zone, Region or
        // Host lines read before it, or from set_context.
        record.zone = m_zone;
        record.address.net = m_net;
        // Behind the keyword and its comma: 4 for "Hub,3", and 1 for ",3", whose keyword is empty.
        size_t const number = shape.keyword.size() + 1;
        std::string_view node = line.substr(std::min(number, line.size()));
        // Without a leading digit the node keeps its default and the address counts as not read.
        record.address_read = !node.empty() && node.front() >= '0' && node.front() <= '9';
        if (record.address_read)
            read_number(node, record.address.node);
        record.field_two = skip_commas(line, 0, 2).value_or(line.size());
        record.context = context_view();
        return;
    }
    if (keyword == Keyword::Point)
        return read_point(record, line, shape.keyword.size(), PointKeyword::Point);
    bool const zone = keyword == Keyword::Zone;
    if (zone || keyword == Keyword::Region || keyword == Keyword::Host) {
        std::string_view number = line.substr(std::min(line.size(), shape.keyword.size() + 1));
        // Begins as the current net, which therefore stays if read_number sets nothing.
        int32_t value = m_net;
        read_number(number, value);
        // A Zone line sets the net as well: after "Zone,2" nodes belong to zone 2 and net 2, while
        // "Region,24" changes the net and keeps the zone.
        m_net = value;
        if (zone)
            m_zone = value;
        // If the caller keeps the lines, a view is enough. Otherwise the line is copied, as its
        // bytes may be gone when a later node asks for the context.
        if (m_lines_kept) {
            m_outside_context = line;
        } else {
            // Drops a view left by set_context, so that it does not stand beside the newer copy.
            m_outside_context.reset();
            // A line longer than the array is cut to the array's size.
            m_context_length = std::min(line.size(), m_context.size());
            std::memcpy(m_context.data(), line.data(), m_context_length);
        }
    }
}
