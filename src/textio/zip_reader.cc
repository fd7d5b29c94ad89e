// SPDX-License-Identifier: MIT
#include "textio/zip_reader.h"

#include "system/file.h"
#include "textio/ascii.h"

#include <unzip.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// Reads one list out of a zip archive held in a file or in memory, with minizip fetching the bytes
// through callbacks into ZipReader::State. One of the open methods comes first;
// choose_list_member() then finds the member that is the list and checks its listed sizes against
// the limits, open_member() starts it, and read_block() or read_to_end() unpacks it. The verdict
// on the data, length and CRC-32 included, is known only when the member has been read to its end.
// A failed read of the file is remembered and reported rather than the damage it looks like to
// minizip.
constexpr char damaged_archive[] = "not a sound zip archive (damaged or cut short)";
constexpr char damaged_data[] = "the packed data is damaged";
constexpr char short_data[] = "the packed data ends before the list does";
constexpr char failed_crc[] = "the unpacked list fails its CRC-32 check";

// `name` is `base`, a dot and one or more digits.
bool is_base_with_number(std::string_view name, std::string_view base)
{
    // The two extra characters are the dot and at least one digit; without them name[base.size()]
    // could be out of range, and all_of would accept an empty number. For base "R24PNT",
    // "R24PNT.362" passes, while "R24PNT." and "R24PNT.Z62" don't.
    if (name.size() < base.size() + 2 || !equal_ignoring_case(name.substr(0, base.size()), base)
        || name[base.size()] != '.')
        return false;
    std::string_view digits = name.substr(base.size() + 1);
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A folder entry: no member, whatever it holds.
bool is_folder(std::string_view name) { return name.ends_with('/') || name.ends_with('\\'); }

// A member's own name, without the folders it stands in.
std::string_view base_name(std::string_view name)
{
    size_t separator = name.find_last_of("/\\");
    return separator == std::string_view::npos ? name : name.substr(separator + 1);
}

}

bool starts_like_zip(std::string_view first_bytes)
{
    // A local file header, or the end record of an archive without members.
    return first_bytes.starts_with(std::string_view("PK\x03\x04", 4))
        || first_bytes.starts_with(std::string_view("PK\x05\x06", 4));
}

// The archive's bytes as minizip reads them: by position, from the file or
// from memory.
struct ZipReader::State {
    // The archive's own file, or none when it is read from one the caller
    // holds open.
    File own_file;
    // open() points this at the caller's file, which must then stay open as long as the reader is
    // used.
    File* file { &own_file };
    // A view, not a copy: the caller's bytes must outlive the reading.
    std::string_view memory;
    bool in_memory { false };
    // Taken once on opening; seeks from the end count from it.
    uint64_t size { 0 };
    uint64_t position { 0 };
    // The first failed read of the file, for its reason.
    Status read_failure;

    unzFile archive { nullptr };
    bool member_open { false };
    // The unpacked size the archive declares, against which `delivered` is checked at the end.
    uint64_t member_size { 0 };
    uint64_t delivered { 0 };
    // Set once the member ended or failed; what read_block then gives.
    std::optional<Status> member_end;

    ~State()
    {
        // The member goes before the archive that holds it. `own_file` is still open at this
        // point, since fields are destroyed after this body.
        if (archive) {
            if (member_open)
                unzCloseCurrentFile(archive);
            unzClose(archive);
        }
    }

    uLong read(void* into, uLong count)
    {
        size_t wanted = static_cast<size_t>(count);
        if (in_memory) {
            // seek() may have gone past the end; without this test the subtraction would wrap to a
            // huge count.
            uint64_t left = position < size ? size - position : 0;
            size_t taken = static_cast<size_t>(std::min<uint64_t>(wanted, left));
            if (taken > 0)
                std::memcpy(into, memory.data() + position, taken);
            position += taken;
            return static_cast<uLong>(taken);
        }
        ReadCount read = file->read_at({ static_cast<char*>(into), wanted }, position);
        // Only the first failure is kept, as later ones may merely follow from it.
        if (!read.status.ok() && read_failure.ok())
            read_failure = read.status;
        position += read.count;
        return static_cast<uLong>(read.count);
    }

