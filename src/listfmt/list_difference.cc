// SPDX-License-Identifier: MIT
#include "listfmt/list_difference.h"

#include <algorithm>
#include <string>

namespace {

// Writes line edits as a nodelist difference and applies such a difference to an old list. Writing
// walks the deleted and inserted marks with one position in each list, gathers neighbouring lines
// of the same kind into runs and reads the new list in step with them. Applying reads one command
// at a time and keeps one old line read ahead, so it can tell a command that goes too far from one
// that ends exactly at the list's end. In both directions a reader's own failure is reported
// before the reasons below.
constexpr char wrong_first_line[] = "its first line is not the old list's";
constexpr char bad_command[] = "it holds a line that is no command (Ann, Cnn or Dnn, nn 1 to 99)";
constexpr char past_the_end[] = "it goes past the end of the old list";
constexpr char short_addition[] = "it ends inside the lines to add";
constexpr char lines_left[] = "it leaves lines of the old list unread";
constexpr char new_list_short[] = "the new list ended early";

// Needs a count of 1 to 99: 7 gives "D7" and 51 gives "D51", without a leading zero. From 100 on
// the tens would no longer be one digit.
void write_command(ListWriter& out, char letter, size_t count)
{
    char command[4] = { letter, 0, 0, 0 };
    size_t length = 1;
    if (count >= 10)
        command[length++] = static_cast<char>('0' + count / 10);
    command[length++] = static_cast<char>('0' + count % 10);
    out.write_line({ command, length });
}

// Writes commands of `letter` for `count` lines, at most 99 a command; for
// additions the lines themselves follow each command.
Status write_run(ListWriter& out, char letter, size_t count, RawLineReader* added)
{
    while (count > 0) {
        size_t taken = std::min(count, most_lines_a_command);
        write_command(out, letter, taken);
        // Copies and deletions pass no reader, so the command stands alone.
        for (size_t line = 0; added && line < taken; ++line) {
            std::string_view text;
            // next() returns false both at the end and on a failed read; the reader's status tells
            // the two apart.
            if (!added->next(text))
                return added->status().ok()
                    ? Status::failure_because(Operation::Read, new_list_short)
                    : added->status();
            // The line still has its own line end, so write is used and not write_line, which ends
            // the line itself.
            out.write(text);
        }
        count -= taken;
    }
    return {};
}

// A command line: its letter and count; false when it is none.
bool read_command(std::string_view line, char& letter, size_t& count)
{
    line = without_line_end(line);
    // A letter with one or two digits is the whole command, which also keeps the count at 99 or
    // less: "C100" is refused for its length, "C0" by the last check.
    if (line.size() < 2 || line.size() > 3)
        return false;
    letter = line[0];
    if (letter != 'A' && letter != 'C' && letter != 'D')
        return false;
    count = 0;
    for (char digit : line.substr(1)) {
        if (digit < '0' || digit > '9')
            return false;
        count = count * 10 + static_cast<size_t>(digit - '0');
    }
    return count >= 1;
}

// Call it after next() has returned false: a real read error wins, and a plain end of the data
// gets the reason in `otherwise`.
Status read_failure(RawLineReader const& reader, char const* otherwise)
{
    return reader.status().ok() ? Status::failure_because(Operation::Read, otherwise)
                                : reader.status();
}

}

