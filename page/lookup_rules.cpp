#include "page/lookup_rules.h"

#include <array>
#include <cctype>
#include <string>

#include "automation/late_bound.h"
#include "page/collection_walk.h"
#include "text/text_rules.h"

namespace page::lookup {

using automation::AutomationObject;

namespace {

constexpr std::array<std::string_view, 4> kButtonTypes = {"submit", "button", "reset", "image"};
constexpr std::array<std::string_view, 1> kImageType = {"image"};

// Where the button-like inputs give nothing for a title or an address, the
// buttons of newer markup: <button> elements and other elements that say
// they are buttons (role="button"), in document order; inputs stay out, they
// were walked already. Only those that show an image have an address.
constexpr Fallback kButtonsByTitle{R"(button, [role="button" i]:not(input))", "innerText"};
constexpr Fallback kButtonsByAddress{R"([role="button" i][src]:not(input))", "src"};

// A code as a CSS string in double quotes. A NUL cannot be written in a
// selector at all (it would match U+FFFD): nothing then.
std::optional<std::string> cssString(std::string_view code) {
    std::string quoted = "\"";
    for (const char c : code) {
        switch (c) {
            case '\0':
                return std::nullopt;
            case '"':
            case '\\':
                quoted += '\\';
                quoted += c;
                break;
            case '\n':
                quoted += "\\a ";
                break;
            case '\r':
                quoted += "\\d ";
                break;
            case '\f':
                quoted += "\\c ";
                break;
            default:
                quoted += c;
        }
    }
    return quoted + '"';
}

// The selector of the elements that a lookup by id or by name takes its
// element from, in document order: those whose `attributes` (one or more of
// id and name) are exactly the code.
std::optional<std::string> attributeSelector(std::string_view code,
                                             std::initializer_list<const char*> attributes) {
    const auto quoted = cssString(code);
    if (!quoted) return std::nullopt;
    std::string selector;
    for (const char* attribute : attributes) {
        if (!selector.empty()) selector += ", ";
        selector += std::string("[") + attribute + "=" + *quoted + "]";
    }
    return selector;
}

AutomationObject firstMatching(const AutomationObject& document, const std::string& selector) {
    const AutomationObject all =
        automation::callForObject(document, "querySelectorAll", {selector});
    // "item" without an argument: the collection's own first element.
    return automation::callForObject(all, "item");
}

std::optional<int> lengthOf(const AutomationObject& collection) {
    auto length = automation::readNumberChecked(collection, "length");
    if (const auto* number = std::get_if<double>(&length)) return walk::truncateToInt32(*number);
    return std::nullopt;
}

std::optional<int> countMatching(const AutomationObject& document, const std::string& selector) {
    return lengthOf(automation::callForObject(document, "querySelectorAll", {selector}));
}

// The element lookup as the engine that stored scripts were written for
// answered it: its "by name" also returned elements whose id was the code,
// its "by id" also found an element by its name. The page's own methods stay
// as the standard makes them; the leniency lives here.
AutomationObject findByIdOrName(const AutomationObject& document, std::string_view code,
                                Lookup lookup) {
    // No element has an empty id, and an empty name is no name.
    if (code.empty()) return {};
    const std::string text(code);
    const auto namesOrIds = attributeSelector(code, {"name", "id"});
    // By name: one selector keeps the elements of either attribute in
    // document order.
    if (lookup == Lookup::ByName && namesOrIds) return firstMatching(document, *namesOrIds);
    AutomationObject byId = automation::callForObject(document, "getElementById", {text});
    if (!byId.isEmpty() || automation::FailureScope::current()) return byId;
    const AutomationObject named = automation::callForObject(document, "getElementsByName", {text});
    // "item" without an argument: the collection's own first element.
    return automation::callForObject(named, "item");
}

std::optional<int> countByIdOrName(const AutomationObject& document, std::string_view code,
                                   Lookup lookup) {
    if (code.empty()) return 0;
    const auto ids = attributeSelector(code, {"id"});
    // A code that no selector can hold: whether the lookup finds it at all.
    if (!ids) return findByIdOrName(document, code, lookup).isEmpty() ? 0 : 1;
    if (lookup == Lookup::ByName)
        return countMatching(document, *attributeSelector(code, {"name", "id"}));
    const auto withId = countMatching(document, *ids);
    if (!withId || *withId > 0) return withId;
    const AutomationObject named =
        automation::callForObject(document, "getElementsByName", {std::string(code)});
    return lengthOf(named);
}

walk::Rule textRule(std::string_view property, std::string_view code, bool exact) {
    walk::Rule rule;
    rule.property = property;
    rule.matches = [code, exact](std::string_view text) {
        return text::matches(text, code, exact);
    };
    // Equal texts contain each other, so either way a match contains the code.
    rule.needle = code;
    return rule;
}

walk::Rule candidateRule(const Rule& rule, std::string_view code, bool exact) {
    walk::Rule walked = textRule(rule.candidates.property, code, exact);
    if (!rule.candidates.gateTypes.empty()) {
        walked.gateProperty = "type";
        walked.gateValues = rule.candidates.gateTypes;
    }
    return walked;
}

AutomationObject candidatesOf(const AutomationObject& document, const Rule& rule) {
    return automation::callForObject(document, "getElementsByTagName",
                                     {std::string(rule.candidates.tag)});
}

AutomationObject fallbackOf(const AutomationObject& document, const Fallback& fallback) {
    return automation::callForObject(document, "querySelectorAll",
                                     {std::string(fallback.selector)});
}

// The candidate at a position counted from 1. Without a gate only that one
// is fetched: fetching the ones before it would change nothing.
AutomationObject findByPosition(const AutomationObject& document, const Rule& rule,
                                std::string_view code) {
    const std::int32_t wanted = text::toInteger(code);
    if (wanted < 1) return {};
    const AutomationObject collection = candidatesOf(document, rule);
    walk::CollectionWalk candidates(collection);
    if (rule.candidates.gateTypes.empty()) {
        if (wanted > candidates.length()) return {};
        return candidates.item(wanted - 1);
    }
    walk::Rule walked = candidateRule(rule, code, false);
    walked.property = {};
    walked.needle = std::nullopt;
    walked.nth = wanted;
    auto found = candidates.findFirst(walked);
    return found ? std::move(found->candidate) : AutomationObject();
}

AutomationObject findByText(const AutomationObject& document, const Rule& rule,
                            std::string_view code, bool exact) {
    {
        const AutomationObject collection = candidatesOf(document, rule);
        walk::CollectionWalk candidates(collection);
        if (auto found = candidates.findFirst(candidateRule(rule, code, exact)))
            return std::move(found->candidate);
    }
    if (!rule.fallback || automation::FailureScope::current()) return {};
    const AutomationObject collection = fallbackOf(document, *rule.fallback);
    walk::CollectionWalk candidates(collection);
    auto found = candidates.findFirst(textRule(rule.fallback->property, code, exact));
    return found ? std::move(found->candidate) : AutomationObject();
}

std::optional<int> countByText(const AutomationObject& document, const Rule& rule,
                               std::string_view code, bool exact) {
    std::optional<int> counted;
    {
        const AutomationObject collection = candidatesOf(document, rule);
        walk::CollectionWalk candidates(collection);
        counted = candidates.countAll(candidateRule(rule, code, exact));
    }
    if (!counted || *counted > 0 || !rule.fallback) return counted;
    const AutomationObject collection = fallbackOf(document, *rule.fallback);
    walk::CollectionWalk candidates(collection);
    return candidates.countAll(textRule(rule.fallback->property, code, exact));
}

// How far rankCodes looks for an element's position: a code of a later
// position is of little use to anyone, and each step costs a lookup.
constexpr int kLongestPosition = 100;

bool sameElement(const AutomationObject& found, const AutomationObject& element) {
    return !found.isEmpty() && automation::callForBool(found, "isSameNode", {std::cref(element)});
}

// The first line of a text that holds something, without the blanks around
// it: a script line cannot hold a line break, and containment still finds
// the element by a part of its text.
std::string firstLine(std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front())))
            line.remove_prefix(1);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.remove_suffix(1);
        if (!line.empty()) return std::string(line);
        start = end + 1;
    }
    return {};
}

}  // namespace

