// SPDX-License-Identifier: MIT
#include "convert/convert.h"

#include "convert/sent_files.h"
#include "listfmt/point_count.h"
#include "system/console_stream.h"
#include "system/filesystem.h"
#include "textio/list_crc.h"
#include "textio/list_source.h"

#include <optional>

namespace {

void announce_options(RunSettings const& settings, Console& console)
{
    console.out_line("");
    console.out_line("Processing pointlist...");
    if (settings.phone == PhoneChoice::CopyBoss)
        console.out_line("Flags of the boss will be copied to all points with same phone number.");
    if (settings.phone == PhoneChoice::Unpublished) {
        console.out_line("If a point has the same phone number as his boss,");
        console.out_line("it will be overwritten with '-Unpublished-'.");
    }
    if (settings.sysop_names)
        console.out_line("The point addresses will be replaced with the name of the point sysop.");
    console.out_line("");
    console.flush();
}

// Where a check run's list goes.
class DiscardSink final : public ByteSink {
public:
    Status write_block(std::string_view) override { return {}; }
    Status finish() override { return {}; }
};

// Passes everything on to `next`, doing its own part on the way.
class PassingSink : public ByteSink {
public:
    explicit PassingSink(ByteSink& next)
        : m_next(next)
    {
    }
    Status finish() override { return m_next.finish(); }

protected:
    ByteSink& m_next;
};

// Passes everything on to a pipe or a device, which may keep a write waiting
// as long as it likes: what standard error holds back goes out first.
class DirectSink final : public PassingSink {
public:
    using PassingSink::PassingSink;
    Status write_block(std::string_view bytes) override
    {
        send_held_back_errors();
        return m_next.write_block(bytes);
    }
};

// Passes everything on and counts it: the CRC of what follows the first
// line (ListCrc).
template <typename Counter> class CountingSink final : public PassingSink {
public:
    using PassingSink::PassingSink;
    Status write_block(std::string_view bytes) override
    {
        m_counter.add(bytes);
        return m_next.write_block(bytes);
    }
    Counter const& counter() const { return m_counter; }

private:
    Counter m_counter;
};

// The point entries of the list the output path holds before the run, for
// --max-shrink: none when there is no such list (nothing there, a device);
// false after the message when it can't be read.
bool count_old_list(
    RunSettings const& settings, std::optional<uint64_t>& old_count, Console& console)
{
    if (!settings.max_shrink_percent
        || probe_for_writing(settings.output_path) != WriteProbe::ExistingFile)
        return true;
    PointEntryCount counted = count_point_entries(settings.output_path);
    if (counted.status.operation() == Operation::Open) {
        console.error_line("ERROR: Cannot open file " + settings.output_path + " for input.");
        return false;
    }
    if (!counted.status.ok()) {
        console.error_line(
            "ERROR: Cannot read file " + settings.output_path + ": " + counted.status.reason());
        return false;
    }
    old_count = counted.count;
    return true;
}

// Whether the new list of `new_count` entries may replace the old one:
// false after the message when it holds more than the allowed share fewer.
bool within_max_shrink(RunSettings const& settings, std::optional<uint64_t> old_count,
    uint64_t new_count, std::string const& outcome, Console& console)
{
    if (!old_count || new_count >= *old_count
        || (*old_count - new_count) * 100 <= *settings.max_shrink_percent * *old_count)
        return true;
    std::string percent = std::to_string(*settings.max_shrink_percent);
    console.error_line("ERROR: " + settings.output_path + " holds " + std::to_string(*old_count)
        + " point entries, the new list only " + std::to_string(new_count) + ": more than "
        + percent + "% fewer (--max-shrink=" + percent + "); " + outcome);
    return false;
}

// What the user is told of the output's route.
RouteNotices route_warnings(std::string const& output_path, Console& console)
{
    return [&output_path, &console](RouteNotice const& notice) {
        switch (notice.kind) {
        case RouteNoticeKind::WrittenInPlace:
            console.error_line(
                "WARNING: " + output_path + " is written in place: " + notice.detail);
            break;
        case RouteNoticeKind::NoTemporaryBeside:
            console.error_line("WARNING: no temporary file can be made beside " + output_path
                + ", so it is written in place");
            break;
        case RouteNoticeKind::StreamAsItIsMade:
            console.error_line("WARNING: no temporary file can be made in " + notice.detail
                + ", so " + output_path + " gets the list as it is made");
            break;
        }
    };
}

// What the output holds when the run refuses the list at its end.
std::string refusal_outcome(OutputRoute route)
{
    switch (route) {
    case OutputRoute::Temporary:
        break;
    case OutputRoute::InPlace:
        return "it was written in place and holds the new list";
    case OutputRoute::Direct:
        return "the new list went out as it was made";
    case OutputRoute::Stream:
        return "nothing of the new list went out";
    }
    return "the old list is kept";
}

// The files sent with the list (--pack, --diff): written and put in place
// ahead of it; false, the list abandoned, after the messages.
bool send_files_beside(SentFiles& sent_files, OutputFile& output_file)
{
    if (sent_files.write(output_file) && sent_files.place())
        return true;
    output_file.abandon();
    return false;
}

// Whether the lists the run read are still what they were when it opened
// them: one written meanwhile (a nightly fetch into the same file) may have
// given the pass a mix of two lists. False after the message.
bool inputs_unchanged(HeldInputs held, std::string const& outcome, Console& console)
{
    for (HeldList const* list : { held.input, held.nodelist }) {
        if (list && changed_since_open(*list)) {
            console.error_line(
                "ERROR: " + list->path + " was written while the run read it; " + outcome);
            return false;
        }
    }
    return true;
}

}