    long seek(ZPOS64_T offset, int origin)
    {
        uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0
            : origin == ZLIB_FILEFUNC_SEEK_CUR           ? position
                                                         : size;
        // Guards the sum against wrapping. A position past the end is accepted, and a read from
        // memory there gives 0 bytes.
        if (offset > UINT64_MAX - base)
            return -1;
        position = base + offset;
        return 0;
    }

    // Why reading stopped: the file's own failure, else `otherwise`.
    Status failure(char const* otherwise) const
    {
        // A disk error also looks like a damaged archive to minizip, so the file's own failure
        // goes first.
        return read_failure.ok() ? Status::failure_because(Operation::Read, otherwise)
                                 : read_failure;
    }

    // The end of the member: every declared byte delivered, and its CRC-32.
    Status close_member()
    {
        // Cleared before closing, so the destructor doesn't close the member again.
        member_open = false;
        int closed = unzCloseCurrentFile(archive);
        // Checked before the CRC-32: minizip compares that only once the whole declared length was
        // read, so a short member could otherwise close without an error.
        if (delivered != member_size)
            return failure(short_data);
        if (closed == UNZ_CRCERROR)
            return Status::failure_because(Operation::Read, failed_crc);
        return closed == UNZ_OK ? Status() : failure(damaged_data);
    }
};

namespace {

using State = ZipReader::State;

State& state_of(voidpf opaque) { return *static_cast<State*>(opaque); }

voidpf ZCALLBACK open_archive(voidpf opaque, void const*, int) { return opaque; }

uLong ZCALLBACK read_archive(voidpf opaque, voidpf, void* into, uLong count)
{
    return state_of(opaque).read(into, count);
}

uLong ZCALLBACK write_archive(voidpf, voidpf, void const*, uLong) { return 0; }

ZPOS64_T ZCALLBACK tell_archive(voidpf opaque, voidpf) { return state_of(opaque).position; }

long ZCALLBACK seek_archive(voidpf opaque, voidpf, ZPOS64_T offset, int origin)
{
    return state_of(opaque).seek(offset, origin);
}

// Nothing to close: the file belongs to the state or to the caller.
int ZCALLBACK close_archive(voidpf, voidpf) { return 0; }

int ZCALLBACK archive_error(voidpf opaque, voidpf)
{
    return state_of(opaque).read_failure.ok() ? 0 : 1;
}

}

ZipReader::ZipReader() = default;
ZipReader::~ZipReader() = default;

// False before the first opening and after one that failed in minizip.
bool ZipReader::is_open() const { return m_state && m_state->archive; }

Status ZipReader::open_file(std::string const& path)
{
    // Opened before the state is replaced, so a path that can't be opened leaves an earlier
    // archive as it was.
    File file = open_for_reading(path);
    if (!file.is_open())
        return Status::last_error(Operation::Open);
    m_state = std::make_unique<State>();
    m_state->own_file = std::move(file);
    return open_with_file();
}

Status ZipReader::open(File& file)
{
    // Replacing the state closes the archive read before, if there was one.
    m_state = std::make_unique<State>();
    m_state->file = &file;
    return open_with_file();
}

Status ZipReader::open_with_file()
{
    auto size = size_of(*m_state->file);
    if (!size)
        return Status::last_error(Operation::Inspect);
    m_state->size = *size;
    return open_with_state();
}

Status ZipReader::open_memory(std::string_view bytes)
{
    m_state = std::make_unique<State>();
    m_state->memory = bytes;
    m_state->in_memory = true;
    m_state->size = bytes.size();
    return open_with_state();
}

Status ZipReader::open_with_state()
{
    zlib_filefunc64_def functions {};
    functions.zopen64_file = open_archive;
    functions.zread_file = read_archive;
    functions.zwrite_file = write_archive;
    functions.ztell64_file = tell_archive;
    functions.zseek64_file = seek_archive;
    functions.zclose_file = close_archive;
    functions.zerror_file = archive_error;
    // The state lives on the heap, so this address holds until another archive is opened.
    functions.opaque = m_state.get();
    // The name is not used: the functions read the state's bytes.
    m_state->archive = unzOpen2_64("", &functions);
    return m_state->archive ? Status() : m_state->failure(damaged_archive);
}

