// SPDX-License-Identifier: MIT
// --packed: lists read straight out of zip archives, and every way an
// archive can be unfit.

#include "end_to_end.h"
#include "zip_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// The nodelist supplies the names here: the Host line takes its fields from the net's own entry,
// and node 100 takes Boss_BBS from its nodelist line. The point line keeps what the pointlist
// says. Packed and plain input must give the same bytes, so the rows that convert share this text.
std::string const worked_example_output = crlf(generated_by + ";U Remark\n"
    + "Host,240,Net_Name,City,Net_Sysop,49-1-000,300,XA\n"
      ",100,Boss_BBS,Town,John_Doe,49-1-234,300,XA\n"
      "Point,1,240/100.1,Town,Jim_Point,49-1-999,300,XA\n"
    + end_line);

// The console of a run over points.001 into out.4d up to the scan.
std::string echo_up_to_scan(std::string const& nodelist)
{
    // Ends at the scan line, with no "Processing pointlist..." after it, because the run that uses
    // it fails while the nodelist is being read. The caller passes the archive together with the
    // member in parentheses, as the console shows it.
    return echo + "Nodelist..: " + nodelist
        + "\nRegion....: 24\n\nProcessing nodelist to get the nodes' names...\n";
}

// Packs by deflate unless told otherwise. A stored member (deflated = false) keeps the list's
// bytes as they are.
std::string zipped(std::string const& name, std::string const& content, bool deflated = true)
{
    return zip_archive({ { name, content, deflated } });
}

// The archive with one byte of its first member's data flipped.
std::string with_flipped_byte(std::vector<ZipMember> const& members, size_t position)
{
    // The position counts from the start of the member's packed data and must lie inside it, as no
    // bound is checked here. Both callers pass stored members, so the flipped byte is a character
    // of the list: its length and the headers stay right and only the CRC-32 can tell. In deflated
    // data the same flip could already break the unpacking.
    std::string archive = zip_archive(members);
    archive[first_data_offset(members) + position] ^= 0x01;
    return archive;
}

// Only the nodelist is an archive; points.001 stays a plain file, so these runs also show that
// --packed still takes unpacked lists.
std::vector<std::string> const packed_nodelist_run
    = { "-I:points.001", "-N:NODELIST.Z01", "-O:out.4d", "--packed" };

}

TEST(PackedLists, ArchivesAndWhatIsTakenFromThem)
{
    // The text ends at its Ctrl-Z; what follows is still covered by the CRC.
    std::string const nodelist_with_end = worked_example_nodelist + "\x1a" + "after the end\r\n";
    // The console must name both the archive and the member, while the --verify warning names the
    // archive alone. With NODELIST.*, Z01 wins over 000, whose content is only a region line, so a
    // wrong pick would show. NODELIST.A02 has the higher number but is no zip, so the run warns
    // and falls back to 001. Its bytes need the explicit length 15, since a plain literal would
    // lose the NUL at the end.
    Case const cases[] = {
        { .name = "the nodelist packed",
            .arguments = packed_nodelist_run,
            .files = { { "points.001", worked_example_input },
                { "NODELIST.Z01", zipped("NODELIST.001", nodelist_with_end) } },
            .out = nodelist_run_console("NODELIST.Z01 (NODELIST.001)"),
            .error = zone_warning,
            .output_file = worked_example_output },
        { .name = "both lists packed, --packed first, the member named in other case",
            .arguments = { "--packed", "-I:POINTS.Z01", "-N:NODELIST.Z01", "-O:out.4d" },
            .files = { { "POINTS.Z01", zipped("points.001", worked_example_input, false) },
                { "NODELIST.Z01", zipped("nodelist.001", worked_example_nodelist) } },
            .out = banner
                + "Input.....: POINTS.Z01 (points.001)\nOutput....: out.4d\n"
                  "Nodelist..: NODELIST.Z01 (nodelist.001)\nRegion....: 24\n\n"
                  "Processing nodelist to get the nodes' names...\n\n"
                  "Processing pointlist...\n\nFinished.\n",
            .error = zone_warning,
            .output_file = worked_example_output },
        { .name = "one member of another name",
            .arguments = packed_nodelist_run,
            .files = { { "points.001", worked_example_input },
                { "NODELIST.Z01", zipped("weekly.txt", worked_example_nodelist) } },
            .out = nodelist_run_console("NODELIST.Z01 (weekly.txt)"),
            .error = zone_warning,
            .output_file = worked_example_output },
        { .name = "the named one of two members",
            .arguments = packed_nodelist_run,
            .files = { { "points.001", worked_example_input },
                { "NODELIST.Z01",
                    zip_archive({ { "README.TXT", "read me" },
                        { "NODELIST.001", worked_example_nodelist } }) } },
            .out = nodelist_run_console("NODELIST.Z01 (NODELIST.001)"),
            .error = zone_warning,
            .output_file = worked_example_output },
        { .name = "the named one in a folder, beside the folder's entry and a readme",
            .arguments = packed_nodelist_run,
            .files = { { "points.001", worked_example_input },
                { "NODELIST.Z01",
                    zip_archive({ { "lists/", "", false }, { "lists/README.TXT", "read me" },
                        { "lists/NODELIST.001", worked_example_nodelist } }) } },
            .out = nodelist_run_console("NODELIST.Z01 (lists/NODELIST.001)"),
            .error = zone_warning,
            .output_file = worked_example_output },
        { .name = "newer than the plain list beside it",
            .arguments = { "-I:points.001", "-N:NODELIST.*", "-O:out.4d", "--packed" },
            .files
            = { { "points.001", worked_example_input }, { "NODELIST.000", "Region,24,Old\r\n" },
                { "NODELIST.Z01", zipped("NODELIST.001", worked_example_nodelist) } },
            .out = nodelist_run_console("NODELIST.Z01 (NODELIST.001)"),
            .error = zone_warning,
            .output_file = worked_example_output },
        { .name = "--verify reads the member",
            .arguments
            = { "-I:points.001", "-N:NODELIST.Z01", "-O:out.4d", "--packed", "--verify" },
            .files = { { "points.001", worked_example_input },
                { "NODELIST.Z01", zipped("NODELIST.001", worked_example_nodelist) } },
            .out = nodelist_run_console("NODELIST.Z01 (NODELIST.001)"),
            .error = "WARNING: points.001 states no CRC, not checked\n"
                     "WARNING: NODELIST.Z01 states no CRC, not checked\n"
                + zone_warning,
            .output_file = worked_example_output },
        { .name = "an archive of another packer is left out",
            .arguments = { "-I:points.001", "-N:NODELIST.*", "-O:out.4d", "--packed" },
            .files
            = { { "points.001", worked_example_input }, { "NODELIST.001", worked_example_nodelist },
                { "NODELIST.A02", std::string("\x1a\x08NODELIST.002\0", 15) } },
            .out = nodelist_run_console("NODELIST.001"),
            .error
            = "WARNING: NODELIST.A02 is not a zip archive and is left out (ARC, ARJ, LZH and "
              "RAR are not read)\n"
                + zone_warning,
            .output_file = worked_example_output },
    };
    for (auto const& row : cases)
        assert_case(row);
}

