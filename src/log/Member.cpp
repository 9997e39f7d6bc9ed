#include "log/Member.h"

#include "log/ReferencePasses.h"

#include <algorithm>
#include <cstring>

namespace veldramor {

namespace {

// Big-endian load: integer order of the keys is the byte order of the IDs.
uint64_t KeyOf(const char* p) {
    uint64_t v = 0;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

} // namespace

MemberId MemberId::From(std::string_view id) {
    MemberId m;
    std::memcpy(m.Bytes, id.data(), std::min<size_t>(id.size(), 8));
    return m;
}

bool IsMemberId(std::string_view id) {
    if (id.size() != 8) {
        return false;
    }
    for (size_t i = 0; i < 3; ++i) {
        if (id[i] < 'A' || id[i] > 'Z') {
            return false;
        }
    }
    for (size_t i = 3; i < 8; ++i) {
        if (id[i] < '0' || id[i] > '9') {
            return false;
        }
    }
    return true;
}

int CompareId(std::string_view a, std::string_view b) {
    if (a.size() == 8 && b.size() == 8) {
        const uint64_t x = KeyOf(a.data()), y = KeyOf(b.data());
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    const size_t n = std::min(a.size(), b.size());
    if (n > 0) {
        const int c = std::memcmp(a.data(), b.data(), n);
        if (c != 0) {
            return c < 0 ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

namespace {

template <typename List, typename KeyOf>
bool Bisect(const List& list, std::string_view id, int& index, KeyOf keyOf) {
    int lo = -1;
    int hi = static_cast<int>(list.size());
    while (hi > lo + 1) {
        const int mid = (lo + hi) / 2;
        const int c = CompareId(keyOf(list[static_cast<size_t>(mid)]), id);
        if (c == 0) {
            index = mid;
            return true;
        }
        if (c < 0) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    index = hi;
    return false;
}

} // namespace

bool FindMember(const MemberList& list, std::string_view id, int& index) {
    return Bisect(list, id, index,
                  [](const std::unique_ptr<Member>& m) -> std::string_view { return m->ID; });
}

bool FindIndividualSay(const IndividualSayList& list, std::string_view id, int& index) {
    return Bisect(list, id, index, [](const IndividualSay& s) -> std::string_view { return s.ID; });
}

int FindArticleIndex(const ArticleList& list, int32_t number) {
    int lo = -1;
    int hi = static_cast<int>(list.size());
    while (hi > lo + 1) {
        const int mid = (lo + hi) / 2;
        const int32_t n = list[static_cast<size_t>(mid)].Number;
        if (n == number) {
            return mid;
        }
        if (n < number) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return -1;
}

std::string FindArticleAuthor(const ArticleList& list, int32_t number) {
    const int i = FindArticleIndex(list, number);
    return i < 0 ? std::string() : std::string(list[static_cast<size_t>(i)].ID.View());
}

void ClearArticles(ArticleList& list) {
    list.clear();
    list.shrink_to_fit();
}

void ClearMembers(MemberList& list) {
    list.clear();
}

bool ParseLogInt(std::string_view text, int32_t& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + (c - '0');
        if (v > int64_t{2147483648}) {
            return false;
        }
    }
    if (negative) {
        v = -v;
    }
    if (v > INT32_MAX || v < INT32_MIN) {
        return false;
    }
    value = static_cast<int32_t>(v);
    return true;
}

namespace {

Article MakeArticle(const ArticleFields& a) {
    int32_t commentTo = 0;
    if (!a.CommentRef.empty()) {
        ParseLogInt(a.CommentRef, commentTo);
    }
    return Article{a.Number, a.Size, MemberId::From(a.ID), commentTo};
}

// Counts one more article of a known member.
template <typename Counts, typename Fields> void AddArticle(Counts& m, const Fields& a) {
    m.SayCount = WrapAdd(m.SayCount, 1);
    m.SayVolume = WrapAdd(m.SayVolume, a.Size);
    if (a.CommentRef.empty()) {
        m.RootSayCount = WrapAdd(m.RootSayCount, 1);
        m.RootSayVolume = WrapAdd(m.RootSayVolume, a.Size);
    }
}

// A member that comes into being with its first accepted article.
template <typename Fields> std::unique_ptr<Member> NewMember(const Fields& a) {
    auto m = std::make_unique<Member>();
    m->ID.assign(a.ID);
    m->Handle.assign(a.Handle);
    AddArticle(*m, a);
    return m;
}

MemberCounts CountsOf(const Member& m) {
    return {m.SayCount,      m.SayVolume,      m.RootSayCount,
            m.RootSayVolume, m.CommentedCount, m.CommentedVolume};
}

void PutCounts(Member& m, const MemberCounts& c) {
    m.SayCount = c.SayCount;
    m.SayVolume = c.SayVolume;
    m.RootSayCount = c.RootSayCount;
    m.RootSayVolume = c.RootSayVolume;
    m.CommentedCount = c.CommentedCount;
    m.CommentedVolume = c.CommentedVolume;
}

} // namespace

void CountPass1(MemberList& members, ArticleList& articles, const ArticleFields& a) {
    articles.push_back(MakeArticle(a));
    int index = 0;
    if (FindMember(members, a.ID, index)) {
        AddArticle(*members[static_cast<size_t>(index)], a);
    } else {
        members.insert(members.begin() + index, NewMember(a));
    }
}

void SortArticles(ArticleList& articles) {
    // Accepted numbers come from five columns (0 to 99999): a counting sort is stable and linear.
    constexpr int32_t kMaxNumber = 99999;
    bool small = true;
    for (const auto& a : articles) {
        small = small && a.Number >= 0 && a.Number <= kMaxNumber;
    }
    if (!small) {
        std::stable_sort(articles.begin(), articles.end(),
                         [](const Article& x, const Article& y) { return x.Number < y.Number; });
        return;
    }
    std::vector<uint32_t> start(kMaxNumber + 2, 0);
    for (const auto& a : articles) {
        ++start[static_cast<size_t>(a.Number) + 1];
    }
    for (size_t i = 1; i < start.size(); ++i) {
        start[i] += start[i - 1];
    }
    ArticleList sorted(articles.size());
    for (const auto& a : articles) {
        sorted[start[static_cast<size_t>(a.Number)]++] = a;
    }
    articles.swap(sorted);
}

void CountPass2(MemberList& members, const ArticleList& articles, size_t index) {
    const Article& a = articles[index];
    if (a.CommentTo <= 0) {
        return;
    }
    int ci = 0;
    if (!FindMember(members, a.ID, ci)) {
        return;
    }
    const std::string target = FindArticleAuthor(articles, a.CommentTo);
    if (target.empty()) {
        return;
    }
    int ti = 0;
    if (!FindMember(members, target, ti)) {
        return;
    }
    IndividualSayList& list = members[static_cast<size_t>(ci)]->SayList;
    int si = 0;
    if (FindIndividualSay(list, target, si)) {
        IndividualSay& s = list[static_cast<size_t>(si)];
        s.SayCount = WrapAdd(s.SayCount, 1);
        s.SayVolume = WrapAdd(s.SayVolume, a.Size);
    } else {
        list.insert(list.begin() + si, IndividualSay{target, 1, a.Size, 0.0f, 0.0f});
    }
}

void CountPass3(MemberList& members, const ArticleList& articles, size_t index) {
    const Article& a = articles[index];
    if (a.CommentTo <= 0) {
        return;
    }
    const std::string target = FindArticleAuthor(articles, a.CommentTo);
    if (target.empty()) {
        return;
    }
    int mi = 0;
    if (!FindMember(members, target, mi)) {
        return;
    }
    Member& m = *members[static_cast<size_t>(mi)];
    m.CommentedCount = WrapAdd(m.CommentedCount, 1);
    m.CommentedVolume = WrapAdd(m.CommentedVolume, a.Size);
}

StatisticsBuilder::StatisticsBuilder(MemberList& members, ArticleList& articles)
    : members_(members), articles_(articles), numberCount_(1, 0) {
    // Every member and article comes through Pass1.
    members_.clear();
    articles_.clear();
}

void StatisticsBuilder::Keep(const Article& a) {
    if (a.Number >= 0 && a.Number <= kMaxNumber) {
        // The counts reach one past the highest number seen, so that a short log does not pay
        // for the whole range of numbers; they grow by doubling.
        const auto number = static_cast<size_t>(a.Number);
        if (number + 1 >= numberCount_.size()) {
            numberCount_.resize(number + 2, 0);
        }
        ++numberCount_[number];
    } else {
        smallNumbers_ = false;
    }
    if (articleCount_ > 0) {
        ascending_ = ascending_ && a.Number >= lastNumber_;
        distinct_ = distinct_ && a.Number != lastNumber_;
    }
    lastNumber_ = a.Number;
    if (chunks_.empty() || chunks_.back().size() == kChunk) {
        chunks_.emplace_back();
        chunks_.back().reserve(kChunk);
    }
    chunks_.back().push_back(a);
    ++articleCount_;
}

int32_t StatisticsBuilder::Lookup(uint64_t key) const {
    if (table_.empty()) {
        return -1;
    }
    for (size_t slot = Slot(key);; slot = (slot + 1) & (table_.size() - 1)) {
        const int32_t ordinal = table_[slot];
        if (ordinal < 0 || keyOf_[static_cast<size_t>(ordinal)] == key) {
            return ordinal;
        }
    }
}

size_t StatisticsBuilder::Slot(uint64_t key) const {
    // Fibonacci hashing of the key into the table, whose size is a power of two.
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & (table_.size() - 1);
}

int32_t StatisticsBuilder::Remember(uint64_t key, std::unique_ptr<Member> member) {
    const auto ordinal = static_cast<int32_t>(byOrdinal_.size());
    byOrdinal_.push_back(std::move(member));
    keyOf_.push_back(key);
    if (keyOf_.size() * 2 > table_.size()) {
        // Grow to keep the table at most half full, and place every key again.
        table_.assign(std::max<size_t>(64, table_.size() * 2), -1);
        for (size_t o = 0; o < keyOf_.size(); ++o) {
            size_t slot = Slot(keyOf_[o]);
            while (table_[slot] >= 0) {
                slot = (slot + 1) & (table_.size() - 1);
            }
            table_[slot] = static_cast<int32_t>(o);
        }
        return ordinal;
    }
    size_t slot = Slot(key);
    while (table_[slot] >= 0) {
        slot = (slot + 1) & (table_.size() - 1);
    }
    table_[slot] = ordinal;
    return ordinal;
}

void StatisticsBuilder::Pass1(const ArticleFieldViews& a) {
    // Accepted articles always carry an 8-byte member ID.
    const uint64_t key = KeyOf(a.ID.data());
    Article article{a.Number, a.Size, MemberId::From(a.ID), a.CommentTo, -1};
    // The counts are kept in a compact array during the run, not in the member records.
    article.Author = Lookup(key);
    if (article.Author >= 0) {
        AddArticle(counts_[static_cast<size_t>(article.Author)], a);
    } else {
        auto member = NewMember(a);
        counts_.push_back(CountsOf(*member));
        commentsBy_.push_back(0);
        article.Author = Remember(key, std::move(member));
    }
    if (article.CommentTo > 0) {
        ++commentsBy_[static_cast<size_t>(article.Author)];
    }
    Keep(article);
}

void StatisticsBuilder::Sort() {
    // Members in ascending ID order: the order of their keys.
    std::vector<int32_t> order(keyOf_.size());
    for (size_t o = 0; o < order.size(); ++o) {
        order[o] = static_cast<int32_t>(o);
    }
    std::sort(order.begin(), order.end(), [this](int32_t x, int32_t y) {
        return keyOf_[static_cast<size_t>(x)] < keyOf_[static_cast<size_t>(y)];
    });
    indexOf_.assign(order.size(), -1);
    members_.clear();
    members_.reserve(order.size());
    std::vector<MemberCounts> byIndex;
    byIndex.reserve(order.size());
    // Room for each member's comments, in member order.
    commentBegin_.assign(order.size() + 1, 0);
    for (size_t i = 0; i < order.size(); ++i) {
        const auto ordinal = static_cast<size_t>(order[i]);
        indexOf_[ordinal] = static_cast<int32_t>(i);
        PutCounts(*byOrdinal_[ordinal], counts_[ordinal]);
        members_.push_back(std::move(byOrdinal_[ordinal]));
        byIndex.push_back(counts_[ordinal]);
        commentBegin_[i + 1] = commentBegin_[i] + commentsBy_[ordinal];
    }
    counts_.swap(byIndex); // from here on by the place in members_
    byOrdinal_.clear();
    table_.clear();
    commentsBy_.clear();
    commentFill_.assign(commentBegin_.begin(), commentBegin_.end() - 1);
    comments_.reset(new Comment[commentBegin_.back()]);
    SortArticlesResolvingAuthors();
}

namespace {

// The bisection of FindArticleIndex over a number-sorted list of n articles, for every number at
// once: met[k] is the place it meets for number k, whose copies fill [place[k], place[k + 1]).
// The search for a number passes through a step exactly when the number's copies lie inside the
// step's open interval (lo, hi), so each search goes on from the deepest step of the previous
// one that still holds the new number's copies, not from the top.
void BisectionsMeet(const std::vector<uint32_t>& place, int n, std::vector<int32_t>& met) {
    struct Step {
        int lo;
        int hi;
    };
    std::vector<Step> path{{-1, n}};
    for (size_t k = 0; k + 1 < place.size(); ++k) {
        const auto first = static_cast<int>(place[k]);
        const auto end = static_cast<int>(place[k + 1]);
        if (end - first < 2) {
            met[k] = end > first ? first : -1; // a single copy is always the one met
            continue;
        }
        while (!(path.back().lo < first && end <= path.back().hi)) {
            path.pop_back(); // the first step, (-1, n), holds every number
        }
        for (;;) {
            const Step step = path.back();
            const int mid = (step.lo + step.hi) / 2;
            if (mid >= first && mid < end) {
                met[k] = mid;
                break;
            }
            path.push_back(mid < first ? Step{mid, step.hi} : Step{step.lo, mid});
        }
    }
}

} // namespace

void StatisticsBuilder::SortArticlesResolvingAuthors() {
    if (!smallNumbers_) {
        articles_.reserve(articleCount_);
        for (auto& chunk : chunks_) {
            articles_.insert(articles_.end(), chunk.begin(), chunk.end());
            ArticleList().swap(chunk);
        }
        chunks_.clear();
        if (!ascending_) {
            SortArticles(articles_); // a stable sort leaves ascending numbers as they are
        }
        authors_.assign(kNumbers, -2); // looked up one number at a time
        return;
    }
    // Accepted numbers come from five columns (0 to 99999): a counting sort, stable and linear,
    // which also tells where each number's copies end up, and so which copy the bisection of
    // FindArticleAuthor meets. That copy's author is noted as the article is put in its place.
    std::vector<uint32_t>& next = numberCount_; // counts, then the next place of each number
    uint32_t sum = 0;
    for (uint32_t& c : next) {
        const uint32_t count = c;
        c = sum;
        sum += count;
    }
    const auto n = static_cast<int>(articleCount_);
    // Up to the highest number seen; a number above it has no article, which AuthorOf finds
    // without a note.
    const size_t numbers = next.size() - 1;
    std::vector<int32_t> met(numbers, -1);
    BisectionsMeet(next, n, met);
    authors_.assign(numbers, -1);
    articles_.resize(articleCount_);
    for (auto& chunk : chunks_) {
        for (const auto& a : chunk) {
            const auto number = static_cast<size_t>(a.Number);
            const uint32_t place = next[number]++;
            articles_[place] = a;
            if (static_cast<int32_t>(place) == met[number]) {
                authors_[number] = AuthorIndex(a);
            }
        }
        ArticleList().swap(chunk);
    }
    chunks_.clear();
    std::vector<uint32_t>().swap(numberCount_);
}

int StatisticsBuilder::AuthorOf(int32_t number) {
    int32_t* memo = number >= 0 && static_cast<size_t>(number) < authors_.size()
                        ? &authors_[static_cast<size_t>(number)]
                        : nullptr;
    if (memo != nullptr && *memo != -2) {
        return *memo;
    }
    // The same bisection as FindArticleAuthor, so duplicated numbers credit the same copy.
    // Without repeats any search that meets the number finds the same article, so a guess
    // from the first number is tried first.
    int found = -1;
    if (ascending_ && distinct_ && !articles_.empty()) {
        const int64_t guess = int64_t{number} - articles_.front().Number;
        if (guess >= 0 && static_cast<uint64_t>(guess) < articles_.size() &&
            articles_[static_cast<size_t>(guess)].Number == number) {
            found = static_cast<int>(guess);
        }
    }
    if (found < 0) {
        found = FindArticleIndex(articles_, number);
    }
    const int result = found < 0 ? -1 : AuthorIndex(articles_[static_cast<size_t>(found)]);
    if (memo != nullptr) {
        *memo = result;
    }
    return result;
}

int StatisticsBuilder::AuthorIndex(const Article& a) const {
    return indexOf_[static_cast<size_t>(a.Author)];
}

void StatisticsBuilder::Pass2And3(size_t i) {
    // Large numbers without repeats are looked up by their distance from the first: the article a
    // comment a few places on will ask for is fetched early, so that the waits overlap.
    constexpr size_t kAhead = 8;
    if (!smallNumbers_ && ascending_ && distinct_ && i + kAhead < articles_.size()) {
        const int64_t ahead = int64_t{articles_[i + kAhead].CommentTo} - articles_.front().Number;
        if (ahead >= 0 && static_cast<uint64_t>(ahead) < articles_.size()) {
            __builtin_prefetch(&articles_[static_cast<size_t>(ahead)]);
        }
    }
    const Article& a = articles_[i];
    if (a.CommentTo <= 0) {
        return;
    }
    const int target = AuthorOf(a.CommentTo);
    if (target < 0) {
        return;
    }
    // Pass 3: comments received.
    MemberCounts& t = counts_[static_cast<size_t>(target)];
    t.CommentedCount = WrapAdd(t.CommentedCount, 1);
    t.CommentedVolume = WrapAdd(t.CommentedVolume, a.Size);
    // Pass 2: the commenter's comment-target list, summed up in Finish. Pass 1 made room for
    // every comment article of its author.
    uint32_t& fill = commentFill_[static_cast<size_t>(AuthorIndex(a))];
    comments_[fill++] = Comment{target, a.Size};
}

void StatisticsBuilder::Finish() {
    for (size_t i = 0; i < members_.size(); ++i) {
        PutCounts(*members_[i], counts_[i]);
    }
    // Each commenter's comments are summed per target in a dense array and put into its list
    // in target order, which is ID order.
    const size_t m = members_.size();
    struct Sum {
        int32_t count = 0;
        int32_t volume = 0;
        int32_t stamp = -1; // the commenter whose sums these are
    };
    std::vector<Sum> sums(m);
    std::vector<int32_t> targets;
    for (size_t ci = 0; ci < m; ++ci) {
        targets.clear();
        const auto stamp = static_cast<int32_t>(ci);
        for (uint32_t k = commentBegin_[ci]; k < commentFill_[ci]; ++k) {
            const Comment& c = comments_[k];
            Sum& sum = sums[static_cast<size_t>(c.target)];
            if (sum.stamp != stamp) {
                sum = Sum{0, 0, stamp};
                targets.push_back(c.target);
            }
            sum.count = WrapAdd(sum.count, 1);
            sum.volume = WrapAdd(sum.volume, c.size);
        }
        if (targets.empty()) {
            continue;
        }
        // Target order: sorted when few, read off the sums in member order when many.
        if (targets.size() * 16 < m) {
            std::sort(targets.begin(), targets.end());
        } else {
            const size_t k = targets.size();
            targets.clear();
            for (size_t t = 0; t < m && targets.size() < k; ++t) {
                if (sums[t].stamp == stamp) {
                    targets.push_back(static_cast<int32_t>(t));
                }
            }
        }
        IndividualSayList& list = members_[ci]->SayList;
        const size_t first = list.size();
        list.resize(first + targets.size());
        for (size_t j = 0; j < targets.size(); ++j) {
            const auto t = static_cast<size_t>(targets[j]);
            IndividualSay& say = list[first + j];
            say.ID = members_[t]->ID;
            say.SayCount = sums[t].count;
            say.SayVolume = sums[t].volume;
        }
    }
    comments_.reset();
}

} // namespace veldramor
