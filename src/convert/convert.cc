// SPDX-License-Identifier: MIT
#include "convert/convert.h"

#include "convert/list_pass.h"
#include "convert/merge.h"
#include "listfmt/address.h"
#include "listfmt/number_reader.h"
#include "version.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <string>

namespace {

// The first 30 characters of a line.
std::string_view quote_of(std::string_view line) { return line.substr(0, 30); }

void write_net_node(ListWriter& output, NetNode address)
{
    output.write_number(address.net);
    output.write("/");
    output.write_number(address.node);
}

void append_number(std::string& text, int32_t value)
{
    std::array<char, 12> digits;
    char* end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    text.append(digits.data(), static_cast<size_t>(end - digits.data()));
}

constexpr std::string_view end_line = ";S End of 4d Pointnet";
// The start of the first line that --header writes.
constexpr std::string_view header_line_start = ";A 4d Pointlist for ";

using ReportCall = void (*)(
    PassReport& report, uint64_t line_number, std::string_view line, ReportSource earlier);

// What a reason for a drop writes: the ;E entry's text ahead of the line's
// first 30 characters, the console message, and the report's call. In the
// message, {quote} stands for those characters, {boss} for the boss's
// net/node, {zone} for the zone of its line and {region zone} for the zone
// the bosses are taken in. An empty text writes nothing.
struct DropRule {
    std::string_view entry;
    std::string_view console;
    // None for a doubt the report has no kind for.
    ReportCall report;
};

template <BossDrop reason>
void report_boss(PassReport& report, uint64_t number, std::string_view line, ReportSource)
{
    report.boss_dropped(reason, number, line);
}

template <PointDrop reason>
void report_point(PassReport& report, uint64_t number, std::string_view line, ReportSource)
{
    report.point_dropped(reason, number, line);
}

template <PointKeyword keyword>
void report_keyword(PassReport& report, uint64_t number, std::string_view line, ReportSource)
{
    report.keyword_lost(keyword, number, line);
}

void report_comment(PassReport& report, uint64_t number, std::string_view line, ReportSource)
{
    report.comment_dropped(number, line);
}

// The report tells the kind of a line that is no entry from the line.
void report_other(PassReport& report, uint64_t number, std::string_view line, ReportSource)
{
    report.not_an_entry(number, line);
}

void report_boss_in_earlier_list(
    PassReport& report, uint64_t number, std::string_view line, ReportSource earlier)
{
    report.boss_in_earlier_list(number, line, earlier);
}

void report_added_comment(PassReport& report, uint64_t number, std::string_view line, ReportSource)
{
    report.comment_of_added_list(number, line);
}

constexpr DropRule drop_rules[] = {
    // InvalidAddress
    { ";E --- Invalid Address : '", "ERROR:   Invalid Address '{quote}...' (node skipped)",
        report_boss<BossDrop::AddressUnreadable> },
    // BossWithoutZone
    { ";E --- Boss without a zone: '", "ERROR:   Boss without a zone '{quote}...' (node skipped)",
        report_boss<BossDrop::AddressUnreadable> },
    // BossNotInZone
    { ";E --- Not in the region's zone: '",
        "ERROR: Node {zone}:{boss} is not in zone {region zone} of the region - skipped.",
        report_boss<BossDrop::NotInRegion> },
    // BossNotListed
    { ";E --- Not found in Nodelist: '", "ERROR: No entry in Nodelist for Node {boss} - skipped.",
        report_boss<BossDrop::NotInRegion> },
    // BossListedDown: the nodelist has the boss, but only as Down.
    { ";E --- Not found in Nodelist: '", "ERROR: No entry in Nodelist for Node {boss} - skipped.",
        report_boss<BossDrop::ListedDown> },
    // PointWithoutBoss
    { ";E --- Point has no boss: '", "ERROR:   Point has no boss '{quote}...' (point skipped)",
        report_point<PointDrop::NoBoss> },
    // PointOfDroppedBoss
    { {}, {}, report_point<PointDrop::OfDroppedBoss> },
    // KeywordWrittenAsPoint
    { {}, {}, report_keyword<PointKeyword::Point> },
    // DownPointLeftOut
    { {}, {}, report_keyword<PointKeyword::Down> },
    // CommentByRules
    { {}, {}, report_comment },
    // NotAnEntry
    { {}, {}, report_other },
    // ZoneInBossAddress
    { {}, "WARNING: {boss} has a zone number in the address (zone number skipped)", nullptr },
    // BossInEarlierList
    { {}, {}, report_boss_in_earlier_list },
    // CommentOfAddedList
    { {}, {}, report_added_comment },
};
static_assert(std::size(drop_rules) == static_cast<size_t>(DropReason::CommentOfAddedList) + 1);

struct DropValues {
    std::string_view quote;
    NetNode boss;
    int32_t zone;
    int32_t region_zone;
};

// The console message of `text` with its {names} filled in from `values`.
// A list may give a warning a boss, so no name costs a string of its own.
std::string drop_message(std::string_view text, DropValues const& values)
{
    std::string message;
    message.reserve(text.size() + values.quote.size());
    while (!text.empty()) {
        size_t const open = text.find('{');
        message += text.substr(0, open);
        if (open == std::string_view::npos)
            break;
        size_t const close = text.find('}', open);
        std::string_view const name = text.substr(open + 1, close - open - 1);
        if (name == "quote") {
            message += values.quote;
        } else if (name == "boss") {
            append_number(message, values.boss.net);
            message += '/';
            append_number(message, values.boss.node);
        } else if (name == "zone") {
            append_number(message, values.zone);
        } else if (name == "region zone") {
            append_number(message, values.region_zone);
        }
        text.remove_prefix(close + 1);
    }
    return message;
}

}