std::string_view without_line_end(std::string_view line)
{
    // The LF goes first, since the CR stands before it. One of each at most is removed, so
    // "a\r\r\n" leaves "a\r".
    if (line.ends_with('\n'))
        line.remove_suffix(1);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

Status write_list_difference(std::string_view old_first_line, LineEdits const& edits,
    ByteSource& new_list, std::span<char> buffer, ListWriter& out)
{
    // This line only names the old list. The commands still cover the old list from its first line
    // on, so a changed first line is also deleted and added.
    out.write_line(old_first_line);
    // One reader serves all runs, because its place in the new list must carry over from run to
    // run.
    RawLineReader added(new_list, buffer);
    size_t old_count = edits.deleted.size();
    size_t new_count = edits.inserted.size();
    size_t old_line = 0;
    size_t new_line = 0;
    Status status;
    while (status.ok() && (old_line < old_count || new_line < new_count)) {
        size_t run = 0;
        // Deletions are looked at before additions, so a changed line comes out as D1 and then A1.
        if (old_line < old_count && edits.deleted[old_line]) {
            while (old_line + run < old_count && edits.deleted[old_line + run])
                ++run;
            status = write_run(out, 'D', run, nullptr);
            old_line += run;
        } else if (new_line < new_count && edits.inserted[new_line]) {
            while (new_line + run < new_count && edits.inserted[new_line + run])
                ++run;
            status = write_run(out, 'A', run, &added);
            new_line += run;
        } else {
            // A copy ends at the first marked line on either side. Both positions then move by the
            // same run, which relies on the edits leaving equally many lines unmarked in both
            // lists.
            while (old_line + run < old_count && new_line + run < new_count
                && !edits.deleted[old_line + run] && !edits.inserted[new_line + run])
                ++run;
            // The copied lines of the new list are passed over.
            std::string_view skipped;
            for (size_t line = 0; status.ok() && line < run; ++line) {
                if (!added.next(skipped))
                    status = read_failure(added, new_list_short);
            }
            if (status.ok())
                status = write_run(out, 'C', run, nullptr);
            old_line += run;
            new_line += run;
        }
    }
    return status;
}

Status apply_list_difference(ByteSource& old_list, ByteSource& difference,
    std::span<char> old_buffer, std::span<char> difference_buffer, ByteSink& result)
{
    RawLineReader old_lines(old_list, old_buffer);
    RawLineReader commands(difference, difference_buffer);
    std::string_view line;
    // An empty difference file has no first line and gets the same reason as a wrong one.
    if (!commands.next(line))
        return read_failure(commands, wrong_first_line);
    // The first line is kept: the old list's first line is read over it.
    std::string first_line(without_line_end(line));
    std::string_view old_line;
    // While old_pending is true, old_line holds a line that no command has used yet. The first
    // line stays pending after the comparison, so a leading C1 copies it.
    bool old_pending = old_lines.next(old_line);
    if (!old_pending && !old_lines.status().ok())
        return old_lines.status();
    // Both sides are compared without line ends, so LF against CR LF makes no difference here.
    if (!old_pending || without_line_end(old_line) != first_line)
        return Status::failure_because(Operation::Read, wrong_first_line);
    while (commands.next(line)) {
        char letter = 0;
        size_t count = 0;
        if (!read_command(line, letter, count) || count > most_lines_a_command)
            return Status::failure_because(Operation::Read, bad_command);
        for (size_t taken = 0; taken < count; ++taken) {
            // Added lines come from the difference file itself and leave the pending old line
            // untouched.
            if (letter == 'A') {
                std::string_view added;
                if (!commands.next(added))
                    return read_failure(commands, short_addition);
                if (Status sent = result.write_block(added); !sent.ok())
                    return sent;
                continue;
            }
            if (!old_pending)
                return read_failure(old_lines, past_the_end);
            // A deletion skips the write and just moves on. A copy must be sent before the next
            // read puts another line in old_line.
            if (letter == 'C') {
                if (Status sent = result.write_block(old_line); !sent.ok())
                    return sent;
            }
            old_pending = old_lines.next(old_line);
        }
    }
    // The loop also ends on a failed read, which must not pass for the end of the commands.
    if (!commands.status().ok())
        return commands.status();
    // Every old line has to be copied or deleted, so a difference cut off between two commands is
    // noticed when old lines remain.
    if (old_pending)
        return Status::failure_because(Operation::Read, lines_left);
    // No line pending can also mean that the last read of the old list failed; its status tells.
    return old_lines.status();
}