ReaderNotices reader_notices(
    std::string const& path, ReportSource source, PassReport* report, Console& console)
{
    ReaderNotices notices { warn_of_cut_lines(path, console), {} };
    if (!report)
        return notices;
    notices.on_cut_line = [warn = std::move(notices.on_cut_line), source, report](
                              unsigned long line_number, std::string_view line) {
        warn(line_number, line);
        report->line_noticed(ReportKind::CutLine, source, line_number, line);
    };
    notices.on_lone_carriage_return
        = [source, report](unsigned long line_number, std::string_view line) {
              report->line_noticed(ReportKind::LoneCarriageReturn, source, line_number, line);
          };
    return notices;
}

namespace {

// One conversion in three steps: open() the input and the output, pass()
// over the list, leaving it finished (its header patched) but uncommitted,
// and finish() it: the last checks, the files sent beside it and the commit.
// Each step is false after its message when the run ends there.
class PointlistRun {
public:
    PointlistRun(RunSettings const& settings, std::string const& header_start, Console& console,
        HeldInputs held_inputs)
        : m_settings(settings)
        , m_header_start(header_start)
        , m_console(console)
        , m_held_inputs(held_inputs)
    {
    }

    bool open();
    bool pass(NameIndex const& index, PassSummary& summary, PassReport* report);
    bool finish(PassSummary const& summary);

private:
    RunSettings const& m_settings;
    std::string const& m_header_start;
    Console& m_console;
    HeldInputs m_held_inputs;

