#pragma once

// One entry per reader of outside bytes, each handing the bytes to the project's own
// function as the app would. The libFuzzer targets call them, and so does the test that
// replays every crash input kept under tests/fixtures/crashes/<entry name>/.
//
// An entry returns normally for any input; a crash, a sanitizer report, an exception that
// the reader promises not to throw or a broken invariant (a trap) is a finding.
#include <string_view>
#include <vector>

namespace fuzz_entries {

struct Entry {
    const char *name;
    void (*run)(std::string_view bytes);
};

const std::vector<Entry> &all();
const Entry *find(std::string_view name);

} // namespace fuzz_entries