bool looksGenerated(std::string_view id) {
    std::size_t digits = 0, hex = 0, hexDigits = 0, hexLetters = 0;
    for (const char c : id) {
        const auto u = static_cast<unsigned char>(c);
        digits = std::isdigit(u) ? digits + 1 : 0;
        if (std::isxdigit(u)) {
            ++hex;
            (std::isdigit(u) ? hexDigits : hexLetters) += 1;
        } else {
            hex = hexDigits = hexLetters = 0;
        }
        if (digits >= 5) return true;
        if (hex >= 8 && hexDigits > 0 && hexLetters > 0) return true;
    }
    return false;
}

std::vector<RankedCode> rankCodes(const AutomationObject& document, const AutomationObject& element,
                                  Operation operation) {
    const automation::FailureScope failures;
    std::vector<RankedCode> ranked;
    if (document.isEmpty() || element.isEmpty()) return ranked;
    const auto offer = [&](const std::string& code, ElementCodeKind kind) {
        if (code.empty() || automation::FailureScope::current()) return;
        for (const RankedCode& earlier : ranked)
            if (earlier.code == code && earlier.codeKind == std::int32_t(kind)) return;
        if (!sameElement(find(document, operation, code, std::int32_t(kind)), element)) return;
        const auto counted = count(document, operation, code, std::int32_t(kind));
        ranked.push_back({code, std::int32_t(kind), counted.value_or(1)});
    };
    const std::string id = automation::readText(element, "id");
    const std::string name = automation::readText(element, "getAttribute", "name");
    const bool generated = looksGenerated(id);
    if (!generated) offer(id, ElementCodeKind::ById);
    offer(name, ElementCodeKind::ByName);
    if (operation != Operation::FindElement) {
        const std::string tag = text::toLowerAscii(automation::readText(element, "tagName"));
        const bool input = tag == "input";
        const std::string shown = automation::readText(element, input ? "value" : "innerText");
        offer(firstLine(shown), ElementCodeKind::ByTitle);
        const char* addressProperty = operation == Operation::ClickLink ? "href" : "src";
        offer(automation::readText(element, addressProperty), ElementCodeKind::ByAddress);
    }
    if (generated) offer(id, ElementCodeKind::ById);
    if (operation != Operation::FindElement) {
        for (int position = 1; position <= kLongestPosition; ++position) {
            if (automation::FailureScope::current()) break;
            const AutomationObject found = find(document, operation, std::to_string(position),
                                                std::int32_t(ElementCodeKind::ByIndex));
            if (found.isEmpty()) break;
            if (sameElement(found, element)) {
                offer(std::to_string(position), ElementCodeKind::ByIndex);
                break;
            }
        }
    }
    return ranked;
}

