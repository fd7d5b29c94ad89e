// SPDX-License-Identifier: MIT
#include "convert/sent_files.h"

#include "listfmt/day_number.h"
#include "listfmt/list_difference.h"
#include "system/filesystem.h"
#include "system/process.h"
#include "textio/line_difference.h"
#include "textio/line_reader.h"
#include "textio/list_crc.h"
#include "textio/zip_packer.h"
#include "textio/zip_reader.h"

#include <algorithm>
#include <array>
#include <functional>

namespace {

// Makes the files that go out with a list, the zipped list and the difference against the old one,
// and puts them in place. The constructor works out their names; write() must run while the new
// list is still in its temporary file and the old one at the output path, because both are read
// here. Each file is written, synced and read back from disk before it counts as good. place()
// then commits the archive before the difference file, and the list's own commit is left to the
// caller. m_placed gathers what was replaced, so that a failure at either stage can tell replaced
// files from kept ones.
std::string digits(int value, size_t width)
{
    std::string text = std::to_string(value);
    return std::string(text.size() < width ? width - text.size() : 0, '0') + text;
}

ZipDate member_date(SendDay const& day) { return { day.year, day.month, day.day }; }

// Where a file being written can be read: its temporary file, or the file
// itself when it is written in place.
std::string written_path(OutputFile const& file, std::string const& target)
{
    return file.temporary_path().empty() ? target : file.temporary_path();
}

// Reads `source` to its end through `buffer`, handing each block on.
Status read_through(
    ByteSource& source, std::span<char> buffer, std::function<void(std::string_view)> const& take)
{
    for (;;) {
        ReadCount read = source.read_block(buffer);
        if (read.count > 0)
            take({ buffer.data(), read.count });
        // A block shorter than the buffer means the end or a failure, and `status` tells which;
        // bytes read before a failure have been handed on by then. The buffer must not be empty: 0
        // < 0 is false, so the loop would not end here.
        if (read.count < buffer.size())
            return read.status;
    }
}

// What a list read whole tells: its CRC as its first line states it, its
// first line, its size.
struct ListLook {
    ListCrc crc;
    std::string first_line;
    bool first_line_done { false };
    uint64_t size { 0 };

