// SPDX-License-Identifier: MIT
#include "textio/zip_packer.h"

#include <zip.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Packs one member into a zip archive by letting minizip write through callbacks into
// ZipWriter::State, which gathers the bytes and appends them in order to an ArchiveTarget. open()
// starts the archive and its member, write_block() deflates into it, and finish() closes both,
// flushes what waits and last sends the start again if it changed after it was sent. A failure of
// the target stays in the state and is reported in place of the general reason.
constexpr char failed_archive[] = "the archive could not be made";

// Version 2.0 of the format, made on MS-DOS (0 in the high byte): the same
// on every build, whatever minizip would put there.
constexpr uLong version_made_by = 20;

// Once this much waits it goes to the target, which so gets few large blocks instead of minizip's
// small writes.
constexpr size_t write_block_size = 1 << 20;

}

Status OutputArchiveTarget::append(std::string_view bytes)
{
    return m_file.write(std::span<char const>(bytes.data(), bytes.size()));
}

Status OutputArchiveTarget::rewrite_start(std::string_view bytes)
{
    return m_file.overwrite_start(std::span<char const>(bytes.data(), bytes.size()));
}

uint32_t zip_crc32(uint32_t crc, std::string_view bytes)
{
    while (!bytes.empty()) {
        // zlib counts in 32 bits, so longer input goes in pieces; the CRC carried along makes the
        // cuts irrelevant.
        auto count = static_cast<uInt>(std::min<size_t>(bytes.size(), UINT_MAX / 2));
        crc = static_cast<uint32_t>(
            crc32(crc, reinterpret_cast<Bytef const*>(bytes.data()), count));
        bytes.remove_prefix(count);
    }
    return crc;
}

uint32_t dos_date_time(ZipDate const& date)
{
    // The year has 7 bits counted from 1980, so 0 to 127. 2300 becomes 2107, with month and day
    // kept.
    int64_t year = std::clamp<int64_t>(date.year, 1980, 2107);
    // 27 December 2024 gives 44 << 9 | 12 << 5 | 27 = 22528 + 384 + 27 = 22939.
    auto dos_date = static_cast<uint32_t>(((year - 1980) << 9) | (date.month << 5) | date.day);
    return dos_date << 16;
}

// The archive as minizip writes it: appended through a buffer, and its local
// header, the only part minizip goes back to, kept to be written again.
struct ZipWriter::State {
    explicit State(ArchiveTarget& archive_target)
        : target(archive_target)
    {
    }

    ArchiveTarget& target;
    zipFile archive { nullptr };
    bool member_open { false };
    // Everything handed to the target so far, and what waits in `pending`.
    uint64_t sent { 0 };
    // Bytes not yet sent can still be changed here without the target knowing.
    std::string pending;
    uint64_t position { 0 };
    // The first bytes as they are now, and whether the target's differ.
    std::string start;
    // Set by open() before minizip writes anything, since write() copies into `start` only below
    // this position.
    size_t start_size { 0 };
    bool start_changed { false };
    Status failure;

    ~State()
    {
        // Does work only when finish() did not run, as that leaves `archive` null. minizip still
        // writes through the callbacks here, while the fields below are alive.
        if (archive) {
            if (member_open)
                zipCloseFileInZip(archive);
            zipClose(archive, nullptr);
        }
    }

    uint64_t end() const { return sent + pending.size(); }

    Status flush()
    {
        // After a failure nothing more is appended, so the target never gets bytes that follow a
        // gap.
        if (pending.empty() || !failure.ok())
            return failure;
        failure = target.append(pending);
        // Counted even when the append failed: end() must not move in a flush, or minizip's
        // positions would no longer fit.
        sent += pending.size();
        pending.clear();
        return failure;
    }

    uLong write(void const* from, uLong count)
    {
        std::string_view bytes(static_cast<char const*>(from), count);
        // Kept before the cases below are told apart, so `start` is current whichever applies.
        // With a start_size of 40, 16 bytes written at 30 leave their first 10 here.
        if (position < start_size) {
            size_t kept = static_cast<size_t>(std::min<uint64_t>(start_size - position, count));
            if (start.size() < position + kept)
                start.resize(static_cast<size_t>(position + kept));
            std::memcpy(start.data() + position, bytes.data(), kept);
        }
        if (position == end()) {
            pending.append(bytes);
            if (pending.size() >= write_block_size && !flush().ok())
                return 0;
        } else if (position + count <= end() && position >= sent) {
            // Still waiting, so changed in place: with 100 bytes sent, position 114 is byte 14 of
            // `pending`.
            std::memcpy(pending.data() + (position - sent), bytes.data(), count);
        } else if (position + count <= start_size) {
            // The target already has the old bytes. `start` holds the new ones, and finish() sends
            // it whole.
            start_changed = true;
        } else {
            // minizip goes back to the local header only.
            failure = Status::failure_because(Operation::Write, failed_archive);
            return 0;
        }
        position += count;
        return count;
    }
};

