// SPDX-License-Identifier: MIT
#include "convert/convert.h"

namespace {

void announce_options(PointOptionFlags options, Console& console)
{
    console.out_line("");
    console.out_line("Processing pointlist...");
    if (options.copy_boss_flags)
        console.out_line("Flags of the boss will be copied to all points with same phone number.");
    if (options.mark_unpublished) {
        console.out_line("If a point has the same phone number as his boss,");
        console.out_line("it will be overwritten with '-Unpublished-'.");
    }
    if (options.sysop_names)
        console.out_line("The point addresses will be replaced with the name of the point sysop.");
    console.out_line("");
    console.flush();
}

}

void warn_in_place(std::string const& output_path, std::string const& reason, Console& console)
{
    if (!reason.empty())
        console.error_line("WARNING: " + output_path + " is written in place: " + reason);
}

ConvertResult convert_pointlist(std::string const& input_path, std::string const& output_path,
    ConvertFlags flags, NameIndex const& index, Console& console)
{
    FileSource input(open_for_reading(input_path));
    if (!input.is_open()) {
        console.error_line("ERROR: Cannot open file " + input_path + " for input.");
        return ConvertResult::Failed;
    }
    // Until it is committed, the output path keeps what it held.
    OutputFile output_file;
    if (output_file.open(output_path) != OutputOpenResult::Opened) {
        console.error_line("Cannot open file " + output_path + " for output.");
        return ConvertResult::Failed;
    }
    std::string in_place_reason = output_file.take_in_place_reason();
    if (!in_place_reason.empty())
        warn_in_place(output_path, in_place_reason, console);
    else if (output_file.route() == OutputRoute::InPlace)
        console.error_line("WARNING: no temporary file can be made beside " + output_path
            + ", so it is written in place");

    auto input_buffer = allocate_buffer(read_buffer_size);
    auto output_buffer = allocate_buffer(write_buffer_size);
    if (input_buffer.result != BufferResult::Allocated)
        console.error_line("No extra input buffer available.");
    if (output_buffer.result != BufferResult::Allocated)
        console.error_line("No extra output buffer available.");

    PointOptionFlags options = flags.point_options();
    announce_options(options, console);

    LineReader reader(input, input_buffer.span(), warn_of_cut_lines(input_path, console));
    OutputSink sink(output_file);
    ListWriter output(sink, output_buffer.span());
    PassSummary summary = convert_lines(reader, output, flags, index, console);
    if (reader.result_so_far() == ReadResult::Failed) {
        output.abandon();
        report_read_error(reader, input_path, console);
        return ConvertResult::Failed;
    }
    if (output.close() != WriteResult::Written
        || output_file.commit() != OutputCommitResult::Committed) {
        warn_in_place(output_path, output_file.take_in_place_reason(), console);
        console.error_line("ERROR: Cannot write file " + output_path + ".");
        return ConvertResult::Failed;
    }
    warn_in_place(output_path, output_file.take_in_place_reason(), console);

    if (options.compares_phones() && summary.differing_points == 0)
        console.out_line("Every point has the same phone number as his boss node.");
    console.out_line("Finished.");
    return ConvertResult::Converted;
}