ListPass::ListPass(ListWriter& output, RunSettings const& settings, NameIndex const& index,
    Console& console, PassReport* report)
    : m_output(output)
    , m_settings(settings)
    , m_index(index)
    , m_console(console)
    , m_report(report)
    , m_boss_zone(settings.zone.value_or(index.zone().value_or(0)))
{
}

void ListPass::take_merged(ListRecord const& record) { take(record); }

void ListPass::drop(
    DropReason reason, ListRecord const& record, std::string_view line, ReportSource earlier)
{
    DropRule const& rule = drop_rules[static_cast<size_t>(reason)];
    if (!rule.entry.empty()) {
        ++m_error_entries;
        m_output.write(rule.entry);
        m_output.write(quote_of(line));
        m_output.write_line("...'");
    }
    if (!rule.console.empty()) {
        m_console.error_line(drop_message(
            rule.console, { quote_of(line), m_boss.boss, record.zone.value_or(0), m_boss_zone }));
    }
    if (m_report && rule.report)
        rule.report(*m_report, record.line_number, line, earlier);
}

void ListPass::write_generated_by()
{
    m_output.write(";S 4d Pointnet generated by ");
    m_output.write(version_text);
    m_output.write(" ");
    m_output.write_line(generated_by_credit);
}

void ListPass::take_comment(ListRecord const& record)
{
    std::string_view const line = record.text;
    char kind = line.size() > 1 ? line[1] : '\0';
    bool const three_d = record.form == InputForm::ThreeD;
    if (kind == 'A' && three_d) {
        ++m_boss.a_lines;
        // The first takes the generated-by line's place, so its text is gone too.
        drop(DropReason::CommentByRules, record);
        if (m_boss.a_lines == 1)
            write_generated_by();
        return;
    }
    // A 4d list's own first line and end line give way to this run's.
    if (!three_d
        && ((kind == 'A' && record.line_number == 1 && line.starts_with(header_line_start))
            || line == end_line)) {
        drop(DropReason::CommentByRules, record);
        return;
    }
    if (kind == 'S') {
        ++m_boss.s_lines;
        if (m_boss.s_lines >= 2 && m_boss.s_lines <= 11) {
            m_output.write_line(line);
            return;
        }
        drop(DropReason::CommentByRules, record);
        if (m_boss.s_lines == 1 && !three_d)
            write_generated_by();
        return;
    }
    m_output.write_line(line);
}

// Reads the boss of a Host line, warns about its zone, and looks it up when
// a nodelist is used; false when the boss is dropped (reported here).
bool ListPass::accept_boss(ListRecord const& record, std::optional<std::string_view>& entry_tail)
{
    BossState& boss = m_boss;
    boss.skip_unlisted = false;
    boss.boss = record.address;
    std::string_view const line = record.text;

    if (!record.address_read) {
        boss.skip_invalid = true;
        drop(DropReason::InvalidAddress, record);
        return false;
    }
    boss.skip_invalid = false;
    if (m_report)
        m_report->boss_read(boss.boss.net, boss.boss.node, record.line_number, quote_of(line));
    if (record.zone_removed)
        drop(DropReason::ZoneInBossAddress, record);
    if (m_settings.form != ListForm::Point && !record.zone && m_boss_zone == 0) {
        boss.skip_invalid = true;
        drop(DropReason::BossWithoutZone, record);
        return false;
    }

    if (m_settings.compares_phones())
        capture_from_phone(line, record.field_two, m_options.boss_phone);

    // Without a comma behind the address the list forms end with the address.
    if (!m_settings.use_nodelist) {
        entry_tail
            = EntryView(line).tail_behind(record.field_two).value_or(line.substr(line.size()));
        return true;
    }
    if (record.zone && m_boss_zone != 0 && *record.zone != m_boss_zone) {
        drop(DropReason::BossNotInZone, record);
        boss.skip_unlisted = true;
        return false;
    }
    boss.boss_text = m_index.find_node(boss.boss.net, boss.boss.node);
    if (!boss.boss_text) {
        drop(m_index.is_down(boss.boss.net, boss.boss.node) ? DropReason::BossListedDown
                                                            : DropReason::BossNotListed,
            record);
        boss.skip_unlisted = true;
        return false;
    }
    entry_tail = EntryView(*boss.boss_text).tail_behind(0);
    return true;
}

