// One import run over several inputs into lists of its own, with the identity of each member ID.
#pragma once

#include "import/Import.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vdtest {

struct ImportedLists {
    veldramor::LogRunResult result = veldramor::LogRunResult::Failed;
    std::string error;
    veldramor::MemberList members;
    veldramor::ArticleList articles;
    std::vector<veldramor::ImportIdentity> identities;
    veldramor::ImportSummary summary;
    veldramor::ImportReport report;
    // The source identity of each member ID.
    std::map<std::string, std::string> sources;
};

inline ImportedLists ImportAside(const std::vector<std::string>& paths,
                                 std::optional<veldramor::InputFormat> format,
                                 const veldramor::ImportOptions& options) {
    ImportedLists r;
    r.result = veldramor::RunImports(paths, format, r.members, r.articles, r.identities, {},
                                     &r.error, options, &r.summary, &r.report);
    for (const veldramor::ImportIdentity& i : r.identities) {
        r.sources[i.ID] = i.Source;
    }
    return r;
}

} // namespace vdtest