// Each row starts with old_list at out.4d, the file that must outlive the failed run. Damage in
// the archive's structure is found before a list is processed, but a wrong CRC-32 shows only once
// the data is read, so those two rows expect more of the console.
TEST(PackedLists, UnfitArchivesEndTheRunAndKeepTheOldList)
{
    // Stored, so that offset 150 below is a character of the list itself. The list must be longer
    // than that.
    std::vector<ZipMember> const stored_nodelist { { "NODELIST.001", worked_example_nodelist,
        false } };
    // Flipped at the third byte from its end: the conversion has begun by the time the fault is
    // found, hence "Processing pointlist..." without "Finished." in that row.
    std::vector<ZipMember> const stored_points { { "POINTS.001", worked_example_input, false } };
    // Serves two rows. Cut by 30 bytes it loses the whole end record, which takes 22 bytes in a
    // zip without a comment, and part of the directory before it. Left whole it is given to a run
    // without --packed, where only the missing option can be the reason for the refusal.
    std::string const whole = zipped("NODELIST.001", worked_example_nodelist);
    // 2 << 20 is 2,097,152 zero bytes, which deflate shrinks to about a thousandth, far beyond the
    // limit of 100 to 1. The real list stands in front, so the content is otherwise usable.
    std::string const filled = worked_example_nodelist + std::string(2 << 20, '\0');
    // The list's entry in the central directory says 100 bytes more than its
    // own header.
    std::string size_lie = zipped("NODELIST.001", worked_example_nodelist, false);
    // PK\x01\x02 opens a central directory entry, and the low byte of the unpacked size stands 24
    // bytes into it. With one member, rfind finds its only entry. The local header keeps the true
    // size, so the two now disagree.
    size_lie[size_lie.rfind(std::string("PK\x01\x02", 4)) + 24] += 100;
    // In the row with the flipped nodelist the line about memory follows the CRC error, because
    // the run reports a nodelist scan that did not finish with it. In the row with the other
    // packer's archive two messages come as well: the file is left out first, and then nothing
    // matches the name any more.
    Case const cases[] = {
        refused("a size lie in the central directory", packed_nodelist_run,
            "ERROR: Cannot read file NODELIST.Z01: not a sound zip archive (damaged or cut "
            "short)\n",
            { { "points.001", worked_example_input }, { "out.4d", old_list },
                { "NODELIST.Z01", size_lie } }),
        refused("two members, neither named as the archive", packed_nodelist_run,
            "ERROR: NODELIST.Z01 holds no list: no member named NODELIST.<number>, and 2 "
            "members\n",
            { { "points.001", worked_example_input }, { "out.4d", old_list },
                { "NODELIST.Z01",
                    zip_archive({ { "A.TXT", "a" }, { "B.TXT", worked_example_nodelist } }) } }),
        refused("only an archive of another packer", packed_nodelist_run,
            "WARNING: NODELIST.Z01 is not a zip archive and is left out (ARC, ARJ, LZH and "
            "RAR are not read)\n"
            "ERROR: no Nodelist found matching NODELIST.Z01\n",
            { { "points.001", worked_example_input }, { "out.4d", old_list },
                { "NODELIST.Z01", "Rar!\x1a\x07 a list\r\n" } }),
        refused("a truncated archive", packed_nodelist_run,
            "ERROR: Cannot read file NODELIST.Z01: not a sound zip archive (damaged or cut "
            "short)\n",
            { { "points.001", worked_example_input }, { "out.4d", old_list },
                { "NODELIST.Z01", whole.substr(0, whole.size() - 30) } }),
        { .name = "a flipped byte in the nodelist",
            .arguments = packed_nodelist_run,
            .files = { { "points.001", worked_example_input }, { "out.4d", old_list },
                { "NODELIST.Z01", with_flipped_byte(stored_nodelist, 150) } },
            .out = echo_up_to_scan("NODELIST.Z01 (NODELIST.001)"),
            .error = "ERROR: Cannot read file NODELIST.Z01: the unpacked list fails its CRC-32 "
                     "check\n"
                     "ERROR: not enough memory for nodelist processing\n",
            .status = 1 },
        { .name = "a flipped byte in the pointlist",
            .arguments = { "-I:POINTS.Z01", "-O:out.4d", "--packed" },
            .files = { { "out.4d", old_list },
                { "POINTS.Z01",
                    with_flipped_byte(stored_points, worked_example_input.size() - 3) } },
            .out = banner
                + "Input.....: POINTS.Z01 (POINTS.001)\nOutput....: out.4d\n\n"
                  "Processing pointlist...\n\n",
            .error = zone_warning
                + "ERROR: Cannot read file POINTS.Z01: the unpacked list fails its CRC-32 check\n",
            .status = 1 },
        refused("a member that unpacks to far more than it packs", packed_nodelist_run,
            "ERROR: NODELIST.001 in NODELIST.Z01 unpacks to more than 100 times its packed "
            "size\n",
            { { "points.001", worked_example_input }, { "out.4d", old_list },
                { "NODELIST.Z01", zipped("NODELIST.001", filled) } }),
        refused("without --packed an archive is not found",
            { "-I:points.001", "-N:NODELIST.Z01", "-O:out.4d" },
            "ERROR: no Nodelist found matching NODELIST.Z01\n",
            { { "points.001", worked_example_input }, { "out.4d", old_list },
                { "NODELIST.Z01", whole } }),
    };
    for (auto const& row : cases)
        assert_case(row);
}