    std::optional<ListSource> m_input;
    std::optional<uint64_t> m_old_count;
    // Until it is committed, the output path keeps what it held.
    OutputFile m_output_file;
    HeapBuffer m_input_buffer;
    HeapBuffer m_output_buffer;
    bool m_with_header { false };
    // A file that can't seek gets its first line ahead of the list, which is
    // held in memory until that line is known.
    bool m_held { false };
    OutputSink m_file_sink { m_output_file };
    DirectSink m_direct_sink { m_file_sink };
    DiscardSink m_discard_sink;
    TextSink m_held_sink;
    std::optional<CountingSink<ListCrc>> m_crc_sink;
    ByteSink* m_sink { nullptr };
    // Whether the list was written to its end, its header patched in.
    bool m_written { false };
};

bool PointlistRun::open()
{
    std::string const& input_path = m_settings.input_path;
    std::string const& output_path = m_settings.output_path;
    if (m_held_inputs.input)
        m_input.emplace(m_held_inputs.input->file, m_settings.input_member);
    else
        m_input.emplace(input_path, m_settings.input_member);
    if (!m_input->is_open()) {
        m_console.error_line("ERROR: Cannot open file " + input_path + " for input.");
        return false;
    }
    if (!count_old_list(m_settings, m_old_count, m_console))
        return false;
    if (!m_settings.check_only) {
        m_output_file.tell_route_notices(route_warnings(output_path, m_console));
        if (!m_output_file.open(output_path).ok()) {
            m_console.error_line("Cannot open file " + output_path + " for output.");
            return false;
        }
    } else if (probe_for_writing(output_path) == WriteProbe::Refused) {
        m_console.error_line("Cannot open file " + output_path + " for output.");
        return false;
    }

    m_input_buffer = allocate_buffer(read_buffer_size);
    m_output_buffer = allocate_buffer(write_buffer_size);
    if (!m_input_buffer.allocated())
        m_console.error_line("No extra input buffer available.");
    if (!m_output_buffer.allocated())
        m_console.error_line("No extra output buffer available.");

    announce_options(m_settings, m_console);

    m_with_header = !m_header_start.empty() && !m_settings.check_only;
    m_held = m_with_header && m_output_file.route() == OutputRoute::Direct;
    m_sink = &m_file_sink;
    if (m_settings.check_only)
        m_sink = &m_discard_sink;
    else if (m_held)
        m_sink = &m_held_sink;
    else if (m_output_file.route() == OutputRoute::Direct)
        m_sink = &m_direct_sink;
    if (m_with_header)
        m_sink = &m_crc_sink.emplace(*m_sink);
    return true;
}

bool PointlistRun::pass(NameIndex const& index, PassSummary& summary, PassReport* report)
{
    std::string const& input_path = m_settings.input_path;
    ListSource& input = *m_input;
    LineReader reader(input, m_input_buffer.span(),
        reader_notices(input_path, pointlist_source, report, m_console));
    ListWriter output(*m_sink, m_output_buffer.span());
    // Its CRC is patched in once the list is written.
    if (m_with_header) {
        m_output_file.hold_end_until_start_is_written();
        output.write_line(m_header_start + crc_digits(0));
    }
    summary = convert_lines(reader, output, m_settings, index, m_console, report);
    if (summary.lists_out_of_order) {
        output.abandon();
        return false;
    }
    if (!summary.unread_list.empty()) {
        output.abandon();
        m_console.error_line(
            "ERROR: Cannot read file " + summary.unread_list + ": " + summary.unread_reason);
        return false;
    }
    if (!reader.status().ok()) {
        output.abandon();
        report_read_error(reader, input_path, m_console);
        return false;
    }
    if (Status rest = input.finish(m_input_buffer.span()); !rest.ok()) {
        output.abandon();
        m_console.error_line("ERROR: Cannot read file " + input_path + ": " + rest.reason());
        return false;
    }
    input.close();
    m_written = output.close().ok();
    if (m_written && m_with_header) {
        std::string line = m_header_start + crc_digits(m_crc_sink->counter().value());
        if (m_held) {
            std::string const& list = m_held_sink.text();
            send_held_back_errors();
            m_written = m_output_file.write(line).ok()
                && m_output_file.write(std::span(list).subspan(line.size())).ok();
        } else {
            m_written = m_output_file.overwrite_start(line).ok();
        }
    }
    return true;
}

bool PointlistRun::finish(PassSummary const& summary)
{
    std::string const& output_path = m_settings.output_path;
    std::string const outcome = refusal_outcome(m_output_file.route());
    if (m_written && !inputs_unchanged(m_held_inputs, outcome, m_console)) {
        m_output_file.abandon();
        return false;
    }
    // Read to their ends and looked at a last time, they are let go before
    // the list is put in place, as any input file is.
    for (HeldList* list : { m_held_inputs.input, m_held_inputs.nodelist }) {
        if (list)
            static_cast<void>(list->file.close());
    }
    if (m_written
        && !within_max_shrink(
            m_settings, m_old_count, summary.points_written, outcome, m_console)) {
        m_output_file.abandon();
        return false;
    }
    SentFiles sent_files(m_settings, m_console);
    if (m_written && !send_files_beside(sent_files, m_output_file))
        return false;
    if (!m_settings.check_only && (!m_written || !m_output_file.commit().ok())) {
        m_console.error_line("ERROR: Cannot write file " + output_path + ".");
        if (std::string const& kept = m_output_file.kept_temporary_path(); !kept.empty())
            m_console.error_line("ERROR: " + output_path
                + " may be incomplete; the complete new list is in " + kept);
        sent_files.tell_list_kept(m_output_file);
        return false;
    }

    if (m_settings.compares_phones() && summary.differing_points == 0)
        m_console.out_line("Every point has the same phone number as his boss node.");
    m_console.out_line("Finished.");
    return true;
}

}

ConvertResult convert_pointlist(RunSettings const& settings, std::string const& header_start,
    NameIndex const& index, Console& console, PassSummary& summary, PassReport* report,
    HeldInputs held_inputs)
{
    PointlistRun run(settings, header_start, console, held_inputs);
    bool const converted = run.open() && run.pass(index, summary, report) && run.finish(summary);
    if (summary.lists_out_of_order)
        return ConvertResult::ListsOutOfOrder;
    return converted ? ConvertResult::Converted : ConvertResult::Failed;
}
