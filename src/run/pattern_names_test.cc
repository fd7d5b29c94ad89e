// SPDX-License-Identifier: MIT
// How patterns and names are read: the directory part, the numeric
// extension and the wildcards.

#include "run/newest_file.h"

#include "platform.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs tables of strings through the functions that split a pattern, classify a file name's
// extension and match a name against wildcards. Each test walks its table in one loop, with the
// row's input in the trace, so a failing row doesn't stop those after it. No file is made and no
// time zone is set, so the outcome depends only on the strings and, for drive prefixes, on
// windows_build. A new rule is covered by adding a row.
TEST(DirectoryPrefixTest, Cases)
{
    struct PrefixCase {
        std::string path;
        std::string prefix;
    };
    PrefixCase const cases[] = {
        { "POINTS.*", "" },
        { "", "" },
        { "C:POINTS.*", windows_build ? "C:" : "" },
        { "C:", windows_build ? "C:" : "" },
        { "1:POINTS.*", "" },
        { "lists/POINTS.*", "lists/" },
        { "C:\\LISTS\\POINTS.*", "C:\\LISTS\\" },
        { "/srv/fido/lists/NODELIST.*", "/srv/fido/lists/" },
        { "a/b\\POINTS.*", "a/b\\" },
        { "a\\b/POINTS.*", "a\\b/" },
        { "lists/", "lists/" },
        { "/", "/" },
    };
    for (PrefixCase const& prefix_case : cases) {
        SCOPED_TRACE(prefix_case.path);
        EXPECT_EQ(directory_prefix(prefix_case.path), prefix_case.prefix);
    }
}

TEST(HasNumericExtensionTest, Cases)
{
    struct NameCase {
        std::string name;
        bool eligible;
    };
    // The dot is required but digits behind it are not: "." passes and "1" fails. One other
    // character spoils the extension, even the trailing space of "POINTS.1 ".
    NameCase const cases[] = {
        { "POINTS.123", true },
        { "NODELIST.5", true },
        { "NAME.", true },
        { ".123", true },
        { ".", true },
        { "A.B.001", true },
        { "POINTS.A23", false },
        { "POINTS.12A", false },
        { "POINTS.1 ", false },
        { "123", false },
        { "1", false },
        { "NAME", false },
        { "", false },
        { "POINTS.12\xb9", false },
        { "POINTS.\xff", false },
        { "1.2.X", false },
    };
    for (NameCase const& name_case : cases) {
        SCOPED_TRACE(name_case.name);
        EXPECT_EQ(has_numeric_extension(name_case.name), name_case.eligible);
    }
}

TEST(HasPackedExtensionTest, Cases)
{
    struct NameCase {
        std::string name;
        bool packed;
    };
    // The length is exact, so "Z6" and "Z623" both fail, and the letter must come first, so "6Z2"
    // fails. Lower case passes, as in "r24pnt.z05". The byte \xc4 is a letter in some character
    // sets but not in ASCII.
    NameCase const cases[] = {
        { "NODELIST.Z62", true },
        { "r24pnt.z05", true },
        { "NODELIST.A62", true },
        { "X.Z99", true },
        { ".Z62", false },
        { "NODELIST.362", false },
        { "NODELIST.Z6", false },
        { "NODELIST.Z623", false },
        { "NODELIST.ZZ2", false },
        { "NODELIST.6Z2", false },
        { "NODELIST.\xc4"
          "62",
            false },
        { "NODELIST_Z62", false },
    };
    for (NameCase const& name_case : cases) {
        SCOPED_TRACE(name_case.name);
        EXPECT_EQ(has_packed_extension(name_case.name), name_case.packed);
    }
}

TEST(MatchesWildcardTest, Cases)
{
    struct WildcardCase {
        std::string pattern;
        std::string name;
        bool matches;
    };
    // A star may stand for nothing, so "POINTS.*" takes "POINTS.", but the dot itself must be
    // there: "*.*" refuses "noext", unlike the file patterns of DOS. The whole name has to be used
    // up, so "POINTS.1" refuses "POINTS.1x". In "*?" the question mark still needs one character,
    // which the empty name can't give.
    WildcardCase const cases[] = {
        { "NODELIST.*", "nodelist.123", true },
        { "nodelist.*", "NODELIST.123", true },
        { "NoDeLiSt.123", "nOdElIsT.123", true },
        { "POINTS.*", "POINTS.", true },
        { "POINTS.*", "POINTS", false },
        { "POINTS.1", "POINTS.1x", false },
        { "POINTS.1x", "POINTS.1", false },
        { "*", "", true },
        { "*", "anything.1", true },
        { "**", "", true },
        { "", "", true },
        { "", "a", false },
        { "?", "", false },
        { "?", "a", true },
        { "??", "a", false },
        { "*?", "", false },
        { "*?", "a", true },
        { "a?c", "abc", true },
        { "a?c", "ac", false },
        { "a?c", "abbc", false },
        { "*.1*", "x.12", true },
        { "*.1*", "x.21", false },
        { "*a", "bba", true },
        { "*a", "abb", false },
        { "p*s.*", "POINTS.5", true },
        { "*s*s*p", "mississippi", false },
        { "*s*s*i", "mississippi", true },
        { "a*b*c", "aXbYc", true },
        { "a*b*c", "aXcYb", false },
        { "*.*", "noext", false },
        { "[A]*", "[a].1", true },
        { "[A]*", "A.1", false },
        // Only ASCII letters match without regard to case.
        { "@", "`", false },
        { "[", "{", false },
        { "\xc4.1", "\xe4.1", false },
    };
    for (WildcardCase const& wildcard_case : cases) {
        // Pattern and name are both shown, in quotes, because either may repeat in other rows and
        // either may be empty.
        SCOPED_TRACE(
            "pattern \"" + wildcard_case.pattern + "\", name \"" + wildcard_case.name + "\"");
        EXPECT_EQ(
            matches_wildcard(wildcard_case.pattern, wildcard_case.name), wildcard_case.matches);
    }
}

}