// A real weekly nodelist zipped here gives what the plain file gives.
TEST(PackedLists, RealNodelistZipped)
{
    fs::path source = fs::path(VORLAN_SOURCE_DIR) / ".." / "shared" / "realdata" / "NODELIST.362";
    // The shared data may lie beside the source folder or one level higher, so both places are
    // tried before the test is skipped.
    if (!fs::exists(source))
        source = fs::path(VORLAN_SOURCE_DIR) / ".." / ".." / "shared" / "realdata" / "NODELIST.362";
    if (!fs::exists(source))
        GTEST_SKIP() << "no real NODELIST.362 on this machine";
    // Binary mode keeps the CR LF pairs and a closing Ctrl-Z as they are on Windows too; the
    // zipped copy and the plain copy must start from the same bytes.
    std::ifstream file(source, std::ios::binary);
    std::string const nodelist { std::istreambuf_iterator<char>(file), {} };

    ScopedTempDir directory;
    write_file(directory.path() / "points.001", worked_example_input);
    write_file(directory.path() / "NODELIST.362", nodelist);
    // The archive's extension carries the last two digits of the day number, 62 for 362.
    write_file(directory.path() / "NODELIST.Z62", zipped("NODELIST.362", nodelist));

    auto plain
        = run_program(directory.path(), { "-I:points.001", "-N:NODELIST.362", "-O:plain.4d" });
    auto packed = run_program(
        directory.path(), { "-I:points.001", "-N:NODELIST.Z62", "-O:packed.4d", "--packed" });
    // Without a good plain run there is nothing to compare with, so the test stops here instead of
    // reporting differences that mean nothing.
    ASSERT_EQ(plain.status, 0) << plain.error;
    EXPECT_EQ(packed.status, 0) << packed.error;
    EXPECT_EQ(packed.error, plain.error);
    std::string expected_out = plain.out;
    // The two consoles may differ in the output name and the nodelist name only. The lengths 8 and
    // 12 are those of plain.4d and NODELIST.362, and just the first place of each is replaced. A
    // name that is not found makes replace throw, which fails the test.
    expected_out.replace(expected_out.find("plain.4d"), 8, "packed.4d");
    expected_out.replace(expected_out.find("NODELIST.362"), 12, "NODELIST.Z62 (NODELIST.362)");
    EXPECT_EQ(packed.out, expected_out);
    EXPECT_EQ(read_file(directory.path() / "packed.4d"), read_file(directory.path() / "plain.4d"));
}
