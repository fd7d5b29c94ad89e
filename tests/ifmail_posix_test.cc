// SPDX-License-Identifier: MIT
// The 4d list as real FidoNet software reads it: ifmail's ifindex compiles
// a nodelist together with the list as its pointlist, and nlookup looks up
// every point of the list and every node of the region. Each point of a
// listed boss must be found with its own sysop, no point of a dropped boss
// may be found, and every node of the region must read as it reads from the
// nodelist alone. All of it for the list in each of its three forms.

#include "end_to_end.h"
#include "list_segments.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path const ifindex = "/usr/lib/ifmail/ifindex";
fs::path const nlookup = "/usr/lib/ifmail/nlookup";
// VORLAN_REALDATA names the folder of the real lists for a checkout that
// does not stand beside it.
fs::path const real_nodelist = (std::getenv("VORLAN_REALDATA") && *std::getenv("VORLAN_REALDATA")
                                       ? fs::path(std::getenv("VORLAN_REALDATA"))
                                       : fs::path(VORLAN_SOURCE_DIR) / "../shared/realdata")
    / "NODELIST.362";

// Skips the test when ifmail is missing, unless the build asks for every
// test (the test script installs ifmail).
#ifdef VORLAN_IFMAIL_REQUIRED
#define SKIP_WITHOUT_IFMAIL()                                                                      \
    ASSERT_TRUE(fs::exists(ifindex) && fs::exists(nlookup))                                        \
        << "ifmail's " << ifindex << " and " << nlookup << " are missing (Debian package ifcico)"
#else
#define SKIP_WITHOUT_IFMAIL()                                                                      \
    if (!fs::exists(ifindex) || !fs::exists(nlookup))                                              \
    GTEST_SKIP() << "ifmail's " << ifindex << " is missing (Debian package ifcico)"
#endif

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

