// The pieces the generators of the import formats share: the seeded numbers, the members and
// the texts of their messages.
#pragma once

#include "GenRandom.h"
#include "ImportGen.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace veldramor::tools::gen {

using veldramor::tools::Rng;

struct Person {
    std::string name;  // UTF-8
    std::string login; // ASCII
    bool japanese;
};

// The members of a discussion: Japanese and Latin names in turn, numbered past the first twenty.
std::vector<Person> People(const ImportGenOptions& o);
// One to four lines of words, each ending with a line feed.
std::string Body(Rng& rng);

// A WhatsApp export or a LINE talk history in the style the options name; returns the number of
// messages written (system lines not counted).
int64_t GenerateChatText(ImportGenFormat format, const ImportGenOptions& o, std::ostream& out);

} // namespace veldramor::tools::gen