// Needs an open archive. A single member named like the archive with a number wins, whatever else
// is there; without one, a sole member of any name will do. On success no member is left open, so
// open_member() has to follow with the name returned.
MemberChoice ZipReader::choose_list_member(
    std::string_view archive_path, std::string_view archive_name, ZipLimits const& limits)
{
    // "R24PNT.Z62" gives "R24PNT"; a name without a dot is taken whole.
    std::string_view base = archive_name.substr(0, archive_name.rfind('.'));
    std::string archive(archive_path);
    std::vector<std::string> named;
    std::string only;
    unz_file_info64 only_info {};
    unz_file_info64 named_info {};
    uint64_t members = 0;
    int step = unzGoToFirstFile(m_state->archive);
    for (; step == UNZ_OK; step = unzGoToNextFile(m_state->archive)) {
        unz_file_info64 info {};
        // Asked twice: first without a buffer for the name's length, then with one of just that
        // size. Leaving the loop on an error keeps `step` at UNZ_OK, which the test after the loop
        // reports as damage.
        if (unzGetCurrentFileInfo64(m_state->archive, &info, nullptr, 0, nullptr, 0, nullptr, 0)
            != UNZ_OK)
            break;
        std::string name(info.size_filename, '\0');
        if (unzGetCurrentFileInfo64(m_state->archive, &info, name.data(),
                static_cast<uLong>(name.size()), nullptr, 0, nullptr, 0)
            != UNZ_OK)
            break;
        if (!name.empty() && is_folder(name))
            continue;
        if (++members == 1) {
            only = name;
            only_info = info;
        }
        // Matched without its folders but stored in full, as open_member() compares whole names.
        if (is_base_with_number(base_name(name), base)) {
            named.push_back(name);
            named_info = info;
        }
    }
    // Any other end means the directory was not read through, and a choice from part of it could
    // miss a second list.
    if (step != UNZ_END_OF_LIST_OF_FILE)
        return { {},
            "Cannot read file " + archive + ": " + m_state->failure(damaged_archive).reason() };

    std::string member;
    unz_file_info64 info {};
    // Two entries with the same matching name count twice and are refused below, so the first
    // match in open_member() can only be the member chosen here.
    if (named.size() == 1) {
        member = named.front();
        info = named_info;
    } else if (named.size() > 1) {
        return { {},
            archive + " holds more than one list named " + std::string(base) + ".<number>" };
    } else if (members == 1) {
        member = only;
        info = only_info;
    } else {
        return { {},
            archive + " holds no list: no member named " + std::string(base) + ".<number>, and "
                + std::to_string(members) + " members" };
    }

    // A member with an empty name is no list, and "" must not stand for one.
    if (member.empty())
        return { {}, archive + " holds a member without a name, not a list" };
    std::string in_archive = member + " in " + archive;
    // Bit 0 of the flags marks an encrypted member.
    if (info.flag & 1)
        return { {}, in_archive + " is encrypted" };
    // Method 0 is stored without packing.
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
        return { {}, in_archive + " is packed by a method other than deflate" };
    // The member's own header must agree with the central directory (its
    // sizes, CRC and place), or what is read is not what was listed.
    if (Status opened = open_member(member); !opened.ok())
        return { {}, "Cannot read file " + archive + ": " + opened.reason() };
    // This was only a trial opening. Nothing was read, so the result of closing tells nothing and
    // is dropped.
    m_state->member_open = false;
    unzCloseCurrentFile(m_state->archive);
    // Judged by the listed sizes, before anything is unpacked. The ratio test that follows rounds
    // its division up: with a largest_ratio of 100, 1001 bytes need at least 11 packed ones, and
    // 10 are refused.
    if (info.uncompressed_size > limits.largest_member)
        return { {},
            in_archive + " unpacks to " + std::to_string(info.uncompressed_size)
                + " bytes, more than the " + std::to_string(limits.largest_member) + " allowed" };
    // The size is at most largest_member here: the sum can't overflow.
    if (info.uncompressed_size > limits.ratio_free_size
        && info.compressed_size
            < (info.uncompressed_size + limits.largest_ratio - 1) / limits.largest_ratio)
        return { {},
            in_archive + " unpacks to more than " + std::to_string(limits.largest_ratio)
                + " times its packed size" };
    return { member, {} };
}

