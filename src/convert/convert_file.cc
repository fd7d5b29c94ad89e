// SPDX-License-Identifier: MIT
#include "convert/convert.h"

#include "convert/sent_files.h"
#include "listfmt/point_count.h"
#include "system/console_stream.h"
#include "system/filesystem.h"
#include "textio/list_crc.h"
#include "textio/list_source.h"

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
// line (ListCrc), or the point entries (PointEntryCounter, --max-shrink).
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

ConvertResult convert_pointlist(RunSettings const& settings, std::string const& header_start,
    NameIndex const& index, Console& console, PassSummary& summary, PassReport* report,
    HeldInputs held_inputs)
{
    std::string const& input_path = settings.input_path;
    std::string const& output_path = settings.output_path;
    std::optional<ListSource> held_input;
    std::optional<ListSource> named_input;
    if (held_inputs.input)
        held_input.emplace(held_inputs.input->file, settings.input_member);
    else
        named_input.emplace(input_path, settings.input_member);
    ListSource& input = held_inputs.input ? *held_input : *named_input;
    if (!input.is_open()) {
        console.error_line("ERROR: Cannot open file " + input_path + " for input.");
        return ConvertResult::Failed;
    }
    std::optional<uint64_t> old_count;
    if (!count_old_list(settings, old_count, console))
        return ConvertResult::Failed;
    // Until it is committed, the output path keeps what it held.
    OutputFile output_file;
    if (!settings.check_only) {
        output_file.tell_route_notices(route_warnings(output_path, console));
        if (!output_file.open(output_path).ok()) {
            console.error_line("Cannot open file " + output_path + " for output.");
            return ConvertResult::Failed;
        }
    } else if (probe_for_writing(output_path) == WriteProbe::Refused) {
        console.error_line("Cannot open file " + output_path + " for output.");
        return ConvertResult::Failed;
    }

    auto input_buffer = allocate_buffer(read_buffer_size);
    auto output_buffer = allocate_buffer(write_buffer_size);
    if (!input_buffer.allocated())
        console.error_line("No extra input buffer available.");
    if (!output_buffer.allocated())
        console.error_line("No extra output buffer available.");

    announce_options(settings, console);

    bool with_header = !header_start.empty() && !settings.check_only;
    // A file that can't seek gets its first line ahead of the list, which is
    // held in memory until that line is known.
    bool held = with_header && output_file.route() == OutputRoute::Direct;
    OutputSink file_sink(output_file);
    DirectSink direct_sink(file_sink);
    DiscardSink discard_sink;
    TextSink held_sink;
    ByteSink* sink = &file_sink;
    if (settings.check_only)
        sink = &discard_sink;
    else if (held)
        sink = &held_sink;
    else if (output_file.route() == OutputRoute::Direct)
        sink = &direct_sink;
    CountingSink<PointEntryCounter> count_sink(*sink);
    if (old_count)
        sink = &count_sink;
    CountingSink<ListCrc> crc_sink(*sink);
    if (with_header)
        sink = &crc_sink;

    LineReader reader(
        input, input_buffer.span(), reader_notices(input_path, pointlist_source, report, console));
    ListWriter output(*sink, output_buffer.span());
    // Its CRC is patched in once the list is written.
    if (with_header) {
        output_file.hold_end_until_start_is_written();
        output.write_line(header_start + crc_digits(0));
    }
    summary = convert_lines(reader, output, settings, index, console, report);
    if (!summary.unread_list.empty()) {
        output.abandon();
        console.error_line(
            "ERROR: Cannot read file " + summary.unread_list + ": " + summary.unread_reason);
        return ConvertResult::Failed;
    }
    if (!reader.status().ok()) {
        output.abandon();
        report_read_error(reader, input_path, console);
        return ConvertResult::Failed;
    }
    if (Status rest = input.finish(input_buffer.span()); !rest.ok()) {
        output.abandon();
        console.error_line("ERROR: Cannot read file " + input_path + ": " + rest.reason());
        return ConvertResult::Failed;
    }
    input.close();
    bool written = output.close().ok();
    if (written && with_header) {
        std::string line = header_start + crc_digits(crc_sink.counter().value());
        if (held) {
            std::string const& list = held_sink.text();
            send_held_back_errors();
            written = output_file.write(line).ok()
                && output_file.write(std::span(list).subspan(line.size())).ok();
        } else {
            written = output_file.overwrite_start(line).ok();
        }
    }
    std::string const outcome = refusal_outcome(output_file.route());
    if (written && !inputs_unchanged(held_inputs, outcome, console)) {
        output_file.abandon();
        return ConvertResult::Failed;
    }
    // Read to their ends and looked at a last time, they are let go before
    // the list is put in place, as any input file is.
    for (HeldList* list : { held_inputs.input, held_inputs.nodelist }) {
        if (list)
            static_cast<void>(list->file.close());
    }
    if (written
        && !within_max_shrink(
            settings, old_count, count_sink.counter().count(), outcome, console)) {
        output_file.abandon();
        return ConvertResult::Failed;
    }
    SentFiles sent_files(settings, console);
    if (written && !send_files_beside(sent_files, output_file))
        return ConvertResult::Failed;
    if (!settings.check_only && (!written || !output_file.commit().ok())) {
        console.error_line("ERROR: Cannot write file " + output_path + ".");
        if (std::string const& kept = output_file.kept_temporary_path(); !kept.empty())
            console.error_line("ERROR: " + output_path
                + " may be incomplete; the complete new list is in " + kept);
        sent_files.tell_list_kept(output_file);
        return ConvertResult::Failed;
    }

    if (settings.compares_phones() && summary.differing_points == 0)
        console.out_line("Every point has the same phone number as his boss node.");
    console.out_line("Finished.");
    return ConvertResult::Converted;
}
