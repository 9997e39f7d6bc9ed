// One import format on arbitrary bytes (the format comes from VD_FUZZ_FORMAT): the import either
// fails with a reason or gives consistent statistics, never anything else; and a strict import
// that completes gives what the lenient one (the default) gives.
#include "ImportedMembers.h"
#include "MemoryFile.h"
#include "import/Import.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace veldramor;
    static const MemoryFile file;
    file.Assign(data, size);
    MemberList members;
    ArticleList articles;
    std::vector<ImportIdentity> identities;
    std::string error;
    const LogRunResult result =
        RunImport(file.Path(), VD_FUZZ_FORMAT, members, articles, identities, {}, &error);
    if (result != LogRunResult::Completed) {
        if (result != LogRunResult::Failed || error.empty() || !members.empty()) {
            std::abort();
        }
        return 0;
    }
    fuzz::CheckImportedMembers(members, identities);
    // A strict reading that completes met no issue: the lenient reading is the same.
    ImportOptions strict;
    strict.Strict = true;
    MemberList strictMembers;
    ArticleList strictArticles;
    std::vector<ImportIdentity> strictIdentities;
    ImportReport report;
    if (RunImport(file.Path(), VD_FUZZ_FORMAT, strictMembers, strictArticles, strictIdentities, {},
                  &error, strict, &report) == LogRunResult::Completed &&
        (strictMembers.size() != members.size() || strictArticles.size() != articles.size())) {
        std::abort();
    }
    return 0;
}