// Takes the first entry whose full name equals `member` byte for byte, case included. A name that
// is not there gives the same reason as a damaged archive.
Status ZipReader::open_member(std::string const& member)
{
    State& state = *m_state;
    int step = unzGoToFirstFile(state.archive);
    for (; step == UNZ_OK; step = unzGoToNextFile(state.archive)) {
        unz_file_info64 info {};
        // Longer names are cut to this buffer, which is why the listed length is compared as well:
        // "list.123" must not pass for "list.1".
        std::string name(member.size() + 1, '\0');
        if (unzGetCurrentFileInfo64(state.archive, &info, name.data(),
                static_cast<uLong>(name.size()), nullptr, 0, nullptr, 0)
            != UNZ_OK)
            break;
        if (info.size_filename != member.size() || name.compare(0, member.size(), member) != 0)
            continue;
        // minizip compares the member's local header with the central directory here, and a
        // mismatch ends the search.
        if (unzOpenCurrentFile(state.archive) != UNZ_OK)
            break;
        // Set only once the member is open. Resetting `member_end` lets read_block() deliver again
        // after an earlier member ended.
        state.member_open = true;
        state.member_size = info.uncompressed_size;
        state.delivered = 0;
        state.member_end.reset();
        return {};
    }
    return state.failure(damaged_archive);
}

// Fills `into` completely unless the member ends or fails first. A status other than success comes
// only with a block that is not full: a 10-byte member read into 10 bytes gives a full block and
// no verdict, and the next call gives 0 bytes with the result of the CRC-32 check. Callers must
// therefore read on until a block comes back short.
ReadCount ZipReader::read_block(std::span<char> into)
{
    State& state = *m_state;
    ReadCount read;
    while (read.count < into.size() && !state.member_end) {
        // Reading without open_member() is a failure, and it is kept like any other end.
        if (!state.member_open) {
            state.member_end = state.failure(damaged_archive);
            break;
        }
        // minizip returns the count as an int, so a request must fit in one; larger blocks take
        // several turns.
        size_t wanted = std::min<size_t>(into.size() - read.count, 1 << 30);
        int count = unzReadCurrentFile(
            state.archive, into.data() + read.count, static_cast<unsigned>(wanted));
        if (count > 0) {
            read.count += static_cast<size_t>(count);
            state.delivered += static_cast<uint64_t>(count);
        } else if (count == 0) {
            // 0 bytes may mean the proper end or data that stopped early; close_member() tells
            // them apart.
            state.member_end = state.close_member();
        } else {
            // The result of closing is ignored, since the failed read already decides the status.
            unzCloseCurrentFile(state.archive);
            state.member_open = false;
            state.member_end = state.failure(count == Z_DATA_ERROR ? damaged_data : short_data);
        }
    }
    // `member_end` stays set, so further calls give 0 bytes and the same status.
    if (read.count < into.size() && state.member_end)
        read.status = *state.member_end;
    return read;
}

// Unpacks the rest of the member and drops the bytes, for the sake of the final status alone. The
// content of `scratch` is overwritten by each block.
Status ZipReader::read_to_end(std::span<char> scratch)
{
    std::array<char, 4096> small_scratch;
    // With an empty span read_block() would return a full block of 0 bytes each time, and the loop
    // below would never end.
    if (scratch.empty())
        scratch = small_scratch;
    for (;;) {
        ReadCount read = read_block(scratch);
        // A short block is the end of the member, and its status already includes the length and
        // CRC-32 checks.
        if (!read.status.ok() || read.count < scratch.size())
            return read.status;
    }
}