    void add(std::string_view bytes)
    {
        crc.add(bytes);
        size += bytes.size();
        if (first_line_done)
            return;
        // The first line may span blocks: "Ab" and then "c\nd" give "Abc". Without an LF, substr
        // takes the whole block and the next call goes on. A CR before the LF stays in first_line;
        // first_line_text() leaves the line end out.
        size_t end = bytes.find('\n');
        first_line.append(bytes.substr(0, end));
        first_line_done = end != std::string_view::npos;
    }
    std::string_view first_line_text() const { return without_line_end(first_line); }
};

// What a difference file gives applied to the old list.
class LookingSink final : public ByteSink {
public:
    // Keeps no text, only the look, so a list of any size can be checked without holding it.
    Status write_block(std::string_view bytes) override
    {
        look.add(bytes);
        return {};
    }
    Status finish() override { return {}; }
    ListLook look;
};

// Opens an output file beside the list; false after the message.
bool open_sent_file(OutputFile& file, std::string const& path, Console& console)
{
    // Set before open() so that a notice given while opening is told. The callback keeps
    // references to `path` and the console, so both must outlive the file's notices; the callers
    // pass names held in m_names. Writing in place is only warned of here, not refused.
    file.tell_route_notices([path, &console](RouteNotice const& notice) {
        if (notice.kind == RouteNoticeKind::WrittenInPlace)
            console.error_line("WARNING: " + path + " is written in place: " + notice.detail);
    });
    if (!file.open(path).ok()) {
        console.error_line("ERROR: Cannot open file " + path + " for output.");
        return false;
    }
    return true;
}

std::string joined(std::vector<std::string> const& names)
{
    if (names.empty())
        return "none";
    std::string text;
    for (auto const& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// 1 MiB a block; where that much can't be allocated, the callers go on with 4096-byte arrays on
// the stack.
constexpr size_t block_size = 1 << 20;

}

SentFileNames sent_file_names(RunSettings const& settings)
{
    SentFileNames names;
    std::string const& output = settings.output_path;
    size_t name_start = file_name_start(output);
    std::string folder = output.substr(0, name_start);
    std::string base = output.substr(name_start);
    // Only the last extension goes: "a.b.dat" gives "a.b". A name whose only dot comes first, such
    // as ".list", is kept whole, or its stem would be empty.
    size_t dot = base.rfind('.');
    std::string stem = dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
    // Three digits, so that dropping the first always leaves two: day 62 gives "062" and ".Z62".
    // Day 362 gives ".Z62" too, so only the member's name carries the full day.
    std::string number = digits(settings.send_day.number, 3);
    std::string packed = ".Z" + number.substr(1);
    if (settings.pack) {
        names.archive = folder + stem + packed;
        names.archive_member = stem + "." + number;
    }
    if (settings.diff_name) {
        names.difference_member = *settings.diff_name + "." + number;
        // With --pack the difference file becomes a member of NAME.Z<dd>; without it, the member
        // name is the file's own name.
        names.difference
            = folder + (settings.pack ? *settings.diff_name + packed : names.difference_member);
    }
    return names;
}

std::string sent_file_text(std::string const& path, std::string const& member)
{
    // A plain difference file's path ends with its member name, so it is named once; an archive's
    // path ends in .Z<dd> and gets its member added.
    return path.ends_with(member) ? path : path + ", holding " + member;
}

// The names are worked out once, here, so output path, day and options must be final in the
// settings by now. The settings and the console are held by reference and must outlive this
// object.
SentFiles::SentFiles(RunSettings const& settings, Console& console)
    : m_settings(settings)
    , m_console(console)
    , m_names(sent_file_names(settings))
    , m_active(settings.sends_files() && !settings.check_only)
{
}

bool SentFiles::write(OutputFile& list)
{
    if (!m_active)
        return true;
    // From here the run is not cut short: its files are all made, or none.
    hold_interrupts_until_exit();
    // The old list is gone already: nothing can be said to be kept.
    if (list.route() != OutputRoute::Temporary) {
        m_console.error_line("ERROR: " + m_settings.output_path
            + " is written in place, so no files are made beside it");
        return false;
    }
    // The difference is not tried after a failed archive. write_difference also returns true when
    // it only warned and made no file, so the run can go on without one.
    bool written = !m_settings.pack || write_archive(list);
    written = written && (!m_settings.diff_name || write_difference(list));
    // The list is synced last, so that place() starts only when the list and the files beside it
    // have all been synced.
    if (written && !list.sync_written().ok()) {
        m_console.error_line("ERROR: Cannot write file " + m_settings.output_path + ".");
        written = false;
    }
    // One failure gives up both files, even one already written and checked. Nothing has been
    // committed yet, so the outcome is told with an empty list of replaced files.
    if (!written) {
        m_archive.abandon();
        m_difference.abandon();
        tell_outcome({});
    }
    return written;
}

// Packs the list from the file it was written to, taking CRC and size of the bytes on the way,
// then reads the archive back from disk and compares both.
bool SentFiles::write_archive(OutputFile& list)
{
    std::string const& path = m_names.archive;
    if (!open_sent_file(m_archive, path, m_console))
        return false;
    auto buffer = allocate_buffer(block_size);
    auto list_buffer = buffer.allocated() ? buffer.span() : std::span<char>();
    std::array<char, 4096> small_buffer;
    if (list_buffer.empty())
        list_buffer = small_buffer;

    FileSource source(open_for_reading(written_path(list, m_settings.output_path)));
    OutputArchiveTarget target(m_archive);
    ZipWriter archive(target);
    uint32_t crc = 0;
    uint64_t size = 0;
    Status status = source.is_open()
        ? archive.open(m_names.archive_member, member_date(m_settings.send_day))
        : Status::last_error(Operation::Open);
    // Kept apart from the reading status, so that each gets its own message. After a failed write
    // the rest of the list is still read, but no more is written.
    Status write_status;
    if (status.ok())
        status = read_through(source, list_buffer, [&](std::string_view bytes) {
            crc = zip_crc32(crc, bytes);
            size += bytes.size();
            if (write_status.ok())
                write_status = archive.write_block(bytes);
        });
    source.close();
    if (!status.ok()) {
        m_console.error_line("ERROR: Cannot read file " + written_path(list, m_settings.output_path)
            + ": " + status.reason());
        return false;
    }
    // A zip's directory stands at its end, so the archive must be finished before it is synced and
    // can be opened again.
    if (write_status.ok())
        write_status = archive.finish();
    if (write_status.ok())
        write_status = m_archive.sync_written();
    if (!write_status.ok()) {
        m_console.error_line("ERROR: Cannot write file " + path + ".");
        return false;
    }

    // The archive as it is on disk must give the list back.
    ZipReader reader;
    uint32_t read_crc = 0;
    uint64_t read_size = 0;
    Status read = reader.open_file(written_path(m_archive, path));
    // The member is looked up by name, so a wrong name fails here as wrong bytes do below.
    if (read.ok())
        read = reader.open_member(m_names.archive_member);
    if (read.ok())
        read = read_through(reader, list_buffer, [&](std::string_view bytes) {
            read_crc = zip_crc32(read_crc, bytes);
            read_size += bytes.size();
        });
    if (!read.ok() || read_crc != crc || read_size != size) {
        m_console.error_line("ERROR: " + path + " does not read back as the list: "
            + (read.ok() ? "its member holds other bytes" : read.reason()));
        return false;
    }
    return true;
}

// False, after the warning, where no difference file is made this run: no
// old list, one that can't be read, or one of the same day.
bool SentFiles::difference_wanted()
{
    std::string const& old_path = m_settings.output_path;
    std::string const no_file = ", so no difference file is made";
    // Asked first, so that a first run with no old list gets its own warning and not the one for
    // an unreadable list.
    if (probe_for_writing(old_path) == WriteProbe::NewFile) {
        m_console.error_line("WARNING: " + old_path + " holds no list yet" + no_file);
        return false;
    }
    FileSource old_list(open_for_reading(old_path));
    std::array<char, 4096> buffer;
    RawLineReader lines(old_list, buffer);
    std::string_view first_line;
    // An empty file gives no first line and ends here too; the reason is added only when the
    // reader has a failure to tell.
    if (!old_list.is_open() || !lines.next(first_line)) {
        m_console.error_line("WARNING: " + old_path + " can't be read as last week's list"
            + (lines.status().ok() ? std::string() : " (" + lines.status().reason() + ")")
            + no_file);
        return false;
    }
    StatedDayNumber stated = stated_day_number(without_line_end(first_line));
    // A first line without a clearly stated day doesn't stop the difference. With the same day,
    // the new list would be compared with that day's own list instead of an earlier one;
    // m_difference_written then stays false, and place() leaves a difference file made before
    // alone.
    if (stated.state == DayNumberState::Stated && stated.value == m_settings.send_day.number) {
        m_console.error_line("WARNING: " + old_path + " already holds the list of day "
            + digits(stated.value, 3)
            + (probe_for_writing(m_names.difference) == WriteProbe::ExistingFile
                    ? ", so " + m_names.difference + " is kept as it is"
                    : no_file));
        return false;
    }
    return true;
}

// Reads both lists for line hashes, works out the edits, writes them, and applies the file to the
// old list as a check. True does not mean that a file was made: m_difference_written tells that.
bool SentFiles::write_difference(OutputFile& list)
{
    if (!difference_wanted())
        return true;
    std::string const& path = m_names.difference;
    std::string const& old_path = m_settings.output_path;
    std::string const new_path = written_path(list, old_path);
    // Two buffers, because writing the difference reads the added lines through one while the
    // writer fills the other; applying it needs both again.
    auto first_buffer = allocate_buffer(block_size);
    auto second_buffer = allocate_buffer(block_size);
    std::array<char, 4096> small_first;
    std::array<char, 4096> small_second;
    std::span<char> buffer = first_buffer.allocated() ? first_buffer.span() : small_first;
    std::span<char> other_buffer = second_buffer.allocated() ? second_buffer.span() : small_second;

    // Both lists as hashes of their lines.
    ListLook old_look;
    ListLook new_look;
    LineHasher old_hasher;
    LineHasher new_hasher;
    FileSource old_list(open_for_reading(old_path));
    Status old_read = read_through(old_list, buffer, [&](std::string_view bytes) {
        old_look.add(bytes);
        old_hasher.add(bytes);
    });
    old_list.close();
    // An unreadable old list costs only the difference file, so this is a warning and the run goes
    // on. An unreadable new list, below, fails the run.
    if (!old_read.ok()) {
        m_console.error_line("WARNING: " + old_path + " can't be read as last week's list ("
            + old_read.reason() + "), so no difference file is made");
        return true;
    }
    FileSource new_list(open_for_reading(new_path));
    Status new_read = new_list.is_open() ? read_through(new_list, buffer,
                          [&](std::string_view bytes) {
                              new_look.add(bytes);
                              new_hasher.add(bytes);
                          })
                                         : Status::last_error(Operation::Open);
    new_list.close();
    if (!new_read.ok()) {
        m_console.error_line("ERROR: Cannot read file " + new_path + ": " + new_read.reason());
        return false;
    }
    // The edits rest on hashes alone, so two different lines with the same hash would count as
    // equal; only the check at the end could show that. The hashes hold no text, which is why the
    // new list is opened again for its added lines.
    LineEdits edits = minimal_line_edits(old_hasher.finish(), new_hasher.finish());

    // Opened only now, so the returns above leave no output file begun.
    if (!open_sent_file(m_difference, path, m_console))
        return false;
    OutputSink plain_sink(m_difference);
    OutputArchiveTarget target(m_difference);
    ZipWriter archive(target);
    // The writer below sees just a sink: the file itself, or with --pack the zip member, which
    // must be opened before the first byte goes to it.
    ByteSink* sink = &plain_sink;
    Status status;
    if (m_settings.pack) {
        sink = &archive;
        status = archive.open(m_names.difference_member, member_date(m_settings.send_day));
    }
    FileSource added(open_for_reading(new_path));
    ListWriter out(*sink, other_buffer);
    if (status.ok())
        status = write_list_difference(old_look.first_line_text(), edits, added, buffer, out);
    added.close();
    // After a failure the writer is abandoned and `closed` is a plain success, so `status` keeps
    // the first failure. A failed close or sync is turned into a write failure, which picks the
    // right message below.
    Status closed = status.ok() ? out.close() : (out.abandon(), Status());
    if (status.ok() && (!closed.ok() || !m_difference.sync_written().ok()))
        status = Status::failure(Operation::Write, 0);
    if (!status.ok()) {
        m_console.error_line(status.operation() == Operation::Read
                ? "ERROR: Cannot read file " + new_path + ": " + status.reason()
                : "ERROR: Cannot write file " + path + ".");
        return false;
    }

    // Applied to the old list as it is on disk, it must give the new one.
    FileSource old_again(open_for_reading(old_path));
    ZipReader packed;
    // Starts on no file and gets one only without --pack, so `difference` points at a valid source
    // in both cases.
    FileSource plain(File {});
    ByteSource* difference = &plain;
    Status opened;
    if (m_settings.pack) {
        opened = packed.open_file(written_path(m_difference, path));
        if (opened.ok())
            opened = packed.open_member(m_names.difference_member);
        difference = &packed;
    } else {
        plain = FileSource(open_for_reading(written_path(m_difference, path)));
    }
    LookingSink applied;
    Status applies = opened.ok()
        ? apply_list_difference(old_again, *difference, buffer, other_buffer, applied)
        : opened;
    if (!applies.ok()) {
        m_console.error_line(
            "ERROR: " + path + " does not apply to " + old_path + ": " + applies.reason());
        return false;
    }
    ListLook const& result = applied.look;
    // A CRC stated in a list's first line can't cover that line itself, so the first line is
    // compared as text too, along with the size.
    if (result.crc.value() != new_look.crc.value() || result.size != new_look.size
        || result.first_line != new_look.first_line) {
        m_console.error_line("ERROR: " + path + " applied to " + old_path
            + " does not give the new list (CRC " + crc_digits(result.crc.value())
            + ", the new list's " + crc_digits(new_look.crc.value()) + ")");
        return false;
    }
    // Set only after the check has passed; place() commits the difference file by this flag, not
    // by the option.
    m_difference_written = true;
    return true;
}

bool SentFiles::place()
{
    if (!m_active)
        return true;
    std::vector<std::pair<OutputFile*, std::string>> files;
    if (m_settings.pack)
        files.emplace_back(&m_archive, m_names.archive);
    if (m_difference_written)
        files.emplace_back(&m_difference, m_names.difference);
    for (auto& [file, path] : files) {
        if (!file->commit().ok()) {
            // A commit can fail after the target was already replaced; the path then counts as
            // replaced in the closing message.
            if (file->target_replaced())
                m_placed.push_back(path);
            m_console.error_line("ERROR: Cannot write file " + path + ".");
            if (std::string const& kept = file->kept_temporary_path(); !kept.empty())
                m_console.error_line(
                    "ERROR: " + path + " may be incomplete; the complete new file is in " + kept);
            // Ends at the first failure. Files committed earlier in the loop are in m_placed and
            // are told as replaced.
            m_archive.abandon();
            m_difference.abandon();
            tell_outcome(m_placed);
            return false;
        }
        m_placed.push_back(path);
    }
    return true;
}

void SentFiles::tell_list_kept(OutputFile const& list)
{
    if (!m_active)
        return;
    // A copy, so m_placed keeps only the files beside the list. The list's own failed commit may
    // still have replaced its target.
    std::vector<std::string> replaced = m_placed;
    if (list.target_replaced())
        replaced.push_back(m_settings.output_path);
    tell_outcome(replaced);
}

void SentFiles::tell_outcome(std::vector<std::string> const& replaced)
{
    std::vector<std::string> kept;
    // Names that are empty because their option is off are left out; any other path not replaced
    // counts as kept. With --pack on day 62, an archive placed and a list that failed give "files
    // replaced: Vorlan.Z62; kept as they were: Vorlan.Dat".
    auto add_kept = [&](std::string const& path) {
        if (!path.empty() && std::find(replaced.begin(), replaced.end(), path) == replaced.end())
            kept.push_back(path);
    };
    add_kept(m_names.archive);
    add_kept(m_names.difference);
    add_kept(m_settings.output_path);
    m_console.error_line(
        "ERROR: files replaced: " + joined(replaced) + "; kept as they were: " + joined(kept));
}
