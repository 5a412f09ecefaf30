#pragma once
// A unified diff of two texts, line by line, for showing how a module's
// configuration differs from a file. The texts are a few hundred lines, so a
// plain longest-common-subsequence table is quick enough.

#include <string>

// Empty when the texts are equal. Otherwise "--- from_label", "+++
// to_label" and hunks with `context` lines of context around each change,
// lines of `from` marked '-', lines of `to` marked '+'.
std::string UnifiedDiff(const std::string& from, const std::string& to, const std::string& from_label,
                        const std::string& to_label, int context = 3);
