#pragma once

// The rows that every lookup by code and code kind shares, added by each
// table with its own page's answers (as tests/page/compat_cases.h shares the
// compatibility rows): the texts a position (code kind 2) may come as, all
// read by the same number rule, and code kinds that no lookup takes.
#include <cstdint>
#include <string>
#include <vector>

namespace code_rows {

inline constexpr std::int32_t kPositionKind = 2;

// What a shared row's lookup finds on a table's page.
enum class Finds { Nothing, Second };

struct CodeRow {
    const char* name;
    std::string code;
    std::int32_t codeKind;
    Finds finds;
};

// The shared rows for a page with `count` candidates for the lookup by
// position; `known` is a code the lookup by name or id finds there, so that
// only the kind makes the kind rows miss.
inline std::vector<CodeRow> sharedRows(int count, const std::string& known) {
    return {
        {"PositionFullWidth", "２", kPositionKind, Finds::Second},
        {"PositionLeadingBlank", " 2", kPositionKind, Finds::Second},
        {"PositionPastEnd", std::to_string(count + 1), kPositionKind, Finds::Nothing},
        {"PositionZero", "0", kPositionKind, Finds::Nothing},
        {"PositionNegative", "-1", kPositionKind, Finds::Nothing},
        {"PositionLetters", "abc", kPositionKind, Finds::Nothing},
        {"PositionEmpty", "", kPositionKind, Finds::Nothing},
        {"KindNegative", known, -1, Finds::Nothing},
        {"KindFive", known, 5, Finds::Nothing},
        {"KindNine", known, 9, Finds::Nothing},
    };
}

// `rows` followed by the shared rows, each made into a row of the table by
// `make(sharedRow)`.
template <typename Row, typename Make>
std::vector<Row> withSharedRows(std::vector<Row> rows, int count, const std::string& known,
                                Make make) {
    for (const CodeRow& shared : sharedRows(count, known)) rows.push_back(make(shared));
    return rows;
}

}  // namespace code_rows
