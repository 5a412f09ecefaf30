/*
 * Checks UnifiedDiff against exact text: --- and +++ headers from the two names, hunk headers
 * whose count is dropped when it is 1 and written as 0,0 for an empty side, three lines of
 * context, and hunks that merge when their changes are close.
 */
#include "vantsw/shell/text_diff.h"

#include <gtest/gtest.h>

#include <string>

TEST(TextDiffTest, UnifiedHunks) {
  const struct {
    const char* name;
    std::string from, to, diff;
  } cases[] = {
      {"equal", "a\nb\n", "a\nb\n", ""},
      {"both empty", "", "", ""},
      {"one line changed in the middle", "1\n2\n3\n4\n5\n6\n7\n8\n9\n", "1\n2\n3\n4\nX\n6\n7\n8\n9\n",
       "--- F\n+++ M\n@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+X\n 6\n 7\n 8\n"},
      {"added at the end", "a\n", "a\nb\n", "--- F\n+++ M\n@@ -1 +1,2 @@\n a\n+b\n"},
      {"removed at the start", "a\nb\n", "b\n", "--- F\n+++ M\n@@ -1,2 +1 @@\n-a\n b\n"},
      {"from nothing", "", "a\n", "--- F\n+++ M\n@@ -0,0 +1 @@\n+a\n"},
      {"to nothing", "a\nb\n", "", "--- F\n+++ M\n@@ -1,2 +0,0 @@\n-a\n-b\n"},
      // Changes 6 unchanged lines apart share one hunk; 7 apart do not.
      {"close changes join", "x\n1\n2\n3\n4\n5\n6\ny\n", "X\n1\n2\n3\n4\n5\n6\nY\n",
       "--- F\n+++ M\n@@ -1,8 +1,8 @@\n-x\n+X\n 1\n 2\n 3\n 4\n 5\n 6\n-y\n+Y\n"},
      {"far changes split", "x\n1\n2\n3\n4\n5\n6\n7\ny\n", "X\n1\n2\n3\n4\n5\n6\n7\nY\n",
       "--- F\n+++ M\n@@ -1,4 +1,4 @@\n-x\n+X\n 1\n 2\n 3\n@@ -6,4 +6,4 @@\n 5\n 6\n 7\n-y\n+Y\n"},
      // Removed lines come before added ones within a change.
      {"replaced block", "a\nb\nc\nd\n", "a\nX\nY\nd\n", "--- F\n+++ M\n@@ -1,4 +1,4 @@\n a\n-b\n-c\n+X\n+Y\n d\n"},
      {"no final newline", "a\nb", "a\nc", "--- F\n+++ M\n@@ -1,2 +1,2 @@\n a\n-b\n+c\n"},
  };
  // SCOPED_TRACE adds the case's name to any failure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UnifiedDiff(c.from, c.to, "F", "M"), c.diff);
  }
}

// The 800 lines lose their first line, which comes back at the end; the diff keeps the 799 common
// lines and shows only two small hunks.
TEST(TextDiffTest, KeepsCommonLinesBetweenScatteredChanges) {
  // A line moved to the end: the rest stays as context, not removed and added.
  std::string from, to;
  for (int i = 0; i < 800; ++i) from += "line " + std::to_string(i) + "\n";
  to = from.substr(from.find('\n') + 1) + "line 0\n";
  const std::string diff = UnifiedDiff(from, to, "F", "M");
  EXPECT_EQ(diff, "--- F\n+++ M\n@@ -1,4 +1,3 @@\n-line 0\n line 1\n line 2\n line 3\n"
                  "@@ -798,3 +797,4 @@\n line 797\n line 798\n line 799\n+line 0\n");
}