std::optional<int32_t> number_of(std::string_view text)
{
    int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// How nlookup shows a name field: underscores as blanks.
std::string shown(std::string_view field)
{
    std::string text(field);
    std::replace(text.begin(), text.end(), '_', ' ');
    return text;
}

struct Address {
    int32_t net;
    int32_t node;
    int32_t point { 0 };

    auto operator<=>(Address const&) const = default;
    std::string text() const
    {
        std::string result = "2:" + std::to_string(net) + "/" + std::to_string(node);
        return point == 0 ? result : result + "." + std::to_string(point);
    }
};

// A line of a nodelist region: the Region line is R/0, a Host line net/0.
struct RegionEntry {
    Address address;
    std::string keyword;
    std::string line;
    std::string sysop;
};

bool takes_mail(std::string_view keyword)
{
    return keyword.empty() || keyword == "Hub" || keyword == "Pvt" || keyword == "Hold";
}

// The entries of one region, read plainly: every line from the Region line
// up to the next Region line, the region's own nodes under the region.
std::vector<RegionEntry> read_region(fs::path const& path, int32_t region)
{
    std::string const text = read_file(path);
    std::vector<RegionEntry> entries;
    bool inside = false;
    int32_t net = region;
    for (std::string_view line : split(text, '\n')) {
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        auto fields = split(line, ',');
        if (fields.size() < 5 || line.starts_with(';'))
            continue;
        auto number = number_of(fields[1]);
        if (!number
            || !(takes_mail(fields[0]) || fields[0] == "Down" || fields[0] == "Host"
                || fields[0] == "Region"))
            continue;
        if (fields[0] == "Region") {
            if (inside)
                break;
            inside = *number == region;
            if (!inside)
                continue;
        } else if (!inside) {
            continue;
        }
        Address address { net, *number };
        if (fields[0] == "Region" || fields[0] == "Host") {
            net = *number;
            address = { net, 0 };
        }
        entries.push_back(
            { address, std::string(fields[0]), std::string(line), std::string(fields[4]) });
    }
    return entries;
}

// A boss of the 3d list and its points' sysops.
struct Boss {
    std::string host_line;
    Address address;
    bool readable;
    bool listed;
    // Point number and sysop of each point.
    std::vector<std::pair<int32_t, std::string>> points;
};

// What nlookup says about one address: none when it is not found.
struct Lookup {
    std::string sysop;
    // What ifmail shows behind the address for a Pvt, Hold or Down node
    // (", PVT"), and the whole answer without it.
    std::string mark;
    std::string block;
};

// ifmail writes some lines (its errors) to the log it was built with,
// whatever its config says.
fs::path const built_in_log_directory = "/var/log/ifmail";

// Runs `command` with standard output and error into `output`; the exit
// status. Where the test may (as root), the tool runs in a mount namespace of
// its own with `log_directory` in place of its built-in log directory, so
// that it writes nothing outside the test's directory.
int run_tool(
    std::vector<std::string> const& command, fs::path const& output, fs::path const& log_directory)
{
    // The child's freopen would send what stdout holds a second time.
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        if (fs::is_directory(built_in_log_directory) && unshare(CLONE_NEWNS) == 0
            && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
            mount(log_directory.c_str(), built_in_log_directory.c_str(), nullptr, MS_BIND, nullptr);
        if (!freopen(output.c_str(), "wb", stdout) || dup2(fileno(stdout), 2) < 0)
            _exit(126);
        std::vector<char*> argv;
        for (auto const& word : command)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// ifmail's own files all live in one temporary directory: its config, its
// log, the nodelist (a link), the 4d list and the index it compiles.
class Ifmail {
public:
    Ifmail(fs::path const& directory, fs::path const& nodelist, std::string const& pointlist)
        : m_directory(directory)
    {
        fs::create_symlink(fs::absolute(nodelist), directory / "nodelist.001");
        std::string config = "logfile " + (directory / "log").string() + "\n" + "debugfile "
            + (directory / "debug").string() + "\n" + "address 2:24/0\n" + "inbound "
            + (directory / "inbound").string() + "\n" + "outbound "
            + (directory / "outbound").string() + "\n" + "nodelist "
            + (directory / "nodelist").string() + "\n";
        if (!pointlist.empty())
            config += "nodelist " + pointlist + " 2:0/0@fidonet\n";
        write_file(config_path(), config);
    }

    fs::path config_path() const { return m_directory / "config"; }

    // Compiles the index; ifindex's exit status, its output and log kept.
    int compile()
    {
        int status = run_tool({ ifindex.string(), "-I", config_path().string() },
            m_directory / "ifindex.out", m_directory);
        log = read_file(m_directory / "log");
        return status;
    }

    std::map<Address, std::optional<Lookup>> look_up(std::vector<Address> const& addresses)
    {
        std::vector<std::string> command { nlookup.string(), "-I" + config_path().string(), "-v" };
        for (auto const& address : addresses)
            command.push_back(address.text());
        fs::path const output = m_directory / "nlookup.out";
        std::map<Address, std::optional<Lookup>> found;
        if (run_tool(command, output, m_directory) != 0) {
            ADD_FAILURE() << "nlookup failed: " << read_file(output);
            return found;
        }
        std::string const text = read_file(output);
        // One block per address, in order, each beginning with its
        // "Internet address:" line.
        std::vector<std::string_view> blocks;
        size_t start = text.find("Internet address:");
        while (start != std::string::npos) {
            size_t next = text.find("\nInternet address:", start);
            blocks.push_back(std::string_view(text).substr(
                start, next == std::string::npos ? std::string::npos : next + 1 - start));
            start = next == std::string::npos ? next : next + 1;
        }
        if (blocks.size() != addresses.size()) {
            ADD_FAILURE() << "nlookup answered " << blocks.size() << " of " << addresses.size()
                          << " addresses";
            return found;
        }
        for (size_t i = 0; i < blocks.size(); ++i) {
            std::optional<Lookup> lookup;
            std::string const address_line = "FidoNet address: " + addresses[i].text() + "@fidonet";
            size_t at = blocks[i].find(address_line);
            if (at != std::string_view::npos) {
                std::string block(blocks[i]);
                size_t mark_start = at + address_line.size();
                size_t mark_end = block.find('\n', mark_start);
                std::string mark = block.substr(mark_start, mark_end - mark_start);
                block.erase(mark_start, mark.size());
                lookup = Lookup { field(blocks[i], "SysOp: "), mark, block };
            }
            found[addresses[i]] = lookup;
        }
        return found;
    }

    std::string log;

private:
    static std::string field(std::string_view block, std::string_view label)
    {
        size_t at = block.find(std::string("\n") + std::string(label));
        if (at == std::string_view::npos)
            return {};
        at += 1 + label.size();
        return std::string(block.substr(at, block.find('\n', at) - at));
    }

    fs::path m_directory;
};

// Reads a 3d list back: its bosses, whether the region lists each, and the
// sysop of each point.
std::vector<Boss> bosses_of(std::string const& list, std::vector<RegionEntry> const& region)
{
    std::set<Address> listed;
    for (auto const& entry : region)
        if (entry.address.node != 0 && takes_mail(entry.keyword))
            listed.insert(entry.address);
    std::vector<Boss> bosses;
    for (std::string_view line : split(list, '\n')) {
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        auto fields = split(line, ',');
        if (fields.size() < 5)
            continue;
        std::string_view address = fields[2];
        if (size_t colon = address.find(':'); colon != std::string_view::npos)
            address.remove_prefix(colon + 1);
        if (line.starts_with("Host")) {
            auto parts = split(address, '/');
            auto net = number_of(parts[0]);
            auto node = parts.size() == 2 ? number_of(parts[1]) : std::nullopt;
            Address boss { net.value_or(-1), node.value_or(-1) };
            bool readable = net && node;
            bosses.push_back(
                { std::string(line), boss, readable, readable && listed.contains(boss), {} });
        } else if (line.starts_with(',') && !bosses.empty()) {
            bosses.back().points.emplace_back(number_of(fields[1]).value_or(-1), fields[4]);
        }
    }
    return bosses;
}

struct Figures {
    size_t points_looked_up { 0 };
    size_t points_found { 0 };
    size_t dropped_points_looked_up { 0 };
    size_t nodes_looked_up { 0 };
    size_t marks_lost { 0 };
    double seconds { 0 };
};

// Converts `list` with the region of `nodelist` into the list `form`,
// compiles both with ifindex and checks what nlookup finds. With `merged`
// the list is first written in the boss form, split by net into three
// segments, and those are merged in shuffled order into `form`.
Figures check_with_ifmail(std::string const& list, fs::path const& nodelist, int32_t region,
    std::string const& form, bool merged = false)
{
    auto const started = std::chrono::steady_clock::now();
    Figures figures;
    std::vector<RegionEntry> const entries = read_region(nodelist, region);
    std::vector<Boss> const bosses = bosses_of(list, entries);

    ScopedTempDir directory;
    write_file(directory / "points.001", list);
    fs::create_directory(directory / "nodelist-alone");
    fs::create_directory(directory / "with-points");
    std::vector<std::string> const with_region
        = { "-N:" + fs::absolute(nodelist).string(), "-R:" + std::to_string(region) };
    std::vector<std::string> arguments { "-I:points.001" };
    if (merged) {
        RunResult whole = run_program(directory.path(),
            { "-I:points.001", with_region[0], with_region[1], "-O:whole.4d", "--form=boss" });
        EXPECT_EQ(whole.status, 0) << whole.error;
        auto const segments = split_by_net(read_file(directory / "whole.4d"), 1);
        for (size_t segment = 0; segment < segments.size(); ++segment)
            write_file(directory / ("net" + std::to_string(segment) + ".seg"), segments[segment]);
        arguments = { "-I:net1.seg", "--add=net2.seg", "--add=net0.seg", "--from=boss" };
    }
    arguments.insert(arguments.end(), with_region.begin(), with_region.end());
    arguments.insert(arguments.end(), { "-O:with-points/points.4d", "--form=" + form });
    RunResult converted = run_program(directory.path(), arguments);
    EXPECT_EQ(converted.status, 0) << converted.error;

    Ifmail alone(directory / "nodelist-alone", nodelist, "");
    Ifmail with_points(directory / "with-points", nodelist, "points.4d");
    EXPECT_EQ(alone.compile(), 0) << alone.log;
    EXPECT_EQ(with_points.compile(), 0) << with_points.log;

    // Every node of the region reads as it does from the nodelist alone, and
    // as its own nodelist line.
    std::vector<Address> nodes;
    for (auto const& entry : entries)
        nodes.push_back(entry.address);
    std::set<Address> boss_addresses;
    for (auto const& boss : bosses)
        if (boss.listed)
            boss_addresses.insert(boss.address);
    auto const before = alone.look_up(nodes);
    auto const after = with_points.look_up(nodes);
    figures.nodes_looked_up = nodes.size();
    for (auto const& entry : entries) {
        auto const& was = before.at(entry.address);
        auto const& is = after.at(entry.address);
        if (!was || !is) {
            ADD_FAILURE() << entry.address.text() << " not found: " << entry.line;
            continue;
        }
        EXPECT_EQ(is->block, was->block) << entry.address.text() << " changed: " << entry.line;
        EXPECT_EQ(is->sysop, shown(entry.sysop)) << entry.line;
        // A boss line of the point form carries no keyword, so a Pvt or Hold
        // boss reads as a plain node once the list is compiled after the
        // nodelist. A Boss line is only an address: the boss keeps its mark.
        if (is->mark != was->mark) {
            ++figures.marks_lost;
            EXPECT_TRUE(
                form == "point" && is->mark.empty() && boss_addresses.contains(entry.address))
                << entry.address.text() << " reads with '" << is->mark << "' in the " << form
                << " form: " << entry.line;
        }
    }

    // A boss without an address has no points to look up, but none of its
    // points may stand in the list.
    std::string const written = read_file(directory / "with-points/points.4d");
    for (auto const& boss : bosses) {
        if (boss.listed)
            continue;
        for (auto const& [number, sysop] : boss.points)
            EXPECT_EQ(written.find("," + sysop + ","), std::string::npos)
                << sysop << " of the dropped boss " << boss.host_line;
    }

    std::vector<Address> points;
    for (auto const& boss : bosses) {
        if (!boss.readable)
            continue;
        for (auto const& [number, sysop] : boss.points)
            points.push_back({ boss.address.net, boss.address.node, number });
    }
    auto const found = with_points.look_up(points);
    auto const found_alone = alone.look_up(points);
    for (auto const& boss : bosses) {
        if (!boss.readable)
            continue;
        for (auto const& [number, sysop] : boss.points) {
            Address point { boss.address.net, boss.address.node, number };
            EXPECT_FALSE(found_alone.at(point)) << point.text() << " is in the nodelist";
            auto const& lookup = found.at(point);
            if (boss.listed) {
                ++figures.points_looked_up;
                if (lookup && lookup->sysop == shown(sysop))
                    ++figures.points_found;
                else
                    ADD_FAILURE() << point.text() << " of " << boss.host_line << " reads as "
                                  << (lookup ? lookup->block : "nothing");
            } else {
                ++figures.dropped_points_looked_up;
                EXPECT_FALSE(lookup) << point.text() << " of the dropped boss " << boss.host_line
                                     << " reads as " << lookup->block;
            }
        }
    }
    figures.seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return figures;
}

void report(std::string const& form, Figures const& figures)
{
    std::printf("%s form: points of listed bosses: %zu of %zu found with their own sysop; points "
                "of dropped bosses looked up: %zu, none found; nodes of the region read as "
                "before: %zu, of which %zu Pvt or Hold bosses lost that mark; %.2f s\n",
        form.c_str(), figures.points_found, figures.points_looked_up,
        figures.dropped_points_looked_up, figures.nodes_looked_up, figures.marks_lost,
        figures.seconds);
}

std::string const forms[] = { "point", "boss", "poss" };

// Appends the pieces one by one (g++ 12 warns wrongly about long chains of
// string concatenation).
void append(std::string& text, std::initializer_list<std::string_view> pieces)
{
    for (std::string_view piece : pieces)
        text += piece;
}

// A 3d list of real bosses of the region: in each net first the bosses that
// the conversion drops (a Down node, a node the nodelist lacks, an address of
// the net alone), then nodes of every keyword that takes mail; 1 to 20 points
// each.
std::string fake_net_list(std::vector<RegionEntry> const& entries)
{
    std::map<int32_t, std::vector<RegionEntry const*>> by_net;
    std::vector<int32_t> nets;
    std::map<Address, int> seen;
    for (auto const& entry : entries)
        ++seen[entry.address];
    for (auto const& entry : entries) {
        if (entry.address.node == 0)
            continue;
        if (!by_net.contains(entry.address.net))
            nets.push_back(entry.address.net);
        by_net[entry.address.net].push_back(&entry);
    }

    std::string list = ";A Fake-net pointlist of real bosses\r\n;S Made by the test\r\n";
    int fake_net = 20000;
    int boss_count = 0;
    auto add_boss
        = [&](std::string const& address, std::string_view location, std::string_view sysop) {
              ++boss_count;
              ++fake_net;
              std::string const number = std::to_string(fake_net);
              append(list,
                  { "Host,", number, ",", address, ",", location, ",", sysop, ",49-0-", number,
                      ",9600,XA\r\n" });
              int points = 1 + (boss_count * 7) % 20;
              for (int n = 1; n <= points; ++n) {
                  std::string const point = std::to_string(n);
                  append(list,
                      { ",", point, ",", address, ".", point, ",Point_Town,Point_", number, "_",
                          point, ",49-0-", number, "-", point, ",9600,XA\r\n" });
              }
          };

    for (size_t k = 0; k < nets.size(); ++k) {
        int32_t net = nets[k];
        auto const& nodes = by_net[net];
        std::string const prefix = (k % 4 == 0 ? "2:" : "") + std::to_string(net) + "/";
        // Dropped bosses first, as real lists have them.
        auto down = std::find_if(
            nodes.begin(), nodes.end(), [](auto const* entry) { return entry->keyword == "Down"; });
        if (down != nodes.end() && seen[(*down)->address] == 1)
            add_boss(prefix + std::to_string((*down)->address.node), "Down_Town", "Down_Sysop");
        if (k % 3 == 0) {
            int32_t missing = 1;
            for (auto const* entry : nodes)
                missing = std::max(missing, entry->address.node + 1);
            add_boss(prefix + std::to_string(missing + static_cast<int32_t>(k)), "Nowhere",
                "Not_Listed");
        }
        if (k % 5 == 2) {
            ++fake_net;
            append(list,
                { "Host,", std::to_string(fake_net), ",", std::to_string(net),
                    ",Net_Only,Broken_Address,49-0-1,9600,XA\r\n,1,", std::to_string(net),
                    "/1.1,Net_Only,Lost_Point,49-0-1,9600,XA\r\n" });
        }
        // Then up to two bosses of each keyword and three plain ones, spread
        // over the net.
        std::map<std::string, int> taken;
        size_t plain_step = std::max<size_t>(1, nodes.size() / 3);
        for (size_t i = 0; i < nodes.size(); ++i) {
            auto const& entry = *nodes[i];
            if (!takes_mail(entry.keyword) || seen[entry.address] != 1)
                continue;
            if (entry.keyword.empty() && i % plain_step != 0)
                continue;
            if (taken[entry.keyword] == (entry.keyword.empty() ? 3 : 2))
                continue;
            ++taken[entry.keyword];
            auto fields = split(entry.line, ',');
            add_boss(prefix + std::to_string(entry.address.node), fields[3], fields[4]);
        }
    }
    return list;
}

}

TEST(Ifmail, RealBossesOfARegionReadRightWithTheNodelist)
{
    SKIP_WITHOUT_IFMAIL();
    if (!fs::exists(real_nodelist))
        GTEST_SKIP() << "the real nodelist " << real_nodelist << " is missing";
    std::vector<RegionEntry> const entries = read_region(real_nodelist, 24);
    ASSERT_GT(entries.size(), 1000u);
    std::string const list = fake_net_list(entries);

    // The list holds what it is meant to hold.
    auto const bosses = bosses_of(list, entries);
    std::map<std::string, int> kinds;
    std::map<Address, std::string> keyword_of;
    for (auto const& entry : entries)
        keyword_of[entry.address] = entry.keyword;
    std::set<int32_t> nets;
    for (auto const& boss : bosses) {
        auto keyword = keyword_of.find(boss.address);
        ++kinds[keyword == keyword_of.end() ? "absent" : keyword->second];
        nets.insert(boss.address.net);
        EXPECT_GE(boss.points.size(), 1u);
        EXPECT_LE(boss.points.size(), 20u);
    }
    for (char const* kind : { "", "Hub", "Pvt", "Hold", "Down", "absent" })
        EXPECT_GT(kinds[kind], 0) << "no boss of kind '" << kind << "'";
    EXPECT_GT(nets.size(), 30u);
    EXPECT_TRUE(nets.contains(24));

    std::printf("%zu bosses in %zu nets: %d plain, %d Hub, %d Pvt, %d Hold, %d Down, %d not in "
                "the nodelist\n",
        bosses.size(), nets.size(), kinds[""], kinds["Hub"], kinds["Pvt"], kinds["Hold"],
        kinds["Down"], kinds["absent"]);
    for (std::string const& form : forms) {
        SCOPED_TRACE(form + " form");
        Figures figures = check_with_ifmail(list, real_nodelist, 24, form);
        report(form, figures);
        EXPECT_GT(figures.points_found, 1000u);
        EXPECT_GT(figures.dropped_points_looked_up, 100u);
        if (form == "point") {
            EXPECT_GT(figures.marks_lost, 0u);
        }
    }
}

TEST(Ifmail, RealSegmentsMergedReadRightInEachForm)
{
    SKIP_WITHOUT_IFMAIL();
    if (!fs::exists(real_nodelist))
        GTEST_SKIP() << "the real nodelist " << real_nodelist << " is missing";
    std::string const list = fake_net_list(read_region(real_nodelist, 24));
    for (std::string const& form : forms) {
        SCOPED_TRACE(form + " form, merged");
        Figures figures = check_with_ifmail(list, real_nodelist, 24, form, true);
        report(form + ", merged from three segments,", figures);
        EXPECT_GT(figures.points_found, 1000u);
        EXPECT_EQ(figures.points_found, figures.points_looked_up);
    }
}

TEST(Ifmail, SampleListsReadRightWithTheSampleNodelist)
{
    SKIP_WITHOUT_IFMAIL();
    fs::path const examples = fs::path(VORLAN_SOURCE_DIR) / "examples";
    for (std::string const& form : forms) {
        SCOPED_TRACE(form + " form");
        Figures figures = check_with_ifmail(
            read_file(examples / "points.001"), examples / "nodelist.001", 24, form);
        report(form, figures);
        EXPECT_GT(figures.points_found, 0u);
        EXPECT_GT(figures.dropped_points_looked_up, 0u);
    }
}
