#include "log/Member.h"

#include <algorithm>
#include <cstring>

namespace veldramor {

int CompareId(std::string_view a, std::string_view b) {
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

bool FindMember(const TMemberList& list, std::string_view id, int& index) {
    return Bisect(list, id, index,
                  [](const std::unique_ptr<TMember>& m) -> std::string_view { return m->ID; });
}

bool FindIndividualSay(const TSayList& list, std::string_view id, int& index) {
    return Bisect(list, id, index,
                  [](const TIndividualSay& s) -> std::string_view { return s.ID; });
}

std::string FindArticleAuthor(const TArticleList& list, int32_t number) {
    int lo = -1;
    int hi = static_cast<int>(list.size());
    while (hi > lo + 1) {
        const int mid = (lo + hi) / 2;
        const int32_t n = list[static_cast<size_t>(mid)].Number;
        if (n == number) {
            return list[static_cast<size_t>(mid)].ID;
        }
        if (n < number) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return {};
}

void ClearArticles(TArticleList& list) {
    list.clear();
    list.shrink_to_fit();
}

void ClearMembers(TMemberList& list) {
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

void CountPass1(TMemberList& members, TArticleList& articles, const ArticleFields& a) {
    int32_t commentTo = 0;
    if (!a.CommentRef.empty()) {
        ParseLogInt(a.CommentRef, commentTo);
    }
    articles.push_back(TArticle{a.Number, a.Size, a.ID, commentTo});
    const bool root = a.CommentRef.empty();
    int index = 0;
    if (FindMember(members, a.ID, index)) {
        TMember& m = *members[static_cast<size_t>(index)];
        m.SayCount = WrapAdd(m.SayCount, 1);
        m.SayVolume = WrapAdd(m.SayVolume, a.Size);
        if (root) {
            m.RootSayCount = WrapAdd(m.RootSayCount, 1);
            m.RootSayVolume = WrapAdd(m.RootSayVolume, a.Size);
        }
        return;
    }
    auto m = std::make_unique<TMember>();
    m->ID = a.ID;
    m->Handle = a.Handle;
    m->SayCount = 1;
    m->SayVolume = a.Size;
    if (root) {
        m->RootSayCount = 1;
        m->RootSayVolume = a.Size;
    }
    members.insert(members.begin() + index, std::move(m));
}

void SortArticles(TArticleList& articles) {
    std::stable_sort(articles.begin(), articles.end(),
                     [](const TArticle& x, const TArticle& y) { return x.Number < y.Number; });
}

void CountPass2(TMemberList& members, const TArticleList& articles, size_t index) {
    const TArticle& a = articles[index];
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
    TSayList& list = members[static_cast<size_t>(ci)]->SayList;
    int si = 0;
    if (FindIndividualSay(list, target, si)) {
        TIndividualSay& s = list[static_cast<size_t>(si)];
        s.SayCount = WrapAdd(s.SayCount, 1);
        s.SayVolume = WrapAdd(s.SayVolume, a.Size);
    } else {
        list.insert(list.begin() + si, TIndividualSay{target, 1, a.Size, 0.0f, 0.0f});
    }
}

void CountPass3(TMemberList& members, const TArticleList& articles, size_t index) {
    const TArticle& a = articles[index];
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
    TMember& m = *members[static_cast<size_t>(mi)];
    m.CommentedCount = WrapAdd(m.CommentedCount, 1);
    m.CommentedVolume = WrapAdd(m.CommentedVolume, a.Size);
}

} // namespace veldramor
