// The counting passes written plainly, one article at a time with a bisection per lookup, as the
// rules state them. The log run counts with StatisticsBuilder instead; the tests and the fuzz
// targets hold the builder to these.
#pragma once

#include "log/Member.h"

namespace veldramor {

// Pass 1 for one accepted article.
void CountPass1(MemberList& members, ArticleList& articles, const ArticleFields& article);
// Sort by article number (stable, so equal numbers keep file order).
void SortArticles(ArticleList& articles);
// Pass 2 and pass 3 for the article at one index of the sorted list.
void CountPass2(MemberList& members, const ArticleList& articles, size_t index);
void CountPass3(MemberList& members, const ArticleList& articles, size_t index);

} // namespace veldramor