const char* lookupName(Lookup lookup) {
    switch (lookup) {
        case Lookup::ById:
            return "by id";
        case Lookup::ByName:
            return "by name";
        case Lookup::ByPosition:
            return "by position";
        case Lookup::ByText:
            return "by text";
        case Lookup::ByAddress:
            return "by address";
        case Lookup::None:
            break;
    }
    return "nothing";
}

Rule ruleFor(Operation operation, std::int32_t codeKind) {
    Rule rule;
    switch (static_cast<ElementCodeKind>(codeKind)) {
        case ElementCodeKind::ByName:
            rule.lookup = Lookup::ByName;
            return rule;
        case ElementCodeKind::ById:
            rule.lookup = Lookup::ById;
            return rule;
        default:
            break;
    }
    // Filling reads every number but ByName as "by id".
    if (operation == Operation::FindElement) {
        rule.lookup = Lookup::ById;
        return rule;
    }
    const bool link = operation == Operation::ClickLink;
    switch (static_cast<ElementCodeKind>(codeKind)) {
        case ElementCodeKind::ByIndex:
            // Links count all links; buttons the button-like inputs only,
            // never the buttons of newer markup.
            rule.lookup = Lookup::ByPosition;
            rule.candidates =
                link ? Candidates{"a", {}, {}} : Candidates{"input", kButtonTypes, {}};
            break;
        case ElementCodeKind::ByTitle:
            rule.lookup = Lookup::ByText;
            rule.candidates = link ? Candidates{"a", {}, "innerText"}
                                   : Candidates{"input", kButtonTypes, "value"};
            if (!link) rule.fallback = kButtonsByTitle;
            break;
        case ElementCodeKind::ByAddress:
            rule.lookup = Lookup::ByAddress;
            rule.candidates =
                link ? Candidates{"a", {}, "href"} : Candidates{"input", kImageType, "src"};
            if (!link) rule.fallback = kButtonsByAddress;
            break;
        default:
            break;
    }
    return rule;
}

Operation operationFor(std::string_view tag, std::string_view type, std::string_view role) {
    const std::string lowerTag = text::toLowerAscii(tag);
    if (lowerTag == "a") return Operation::ClickLink;
    if (lowerTag == "input") {
        const std::string lowerType = text::toLowerAscii(type);
        for (std::string_view buttonType : kButtonTypes)
            if (lowerType == buttonType) return Operation::ClickButton;
        return Operation::FindElement;
    }
    if (lowerTag == "button" || text::toLowerAscii(role) == "button") return Operation::ClickButton;
    return Operation::FindElement;
}

AutomationObject find(const AutomationObject& document, Operation operation, std::string_view code,
                      std::int32_t codeKind, bool exact) {
    const automation::FailureScope failures;
    const Rule rule = ruleFor(operation, codeKind);
    switch (rule.lookup) {
        case Lookup::ById:
        case Lookup::ByName:
            return findByIdOrName(document, code, rule.lookup);
        case Lookup::ByPosition:
            return findByPosition(document, rule, code);
        case Lookup::ByText:
        case Lookup::ByAddress:
            return findByText(document, rule, code, exact);
        case Lookup::None:
            break;
    }
    return {};
}

std::optional<int> count(const AutomationObject& document, Operation operation,
                         std::string_view code, std::int32_t codeKind, bool exact) {
    const automation::FailureScope failures;
    const Rule rule = ruleFor(operation, codeKind);
    switch (rule.lookup) {
        case Lookup::ById:
        case Lookup::ByName:
            return countByIdOrName(document, code, rule.lookup);
        case Lookup::ByPosition: {
            const bool found = !findByPosition(document, rule, code).isEmpty();
            if (automation::FailureScope::current()) return std::nullopt;
            return found ? 1 : 0;
        }
        case Lookup::ByText:
        case Lookup::ByAddress:
            return countByText(document, rule, code, exact);
        case Lookup::None:
            break;
    }
    return std::nullopt;
}

}  // namespace page::lookup