// Writes the net's Host line when the net changed, then the boss line; in
// the Boss and Poss forms only "Boss,zone:net/node".
void ListPass::write_boss(ListRecord const& record, std::optional<std::string_view> entry_tail)
{
    BossState& boss = m_boss;
    ListWriter& output = m_output;
    if (m_settings.form != ListForm::Point) {
        output.write("Boss,");
        output.write_number(record.zone.value_or(m_boss_zone));
        output.write(":");
        write_net_node(output, boss.boss);
        output.write_line("");
        return;
    }
    // A Point-form list without a nodelist keeps its own Host and node lines.
    bool const own_lines = !m_settings.use_nodelist && record.form == InputForm::Point;
    if (boss.boss.net != boss.written_net) {
        boss.written_net = boss.boss.net;
        if (own_lines) {
            output.write_line(record.context);
        } else if (!m_settings.use_nodelist) {
            output.write("Host,");
            write_net_node(output, boss.boss);
            output.write(",");
            write_net_node(output, boss.boss);
            output.write_line(*entry_tail);
        } else if (auto host_text = m_index.find_host(boss.boss.net)) {
            output.write("Host,");
            output.write_number(boss.boss.net);
            output.write(",");
            output.write_line(*host_text);
        } else {
            output.write("Host,");
            write_net_node(output, boss.boss);
            output.write(",");
            output.write_line(*boss.boss_text);
        }
    }

    if (own_lines) {
        output.write_line(record.text);
        return;
    }
    output.write(",");
    output.write_number(boss.boss.node);
    output.write(",");
    if (m_settings.use_nodelist) {
        output.write_line(*boss.boss_text);
    } else {
        write_net_node(output, boss.boss);
        output.write_line(*entry_tail);
    }
}

void ListPass::take_boss(ListRecord const& record)
{
    m_boss.any_boss = true;
    std::optional<std::string_view> entry_tail;
    if (!accept_boss(record, entry_tail))
        return;
    write_boss(record, entry_tail);
    if (m_report)
        m_report->boss_written();
    if (!m_settings.compares_phones())
        return;
    if (entry_tail)
        capture_from_phone(*entry_tail, 0, m_options.boss_flags);
    else
        m_options.boss_flags.present = false;
}

// The keyword a 4d point with Pvt, Hold or Down is written with; none when
// the point is left out (told here).
std::optional<std::string_view> ListPass::keyword_of_point(
    ListRecord const& record, std::string_view line)
{
    if (m_settings.form == ListForm::Boss)
        return record.keyword_text;
    if (record.keyword == PointKeyword::Down) {
        drop(DropReason::DownPointLeftOut, record, line);
        return std::nullopt;
    }
    drop(DropReason::KeywordWrittenAsPoint, record, line);
    return point_keyword(m_settings.form);
}

void ListPass::report_point(
    ListRecord const& record, std::string_view line, std::string_view entry, NetNode address)
{
    WrittenPoint point { point_number(entry) };
    if (record.form == InputForm::ThreeD && m_settings.use_nodelist && address != m_boss.boss) {
        bool const listed = m_index.find_node(address.net, address.node).has_value();
        point.names_another_listed_node = listed;
        point.names_another_node = !listed;
    }
    m_report->point_written(record.line_number, line, point);
}

void ListPass::write_point(ListRecord const& record, std::string_view entry, NetNode address)
{
    // The line as the pass holds it: a 3d point's is its entry, without the zone.
    std::string_view const line = record.form == InputForm::ThreeD ? entry : record.text;
    std::string_view keyword = point_keyword(m_settings.form);
    if (record.keyword != PointKeyword::None && record.keyword != PointKeyword::Point) {
        auto kept = keyword_of_point(record, line);
        if (!kept)
            return;
        keyword = *kept;
    }
    if (m_report)
        report_point(record, line, entry, address);

    ++m_points_written;
    if (m_settings.rewrites_points()) {
        write_point_with_options(entry, m_settings, m_options, m_output, keyword);
        return;
    }
    m_output.write(keyword);
    m_output.write_line(entry);
}

PassSummary convert_lines(LineReader& reader, ListWriter& output, RunSettings const& settings,
    NameIndex const& index, Console& console, PassReport* report)
{
    ListPass pass(output, settings, index, console, report);
    if (!settings.added.empty()) {
        MergeResult merged = merge_lists(reader, pass, settings,
            settings.zone.value_or(index.zone().value_or(0)), report, console);
        if (merged.out_of_order || merged.unread) {
            PassSummary summary;
            summary.differing_points = pass.differing_points();
            summary.error_entries = pass.error_entries();
            summary.points_written = pass.points_written();
            if (merged.unread) {
                summary.unread_list = merged.unread->path;
                summary.unread_reason = merged.unread->reason;
            }
            summary.lists_out_of_order = merged.out_of_order;
            return summary;
        }
    } else {
        RecordReader records(settings.from, settings.input_path);
        std::span<char> line;
        while (output.status().ok() && reader.read_line(line)) {
            if (auto record = records.read(line, reader.line_number()))
                pass.take(*record);
        }
    }
    if (reader.status().ok()) {
        output.write_line(end_line);
        if (report)
            report->list_ended(reader.line_number());
    }
    return { pass.differing_points(), pass.error_entries(), pass.points_written(), {}, {}, false };
}