namespace {

using State = ZipWriter::State;

State& state_of(voidpf opaque) { return *static_cast<State*>(opaque); }

voidpf ZCALLBACK open_archive(voidpf opaque, void const*, int) { return opaque; }

uLong ZCALLBACK read_archive(voidpf, voidpf, void*, uLong) { return 0; }

uLong ZCALLBACK write_archive(voidpf opaque, voidpf, void const* from, uLong count)
{
    return state_of(opaque).write(from, count);
}

ZPOS64_T ZCALLBACK tell_archive(voidpf opaque, voidpf) { return state_of(opaque).position; }

long ZCALLBACK seek_archive(voidpf opaque, voidpf, ZPOS64_T offset, int origin)
{
    State& state = state_of(opaque);
    uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0
        : origin == ZLIB_FILEFUNC_SEEK_CUR           ? state.position
                                                     : state.end();
    // Compared by subtraction first, as the sum could wrap. Past the end is refused because
    // write() can't fill a gap; from the end only offset 0 passes.
    if (offset > UINT64_MAX - base || base + offset > state.end())
        return -1;
    state.position = base + offset;
    return 0;
}

int ZCALLBACK close_archive(voidpf, voidpf) { return 0; }

int ZCALLBACK archive_error(voidpf opaque, voidpf) { return state_of(opaque).failure.ok() ? 0 : 1; }

}

ZipWriter::ZipWriter(ArchiveTarget& target)
    : m_state(std::make_unique<State>(target))
{
}

// Defined here because unique_ptr needs the complete State to delete it.
ZipWriter::~ZipWriter() = default;

Status ZipWriter::open(std::string const& member, ZipDate const& date)
{
    State& state = *m_state;
    // The local header: 30 bytes and the name.
    state.start_size = 30 + member.size();
    zlib_filefunc64_def functions {};
    functions.zopen64_file = open_archive;
    functions.zread_file = read_archive;
    functions.zwrite_file = write_archive;
    functions.ztell64_file = tell_archive;
    functions.zseek64_file = seek_archive;
    functions.zclose_file = close_archive;
    functions.zerror_file = archive_error;
    functions.opaque = &state;
    state.archive = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &functions);
    if (!state.archive)
        return Status::failure_because(Operation::Write, failed_archive);
    zip_fileinfo info {};
    info.dosDate = dos_date_time(date);
    // Negative window bits make raw deflate without zlib's own header, as zip members need.
    int opened = zipOpenNewFileInZip4_64(state.archive, member.c_str(), &info, nullptr, 0, nullptr,
        0, nullptr, Z_DEFLATED, zip_level, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
        version_made_by, 0, 0);
    if (opened != ZIP_OK)
        return state.failure.ok() ? Status::failure_because(Operation::Write, failed_archive)
                                  : state.failure;
    // Set only after success, so the destructor never closes a member that was not begun.
    state.member_open = true;
    return {};
}

Status ZipWriter::write_block(std::string_view bytes)
{
    State& state = *m_state;
    while (!bytes.empty()) {
        auto count = static_cast<unsigned>(std::min<size_t>(bytes.size(), UINT_MAX / 2));
        // Refuses bytes before open() and after finish().
        if (!state.member_open || zipWriteInFileInZip(state.archive, bytes.data(), count) != ZIP_OK)
            return state.failure.ok() ? Status::failure_because(Operation::Write, failed_archive)
                                      : state.failure;
        bytes.remove_prefix(count);
    }
    return {};
}

Status ZipWriter::finish()
{
    State& state = *m_state;
    if (!state.member_open)
        return Status::failure_because(Operation::Write, failed_archive);
    // Cleared first, so a second finish() is refused.
    state.member_open = false;
    int closed = zipCloseFileInZip(state.archive);
    // Runs even if closing the member failed, as it also frees the archive; the pointer is then
    // dropped to keep the destructor away.
    int ended = zipClose(state.archive, nullptr);
    state.archive = nullptr;
    if (closed != ZIP_OK || ended != ZIP_OK)
        return state.failure.ok() ? Status::failure_because(Operation::Write, failed_archive)
                                  : state.failure;
    // The tail has to be appended before the start is rewritten.
    if (Status flushed = state.flush(); !flushed.ok())
        return flushed;
    // An archive that never filled the buffer had its header changed in `pending` and needs no
    // rewrite.
    return state.start_changed ? state.target.rewrite_start(state.start) : Status();
}
