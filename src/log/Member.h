// Member statistics: the member, article and comment-target records, the lists that hold them,
// the bisection lookups and the three counting passes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veldramor {

// One member that a given member commented on.
struct IndividualSay {
    std::string ID;
    int32_t SayCount = 0;
    int32_t SayVolume = 0;
    float Coef1 = 0.0f;
    float Coef2 = 0.0f;
};

using IndividualSayList = std::vector<IndividualSay>;

// One forum member, keyed by its 8-byte member ID (Shift-JIS bytes are kept as they are).
struct Member {
    std::string ID;
    std::string Handle;
    int32_t SayCount = 0;
    int32_t SayVolume = 0;
    int32_t RootSayCount = 0;
    int32_t RootSayVolume = 0;
    int32_t CommentedCount = 0;
    int32_t CommentedVolume = 0;
    IndividualSayList SayList;
    // Battle parameters, written by the derivation.
    int32_t LifeForce = 0;
    float Armament = 0.0f;
    float DestructivePower = 0.0f;
    float RetaliationPower = 0.0f;
    float Defence = 0.0f;
};

// A member ID held in place: the 8 bytes of the log, no allocation.
struct MemberId {
    char Bytes[8] = {};
    std::string_view View() const { return std::string_view(Bytes, 8); }
    operator std::string_view() const { return View(); }
    static MemberId From(std::string_view id);
};

// One accepted article of the last log run; kept compact, as a log holds hundreds of thousands.
struct Article {
    int32_t Number = 0;
    int32_t Size = 0;
    MemberId ID;
    int32_t CommentTo = 0;
    int32_t Author = -1; // the author's place among the run's members in order of appearance
};

// Members are held by pointer so that warriors can refer to them while the list grows.
using MemberList = std::vector<std::unique_ptr<Member>>;
using ArticleList = std::vector<Article>;

// Whether the bytes are a member ID: three capital letters A-Z, then five digits 0-9.
bool IsMemberId(std::string_view id);

// Plain byte order: unsigned bytes, first difference decides, a prefix sorts first.
int CompareId(std::string_view a, std::string_view b);

// Bisection searches. On a miss, index is the insertion point.
bool FindMember(const MemberList& list, std::string_view id, int& index);
bool FindIndividualSay(const IndividualSayList& list, std::string_view id, int& index);
// Index of an article with that number in the number-sorted list (the one the bisection meets
// first), or -1.
int FindArticleIndex(const ArticleList& list, int32_t number);
// ID of an article with that number in the number-sorted list, or empty.
std::string FindArticleAuthor(const ArticleList& list, int32_t number);

void ClearArticles(ArticleList& list);
void ClearMembers(MemberList& list);

// The fields the forum log reader delivers for an accepted article.
struct ArticleFields {
    int32_t Number = -1;
    int32_t Size = 0;
    std::string ID;
    std::string Handle;
    std::string CommentRef; // five bytes, or empty
    int32_t CommentTo = 0;  // the value of CommentRef, or 0
};

// The same fields as views into the reader's buffer, valid until it reads the next article: the
// log run takes them without copying.
struct ArticleFieldViews {
    int32_t Number = -1;
    int32_t Size = 0;
    std::string_view ID;
    std::string_view Handle;
    std::string_view CommentRef;
    int32_t CommentTo = 0;
};

// Integer parsing of the log: optional leading spaces, optional sign, one or more digits, nothing
// else. Returns false when the text is not a number (or does not fit 32 bits).
bool ParseLogInt(std::string_view text, int32_t& value);

// The six statistics of a member, kept together while a run counts them.
struct MemberCounts {
    int32_t SayCount = 0;
    int32_t SayVolume = 0;
    int32_t RootSayCount = 0;
    int32_t RootSayVolume = 0;
    int32_t CommentedCount = 0;
    int32_t CommentedVolume = 0;
};

// The counting passes of one log run with lookups kept fast: members are found through a hash
// table of their keys in pass 1 and put in ID order once; the counting sort of the articles
// also notes which copy of each number the bisection of FindArticleAuthor meets; pass 2 collects
// each member's comments and Finish sums them per target. The results are those of the plain
// passes of log/ReferencePasses.h, which the tests hold it to.
class StatisticsBuilder {
public:
    // Fills the two lists, which it empties first.
    StatisticsBuilder(MemberList& members, ArticleList& articles);
    void Pass1(const ArticleFieldViews& article);
    // Puts the members in ID order and the articles in number order.
    void Sort();
    // Passes 2 and 3 for one article (pass 3 never depends on pass 2, nor pass 2 on pass 3, so
    // one walk does both).
    void Pass2And3(size_t index);
    // Puts the comment-target lists gathered by Pass2And3 into the members.
    void Finish();

private:
    static constexpr int32_t kMaxNumber = 99999; // accepted numbers come from five columns
    static constexpr size_t kNumbers = kMaxNumber + 1;
    static constexpr size_t kChunk = 16384; // articles per block while pass 1 runs
    // One comment of pass 2: the target by its place in the member list, and the size.
    struct Comment {
        int32_t target;
        int32_t size;
    };
    void Keep(const Article& article);
    void SortArticlesResolvingAuthors();
    int32_t Lookup(uint64_t key) const; // order of appearance of a member, or -1
    int32_t Remember(uint64_t key, std::unique_ptr<Member> member);
    size_t Slot(uint64_t key) const;
    int AuthorOf(int32_t number); // member index of the author of that article number, or -1
    int AuthorIndex(const Article& article) const; // member index of the article's author

    MemberList& members_;
    ArticleList& articles_;
    // Pass 1: members in order of appearance, their keys, and a hash table of their keys.
    std::vector<std::unique_ptr<Member>> byOrdinal_;
    std::vector<uint64_t> keyOf_;
    std::vector<int32_t> table_;       // open addressing: an order of appearance, or -1 for empty
    std::vector<MemberCounts> counts_; // by order of appearance, after Sort by place
    std::vector<uint32_t> commentsBy_; // comment articles by order of appearance
    // Pass 1: the articles in file order, in blocks (no copying as they grow), and how many
    // carry each number while every number is within five digits.
    std::vector<ArticleList> chunks_;
    size_t articleCount_ = 0;
    bool smallNumbers_ = true;
    // Whether the numbers came in ascending order, and without repeats: then the articles need
    // no sort, and the one article of a number is found where its distance from the first
    // puts it when the numbers have no gaps.
    bool ascending_ = true;
    bool distinct_ = true;
    int32_t lastNumber_ = INT32_MIN;
    std::vector<uint32_t> numberCount_;
    // After Sort: the place in members_ by order of appearance.
    std::vector<int32_t> indexOf_;
    std::vector<int32_t> authors_; // by article number: -2 unknown yet, -1 none, else the index
    // Pass 2: each member's comments in a room of their own, sized by pass 1.
    std::unique_ptr<Comment[]> comments_;
    std::vector<uint32_t> commentBegin_; // by place in members_, and the end
    std::vector<uint32_t> commentFill_;
};

// Adds with two's-complement wrap-around, as the 32-bit counters of the format do.
inline int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

} // namespace veldramor
